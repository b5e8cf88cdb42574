// Database, Recordset and Field over the SQLite C API.
#include "store/database.h"

#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "store/schema_text.h"
#include "store/store_internal.h"

namespace store {

using namespace detail;

namespace {

const char kRowidColumn[] = "__rowid__";

QString NoCurrentRecord() { return QStringLiteral("没有当前记录。"); }
QString ReadOnly() { return QStringLiteral("不能更新。数据库或对象为只读。"); }
QString NoEditMode() { return QStringLiteral("操作无效：没有先调用 AddNew 或 Edit。"); }

[[noreturn]] void Fail(const QString& description) { throw Error(description); }

QString Utf(const char* s) { return QString::fromUtf8(s ? s : ""); }

// Resets a cached statement and drops its bindings however its use ends.
class StatementUse {
public:
    explicit StatementUse(sqlite3_stmt* s) : s_(s) {}
    ~StatementUse() {
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;

private:
    sqlite3_stmt* s_;
};

QString OpenFailure(const QString& path, int rc, const QString& message) {
    QString gist;
    switch (rc & 0xff) {
    case SQLITE_NOTADB:
        gist = QStringLiteral("文件不是数据库");
        break;
    case SQLITE_CORRUPT:
        gist = QStringLiteral("文件已损坏");
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        gist = QStringLiteral("文件已被另一个程序锁定");
        break;
    case SQLITE_CANTOPEN:
        gist = QStringLiteral("文件无法打开");
        break;
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_AUTH:
        gist = QStringLiteral("没有读写这个文件的权限");
        break;
    default:
        gist = QStringLiteral("数据库错误");
        break;
    }
    return QStringLiteral("不能打开数据库“%1”：%2（%3）。").arg(path, gist, message);
}

}  // namespace

struct ColumnInfo {
    QString name;    // as the statement names it (alias)
    QString origin;  // the table's field behind it, for writing back
    int type = dbText;
    int size = 0;
};

// One cached statement; for a SELECT, whether it reads one table and can write back,
// and its columns (type 0: an expression, whose kind comes from the values it gives).
struct CachedStatement {
    sqlite3_stmt* stmt = nullptr;
    bool updatable = false;
    QString table;
    bool columnsKnown = false;
    std::vector<ColumnInfo> columns;
};

// The open connection. Recordsets hold it weakly, so a recordset that outlives its
// database fails cleanly instead of touching a closed handle.
struct Connection {
    sqlite3* db = nullptr;
    QString path;
    std::unordered_map<std::string, CachedStatement> cache;

    ~Connection() {
        for (auto& entry : cache) sqlite3_finalize(entry.second.stmt);
        sqlite3_close_v2(db);
    }

    [[noreturn]] void SqlFail() const { Fail(QStringLiteral("数据库错误：") + Utf(sqlite3_errmsg(db))); }

    sqlite3_stmt* Compile(const QByteArray& utf8, bool failLoudly) {
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v3(db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT,
                                          &stmt, &tail);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(stmt);
            if (failLoudly) SqlFail();
            return nullptr;
        }
        if (!stmt) {
            if (failLoudly) Fail(QStringLiteral("数据库错误：语句为空。"));
            return nullptr;
        }
        if (tail && !QByteArray(tail).trimmed().isEmpty()) {
            sqlite3_finalize(stmt);
            if (failLoudly) Fail(QStringLiteral("数据库错误：一次只能执行一条 SQL 语句。"));
            return nullptr;
        }
        return stmt;
    }

    CachedStatement& Prepare(const QString& sql) {
        const QByteArray utf8 = sql.toUtf8();
        const std::string key(utf8.constData(), size_t(utf8.size()));
        auto it = cache.find(key);
        if (it != cache.end()) return it->second;
        CachedStatement st;
        st.stmt = Compile(utf8, true);
        return cache.emplace(key, st).first->second;
    }

    // A SELECT on one table is compiled with the table's rowid in front of its columns.
    CachedStatement& PrepareSelect(const QString& sql) {
        const QByteArray utf8 = sql.toUtf8();
        const std::string key = "select:" + std::string(utf8.constData(), size_t(utf8.size()));
        auto it = cache.find(key);
        if (it != cache.end()) return it->second;
        CachedStatement st;
        st.stmt = Compile(utf8, true);
        SingleTable shape;
        if (AnalyzeSingleTable(sql, &shape) && IsFromTable(st.stmt, 0, shape.table)) {
            const QString injected = sql.left(shape.insertAt) + QLatin1Char(' ') + shape.qualifier +
                                     QStringLiteral(".rowid AS ") + QLatin1String(kRowidColumn) +
                                     QLatin1Char(',') + sql.mid(shape.insertAt);
            sqlite3_stmt* withRowid = Compile(injected.toUtf8(), false);
            if (withRowid && sqlite3_column_count(withRowid) == sqlite3_column_count(st.stmt) + 1 &&
                IsFromTable(withRowid, 1, shape.table)) {
                sqlite3_finalize(st.stmt);
                st.stmt = withRowid;
                st.updatable = true;
                st.table = Utf(sqlite3_column_table_name(withRowid, 1));
            } else {
                sqlite3_finalize(withRowid);
            }
        }
        return cache.emplace(key, st).first->second;
    }

    CachedStatement& PrepareTable(const QString& table) {
        const std::string key = "table:" + table.toStdString();
        auto it = cache.find(key);
        if (it != cache.end()) return it->second;
        CachedStatement st;
        st.stmt = Compile((QStringLiteral("SELECT rowid AS ") + QLatin1String(kRowidColumn) +
                           QStringLiteral(", * FROM ") + QuoteIdent(table) + QStringLiteral(" ORDER BY rowid"))
                              .toUtf8(),
                          true);
        st.updatable = true;
        st.table = table;
        return cache.emplace(key, st).first->second;
    }

    // Every column from `first` on is a plain column of the named table.
    static bool IsFromTable(sqlite3_stmt* stmt, int first, const QString& table) {
        const int n = sqlite3_column_count(stmt);
        if (n <= first) return false;
        for (int i = first; i < n; ++i) {
            const char* t = sqlite3_column_table_name(stmt, i);
            const char* o = sqlite3_column_origin_name(stmt, i);
            const char* d = sqlite3_column_database_name(stmt, i);
            if (!t || !o || !d || qstrcmp(d, "main") != 0) return false;
            if (Utf(t).compare(table, Qt::CaseInsensitive) != 0) return false;
        }
        return true;
    }

    void Bind(sqlite3_stmt* stmt, const QVariantList& params) const {
        const int expected = sqlite3_bind_parameter_count(stmt);
        if (int(params.size()) != expected)
            Fail(QStringLiteral("参数个数不符：语句需要 %1 个参数，给出了 %2 个。").arg(expected).arg(params.size()));
        for (int i = 0; i < expected; ++i) {
            const QVariant& v = params.at(i);
            int rc = SQLITE_OK;
            const int at = i + 1;
            if (!v.isValid() || v.isNull()) {
                rc = sqlite3_bind_null(stmt, at);
            } else {
                switch (v.typeId()) {
                case QMetaType::Bool:
                    rc = sqlite3_bind_int64(stmt, at, v.toBool() ? 1 : 0);
                    break;
                case QMetaType::Int:
                case QMetaType::UInt:
                case QMetaType::Long:
                case QMetaType::ULong:
                case QMetaType::LongLong:
                case QMetaType::Short:
                case QMetaType::UShort:
                case QMetaType::Char:
                case QMetaType::SChar:
                case QMetaType::UChar:
                    rc = sqlite3_bind_int64(stmt, at, v.toLongLong());
                    break;
                case QMetaType::ULongLong:
                    if (v.toULongLong() > qulonglong(std::numeric_limits<qint64>::max()))
                        rc = sqlite3_bind_double(stmt, at, v.toDouble());
                    else
                        rc = sqlite3_bind_int64(stmt, at, v.toLongLong());
                    break;
                case QMetaType::Double:
                case QMetaType::Float:
                    rc = sqlite3_bind_double(stmt, at, v.toDouble());
                    break;
                case QMetaType::QByteArray: {
                    const QByteArray b = v.toByteArray();
                    rc = sqlite3_bind_blob(stmt, at, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                    break;
                }
                default: {
                    const QByteArray t = StoredText(v).toUtf8();
                    rc = sqlite3_bind_text(stmt, at, t.constData(), int(t.size()), SQLITE_TRANSIENT);
                    break;
                }
                }
            }
            if (rc != SQLITE_OK) SqlFail();
        }
    }

    // Runs a statement to its end; the number of rows it changed.
    int Run(const QString& sql, const QVariantList& params) {
        sqlite3_stmt* stmt = Prepare(sql).stmt;
        StatementUse use(stmt);
        Bind(stmt, params);
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) SqlFail();
        return sqlite3_stmt_readonly(stmt) ? 0 : sqlite3_changes(db);
    }
};

struct Database::Impl {
    std::shared_ptr<Connection> conn;
    Connection& Need() const {
        if (!conn) Fail(QStringLiteral("数据库未打开。"));
        return *conn;
    }
};

struct RecordsetData {
    enum class Mode { None, Adding, Editing };

    std::weak_ptr<Connection> conn;
    std::vector<ColumnInfo> cols;
    std::vector<std::vector<QVariant>> rows;
    std::vector<sqlite3_int64> rowids;
    QString table;  // empty when read-only
    bool countKnown = false;
    int pos = 0;             // -1 before the first row, rows.size() after the last
    bool onDeleted = false;  // the current row was just deleted; a move leaves it
    bool noMatch = false;
    Mode mode = Mode::None;
    std::vector<QVariant> buffer;
    std::vector<bool> dirty;

    int Size() const { return int(rows.size()); }
    bool Updatable() const { return !table.isEmpty(); }
    bool Eof() const { return !onDeleted && (rows.empty() || pos >= Size()); }
    bool Bof() const { return !onDeleted && (rows.empty() || pos < 0); }
    bool HasCurrent() const { return !onDeleted && pos >= 0 && pos < Size(); }
    void CancelEdit() { mode = Mode::None; }

    int IndexOf(const QString& name) const {
        for (size_t i = 0; i < cols.size(); ++i)
            if (cols[i].name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
        return -1;
    }

    // The value a field shows now: the edit buffer while adding or editing.
    const QVariant& Current(int index) const {
        if (mode != Mode::None) return buffer[size_t(index)];
        if (!HasCurrent()) Fail(NoCurrentRecord());
        return rows[size_t(pos)][size_t(index)];
    }

    std::shared_ptr<Connection> Conn() const {
        auto c = conn.lock();
        if (!c) Fail(QStringLiteral("数据库已关闭。"));
        return c;
    }
};

namespace {

QVariant RawValue(sqlite3_stmt* stmt, int i) {
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(stmt, i));
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt, i);
    case SQLITE_TEXT: {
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

// A stored value in the form its field's kind reads as.
QVariant AsKind(int kind, QVariant raw) {
    if (!raw.isValid()) return raw;
    switch (kind) {
    case dbDate:
        if (raw.typeId() == QMetaType::QString) return DateFromStored(raw.toString());
        return raw;
    case dbText:
    case dbMemo:
        if (raw.typeId() == QMetaType::QByteArray) return raw;
        return raw.typeId() == QMetaType::QString ? raw : QVariant(StoredText(raw));
    default:
        return raw;
    }
}

// Kind of an expression column, by the values it gave.
int KindByValues(const std::vector<std::vector<QVariant>>& rows, size_t col) {
    bool anyInt = false;
    bool anyBlob = false;
    for (const auto& row : rows) {
        switch (row[col].typeId()) {
        case QMetaType::Double:
            return dbDouble;
        case QMetaType::LongLong:
            anyInt = true;
            break;
        case QMetaType::QByteArray:
            anyBlob = true;
            break;
        default:
            break;
        }
    }
    if (anyInt) return dbLong;
    if (anyBlob) return 11;
    return dbText;
}

std::unique_ptr<RecordsetData> ReadAll(const std::shared_ptr<Connection>& conn, CachedStatement& st,
                                       const QVariantList& params) {
    auto d = std::make_unique<RecordsetData>();
    d->conn = conn;
    sqlite3_stmt* stmt = st.stmt;
    StatementUse use(stmt);
    conn->Bind(stmt, params);
    const int first = st.updatable ? 1 : 0;
    const int n = sqlite3_column_count(stmt);
    if (!st.columnsKnown) {
        st.columns.clear();
        for (int i = first; i < n; ++i) {
            ColumnInfo c;
            c.name = Utf(sqlite3_column_name(stmt, i));
            c.origin = Utf(sqlite3_column_origin_name(stmt, i));
            c.type = KindFromDeclared(Utf(sqlite3_column_decltype(stmt, i)), &c.size);
            st.columns.push_back(c);
        }
        st.columnsKnown = true;
    }
    d->cols = st.columns;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::vector<QVariant> row;
        row.reserve(d->cols.size());
        for (int i = first; i < n; ++i) row.push_back(AsKind(d->cols[size_t(i - first)].type, RawValue(stmt, i)));
        // (type 0 keeps the raw value; its kind is settled once all rows are in)
        d->rows.push_back(std::move(row));
        if (st.updatable) d->rowids.push_back(sqlite3_column_int64(stmt, 0));
    }
    if (rc != SQLITE_DONE) conn->SqlFail();
    for (size_t i = 0; i < d->cols.size(); ++i)
        if (d->cols[i].type == 0) d->cols[i].type = KindByValues(d->rows, i);
    if (st.updatable) d->table = st.table;
    return d;
}

// The engine's conversion of an assigned value to a field's kind; throws on mismatch.
QVariant Convert(const ColumnInfo& col, const QVariant& value) {
    if (!value.isValid() || value.isNull()) return QVariant();  // only an empty variant or nullptr
    const QString prefix = QStringLiteral("字段“%1”：").arg(col.name);
    try {
        switch (col.type) {
        case dbDate: {
            if (IsDateLike(value)) {
                const bool valid = value.typeId() == QMetaType::QDate   ? value.toDate().isValid()
                                   : value.typeId() == QMetaType::QTime ? value.toTime().isValid()
                                                                        : value.toDateTime().isValid();
                if (!valid) Fail(QStringLiteral("类型不匹配：无效的日期或时间。"));
                return CanonicalDateTime(value);
            }
            QDate d;
            QTime t;
            if (value.typeId() != QMetaType::QString || !ParseDateTimeText(value.toString(), &d, &t))
                Fail(QStringLiteral("类型不匹配：“%1”不是日期或时间。").arg(StoredText(value)));
            if (d.isValid() && t.isValid()) return CanonicalDateTime(QDateTime(d, t));
            if (d.isValid()) return d;
            return t;
        }
        case dbBoolean:
            return qint64(ToWhole(value) != 0 ? -1 : 0);  // the engine's True is -1
        case dbByte:
        case dbInteger:
        case dbLong: {
            const qint64 w = ToWhole(value);
            qint64 lo = std::numeric_limits<qint32>::min();
            qint64 hi = std::numeric_limits<qint32>::max();
            if (col.type == dbInteger) {
                lo = -32768;
                hi = 32767;
            } else if (col.type == dbByte) {
                lo = 0;
                hi = 255;
            }
            if (w < lo || w > hi)
                Fail(QStringLiteral("溢出：%1 超出范围（%2 到 %3）。").arg(w).arg(lo).arg(hi));
            return w;
        }
        case dbCurrency:
        case dbSingle:
        case dbDouble: {
            double x = 0;
            if (!ToNumber(value, &x)) ToWhole(value);  // throws the mismatch
            if (col.type == dbCurrency) x = std::nearbyint(x * 10000.0) / 10000.0;
            return x;
        }
        case 9:
        case 11:
            return value.toByteArray();
        default: {
            const QString text = StoredText(value);
            if (col.size > 0 && text.size() > col.size)
                Fail(QStringLiteral("字段太小，不能接受所要添加的数据量：最多 %1 个字符，“%2”有 %3 个字符。")
                         .arg(col.size)
                         .arg(text)
                         .arg(text.size()));
            return text;
        }
        }
    } catch (const Error& e) {
        throw Error(prefix + e.Description());
    }
}

bool SameValue(int kind, const QVariant& stored, const QVariant& wanted) {
    if (!stored.isValid()) return false;
    if (kind == dbText || kind == dbMemo || stored.typeId() == QMetaType::QString)
        return QString::compare(StoredText(stored), StoredText(wanted), Qt::CaseInsensitive) == 0;
    if (IsDateLike(stored) || IsDateLike(wanted)) return StoredText(stored) == StoredText(wanted);
    double a = 0;
    double b = 0;
    return ToNumber(stored, &a) && ToNumber(wanted, &b) && a == b;
}

}  // namespace

// ---- Field ----

QString Field::Name() const { return owner_->cols[size_t(index_)].name; }
int Field::Type() const { return owner_->cols[size_t(index_)].type; }
int Field::Size() const { return owner_->cols[size_t(index_)].size; }
QVariant Field::Value() const { return owner_->Current(index_); }
bool Field::IsNull() const { return !owner_->Current(index_).isValid(); }

QString Field::Text() const {
    const QVariant& v = owner_->Current(index_);
    if (!v.isValid()) Fail(QStringLiteral("字段“%1”的值为空 (Null)，无法作为文本读取。").arg(Name()));
    return StoredText(v);
}

Field& Field::operator=(const Field& other) {
    const QVariant value = other.Value();
    return *this = value;
}

Field& Field::operator=(const QVariant& value) {
    RecordsetData& d = *owner_;
    if (d.mode == RecordsetData::Mode::None)
        Fail(QStringLiteral("不能给字段“%1”赋值：").arg(Name()) + NoEditMode());
    d.buffer[size_t(index_)] = Convert(d.cols[size_t(index_)], value);
    d.dirty[size_t(index_)] = true;
    return *this;
}

// ---- Recordset ----

Recordset::Recordset() = default;
Recordset::~Recordset() = default;
Recordset::Recordset(Recordset&&) noexcept = default;
Recordset& Recordset::operator=(Recordset&&) noexcept = default;

namespace {
RecordsetData& Need(const std::unique_ptr<RecordsetData>& d) {
    if (!d) Fail(QStringLiteral("记录集没有打开。"));
    return *d;
}
}  // namespace

bool Recordset::IsOpen() const { return d_ != nullptr; }

int Recordset::RecordCount() const {
    const RecordsetData& d = Need(d_);
    return d.countKnown ? d.Size() : std::min(d.Size(), 1);
}

bool Recordset::Eof() const { return Need(d_).Eof(); }
bool Recordset::Bof() const { return Need(d_).Bof(); }

void Recordset::MoveFirst() {
    RecordsetData& d = Need(d_);
    d.CancelEdit();
    if (d.rows.empty()) Fail(NoCurrentRecord());
    d.pos = 0;
    d.onDeleted = false;
}

void Recordset::MoveLast() {
    RecordsetData& d = Need(d_);
    d.CancelEdit();
    d.countKnown = true;
    d.onDeleted = false;
    d.pos = d.rows.empty() ? 0 : d.Size() - 1;
}

void Recordset::MoveNext() {
    RecordsetData& d = Need(d_);
    d.CancelEdit();
    if (d.onDeleted) {  // the row after the deleted one already stands at pos
        d.onDeleted = false;
        return;
    }
    if (d.Eof()) Fail(NoCurrentRecord());
    d.pos = std::min(d.pos + 1, d.Size());
}

void Recordset::MovePrevious() {
    RecordsetData& d = Need(d_);
    d.CancelEdit();
    if (d.onDeleted) {
        d.onDeleted = false;
        d.pos = std::max(d.pos - 1, -1);
        return;
    }
    if (d.Bof()) Fail(NoCurrentRecord());
    d.pos = std::max(std::min(d.pos, d.Size()) - 1, -1);
}

void Recordset::Move(int rows) {
    RecordsetData& d = Need(d_);
    d.CancelEdit();
    if (d.rows.empty()) Fail(NoCurrentRecord());
    long long target;
    if (d.onDeleted) {
        if (rows == 0) Fail(NoCurrentRecord());
        target = rows > 0 ? qint64(d.pos) + rows - 1 : qint64(d.pos) + rows;
    } else {
        if ((rows >= 0 && d.Eof()) || (rows <= 0 && d.Bof())) Fail(NoCurrentRecord());
        target = qint64(d.pos) + rows;
    }
    d.onDeleted = false;
    d.pos = int(std::clamp<long long>(target, -1, d.Size()));
}

void Recordset::FindFirst(const QString& field, const QVariant& value) {
    RecordsetData& d = Need(d_);
    const int index = d.IndexOf(field);
    if (index < 0) Fail(QStringLiteral("在此集合中找不到项目：%1。").arg(field));
    d.CancelEdit();
    const ColumnInfo& col = d.cols[size_t(index)];
    QVariant wanted = value;
    if (value.isValid() && !value.isNull()) {
        if (col.type == dbDate) {
            wanted = Convert(col, value);
        } else if (col.type != dbText && col.type != dbMemo && col.type != 9 && col.type != 11) {
            double x = 0;
            if (!ToNumber(value, &x))
                Fail(QStringLiteral("字段“%1”：类型不匹配：“%2”不是数值。").arg(col.name, StoredText(value)));
            wanted = x;
        }
    }
    d.noMatch = true;
    if (!wanted.isValid() || wanted.isNull()) return;
    for (int i = 0; i < d.Size(); ++i) {
        if (SameValue(col.type, d.rows[size_t(i)][size_t(index)], wanted)) {
            d.pos = i;
            d.onDeleted = false;
            d.noMatch = false;
            return;
        }
    }
}

bool Recordset::NoMatch() const { return Need(d_).noMatch; }

int Recordset::FieldCount() const { return int(Need(d_).cols.size()); }

Field Recordset::Fields(const QString& name) {
    RecordsetData& d = Need(d_);
    const int index = d.IndexOf(name);
    if (index < 0) Fail(QStringLiteral("在此集合中找不到项目：%1。").arg(name));
    return Field(&d, index);
}

Field Recordset::Fields(int index) {
    RecordsetData& d = Need(d_);
    if (index < 0 || index >= int(d.cols.size()))
        Fail(QStringLiteral("在此集合中找不到项目：第 %1 项（共 %2 个字段）。").arg(index).arg(d.cols.size()));
    return Field(&d, index);
}

void Recordset::AddNew() {
    RecordsetData& d = Need(d_);
    if (!d.Updatable()) Fail(ReadOnly());
    d.mode = RecordsetData::Mode::Adding;
    d.buffer.assign(d.cols.size(), QVariant());
    d.dirty.assign(d.cols.size(), false);
}

void Recordset::Edit() {
    RecordsetData& d = Need(d_);
    if (!d.Updatable()) Fail(ReadOnly());
    d.CancelEdit();
    if (!d.HasCurrent()) Fail(NoCurrentRecord());
    d.mode = RecordsetData::Mode::Editing;
    d.buffer = d.rows[size_t(d.pos)];
    d.dirty.assign(d.cols.size(), false);
}

void Recordset::Update() {
    RecordsetData& d = Need(d_);
    if (d.mode == RecordsetData::Mode::None) Fail(NoEditMode());
    auto conn = d.Conn();

    // One value per table field; of two columns on the same field the later assignment wins.
    QStringList names;
    QVariantList values;
    for (size_t i = 0; i < d.cols.size(); ++i) {
        if (!d.dirty[i]) continue;
        const QString name = QuoteIdent(d.cols[i].origin);
        const qsizetype at = names.indexOf(name);
        if (at >= 0) {
            values[at] = d.buffer[i];
        } else {
            names << name;
            values << d.buffer[i];
        }
    }
    const QString table = QuoteIdent(d.table);
    sqlite3_int64 rowid = 0;
    if (d.mode == RecordsetData::Mode::Adding) {
        QString sql;
        if (names.isEmpty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table);
        } else {
            QStringList marks;
            for (qsizetype i = 0; i < names.size(); ++i) marks << QStringLiteral("?");
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        }
        conn->Run(sql, values);
        rowid = sqlite3_last_insert_rowid(conn->db);
    } else {
        rowid = d.rowids[size_t(d.pos)];
        if (names.isEmpty()) {
            d.mode = RecordsetData::Mode::None;
            return;
        }
        QStringList sets;
        for (const QString& n : names) sets << n + QStringLiteral("=?");
        values << qint64(rowid);
        const int changed =
            conn->Run(QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?").arg(table, sets.join(QLatin1Char(','))),
                      values);
        if (changed == 0) Fail(QStringLiteral("不能更新：这条记录已被删除。"));
    }

    // Read the row back as stored, so the set shows what the table holds.
    QStringList origins;
    for (const ColumnInfo& c : d.cols) origins << QuoteIdent(c.origin);
    CachedStatement& st = conn->Prepare(
        QStringLiteral("SELECT %1 FROM %2 WHERE rowid=?").arg(origins.join(QLatin1Char(',')), table));
    std::vector<QVariant> row;
    {
        StatementUse use(st.stmt);
        conn->Bind(st.stmt, {qint64(rowid)});
        const int rc = sqlite3_step(st.stmt);
        if (rc == SQLITE_ROW) {
            for (size_t i = 0; i < d.cols.size(); ++i)
                row.push_back(AsKind(d.cols[i].type, RawValue(st.stmt, int(i))));
        } else if (rc != SQLITE_DONE) {
            conn->SqlFail();
        }
    }
    if (row.empty()) row = d.buffer;

    if (d.mode == RecordsetData::Mode::Adding) {
        const bool afterLast = d.pos >= d.Size();
        d.rows.push_back(std::move(row));
        d.rowids.push_back(rowid);
        if (afterLast) d.pos = d.Size();
    } else {
        d.rows[size_t(d.pos)] = std::move(row);
    }
    d.mode = RecordsetData::Mode::None;
}

void Recordset::CancelUpdate() { Need(d_).CancelEdit(); }

void Recordset::Delete() {
    RecordsetData& d = Need(d_);
    if (!d.Updatable()) Fail(ReadOnly());
    d.CancelEdit();
    if (!d.HasCurrent()) Fail(NoCurrentRecord());
    auto conn = d.Conn();
    conn->Run(QStringLiteral("DELETE FROM %1 WHERE rowid=?").arg(QuoteIdent(d.table)),
              {qint64(d.rowids[size_t(d.pos)])});
    d.rows.erase(d.rows.begin() + d.pos);
    d.rowids.erase(d.rowids.begin() + d.pos);
    d.onDeleted = true;
}

void Recordset::Close() { d_.reset(); }

// ---- Database ----

Database::Database() : d_(std::make_unique<Impl>()) {}
Database::~Database() = default;

void Database::Open(const QString& path) {
    d_->conn.reset();
    const QFileInfo info(path);
    if (!info.exists()) Fail(QStringLiteral("找不到数据库文件“%1”。").arg(path));
    if (info.isDir()) Fail(QStringLiteral("不能打开数据库“%1”：这是一个文件夹，不是数据库文件。").arg(path));

    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = db ? Utf(sqlite3_errmsg(db)) : Utf(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        Fail(OpenFailure(path, rc, message));
    }
    auto conn = std::make_shared<Connection>();
    conn->db = db;
    conn->path = path;
    // A file locked by another program fails at once rather than hanging the window.
    sqlite3_busy_timeout(db, 100);
    // The header is read lazily; read the schema now so a bad file fails here.
    rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) Fail(OpenFailure(path, rc, Utf(sqlite3_errmsg(db))));
    d_->conn = std::move(conn);
}

void Database::Create(const QString& path) {
    d_->conn.reset();
    if (QFileInfo::exists(path)) Fail(QStringLiteral("不能创建数据库“%1”：文件已存在。").arg(path));
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    QString failure;
    if (rc != SQLITE_OK) {
        failure = db ? Utf(sqlite3_errmsg(db)) : Utf(sqlite3_errstr(rc));
    } else {
        const std::string script = std::string("BEGIN;\n") + kSchemaSql + "\nCOMMIT;";
        rc = sqlite3_exec(db, script.c_str(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) failure = Utf(sqlite3_errmsg(db));
    }
    sqlite3_close_v2(db);
    if (!failure.isEmpty()) {
        QFile::remove(path);
        Fail(QStringLiteral("不能创建数据库“%1”：%2").arg(path, failure));
    }
    Open(path);
}

bool Database::IsOpen() const { return d_->conn != nullptr; }
QString Database::Path() const { return d_->conn ? d_->conn->path : QString(); }
sqlite3* Database::Handle() const { return d_->conn ? d_->conn->db : nullptr; }

Recordset Database::OpenRecordset(const QString& sql, const QVariantList& params) {
    Connection& c = d_->Need();
    Recordset rs;
    rs.d_ = ReadAll(d_->conn, c.PrepareSelect(sql), params);
    return rs;
}

Recordset Database::OpenTable(const QString& name) {
    Connection& c = d_->Need();
    // Table names match without letter case; the statement is kept under the stored name.
    QString stored;
    {
        CachedStatement& st = c.Prepare(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE ORDER BY rowid"));
        StatementUse use(st.stmt);
        c.Bind(st.stmt, {name});
        const int rc = sqlite3_step(st.stmt);
        if (rc == SQLITE_ROW)
            stored = Utf(reinterpret_cast<const char*>(sqlite3_column_text(st.stmt, 0)));
        else if (rc != SQLITE_DONE)
            c.SqlFail();
    }
    if (stored.isEmpty()) Fail(QStringLiteral("数据库错误：no such table: %1").arg(name));
    Recordset rs;
    rs.d_ = ReadAll(d_->conn, c.PrepareTable(stored), {});
    rs.d_->countKnown = true;
    return rs;
}

int Database::Execute(const QString& sql, const QVariantList& params) { return d_->Need().Run(sql, params); }

bool Database::InTransaction() const { return d_->conn && sqlite3_get_autocommit(d_->conn->db) == 0; }

void Database::BeginTrans() {
    Connection& c = d_->Need();
    if (InTransaction()) Fail(QStringLiteral("不能开始事务：已有一个事务正在进行，事务不能嵌套。"));
    c.Run(QStringLiteral("BEGIN"), {});
}

void Database::CommitTrans() {
    Connection& c = d_->Need();
    if (!InTransaction()) Fail(QStringLiteral("不能提交：没有正在进行的事务。"));
    c.Run(QStringLiteral("COMMIT"), {});
}

void Database::Rollback() {
    Connection& c = d_->Need();
    if (!InTransaction()) Fail(QStringLiteral("不能回滚：没有正在进行的事务。"));
    c.Run(QStringLiteral("ROLLBACK"), {});
}

QStringList Database::TableNames() const {
    Connection& c = d_->Need();
    QStringList out;
    CachedStatement& st = c.Prepare(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"));
    StatementUse use(st.stmt);
    int rc;
    while ((rc = sqlite3_step(st.stmt)) == SQLITE_ROW)
        out << Utf(reinterpret_cast<const char*>(sqlite3_column_text(st.stmt, 0)));
    if (rc != SQLITE_DONE) c.SqlFail();
    return out;
}

// ---- Transaction ----

Transaction::Transaction(Database& db) : db_(db) { db_.BeginTrans(); }

Transaction::~Transaction() {
    if (done_) return;
    try {
        if (db_.InTransaction()) db_.Rollback();
    } catch (...) {
        // A destructor must not throw; the connection rolls back itself when it closes.
    }
}

void Transaction::Commit() {
    db_.CommitTrans();
    done_ = true;
}

ReadTransaction::ReadTransaction(Database& db) : db_(db) {
    if (db_.IsOpen() && !db_.InTransaction()) {
        db_.BeginTrans();
        own_ = true;
    }
}

ReadTransaction::~ReadTransaction() {
    if (!own_) return;
    try {
        if (db_.InTransaction()) db_.CommitTrans();
    } catch (...) {
        // Nothing was written; closing the connection ends the transaction anyway.
    }
}

}  // namespace store
