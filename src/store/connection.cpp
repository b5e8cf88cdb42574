// The connection: statement cache, value binding and running statements.
#include "store/connection.h"

#include <limits>

#include "store/recordset_data.h"
#include "store/store_internal.h"

namespace store::detail {

// Turns SQL text into cached prepared statements, binds values to their parameters and runs them
// on one SQLite connection. Text passes through Cached, which compiles it on first use and keeps
// the result until the connection closes. A recordset may still be reading from a statement's
// handle, so Run lets such readers finish before it steps anything, and Acquire looks for a handle
// that no reader holds. Errors leave as exceptions through Fail, except where Compile is told to
// return nullptr instead.
const char kRowidColumn[] = "__rowid__";

void Fail(const QString& description) { throw Error(description); }

QString Utf(const char* s) { return QString::fromUtf8(s ? s : ""); }

// The order of the tests decides when a type matches several: "FLOATING POINT" contains INT and so
// becomes Integer, not Real. A name that matches nothing, such as "DATE", ends as Numeric, and a
// column without a declared type as Blob.
Affinity AffinityOf(const char* declared) {
    const QByteArray u = QByteArray(declared ? declared : "").toUpper();
    if (u.contains("INT")) return Affinity::Integer;
    if (u.contains("CHAR") || u.contains("CLOB") || u.contains("TEXT")) return Affinity::Text;
    if (u.isEmpty() || u.contains("BLOB")) return Affinity::Blob;
    if (u.contains("REAL") || u.contains("FLOA") || u.contains("DOUB")) return Affinity::Real;
    return Affinity::Numeric;
}

// The order matters: readers still need live statements to fetch their rows, statements must be
// finalized before the close, and no exception may leave a destructor.
Connection::~Connection() {
    try {
        FinishReaders();
    } catch (...) {
        // Readers that could not finish keep the rows they have.
    }
    // Only readers left over from a failed FinishReaders are still listed here. They are detached
    // before their handles are finalized below.
    for (RecordsetData* r : readers) r->Detach();
    for (Cache* cache : {&statements_, &selects_, &tables_})
        for (auto& entry : *cache)
            for (auto& h : entry.second->handles) sqlite3_finalize(h.stmt);
    sqlite3_close_v2(db);
}

// The message belongs to the connection's latest SQLite call, so call this straight after the
// failure, before another call replaces it.
void Connection::SqlFail() const { Fail(QStringLiteral("数据库错误：") + Utf(sqlite3_errmsg(db))); }

// The loop ends only because ReadRest takes its recordset out of readers; a ReadRest that returned
// without doing so would spin here forever.
void Connection::FinishReaders() {
    while (!readers.empty()) readers.back()->ReadRest();
}

sqlite3_stmt* Connection::Compile(const QByteArray& utf8, bool failLoudly) {
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v3(db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &stmt, &tail);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        if (failLoudly) SqlFail();
        return nullptr;
    }
    // SQLite reports success with no statement when the text is blank or just a comment.
    if (!stmt) {
        if (failLoudly) Fail(QStringLiteral("数据库错误：语句为空。"));
        return nullptr;
    }
    // tail points behind the first statement. "SELECT 1; " passes because only a blank is left,
    // while "SELECT 1; SELECT 2" is refused rather than silently dropping its second half.
    if (tail && !QByteArray(tail).trimmed().isEmpty()) {
        sqlite3_finalize(stmt);
        if (failLoudly) Fail(QStringLiteral("数据库错误：一次只能执行一条 SQL 语句。"));
        return nullptr;
    }
    return stmt;
}

// Statement texts are mostly literal constants, whose address and length name them at the cost
// of two words hashed; any other text is looked up by its content, never converted to find it.
CachedStatement& Connection::Cached(Cache& cache, Literals& literals, const QString& sql, bool select) {
    // False for a QString without an allocated header of its own, as QStringLiteral makes. A heap
    // string must go by content, since its address can be reused for another text once it is
    // freed.
    const bool literal = !sql.data_ptr().isMutable();
    const LiteralKey key{sql.constData(), sql.size()};
    if (literal) {
        auto hit = literals.find(key);
        if (hit != literals.end()) return *hit->second.st;
    }
    auto it = cache.find(sql);
    if (it == cache.end()) {
        auto st = std::make_unique<CachedStatement>();
        st->text = sql.toUtf8();
        // The text is compiled as given first, so a mistake in it is reported against the caller's
        // own SQL. A failure throws before the entry reaches the cache.
        st->handles.push_back({Compile(st->text, true), nullptr});
        if (select) {
            SingleTable shape;
            sqlite3_stmt* plain = st->stmt();
            // One column that is an expression or comes from another table is enough to leave the
            // statement as it is, with updatable false.
            if (AnalyzeSingleTable(sql, &shape) && IsFromTable(plain, 0, shape.table)) {
                // With insertAt 6 and qualifier t, "SELECT a FROM t" becomes "SELECT t.rowid AS
                // __rowid__, a FROM t".
                const QString injected = sql.left(shape.insertAt) + QLatin1Char(' ') + shape.qualifier +
                                         QStringLiteral(".rowid AS ") + QLatin1String(kRowidColumn) +
                                         QLatin1Char(',') + sql.mid(shape.insertAt);
                const QByteArray injectedText = injected.toUtf8();
                sqlite3_stmt* withRowid = Compile(injectedText, false);
                // The new form is accepted only if it adds exactly one column in front and the
                // rest still come from the table: 3 plain columns must become 4. Otherwise the
                // plain statement stays in use.
                if (withRowid && sqlite3_column_count(withRowid) == sqlite3_column_count(plain) + 1 &&
                    IsFromTable(withRowid, 1, shape.table)) {
                    sqlite3_finalize(plain);
                    st->handles.front().stmt = withRowid;
                    // Acquire compiles further handles from this text, so it must match the handle
                    // just swapped in, or the columns would be shifted by one between handles.
                    st->text = injectedText;
                    st->updatable = true;
                    st->table = Utf(sqlite3_column_table_name(withRowid, 1));
                } else {
                    sqlite3_finalize(withRowid);
                }
            }
        }
        // Entries are held by unique_ptr, so the references handed out and the pointers in
        // literals survive a rehash of the map.
        it = cache.emplace(sql, std::move(st)).first;
    }
    // Many different literal texts mean texts made from raw data in a loop: start over.
    if (literal) {
        // Clearing drops just the address shortcuts. The compiled statements stay in the cache and
        // are found again by content.
        if (literals.size() > 4096) literals.clear();
        literals.emplace(key, Literal{sql, it->second.get()});
    }
    return *it->second;
}

CachedStatement& Connection::Prepare(const QString& sql) { return Cached(statements_, literalStatements_, sql, false); }

CachedStatement& Connection::PrepareSelect(const QString& sql) { return Cached(selects_, literalSelects_, sql, true); }

// Puts the rowid in column 0 and the table's fields from column 1, the same layout Cached gives an
// updatable SELECT. The key is the exact spelling, so "T" and "t" get separate entries.
CachedStatement& Connection::PrepareTable(const QString& table) {
    auto it = tables_.find(table);
    if (it != tables_.end()) return *it->second;
    auto st = std::make_unique<CachedStatement>();
    st->text = (QStringLiteral("SELECT rowid AS ") + QLatin1String(kRowidColumn) + QStringLiteral(", * FROM ") +
                QuoteIdent(table) + QStringLiteral(" ORDER BY rowid"))
                   .toUtf8();
    st->handles.push_back({Compile(st->text, true), nullptr});
    st->updatable = true;
    st->table = table;
    return *tables_.emplace(table, std::move(st)).first->second;
}

// Returns an index because push_back may move the handles. The handle is not marked as taken:
// until the caller sets its reader, another call returns the same one.
int Connection::Acquire(CachedStatement& st) {
    for (size_t i = 0; i < st.handles.size(); ++i)
        if (!st.handles[i].reader) return int(i);
    if (st.handles.size() < 4) {
        st.handles.push_back({Compile(st.text, true), nullptr});
        return int(st.handles.size()) - 1;
    }
    // With all four handles busy, the recordset on handle 0 reads its remaining rows now, which
    // must release the handle for the new user.
    st.handles.front().reader->ReadRest();
    return 0;
}

// Checks the columns from first on; passing 1 skips the added rowid. SQLite gives null names for
// an expression, and a table in a temporary or attached database fails the "main" test.
bool Connection::IsFromTable(sqlite3_stmt* stmt, int first, const QString& table) {
    const int n = sqlite3_column_count(stmt);
    // Without this, a statement with nothing to check would pass.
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

void AppendUtf8(std::string& out, const QString& text) {
    const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    const size_t start = out.size();
    // Three bytes per UTF-16 unit is the worst case: a surrogate pair takes 4 bytes for 2 units.
    // The loop can thus write through a bare pointer, and the surplus is cut off at the end.
    out.resize(start + size_t(n) * 3);
    char* o = out.data() + start;
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = p[i];
        if (c < 0x80) {
            *o++ = char(c);
            continue;
        }
        // A high surrogate followed by a low one is joined, and ++i consumes the second: D83D DE00
        // gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        if (c >= 0xD800 && c < 0xE000) {
            if (c < 0xDC00 && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] < 0xE000)
                c = 0x10000 + ((c - 0xD800) << 10) + (p[++i] - 0xDC00);
            else
                c = 0xFFFD;
        }
        if (c < 0x800) {
            *o++ = char(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            *o++ = char(0xE0 | (c >> 12));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
        } else {
            *o++ = char(0xF0 | (c >> 18));
            *o++ = char(0x80 | ((c >> 12) & 0x3F));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
        }
        *o++ = char(0x80 | (c & 0x3F));
    }
    out.resize(size_t(o - out.data()));
}

namespace {

// Fills from the right with leading zeros, so 7 in two places is "07". Digits beyond n are lost,
// hence the year range check in the caller.
void PutDigits(char* out, int value, int n) {
    for (int i = n - 1; i >= 0; --i, value /= 10) out[i] = char('0' + value % 10);
}

}  // namespace

// Every date parameter of every query passes here: digits straight into UTF-8.
void AppendStoredText(std::string& out, const QVariant& value) {
    if (value.typeId() == QMetaType::QDate) {
        int y = 0, m = 0, d = 0;
        static_cast<const QDate*>(value.constData())->getDate(&y, &m, &d);
        // getDate gives 0 for an invalid date, so this test also sends those to StoredText below,
        // together with years that do not fit four digits.
        if (y >= 1 && y <= 9999) {
            char buf[10] = {0, 0, 0, 0, '-', 0, 0, '-', 0, 0};
            PutDigits(buf, y, 4);
            PutDigits(buf + 5, m, 2);
            PutDigits(buf + 8, d, 2);
            out.append(buf, 10);
            return;
        }
    } else if (value.typeId() == QMetaType::QTime) {
        const QTime* t = static_cast<const QTime*>(value.constData());
        if (t->isValid()) {
            char buf[8] = {0, 0, ':', 0, 0, ':', 0, 0};
            PutDigits(buf, t->hour(), 2);
            PutDigits(buf + 3, t->minute(), 2);
            PutDigits(buf + 6, t->second(), 2);
            out.append(buf, 8);
            return;
        }
    }
    AppendUtf8(out, StoredText(value));
}

void Connection::BindValue(sqlite3_stmt* stmt, int at, const QVariant& v) const {
    int rc = SQLITE_OK;
    // Comes first, because a typed variant can be null too and would otherwise be bound as that
    // type's default value.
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
            // SQLite integers are signed 64-bit. From 9223372036854775808 up the value is bound as
            // a double, which keeps its size but not every digit.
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
        case QMetaType::QString:
        case QMetaType::QDate:
        case QMetaType::QTime: {
            // The buffer keeps its capacity between calls, which saves an allocation per text. The
            // next text overwrites it, so the bind below needs SQLITE_TRANSIENT to make SQLite
            // take its own copy. An empty string still has a non-null data pointer and is bound as
            // empty text, not NULL.
            thread_local std::string text;
            text.clear();
            if (v.typeId() == QMetaType::QString)
                AppendUtf8(text, *static_cast<const QString*>(v.constData()));
            else
                AppendStoredText(text, v);
            rc = sqlite3_bind_text(stmt, at, text.data(), int(text.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray t = StoredText(v).toUtf8();
            rc = sqlite3_bind_text(stmt, at, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            break;
        }
        }
    }
    // Binding also fails on a statement that has been stepped and not reset, which is why uses are
    // wrapped in StatementUse.
    if (rc != SQLITE_OK) SqlFail();
}

void Connection::Bind(sqlite3_stmt* stmt, const QVariantList& params) const {
    const int expected = sqlite3_bind_parameter_count(stmt);
    // The count must match exactly: a reset keeps old bindings, so a missing parameter would run
    // with the value of the previous use.
    if (int(params.size()) != expected)
        Fail(QStringLiteral("参数个数不符：语句需要 %1 个参数，给出了 %2 个。").arg(expected).arg(params.size()));
    for (int i = 0; i < expected; ++i) BindValue(stmt, i + 1, params.at(i));
}

int Connection::Run(const QString& sql, const QVariantList& params) {
    FinishReaders();
    sqlite3_stmt* stmt = Prepare(sql).stmt();
    StatementUse use(stmt);
    Bind(stmt, params);
    int rc;
    // Rows are thrown away, but the statement must be stepped until it is done for its whole
    // effect to take place.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) SqlFail();
    // sqlite3_changes keeps the count of an earlier change. After an UPDATE of 3 rows a SELECT
    // would report 3 again, so a read-only statement returns 0 here.
    return sqlite3_stmt_readonly(stmt) ? 0 : sqlite3_changes(db);
}

}  // namespace store::detail
