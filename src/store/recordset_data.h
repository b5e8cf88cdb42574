// A recordset's rows and state; internal to the store.
#pragma once

#include <sqlite3.h>

#include <QByteArray>
#include <QVariant>
#include <memory>
#include <string>
#include <vector>

#include "store/connection.h"

namespace store {
namespace detail {

// One stored value as SQLite gave it, kept compact: numbers inline, texts and blobs as a span of
// the recordset's byte arena, values written through the recordset as an index into `values`.
struct Cell {
    enum Kind : quint8 { Null, Integer, Float, Text, Blob, Value };
    Kind kind = Null;
    union {
        qint64 i;
        double f;
        struct {
            quint32 at;
            quint32 size;
        } span;
        quint32 value;
    };
    Cell() : i(0) {}
};

// How Update writes one set of assigned fields: its statement and which column gives each value.
struct WritePlan {
    std::vector<bool> assigned;
    CachedStatement* st = nullptr;
    std::vector<int> bound;   // the recordset column behind each parameter
    std::vector<int> keptAt;  // per column: the parameter whose value it shows, -1 when none
};

}  // namespace detail

struct RecordsetData {
    using Cell = detail::Cell;
    using ColumnInfo = detail::ColumnInfo;
    using CachedStatement = detail::CachedStatement;
    using Connection = detail::Connection;
    using WritePlan = detail::WritePlan;
    enum class Mode { None, Adding, Editing };

    std::weak_ptr<Connection> conn;
    std::shared_ptr<const std::vector<ColumnInfo>> columns;  // shared with the cached statement
    std::vector<int> kinds;  // per column, only when some are expressions: kinds settled by values
    Connection* owner = nullptr;  // while rows are unread
    QString reread;  // the SELECT that reads a written row back, when one is needed
    // Rows: row r's cells are cells[rowAt[r] .. rowAt[r] + cols.size()).
    std::vector<Cell> cells;
    std::vector<quint32> rowAt;
    std::string arena;
    std::vector<Cell> boundCells;  // scratch of Update
    std::vector<QVariant> values;
    std::vector<sqlite3_int64> rowids;
    QString table;  // empty when read-only
    bool countKnown = false;
    int pos = 0;             // -1 before the first row, rows.size() after the last
    bool onDeleted = false;  // the current row was just deleted; a move leaves it
    bool noMatch = false;
    Mode mode = Mode::None;
    std::vector<QVariant> buffer;
    std::vector<bool> dirty;
    // Per field, a text assigned as UTF-8 (Field::SetUtf8): a span of the arena; Null otherwise.
    std::vector<Cell> assignedUtf8;

    // While the rest of the rows is unread (inside a transaction, after the first row).
    CachedStatement* pendingSt = nullptr;
    int pendingHandle = -1;
    bool live = false;  // the first row is still read straight from the statement
    bool forwardOnly = false;  // moves only forward; while pending it steps its statement in place
    bool appendOnly = false;   // rows added through it do not join it
    size_t arenaAtAddNew = 0;  // where the bytes of the row being added begin
    int exactWrites = -1;  // whether writes can keep what they bound (-1: not asked yet)
    std::vector<WritePlan> inserts;
    std::vector<WritePlan> updates;

    RecordsetData() = default;
    RecordsetData(const RecordsetData&) = delete;
    RecordsetData& operator=(const RecordsetData&) = delete;
    ~RecordsetData();

    int Size() const { return int(rowAt.size()); }
    bool Updatable() const { return !table.isEmpty(); }
    bool Pending() const { return pendingSt != nullptr; }
    bool Eof() {
        if (!onDeleted && pos >= Size() && Pending()) ReadRest();
        return !onDeleted && (rowAt.empty() || pos >= Size());
    }
    bool Bof() const { return !onDeleted && (rowAt.empty() || pos < 0); }
    bool HasCurrent() const { return !onDeleted && pos >= 0 && pos < Size(); }
    void CancelEdit() { mode = Mode::None; }

    const std::vector<ColumnInfo>& Cols() const { return *columns; }
    int Count() const { return int(columns->size()); }
    int Kind(int i) const { return kinds.empty() ? (*columns)[size_t(i)].type : kinds[size_t(i)]; }
    int IndexOf(const QString& name) const;
    // The value a field shows now: the edit buffer while adding or editing.
    QVariant Current(int index) const;
    // The edit buffer's value of a field, a text assigned as UTF-8 made a QString.
    QVariant Assigned(int index) const;
    // A fresh edit buffer of the field count.
    void ClearAssigned();
    QVariant At(int row, int index) const;
    // One stored value, from the cells or, for a first row still in the statement, from there.
    struct View {
        Cell::Kind kind = Cell::Null;
        qint64 i = 0;
        double f = 0;
        const char* bytes = nullptr;
        int size = 0;
        const QVariant* value = nullptr;
    };
    View ViewAt(int row, int index) const;
    static View ColumnView(sqlite3_stmt* stmt, int i);
    std::shared_ptr<Connection> Conn() const;

    // Appends the current row of a stepped statement, columns from `first` on.
    void TakeRow(sqlite3_stmt* stmt, int first);
    void CopyRow(sqlite3_stmt* stmt, int first);
    // Copies a first row still in the statement into the cells.
    void Materialize();
    void AppendValues(std::vector<QVariant> row);
    void ReplaceValues(int row, std::vector<QVariant> values);
    // Reads the rows still unread and gives the statement back.
    void ReadRest();
    // A forward-only set still on its statement: the next row replaces the current one.
    void StepInPlace();
    // The connection is going away: stop reading with the rows read so far.
    void Detach();
    void SettleKinds();
    // Back to a fresh state, keeping the storage it has grown.
    void Reset();

private:
    void Release();
};

namespace detail {

// Opens a recordset on a prepared statement: inside a transaction only its first row is read at
// once (the rest when the recordset moves on or anything writes), otherwise all of them.
using RecordsetPtr = std::unique_ptr<RecordsetData, RecordsetRelease>;
RecordsetPtr ReadAll(const std::shared_ptr<Connection>& conn, CachedStatement& st,
                                       const QVariantList& params, bool all);

}  // namespace detail
}  // namespace store
