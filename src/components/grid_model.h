// The grid's workbook in memory (sheets of plain vectors) and the table model that shows a sheet.
#pragma once

#include <QAbstractTableModel>
#include <QFont>
#include <QHash>
#include <QRect>
#include <QString>
#include <algorithm>
#include <memory>
#include <variant>
#include <vector>

#include "components/grid.h"

namespace ui::grid {

constexpr int kMaxRows = 5'000'000;
constexpr int kMaxCols = 4'096;
constexpr int kMaxSheets = 1'000;
constexpr int kMaxSize = 10'000;  // widths and heights in pixels
constexpr int kDefaultColWidth = 80;
constexpr int kDefaultRowHeight = 22;

// Cell settings; -1 (or an empty face) means "not set here", so that a cell falls back to its
// column's default and then to the sheet's. Formats are interned: a cell holds an index.
struct Format {
    qint32 align = -1;
    qint32 type = -1;
    qint64 fore = -1;  // ColorRef
    qint64 back = -1;
    qint16 fontSize = -1;
    qint8 bold = -1;
    qint8 wrap = -1;
    qint8 locked = -1;
    QString face;

    bool IsEmpty() const { return *this == Format{}; }
    bool operator==(const Format& o) const = default;
    // Settings of `over` win where set.
    Format Over(const Format& under) const;
};
size_t qHash(const Format& f, size_t seed = 0);

class FormatTable {
public:
    FormatTable();
    quint32 Intern(const Format& f);
    const Format& Get(quint32 i) const { return formats_[i < formats_.size() ? i : 0]; }
    size_t Size() const { return formats_.size(); }

private:
    std::vector<Format> formats_;  // 0 is the empty format
    QHash<Format, quint32> index_;
};

enum class Kind : quint8 { Empty, Text, Value };  // Empty: never written

// The hidden text of a cell, which few cells have: one pointer where there is none.
class HiddenText {
public:
    HiddenText() = default;
    HiddenText(const HiddenText& o) : p_(o.p_ ? std::make_unique<QString>(*o.p_) : nullptr) {}
    HiddenText(HiddenText&&) noexcept = default;
    HiddenText& operator=(const HiddenText& o) {
        if (this != &o) p_ = o.p_ ? std::make_unique<QString>(*o.p_) : nullptr;
        return *this;
    }
    HiddenText& operator=(HiddenText&&) noexcept = default;
    HiddenText& operator=(const QString& s) {
        p_ = s.isEmpty() ? nullptr : std::make_unique<QString>(s);
        return *this;
    }
    bool isEmpty() const { return !p_; }
    operator const QString&() const { return p_ ? *p_ : Empty(); }

private:
    static const QString& Empty();
    std::unique_ptr<QString> p_;
};

// The text of a cell. A text the program hands over as UTF-8 (a backup's fields, as the
// database keeps them) stays in that form until something asks for it as a QString, so that a
// text that only passes from the database to a file is never decoded and encoded again.
class CellString {
public:
    CellString() = default;
    CellString(const QString& s) : v_(s) {}
    CellString& operator=(const QString& s) {
        v_ = s;
        return *this;
    }
    // Only bytes that are valid UTF-8 (IsPlainUtf8), which decode to the same text every time.
    void SetUtf8(QByteArray bytes) { v_ = std::move(bytes); }
    // The UTF-8 form when the text is held so, else nullptr.
    const QByteArray* Utf8() const { return std::get_if<QByteArray>(&v_); }
    const QString& Text() const {
        if (const QByteArray* u = Utf8()) v_ = QString::fromUtf8(*u);
        return *std::get_if<QString>(&v_);
    }
    operator const QString&() const { return Text(); }
    bool isEmpty() const {
        const QByteArray* u = Utf8();
        return u ? u->isEmpty() : std::get_if<QString>(&v_)->isEmpty();
    }
    bool contains(QChar c) const { return Text().contains(c); }
    void clear() { v_ = QString(); }
    // For a cell that leaves its workbook: nothing of the workbook's storage goes with it.
    void Own() const { (void)Text(); }

private:
    mutable std::variant<QString, QByteArray> v_;
};

// The length (2 to 4) of the UTF-8 sequence that starts with the byte at p (0x80 or more) and
// ends before end, or 0 when it is not a valid one: overlong, a surrogate, past U+10FFFF, cut.
inline int Utf8SequenceAt(const unsigned char* p, const unsigned char* end) {
    const unsigned char b = *p;
    // Most Chinese text: three bytes with a lead other than E0 and ED, which take no extra limits.
    if (b >= 0xE1 && b <= 0xEF && b != 0xED && end - p > 2 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80)
        return 3;
    int n;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        n = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 2;
        if (b == 0xE0) lo = 0xA0;
        if (b == 0xED) hi = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 3;
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (end - p <= n || p[1] < lo || p[1] > hi) return 0;
    for (int i = 2; i <= n; ++i)
        if ((p[i] & 0xC0) != 0x80) return 0;
    return n + 1;
}

// Whether bytes are UTF-8 that QString::fromUtf8 decodes without change or loss: no invalid,
// overlong or surrogate sequence, nothing past U+10FFFF, and no byte-order mark in front (the
// decoder drops it).
bool IsPlainUtf8(const char* bytes, qsizetype size);

// Copies of UTF-8 texts, laid one after the other into large blocks that the workbook owns: a
// fill of many cells then costs a block now and then instead of an allocation (and reference
// counting) for each text. It can keep a file's bytes too, whose texts then stay where they are. The copies do not own their bytes, so a cell that leaves its workbook
// (a copied range) takes its text as a QString. The blocks stay until the workbook goes.
class Utf8Slab {
public:
    Utf8Slab() = default;
    // A copy shares the blocks but never writes into them: the free rest stays the original's.
    Utf8Slab(const Utf8Slab& o) : blocks_(o.blocks_) {}
    Utf8Slab& operator=(const Utf8Slab& o) {
        if (this != &o) {
            blocks_ = o.blocks_;
            free_ = nullptr;
            left_ = 0;
        }
        return *this;
    }
    Utf8Slab(Utf8Slab&&) noexcept = default;
    Utf8Slab& operator=(Utf8Slab&&) noexcept = default;
    // Bytes that live as long as the slab.
    QByteArray Copy(QByteArrayView bytes);
    // Keeps a whole buffer (a file's bytes) alive with the slab, so that texts inside it can be
    // referred to where they are (QByteArray::fromRawData) instead of copied.
    void Keep(const QByteArray& buffer) { blocks_.push_back(buffer); }

private:
    static constexpr qsizetype kBlock = 256 * 1024;
    std::vector<QByteArray> blocks_;
    char* free_ = nullptr;  // the unused rest of the last block
    qsizetype left_ = 0;
};

struct CellData {
    CellString text;
    HiddenText tag;
    double value = 0;
    quint32 fmt = 0;
    Kind kind = Kind::Empty;
};

struct Row {
    std::vector<CellData> cells;  // may be shorter than the column count
    int height = -1;              // -1: the sheet's default
};

// The rows of a sheet. Only rows that carry something are stored, in row order, so that a sheet
// of many empty rows (or a file that declares them) costs nothing for them. Access in row order,
// as fills and files do it, finds its row at once.
class RowStore {
public:
    struct Entry {
        int index;
        Row row;
    };
    int Count() const { return count_; }
    // The row last found first: fills and paints go row by row.
    const Row* Find(int r) const {
        if (hint_ < stored_.size() && stored_[hint_].index == r) return &stored_[hint_].row;
        return FindElsewhere(r);
    }
    Row& Get(int r) {  // stores the row when it is not yet; 0 <= r < Count()
        if (hint_ < stored_.size() && stored_[hint_].index == r) return stored_[hint_].row;
        return GetElsewhere(r);
    }
    void Insert(int at, int n);  // empty rows; later rows move down
    void Erase(int at, int n);
    void Resize(int n);          // appends empty rows or cuts at the end
    void Reserve(size_t stored) { stored_.reserve(stored); }
    std::vector<Entry>& Stored() { return stored_; }
    const std::vector<Entry>& Stored() const { return stored_; }

private:
    size_t LowerBound(int r) const;
    const Row* FindElsewhere(int r) const;
    Row& GetElsewhere(int r);
    std::vector<Entry> stored_;
    int count_ = 0;
    mutable size_t hint_ = 0;
};

struct Column {
    int width = -1;     // -1: the default
    quint32 fmt = 0;    // whole-column default (row -2)
    CellData title;     // the column-title band (row -1)
};

struct Frame {
    int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    int style = 0, width = 1;
    ColorRef color = 0;
    bool operator==(const Frame& o) const = default;
};

struct Sheet {
    QString name;
    int cols = 0;
    RowStore rows;
    // Only columns with something of their own, in column order.
    std::vector<std::pair<int, Column>> columns;
    int defaultRowHeight = kDefaultRowHeight;
    int defaultColWidth = kDefaultColWidth;
    int fontSize = 8;
    bool fontBold = false;
    QString fontFace = QStringLiteral("宋体");
    std::vector<Frame> frames;

    int RowCount() const { return rows.Count(); }
    const CellData* At(int col, int row) const;  // nullptr outside or never allocated
    // Allocates; nullptr outside the grid.
    CellData* Touch(int col, int row) {
        if (col < 0 || col >= cols || row < -1 || row >= RowCount()) return nullptr;
        if (row == -1) return &ColAt(col).title;
        Row& r = rows.Get(row);
        if (col >= int(r.cells.size())) r.cells.resize(size_t(cols));  // whole row at once
        return &r.cells[size_t(col)];
    }
    const Column& Col(int col) const;           // an empty column where none is stored
    Column& ColAt(int col);                     // stores it; 0 <= col < cols
    void SetCols(int n);
    int RowHeight(int row) const;
    int ColWidth(int col) const;
};

struct PrintSettings {
    int orientation = 0;                       // 0 portrait, 1 landscape
    double margins[4] = {15, 15, 15, 15};      // millimetres: left, top, right, bottom
    bool operator==(const PrintSettings& o) const = default;
};

struct Workbook {
    std::vector<Sheet> sheets;
    FormatTable formats;
    Utf8Slab utf8;  // the bytes of texts given as UTF-8
    int current = 0;
    PrintSettings print;

    Workbook();
    Sheet& Cur() { return sheets[current]; }
    const Sheet& Cur() const { return sheets[current]; }
    // The settings in force for a cell: its own, its column's, then the sheet's.
    Format Effective(const Sheet& s, int col, int row) const;
    QFont FontOf(const Sheet& s, const Format& f) const;
    // The same font with the family the screen has for it (text_forms' ScreenFamily): what the
    // view paints with, while FontOf keeps the family stored and exported.
    QFont ScreenFontOf(const Sheet& s, const Format& f) const;

private:
    // One QFont per face, size and weight: a font shared between cells keeps its resolved
    // engine, where a fresh one is looked up again at every paint.
    struct FontKey {
        QString face;
        int size;
        bool bold;
        bool operator==(const FontKey& o) const = default;
        friend size_t qHash(const FontKey& k, size_t seed = 0) { return qHashMulti(seed, k.face, k.size, k.bold); }
    };
    FontKey KeyOf(const Sheet& s, const Format& f) const;
    mutable QHash<FontKey, QFont> fonts_;
    mutable QHash<FontKey, QFont> screenFonts_;
};

// What a cell shows: "\r\n" and "\r" become "\n" so that the line breaks.
QString DisplayText(const CellData& c);
QString ContentText(const CellData& c);
int EffectiveAlign(const Format& f, const CellData* c);
Qt::Alignment ToQtAlignment(int code);

// Shows the current sheet of a workbook. Writes through the component mark a dirty area which is
// announced once (queued, or at once by Flush) instead of one signal per cell.
class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridModel(QObject* parent = nullptr);
    void SetWorkbook(Workbook* wb) { wb_ = wb; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    void SetRowNumbers(bool on) { rowNumbers_ = on; }
    void Dirty(int col1, int row1, int col2, int row2);
    // One cell: called for every write of a fill, so kept small.
    void DirtyCell(int col, int row) {
        if (dirtyEmpty_) {
            dc1_ = dc2_ = col;
            dr1_ = dr2_ = row;
            dirtyEmpty_ = false;
        } else {
            dc1_ = std::min(dc1_, col), dc2_ = std::max(dc2_, col);
            dr1_ = std::min(dr1_, row), dr2_ = std::max(dr2_, row);
        }
        if (!flushQueued_) ScheduleFlush();
    }
    void DirtyTitles();
    void Flush();

    // Structural changes, announced around the change.
    void BeginInsert(int first, int last) { beginInsertRows({}, first, last); }
    void EndInsert() { endInsertRows(); }
    void BeginRemove(int first, int last) { beginRemoveRows({}, first, last); }
    void EndRemove() { endRemoveRows(); }
    void BeginInsertCols(int first, int last) { beginInsertColumns({}, first, last); }
    void EndInsertCols() { endInsertColumns(); }
    void BeginRemoveCols(int first, int last) { beginRemoveColumns({}, first, last); }
    void EndRemoveCols() { endRemoveColumns(); }
    void BeginReset() { beginResetModel(); }
    void EndReset() { endResetModel(); }

private:
    void ScheduleFlush();
    Workbook* wb_ = nullptr;
    bool rowNumbers_ = true;
    bool dirtyEmpty_ = true;
    int dc1_ = 0, dr1_ = 0, dc2_ = 0, dr2_ = 0;  // the columns and rows written since the last flush
    bool titlesDirty_ = false;
    bool flushQueued_ = false;
};

}  // namespace ui::grid
