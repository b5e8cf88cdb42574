/*
 * Saves a workbook as one JSON text and loads it back. On saving, Writer gathers the whole text in
 * memory while StyleMap numbers the formats the sheets turn out to use, so the style table comes
 * after the sheets. On loading, Json walks the bytes once and turns cells into RawRow records
 * whose style numbers are still the file's, and the rest into QJsonValues. Reader then checks
 * ranges, interns the styles and resolves the cells against them. Cell texts may point into the
 * file's bytes, so the Utf8Slab holding those moves into the workbook. Failures are thrown as
 * std::runtime_error.
 */
#include "components/grid_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QSaveFile>
#include <QStringEncoder>
#include <charconv>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

namespace ui::grid {

namespace {

// Written as the root's "format" and compared on load, so changing it makes existing files
// unreadable.
constexpr const char* kFormatTag = "qinghe-grid";
// Saving produces this version only; loading takes this one and 1.
constexpr int kVersion = 2;  // 1: rows numbered, every cell's own style written

// ---- writing: one growing buffer; strings go from UTF-16 to escaped UTF-8 in one pass ----

// The first unit from u on that cannot be written as it is: a control character, a quote, a
// backslash or a surrogate (pairs are looked at by the caller). Eight units at a time where the
// processor can.
const char16_t* Plain(const char16_t* u, const char16_t* end) {
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    // A unit is below 0x20 exactly when its bits under 0xFFE0 are all zero. A surrogate is known
    // by its top five bits: 0xD83D and 0xDE00 both give 0xD800 under 0xF800, while 0xE000 does
    // not.
    const __m128i low = _mm_set1_epi16(short(0xFFE0)), quote = _mm_set1_epi16('"');
    const __m128i backslash = _mm_set1_epi16('\\'), surrogateBits = _mm_set1_epi16(short(0xF800));
    const __m128i surrogate = _mm_set1_epi16(short(0xD800));
    for (; end - u >= 8; u += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u));
        const __m128i hit = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi16(_mm_and_si128(v, low), zero), _mm_cmpeq_epi16(v, quote)),
            _mm_or_si128(_mm_cmpeq_epi16(v, backslash),
                         _mm_cmpeq_epi16(_mm_and_si128(v, surrogateBits), surrogate)));
        // A hit says only that one of the eight units stops the run; the loop below finds which
        // one.
        if (_mm_movemask_epi8(hit)) break;
    }
#endif
    // Takes the last units, fewer than eight, as well as a block that had a hit, and on builds
    // without SSE2 the whole text.
    for (; u < end; ++u) {
        const char16_t c = *u;
        if (c < 0x20 || c == '"' || c == '\\' || (c >= 0xD800 && c < 0xE000)) break;
    }
    return u;
}

// Multiplying kOnes by a byte repeats that byte in all eight places of the word; kHigh picks the
// top bit of each place.
constexpr quint64 kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;

// Whether a word holds a byte below 0x20, a quote or a backslash (exact as a yes or no).
inline quint64 NeedsEscape(quint64 x) {
    // The xor turns a matching byte into zero, and subtracting one from zero sets its top bit. A
    // byte below 0x20 does the same when 0x20 is taken off: 0x1F becomes 0xFF, while 0x41 becomes
    // 0x21. The masks with ~x, ~q and ~b drop bytes that had the top bit before. A borrow can mark
    // the byte above a real match as well, so the result tells whether there is one, not where.
    const quint64 q = x ^ (kOnes * '"'), b = x ^ (kOnes * '\\');
    return (((x - kOnes * 0x20) & ~x) | ((q - kOnes) & ~q) | ((b - kOnes) & ~b)) & kHigh;
}

// The same for UTF-8: the first byte from p on that is a control character, a quote or a
// backslash. Sixteen bytes at a time where the processor can, then eight in a word.
const char* PlainUtf8(const char* p, const char* end) {
#ifdef __SSE2__
    const __m128i below = _mm_set1_epi8(0x20), quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\'), top = _mm_set1_epi8(char(0x80));
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Unsigned v < 0x20, by flipping the top bit for a signed compare.
        const __m128i ctrl = _mm_cmplt_epi8(_mm_xor_si128(v, top), _mm_xor_si128(below, top));
        const __m128i hit = _mm_or_si128(ctrl, _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)));
        if (_mm_movemask_epi8(hit)) break;
    }
#endif
    quint64 word;
    for (; end - p >= 8; p += 8) {
        std::memcpy(&word, p, 8);
        if (NeedsEscape(word)) break;
    }
    // With nothing left, the word stays all 'a' and end is returned. A tail with a hit, or a full
    // word that stopped the loop above, goes on to the byte loop for the exact place.
    if (end - p < 8) {
        word = kOnes * 'a';  // the rest of a short tail, filled with a plain byte
        std::memcpy(&word, p, size_t(end - p));
        if (!NeedsEscape(word)) return end;
    }
    for (; p < end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == '"' || c == '\\') break;
    }
    return p;
}

// The escape of one unit that cannot be written as it is. Control characters, and lone
// surrogates, which have no UTF-8 form, take \u: the escape keeps the text exactly.
char* Escape(char* o, char16_t c) {
    // The caller must have room for six bytes, the longest form, and goes on writing at the
    // returned pointer.
    static const char kHex[] = "0123456789abcdef";
    *o++ = '\\';
    switch (c) {
    case '"': *o++ = '"'; break;
    case '\\': *o++ = '\\'; break;
    case '\n': *o++ = 'n'; break;
    case '\r': *o++ = 'r'; break;
    case '\t': *o++ = 't'; break;
    default:
        *o++ = 'u';
        for (int shift = 12; shift >= 0; shift -= 4) *o++ = kHex[(c >> shift) & 15];
    }
    return o;
}

// The buffer is kept at its full capacity and the written length counted here, so that each
// piece is one check for room and a copy, not a call into QByteArray.
class Writer {
public:
    // The array's size stands for the room there is, not for what was written; len_ alone says
    // that until Bytes() cuts the rest off.
    Writer() { out_.resize(1 << 16); }
    void Raw(const char* s) { Raw(s, std::strlen(s)); }
    void Raw(char c) { *Room(1) = c, ++len_; }
    void Int(qint64 v) {
        // The longest qint64, the lowest negative one, takes 20 characters, so to_chars cannot run
        // out of room here. The new length is measured from the start of the buffer, not added up.
        char* o = Room(24);
        len_ = std::to_chars(o, o + 24, v).ptr - out_.constData();
    }
    // Below 2^53 a whole double converts to qint64 exactly. Negative zero is kept out of that
    // branch because an integer would lose its sign. Other values get the shortest digits that
    // read back as the same double. An infinity or NaN would come out as a word JSON does not
    // have, so WriteCell sorts those out before calling.
    void Number(double v) {
        // Whole numbers as digits ("400000", not the shorter "4e+05").
        if (v == std::floor(v) && std::fabs(v) < 9007199254740992.0 && !(v == 0 && std::signbit(v)))
            return Int(qint64(v));
        char* o = Room(32);
        len_ = std::to_chars(o, o + 32, v).ptr - out_.constData();
    }
    // Runs without anything to escape go through Qt's UTF-8 encoder; the rest one by one.
    void Str(const QString& s) {
        // At most six bytes a UTF-16 unit (\u001f), and the quotes.
        char* o = Room(s.size() * 6 + 2);
        *o++ = '"';
        const char16_t* const begin = reinterpret_cast<const char16_t*>(s.constData());
        const char16_t* const end = begin + s.size();
        const char16_t* run = begin;
        for (const char16_t* u = begin; u < end;) {
            u = Plain(u, end);
            if (u == end) break;
            const char16_t c = *u;
            // A proper pair stays inside the run and the encoder makes four bytes of it. Only a
            // half without its partner falls through to be escaped.
            if (c >= 0xD800 && c < 0xDC00 && u + 1 < end && u[1] >= 0xDC00 && u[1] < 0xE000) {
                u += 2;
                continue;
            }
            // The run before the unit has to go out before its escape to keep the order. A run
            // never ends in half a pair, so the encoder carries nothing over to the next call.
            o = encoder_.appendToBuffer(o, QStringView(run, u - run));
            o = Escape(o, c);
            run = ++u;
        }
        // What follows the last escape, or the whole text when there was none.
        o = encoder_.appendToBuffer(o, QStringView(run, end - run));
        *o++ = '"';
        len_ = o - out_.constData();
    }
    // A cell's text in the form it is held: UTF-8 is checked already, so only what JSON escapes
    // needs a look; the rest is copied as it is, the same bytes the UTF-16 path would write.
    void Str(const CellString& t) {
        // A null pointer means the text is not held as UTF-8; it then takes the UTF-16 path above.
        const QByteArray* u = t.Utf8();
        if (!u) return Str(t.Text());
        // Only an escaped control byte grows to six; the other bytes are copied one for one or
        // take two.
        char* o = Room(u->size() * 6 + 2);
        *o++ = '"';
        const char* const begin = u->constData();
        const char* const end = begin + u->size();
        const char* run = begin;
        for (const char* p = begin; p < end;) {
            p = PlainUtf8(p, end);
            if (p == end) break;
            std::memcpy(o, run, size_t(p - run));
            o += p - run;
            // PlainUtf8 stops only at ASCII bytes, so the byte is the whole character and can be
            // passed on as one unit.
            o = Escape(o, char16_t(static_cast<unsigned char>(*p)));
            run = ++p;
        }
        std::memcpy(o, run, size_t(end - run));
        o += end - run;
        *o++ = '"';
        len_ = o - out_.constData();
    }
    // The name is written without escaping, so it must not hold a quote, backslash or control
    // character; the callers pass literals.
    void Key(const char* k) {
        Raw('"');
        Raw(k);
        Raw("\":", 2);
    }
    // The bytes written; the writer is done with them.
    QByteArray& Bytes() {
        // Calling this again gives the same bytes, as SaveWorkbook relies on when it compares the
        // size. Writing after it is no longer cheap, because the spare room is gone from the
        // array's size.
        out_.truncate(len_);
        return out_;
    }

private:
    void Raw(const char* s, size_t n) {
        std::memcpy(Room(qsizetype(n)), s, n);
        len_ += qsizetype(n);
    }
    // Where the next n bytes go.
    char* Room(qsizetype n) {
        // Doubling keeps the total copying in proportion to the text; the other bound serves a
        // piece larger than that. With 65536 bytes, 65000 of them used and 1000 wanted, the buffer
        // grows to 131072. Growing may move the buffer, so a pointer from an earlier call must not
        // be used after this one.
        if (out_.size() - len_ < n) out_.resize(std::max(out_.size() * 2, len_ + n));
        return out_.data() + len_;
    }
    QByteArray out_;
    qsizetype len_ = 0;
    QStringEncoder encoder_{QStringEncoder::Utf8};
};

// Renumbers the formats in use as 0, 1, 2 and so on, in the order they are first asked for: Of(7),
// Of(3), Of(7) give 1, 2, 1. Format 0 is entered at the start and so stays number 0. Formats
// nobody asks for never reach the file. It keeps a reference to the table, which must outlive it.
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
    // A style's number in the file is its position in this array, so this has to run after the
    // last call of Of; a number handed out later would have no entry.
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
            // A negative number, or an empty face, means the setting is not made and its key is
            // left out. Reader::Style then leaves that field at Format's own default.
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

// An empty cell that has a tag or a format is not blank: it must be written, or the tag or colour
// would be lost on loading.
bool IsBlank(const CellData& c) { return c.kind == Kind::Empty && c.tag.isEmpty() && c.fmt == 0; }

// A cell that can be written as a bare text or number when it has `plainFmt`.
bool IsPlain(const CellData& c, quint32 plainFmt) {
    // The format must equal plainFmt because a bare value has no place for a style number; the
    // reader gives it the column's. Infinities and NaN are kept out because JSON has no number for
    // them.
    return c.tag.isEmpty() && c.fmt == plainFmt &&
           (c.kind == Kind::Text || (c.kind == Kind::Value && std::isfinite(c.value)));
}

// The three words are those Json::CellValue and Reader::NonFinite accept. The caller has already
// ruled out finite values, which would be named as infinities here.
const char* NonFiniteName(double v) { return std::isnan(v) ? "nan" : (v > 0 ? "inf" : "-inf"); }

// null: never written; a bare text or number: content with the column's plain style; an
// object for anything more.
void WriteCell(Writer& w, const CellData& c, quint32 plainFmt, StyleMap& styles) {
    // With a plainFmt of 5, the number 12 in format 5 is written as 12, in format 0 as {"v":12},
    // and in format 7 as {"v":12,"s":1} if StyleMap gave it 1. A missing "s" therefore means
    // format 0, not the column's style.
    if (IsPlain(c, plainFmt)) {
        if (c.kind == Kind::Text) w.Str(c.text);
        else w.Number(c.value);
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
        else { key("n"); w.Raw('"'); w.Raw(NonFiniteName(c.value)); w.Raw('"'); }
    }
    if (!c.tag.isEmpty()) { key("tag"); w.Str(c.tag); }
    if (c.fmt != 0) { key("s"); w.Int(styles.Of(c.fmt)); }
    w.Raw('}');
}

// Per column, the own setting of its first text or number cell: cells with it are written bare.
// Columns hold one kind of cell as a rule (the backup's text fields all carry "type 1"), so the
// first tells without a pass over the whole sheet.
std::vector<quint32> PlainFormats(const Sheet& s) {
    std::vector<quint32> plain(size_t(s.cols), 0);
    std::vector<bool> known(size_t(s.cols), false);
    // Counts the columns still without an answer, so that the walk ends as soon as it reaches
    // zero. A column with no text or number keeps 0, and a sheet having one is walked to its end.
    int open = s.cols;
    for (const RowStore::Entry& e : s.rows.Stored()) {
        for (size_t c = 0; c < e.row.cells.size(); ++c) {
            const CellData& cell = e.row.cells[c];
            // Cells with a tag are passed over because they are written as objects whatever their
            // format. The index c also relies on rows being no wider than the sheet's columns.
            if (known[c] || cell.kind == Kind::Empty || !cell.tag.isEmpty()) continue;
            plain[c] = cell.fmt;
            known[c] = true;
            --open;
        }
        if (open == 0) break;
    }
    return plain;
}

// Writes one sheet as an object. The plain formats are settled first because two places must agree
// on them: the columns name them as "cellStyle", and the cells are then written bare or as objects
// by the same list.
void WriteSheet(Writer& w, const Sheet& s, StyleMap& styles) {
    const std::vector<quint32> plain = PlainFormats(s);
    w.Raw("{\"name\":"); w.Str(s.name);
    w.Raw(",\"cols\":"); w.Int(s.cols);
    w.Raw(",\"rows\":"); w.Int(s.RowCount());
    w.Raw(",\"defaultRowHeight\":"); w.Int(s.defaultRowHeight);
    w.Raw(",\"defaultColWidth\":"); w.Int(s.defaultColWidth);
    w.Raw(",\"font\":{\"size\":"); w.Int(s.fontSize);
    w.Raw(",\"bold\":"); w.Raw(s.fontBold ? "true" : "false");
    w.Raw(",\"face\":"); w.Str(s.fontFace); w.Raw('}');

    w.Raw(",\n\"columns\":[");
    bool first = true;
    for (int c = 0; c < s.cols; ++c) {
        const Column& col = s.Col(c);
        const quint32 cellFmt = plain[size_t(c)];
        // A column with nothing of its own is left out and gets its defaults on loading. The cell
        // format is part of the test: without its entry here, the column's bare cells would come
        // back with format 0.
        if (col.width < 0 && col.fmt == 0 && IsBlank(col.title) && cellFmt == 0) continue;
        if (!first) w.Raw(',');
        first = false;
        w.Raw("{\"col\":"); w.Int(c);
        if (col.width >= 0) { w.Raw(",\"width\":"); w.Int(col.width); }
        if (col.fmt != 0) { w.Raw(",\"style\":"); w.Int(styles.Of(col.fmt)); }
        if (cellFmt != 0) { w.Raw(",\"cellStyle\":"); w.Int(styles.Of(cellFmt)); }
        // Titles are written against format 0, not the column's cell format, because Reader::Cell
        // leaves a bare title's format alone.
        if (!IsBlank(col.title)) { w.Raw(",\"title\":"); WriteCell(w, col.title, 0, styles); }
        w.Raw('}');
    }
    w.Raw("]");

    w.Raw(",\"rowHeights\":[");
    first = true;
    for (const RowStore::Entry& e : s.rows.Stored()) {
        // A negative height means the row has none of its own, and the default height applies.
        if (e.row.height < 0) continue;
        if (!first) w.Raw(',');
        first = false;
        w.Raw('['); w.Int(e.index); w.Raw(','); w.Int(e.row.height); w.Raw(']');
    }
    w.Raw("]");

    w.Raw(",\"frames\":[");
    first = true;
    for (const Frame& f : s.frames) {
        if (!first) w.Raw(',');
        first = false;
        w.Raw('[');
        // The order of these six and the colour after them is what ReadSheet takes apart by
        // position, so both must change together.
        for (int v : {f.c1, f.r1, f.c2, f.r2, f.style, f.width}) { w.Int(v); w.Raw(','); }
        w.Int(f.color);
        w.Raw(']');
    }
    w.Raw("]");

    // Rows in order without their numbers; a number n stands for n rows without anything.
    w.Raw(",\"cells\":[");
    first = true;
    int next = 0;
    for (const RowStore::Entry& e : s.rows.Stored()) {
        const auto& cells = e.row.cells;
        // Blank cells at the end of a row are cut off. Those between others stay as null, since a
        // cell's column is its position in the row.
        int n = int(cells.size());
        while (n > 0 && IsBlank(cells[size_t(n - 1)])) --n;
        // A row skipped here does not move next on, so it is counted in the number before the next
        // written row.
        if (n == 0) continue;
        if (!first) w.Raw(',');
        first = false;
        // With content only in rows 0 and 4, next is 1 when row 4 comes, so a 3 is written between
        // the two. This needs the stored rows in ascending order. Empty rows at the end are not
        // written; the sheet's "rows" brings them back.
        if (e.index > next) { w.Int(e.index - next); w.Raw(','); }
        w.Raw("\n[");
        for (int c = 0; c < n; ++c) {
            if (c) w.Raw(',');
            WriteCell(w, cells[size_t(c)], plain[size_t(c)], styles);
        }
        w.Raw(']');
        next = e.index + 1;
    }
    w.Raw("]}");
}

// ---- reading: every value is checked; the first fault ends the load ----

[[noreturn]] void Fail(const QString& path, const QString& why) {
    // Both texts go into one arg call, so that a percent sign and digit in the path are not taken
    // for a place to fill in.
    throw std::runtime_error(
        QStringLiteral("文件“%1”不是有效的表格文件：%2").arg(QDir::toNativeSeparators(path), why).toStdString());
}

// A bare text or number in the cells takes its column's `cellStyle`; the reader marks it so.
constexpr quint32 kColumnPlain = 0xffffffffu;

// A row as parsed, before the sheet's size is known. A row number of -1 marks one the file gave
// wrongly, which ReadSheet refuses.
struct RawRow {
    qint64 row = -1;
    std::vector<CellData> cells;  // fmt: the file's style number or kColumnPlain
};

// One sheet between the two stages of loading. hasCells tells a sheet without "cells", which is
// refused, from one whose list is empty.
struct ParsedSheet {
    QJsonObject object;  // everything but the cells
    std::vector<RawRow> cells;
    bool hasCells = false;
};

// Names what the file holds where something else was expected, for the error messages. A key that
// is not there gives an undefined value and ends in the default branch.
QString TypeName(const QJsonValue& v) {
    switch (v.type()) {
    case QJsonValue::Null: return QStringLiteral("空值");
    case QJsonValue::Bool: return QStringLiteral("真假值");
    case QJsonValue::Double: return QStringLiteral("数字");
    case QJsonValue::String: return QStringLiteral("文字");
    case QJsonValue::Array: return QStringLiteral("数组");
    case QJsonValue::Object: return QStringLiteral("对象");
    default: return QStringLiteral("（无）");
    }
}

// Json reports its faults through Reader, and Reader::Read creates a Json. That is why Json's
// members that call Reader are defined only after Reader's body.
class Reader;

// A JSON reader of our own: QJsonDocument takes several times longer on a large backup. The
// cells of the sheets go straight into cell records; everything else becomes QJsonValues.
class Json {
public:
    // Texts of cells that need no decoding are kept as their bytes: in the file's bytes, which
    // the slab keeps, or (undone escapes) in the slab.
    Json(const QByteArray& bytes, const Reader& reader, Utf8Slab& slab)
        : begin_(bytes.constData()), p_(begin_), end_(begin_ + bytes.size()), reader_(reader), slab_(slab) {}

    QJsonObject Root(std::vector<ParsedSheet>& sheets);

private:
    // The faults are thrown as exceptions, and most of them name the byte at p_, so p_ has to
    // stand at the fault when one of these is called.
    [[noreturn]] void Syntax() const;
    [[noreturn]] void BadCell(const QString& why) const;
    [[noreturn]] void NotOurs() const;
    [[noreturn]] void Refuse(const QString& why) const;
    // Not const like the others, because it looks at the next value with Peek, which moves p_ past
    // the blanks.
    [[noreturn]] void Mistyped(const QString& what, const QString& expected);
    void Ws() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }
    // Blanks are skipped even when the character is not there; only a match moves p_ further.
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
    // The end of the input reads as '\0', which begins no JSON value, so callers need no separate
    // test for it.
    char Peek() {
        Ws();
        return p_ < end_ ? *p_ : '\0';
    }
    // Looks at the first character only; Num() checks the rest.
    bool AtNumber() {
        const char c = Peek();
        return c == '-' || (c >= '0' && c <= '9');
    }
    // What follows the word is not looked at here. In "nullx" the x fails afterwards, where a
    // comma or a closing bracket is due.
    void Literal(const char* word) {
        const size_t n = std::strlen(word);
        if (size_t(end_ - p_) < n || std::memcmp(p_, word, n) != 0) Syntax();
        p_ += n;
    }
    QString Str();
    bool PlainStr(CellString* out);
    double Num();
    // Tells two faults apart: another kind of value is reported as such, while a malformed number
    // is a syntax fault from Num().
    double NumAs(const QString& what) {
        if (!AtNumber()) Mistyped(what, QStringLiteral("数字"));
        return Num();
    }
    QString StrAs(const QString& what) {
        if (Peek() != '"') Mistyped(what, QStringLiteral("文字"));
        return Str();
    }
    QJsonValue Value(int depth);
    void CellValue(CellData& c);  // into a fresh cell record
    std::vector<RawRow> Cells();
    ParsedSheet Sheet();

    // Kept for the byte positions in the messages.
    const char* begin_;
    const char* p_;
    const char* end_;
    const Reader& reader_;
    Utf8Slab& slab_;
    std::string scratch_;  // a text with escapes, undone
    double version_ = 0;  // as far as read; the cells' form depends on it
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Strict: escapes as JSON has them, UTF-8 without overlong forms, surrogates or values past
// U+10FFFF. Decoded straight into the text, whose length a first pass counts.
QString Json::Str() {
    if (Peek() != '"') Syntax();
    const char* start = ++p_;
    // The first pass finds the closing quote and counts the UTF-16 units, without checking the
    // bytes yet.
    qsizetype units = 0;
    while (p_ < end_ && *p_ != '"') {
        const auto b = static_cast<unsigned char>(*p_);
        if (b == '\\') {
            if (end_ - p_ < 2) Syntax();
            p_ += std::min<ptrdiff_t>(end_ - p_, p_[1] == 'u' ? 6 : 2);
            ++units;
            continue;
        }
        // Only the first byte of a sequence counts: C3 A9 is one unit, F0 9F 98 80 is two, because
        // that character needs a surrogate pair.
        if ((b & 0xC0) != 0x80) units += b >= 0xF0 ? 2 : 1;
        ++p_;
    }
    if (p_ >= end_) Syntax();
    const char* stop = p_;
    // The characters are left unset, so the second pass must fill exactly this many or fail.
    QString out(units, Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    char16_t* const oEnd = o + units;
    const char* q = start;
    // Moves p_ back to the faulty byte so that the message gives its position, not that of the
    // closing quote.
    auto fail = [&](const char* at) {
        p_ = at;
        Syntax();
    };
    while (q < stop) {
        const auto b = static_cast<unsigned char>(*q);
        // The count came from unchecked bytes, so writing is held to it here; broken sequences may
        // decode to another number of units.
        if (o >= oEnd) fail(q);
        if (b < 0x20) fail(q);
        if (b < 0x80 && b != '\\') {
            *o++ = b;
            ++q;
            continue;
        }
        if (b == '\\') {
            const char e = q[1];
            q += 2;
            switch (e) {
            case '"': *o++ = '"'; break;
            case '\\': *o++ = '\\'; break;
            case '/': *o++ = '/'; break;
            case 'b': *o++ = '\b'; break;
            case 'f': *o++ = '\f'; break;
            case 'n': *o++ = '\n'; break;
            case 'r': *o++ = '\r'; break;
            case 't': *o++ = '\t'; break;
            case 'u': {
                // The four digits must lie before the closing quote. The first pass stepped over
                // them without looking.
                if (stop - q < 4) fail(q);
                char16_t v = 0;
                for (int i = 0; i < 4; ++i) {
                    const int h = HexDigit(q[i]);
                    if (h < 0) fail(q + i);
                    // Each digit moves the earlier ones up by four bits: 00e9 goes through 0, 0,
                    // 0xe and ends as 0xe9.
                    v = char16_t((v << 4) | h);
                }
                q += 4;
                *o++ = v;  // surrogates stay as the escapes give them
                break;
            }
            default: fail(q - 1);
            }
            continue;
        }
        int n;
        char32_t cp;
        // The range allowed for the second byte. After E0 and F0 it starts higher, which shuts out
        // overlong forms; after ED it ends at 9F, before the surrogates; after F4 it ends at 8F,
        // at U+10FFFF.
        unsigned char lo = 0x80, hi = 0xBF;
        // C0 and C1 could only begin overlong forms of ASCII, so two-byte sequences start at C2.
        if (b >= 0xC2 && b <= 0xDF) n = 1, cp = b & 0x1F;
        else if (b >= 0xE0 && b <= 0xEF) {
            n = 2, cp = b & 0x0F;
            if (b == 0xE0) lo = 0xA0;
            if (b == 0xED) hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            n = 3, cp = b & 0x07;
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        } else {
            fail(q);
        }
        // The n bytes that follow must all come before the closing quote.
        if (stop - q <= n) fail(q);
        for (int i = 1; i <= n; ++i) {
            const auto c = static_cast<unsigned char>(q[i]);
            if (c < (i == 1 ? lo : 0x80) || c > (i == 1 ? hi : 0xBF)) fail(q + i);
            cp = (cp << 6) | (c & 0x3F);
        }
        q += n + 1;
        // Past U+FFFF the value is split in two. For U+1F600 the rest is 0xF600: its upper ten
        // bits, 0x3D, give D83D and its lower ten, 0x200, give DE00.
        if (cp >= 0x10000) {
            if (oEnd - o < 2) fail(q);
            *o++ = char16_t(0xD800 + ((cp - 0x10000) >> 10));
            *o++ = char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            *o++ = char16_t(cp);
        }
    }
    // Fewer units than counted would leave unset characters at the end of the text.
    if (o != oEnd) fail(stop);
    p_ = stop + 1;
    return out;
}

// As PlainUtf8, checking on the way that the bytes before the one found are UTF-8 as
// IsPlainUtf8 wants it (all but the byte-order mark in front): nullptr where they are not.
const char* PlainCheckedUtf8(const char* from, const char* to) {
    const auto* p = reinterpret_cast<const unsigned char*>(from);
    const auto* const end = reinterpret_cast<const unsigned char*>(to);
    while (p < end) {
        if (*p < 0x80) {
            // Eight ASCII bytes at a time, where ASCII begins.
            if (end - p >= 8) {
                quint64 word;
                std::memcpy(&word, p, 8);
                // One test for both conditions: no top bit set, so all eight are ASCII, and
                // nothing among them to escape. Otherwise the bytes are taken one by one from
                // here.
                if (((word & kHigh) | NeedsEscape(word)) == 0) {
                    p += 8;
                    continue;
                }
            }
            if (*p < 0x20 || *p == '"' || *p == '\\') break;
            ++p;
            continue;
        }
        // The result is used as the length of the sequence at p, and 0 as the sign that the bytes
        // there are not UTF-8.
        const int n = Utf8SequenceAt(p, end);
        if (n == 0) return nullptr;
        p += n;
    }
    return reinterpret_cast<const char*>(p);
}

// A cell's text kept as UTF-8 bytes when it is plain UTF-8 once the one-letter escapes are undone
// (as \r in texts of several lines); false, nothing read, for any other (a \u escape, a control
// character, a text cut short), which Str() decodes or refuses.
bool Json::PlainStr(CellString* out) {
    // Each return of false leaves p_ at the opening quote or other value, since only success moves
    // it on. The caller can therefore start over with Str().
    if (Peek() != '"') return false;
    const char* const start = p_ + 1;
    if (end_ - start >= 3 && std::memcmp(start, "\xEF\xBB\xBF", 3) == 0) return false;  // kept as U+FEFF
    const char* q = PlainCheckedUtf8(start, end_);
    // Reaching the end of the input means there is no closing quote; Str() reports it.
    if (!q || q == end_) return false;
    if (*q == '"') {
        // fromRawData does not copy, so this text is valid only as long as the file's bytes are
        // held.
        out->SetUtf8(QByteArray::fromRawData(start, q - start));  // in the file's bytes, which the slab keeps
        p_ = q + 1;
        return true;
    }
    // The escapes give ASCII, so the runs between them checked one by one make plain UTF-8.
    std::string& text = scratch_;
    text.assign(start, q);
    // Each round undoes one escape and adds the run after it. For a\r\nb the text starts as "a",
    // gains the carriage return and an empty run, then the line feed and "b".
    while (q < end_ && *q == '\\') {
        if (end_ - q < 2) return false;
        char c;
        switch (q[1]) {
        case '"': c = '"'; break;
        case '\\': c = '\\'; break;
        case '/': c = '/'; break;
        case 'b': c = '\b'; break;
        case 'f': c = '\f'; break;
        case 'n': c = '\n'; break;
        case 'r': c = '\r'; break;
        case 't': c = '\t'; break;
        default: return false;
        }
        text.push_back(c);
        const char* const run = q + 2;
        q = PlainCheckedUtf8(run, end_);
        if (!q) return false;
        text.append(run, q);
    }
    // The run stopped at a control character or at the end of the input, not at the closing quote.
    if (q == end_ || *q != '"') return false;
    // Copied into the slab because scratch_ is used again for the next text with escapes.
    out->SetUtf8(slab_.Copy(QByteArrayView(text.data(), qsizetype(text.size()))));
    p_ = q + 1;
    return true;
}

// JSON's grammar exactly: no leading zeros, no plus sign, digits on both sides of the point.
double Json::Num() {
    Ws();
    const char* start = p_;
    auto digits = [this] {
        const char* d = p_;
        while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        if (p_ == d) Syntax();
    };
    if (p_ < end_ && *p_ == '-') ++p_;
    if (p_ < end_ && *p_ == '0') {
        // A zero must stand alone before the point or exponent, so 0.5 passes and 05 is refused.
        ++p_;
        if (p_ < end_ && *p_ >= '0' && *p_ <= '9') Syntax();
    } else {
        digits();
    }
    if (p_ < end_ && *p_ == '.') {
        ++p_;
        digits();
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
        ++p_;
        if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
        digits();
    }
    double v = 0;
    // The grammar is checked above because from_chars alone would also take forms such as "inf" or
    // 05. Its end must then agree with the end found by the scan.
    const auto [ptr, ec] = std::from_chars(start, p_, v);
    if (ptr != p_ || (ec != std::errc() && ec != std::errc::result_out_of_range)) Syntax();
    // A well-formed number a double cannot hold, such as 1e999, is reported as out of range and
    // not as damage to the file.
    if (ec == std::errc::result_out_of_range) BadCell(QStringLiteral("数值超出范围"));
    return v;
}

QJsonValue Json::Value(int depth) {
    // Each level of nesting is one more recursive call, so the limit keeps a deeply nested file
    // from using up the stack.
    if (depth > 32) Syntax();
    switch (Peek()) {
    case '{': {
        ++p_;
        QJsonObject o;
        if (Eat('}')) return o;
        do {
            const QString key = Str();
            Need(':');
            // A key given twice keeps its last value, since insert replaces the earlier one.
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
    // Anything else is tried as a number, including the end of the input, and fails there with a
    // syntax fault.
    default: return Num();
    }
}

// Reads one cell in the form WriteCell gives it. The record must be fresh because null and missing
// keys leave its fields untouched. A bare 12.5 is marked with kColumnPlain, while {"v":12.5} keeps
// format 0. Style numbers stay as the file has them, since the style table is not read yet.
void Json::CellValue(CellData& c) {
    switch (Peek()) {
    case 'n': Literal("null"); return;
    case '"':
        c.kind = Kind::Text;
        if (!PlainStr(&c.text)) c.text = Str();
        c.fmt = kColumnPlain;
        return;
    case '{': break;
    default:
        c.kind = Kind::Value;
        c.value = NumAs(QStringLiteral("单元格"));
        c.fmt = kColumnPlain;
        return;
    }
    ++p_;
    if (Eat('}')) return;
    // Keys may come in any order. If both a text and a number are given, the later one decides the
    // kind.
    do {
        const QString key = Str();
        Need(':');
        if (key == u"t") {
            c.kind = Kind::Text;
            if (!PlainStr(&c.text)) c.text = StrAs(QStringLiteral("单元格的文字"));
        } else if (key == u"v") {
            c.kind = Kind::Value;
            c.value = NumAs(QStringLiteral("单元格的数值"));
        } else if (key == u"n") {
            const QString n = StrAs(QStringLiteral("单元格的数值"));
            c.kind = Kind::Value;
            if (n == u"inf") c.value = INFINITY;
            else if (n == u"-inf") c.value = -INFINITY;
            else if (n == u"nan") c.value = NAN;
            else BadCell(QStringLiteral("无效的数值“%1”").arg(n));
        } else if (key == u"tag") {
            c.tag = StrAs(QStringLiteral("单元格的隐藏文字"));
        } else if (key == u"s") {
            const double s = NumAs(QStringLiteral("单元格的样式编号"));
            // The upper limit keeps the conversion to quint32 within range and the number below
            // kColumnPlain, so a file cannot give that mark itself. Whether the style exists is
            // checked in ReadSheet.
            if (s < 0 || s != std::floor(s) || s > 1e9) BadCell(QStringLiteral("无效的样式编号"));
            c.fmt = quint32(s);
        } else {
            BadCell(QStringLiteral("未知的项“%1”").arg(key));
        }
    } while (Eat(','));
    Need('}');
}

// Version 1: each row [row, cells...]. Later: rows in order, [cells...], and a number n for
// n rows without anything. Rows without anything are not kept.
std::vector<RawRow> Json::Cells() {
    std::vector<RawRow> rows;
    // The form of the rows depends on the version, so "version" has to come before "sheets" in the
    // file, as SaveWorkbook writes it. When it has not been read yet, version_ is 0 and the file
    // is refused.
    if (version_ != 1 && version_ != kVersion)
        Refuse(QStringLiteral("版本 %1 不受支持").arg(version_ == 0 ? QStringLiteral("（无）") : QString::number(version_)));
    const bool numbered = version_ == 1;
    if (Peek() != '[') Mistyped(QStringLiteral("单元格"), QStringLiteral("数组"));
    ++p_;
    if (Eat(']')) return rows;
    qint64 next = 0;
    size_t width = 0;  // rows are mostly as wide as the one before: no slack in their storage
    do {
        if (!numbered && AtNumber()) {
            const double skip = Num();
            // A count must be whole and at least 1, and it is checked before the conversion to
            // qint64.
            if (skip < 1 || skip != std::floor(skip) || skip > kMaxRows)
                BadCell(QStringLiteral("无效的空行数"));
            // The list [row], 3, [row] gives rows 0 and 4: next is 1 after the first and 4 after
            // the number.
            next += qint64(skip);
            if (next > kMaxRows) BadCell(QStringLiteral("行数超出范围"));
            // Goes to the loop's condition, so a comma is still needed before another item.
            continue;
        }
        if (Peek() != '[') Mistyped(QStringLiteral("单元格的行"), QStringLiteral("数组"));
        ++p_;
        RawRow row;
        row.cells.reserve(width);
        if (numbered) {
            const double r = NumAs(QStringLiteral("单元格的行号"));
            // A bad number becomes -1 and is not refused here, because the message with the
            // sheet's number is made in ReadSheet.
            row.row = (r >= 0 && r <= kMaxRows && r == std::floor(r)) ? qint64(r) : -1;
            while (Eat(',')) CellValue(row.cells.emplace_back());
        } else {
            row.row = next++;
            if (!Eat(']')) {
                do CellValue(row.cells.emplace_back());
                while (Eat(','));
            } else {
                // Gives the bracket back, so that the Need below serves an empty row and a filled
                // one alike.
                --p_;
            }
        }
        Need(']');
        // Taken before the blanks at the end are dropped, because the next row's parse needs room
        // for those as well.
        width = row.cells.size();
        while (!row.cells.empty() && IsBlank(row.cells.back())) row.cells.pop_back();
        // A row with a bad number is kept even when it is empty, so that ReadSheet gets to refuse
        // it.
        if (row.row < 0 || !row.cells.empty()) rows.push_back(std::move(row));
    } while (Eat(','));
    Need(']');
    return rows;
}

ParsedSheet Json::Sheet() {
    ParsedSheet s;
    // Another value in place of the object is stored under "name". Even a string, which would pass
    // as a name, then fails because "cols" is missing.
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
    // A file that does not begin with an object is reported as a foreign format, not as a damaged
    // file.
    if (Peek() != '{') NotOurs();
    ++p_;
    if (!Eat('}')) {
        do {
            const QString key = Str();
            Need(':');
            if (key == u"sheets") {
                // If the key comes twice, the later list replaces the earlier one.
                sheets.clear();
                if (Peek() != '[') Mistyped(QStringLiteral("工作表列表"), QStringLiteral("数组"));
                ++p_;
                if (!Eat(']')) {
                    do {
                        // Refused before the parse can make more of them.
                        if (sheets.size() == size_t(kMaxSheets))
                            Refuse(QStringLiteral("工作表多于 %1 个").arg(kMaxSheets));
                        sheets.push_back(Sheet());
                    } while (Eat(','));
                    Need(']');
                }
                // The sheets themselves go out through the parameter; this mark only lets Read
                // tell a missing list from an empty one.
                root.insert(key, true);
            } else {
                const QJsonValue v = Value(0);
                // Noted at once because Cells() needs it during the parse. A version of another
                // kind leaves it at 0, and Read looks at the stored value again.
                if (key == u"version" && v.isDouble()) version_ = v.toDouble();
                root.insert(key, v);
            }
        } while (Eat(','));
        Need('}');
    }
    // Only blanks may follow the object.
    Ws();
    if (p_ != end_) Syntax();
    return root;
}

// Turns the parsed values into a workbook. Its helpers either return a value of the right kind and
// range or throw with the file's path and the name of the place, so their callers use the results
// without further tests.
class Reader {
public:
    explicit Reader(QString path) : path_(std::move(path)) {}
    [[noreturn]] void Bad(const QString& why) const { Fail(path_, why); }

    [[noreturn]] void Mistyped(const QString& what, const QString& expected, const QString& got) const {
        Bad(QStringLiteral("%1应为%2，文件中却是%3").arg(what, expected, got));
    }
    qint64 Int(const QJsonValue& v, qint64 lo, qint64 hi, const QString& what) const {
        // true and false count as 1 and 0: WriteSheet writes the sheet font's "bold" as a truth
        // value, StyleMap as a number.
        if (v.isBool()) return Int(QJsonValue(v.toBool() ? 1 : 0), lo, hi, what);
        if (!v.isDouble()) Mistyped(what, QStringLiteral("数字"), TypeName(v));
        const double d = v.toDouble();
        if (d != std::floor(d)) Bad(QStringLiteral("%1不是整数").arg(what));
        // Compared as doubles before the conversion, so a huge number cannot overflow it. Where hi
        // is below lo, as for a column number in a sheet without columns (0 to -1), no value
        // passes.
        if (d < double(lo) || d > double(hi))
            Bad(QStringLiteral("%1的值 %2 超出范围（%3 至 %4）").arg(what).arg(d, 0, 'g', 12).arg(lo).arg(hi));
        return qint64(d);
    }
    QString Str(const QJsonValue& v, const QString& what) const {
        if (!v.isString()) Mistyped(what, QStringLiteral("文字"), TypeName(v));
        return v.toString();
    }
    QJsonArray Arr(const QJsonValue& v, const QString& what) const {
        if (!v.isArray()) Mistyped(what, QStringLiteral("数组"), TypeName(v));
        return v.toArray();
    }
    QJsonObject Obj(const QJsonValue& v, const QString& what) const {
        if (!v.isObject()) Mistyped(what, QStringLiteral("对象"), TypeName(v));
        return v.toObject();
    }

    // Keys that are missing stay at Format's defaults, the counterpart of StyleMap::Write leaving
    // them out. An unknown key is an error, so that no setting is dropped unnoticed.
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

    // Reads a column's title; the cells of the rows go through Json::CellValue. The style table is
    // known by now, so "s" is turned into the workbook's format number at once.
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
                if (!it->isDouble()) Mistyped(what + QStringLiteral("的数值"), QStringLiteral("数字"), TypeName(*it));
                c.kind = Kind::Value;
                c.value = it->toDouble();
            } else if (k == u"n") {
                c.kind = Kind::Value;
                c.value = NonFinite(*it, what);
            } else if (k == u"tag") {
                c.tag = Str(*it, what);
            } else if (k == u"s") {
                // The upper bound is the last entry, which makes the index valid; Read sees to it
                // that the table has at least one.
                c.fmt = styles[size_t(Int(*it, 0, qint64(styles.size()) - 1, what + QStringLiteral("的样式")))];
            } else {
                Bad(QStringLiteral("%1含有未知的项“%2”").arg(what, k));
            }
        }
        return c;
    }

    // Builds one sheet from its parsed object and rows. The sizes come first, because columns,
    // heights, frames and cells are checked against them. raw is null when the file gave no cells;
    // otherwise its rows are moved out and its storage is freed.
    Sheet ReadSheet(const QJsonObject& o, int index, const std::vector<quint32>& styles,
                    std::vector<RawRow>* raw) const {
        const QString w = QStringLiteral("工作表 %1 ").arg(index + 1);
        Sheet s;
        s.name = Str(o.value(u"name"), w + QStringLiteral("的名称"));
        const int cols = int(Int(o.value(u"cols"), 0, kMaxCols, w + QStringLiteral("的列数")));
        const int rows = int(Int(o.value(u"rows"), 0, kMaxRows, w + QStringLiteral("的行数")));
        s.SetCols(cols);
        s.rows.Resize(rows);
        std::vector<std::pair<int, quint32>> plain;  // column, its cells' style
        s.defaultRowHeight = int(Int(o.value(u"defaultRowHeight"), 0, kMaxSize, w + QStringLiteral("的默认行高")));
        s.defaultColWidth = int(Int(o.value(u"defaultColWidth"), 0, kMaxSize, w + QStringLiteral("的默认列宽")));
        const QJsonObject font = Obj(o.value(u"font"), w + QStringLiteral("的字体"));
        s.fontSize = int(Int(font.value(u"size"), 1, 400, w + QStringLiteral("的字号")));
        s.fontBold = Int(font.value(u"bold"), 0, 1, w + QStringLiteral("的粗体设置")) != 0;
        s.fontFace = Str(font.value(u"face"), w + QStringLiteral("的字体名"));

        for (const QJsonValue& cv : Arr(o.value(u"columns"), w + QStringLiteral("的列"))) {
            const QJsonObject co = Obj(cv, w + QStringLiteral("的列"));
            // In a sheet without columns the range is 0 to -1, so naming any column is refused.
            const int c = int(Int(co.value(u"col"), 0, qint64(cols) - 1, w + QStringLiteral("的列号")));
            const QString cw = w + QStringLiteral("第 %1 列").arg(c + 1);
            Column& col = s.ColAt(c);
            if (co.contains(u"width")) col.width = int(Int(co.value(u"width"), 0, kMaxSize, cw + QStringLiteral("的列宽")));
            if (co.contains(u"style"))
                col.fmt = styles[size_t(Int(co.value(u"style"), 0, qint64(styles.size()) - 1, cw + QStringLiteral("的样式")))];
            if (co.contains(u"title")) col.title = Cell(co.value(u"title"), styles, cw + QStringLiteral("的标题"));
            if (co.contains(u"cellStyle"))
                plain.emplace_back(c, styles[size_t(Int(co.value(u"cellStyle"), 0, qint64(styles.size()) - 1, cw + QStringLiteral("的单元格样式")))]);
            for (auto it = co.begin(); it != co.end(); ++it)
                if (!QStringList{"col", "width", "style", "cellStyle", "title"}.contains(it.key()))
                    Bad(cw + QStringLiteral("含有未知的项“%1”").arg(it.key()));
        }
        for (const QJsonValue& hv : Arr(o.value(u"rowHeights"), w + QStringLiteral("的行高"))) {
            const QJsonArray h = Arr(hv, w + QStringLiteral("的行高"));
            if (h.size() != 2) Bad(w + QStringLiteral("的行高项应有两个数"));
            const int r = int(Int(h[0], 0, qint64(rows) - 1, w + QStringLiteral("的行高的行号")));
            s.rows.Get(r).height = int(Int(h[1], 0, kMaxSize, w + QStringLiteral("第 %1 行的行高").arg(r + 1)));
        }
        for (const QJsonValue& fv : Arr(o.value(u"frames"), w + QStringLiteral("的边框"))) {
            const QJsonArray a = Arr(fv, w + QStringLiteral("的边框"));
            if (a.size() != 7) Bad(w + QStringLiteral("的边框项应有七个数"));
            Frame f;
            const QString fw = w + QStringLiteral("的边框");
            // The maximum with 0 allows a frame at 0 even in a sheet without columns or rows.
            f.c1 = int(Int(a[0], 0, std::max(0, cols - 1), fw));
            f.r1 = int(Int(a[1], 0, std::max(0, rows - 1), fw));
            // The first corner is the lower bound of the second, so a frame's corners are in order
            // once loaded.
            f.c2 = int(Int(a[2], f.c1, std::max(0, cols - 1), fw));
            f.r2 = int(Int(a[3], f.r1, std::max(0, rows - 1), fw));
            f.style = int(Int(a[4], 0, 255, fw));
            f.width = int(Int(a[5], 1, 10, fw));
            f.color = ColorRef(Int(a[6], 0, 0xffffff, fw));
            s.frames.push_back(f);
        }
        if (!raw) Bad(w + QStringLiteral("缺少单元格"));
        // Columns may come in any order: size by the highest column named, not the last.
        int lastPlain = -1;
        for (const auto& cp : plain) lastPlain = std::max(lastPlain, cp.first);
        // Columns 5 and 2 give a list of six entries, with 0 for those not named; no column named
        // gives an empty list.
        std::vector<quint32> plainOf(size_t(lastPlain + 1), 0);
        for (const auto& [c, f] : plain) plainOf[size_t(c)] = f;
        s.rows.Reserve(raw->size());
        for (RawRow& rr : *raw) {
            // The check's description is made only for a row out of range: this runs for every row.
            const int r = rr.row >= 0 && rr.row < rows
                              ? int(rr.row)
                              : int(Int(QJsonValue(double(rr.row)), 0, qint64(rows) - 1, w + QStringLiteral("单元格的行号")));
            if (qsizetype(rr.cells.size()) > cols)
                Bad(w + QStringLiteral("第 %1 行的单元格多于列数 %2").arg(r + 1).arg(cols));
            for (size_t i = 0; i < rr.cells.size(); ++i) {
                CellData& c = rr.cells[i];
                // The mark is tested before the range, as it is larger than any style number and
                // would be refused there.
                if (c.fmt == kColumnPlain) {
                    c.fmt = i < plainOf.size() ? plainOf[i] : 0;
                    continue;
                }
                if (c.fmt >= styles.size())
                    Bad(w + QStringLiteral("第 %1 行的单元格引用了不存在的样式 %2").arg(r + 1).arg(c.fmt));
                // From the file's style number to the workbook's format number; cells without "s"
                // go through entry 0 here.
                c.fmt = styles[c.fmt];
            }
            // If a version 1 file gives the same row twice with content, the later cells replace
            // the earlier ones.
            if (!rr.cells.empty()) s.rows.Get(r).cells = std::move(rr.cells);
        }
        // Swapping with an empty vector gives the memory back, which clear() would not. The parsed
        // rows of a sheet are thus gone before the next sheet is built.
        std::vector<RawRow>().swap(*raw);
        return s;
    }

    Workbook Read(const QByteArray& bytes) const {
        Utf8Slab texts;
        texts.Keep(bytes);  // the cells' texts without escapes stay in the file's bytes
        Json json(bytes, *this, texts);
        std::vector<ParsedSheet> parsed;
        const QJsonObject root = json.Root(parsed);
        // A missing tag, or one that is not a text, reads as an empty string and fails the
        // comparison.
        if (root.value(u"format").toString() != QLatin1String(kFormatTag))
            Bad(QStringLiteral("缺少格式标记“%1”").arg(QLatin1String(kFormatTag)));
        const QJsonValue version = root.value(u"version");
        // Cells() checks the version too, but a file whose sheets have no cells never gets there.
        if (!version.isDouble() || (version.toDouble() != kVersion && version.toDouble() != 1))
            Bad(QStringLiteral("版本 %1 不受支持").arg(version.isDouble() ? QString::number(version.toDouble()) : QStringLiteral("（无）")));

        Workbook wb;
        // The slab has to go with the workbook, since the cells' texts point into it.
        wb.utf8 = std::move(texts);
        // Entry i is the workbook's format number for the file's style i. The two numberings need
        // not agree, so whatever names a style goes through this list.
        std::vector<quint32> styles;
        for (const QJsonValue& sv : Arr(root.value(u"styles"), QStringLiteral("样式表"))) {
            const QString w = QStringLiteral("样式 %1 ").arg(styles.size());
            styles.push_back(wb.formats.Intern(Style(Obj(sv, w), w)));
        }
        // With an empty table, style 0 stays usable and size() - 1 does not fall to -1 in the
        // range checks.
        if (styles.empty()) styles.push_back(0);

        if (!root.contains(u"sheets")) Bad(QStringLiteral("缺少工作表列表"));
        if (parsed.empty() || parsed.size() > size_t(kMaxSheets))
            Bad(QStringLiteral("工作表的个数 %1 超出范围（1 至 %2）").arg(parsed.size()).arg(kMaxSheets));
        wb.sheets.clear();
        wb.sheets.reserve(parsed.size());
        for (size_t i = 0; i < parsed.size(); ++i)
            wb.sheets.push_back(ReadSheet(parsed[i].object, int(i), styles,
                                          parsed[i].hasCells ? &parsed[i].cells : nullptr));
        // Read only after the sheets, because their number is the range.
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

// The position counts from 0 at the first byte of the file.
void Json::Syntax() const {
    reader_.Bad(QStringLiteral("内容不完整或已损坏（第 %1 字节处）").arg(p_ - begin_));
}

// A well-formed value of another kind than the place needs.
void Json::Mistyped(const QString& what, const QString& expected) {
    QString got;
    switch (Peek()) {
    case '"': got = QStringLiteral("文字"); break;
    case '{': got = QStringLiteral("对象"); break;
    case '[': got = QStringLiteral("数组"); break;
    case 't': case 'f': got = QStringLiteral("真假值"); break;
    case 'n': got = QStringLiteral("空值"); break;
    default:
        // A character that begins no JSON value is a syntax fault, not a value of the wrong kind.
        if (AtNumber()) got = QStringLiteral("数字");
        else Syntax();
    }
    // Peek above has passed the blanks, so the position is that of the value itself.
    reader_.Mistyped(QStringLiteral("%1（第 %2 字节处）").arg(what).arg(p_ - begin_), expected, got);
}

// For faults of the file as a whole, where a byte position would tell nothing.
void Json::Refuse(const QString& why) const { reader_.Bad(why); }

void Json::NotOurs() const { reader_.Bad(QStringLiteral("不是本程序的表格文件格式")); }

void Json::BadCell(const QString& why) const {
    // The reason goes in last: it can hold text from the file, and a %1 or %2 in it would be
    // filled in by a later arg.
    reader_.Bad(QStringLiteral("单元格内容无效（第 %1 字节处）：%2").arg(p_ - begin_).arg(why));
}

}  // namespace

void SaveWorkbook(const Workbook& wb, const QString& path) {
    // The whole text is made in memory before the file is opened, so nothing is on disk yet while
    // the sheets are being written.
    Writer w;
    StyleMap styles(wb.formats);
    // The version must stay ahead of the sheets, since Json::Cells needs it to read them.
    w.Raw("{\"format\":\""); w.Raw(kFormatTag); w.Raw("\",\"version\":"); w.Int(kVersion);
    w.Raw(",\n\"currentSheet\":"); w.Int(wb.current);
    w.Raw(",\n\"print\":{\"orientation\":"); w.Raw(wb.print.orientation == 1 ? "\"landscape\"" : "\"portrait\"");
    w.Raw(",\"margins\":[");
    for (int i = 0; i < 4; ++i) { if (i) w.Raw(','); w.Number(wb.print.margins[i]); }
    w.Raw("]},\n\"sheets\":[");
    for (size_t i = 0; i < wb.sheets.size(); ++i) {
        w.Raw(i ? ",\n" : "\n");
        WriteSheet(w, wb.sheets[i], styles);
    }
    // The styles the sheets used, known only now.
    w.Raw("],\n\"styles\":");
    styles.Write(w);
    w.Raw("}\n");

    // QSaveFile writes to a temporary file and puts it in place of the old one at commit, so a
    // failed save leaves the existing file as it was. A short write counts as a failure too.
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
    // Tested apart from opening, so that a missing file, or a folder of that name, gets its own
    // message.
    if (!QFileInfo(path).isFile())
        throw std::runtime_error(
            QStringLiteral("找不到表格文件“%1”").arg(QDir::toNativeSeparators(path)).toStdString());
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("无法读取表格文件“%1”：%2")
                                     .arg(QDir::toNativeSeparators(path), file.errorString())
                                     .toStdString());
    const QByteArray bytes = file.readAll();
    // The texts of the cells stay valid after bytes goes out of scope, because Read hands the
    // array to the slab that the workbook takes along.
    return Reader(path).Read(bytes);
}

}  // namespace ui::grid
