// The open SQLite connection, its statement cache and value binding; internal to the store.
#pragma once

#include <sqlite3.h>

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariantList>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "store/database.h"

namespace store {
struct RecordsetData;
}

namespace store::detail {

extern const char kRowidColumn[];

[[noreturn]] void Fail(const QString& description);
QString Utf(const char* s);
// Appends a text's UTF-8 as SQLite stores it when bound (lone surrogates as U+FFFD).
void AppendUtf8(std::string& out, const QString& text);
// Appends the stored text of a date/time value, as UTF-8.
void AppendStoredText(std::string& out, const QVariant& value);

// Resets a statement however its use ends. Its bindings stay: every use binds every parameter,
// and SQLite then reuses their buffers instead of allocating them anew.
class StatementUse {
public:
    explicit StatementUse(sqlite3_stmt* s) : s_(s) {}
    ~StatementUse() { sqlite3_reset(s_); }
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;

private:
    sqlite3_stmt* s_;
};

// SQLite's column affinity, by its rules on the declared type.
enum class Affinity : char { Text, Numeric, Integer, Real, Blob };
Affinity AffinityOf(const char* declared);

struct ColumnInfo {
    QString name;    // as the statement names it (alias)
    QString origin;  // the table's field behind it, for writing back
    int type = dbText;
    int declared = dbText;  // the kind stored values are read as (0: an expression)
    int size = 0;
    Affinity affinity = Affinity::Blob;
};

// One cached statement; for a SELECT, whether it reads one table and can write back,
// and its columns (type 0: an expression, whose kind comes from the values it gives).
// A recordset that has read only its first row keeps its handle until it reads the rest, so a
// statement may have a few handles.
struct CachedStatement {
    struct Handle {
        sqlite3_stmt* stmt = nullptr;
        RecordsetData* reader = nullptr;  // the recordset still reading from it
    };
    std::vector<Handle> handles;  // handles[0] is compiled with the entry
    QByteArray text;              // as compiled, for further handles
    bool updatable = false;
    QString table;
    bool columnsKnown = false;
    bool expressions = false;  // some column's kind comes from its values
    std::shared_ptr<const std::vector<ColumnInfo>> columns;

    sqlite3_stmt* stmt() const { return handles.front().stmt; }
};

// The open connection. Recordsets hold it weakly, so a recordset that outlives its
// database fails cleanly instead of touching a closed handle.
struct Connection {
    sqlite3* db = nullptr;
    QString path;
    std::vector<RecordsetData*> readers;  // recordsets with rows still to read

    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    [[noreturn]] void SqlFail() const;
    CachedStatement& Prepare(const QString& sql);
    // A SELECT on one table is compiled with the table's rowid in front of its columns.
    CachedStatement& PrepareSelect(const QString& sql);
    CachedStatement& PrepareTable(const QString& table);
    // A free handle of the statement: a further one is compiled while a few are in use, beyond
    // that the oldest reader finishes its reading first.
    int Acquire(CachedStatement& st);
    void Bind(sqlite3_stmt* stmt, const QVariantList& params) const;
    void BindValue(sqlite3_stmt* stmt, int at, const QVariant& value) const;
    // Runs a statement to its end; the number of rows it changed.
    int Run(const QString& sql, const QVariantList& params);
    // Before anything changes the data: every recordset reads the rest of its rows, so it keeps
    // the rows it had when it opened.
    void FinishReaders();

private:
    using Cache = std::unordered_map<QString, std::unique_ptr<CachedStatement>>;
    struct Literal {
        QString pin;  // keeps the text alive, so its address names it
        CachedStatement* st = nullptr;
    };
    struct LiteralKey {
        const QChar* data;
        qsizetype size;
        bool operator==(const LiteralKey& o) const { return data == o.data && size == o.size; }
    };
    struct LiteralHash {
        size_t operator()(const LiteralKey& k) const {
            return std::hash<const void*>()(k.data) ^ (size_t(k.size) * 0x9E3779B97F4A7C15ull);
        }
    };
    using Literals = std::unordered_map<LiteralKey, Literal, LiteralHash>;

    sqlite3_stmt* Compile(const QByteArray& utf8, bool failLoudly);
    CachedStatement& Cached(Cache& cache, Literals& literals, const QString& sql, bool select);
    static bool IsFromTable(sqlite3_stmt* stmt, int first, const QString& table);

    Cache statements_;
    Cache selects_;
    Cache tables_;
    Literals literalStatements_;
    Literals literalSelects_;
};

}  // namespace store::detail
