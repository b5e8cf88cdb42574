/*
 * Keeps a workbook's cells, formats and sizes, and presents the current sheet to Qt's views. Rows
 * and columns are stored sparsely in order of index, so lookups search by halves and fall back on
 * defaults where nothing is stored. Cells name their format by its number in a shared table; unset
 * fields are filled from the column's format, then from the sheet's font. GridModel reads the
 * sheet afresh on each request, and gathers reported changes into one rectangle that a queued
 * Flush announces.
 */
#include "components/grid_model.h"

#include <QBrush>
#include <QMetaObject>
#include <algorithm>
#include <cstring>

#include "components/text_forms.h"

namespace ui::grid {

// A negative number or an empty face means unset and lets the format below show through. Zero is a
// set value: bold 0 over bold 1 gives 0.
Format Format::Over(const Format& under) const {
    Format r = under;
    if (align >= 0) r.align = align;
    if (type >= 0) r.type = type;
    if (fore >= 0) r.fore = fore;
    if (back >= 0) r.back = back;
    if (fontSize >= 0) r.fontSize = fontSize;
    if (bold >= 0) r.bold = bold;
    if (wrap >= 0) r.wrap = wrap;
    if (locked >= 0) r.locked = locked;
    if (!face.isEmpty()) r.face = face;
    return r;
}

// Formats that compare equal must hash alike, so the fields here and those of the comparison have
// to be kept in step when one is added.
size_t qHash(const Format& f, size_t seed) {
    return qHashMulti(seed, f.align, f.type, f.fore, f.back, f.fontSize, f.bold, f.wrap, f.locked,
                      f.face);
}

// Number 0 is the format with nothing set. Workbook::Effective relies on this for places that have
// no cell.
FormatTable::FormatTable() {
    formats_.push_back(Format{});
    index_.insert(Format{}, 0);
}

// Equal formats share one number. A new one takes the table's size before the append, so the first
// format added after construction gets 1.
quint32 FormatTable::Intern(const Format& f) {
    auto it = index_.constFind(f);
    if (it != index_.constEnd()) return it.value();
    const auto i = quint32(formats_.size());
    formats_.push_back(f);
    index_.insert(f, i);
    return i;
}

// True for well-formed UTF-8 without a byte order mark; empty input passes.
bool IsPlainUtf8(const char* bytes, qsizetype size) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    const auto* const end = p + size;
    if (size >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) return false;
    while (p < end) {
        if (*p < 0x80) {
            // Eight ASCII bytes at a time, where ASCII begins.
            if (end - p >= 8) {
                quint64 word;
                // Copying the bytes avoids a misaligned read. The mask then tests the top bit of
                // all eight at once, whatever the byte order; if one is set, the loop goes on byte
                // by byte.
                std::memcpy(&word, p, 8);
                if ((word & 0x8080808080808080ull) == 0) {
                    p += 8;
                    continue;
                }
            }
            ++p;
            continue;
        }
        const int n = Utf8SequenceAt(p, end);
        if (n == 0) return false;
        p += n;
    }
    return true;
}

// The result points into the slab without owning the bytes, so the slab must outlive it and its
// shared copies. It need not end in a zero byte.
QByteArray Utf8Slab::Copy(QByteArrayView bytes) {
    const qsizetype need = std::max<qsizetype>(bytes.size(), 1);  // so that an empty text too has a block
    if (need > left_) {
        // A long text gets a block of its own; the current block keeps its rest.
        const bool own = need > kBlock / 8;
        blocks_.emplace_back(own ? need : kBlock, Qt::Uninitialized);
        char* at = blocks_.back().data();
        if (own) {
            std::memcpy(at, bytes.data(), size_t(bytes.size()));
            return QByteArray::fromRawData(at, bytes.size());
        }
        free_ = at;
        left_ = kBlock;
    }
    char* at = free_;
    std::memcpy(at, bytes.data(), size_t(bytes.size()));
    free_ += need;
    left_ -= need;
    return QByteArray::fromRawData(at, bytes.size());
}

// One lasting empty string, so that a reference to it stays valid after the call.
const QString& HiddenText::Empty() {
    static const QString none;
    return none;
}

// Gives the position of the first entry at or after row r, or the size if there is none. With rows
// 2, 5 and 9 stored, 5 gives 1, 6 gives 2 and 10 gives 3.
size_t RowStore::LowerBound(int r) const {
    return size_t(std::lower_bound(stored_.begin(), stored_.end(), r,
                                   [](const Entry& e, int i) { return e.index < i; }) -
                  stored_.begin());
}

const Row* RowStore::FindElsewhere(int r) const {
    if (r < 0 || r >= count_ || stored_.empty() || r > stored_.back().index) return nullptr;
    // Tries the last entry found and the one after it, which spares the search when rows are read
    // downwards. Each index is compared and the range is bounded, so an outdated hint costs time
    // but cannot give a wrong row.
    for (size_t i = hint_; i < std::min(hint_ + 2, stored_.size()); ++i)
        if (stored_[i].index == r) {
            hint_ = i;
            return &stored_[i].row;
        }
    const size_t i = LowerBound(r);
    if (i == stored_.size() || stored_[i].index != r) return nullptr;
    hint_ = i;
    return &stored_[i].row;
}

// Finds the row or creates it in its sorted place. The reference holds until entries are next
// added or removed. The row number is not checked against the count here, so the caller must keep
// it in range.
Row& RowStore::GetElsewhere(int r) {
    // A fill goes down the rows: a row past the last one stored is new, with no search.
    if (stored_.empty() || stored_.back().index < r) {
        stored_.push_back(Entry{r, Row{}});
        hint_ = stored_.size() - 1;
        return stored_.back().row;
    }
    if (const Row* found = FindElsewhere(r)) return const_cast<Row&>(*found);
    const size_t i = LowerBound(r);
    stored_.insert(stored_.begin() + qsizetype(i), Entry{r, Row{}});
    hint_ = i;
    return stored_[i].row;
}

// Entries from the given row on move by the same amount, which keeps their order; the new rows get
// no entry. Inserting 2 rows at 3 turns stored rows 2 and 5 into 2 and 7.
void RowStore::Insert(int at, int n) {
    for (size_t i = LowerBound(at); i < stored_.size(); ++i) stored_[i].index += n;
    count_ += n;
}

void RowStore::Erase(int at, int n) {
    // Both ends are looked up before anything moves. With rows 2, 5 and 9 stored, erasing 3 rows
    // at 4 drops 5 and turns 9 into 6.
    const size_t from = LowerBound(at), to = LowerBound(at + n);
    stored_.erase(stored_.begin() + qsizetype(from), stored_.begin() + qsizetype(to));
    for (size_t i = from; i < stored_.size(); ++i) stored_[i].index -= n;
    count_ -= n;
    hint_ = 0;
}

void RowStore::Resize(int n) {
    // Entries past the new end are dropped, so rows added again later come back blank. Growing
    // changes the count alone.
    if (n < count_) stored_.erase(stored_.begin() + qsizetype(LowerBound(n)), stored_.end());
    count_ = n;
    hint_ = 0;
}

// Row -1 addresses the column's title. Null means out of range or nothing stored; a row's cells
// may be fewer than the sheet's columns, hence the size test.
const CellData* Sheet::At(int col, int row) const {
    if (row == -1) return (col >= 0 && col < cols) ? &Col(col).title : nullptr;
    if (col < 0 || col >= cols) return nullptr;
    const Row* r = rows.Find(row);
    return (r && col < int(r->cells.size())) ? &r->cells[col] : nullptr;
}

// Drops column settings and cells past the new width, so that widening again does not bring them
// back. Shorter rows are left short, which At allows for.
void Sheet::SetCols(int n) {
    cols = n;
    std::erase_if(columns, [n](const auto& c) { return c.first >= n; });
    for (RowStore::Entry& e : rows.Stored())
        if (int(e.row.cells.size()) > n) e.row.cells.resize(n);
}

// A column with no entry yields one shared blank column, so reading adds nothing to the store.
// ColAt is the counterpart for writing: it inserts the entry in sorted place, which may invalidate
// references handed out before.
const Column& Sheet::Col(int col) const {
    static const Column none;
    const auto it = std::lower_bound(columns.begin(), columns.end(), col,
                                     [](const auto& c, int i) { return c.first < i; });
    return (it != columns.end() && it->first == col) ? it->second : none;
}

Column& Sheet::ColAt(int col) {
    auto it = std::lower_bound(columns.begin(), columns.end(), col,
                               [](const auto& c, int i) { return c.first < i; });
    if (it == columns.end() || it->first != col) it = columns.insert(it, {col, Column{}});
    return it->second;
}

// A negative height means unset; 0 is a real height and is returned.
int Sheet::RowHeight(int row) const {
    const Row* r = rows.Find(row);
    if (r && r->height >= 0) return r->height;
    return defaultRowHeight;
}

int Sheet::ColWidth(int col) const {
    if (col >= 0 && col < cols && Col(col).width >= 0) return Col(col).width;
    return defaultColWidth;
}

Workbook::Workbook() {
    sheets.emplace_back();
    sheets.back().name = QStringLiteral("Sheet1");
}

// The cell's own settings win over the column's. A title uses its own format alone, and a column
// out of range gives a format with nothing set.
Format Workbook::Effective(const Sheet& s, int col, int row) const {
    if (col < 0 || col >= s.cols) return {};
    const CellData* c = s.At(col, row);
    const Format& own = formats.Get(c ? c->fmt : 0);
    if (row == -1) return own;
    return own.Over(formats.Get(s.Col(col).fmt));
}

Workbook::FontKey Workbook::KeyOf(const Sheet& s, const Format& f) const {
    return {f.face.isEmpty() ? s.fontFace : f.face,
            std::max(1, int(f.fontSize >= 0 ? f.fontSize : s.fontSize)),
            f.bold >= 0 ? f.bold > 0 : s.fontBold};
}

// Has a cache apart from FontOf's, since the same key leads to another family here. Keys hold the
// resolved face, size and weight, so a change to the sheet's font leads to a new key and needs no
// clearing.
QFont Workbook::ScreenFontOf(const Sheet& s, const Format& f) const {
    const FontKey key = KeyOf(s, f);
    auto it = screenFonts_.constFind(key);
    if (it != screenFonts_.constEnd()) return it.value();
    QFont font = FontOf(s, f);
    font.setFamily(ScreenFamily(key.face));
    return screenFonts_.insert(key, font).value();
}

QFont Workbook::FontOf(const Sheet& s, const Format& f) const {
    const FontKey key = KeyOf(s, f);
    auto it = fonts_.constFind(key);
    if (it != fonts_.constEnd()) return it.value();
    QFont font(key.face);
    font.setPointSize(key.size);
    font.setBold(key.bold);
    return fonts_.insert(key, font).value();
}

QString ContentText(const CellData& c) {
    if (c.kind == Kind::Value) return NumberText(c.value);
    return c.text;
}

// Pairs are replaced first; otherwise "\r\n" would turn into two line feeds. ContentText keeps the
// stored form, while setData converts typed text back to it.
QString DisplayText(const CellData& c) {
    QString t = ContentText(c);
    if (t.contains(QLatin1Char('\r'))) {
        t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    }
    return t;
}

int EffectiveAlign(const Format& f, const CellData* c) {
    if (f.align >= 0) return f.align;
    // 34 is 32 + 2, centred vertically and to the right, for a number whose format sets no
    // alignment.
    return (c && c->kind == Kind::Value) ? 34 : AlignLeftMiddle;
}

// Codes: horizontal 1 left, 2 right, 4 centre; vertical 8 top, 16 bottom, 32 centre.
Qt::Alignment ToQtAlignment(int code) {
    // Each direction gets exactly one flag: centre is tested before right, and left is the
    // fallback. Code 9 gives left and top; code 0 gives left and vertically centred.
    Qt::Alignment a;
    if (code & 4) a |= Qt::AlignHCenter;
    else if (code & 2) a |= Qt::AlignRight;
    else a |= Qt::AlignLeft;
    if (code & 32) a |= Qt::AlignVCenter;
    else if (code & 16) a |= Qt::AlignBottom;
    else if (code & 8) a |= Qt::AlignTop;
    else a |= Qt::AlignVCenter;
    return a;
}

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}

int GridModel::rowCount(const QModelIndex& parent) const {
    // Qt's table models report no rows under a valid parent, as cells have no children.
    return (parent.isValid() || !wb_) ? 0 : wb_->Cur().RowCount();
}

int GridModel::columnCount(const QModelIndex& parent) const {
    return (parent.isValid() || !wb_) ? 0 : wb_->Cur().cols;
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (!wb_ || !index.isValid()) return {};
    const Sheet& s = wb_->Cur();
    const CellData* c = s.At(index.column(), index.row());
    switch (role) {
    case Qt::DisplayRole:
        return c ? QVariant(DisplayText(*c)) : QVariant();
    case Qt::EditRole:
        // An editor gets an empty string for a missing cell, where the display role gives no
        // value.
        return c ? QVariant(DisplayText(*c)) : QVariant(QString());
    case Qt::FontRole:
        return wb_->ScreenFontOf(s, wb_->Effective(s, index.column(), index.row()));
    case Qt::ForegroundRole: {
        const Format f = wb_->Effective(s, index.column(), index.row());
        if (f.fore >= 0) return QBrush(ToQColor(ColorRef(f.fore)));
        return {};
    }
    case Qt::BackgroundRole: {
        const Format f = wb_->Effective(s, index.column(), index.row());
        if (f.back >= 0) return QBrush(ToQColor(ColorRef(f.back)));
        return {};
    }
    case Qt::TextAlignmentRole:
        return int(ToQtAlignment(
            EffectiveAlign(wb_->Effective(s, index.column(), index.row()), c)));
    default:
        return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (!wb_) return {};
    const Sheet& s = wb_->Cur();
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole) return rowNumbers_ ? QVariant(section + 1) : QVariant();
        if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
        return {};
    }
    if (section < 0 || section >= s.cols) return {};
    const CellData& t = s.Col(section).title;
    // Titles are drawn with their own format, as in Workbook::Effective for row -1; the column's
    // format is for the cells below.
    const Format& f = wb_->formats.Get(t.fmt);
    switch (role) {
    case Qt::DisplayRole:
        return DisplayText(t);
    case Qt::FontRole:
        return wb_->ScreenFontOf(s, f);
    case Qt::ForegroundRole:
        if (f.fore >= 0) return QBrush(ToQColor(ColorRef(f.fore)));
        return {};
    case Qt::BackgroundRole:
        if (f.back >= 0) return QBrush(ToQColor(ColorRef(f.back)));
        return {};
    case Qt::TextAlignmentRole:
        return int(ToQtAlignment(f.align >= 0 ? f.align : AlignCenter));
    default:
        return {};
    }
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    if (!wb_ || !index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const Sheet& s = wb_->Cur();
    // Unset and 0 both allow editing, so a cell with locked 0 stays editable in a column with
    // locked 1.
    if (wb_->Effective(s, index.column(), index.row()).locked <= 0) fl |= Qt::ItemIsEditable;
    return fl;
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!wb_ || !index.isValid() || role != Qt::EditRole) return false;
    // The lock is checked again because setData can be called without an editor having been
    // opened.
    if (!(flags(index) & Qt::ItemIsEditable)) return false;
    CellData* c = wb_->Cur().Touch(index.column(), index.row());
    if (!c) return false;
    // Typed line breaks are kept in the grid's own form, a carriage return alone.
    QString t = value.toString();
    t.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    t.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    c->text = t;
    // Typed digits stay text too, so without a set alignment they stand left. The change is
    // announced at once, not through Flush.
    c->kind = Kind::Text;
    emit dataChanged(index, index);
    return true;
}

// The corners may come in any order: column 5, row 9 with column 2, row 3 is passed on as (2, 3)
// and (5, 9).
void GridModel::Dirty(int col1, int row1, int col2, int row2) {
    DirtyCell(std::min(col1, col2), std::min(row1, row2));
    DirtyCell(std::max(col1, col2), std::max(row1, row2));
}

void GridModel::DirtyTitles() {
    titlesDirty_ = true;
    ScheduleFlush();
}

void GridModel::ScheduleFlush() {
    // Many changes in a row lead to a single Flush, which runs once control is back in the event
    // loop.
    if (flushQueued_) return;
    flushQueued_ = true;
    QMetaObject::invokeMethod(this, &GridModel::Flush, Qt::QueuedConnection);
}

void GridModel::Flush() {
    flushQueued_ = false;
    const int rows = rowCount(), cols = columnCount();
    if (!dirtyEmpty_ && rows > 0 && cols > 0) {
        // The sheet may have shrunk since the change was noted: with 10 rows left, row 14 becomes
        // 9. The test for rows and columns above zero must come first, as clamping needs a valid
        // range.
        const int r1 = std::clamp(dr1_, 0, rows - 1);
        const int r2 = std::clamp(dr2_, 0, rows - 1);
        const int c1 = std::clamp(dc1_, 0, cols - 1);
        const int c2 = std::clamp(dc2_, 0, cols - 1);
        emit dataChanged(index(r1, c1), index(r2, c2));
    }
    dirtyEmpty_ = true;
    // Titles are announced even when the sheet has no rows.
    if (titlesDirty_ && cols > 0) emit headerDataChanged(Qt::Horizontal, 0, cols - 1);
    titlesDirty_ = false;
}

}  // namespace ui::grid
