// Pieces shared by the store's source files; not part of the layer's interface.
#pragma once

#include <QDate>
#include <QString>
#include <QTime>
#include <QVariant>

namespace store::detail {

// Splits a typed date and/or time text. Either part may be missing; false when the text
// is neither a date nor a time (or names an impossible one, such as 2007-2-30).
bool ParseDateTimeText(const QString& text, QDate* date, QTime* time);

// The engine holds a date and time as one number, so a date at midnight is a date alone and a
// time on the engine's day zero (1899-12-30) is a time alone: QDateTime values of those two
// kinds become QDate or QTime, everything else is returned as it is.
QVariant CanonicalDateTime(const QVariant& value);

// The stored form of a value (date/time values in their canonical kind): yyyy-MM-dd, HH:mm:ss, yyyy-MM-dd HH:mm:ss, numbers in decimal.
QString StoredText(const QVariant& value);

// Reads a stored date/time text back as QDate, QTime or QDateTime; other texts stay texts.
QVariant DateFromStored(const QString& text);
// The same from SQLite's UTF-8, the stored forms read straight from the bytes.
QVariant DateFromStored(const char* bytes, int size);

// Numeric text or number as a double; false when it is not one.
bool ToNumber(const QVariant& value, double* out);

bool IsDateLike(const QVariant& value);
bool IsNumberLike(const QVariant& value);

// Shape of a SELECT that reads one table with no join, grouping or DISTINCT.
struct SingleTable {
    QString qualifier;  // the table's name or alias as written, to qualify rowid
    QString table;      // the table's name without quotes
    int insertAt = 0;   // text position right after the SELECT keyword
};
bool AnalyzeSingleTable(const QString& sql, SingleTable* out);

// Engine type code and text width from a declared column type; 0 when nothing is declared.
int KindFromDeclared(const QString& declared, int* size);

QString QuoteIdent(const QString& name);

}  // namespace store::detail
