#include "components/grid_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QSaveFile>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace ui::grid {

namespace {

constexpr const char* kFormatTag = "qinghe-grid";
constexpr int kVersion = 1;

// ---- writing: a small streaming JSON writer (much faster than building QJsonObjects) ----

class Writer {
public:
    void Raw(const char* s) { out_.append(s); }
    void Raw(char c) { out_.append(c); }
    void Int(qint64 v) { out_.append(QByteArray::number(v)); }
    void Number(double v) { out_.append(QByteArray::number(v, 'g', QLocale::FloatingPointShortest)); }
    void Str(const QString& s) {
        out_.append('"');
        const QByteArray u = s.toUtf8();
        for (char ch : u) {
            const auto c = static_cast<unsigned char>(ch);
            if (c == '"') out_.append("\\\"");
            else if (c == '\\') out_.append("\\\\");
            else if (c == '\n') out_.append("\\n");
            else if (c == '\r') out_.append("\\r");
            else if (c == '\t') out_.append("\\t");
            else if (c < 0x20) out_.append("\\u00").append(QByteArray::number(c, 16).rightJustified(2, '0'));
            else out_.append(ch);
        }
        out_.append('"');
    }
    void Key(const char* k) {
        out_.append('"').append(k).append("\":");
    }
    QByteArray& Bytes() { return out_; }

private:
    QByteArray out_;
};

class StyleMap {
public:
    explicit StyleMap(const FormatTable& t) : table_(t) { order_.push_back(0); map_.insert(0, 0); }
    int Of(quint32 fmt) {
        auto it = map_.constFind(fmt);
        if (it != map_.constEnd()) return it.value();
        const int i = int(order_.size());
        order_.push_back(fmt);
        map_.insert(fmt, i);
        return i;
    }
    void Write(Writer& w) const {
        w.Raw('[');
        for (size_t i = 0; i < order_.size(); ++i) {
            if (i) w.Raw(',');
            const Format& f = table_.Get(order_[i]);
            w.Raw('{');
            bool first = true;
            auto key = [&](const char* k) {
                if (!first) w.Raw(',');
                first = false;
                w.Key(k);
            };
            if (f.align >= 0) { key("align"); w.Int(f.align); }
            if (f.type >= 0) { key("type"); w.Int(f.type); }
            if (f.fore >= 0) { key("fore"); w.Int(f.fore); }
            if (f.back >= 0) { key("back"); w.Int(f.back); }
            if (f.fontSize >= 0) { key("fontSize"); w.Int(f.fontSize); }
            if (f.bold >= 0) { key("bold"); w.Int(f.bold); }
            if (!f.face.isEmpty()) { key("face"); w.Str(f.face); }
            if (f.wrap >= 0) { key("wrap"); w.Int(f.wrap); }
            if (f.locked >= 0) { key("locked"); w.Int(f.locked); }
            w.Raw('}');
        }
        w.Raw(']');
    }

private:
    const FormatTable& table_;
    std::vector<quint32> order_;
    QHash<quint32, int> map_;
};

bool IsBare(const CellData& c) { return c.tag.isEmpty() && c.fmt == 0; }
bool IsBlank(const CellData& c) { return c.kind == Kind::Empty && IsBare(c); }

void WriteContent(Writer& w, const CellData& c) {
    if (c.kind == Kind::Text) {
        w.Str(c.text);
    } else if (std::isfinite(c.value)) {
        w.Number(c.value);
    } else {
        w.Raw("{\"n\":");
        w.Str(std::isnan(c.value) ? QStringLiteral("nan")
                                  : (c.value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf")));
        w.Raw('}');
    }
}

// null: never written; a text; a number: a value; an object for anything more.
void WriteCell(Writer& w, const CellData& c, StyleMap& styles) {
    const bool plainNumber = c.kind == Kind::Value && std::isfinite(c.value);
    if (IsBare(c) && (c.kind == Kind::Text || plainNumber)) {
        WriteContent(w, c);
        return;
    }
    if (IsBlank(c)) {
        w.Raw("null");
        return;
    }
    w.Raw('{');
    bool first = true;
    auto key = [&](const char* k) {
        if (!first) w.Raw(',');
        first = false;
        w.Key(k);
    };
    if (c.kind == Kind::Text) { key("t"); w.Str(c.text); }
    if (c.kind == Kind::Value) {
        if (std::isfinite(c.value)) { key("v"); w.Number(c.value); }
        else { key("n"); w.Str(std::isnan(c.value) ? QStringLiteral("nan") : (c.value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf"))); }
    }
    if (!c.tag.isEmpty()) { key("tag"); w.Str(c.tag); }
    if (c.fmt != 0) { key("s"); w.Int(styles.Of(c.fmt)); }
    w.Raw('}');
}

void WriteSheet(Writer& w, const Sheet& s, StyleMap& styles) {
    w.Raw("{\n  \"name\":"); w.Str(s.name);
    w.Raw(",\"cols\":"); w.Int(s.cols);
    w.Raw(",\"rows\":"); w.Int(s.RowCount());
    w.Raw(",\"defaultRowHeight\":"); w.Int(s.defaultRowHeight);
    w.Raw(",\"defaultColWidth\":"); w.Int(s.defaultColWidth);
    w.Raw(",\"font\":{\"size\":"); w.Int(s.fontSize);
    w.Raw(",\"bold\":"); w.Raw(s.fontBold ? "true" : "false");
    w.Raw(",\"face\":"); w.Str(s.fontFace); w.Raw('}');

    w.Raw(",\n  \"columns\":[");
    bool first = true;
    for (int c = 0; c < s.cols; ++c) {
        const Column& col = s.columns[size_t(c)];
        if (col.width < 0 && col.fmt == 0 && IsBlank(col.title)) continue;
        if (!first) w.Raw(',');
        first = false;
        w.Raw("{\"col\":"); w.Int(c);
        if (col.width >= 0) { w.Raw(",\"width\":"); w.Int(col.width); }
        if (col.fmt != 0) { w.Raw(",\"style\":"); w.Int(styles.Of(col.fmt)); }
        if (!IsBlank(col.title)) { w.Raw(",\"title\":"); WriteCell(w, col.title, styles); }
        w.Raw('}');
    }
    w.Raw("]");

    w.Raw(",\n  \"rowHeights\":[");
    first = true;
    for (int r = 0; r < s.RowCount(); ++r) {
        if (s.rows[size_t(r)].height < 0) continue;
        if (!first) w.Raw(',');
        first = false;
        w.Raw('['); w.Int(r); w.Raw(','); w.Int(s.rows[size_t(r)].height); w.Raw(']');
    }
    w.Raw("]");

    w.Raw(",\n  \"frames\":[");
    first = true;
    for (const Frame& f : s.frames) {
        if (!first) w.Raw(',');
        first = false;
        w.Raw('[');
        for (int v : {f.c1, f.r1, f.c2, f.r2, f.style, f.width}) { w.Int(v); w.Raw(','); }
        w.Int(f.color);
        w.Raw(']');
    }
    w.Raw("]");

    w.Raw(",\n  \"cells\":[");
    first = true;
    for (int r = 0; r < s.RowCount(); ++r) {
        const auto& cells = s.rows[size_t(r)].cells;
        int n = int(cells.size());
        while (n > 0 && IsBlank(cells[size_t(n - 1)])) --n;
        if (n == 0) continue;
        w.Raw(first ? "\n   [" : ",\n   [");
        first = false;
        w.Int(r);
        for (int c = 0; c < n; ++c) {
            w.Raw(',');
            WriteCell(w, cells[size_t(c)], styles);
        }
        w.Raw(']');
    }
    w.Raw("]}");
}

// ---- reading: every value is checked; the first fault ends the load ----

[[noreturn]] void Fail(const QString& path, const QString& why) {
    throw std::runtime_error(
        QStringLiteral("文件“%1”不是有效的表格文件：%2").arg(QDir::toNativeSeparators(path), why).toStdString());
}


struct RawRow {
    double row = -1;
    std::vector<CellData> cells;  // fmt: the file's style number
};

struct ParsedSheet {
    QJsonObject object;  // everything but the cells
    std::vector<RawRow> cells;
    bool hasCells = false;
};

class Reader;

// A JSON reader of our own: QJsonDocument takes several times longer on a large backup. The
// cells of the sheets go straight into cell records; everything else becomes QJsonValues.
class Json {
public:
    Json(const QByteArray& bytes, const Reader& reader)
        : begin_(bytes.constData()), p_(begin_), end_(begin_ + bytes.size()), reader_(reader) {}

    QJsonObject Root(std::vector<ParsedSheet>& sheets);

private:
    [[noreturn]] void Syntax() const;
    [[noreturn]] void BadCell(const QString& why) const;
    [[noreturn]] void NotOurs() const;
    void Ws() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }
    bool Eat(char c) {
        Ws();
        if (p_ < end_ && *p_ == c) {
            ++p_;
            return true;
        }
        return false;
    }
    void Need(char c) {
        if (!Eat(c)) Syntax();
    }
    char Peek() {
        Ws();
        return p_ < end_ ? *p_ : '\0';
    }
    void Literal(const char* word) {
        const size_t n = std::strlen(word);
        if (size_t(end_ - p_) < n || std::memcmp(p_, word, n) != 0) Syntax();
        p_ += n;
    }
    QString Str();
    double Num();
    QJsonValue Value(int depth);
    CellData CellValue();
    std::vector<RawRow> Cells();
    ParsedSheet Sheet();

    const char* begin_;
    const char* p_;
    const char* end_;
    const Reader& reader_;
};

void AppendUtf8(QByteArray& out, char32_t u) {
    if (u < 0x80) {
        out.append(char(u));
    } else if (u < 0x800) {
        out.append(char(0xC0 | (u >> 6)));
        out.append(char(0x80 | (u & 0x3F)));
    } else if (u < 0x10000) {
        out.append(char(0xE0 | (u >> 12)));
        out.append(char(0x80 | ((u >> 6) & 0x3F)));
        out.append(char(0x80 | (u & 0x3F)));
    } else {
        out.append(char(0xF0 | (u >> 18)));
        out.append(char(0x80 | ((u >> 12) & 0x3F)));
        out.append(char(0x80 | ((u >> 6) & 0x3F)));
        out.append(char(0x80 | (u & 0x3F)));
    }
}

QString Json::Str() {
    if (Peek() != '"') Syntax();
    ++p_;
    const char* start = p_;
    while (p_ < end_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20) ++p_;
    if (p_ < end_ && *p_ == '"') {
        ++p_;
        return QString::fromUtf8(start, p_ - start - 1);
    }
    QByteArray buf(start, p_ - start);
    auto hex4 = [this]() -> char32_t {
        if (end_ - p_ < 4) Syntax();
        char32_t v = 0;
        for (int i = 0; i < 4; ++i, ++p_) {
            const char c = *p_;
            v <<= 4;
            if (c >= '0' && c <= '9') v |= char32_t(c - '0');
            else if (c >= 'a' && c <= 'f') v |= char32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') v |= char32_t(c - 'A' + 10);
            else Syntax();
        }
        return v;
    };
    for (;;) {
        if (p_ >= end_) Syntax();
        const char c = *p_++;
        if (c == '"') break;
        if (static_cast<unsigned char>(c) < 0x20) Syntax();
        if (c != '\\') {
            buf.append(c);
            continue;
        }
        if (p_ >= end_) Syntax();
        switch (*p_++) {
        case '"': buf.append('"'); break;
        case '\\': buf.append('\\'); break;
        case '/': buf.append('/'); break;
        case 'b': buf.append('\b'); break;
        case 'f': buf.append('\f'); break;
        case 'n': buf.append('\n'); break;
        case 'r': buf.append('\r'); break;
        case 't': buf.append('\t'); break;
        case 'u': {
            char32_t u = hex4();
            if (u >= 0xD800 && u < 0xDC00 && end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') {
                p_ += 2;
                const char32_t low = hex4();
                u = (low >= 0xDC00 && low < 0xE000) ? 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00)
                                                   : 0xFFFD;
            } else if (u >= 0xD800 && u < 0xE000) {
                u = 0xFFFD;
            }
            AppendUtf8(buf, u);
            break;
        }
        default: Syntax();
        }
    }
    return QString::fromUtf8(buf);
}

double Json::Num() {
    Ws();
    const char* start = p_;
    if (p_ < end_ && *p_ == '-') ++p_;
    if (p_ >= end_ || *p_ < '0' || *p_ > '9') Syntax();
    while (p_ < end_ && ((*p_ >= '0' && *p_ <= '9') || *p_ == '.' || *p_ == 'e' || *p_ == 'E' ||
                         *p_ == '+' || *p_ == '-'))
        ++p_;
    double v = 0;
    const auto [ptr, ec] = std::from_chars(start, p_, v);
    if (ec != std::errc() || ptr != p_) Syntax();
    return v;
}

QJsonValue Json::Value(int depth) {
    if (depth > 32) Syntax();
    switch (Peek()) {
    case '{': {
        ++p_;
        QJsonObject o;
        if (Eat('}')) return o;
        do {
            const QString key = Str();
            Need(':');
            o.insert(key, Value(depth + 1));
        } while (Eat(','));
        Need('}');
        return o;
    }
    case '[': {
        ++p_;
        QJsonArray a;
        if (Eat(']')) return a;
        do a.append(Value(depth + 1));
        while (Eat(','));
        Need(']');
        return a;
    }
    case '"': return Str();
    case 't': Literal("true"); return true;
    case 'f': Literal("false"); return false;
    case 'n': Literal("null"); return QJsonValue(QJsonValue::Null);
    default: return Num();
    }
}

CellData Json::CellValue() {
    CellData c;
    switch (Peek()) {
    case 'n': Literal("null"); return c;
    case '"':
        c.kind = Kind::Text;
        c.text = Str();
        return c;
    case '{': break;
    default:
        c.kind = Kind::Value;
        c.value = Num();
        return c;
    }
    ++p_;
    if (Eat('}')) return c;
    do {
        const QString key = Str();
        Need(':');
        if (key == u"t") {
            c.kind = Kind::Text;
            c.text = Str();
        } else if (key == u"v") {
            c.kind = Kind::Value;
            c.value = Num();
        } else if (key == u"n") {
            const QString n = Str();
            c.kind = Kind::Value;
            if (n == u"inf") c.value = INFINITY;
            else if (n == u"-inf") c.value = -INFINITY;
            else if (n == u"nan") c.value = NAN;
            else BadCell(QStringLiteral("无效的数值“%1”").arg(n));
        } else if (key == u"tag") {
            c.tag = Str();
        } else if (key == u"s") {
            const double s = Num();
            if (s < 0 || s != std::floor(s) || s > 1e9) BadCell(QStringLiteral("无效的样式编号"));
            c.fmt = quint32(s);
        } else {
            BadCell(QStringLiteral("未知的项“%1”").arg(key));
        }
    } while (Eat(','));
    Need('}');
    return c;
}

std::vector<RawRow> Json::Cells() {
    std::vector<RawRow> rows;
    Need('[');
    if (Eat(']')) return rows;
    do {
        Need('[');
        RawRow row;
        row.row = Num();
        while (Eat(',')) row.cells.push_back(CellValue());
        Need(']');
        rows.push_back(std::move(row));
    } while (Eat(','));
    Need(']');
    return rows;
}

ParsedSheet Json::Sheet() {
    ParsedSheet s;
    if (Peek() != '{') {
        s.object.insert(QStringLiteral("name"), Value(1));  // refused by the checks below
        return s;
    }
    ++p_;
    if (Eat('}')) return s;
    do {
        const QString key = Str();
        Need(':');
        if (key == u"cells") {
            s.cells = Cells();
            s.hasCells = true;
        } else {
            s.object.insert(key, Value(1));
        }
    } while (Eat(','));
    Need('}');
    return s;
}

QJsonObject Json::Root(std::vector<ParsedSheet>& sheets) {
    QJsonObject root;
    if (Peek() != '{') NotOurs();
    ++p_;
    if (!Eat('}')) {
        do {
            const QString key = Str();
            Need(':');
            if (key == u"sheets") {
                sheets.clear();
                Need('[');
                if (!Eat(']')) {
                    do sheets.push_back(Sheet());
                    while (Eat(','));
                    Need(']');
                }
                root.insert(key, true);
            } else {
                root.insert(key, Value(0));
            }
        } while (Eat(','));
        Need('}');
    }
    Ws();
    if (p_ != end_) Syntax();
    return root;
}

class Reader {
public:
    explicit Reader(QString path) : path_(std::move(path)) {}
    [[noreturn]] void Bad(const QString& why) const { Fail(path_, why); }

    qint64 Int(const QJsonValue& v, qint64 lo, qint64 hi, const QString& what) const {
        if (v.isBool()) return Int(QJsonValue(v.toBool() ? 1 : 0), lo, hi, what);
        if (!v.isDouble()) Bad(QStringLiteral("%1不是数字").arg(what));
        const double d = v.toDouble();
        if (d != std::floor(d)) Bad(QStringLiteral("%1不是整数").arg(what));
        if (d < double(lo) || d > double(hi))
            Bad(QStringLiteral("%1的值 %2 超出范围（%3 至 %4）").arg(what).arg(d, 0, 'g', 12).arg(lo).arg(hi));
        return qint64(d);
    }
    QString Str(const QJsonValue& v, const QString& what) const {
        if (!v.isString()) Bad(QStringLiteral("%1不是文字").arg(what));
        return v.toString();
    }
    QJsonArray Arr(const QJsonValue& v, const QString& what) const {
        if (!v.isArray()) Bad(QStringLiteral("%1不是数组").arg(what));
        return v.toArray();
    }
    QJsonObject Obj(const QJsonValue& v, const QString& what) const {
        if (!v.isObject()) Bad(QStringLiteral("%1不是对象").arg(what));
        return v.toObject();
    }

    Format Style(const QJsonObject& o, const QString& what) const {
        Format f;
        for (auto it = o.begin(); it != o.end(); ++it) {
            const QString k = it.key();
            const QString w = QStringLiteral("%1的“%2”").arg(what, k);
            if (k == u"align") f.align = qint32(Int(*it, 0, 0xffff, w));
            else if (k == u"type") f.type = qint32(Int(*it, 0, 0xffff, w));
            else if (k == u"fore") f.fore = Int(*it, 0, 0xffffff, w);
            else if (k == u"back") f.back = Int(*it, 0, 0xffffff, w);
            else if (k == u"fontSize") f.fontSize = qint16(Int(*it, 1, 400, w));
            else if (k == u"bold") f.bold = qint8(Int(*it, 0, 1, w));
            else if (k == u"wrap") f.wrap = qint8(Int(*it, 0, 1, w));
            else if (k == u"locked") f.locked = qint8(Int(*it, 0, 1, w));
            else if (k == u"face") f.face = Str(*it, w);
            else Bad(QStringLiteral("%1含有未知的设置“%2”").arg(what, k));
        }
        return f;
    }

    double NonFinite(const QJsonValue& v, const QString& what) const {
        const QString s = Str(v, what);
        if (s == u"inf") return INFINITY;
        if (s == u"-inf") return -INFINITY;
        if (s == u"nan") return NAN;
        Bad(QStringLiteral("%1不是有效的数值").arg(what));
    }

    CellData Cell(const QJsonValue& v, const std::vector<quint32>& styles, const QString& what) const {
        CellData c;
        if (v.isNull()) return c;
        if (v.isString()) {
            c.kind = Kind::Text;
            c.text = v.toString();
            return c;
        }
        if (v.isDouble()) {
            c.kind = Kind::Value;
            c.value = v.toDouble();
            return c;
        }
        const QJsonObject o = Obj(v, what);
        for (auto it = o.begin(); it != o.end(); ++it) {
            const QString k = it.key();
            if (k == u"t") {
                c.kind = Kind::Text;
                c.text = Str(*it, what);
            } else if (k == u"v") {
                if (!it->isDouble()) Bad(QStringLiteral("%1的数值不是数字").arg(what));
                c.kind = Kind::Value;
                c.value = it->toDouble();
            } else if (k == u"n") {
                c.kind = Kind::Value;
                c.value = NonFinite(*it, what);
            } else if (k == u"tag") {
                c.tag = Str(*it, what);
            } else if (k == u"s") {
                c.fmt = styles[size_t(Int(*it, 0, qint64(styles.size()) - 1, what + QStringLiteral("的样式")))];
            } else {
                Bad(QStringLiteral("%1含有未知的项“%2”").arg(what, k));
            }
        }
        return c;
    }

    Sheet ReadSheet(const QJsonObject& o, int index, const std::vector<quint32>& styles,
                    std::vector<RawRow>* raw) const {
        const QString w = QStringLiteral("工作表 %1 ").arg(index + 1);
        Sheet s;
        s.name = Str(o.value(u"name"), w + QStringLiteral("的名称"));
        const int cols = int(Int(o.value(u"cols"), 0, kMaxCols, w + QStringLiteral("的列数")));
        const int rows = int(Int(o.value(u"rows"), 0, kMaxRows, w + QStringLiteral("的行数")));
        s.SetCols(cols);
        s.rows.resize(size_t(rows));
        s.defaultRowHeight = int(Int(o.value(u"defaultRowHeight"), 0, kMaxSize, w + QStringLiteral("的默认行高")));
        s.defaultColWidth = int(Int(o.value(u"defaultColWidth"), 0, kMaxSize, w + QStringLiteral("的默认列宽")));
        const QJsonObject font = Obj(o.value(u"font"), w + QStringLiteral("的字体"));
        s.fontSize = int(Int(font.value(u"size"), 1, 400, w + QStringLiteral("的字号")));
        s.fontBold = Int(font.value(u"bold"), 0, 1, w + QStringLiteral("的粗体设置")) != 0;
        s.fontFace = Str(font.value(u"face"), w + QStringLiteral("的字体名"));

        for (const QJsonValue& cv : Arr(o.value(u"columns"), w + QStringLiteral("的列"))) {
            const QJsonObject co = Obj(cv, w + QStringLiteral("的列"));
            const int c = int(Int(co.value(u"col"), 0, qint64(cols) - 1, w + QStringLiteral("的列号")));
            const QString cw = w + QStringLiteral("第 %1 列").arg(c + 1);
            Column& col = s.columns[size_t(c)];
            if (co.contains(u"width")) col.width = int(Int(co.value(u"width"), 0, kMaxSize, cw + QStringLiteral("的列宽")));
            if (co.contains(u"style"))
                col.fmt = styles[size_t(Int(co.value(u"style"), 0, qint64(styles.size()) - 1, cw + QStringLiteral("的样式")))];
            if (co.contains(u"title")) col.title = Cell(co.value(u"title"), styles, cw + QStringLiteral("的标题"));
        }
        for (const QJsonValue& hv : Arr(o.value(u"rowHeights"), w + QStringLiteral("的行高"))) {
            const QJsonArray h = Arr(hv, w + QStringLiteral("的行高"));
            if (h.size() != 2) Bad(w + QStringLiteral("的行高项应有两个数"));
            const int r = int(Int(h[0], 0, qint64(rows) - 1, w + QStringLiteral("的行高的行号")));
            s.rows[size_t(r)].height = int(Int(h[1], 0, kMaxSize, w + QStringLiteral("第 %1 行的行高").arg(r + 1)));
        }
        for (const QJsonValue& fv : Arr(o.value(u"frames"), w + QStringLiteral("的边框"))) {
            const QJsonArray a = Arr(fv, w + QStringLiteral("的边框"));
            if (a.size() != 7) Bad(w + QStringLiteral("的边框项应有七个数"));
            Frame f;
            const QString fw = w + QStringLiteral("的边框");
            f.c1 = int(Int(a[0], 0, std::max(0, cols - 1), fw));
            f.r1 = int(Int(a[1], 0, std::max(0, rows - 1), fw));
            f.c2 = int(Int(a[2], f.c1, std::max(0, cols - 1), fw));
            f.r2 = int(Int(a[3], f.r1, std::max(0, rows - 1), fw));
            f.style = int(Int(a[4], 0, 255, fw));
            f.width = int(Int(a[5], 1, 10, fw));
            f.color = ColorRef(Int(a[6], 0, 0xffffff, fw));
            s.frames.push_back(f);
        }
        if (!raw) Bad(w + QStringLiteral("缺少单元格"));
        for (RawRow& rr : *raw) {
            const int r = int(Int(QJsonValue(rr.row), 0, qint64(rows) - 1, w + QStringLiteral("单元格的行号")));
            if (qsizetype(rr.cells.size()) > cols)
                Bad(w + QStringLiteral("第 %1 行的单元格多于列数 %2").arg(r + 1).arg(cols));
            for (CellData& c : rr.cells) {
                if (c.fmt >= styles.size())
                    Bad(w + QStringLiteral("第 %1 行的单元格引用了不存在的样式 %2").arg(r + 1).arg(c.fmt));
                c.fmt = styles[c.fmt];
            }
            rr.cells.resize(size_t(cols));
            s.rows[size_t(r)].cells = std::move(rr.cells);
        }
        return s;
    }

    Workbook Read(const QByteArray& bytes) const {
        Json json(bytes, *this);
        std::vector<ParsedSheet> parsed;
        const QJsonObject root = json.Root(parsed);
        if (root.value(u"format").toString() != QLatin1String(kFormatTag))
            Bad(QStringLiteral("缺少格式标记“%1”").arg(QLatin1String(kFormatTag)));
        const QJsonValue version = root.value(u"version");
        if (!version.isDouble() || version.toDouble() != kVersion)
            Bad(QStringLiteral("版本 %1 不受支持").arg(version.isDouble() ? QString::number(version.toDouble()) : QStringLiteral("（无）")));

        Workbook wb;
        std::vector<quint32> styles;
        for (const QJsonValue& sv : Arr(root.value(u"styles"), QStringLiteral("样式表"))) {
            const QString w = QStringLiteral("样式 %1 ").arg(styles.size());
            styles.push_back(wb.formats.Intern(Style(Obj(sv, w), w)));
        }
        if (styles.empty()) styles.push_back(0);

        if (!root.contains(u"sheets")) Bad(QStringLiteral("缺少工作表列表"));
        if (parsed.empty() || parsed.size() > size_t(kMaxSheets))
            Bad(QStringLiteral("工作表的个数 %1 超出范围（1 至 %2）").arg(parsed.size()).arg(kMaxSheets));
        wb.sheets.clear();
        wb.sheets.reserve(parsed.size());
        for (size_t i = 0; i < parsed.size(); ++i)
            wb.sheets.push_back(ReadSheet(parsed[i].object, int(i), styles,
                                          parsed[i].hasCells ? &parsed[i].cells : nullptr));
        wb.current = int(Int(root.value(u"currentSheet"), 0, qint64(wb.sheets.size()) - 1, QStringLiteral("当前工作表")));

        const QJsonObject print = Obj(root.value(u"print"), QStringLiteral("打印设置"));
        const QString orientation = Str(print.value(u"orientation"), QStringLiteral("打印方向"));
        if (orientation != u"portrait" && orientation != u"landscape")
            Bad(QStringLiteral("打印方向“%1”无效").arg(orientation));
        wb.print.orientation = orientation == u"landscape" ? 1 : 0;
        const QJsonArray margins = Arr(print.value(u"margins"), QStringLiteral("页边距"));
        if (margins.size() != 4) Bad(QStringLiteral("页边距应有四个数"));
        for (int i = 0; i < 4; ++i) {
            const QJsonValue m = margins[i];
            if (!m.isDouble() || m.toDouble() < 0 || m.toDouble() > 200)
                Bad(QStringLiteral("页边距超出范围（0 至 200 毫米）"));
            wb.print.margins[i] = m.toDouble();
        }
        return wb;
    }

private:
    QString path_;
};

void Json::Syntax() const {
    reader_.Bad(QStringLiteral("内容不完整或已损坏（第 %1 字节处）").arg(p_ - begin_));
}

void Json::NotOurs() const { reader_.Bad(QStringLiteral("不是本程序的表格文件格式")); }

void Json::BadCell(const QString& why) const {
    reader_.Bad(QStringLiteral("单元格内容无效（第 %1 字节处）：%2").arg(p_ - begin_).arg(why));
}

}  // namespace

void SaveWorkbook(const Workbook& wb, const QString& path) {
    Writer w;
    StyleMap styles(wb.formats);
    Writer body;
    body.Raw("[\n");
    for (size_t i = 0; i < wb.sheets.size(); ++i) {
        if (i) body.Raw(",\n");
        WriteSheet(body, wb.sheets[i], styles);
    }
    body.Raw("]");

    w.Raw("{\"format\":\""); w.Raw(kFormatTag); w.Raw("\",\"version\":"); w.Int(kVersion);
    w.Raw(",\n\"currentSheet\":"); w.Int(wb.current);
    w.Raw(",\n\"print\":{\"orientation\":"); w.Raw(wb.print.orientation == 1 ? "\"landscape\"" : "\"portrait\"");
    w.Raw(",\"margins\":[");
    for (int i = 0; i < 4; ++i) { if (i) w.Raw(','); w.Number(wb.print.margins[i]); }
    w.Raw("]},\n\"styles\":");
    styles.Write(w);
    w.Raw(",\n\"sheets\":");
    w.Bytes().append(body.Bytes());
    w.Raw("}\n");

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(w.Bytes()) != w.Bytes().size() || !file.commit()) {
        file.cancelWriting();
        throw std::runtime_error(QStringLiteral("无法写入文件“%1”：%2")
                                     .arg(QDir::toNativeSeparators(path), file.errorString())
                                     .toStdString());
    }
}

Workbook LoadWorkbook(const QString& path) {
    QFile file(path);
    if (!QFileInfo(path).isFile())
        throw std::runtime_error(
            QStringLiteral("找不到表格文件“%1”").arg(QDir::toNativeSeparators(path)).toStdString());
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("无法读取表格文件“%1”：%2")
                                     .arg(QDir::toNativeSeparators(path), file.errorString())
                                     .toStdString());
    const QByteArray bytes = file.readAll();
    return Reader(path).Read(bytes);
}

}  // namespace ui::grid
