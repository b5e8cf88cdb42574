// Database and its transactions.
#include "store/database.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "store/quote.h"
#include "store/recordset_data.h"
#include "store/schema_text.h"

namespace store {

using namespace detail;

namespace {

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


// The folder's entry of a renamed file reaches the disk only when the folder is synced.
void SyncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// SQLite counts every allocation under a global mutex unless told so before it starts; the
// program never asks for the counts. Once something else in the process has started SQLite the
// setting is refused, and nothing changes.
void ConfigureEngineOnce() {
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    (void)configured;
}

// Writes the whole schema into a new file; the failure's text, empty when it worked.
QString WriteSchema(const QString& file) {
    ConfigureEngineOnce();
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    QString failure;
    if (rc != SQLITE_OK) {
        failure = db ? Utf(sqlite3_errmsg(db)) : Utf(sqlite3_errstr(rc));
    } else {
        const std::string script = std::string("BEGIN;\n") + kSchemaSql + "\nCOMMIT;";
        rc = sqlite3_exec(db, script.c_str(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) failure = Utf(sqlite3_errmsg(db));
    }
    rc = sqlite3_close(db);
    if (failure.isEmpty() && rc != SQLITE_OK) failure = Utf(sqlite3_errstr(rc));
    return failure;
}

}  // namespace

struct Database::Impl {
    std::shared_ptr<Connection> conn;
    Connection& Need() const {
        if (!conn) Fail(QStringLiteral("数据库未打开。"));
        return *conn;
    }
};

Database::Database() : d_(std::make_unique<Impl>()) {}
Database::~Database() = default;

void Database::Open(const QString& path) {
    d_->conn.reset();
    const QFileInfo info(path);
    if (!info.exists()) Fail(QStringLiteral("找不到数据库文件“%1”。").arg(path));
    if (info.isDir()) Fail(QStringLiteral("不能打开数据库“%1”：这是一个文件夹，不是数据库文件。").arg(path));

    ConfigureEngineOnce();
    sqlite3* db = nullptr;
    // One thread uses the database, so SQLite need not lock a mutex in every call.
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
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
    const QFileInfo target(path);
    // An empty file is what an interrupted creation may have left: it holds nothing to keep.
    if (target.isDir() || (target.exists() && target.size() > 0))
        Fail(QStringLiteral("不能创建数据库“%1”：文件已存在。").arg(path));
    // Built beside the target and renamed into place only when complete, so the target is either
    // missing or a whole database, whenever the process ends.
    const QString folder = target.absolutePath();
    const QString temp = QDir(folder).filePath(QStringLiteral(".%1.%2.creating")
                                                   .arg(target.fileName())
                                                   .arg(QCoreApplication::applicationPid()));
    auto removeTemp = [&] {
        QFile::remove(temp);
        QFile::remove(temp + QStringLiteral("-journal"));
    };
    removeTemp();
    QString failure = WriteSchema(temp);
    if (failure.isEmpty() && std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0)
        failure = QString::fromLocal8Bit(std::strerror(errno));
    if (!failure.isEmpty()) {
        removeTemp();
        Fail(QStringLiteral("不能创建数据库“%1”：%2").arg(path, failure));
    }
    SyncFolder(folder);
    try {
        Open(path);
    } catch (const Error&) {
        QFile::remove(path);
        throw;
    }
}

bool Database::IsOpen() const { return d_->conn != nullptr; }
QString Database::Path() const { return d_->conn ? d_->conn->path : QString(); }
sqlite3* Database::Handle() const { return d_->conn ? d_->conn->db : nullptr; }

Recordset Database::OpenRecordset(const QString& sql, const QVariantList& params) {
    Connection& c = d_->Need();
    Recordset rs;
    rs.d_ = ReadAll(d_->conn, c.PrepareSelect(sql), params, !InTransaction());
    return rs;
}

Recordset Database::OpenForwardOnly(const QString& sql, const QVariantList& params) {
    Recordset rs = OpenRecordset(sql, params);
    rs.d_->forwardOnly = true;
    return rs;
}

Recordset Database::OpenForAppend(const QString& name) {
    Recordset rs = OpenTable(name);
    rs.d_->appendOnly = true;
    return rs;
}

Recordset Database::OpenTable(const QString& name) {
    Connection& c = d_->Need();
    // Table names match without letter case; the statement is kept under the stored name.
    QString stored;
    {
        CachedStatement& st = c.Prepare(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE ORDER BY rowid"));
        StatementUse use(st.stmt());
        c.Bind(st.stmt(), {name});
        const int rc = sqlite3_step(st.stmt());
        if (rc == SQLITE_ROW)
            stored = Utf(reinterpret_cast<const char*>(sqlite3_column_text(st.stmt(), 0)));
        else if (rc != SQLITE_DONE)
            c.SqlFail();
    }
    if (stored.isEmpty()) Fail(QStringLiteral("数据库错误：no such table: %1").arg(QuotedPrefix(name)));
    Recordset rs;
    rs.d_ = ReadAll(d_->conn, c.PrepareTable(stored), {}, true);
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
    StatementUse use(st.stmt());
    int rc;
    while ((rc = sqlite3_step(st.stmt())) == SQLITE_ROW)
        out << Utf(reinterpret_cast<const char*>(sqlite3_column_text(st.stmt(), 0)));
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
