// HTML export: one UTF-8 page with one table (well-formed XHTML, so that XML readers take it).
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <algorithm>

#include "components/grid_export.h"

namespace ui::grid {

namespace {

// Serves both element text and attribute values, hence the quotation marks too. A carriage return,
// a line feed or a pair of them becomes one break: "a\r\nb" gives "a<br/>b".
QString Escape(const QString& text) {
    QString out;
    out.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#39;"); break;
        case '\r':
            // Steps over the line feed of a pair, which would otherwise add a second break. The
            // size test comes first because the carriage return may be the last character.
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
            out += QLatin1String("<br/>");
            break;
        case '\n': out += QLatin1String("<br/>"); break;
        default: out += c;
        }
    }
    return out;
}

QString Css(ColorRef c) { return ToQColor(c).name(); }

// A family with the names other desktops know it by and a generic family last, so that a
// browser anywhere finds a font of the same kind. `quote` is the quotation mark to use.
QString FontStack(const QString& face, const QString& quote) {
    // Both the Chinese and the Latin name of a face are keys, so a workbook gets the same list
    // whichever spelling it holds. The table is built once, on the first call.
    static const QHash<QString, QStringList> kStacks = {
        {QStringLiteral("宋体"), {QStringLiteral("宋体"), "SimSun", "AR PL UMing CN", "AR PL UMing", "serif"}},
        {QStringLiteral("SimSun"), {QStringLiteral("宋体"), "SimSun", "AR PL UMing CN", "AR PL UMing", "serif"}},
        {QStringLiteral("黑体"), {QStringLiteral("黑体"), "WenQuanYi Zen Hei", "SimHei", "sans-serif"}},
        {QStringLiteral("SimHei"), {QStringLiteral("黑体"), "WenQuanYi Zen Hei", "SimHei", "sans-serif"}},
        {QStringLiteral("楷体_GB2312"), {QStringLiteral("楷体_GB2312"), QStringLiteral("楷体"), "KaiTi", "AR PL UKai CN", "AR PL UKai", "serif"}},
        {QStringLiteral("楷体"), {QStringLiteral("楷体"), QStringLiteral("楷体_GB2312"), "KaiTi", "AR PL UKai CN", "AR PL UKai", "serif"}},
    };
    // A face without an entry is followed by sans-serif: "Arial" gives Arial, sans-serif.
    const QStringList names = kStacks.value(face, {face, QStringLiteral("sans-serif")});
    QStringList out;
    for (const QString& n : names) {
        // Generic families and single words stand bare; names with blanks or digits are quoted.
        const bool bare = std::all_of(n.begin(), n.end(), [](QChar c) { return c.isLetter() || c == u'-' || c == u'_'; });
        // The quotation mark goes in after escaping and as it was passed, so the caller must give
        // a form that fits the place: an entity inside a style attribute, a plain mark inside the
        // style element.
        out << (bare ? Escape(n) : quote + Escape(n) + quote);
    }
    return out.join(QStringLiteral(", "));
}

// Font properties are written where they differ from the sheet's own font, which HtmlOf sets on
// the table. The cell may be null for a place with nothing stored; the format then decides alone,
// with left as the default alignment.
QString CellStyle(const Workbook& wb, const Sheet& s, const Format& f, const CellData* c, bool title) {
    QStringList parts;
    if (f.fore >= 0) parts << QStringLiteral("color:%1").arg(Css(ColorRef(f.fore)));
    if (f.back >= 0) parts << QStringLiteral("background-color:%1").arg(Css(ColorRef(f.back)));
    // A title with no alignment of its own is centred, while a body cell without one is aligned by
    // its content, numbers to the right.
    const Qt::Alignment a = ToQtAlignment(title && f.align < 0 ? AlignCenter : EffectiveAlign(f, c));
    parts << QStringLiteral("text-align:%1")
                 .arg(a & Qt::AlignHCenter ? QStringLiteral("center")
                                           : a & Qt::AlignRight ? QStringLiteral("right")
                                                                : QStringLiteral("left"));
    parts << QStringLiteral("vertical-align:%1")
                 .arg(a & Qt::AlignTop ? QStringLiteral("top")
                                       : a & Qt::AlignBottom ? QStringLiteral("bottom")
                                                             : QStringLiteral("middle"));
    // Takes the font with the workbook's face name, not the one ScreenFontOf adapts to this
    // screen, since the page may be opened elsewhere.
    const QFont font = wb.FontOf(s, f);
    if (font.family() != s.fontFace)
        parts << QStringLiteral("font-family:%1").arg(FontStack(font.family(), QStringLiteral("&quot;")));
    if (font.pointSize() != s.fontSize) parts << QStringLiteral("font-size:%1pt").arg(font.pointSize());
    if (font.bold() != s.fontBold)
        parts << QStringLiteral("font-weight:%1").arg(font.bold() ? QStringLiteral("bold") : QStringLiteral("normal"));
    // Both unset (-1) and 0 mean no wrapping, so the browser has to be told not to break the text.
    if (f.wrap <= 0) parts << QStringLiteral("white-space:nowrap");
    return parts.join(QLatin1Char(';'));
}

}  // namespace

// Counts the rows up to the last one with content or a fill, so that a long blank tail stays out
// of the page. A changed row height alone does not keep a row.
int ExportedRows(const Workbook& wb, const Sheet& s) {
    // A column's fill shows in rows that have no stored entry as well, so one filled column brings
    // in the whole sheet.
    for (int c = 0; c < s.cols; ++c)
        if (wb.formats.Get(s.Col(c).fmt).back >= 0) return s.RowCount();
    const auto& stored = s.rows.Stored();
    // Entries are sorted by row index, so the first hit from the back is the last row needed.
    // Index 4 gives a count of 5.
    for (auto e = stored.rbegin(); e != stored.rend(); ++e)
        for (const CellData& cell : e->row.cells)
            if (cell.kind != Kind::Empty || wb.formats.Get(cell.fmt).back >= 0) return e->index + 1;
    return 0;
}

// Builds the page in one string: style, column widths, titles, then the rows ExportedRows counts.
// Text from the workbook passes through Escape on its way in.
QByteArray HtmlOf(const Workbook& wb, const Sheet& s, const QString& title) {
    QString h;
    h += QStringLiteral("<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\"/>\n<title>%1</title>\n")
             .arg(Escape(title));
    // The sheet's font goes on the table and CellStyle leaves it out of matching cells; the two
    // must agree on these defaults.
    h += QStringLiteral(
             "<style>\ntable { border-collapse: collapse; font-family: %1; font-size: %2pt;%3 }\n"
             "th, td { border: 1px solid #808080; padding: 2px 4px; }\nth { background-color: #e0e0e0; }\n"
             "</style>\n</head>\n<body>\n<table>\n<colgroup>")
             .arg(FontStack(s.fontFace, QStringLiteral("\"")))
             .arg(s.fontSize)
             .arg(s.fontBold ? QStringLiteral(" font-weight: bold;") : QString());
    for (int c = 0; c < s.cols; ++c) h += QStringLiteral("<col style=\"width:%1px\"/>").arg(s.ColWidth(c));
    h += QStringLiteral("</colgroup>\n<thead>\n<tr>");
    for (int c = 0; c < s.cols; ++c) {
        const CellData& t = s.Col(c).title;
        // Style and text go in through one arg call with two arguments. Chained calls would take a
        // "%2" inside the style or a "%1" in the text for a placeholder. The title uses its own
        // format, without the column's.
        h += QStringLiteral("<th style=\"%1\">%2</th>")
                 .arg(CellStyle(wb, s, wb.formats.Get(t.fmt), &t, true), Escape(ContentText(t)));
    }
    h += QStringLiteral("</tr>\n</thead>\n<tbody>\n");
    const int rows = ExportedRows(wb, s);
    for (int r = 0; r < rows; ++r) {
        h += QStringLiteral("<tr style=\"height:%1px\">").arg(s.RowHeight(r));
        for (int c = 0; c < s.cols; ++c) {
            const CellData* cell = s.At(c, r);
            // A place without a cell still gets its td, which keeps later columns in line and
            // shows the column's fill.
            h += QStringLiteral("<td style=\"%1\">%2</td>")
                     .arg(CellStyle(wb, s, wb.Effective(s, c, r), cell, false),
                          cell ? Escape(ContentText(*cell)) : QString());
        }
        h += QStringLiteral("</tr>\n");
    }
    h += QStringLiteral("</tbody>\n</table>\n</body>\n</html>\n");
    return h.toUtf8();
}

// The names come from dates and activity names: one that holds a folder separator or another
// character a desktop's file names cannot hold would land elsewhere or under a name no other
// system can open, so it is refused.
static bool IsPortableFileName(const QString& name) {
    // A path that ends in a slash has an empty file name and is refused here.
    if (name.isEmpty()) return false;
    for (QChar c : name)
        if (c.unicode() < 0x20 || QStringView(u"\\:*?\"<>|").contains(c)) return false;
    return true;
}

// Returns false on failure and throws nothing, so the caller must check the result. QSaveFile
// writes to a temporary file and puts it in place at commit, so a failed export leaves an existing
// file as it was.
bool WriteWhole(const QString& path, const QByteArray& bytes) {
    if (path.isEmpty() || QFileInfo(path).isDir()) return false;
    if (!IsPortableFileName(QFileInfo(path).fileName())) return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // Catches a short write as well as the -1 of an error; cancelling discards the temporary file.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace ui::grid
