// The database layer: SQLite behind the vocabulary of a desktop database's data-access objects.
#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <QVariantList>
#include <memory>
#include <stdexcept>
#include <string>

struct sqlite3;

namespace store {

// Every failure of the layer. what() is the description a message box shows (UTF-8).
class Error : public std::runtime_error {
public:
    explicit Error(const QString& description);
    QString Description() const { return description_; }

private:
    QString description_;
};

// Field kinds, by the type codes of the desktop engine that backup and restore rely on.
enum FieldType {
    dbBoolean = 1,
    dbByte = 2,
    dbInteger = 3,
    dbLong = 4,
    dbCurrency = 5,
    dbSingle = 6,
    dbDouble = 7,
    dbDate = 8,
    dbText = 10,
    dbMemo = 12,
};

// Conversions the engine applies on assignment; each throws Error when the value is not one.
// Accepted date texts: 2007-5-22, 2007-05-22, 2007/5/22, 2007.5.22, 2007年5月22日 (a time may follow).
QDate ToDate(const QVariant& value);
// Accepted time texts: 8:5, 08:05, 08:05:00, 8:05:00 PM, 下午3:30 (a date may precede).
QTime ToTime(const QVariant& value);
// The time-of-day part of any date/time value or text: a date alone is midnight. For readers
// of time-of-day fields that another program may have filled with full dates.
QTime TimeOfDay(const QVariant& value);
// A date alone gives midnight; a time alone the engine's day zero, 1899-12-30.
QDateTime ToDateTime(const QVariant& value);
// Whole number, fractions rounded half to even (2.5 -> 2, 3.5 -> 4); texts must be numeric;
// true is 1.
qint64 ToWhole(const QVariant& value);

class Field {
public:
    QString Name() const;
    int Type() const;   // FieldType code
    int Size() const;   // declared width of a text field, 0 when unlimited
    // The value as stored: Null (invalid QVariant), qint64, double, QString, QDate (date only),
    // QTime (time of day only) or QDateTime (both).
    QVariant Value() const;
    bool IsNull() const;
    // The value as text: dates yyyy-MM-dd, times HH:mm:ss, both yyyy-MM-dd HH:mm:ss,
    // numbers in decimal. A Null is an error with a clear description.
    QString Text() const;
    // The stored value as it is, for readers of whole tables that copy it elsewhere: a text as
    // SQLite's UTF-8 bytes (valid until the recordset moves on), a whole or fractional number as
    // a double. False when the current row holds anything else there (Null, another kind), and
    // while adding or editing.
    bool StoredUtf8(QByteArrayView* bytes) const;
    bool StoredNumber(double* value) const;
    // Assignment with the engine's conversions; only between AddNew/Edit and Update.
    // Date/Time: QDate/QTime/QDateTime (one at midnight stores the date, one on 1899-12-30 the
    // time), texts by ToDate/ToTime (a date-only text stores a date, a time-only text a time). Integer (-32768..32767), Long (32 bits):
    // ToWhole, with an overflow error out of range. Yes/No: 0 or -1. Text/Memo: any value as
    // text, an error when longer than the field's width, counted in characters (code points: one
    // outside the Basic Multilingual Plane is one, as the text boxes count). Errors name the field
    // and quote at most a short prefix of the value.
    Field& operator=(const QVariant& value);
    // The same as assigning QString::fromUtf8(utf8), for bytes that are valid UTF-8 (no invalid,
    // overlong or surrogate sequence, no byte-order mark in front): a text or memo field takes
    // the bytes as they are, without a QString between; other kinds convert as above.
    void SetUtf8(QByteArrayView utf8);
    // Assigns the other field's value, as the engine's default property does.
    Field& operator=(const Field& other);
    Field(const Field&) = default;
    void SetValue(const QVariant& value) { *this = value; }

private:
    friend class Recordset;
    friend struct RecordsetData;
    Field(struct RecordsetData* owner, int index) : owner_(owner), index_(index) {}
    struct RecordsetData* owner_;
    int index_;
};

struct RecordsetData;
// Gives a closed recordset's storage back for the next one to reuse.
struct RecordsetRelease {
    void operator()(RecordsetData* d) const;
};

// Rows are as they were when the recordset opened (inside a transaction the rest after the first
// is read when the set moves on, or before anything writes). A recordset on one table is updatable;
// a join or an aggregate is read-only. A fresh recordset stands on its first row.
class Recordset {
public:
    Recordset();
    ~Recordset();
    Recordset(Recordset&&) noexcept;
    Recordset& operator=(Recordset&&) noexcept;

    bool IsOpen() const;
    // 0 or at least 1 right after opening a query; the exact count after MoveLast;
    // exact at once for a table opened by name.
    int RecordCount() const;
    bool Eof() const;  // the engine's EOF (the C macro takes that name)
    bool Bof() const;
    void MoveFirst();   // Error on an empty set
    void MoveLast();    // on an empty set it only makes the count exact (0)
    void MoveNext();    // Error when already at Eof
    void MovePrevious();
    void Move(int rows);   // relative to the current row; beyond the ends gives Eof/Bof
    // Equality on one field, searched from the first row: texts without letter case, dates as
    // dates (a typed text is converted), numbers as numbers. On a match the set moves there;
    // without one NoMatch() is true and the current row stays as it was.
    void FindFirst(const QString& field, const QVariant& value);
    bool NoMatch() const;

    int FieldCount() const;
    Field Fields(const QString& name);
    Field Fields(int index);

    // An added row joins the set at its end; the current row stays where it was before AddNew.
    // A move or FindFirst before Update drops the pending AddNew/Edit.
    void AddNew();
    void Edit();
    void Update();   // writes the row (insert or update); errors leave the table unchanged
    void CancelUpdate();
    // The current row; the recordset then stands on no row until moved: MoveNext goes to the
    // row that followed it (Eof when none), MovePrevious to the one before it.
    void Delete();
    void Close();

private:
    friend class Database;
    friend class Field;
    std::unique_ptr<RecordsetData, RecordsetRelease> d_;
};

class Database {
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens an existing file, shared, for reading and writing. Error when it is missing,
    // not a database or locked.
    void Open(const QString& path);
    // Creates a new file with the six empty tables of the planner and opens it. The file is built
    // beside `path` under a temporary name and renamed into place only when complete, so after a
    // failure (or the end of the process midway) no file is at `path`. An empty file at `path` is
    // replaced; any other file there is an Error.
    void Create(const QString& path);
    bool IsOpen() const;
    QString Path() const;

    // A SELECT with '?' parameters. Values bind as parameters, never as SQL text;
    // QDate/QTime/QDateTime bind in their stored forms so conditions compare as dates.
    Recordset OpenRecordset(const QString& sql, const QVariantList& params = {});
    // A SELECT read once from first row to last. Inside a transaction it holds one row at a time,
    // stepping its statement on MoveNext (anything that writes on the connection first makes it
    // read and keep the rest); outside one it reads all rows at open. Only MoveNext and Move(n > 0)
    // move it; MoveFirst, MoveLast, MovePrevious, Move(n < 0), FindFirst, AddNew, Edit and Delete
    // are errors. Expression fields take their kind from the first row.
    Recordset OpenForwardOnly(const QString& sql, const QVariantList& params = {});
    // A whole table in its own order, with field metadata; updatable.
    Recordset OpenTable(const QString& name);
    // The same for a caller that only adds rows (a restore): a row added through it is written
    // as through OpenTable, with the same conversions and errors, but does not join the set, so
    // adding many rows holds none of them in memory.
    Recordset OpenForAppend(const QString& name);
    // A statement that changes data (DELETE); returns the rows affected. Bound parameters take
    // bool as 1/0, whole numbers, doubles, texts, QDate/QTime/QDateTime in their stored forms.
    int Execute(const QString& sql, const QVariantList& params = {});

    // Workspace transaction. Not nestable: BeginTrans inside a transaction is an Error.
    void BeginTrans();
    void CommitTrans();
    void Rollback();
    bool InTransaction() const;

    QStringList TableNames() const;
    sqlite3* Handle() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
    friend class Recordset;
    friend struct RecordsetData;
};

// Rolls back in its destructor unless committed, so a failing replace leaves the table as it was.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit();

private:
    Database& db_;
    bool done_ = false;
};

// Groups a window's reads in one read transaction, so SQLite takes its file lock once instead of
// once a statement. Does nothing when a transaction is already open; never holds a write.
class ReadTransaction {
public:
    explicit ReadTransaction(Database& db);
    ~ReadTransaction();
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    Database& db_;
    bool own_ = false;
};

}  // namespace store
