// Recordset and Field: rows read from a statement, moves, finds and writes back.
#include <algorithm>
#include <cmath>
#include <limits>

#include "store/quote.h"
#include "store/recordset_data.h"
#include "store/store_internal.h"

namespace store {

using namespace detail;

namespace {

// Wordings raised from several places, kept in one spot so that the same mistake reads alike
// everywhere.
QString NoCurrentRecord() { return QStringLiteral("没有当前记录。"); }
QString ReadOnly() { return QStringLiteral("不能更新。数据库或对象为只读。"); }
QString NoEditMode() { return QStringLiteral("操作无效：没有先调用 AddNew 或 Edit。"); }
QString ForwardOnly(const char* what) {
    return QStringLiteral("操作无效：只进记录集只能用 MoveNext 向前移动，不能 %1。").arg(QLatin1String(what));
}
void NeedScrollable(const RecordsetData& d, const char* what) {
    if (d.forwardOnly) Fail(ForwardOnly(what));
}

// A stored value in the form its field's kind reads as.
QVariant AsKind(int kind, QVariant raw) {
    // A Null stays an invalid variant whatever the kind, so callers test isValid() for it.
    if (!raw.isValid()) return raw;
    switch (kind) {
    case dbDate:
        if (raw.typeId() == QMetaType::QString) return DateFromStored(raw.toString());
        return raw;
    case dbText:
    case dbMemo:
        // Bytes found in a text column stay bytes; numbers there become their text form.
        if (raw.typeId() == QMetaType::QByteArray) return raw;
        return raw.typeId() == QMetaType::QString ? raw : QVariant(StoredText(raw));
    default:
        return raw;
    }
}

QVariant RawValue(sqlite3_stmt* stmt, int i) {
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(stmt, i));
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt, i);
    case SQLITE_TEXT: {
        // The text is fetched before its length, so the length is that of the UTF-8 form.
        const char* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        return QString::fromUtf8(t, sqlite3_column_bytes(stmt, i));
    }
    case SQLITE_BLOB: {
        const char* b = static_cast<const char*>(sqlite3_column_blob(stmt, i));
        return QByteArray(b, sqlite3_column_bytes(stmt, i));
    }
    default:
        return QVariant();
    }
}

// Characters as a reader counts them: a pair of surrogates is one character.
qsizetype CodePoints(const QString& text) {
    // Starts from the UTF-16 units and takes one off for each pair: a letter and an emoji are 3
    // units, hence 2 characters. A lone surrogate still counts as one.
    qsizetype n = text.size();
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (text.at(i).isHighSurrogate() && text.at(i + 1).isLowSurrogate()) {
            --n;
            ++i;
        }
    return n;
}

// The engine's conversion of an assigned value to a field's kind; throws on mismatch.
QVariant Convert(const ColumnInfo& col, int kind, const QVariant& value) {
    if (!value.isValid() || value.isNull()) return QVariant();  // only an empty variant or nullptr
    try {
        switch (kind) {
        case dbDate: {
            if (IsDateLike(value)) {
                const bool valid = value.typeId() == QMetaType::QDate   ? value.toDate().isValid()
                                   : value.typeId() == QMetaType::QTime ? value.toTime().isValid()
                                                                        : value.toDateTime().isValid();
                // A variant may hold a date object that is itself invalid; it is refused here
                // rather than stored as a Null.
                if (!valid) Fail(QStringLiteral("类型不匹配：无效的日期或时间。"));
                return CanonicalDateTime(value);
            }
            QDate d;
            QTime t;
            if (value.typeId() != QMetaType::QString || !ParseDateTimeText(value.toString(), &d, &t))
                Fail(QStringLiteral("类型不匹配：“%1”不是日期或时间。").arg(QuotedPrefix(StoredText(value))));
            // A text with both parts stores both; with one part the result is a plain QDate or
            // QTime, which keeps the kind of value the user typed.
            if (d.isValid() && t.isValid()) return CanonicalDateTime(QDateTime(d, t));
            if (d.isValid()) return d;
            return t;
        }
        case dbBoolean:
            // The value is rounded before the test, so 0.5 rounds to 0 and counts as No, while 2
            // gives -1.
            return qint64(ToWhole(value) != 0 ? -1 : 0);  // the engine's True is -1
        case dbByte:
        case dbInteger:
        case dbLong: {
            const qint64 w = ToWhole(value);
            // The 32-bit range holds for dbLong; the two narrower kinds replace it below.
            qint64 lo = std::numeric_limits<qint32>::min();
            qint64 hi = std::numeric_limits<qint32>::max();
            if (kind == dbInteger) {
                lo = -32768;
                hi = 32767;
            } else if (kind == dbByte) {
                lo = 0;
                hi = 255;
            }
            // The check sees the rounded number: for dbInteger 32767.4 becomes 32767 and passes,
            // 32767.5 becomes 32768 and overflows.
            if (w < lo || w > hi) Fail(QStringLiteral("溢出：%1 超出范围（%2 到 %3）。").arg(w).arg(lo).arg(hi));
            return w;
        }
        case dbCurrency:
        case dbSingle:
        case dbDouble: {
            double x = 0;
            if (!ToNumber(value, &x)) ToWhole(value);  // throws the mismatch
            // Currency keeps four decimals: 1.23456 becomes 12345.6, rounds to 12346 and is stored
            // as 1.2346.
            if (kind == dbCurrency) x = std::nearbyint(x * 10000.0) / 10000.0;
            return x;
        }
        // Two codes that FieldType does not name. Their values are held as bytes, and FindFirst
        // leaves a value sought in such a field unconverted.
        case 9:
        case 11:
            return value.toByteArray();
        default: {
            const QString text = StoredText(value);
            // A text has at least as many UTF-16 units as characters, so the slower count runs
            // only when the units exceed the width. A size of 0 means no limit.
            if (col.size > 0 && text.size() > col.size) {
                const qsizetype chars = CodePoints(text);
                if (chars > col.size)
                    Fail(QStringLiteral("字段太小，不能接受所要添加的数据量：最多 %1 个字符，“%2”有 %3 个字符。")
                             .arg(col.size)
                             .arg(QuotedPrefix(text))
                             .arg(chars));
            }
            return text;
        }
        }
    } catch (const Error& e) {
        // The helpers know nothing of the column, so the field's name is put in front here, once
        // for every mismatch or overflow raised above.
        throw Error(QStringLiteral("字段“%1”：").arg(col.name) + e.Description());
    }
}

bool SameValue(int kind, const QVariant& stored, const QVariant& wanted) {
    // A stored Null matches nothing.
    if (!stored.isValid()) return false;
    // SQLite may hold a text in a column of another kind; such a cell is compared as text too,
    // whatever the field's kind says.
    if (kind == dbText || kind == dbMemo || stored.typeId() == QMetaType::QString)
        return QString::compare(StoredText(stored), StoredText(wanted), Qt::CaseInsensitive) == 0;
    // Dates and times are compared through their stored text, so a date without a time does not
    // equal the same date with one.
    if (IsDateLike(stored) || IsDateLike(wanted)) return StoredText(stored) == StoredText(wanted);
    double a = 0;
    double b = 0;
    // Exact equality of doubles. A stored value that cannot be read as a number is no match rather
    // than an error.
    return ToNumber(stored, &a) && ToNumber(wanted, &b) && a == b;
}

// The cell SQLite stores for a bound value under the column's affinity, kept in the recordset's
// arena, when that can be told without asking: false when only a read-back can tell.
bool KeepCell(const QVariant& v, Affinity a, std::string& arena, Cell* cell) {
    *cell = Cell();
    // A Null is stored as Null under every affinity.
    if (!v.isValid()) return true;
    auto span = [&](size_t start, Cell::Kind kind) {
        // A span holds 32-bit offsets. Once the arena has outgrown them the cell cannot be
        // described, and the row is read back instead.
        if (arena.size() > std::numeric_limits<quint32>::max()) return false;
        cell->kind = kind;
        cell->span.at = quint32(start);
        cell->span.size = quint32(arena.size() - start);
        return true;
    };
    const size_t start = arena.size();
    switch (v.typeId()) {
    case QMetaType::QString:
        // Text and Blob affinity leave a text alone; under the others "12" may be stored as the
        // integer 12.
        if (a != Affinity::Text && a != Affinity::Blob) return false;  // a numeric text may turn a number
        AppendUtf8(arena, *static_cast<const QString*>(v.constData()));
        return span(start, Cell::Text);
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        // Bound as its stored text, which has '-' or ':' inside and so never looks like a number.
        AppendStoredText(arena, v);
        return span(start, Cell::Text);
    case QMetaType::LongLong:
        // A TEXT column would store 5 as '5' and a REAL column as 5.0, so the bound integer is not
        // what a later read returns.
        if (a == Affinity::Text || a == Affinity::Real) return false;
        cell->kind = Cell::Integer;
        cell->i = v.toLongLong();
        return true;
    case QMetaType::Double:
        // An INTEGER or NUMERIC column turns 3.0 into the integer 3, and a TEXT column turns it
        // into text; just these two affinities keep a double as it is.
        if (a != Affinity::Real && a != Affinity::Blob) return false;
        cell->kind = Cell::Float;
        cell->f = v.toDouble();
        return true;
    case QMetaType::QByteArray: {
        // No affinity converts a blob, so its bytes can be kept for any column.
        const QByteArray* b = static_cast<const QByteArray*>(v.constData());
        arena.append(b->constData(), size_t(b->size()));
        return span(start, Cell::Blob);
    }
    // Other variant types are left to the binding code, and the stored row is read back to see
    // what became of them.
    default:
        return false;
    }
}

// Guards the public methods: after Close, or on a default-constructed recordset, they raise an
// Error instead of following a null pointer.
RecordsetData& Need(const RecordsetPtr& d) {
    if (!d) Fail(QStringLiteral("记录集没有打开。"));
    return *d;
}

}  // namespace

// ---- RecordsetData ----

namespace {

// A week fill opens hundreds of small recordsets; their storage is reused, not reallocated.
// Trivially destructible, so it can still be read while the program ends.
thread_local bool poolGone = false;
// The destructor raises poolGone, which is how a recordset released later in the same thread knows
// not to touch the vector any more.
struct RecordsetPool {
    std::vector<std::unique_ptr<RecordsetData>> free;
    ~RecordsetPool() { poolGone = true; }
};

// One pool for each thread, so no lock is needed. Storage goes to the pool of the thread that
// releases it.
std::vector<std::unique_ptr<RecordsetData>>& Pool() {
    thread_local RecordsetPool pool;
    return pool.free;
}

RecordsetPtr NewRecordsetData() {
    // poolGone is tested first, because calling Pool() after the thread's pool has been destroyed
    // would use a dead vector.
    if (poolGone || Pool().empty()) return RecordsetPtr(new RecordsetData);
    auto& pool = Pool();
    // The storage was reset before it entered the pool, so it can be handed out as it is.
    RecordsetPtr d(pool.back().release());
    pool.pop_back();
    return d;
}

// clear() keeps the capacity, which is what makes reuse worthwhile. A container that grew beyond
// `most` is swapped with an empty one instead, so one huge result does not hold its memory in the
// pool.
template <class T>
void ClearKeeping(T& container, size_t most) {
    if (container.capacity() > most)
        T().swap(container);
    else
        container.clear();
}

}  // namespace

void RecordsetRelease::operator()(RecordsetData* d) const {
    // Ownership is taken before the checks, so each early return below deletes the storage instead
    // of leaking it.
    std::unique_ptr<RecordsetData> owned(d);
    if (poolGone) return;
    auto& pool = Pool();
    if (pool.size() >= 16) return;
    // Reset runs before the storage is parked, so an idle entry holds no statement and no rows.
    d->Reset();
    pool.push_back(std::move(owned));
}

void RecordsetData::Reset() {
    // This must come first: Release needs the owner and the statement pointers, which the lines
    // below clear. Skipping it would leave the statement in use and a pointer to this object in
    // the connection's reader list.
    if (Pending()) Release();
    conn.reset();
    // The column list is shared with the cached statement, so this drops one reference, not the
    // list.
    columns.reset();
    kinds.clear();
    owner = nullptr;
    forwardOnly = false;
    appendOnly = false;
    reread.clear();
    ClearKeeping(cells, 4096);
    ClearKeeping(rowAt, 4096);
    ClearKeeping(arena, 65536);
    ClearKeeping(rowids, 4096);
    values.clear();
    boundCells.clear();
    table.clear();
    countKnown = false;
    pos = 0;
    onDeleted = false;
    noMatch = false;
    mode = Mode::None;
    buffer.clear();
    dirty.clear();
    assignedUtf8.clear();
    // -1 means not asked yet; WritesAreKept sets 0 or 1. The next user of the storage may have
    // another table, so the answer cannot stay.
    exactWrites = -1;
    inserts.clear();
    updates.clear();
}

RecordsetData::~RecordsetData() {
    // The connection and the statement both hold plain pointers to this object while it is
    // reading; Release removes them before the memory goes.
    if (Pending()) Release();
}

int RecordsetData::IndexOf(const QString& name) const {
    const auto& cs = Cols();
    for (size_t i = 0; i < cs.size(); ++i)  // most callers spell the name as the table does
        if (cs[i].name == name) return int(i);
    // Runs after the exact pass has failed for all columns, so where two names differ only in
    // letter case the exact spelling wins, even if it comes later.
    for (size_t i = 0; i < cs.size(); ++i)
        if (cs[i].name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

// Describes a column without copying it: for text and blobs the pointer leads into SQLite's own
// memory and ends with the next step or reset of the statement. A Null keeps the view's default
// kind.
RecordsetData::View RecordsetData::ColumnView(sqlite3_stmt* stmt, int i) {
    View v;
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        v.kind = Cell::Integer;
        v.i = sqlite3_column_int64(stmt, i);
        break;
    case SQLITE_FLOAT:
        v.kind = Cell::Float;
        v.f = sqlite3_column_double(stmt, i);
        break;
    case SQLITE_TEXT:
        v.kind = Cell::Text;
        v.bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        v.size = sqlite3_column_bytes(stmt, i);
        break;
    case SQLITE_BLOB:
        v.kind = Cell::Blob;
        v.bytes = static_cast<const char*>(sqlite3_column_blob(stmt, i));
        v.size = sqlite3_column_bytes(stmt, i);
        break;
    default:
        break;
    }
    return v;
}

RecordsetData::View RecordsetData::ViewAt(int row, int index) const {
    View v;
    // While live, row 0 is still on the statement and has no cells. An updatable statement gives
    // the rowid as column 0, so field 2 is column 3 there.
    if (live && row == 0)
        return ColumnView(pendingSt->handles[size_t(pendingHandle)].stmt, index + (pendingSt->updatable ? 1 : 0));
    // rowAt holds where each row begins in the flat cell array: a row that starts at 12 has its
    // field 3 in cells[15].
    const Cell& c = cells[rowAt[size_t(row)] + size_t(index)];
    v.kind = c.kind;
    switch (c.kind) {
    case Cell::Integer:
        v.i = c.i;
        break;
    case Cell::Float:
        v.f = c.f;
        break;
    case Cell::Text:
    case Cell::Blob:
        // The view points into the arena and is good until the arena grows, so it should be used
        // before anything is appended.
        v.bytes = arena.data() + c.span.at;
        v.size = int(c.span.size);
        break;
    case Cell::Value:
        v.value = &values[c.value];
        break;
    default:
        break;
    }
    return v;
}

// Builds a value from a cell on demand. Rows are kept as raw cells, so a field that is never read
// costs no QVariant.
QVariant RecordsetData::At(int row, int index) const {
    const View c = ViewAt(row, index);
    switch (c.kind) {
    case Cell::Null:
        return QVariant();
    case Cell::Integer:
        return AsKind(Cols()[size_t(index)].type, qint64(c.i));
    case Cell::Float:
        return AsKind(Cols()[size_t(index)].type, c.f);
    case Cell::Text:
        // Dates are parsed straight from the stored bytes, without a QString between.
        if (Kind(index) == dbDate) return DateFromStored(c.bytes, c.size);
        return AsKind(Cols()[size_t(index)].type, QString::fromUtf8(c.bytes, c.size));
    case Cell::Blob:
        return QByteArray(c.bytes, c.size);
    case Cell::Value:
        // Such a cell comes from a row read back after a write, which was already converted to the
        // field's kind.
        return *c.value;
    }
    return QVariant();
}

// A pending value lives in one of two places: a text given to SetUtf8 is in the arena, anything
// else in the buffer. The arena entry is looked at first, so an ordinary assignment has to clear
// it.
QVariant RecordsetData::Assigned(int index) const {
    const Cell& u = assignedUtf8[size_t(index)];
    if (u.kind == Cell::Text) return QString::fromUtf8(arena.data() + u.span.at, qsizetype(u.span.size));
    return buffer[size_t(index)];
}

// The flags and the UTF-8 entries are sized together, one for each field, since both are indexed
// by field number without a check.
void RecordsetData::ClearAssigned() {
    dirty.assign(size_t(Count()), false);
    assignedUtf8.assign(size_t(Count()), Cell());
}

QVariant RecordsetData::Current(int index) const {
    // While a row is pending, reads give its values: after AddNew an unassigned field is Null,
    // after Edit it is the old value.
    if (mode != Mode::None) return Assigned(index);
    if (!HasCurrent()) Fail(NoCurrentRecord());
    return At(pos, index);
}

std::shared_ptr<Connection> RecordsetData::Conn() const {
    // The recordset holds the connection weakly, so it does not keep a closed database alive. Rows
    // already read remain readable; writing raises this error.
    auto c = conn.lock();
    if (!c) Fail(QStringLiteral("数据库已关闭。"));
    return c;
}

void RecordsetData::TakeRow(sqlite3_stmt* stmt, int first) {
    // The row's start is noted before its cells are added, while cells.size() is still the index
    // of its first cell.
    rowAt.push_back(quint32(cells.size()));
    CopyRow(stmt, first);
    // rowids runs parallel to rowAt, one entry for each row, when the statement supplies a rowid;
    // Update and Delete index both by pos.
    if (first == 1) rowids.push_back(sqlite3_column_int64(stmt, 0));
}

// Turns the row still on the statement into cells. ReadAll has already entered its start and
// rowid, so just the cells are copied; TakeRow would count the row twice.
void RecordsetData::Materialize() {
    if (!live) return;
    live = false;
    CopyRow(pendingSt->handles[size_t(pendingHandle)].stmt, pendingSt->updatable ? 1 : 0);
}

void RecordsetData::CopyRow(sqlite3_stmt* stmt, int first) {
    const int n = sqlite3_column_count(stmt);
    const size_t need = cells.size() + size_t(n);
    // Asking for exactly the needed size could reallocate at every row, so the capacity at least
    // doubles: with room for 8 and a need of 10 it becomes 16.
    if (cells.capacity() < need) cells.reserve(std::max(need, 2 * cells.capacity()));
    if (arena.empty()) arena.reserve(256);
    for (int i = first; i < n; ++i) {
        const View v = ColumnView(stmt, i);
        Cell c;
        c.kind = v.kind;
        if (v.kind == Cell::Integer) {
            c.i = v.i;
        } else if (v.kind == Cell::Float) {
            c.f = v.f;
        } else if (v.kind == Cell::Text || v.kind == Cell::Blob) {
            // Offsets into the arena are 32-bit, so a result whose texts and blobs pass 4 GiB is
            // refused before an offset could wrap round.
            if (quint64(arena.size()) + quint64(v.size) > std::numeric_limits<quint32>::max())
                Fail(QStringLiteral("数据库错误：查询结果太大。"));
            c.span.at = quint32(arena.size());
            c.span.size = quint32(v.size);
            arena.append(v.bytes, size_t(v.size));
        }
        cells.push_back(c);
    }
}

// Adds a row whose cells refer to variants by index, not by pointer, so they stay right when
// `values` reallocates.
void RecordsetData::AppendValues(std::vector<QVariant> row) {
    rowAt.push_back(quint32(cells.size()));
    for (QVariant& v : row) {
        Cell c;
        c.kind = Cell::Value;
        c.value = quint32(values.size());
        values.push_back(std::move(v));
        cells.push_back(c);
    }
}

// The new cells go to the end and the row's start is redirected to them; the temporary last entry
// is then removed. No other row moves, and the old cells stay unused until Reset.
void RecordsetData::ReplaceValues(int row, std::vector<QVariant> newValues) {
    AppendValues(std::move(newValues));
    rowAt[size_t(row)] = rowAt.back();
    rowAt.pop_back();
}

// Gives the statement back: it is reset, its handle is marked as having no reader, and this object
// leaves the connection's list. Valid only while pending, since both pointers are followed without
// a check.
void RecordsetData::Release() {
    live = false;
    sqlite3_stmt* stmt = pendingSt->handles[size_t(pendingHandle)].stmt;
    sqlite3_reset(stmt);
    pendingSt->handles[size_t(pendingHandle)].reader = nullptr;
    auto& rs = owner->readers;
    rs.erase(std::remove(rs.begin(), rs.end(), this), rs.end());
    pendingSt = nullptr;
    pendingHandle = -1;
    owner = nullptr;
}

// Ends the lazy state by copying the current row and all that follow it. It returns at once when
// nothing is pending, so callers need not ask first.
void RecordsetData::ReadRest() {
    if (!Pending()) return;
    sqlite3_stmt* stmt = pendingSt->handles[size_t(pendingHandle)].stmt;
    const int first = pendingSt->updatable ? 1 : 0;
    int rc;
    QString failure;
    try {
        Materialize();
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) TakeRow(stmt, first);
        // The message is taken now, because Release below resets the statement and clears the
        // owner.
        if (rc != SQLITE_DONE) failure = QStringLiteral("数据库错误：") + Utf(sqlite3_errmsg(owner->db));
    } catch (const Error& e) {
        failure = e.Description();
    }
    // Errors are held back to this point, so that the statement is given back whether or not the
    // reading worked.
    Release();
    SettleKinds();
    if (!failure.isEmpty()) Fail(failure);
}

// Advances a forward-only set without keeping rows. pos stays 0 and row 0 is simply whatever the
// statement stands on, so memory does not grow with the length of the result.
void RecordsetData::StepInPlace() {
    sqlite3_stmt* stmt = pendingSt->handles[size_t(pendingHandle)].stmt;
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        if (pendingSt->updatable) rowids[0] = sqlite3_column_int64(stmt, 0);
        return;
    }
    // The end and a failure share the path below: the text is saved before Release, the set goes
    // to Eof, and then the error is raised.
    const QString failure = rc == SQLITE_DONE ? QString() : QStringLiteral("数据库错误：") + Utf(sqlite3_errmsg(owner->db));
    Release();
    rowAt.clear();  // past the last row: Eof
    rowids.clear();
    pos = 0;
    if (!failure.isEmpty()) Fail(failure);
}

// Cuts the tie to the statement without resetting it and without leaving the reader list, so both
// are up to the caller. The row at hand is kept; rows not yet stepped to are not fetched, and the
// set ends after it.
void RecordsetData::Detach() {
    try {
        Materialize();
    } catch (const Error&) {
        rowAt.clear();  // the first row could not be kept
        rowids.clear();
    }
    live = false;
    pendingSt = nullptr;
    pendingHandle = -1;
    owner = nullptr;
    SettleKinds();
}

// Kind of an expression column, by the values it gave.
void RecordsetData::SettleKinds() {
    // kinds is filled only when the statement has an expression column; otherwise the declared
    // types serve.
    if (kinds.empty()) return;
    const auto& cs = Cols();
    for (size_t col = 0; col < cs.size(); ++col) {
        if (cs[col].type != 0) continue;
        bool anyInt = false;
        bool anyBlob = false;
        int kind = 0;
        // A single fractional value decides for dbDouble and ends the search. Values 3, Null, 2.5
        // give dbDouble; 3 and Null give dbLong; nothing but Nulls or texts gives dbText.
        for (int r = 0; r < Size() && !kind; ++r) {
            switch (ViewAt(r, int(col)).kind) {
            case Cell::Float:
                kind = dbDouble;
                break;
            case Cell::Integer:
                anyInt = true;
                break;
            case Cell::Blob:
                anyBlob = true;
                break;
            default:
                break;
            }
        }
        if (!kind) kind = anyInt ? dbLong : anyBlob ? 11 : dbText;
        kinds[col] = kind;
    }
}

namespace detail {

// Runs a statement and hands over its rows: all of them at once, or just the first with the
// statement left open. OpenRecordset asks for everything outside a transaction, so that no open
// statement keeps the file's read lock.
RecordsetPtr ReadAll(const std::shared_ptr<Connection>& conn, CachedStatement& st,
                                       const QVariantList& params, bool all) {
    const int h = conn->Acquire(st);
    sqlite3_stmt* stmt = st.handles[size_t(h)].stmt;
    const int first = st.updatable ? 1 : 0;
    // Names, types and affinities are worked out on the statement's first use and then shared by
    // the recordsets it opens.
    if (!st.columnsKnown) {
        auto columns = std::make_shared<std::vector<ColumnInfo>>();
        for (int i = first; i < sqlite3_column_count(stmt); ++i) {
            ColumnInfo c;
            c.name = Utf(sqlite3_column_name(stmt, i));
            c.origin = Utf(sqlite3_column_origin_name(stmt, i));
            // SQLite gives a declared type only for a column that comes straight from a table; an
            // expression has none and ends up as type 0.
            const char* declared = sqlite3_column_decltype(stmt, i);
            c.type = KindFromDeclared(Utf(declared), &c.size);
            c.affinity = AffinityOf(declared);
            st.expressions = st.expressions || c.type == 0;
            columns->push_back(c);
        }
        st.columns = std::move(columns);
        st.columnsKnown = true;
    }
    RecordsetPtr d = NewRecordsetData();
    d->conn = conn;
    d->columns = st.columns;
    if (st.expressions)
        for (const ColumnInfo& c : *st.columns) d->kinds.push_back(c.type);
    if (st.updatable) d->table = st.table;

    // Also covers the error paths: if binding, stepping or copying throws, the statement is reset
    // on the way out.
    struct Use {  // resets the statement unless the recordset keeps it
        sqlite3_stmt* stmt;
        bool keep = false;
        ~Use() {
            if (keep) return;
            sqlite3_reset(stmt);
        }
    } use{stmt};
    conn->Bind(stmt, params);
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        if (!all) {
            // The statement stays on its row, which is read from there until the set moves on;
            // the recordset gives the statement back when it has read the rest.
            d->rowAt.push_back(0);
            // The rowid is noted now, though the cells are not, so that the live row can be edited
            // or deleted like a kept one.
            if (first == 1) d->rowids.push_back(sqlite3_column_int64(stmt, 0));
            d->live = true;
            use.keep = true;
            // The handle and the connection both learn who is reading, so that a write can first
            // make this recordset read its rest.
            st.handles[size_t(h)].reader = d.get();
            d->pendingSt = &st;
            d->pendingHandle = h;
            d->owner = conn.get();
            conn->readers.push_back(d.get());
            return d;
        }
        d->TakeRow(stmt, first);
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) d->TakeRow(stmt, first);
    }
    // Reached with a finished statement or an error. A query without rows comes here directly and
    // gives an empty set with nothing pending.
    if (rc != SQLITE_DONE) conn->SqlFail();
    d->SettleKinds();
    return d;
}

}  // namespace detail

// ---- Field ----

QString Field::Name() const { return owner_->Cols()[size_t(index_)].name; }

int Field::Type() const {
    // 0 marks an expression whose kind is not settled yet. It depends on the values, so an
    // ordinary set reads its remaining rows to find out; after that the kind is fixed.
    if (owner_->Kind(index_) == 0) {
        if (owner_->forwardOnly)
            owner_->SettleKinds();  // by the rows at hand; the rest is never held
        else
            owner_->ReadRest();
    }
    return owner_->Kind(index_);
}

int Field::Size() const { return owner_->Cols()[size_t(index_)].size; }
QVariant Field::Value() const { return owner_->Current(index_); }

// Looks at the cell's kind alone, so testing a long text for Null does not build a string. A
// pending row, or no row, goes through Current, which raises the error in the second case.
bool Field::IsNull() const {
    const RecordsetData& d = *owner_;
    if (d.mode == RecordsetData::Mode::None && d.HasCurrent()) {
        const RecordsetData::View c = d.ViewAt(d.pos, index_);
        return c.kind == Cell::Null || (c.kind == Cell::Value && !c.value->isValid());
    }
    return !d.Current(index_).isValid();
}

QString Field::Text() const {
    const RecordsetData& d = *owner_;
    if (d.mode == RecordsetData::Mode::None && d.HasCurrent()) {
        const int kind = d.Kind(index_);
        const RecordsetData::View c = d.ViewAt(d.pos, index_);
        // A text in a text field needs no conversion and skips the variant. Dates, numbers and
        // pending values take the general way below.
        if (c.kind == Cell::Text && (kind == dbText || kind == dbMemo)) return QString::fromUtf8(c.bytes, c.size);
    }
    const QVariant v = d.Current(index_);
    if (!v.isValid()) Fail(QStringLiteral("字段“%1”的值为空 (Null)，无法作为文本读取。").arg(Name()));
    return StoredText(v);
}

// Nothing is copied: the view leads into SQLite's memory for a live row and into the arena for a
// kept one.
bool Field::StoredUtf8(QByteArrayView* bytes) const {
    const RecordsetData& d = *owner_;
    if (d.mode != RecordsetData::Mode::None || !d.HasCurrent()) return false;
    const RecordsetData::View c = d.ViewAt(d.pos, index_);
    if (c.kind != Cell::Text) return false;
    *bytes = QByteArrayView(c.bytes, c.size);
    return true;
}

bool Field::StoredNumber(double* value) const {
    const RecordsetData& d = *owner_;
    if (d.mode != RecordsetData::Mode::None || !d.HasCurrent()) return false;
    const RecordsetData::View c = d.ViewAt(d.pos, index_);
    // A double holds whole numbers exactly up to 2^53; larger ones are rounded here.
    if (c.kind == Cell::Integer) *value = double(c.i);
    else if (c.kind == Cell::Float) *value = c.f;
    else return false;
    return true;
}

Field& Field::operator=(const Field& other) {
    // Copies the value, not the reference: the two fields may belong to different recordsets, and
    // this one goes on naming its own column.
    const QVariant value = other.Value();
    return *this = value;
}

Field& Field::operator=(const QVariant& value) {
    RecordsetData& d = *owner_;
    if (d.mode == RecordsetData::Mode::None) Fail(QStringLiteral("不能给字段“%1”赋值：").arg(Name()) + NoEditMode());
    // Convert throws before anything is changed, so a refused value leaves the field's earlier
    // assignment in place.
    d.buffer[size_t(index_)] = Convert(d.Cols()[size_t(index_)], d.Kind(index_), value);
    d.dirty[size_t(index_)] = true;
    // Drops a text set earlier through SetUtf8, which Assigned would otherwise prefer to the new
    // value.
    d.assignedUtf8[size_t(index_)] = Cell();
    return *this;
}

void Field::SetUtf8(QByteArrayView utf8) {
    RecordsetData& d = *owner_;
    const int kind = d.Kind(index_);
    const ColumnInfo& col = d.Cols()[size_t(index_)];
    // Characters as a reader counts them: every byte that does not continue a sequence.
    auto tooLong = [&] {
        // Each character takes at least one byte, so a text with no more bytes than the width fits
        // without counting.
        if (col.size <= 0 || utf8.size() <= col.size) return false;
        qsizetype chars = 0;
        // Continuation bytes have the form 10xxxxxx and are skipped: "5月" is four bytes, two of
        // them continuations, hence 2 characters.
        for (const char b : utf8) chars += (static_cast<unsigned char>(b) & 0xC0) != 0x80;
        return chars > col.size;
    };
    // Anything but a fitting text takes the general assignment, with its errors.
    if (d.mode == RecordsetData::Mode::None || (kind != dbText && kind != dbMemo) || tooLong() ||
        quint64(d.arena.size()) + quint64(utf8.size()) > std::numeric_limits<quint32>::max()) {
        *this = QVariant(QString::fromUtf8(utf8));
        return;
    }
    // Notes the place by offset, so the entry stays right when the arena moves. Assigning the same
    // field twice leaves the first bytes behind unused.
    Cell& u = d.assignedUtf8[size_t(index_)];
    u.kind = Cell::Text;
    u.span.at = quint32(d.arena.size());
    u.span.size = quint32(utf8.size());
    d.arena.append(utf8.data(), size_t(utf8.size()));
    QVariant& earlier = d.buffer[size_t(index_)];
    // The buffer gives up its old value, so the field has one pending value and not two.
    if (earlier.isValid()) earlier = QVariant();
    d.dirty[size_t(index_)] = true;
}

// ---- Recordset ----

Recordset::Recordset() = default;
// Destroying an open recordset, or moving another into it, runs RecordsetRelease, which gives back
// the statement and pools the storage.
Recordset::~Recordset() = default;
// The storage stays where it is on the heap, so Field objects taken before a move still work with
// the new holder.
Recordset::Recordset(Recordset&&) noexcept = default;
Recordset& Recordset::operator=(Recordset&&) noexcept = default;

bool Recordset::IsOpen() const { return d_ != nullptr; }

int Recordset::RecordCount() const {
    const RecordsetData& d = Need(d_);
    // Until the count is known the answer is 0 or 1, even if all rows were read at opening: 500
    // rows give 1 before MoveLast and 500 after.
    return d.countKnown ? d.Size() : std::min(d.Size(), 1);
}

bool Recordset::Eof() const { return Need(d_).Eof(); }
bool Recordset::Bof() const { return Need(d_).Bof(); }

void Recordset::MoveFirst() {
    RecordsetData& d = Need(d_);
    NeedScrollable(d, "MoveFirst");
    // The pending row is dropped before the check, so it is gone even when the move fails on an
    // empty set.
    d.CancelEdit();
    if (d.rowAt.empty()) Fail(NoCurrentRecord());
    // Row 0 is at hand whether live or kept, so going there needs no further reading.
    d.pos = 0;
    d.onDeleted = false;
}

void Recordset::MoveLast() {
    RecordsetData& d = Need(d_);
    NeedScrollable(d, "MoveLast");
    d.CancelEdit();
    // The last row and the exact count are known only when the statement has run to its end.
    d.ReadRest();
    d.countKnown = true;
    d.onDeleted = false;
    d.pos = d.rowAt.empty() ? 0 : d.Size() - 1;
}

void Recordset::MoveNext() {
    RecordsetData& d = Need(d_);
    d.CancelEdit();
    // While the statement is open a forward-only set steps it in place; the other sets read
    // everything that is left on their first move.
    if (d.forwardOnly && d.Pending()) {
        d.StepInPlace();
        return;
    }
    d.ReadRest();
    if (d.onDeleted) {  // the row after the deleted one already stands at pos
        d.onDeleted = false;
        return;
    }
    if (d.Eof()) Fail(NoCurrentRecord());
    // From the last row this gives pos == Size(), which is Eof; from before the first row, -1, it
    // gives 0.
    d.pos = std::min(d.pos + 1, d.Size());
}

void Recordset::MovePrevious() {
    RecordsetData& d = Need(d_);
    NeedScrollable(d, "MovePrevious");
    d.CancelEdit();
    d.ReadRest();
    if (d.onDeleted) {
        d.onDeleted = false;
        // With row 2 deleted, pos 2 already holds the former row 3, and the row before the gap is
        // 1. After deleting row 0 the result is -1, Bof.
        d.pos = std::max(d.pos - 1, -1);
        return;
    }
    if (d.Bof()) Fail(NoCurrentRecord());
    // From Eof, where pos equals Size(), this lands on the last row.
    d.pos = std::max(std::min(d.pos, d.Size()) - 1, -1);
}

void Recordset::Move(int rows) {
    RecordsetData& d = Need(d_);
    if (rows < 0) NeedScrollable(d, "Move 向后");
    d.CancelEdit();
    if (d.forwardOnly && rows > 0) {
        if (d.Eof()) Fail(NoCurrentRecord());
        // Running past the end stops quietly at Eof, as Move does for other sets; without the Eof
        // test MoveNext would raise an error there.
        for (int i = 0; i < rows && !d.Eof(); ++i) MoveNext();
        return;
    }
    d.ReadRest();
    if (d.rowAt.empty()) Fail(NoCurrentRecord());
    long long target;
    if (d.onDeleted) {
        if (rows == 0) Fail(NoCurrentRecord());
        // The gap counts as the starting point. With row 2 deleted, Move(1) gives 2 + 1 - 1 = 2,
        // the row that followed, and Move(-1) gives 1.
        target = rows > 0 ? qint64(d.pos) + rows - 1 : qint64(d.pos) + rows;
    } else {
        // Moving further out from an end is an error, and so is Move(0) there, but moving back in
        // from Eof or Bof is allowed.
        if ((rows >= 0 && d.Eof()) || (rows <= 0 && d.Bof())) Fail(NoCurrentRecord());
        // Computed in 64 bits, since pos plus a large `rows` could overflow an int; the clamp then
        // maps it to -1 (Bof) or Size() (Eof).
        target = qint64(d.pos) + rows;
    }
    d.onDeleted = false;
    d.pos = int(std::clamp<long long>(target, -1, d.Size()));
}

void Recordset::FindFirst(const QString& field, const QVariant& value) {
    RecordsetData& d = Need(d_);
    NeedScrollable(d, "FindFirst");
    // The name is checked before the pending row is dropped, so a misspelt field costs the caller
    // no edit.
    const int index = d.IndexOf(field);
    if (index < 0) Fail(QStringLiteral("在此集合中找不到项目：%1。").arg(QuotedPrefix(field)));
    d.CancelEdit();
    // The search covers the whole set, and an expression column has its kind only after the rest
    // is read, so this precedes Kind.
    d.ReadRest();
    const ColumnInfo& col = d.Cols()[size_t(index)];
    const int kind = d.Kind(index);
    // The value sought is converted once, before the loop. For a date field the text "2007-5-22"
    // becomes a date; for a numeric field "12" becomes 12.0.
    QVariant wanted = value;
    if (value.isValid() && !value.isNull()) {
        if (kind == dbDate) {
            wanted = Convert(col, kind, value);
        } else if (kind != dbText && kind != dbMemo && kind != 9 && kind != 11) {
            double x = 0;
            if (!ToNumber(value, &x))
                Fail(QStringLiteral("字段“%1”：类型不匹配：“%2”不是数值。").arg(col.name, QuotedPrefix(StoredText(value))));
            wanted = x;
        }
    }
    // Set before the scan, so each way out without a match leaves it true. A Null sought finds
    // nothing, not even a Null.
    d.noMatch = true;
    if (!wanted.isValid() || wanted.isNull()) return;
    for (int i = 0; i < d.Size(); ++i) {
        // pos and onDeleted change on a match alone, so a failed search leaves the set where it
        // stood.
        if (SameValue(kind, d.At(i, index), wanted)) {
            d.pos = i;
            d.onDeleted = false;
            d.noMatch = false;
            return;
        }
    }
}

bool Recordset::NoMatch() const { return Need(d_).noMatch; }

int Recordset::FieldCount() const { return Need(d_).Count(); }

Field Recordset::Fields(const QString& name) {
    RecordsetData& d = Need(d_);
    const int index = d.IndexOf(name);
    if (index < 0) Fail(QStringLiteral("在此集合中找不到项目：%1。").arg(QuotedPrefix(name)));
    // The Field keeps a plain pointer to the storage and must not be used once the recordset is
    // closed or destroyed.
    return Field(&d, index);
}

Field Recordset::Fields(int index) {
    RecordsetData& d = Need(d_);
    if (index < 0 || index >= d.Count())
        Fail(QStringLiteral("在此集合中找不到项目：第 %1 项（共 %2 个字段）。").arg(index).arg(d.Count()));
    return Field(&d, index);
}

void Recordset::AddNew() {
    RecordsetData& d = Need(d_);
    NeedScrollable(d, "AddNew");
    if (!d.Updatable()) Fail(ReadOnly());
    d.ReadRest();  // the new row joins the set at its end
    d.mode = RecordsetData::Mode::Adding;
    // Taken after the rest has been read, so it marks where the kept rows' bytes end; an
    // append-only Update cuts the arena back to it.
    d.arenaAtAddNew = d.arena.size();
    // Rows are added one after the other: the buffer of the last one is emptied where it holds a value.
    if (d.buffer.size() == size_t(d.Count())) {
        // Keeps the vector and touches just the fields that held something, which matters when a
        // restore adds many rows.
        for (QVariant& v : d.buffer)
            if (v.isValid()) v = QVariant();
    } else {
        d.buffer.assign(size_t(d.Count()), QVariant());
    }
    d.ClearAssigned();
}

void Recordset::Edit() {
    RecordsetData& d = Need(d_);
    NeedScrollable(d, "Edit");
    if (!d.Updatable()) Fail(ReadOnly());
    d.CancelEdit();
    if (!d.HasCurrent()) Fail(NoCurrentRecord());
    d.mode = RecordsetData::Mode::Editing;
    d.buffer.clear();
    // The whole row is copied, so unassigned fields still read their old values; the flags, all
    // cleared next, decide what gets written.
    for (int i = 0; i < d.Count(); ++i) d.buffer.push_back(d.At(d.pos, i));
    d.ClearAssigned();
}

namespace {

// The statement for one set of assigned fields, made once per recordset. One value per table
// field; of two columns on the same field the later one wins.
WritePlan& PlanFor(RecordsetData& d, Connection& conn, bool adding) {
    std::vector<WritePlan>& plans = adding ? d.inserts : d.updates;
    // Rows tend to repeat the same set of fields, so comparing the flags spares building and
    // looking up the SQL text again.
    for (WritePlan& p : plans)
        if (p.assigned == d.dirty) return p;
    WritePlan plan;
    plan.assigned = d.dirty;
    const auto& cols = d.Cols();
    QStringList names;
    for (size_t i = 0; i < cols.size(); ++i) {
        if (!d.dirty[i]) continue;
        const QString name = QuoteIdent(cols[i].origin);
        const qsizetype at = names.indexOf(name);
        if (at >= 0) {
            // The field was already named by an earlier column. Its parameter now takes this
            // column's value, so the SQL does not name the field twice.
            plan.bound[size_t(at)] = int(i);
        } else {
            names << name;
            plan.bound.push_back(int(i));
        }
    }
    // For each column, which parameter carries its value, or -1 when the field is not written.
    // Columns on the same field share a parameter and so show the same value.
    for (const ColumnInfo& c : cols) plan.keptAt.push_back(int(names.indexOf(QuoteIdent(c.origin))));
    const QString table = QuoteIdent(d.table);
    QString sql;
    if (adding && names.isEmpty()) {
        // SQL has no form with an empty column list, so a row added without any assignment is
        // written this way.
        sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table);
    } else if (adding) {
        QStringList marks;
        for (qsizetype i = 0; i < names.size(); ++i) marks << QStringLiteral("?");
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    } else {
        QStringList sets;
        for (const QString& n : names) sets << n + QStringLiteral("=?");
        // The rowid is the last parameter, after the assigned fields; Update relies on that
        // position.
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?").arg(table, sets.join(QLatin1Char(',')));
    }
    plan.st = &conn.Prepare(sql);
    plans.push_back(std::move(plan));
    return plans.back();
}

// Whether an added row holds exactly what was bound: no defaults, no generated or rowid-alias
// column, no trigger that could change it afterwards.
bool WritesAreKept(RecordsetData& d, Connection& conn) {
    // Asked once, at the recordset's first added row, and remembered, since the query would
    // otherwise run for each row.
    if (d.exactWrites < 0) {
        CachedStatement& st = conn.Prepare(QStringLiteral(
            "SELECT (SELECT count(*) FROM pragma_table_xinfo(?) WHERE dflt_value IS NOT NULL OR hidden IN (2, 3)"
            " OR (pk > 0 AND upper(type) = 'INTEGER'))"
            " + (SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ? COLLATE NOCASE)"));
        StatementUse use(st.stmt());
        conn.Bind(st.stmt(), {d.table, d.table});
        // If the query gives no row the answer is 0, the careful choice: rows are then read back,
        // which is slower but shows what was stored.
        d.exactWrites = sqlite3_step(st.stmt()) == SQLITE_ROW && sqlite3_column_int64(st.stmt(), 0) == 0 ? 1 : 0;
    }
    return d.exactWrites == 1;
}

// Reads a written row back as stored.
std::vector<QVariant> ReadBack(RecordsetData& d, Connection& conn, sqlite3_int64 rowid) {
    const auto& cols = d.Cols();
    if (d.reread.isEmpty()) {
        QStringList origins;
        for (const ColumnInfo& c : cols) origins << QuoteIdent(c.origin);
        // The columns come in the recordset's order and without a leading rowid, so column i is
        // field i here, unlike in the statement that opened the set.
        d.reread = QStringLiteral("SELECT %1 FROM %2 WHERE rowid=?").arg(origins.join(QLatin1Char(',')), QuoteIdent(d.table));
    }
    CachedStatement& st = conn.Prepare(d.reread);
    std::vector<QVariant> row;
    StatementUse use(st.stmt());
    sqlite3_bind_int64(st.stmt(), 1, rowid);
    const int rc = sqlite3_step(st.stmt());
    if (rc == SQLITE_ROW) {
        for (size_t i = 0; i < cols.size(); ++i) row.push_back(AsKind(d.Kind(int(i)), RawValue(st.stmt(), int(i))));
    } else if (rc != SQLITE_DONE) {
        conn.SqlFail();
    }
    // The row is no longer there, for example because a trigger removed it; the assigned values
    // stand in, so that the set still has one value for each field.
    if (row.empty())
        for (size_t i = 0; i < cols.size(); ++i) row.push_back(d.Assigned(int(i)));
    return row;
}

}  // namespace

// Writes the pending row and then brings the set in line with the table. The mode is cleared only
// on the ways out that succeed, so after a failed write the values are still pending and can be
// corrected or cancelled.
void Recordset::Update() {
    RecordsetData& d = Need(d_);
    if (d.mode == RecordsetData::Mode::None) Fail(NoEditMode());
    auto conn = d.Conn();
    // Must precede the binding: a reader, this set included, may add its remaining rows to its
    // arena, and that would move bytes already bound in place.
    conn->FinishReaders();
    const bool adding = d.mode == RecordsetData::Mode::Adding;
    // An Edit without assignments writes nothing; an UPDATE with an empty SET list would not be
    // valid SQL either.
    if (!adding && std::find(d.dirty.begin(), d.dirty.end(), true) == d.dirty.end()) {
        d.mode = RecordsetData::Mode::None;
        return;
    }
    const WritePlan& plan = PlanFor(d, *conn, adding);
    sqlite3_stmt* stmt = plan.st->stmt();
    sqlite3_int64 rowid = adding ? 0 : d.rowids[size_t(d.pos)];
    // An added row is kept as it was bound, when that is what SQLite stores; otherwise (and after
    // an edit, which may meet other writers' changes) it is read back.
    bool kept = adding && WritesAreKept(d, *conn);
    const auto& cols = d.Cols();
    d.boundCells.resize(plan.bound.size());
    {
        StatementUse use(stmt);
        // The kept bytes are all in the arena before any is bound, so the arena no longer moves
        // and SQLite can read them in place until the step (every use binds every parameter).
        size_t keptUpTo = 0;
        // Stops at the first value whose stored form is uncertain. The whole row is then read
        // back, because a row is kept either entirely or not at all.
        for (; kept && keptUpTo < plan.bound.size(); ++keptUpTo) {
            const int col = plan.bound[keptUpTo];
            const Cell& utf8 = d.assignedUtf8[size_t(col)];
            const Affinity a = cols[size_t(col)].affinity;
            if (utf8.kind == Cell::Text) {  // already in the arena; a numeric text may turn a number
                kept = a == Affinity::Text || a == Affinity::Blob;
                d.boundCells[keptUpTo] = utf8;
            } else {
                kept = KeepCell(d.buffer[size_t(col)], a, d.arena, &d.boundCells[keptUpTo]);
            }
        }
        // SQLite numbers parameters from 1, the plan from 0, hence the two counters.
        int at = 1;
        for (size_t k = 0; k < plan.bound.size(); ++k, ++at) {
            const Cell& cell = d.boundCells[k];
            const Cell& utf8 = d.assignedUtf8[size_t(plan.bound[k])];
            // The row will be read back, but the text still needs no copy: SQLite reads it from
            // the arena and applies the column's affinity itself.
            if (!kept && utf8.kind == Cell::Text) {
                if (sqlite3_bind_text(stmt, at, d.arena.data() + utf8.span.at, int(utf8.span.size), SQLITE_STATIC) != SQLITE_OK)
                    conn->SqlFail();
            } else if (kept && (cell.kind == Cell::Text || cell.kind == Cell::Blob)) {
                const char* p = d.arena.data() + cell.span.at;
                const int rc = cell.kind == Cell::Text
                                   ? sqlite3_bind_text(stmt, at, p, int(cell.span.size), SQLITE_STATIC)
                                   : sqlite3_bind_blob(stmt, at, p, int(cell.span.size), SQLITE_STATIC);
                if (rc != SQLITE_OK) conn->SqlFail();
            } else if (kept && (cell.kind == Cell::Integer || cell.kind == Cell::Float)) {
                // The number as kept, which is the value bound.
                const int rc = cell.kind == Cell::Integer ? sqlite3_bind_int64(stmt, at, cell.i)
                                                          : sqlite3_bind_double(stmt, at, cell.f);
                if (rc != SQLITE_OK) conn->SqlFail();
            } else {
                // Takes the Nulls, and the buffer's values when the row is not kept.
                conn->BindValue(stmt, at, d.buffer[size_t(plan.bound[k])]);
            }
        }
        // After the loop `at` is one past the last field: with two fields assigned it is 3, the
        // rowid in the WHERE clause.
        if (!adding) sqlite3_bind_int64(stmt, at, rowid);
        if (sqlite3_step(stmt) != SQLITE_DONE) conn->SqlFail();
    }
    if (adding) {
        // Read before anything else is inserted on the connection, which would replace it.
        rowid = sqlite3_last_insert_rowid(conn->db);
    } else if (sqlite3_changes(conn->db) == 0) {
        // An UPDATE that matches no row is no error to SQLite, so a row deleted meanwhile shows
        // only in the count of changes.
        Fail(QStringLiteral("不能更新：这条记录已被删除。"));
    }
    if (adding && d.appendOnly) {
        // Nothing of the row stays: its bytes (texts assigned as UTF-8, kept values) go too.
        d.arena.resize(d.arenaAtAddNew);
        d.mode = RecordsetData::Mode::None;
        return;
    }

    if (kept) {
        // Tested before the row is added. With 3 rows and pos 3 the set is at Eof; the fourth row
        // would slide under pos, so pos goes to 4 and the set stays at Eof.
        const bool afterLast = d.pos >= d.Size();
        d.rowAt.push_back(quint32(d.cells.size()));
        // A field that was not written becomes a Null cell, which is right because WritesAreKept
        // has ruled out defaults and generated columns.
        for (size_t i = 0; i < cols.size(); ++i)
            d.cells.push_back(plan.keptAt[i] >= 0 ? d.boundCells[size_t(plan.keptAt[i])] : Cell());
        d.rowids.push_back(rowid);
        if (afterLast) d.pos = d.Size();
        d.mode = RecordsetData::Mode::None;
        return;
    }
    // Comes before the mode is cleared, as it may fall back on the pending values.
    std::vector<QVariant> row = ReadBack(d, *conn, rowid);

    if (adding) {
        const bool afterLast = d.pos >= d.Size();
        d.AppendValues(std::move(row));
        d.rowids.push_back(rowid);
        if (afterLast) d.pos = d.Size();
    } else {
        // An edit leaves the row at its place in the set, whatever order the query had.
        d.ReplaceValues(d.pos, std::move(row));
    }
    d.mode = RecordsetData::Mode::None;
}

void Recordset::CancelUpdate() { Need(d_).CancelEdit(); }

void Recordset::Delete() {
    RecordsetData& d = Need(d_);
    NeedScrollable(d, "Delete");
    if (!d.Updatable()) Fail(ReadOnly());
    d.CancelEdit();
    if (!d.HasCurrent()) Fail(NoCurrentRecord());
    auto conn = d.Conn();
    // The table goes first: if the statement fails, the set still holds the row. A row that is
    // already gone from the table raises no error here.
    conn->Run(QStringLiteral("DELETE FROM %1 WHERE rowid=?").arg(QuoteIdent(d.table)),
              {qint64(d.rowids[size_t(d.pos)])});
    // Both lists lose the same entry, or later rows would be written under the wrong rowid. The
    // cells and bytes stay unused until Reset.
    d.rowAt.erase(d.rowAt.begin() + d.pos);
    d.rowids.erase(d.rowids.begin() + d.pos);
    // pos now names the row that followed; the flag tells the moves to count from the gap instead
    // of skipping that row.
    d.onDeleted = true;
}

// Releases the statement and the rows at once. Closing twice does nothing, and other calls then
// fail in Need.
void Recordset::Close() { d_.reset(); }

}  // namespace store
