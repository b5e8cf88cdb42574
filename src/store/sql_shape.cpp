// Reading just enough of a statement to know whether a recordset on it can write back,
// and the engine's kinds behind declared column types.
#include <QRegularExpression>
#include <QSet>
#include <vector>

#include "store/database.h"
#include "store/store_internal.h"

namespace store::detail {

namespace {

// Quoted holds names in double quotes, backticks or brackets, while String is only for
// single-quoted text, so IsName can accept the first and refuse the second.
enum class Tok { Word, Quoted, String, Number, Punct };

// start and end are offsets into the original statement, end being one past the last character.
// text keeps any quotes, so it can be written back into SQL unchanged.
struct Token {
    Tok kind;
    QString text;
    int start;
    int end;
    int depth;
    // Keyword tests go through here. A quoted name yields an empty string, so a column written as
    // [Group] or "from" can't be mistaken for a keyword.
    QString Upper() const { return kind == Tok::Word ? text.toUpper() : QString(); }
};

bool IsWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

// Comments and white space give no token, yet offsets still refer to the full text. Doubled quotes
// inside a quoted run stay in one token, and an unclosed comment or quote runs to the end of the
// statement.
std::vector<Token> Tokenize(const QString& sql) {
    std::vector<Token> out;
    const int n = int(sql.size());
    int depth = 0;
    int i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            while (i < n && sql.at(i) != QLatin1Char('\n')) ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const int close = int(sql.indexOf(QStringLiteral("*/"), i + 2));
            i = close < 0 ? n : close + 2;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') ||
                   c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            int j = i + 1;
            while (j < n) {
                if (sql.at(j) == close) {
                    // A doubled closing quote stands for one quote inside the text, so 'it''s' is
                    // one token. Brackets have no such form and end at the first ].
                    if (close != QLatin1Char(']') && j + 1 < n && sql.at(j + 1) == close) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            const int end = j < n ? j + 1 : n;
            out.push_back({c == QLatin1Char('\'') ? Tok::String : Tok::Quoted, sql.mid(i, end - i), i, end,
                           depth});
            i = end;
        } else if (c.isDigit()) {
            // Digits are tested before words because IsWordChar accepts digits too. Letters and
            // points are taken along, so 1.5 and 0x1F are each one token.
            int j = i;
            while (j < n && (IsWordChar(sql.at(j)) || sql.at(j) == QLatin1Char('.'))) ++j;
            out.push_back({Tok::Number, sql.mid(i, j - i), i, j, depth});
            i = j;
        } else if (IsWordChar(c)) {
            int j = i;
            while (j < n && IsWordChar(sql.at(j))) ++j;
            out.push_back({Tok::Word, sql.mid(i, j - i), i, j, depth});
            i = j;
        } else {
            // Depth falls before a closing parenthesis is stored and rises after an opening one.
            // Both therefore carry the depth outside them: in a(b), only b is at depth 1.
            if (c == QLatin1Char(')')) --depth;
            out.push_back({Tok::Punct, QString(c), i, i + 1, depth});
            if (c == QLatin1Char('(')) ++depth;
            ++i;
        }
    }
    return out;
}

QString Unquote(const QString& name) {
    if (name.size() >= 2) {
        const QChar a = name.front();
        if (a == QLatin1Char('"') || a == QLatin1Char('`') || a == QLatin1Char('['))
            return name.mid(1, name.size() - 2);
    }
    return name;
}

bool IsName(const Token& t) { return t.kind == Tok::Word || t.kind == Tok::Quoted; }

}  // namespace

// Works on depth 0 alone, so subqueries and function arguments don't affect the result. For
// "SELECT a FROM main.T AS x WHERE b = 1" it gives table T, qualifier x and insertAt 6. On false,
// out is left untouched.
bool AnalyzeSingleTable(const QString& sql, SingleTable* out) {
    std::vector<Token> top;
    for (const Token& t : Tokenize(sql))
        if (t.depth == 0) top.push_back(t);
    // The shortest accepted form has four tokens: SELECT, a column, FROM and a name. A statement
    // opening with WITH fails here as well.
    if (top.size() < 4 || top[0].Upper() != QStringLiteral("SELECT")) return false;

    size_t i = 1;
    int insertAt = top[0].end;
    if (top[1].Upper() == QStringLiteral("DISTINCT")) return false;
    if (top[1].Upper() == QStringLiteral("ALL")) {
        // Text inserted into the column list has to follow ALL, so "SELECT ALL a" gives 10 instead
        // of 6.
        insertAt = top[1].end;
        ++i;
    }
    static const QSet<QString> kNotOneTable = {
        QStringLiteral("GROUP"), QStringLiteral("HAVING"),    QStringLiteral("UNION"),
        QStringLiteral("EXCEPT"), QStringLiteral("INTERSECT"), QStringLiteral("JOIN"),
        QStringLiteral("WINDOW"), QStringLiteral("VALUES")};
    // Zero can mean "not found" because token 0 is SELECT and the search starts later.
    size_t from = 0;
    // The loop runs on past FROM, since GROUP or UNION can follow a WHERE. Only the first FROM
    // counts, so one in a later IS DISTINCT FROM doesn't replace it.
    for (size_t k = i; k < top.size(); ++k) {
        const QString u = top[k].Upper();
        if (kNotOneTable.contains(u)) return false;
        if (from == 0 && u == QStringLiteral("FROM")) from = k;
    }
    if (from == 0) return false;

    static const QSet<QString> kClauseEnd = {QStringLiteral("WHERE"), QStringLiteral("ORDER"),
                                             QStringLiteral("LIMIT")};
    std::vector<Token> clause;
    for (size_t k = from + 1; k < top.size(); ++k) {
        if (kClauseEnd.contains(top[k].Upper()) || top[k].text == QStringLiteral(";")) break;
        clause.push_back(top[k]);
    }
    // name | schema.name, then an optional [AS] alias; nothing else (no comma, no parenthesis).
    size_t k = 0;
    if (k >= clause.size() || !IsName(clause[k])) return false;
    QString written = clause[k].text;
    QString table = Unquote(clause[k].text);
    ++k;
    if (k + 1 < clause.size() && clause[k].text == QStringLiteral(".") && IsName(clause[k + 1])) {
        // A schema other than main, in any letter case and quoted or not, is refused.
        if (Unquote(written).compare(QStringLiteral("main"), Qt::CaseInsensitive) != 0) return false;
        written += QLatin1Char('.') + clause[k + 1].text;
        table = Unquote(clause[k + 1].text);
        k += 2;
    }
    // Without an alias, rowid is qualified by the name as written, quotes and schema included. An
    // alias replaces it below, because SQLite no longer accepts the table's own name once it has
    // one.
    QString qualifier = written;
    if (k < clause.size() && clause[k].Upper() == QStringLiteral("AS")) ++k;
    if (k < clause.size()) {
        if (!IsName(clause[k])) return false;
        const QString u = clause[k].Upper();
        // INDEXED BY and NOT INDEXED may follow a table name, and their first word would otherwise
        // be taken for an alias.
        if (u == QStringLiteral("INDEXED") || u == QStringLiteral("NOT")) return false;
        qualifier = clause[k].text;
        ++k;
    }
    // Leftover tokens mean a second table after a comma, a function's parenthesis or something
    // else not understood.
    if (k != clause.size()) return false;
    out->qualifier = qualifier;
    out->table = table;
    out->insertAt = insertAt;
    return true;
}

// The first word is looked up in the sets, then the whole text is searched for fragments. size is
// nonzero only for dbText: VARCHAR(50) gives 50, DECIMAL(10,2) gives dbDouble and 0.
int KindFromDeclared(const QString& declared, int* size) {
    *size = 0;
    const QString u = declared.trimmed().toUpper();
    if (u.isEmpty()) return 0;
    static const QRegularExpression widthRe(QStringLiteral("\\(\\s*(\\d+)"));
    const QRegularExpressionMatch wm = widthRe.match(u);
    // Only the first number in the parenthesis is read; toInt gives 0 if it overflows.
    const int width = wm.hasMatch() ? wm.captured(1).toInt() : 0;
    static const QRegularExpression wordRe(QStringLiteral("^[A-Z_0-9]+"));
    // The word stops at a space or parenthesis, so "LONG TEXT" splits into LONG and TEXT.
    const QString first = wordRe.match(u).captured(0);
    const QString second = u.mid(first.size()).trimmed();

    static const QSet<QString> memo = {QStringLiteral("MEMO"), QStringLiteral("LONGTEXT"), QStringLiteral("CLOB"),
                                       QStringLiteral("NTEXT"), QStringLiteral("MEDIUMTEXT")};
    static const QSet<QString> yesno = {QStringLiteral("YESNO"), QStringLiteral("BOOLEAN"), QStringLiteral("BOOL"),
                                        QStringLiteral("BIT"), QStringLiteral("LOGICAL")};
    static const QSet<QString> byte = {QStringLiteral("BYTE"), QStringLiteral("TINYINT"), QStringLiteral("INTEGER1")};
    static const QSet<QString> shorts = {QStringLiteral("SHORT"), QStringLiteral("SMALLINT"),
                                         QStringLiteral("INTEGER2"), QStringLiteral("INT2")};
    // INTEGER and INT belong here and become dbLong; dbInteger is kept for the short types above.
    static const QSet<QString> longs = {QStringLiteral("LONG"),      QStringLiteral("INTEGER"),
                                        QStringLiteral("INT"),       QStringLiteral("INTEGER4"),
                                        QStringLiteral("INT4"),      QStringLiteral("BIGINT"),
                                        QStringLiteral("COUNTER"),   QStringLiteral("AUTOINCREMENT"),
                                        QStringLiteral("MEDIUMINT")};
    static const QSet<QString> currency = {QStringLiteral("CURRENCY"), QStringLiteral("MONEY")};
    static const QSet<QString> single = {QStringLiteral("SINGLE"), QStringLiteral("FLOAT4")};
    static const QSet<QString> dbl = {QStringLiteral("DOUBLE"),  QStringLiteral("FLOAT"),
                                      QStringLiteral("FLOAT8"),  QStringLiteral("REAL"),
                                      QStringLiteral("NUMERIC"), QStringLiteral("DECIMAL"),
                                      QStringLiteral("NUMBER")};
    static const QSet<QString> date = {QStringLiteral("DATETIME"), QStringLiteral("DATE"), QStringLiteral("TIME"),
                                       QStringLiteral("TIMESTAMP")};
    static const QSet<QString> binary = {QStringLiteral("BINARY"), QStringLiteral("VARBINARY")};
    static const QSet<QString> blob = {QStringLiteral("BLOB"), QStringLiteral("LONGBINARY"),
                                       QStringLiteral("OLEOBJECT"), QStringLiteral("IMAGE"),
                                       QStringLiteral("GENERAL")};
    static const QSet<QString> text = {QStringLiteral("TEXT"),      QStringLiteral("CHAR"),
                                       QStringLiteral("VARCHAR"),   QStringLiteral("NVARCHAR"),
                                       QStringLiteral("NCHAR"),     QStringLiteral("STRING"),
                                       QStringLiteral("CHARACTER"), QStringLiteral("ALPHANUMERIC")};

    if (memo.contains(first)) return dbMemo;
    // Must precede the longs test, which would claim LONG by its first word.
    if (first == QStringLiteral("LONG") && second.startsWith(QStringLiteral("TEXT"))) return dbMemo;
    if (yesno.contains(first)) return dbBoolean;
    if (byte.contains(first)) return dbByte;
    if (shorts.contains(first)) return dbInteger;
    if (longs.contains(first)) return dbLong;
    if (currency.contains(first)) return dbCurrency;
    if (single.contains(first)) return dbSingle;
    if (dbl.contains(first)) return dbDouble;
    if (date.contains(first)) return dbDate;
    if (binary.contains(first)) return 9;
    if (blob.contains(first)) return 11;
    if (text.contains(first)) {
        *size = width;
        return dbText;
    }
    // Anything else by SQLite's own affinity rules.
    if (u.contains(QStringLiteral("INT"))) return dbLong;
    // INT has been tested before this, as in SQLite, so a type containing both INT and CHAR is a
    // dbLong. "NATIVE CHARACTER(70)" arrives here and becomes text of width 70.
    if (u.contains(QStringLiteral("CHAR")) || u.contains(QStringLiteral("CLOB")) ||
        u.contains(QStringLiteral("TEXT"))) {
        *size = width;
        return dbText;
    }
    if (u.contains(QStringLiteral("BLOB"))) return 11;
    return dbDouble;
}

// Inner double quotes are doubled, so a"b becomes "a""b", which Tokenize reads as a single name.
QString QuoteIdent(const QString& name) {
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

}  // namespace store::detail
