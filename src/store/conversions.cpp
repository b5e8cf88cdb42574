// The engine's conversions on assignment: typed texts to dates and times, numbers to whole numbers.
#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <limits>

#include "store/database.h"
#include "store/quote.h"
#include "store/store_internal.h"

namespace store {

// Converts values between QVariants, typed text and the text form kept in the database. StoredText
// writes that form and DateFromStored reads it back, falling back on ParseDateTimeText, which also
// serves the conversions of typed text to dates and times. The functions at the end, such as
// ToDate and ToWhole, give a value of the wanted kind or throw an Error with a message for the
// user. Throughout, 1899-12-30 is the date of a value that has just a time, so CanonicalDateTime
// and ToDateTime must agree on it.
Error::Error(const QString& description)
    : std::runtime_error(description.toUtf8().toStdString()), description_(description) {}

namespace detail {

namespace {

QString ShownValue(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return QStringLiteral("Null");
    return QuotedPrefix(StoredText(value));
}

int ToInt(const QString& digits) { return digits.toInt(); }

}  // namespace

// On success at least one of date and time is valid, and callers test which: "2007-5-2" sets the
// date, "8:05" the time, "2007-5-2 8:05" both. On failure both are left invalid, which is why the
// later error paths clear the date again.
bool ParseDateTimeText(const QString& input, QDate* date, QTime* time) {
    // A date with one separator used twice, or the Chinese year-month-day form.
    static const QRegularExpression dateRe(QStringLiteral(
        "^(\\d{4})\\s*(?:([-/.])\\s*(\\d{1,2})\\s*\\2\\s*(\\d{1,2})|年\\s*(\\d{1,2})\\s*月\\s*(\\d{1,2})\\s*(日?))"));
    static const QRegularExpression timeRe(
        QStringLiteral("^(上午|下午)?\\s*(\\d{1,2})\\s*:\\s*(\\d{1,2})(?:\\s*:\\s*(\\d{1,2}))?\\s*"
                       "(AM|PM|A\\.M\\.|P\\.M\\.|上午|下午)?$"),
        QRegularExpression::CaseInsensitiveOption);

    *date = QDate();
    *time = QTime();
    const QString text = input.trimmed();
    if (text.isEmpty()) return false;

    QString rest = text;
    const QRegularExpressionMatch dm = dateRe.match(text);
    if (dm.hasMatch()) {
        const int year = ToInt(dm.captured(1));
        // The separator group is filled only in the first form, so an empty one means the
        // year-month-day characters matched and the numbers are in groups 5 and 6.
        const bool chinese = dm.captured(2).isEmpty();
        const int month = ToInt(dm.captured(chinese ? 5 : 3));
        const int day = ToInt(dm.captured(chinese ? 6 : 4));
        QDate d(year, month, day);
        // The pattern counts digits but knows no calendar; "2007-2-30" is refused here.
        if (!d.isValid()) return false;
        const int end = int(dm.capturedEnd(0));
        // "2007-5-228:05" is no date followed by a time: a blank (or 日) must part them.
        if (end < text.size() && !text.at(end).isSpace() && !(chinese && !dm.captured(7).isEmpty()))
            return false;
        *date = d;
        rest = text.mid(end).trimmed();
        if (rest.isEmpty()) return true;
    }

    // Without a date in front, rest is still the whole text, so a time alone and a time after a
    // date take the same path.
    const QRegularExpressionMatch tm = timeRe.match(rest);
    if (!tm.hasMatch()) {
        *date = QDate();
        return false;
    }
    int hour = ToInt(tm.captured(2));
    const int minute = ToInt(tm.captured(3));
    const int second = tm.captured(4).isEmpty() ? 0 : ToInt(tm.captured(4));
    const QString before = tm.captured(1);
    const QString after = tm.captured(5).toUpper();
    // A marker may stand before or after the time, not both: "上午 8:05 AM" is refused even though
    // the two agree.
    if (!before.isEmpty() && !after.isEmpty()) {
        *date = QDate();
        return false;
    }
    const QString marker = before.isEmpty() ? after : before;
    // With a marker the hour is on the 12-hour clock: "下午 3:05" gives 15:05, "12:05 AM" gives
    // 0:05, "12:05 PM" stays 12:05, and "13:05 PM" is refused.
    if (!marker.isEmpty()) {
        const bool pm = marker.startsWith(QLatin1Char('P')) || marker == QStringLiteral("下午");
        if (hour < 1 || hour > 12) {
            *date = QDate();
            return false;
        }
        if (pm && hour < 12) hour += 12;
        if (!pm && hour == 12) hour = 0;
    }
    QTime t(hour, minute, second);
    // Catches what the pattern lets through, such as 24:00 or 8:60.
    if (!t.isValid()) {
        *date = QDate();
        return false;
    }
    *time = t;
    return true;
}

namespace {

// Every date parameter of every query passes here, so no format parsing.
void PutDigits(char16_t* out, int value, int n) {
    for (int i = n - 1; i >= 0; --i, value /= 10) out[i] = char16_t(u'0' + value % 10);
}

QString DateText(const QDate& d) {
    // Four digits hold the years 1 to 9999. Anything else goes to Qt, which gives an empty text
    // for an invalid date.
    if (!d.isValid() || d.year() < 1 || d.year() > 9999) return d.toString(QStringLiteral("yyyy-MM-dd"));
    char16_t buf[10] = {0, 0, 0, 0, u'-', 0, 0, u'-', 0, 0};
    int y = 0, m = 0, day = 0;
    d.getDate(&y, &m, &day);
    PutDigits(buf, y, 4);
    PutDigits(buf + 5, m, 2);
    PutDigits(buf + 8, day, 2);
    return QString(reinterpret_cast<const QChar*>(buf), 10);
}

QString TimeText(const QTime& t) {
    if (!t.isValid()) return QString();
    char16_t buf[8] = {0, 0, u':', 0, 0, u':', 0, 0};
    PutDigits(buf, t.hour(), 2);
    PutDigits(buf + 3, t.minute(), 2);
    PutDigits(buf + 6, t.second(), 2);
    return QString(reinterpret_cast<const QChar*>(buf), 8);
}

}  // namespace

// Reduces a QDateTime to the part that carries meaning: 1899-12-30 08:05 becomes the time 08:05,
// and 2007-05-02 00:00 becomes the date. Other values come back unchanged.
QVariant CanonicalDateTime(const QVariant& value) {
    if (value.typeId() != QMetaType::QDateTime) return value;
    const QDateTime dt = value.toDateTime();
    if (!dt.isValid()) return value;
    static const QDate kDayZero(1899, 12, 30);
    // Tested before midnight, so 1899-12-30 00:00 becomes the time 00:00 and not a date.
    if (dt.date() == kDayZero) return dt.time();
    const QTime t = dt.time();
    // Milliseconds are not looked at, in line with the stored form, which ends at whole seconds.
    if (t.hour() == 0 && t.minute() == 0 && t.second() == 0) return dt.date();
    return value;
}

QString StoredText(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::QDate:
        return DateText(value.toDate());
    case QMetaType::QTime:
        return TimeText(value.toTime());
    case QMetaType::QDateTime: {
        const QVariant canonical = CanonicalDateTime(value);
        // A reduced value is now a QDate or QTime, so this recursion goes one level deep.
        if (canonical.typeId() != QMetaType::QDateTime) return StoredText(canonical);
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid()) return QString();
        return DateText(dt.date()) + QLatin1Char(' ') + TimeText(dt.time());
    }
    case QMetaType::Double:
    case QMetaType::Float:
        // Gives the fewest digits that read back as the same double, so 0.1 is "0.1". A float is
        // widened first, and 0.1f shows as 0.10000000149011612.
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return value.toString();
    }
}

namespace {

// Digits of bytes [at, at+n) as a number, or -1.
int Digits(const char* s, int at, int n) {
    int v = 0;
    for (int i = at; i < at + n; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

// Needs 10 readable bytes from at; FromStoredForm checks the size beforehand. An impossible day
// such as 2007-02-30 gives an invalid QDate, like a wrong character does.
QDate StoredDate(const char* s, int at) {
    if (s[at + 4] != '-' || s[at + 7] != '-') return QDate();
    const int y = Digits(s, at, 4), m = Digits(s, at + 5, 2), d = Digits(s, at + 8, 2);
    return (y < 0 || m < 0 || d < 0) ? QDate() : QDate(y, m, d);
}

QTime StoredTime(const char* s, int at) {
    if (s[at + 2] != ':' || s[at + 5] != ':') return QTime();
    const int h = Digits(s, at, 2), m = Digits(s, at + 3, 2), sec = Digits(s, at + 6, 2);
    return (h < 0 || m < 0 || sec < 0) ? QTime() : QTime(h, m, sec);
}

// The three stored forms, read without format parsing since dates are read often.
bool FromStoredForm(const char* bytes, int size, QVariant* out) {
    // The length picks the form: 10 for "2007-05-02", 8 for "08:05:00", 19 for both with a blank
    // at byte 10 and the time from byte 11. On false, out is not written.
    if (size == 10) {
        const QDate d = StoredDate(bytes, 0);
        if (!d.isValid()) return false;
        *out = d;
    } else if (size == 8) {
        const QTime t = StoredTime(bytes, 0);
        if (!t.isValid()) return false;
        *out = t;
    } else if (size == 19 && bytes[10] == ' ') {
        const QDate d = StoredDate(bytes, 0);
        const QTime t = StoredTime(bytes, 11);
        if (!d.isValid() || !t.isValid()) return false;
        *out = CanonicalDateTime(QDateTime(d, t));
    } else {
        return false;
    }
    return true;
}

}  // namespace

// The usual stored text is read straight from the bytes; a QString is made only when that fails.
QVariant DateFromStored(const char* bytes, int size) {
    QVariant v;
    if (FromStoredForm(bytes, size, &v)) return v;
    return DateFromStored(QString::fromUtf8(bytes, size));
}

// Does not fail: a text that cannot be read as a date or time is returned as it is, and the caller
// can tell by the variant's type.
QVariant DateFromStored(const QString& text) {
    // 19 is both the longest stored form and the size of the buffer, so longer texts go directly
    // to the parser.
    if (text.size() <= 19) {
        char bytes[19];
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text.at(i).unicode();
            bytes[i] = c < 0x80 ? char(c) : '\x01';  // no stored form holds anything else
        }
        QVariant v;
        if (FromStoredForm(bytes, int(text.size()), &v)) return v;
    }
    // Written by other means: take any form the assignment would accept.
    QDate d;
    QTime t;
    if (ParseDateTimeText(text, &d, &t)) {
        // "2007/5/2 0:00" therefore comes back as a plain date, just as its stored form would.
        if (d.isValid() && t.isValid()) return CanonicalDateTime(QDateTime(d, t));
        if (d.isValid()) return d;
        return t;
    }
    return text;
}

bool IsDateLike(const QVariant& value) {
    const int id = value.typeId();
    return id == QMetaType::QDate || id == QMetaType::QTime || id == QMetaType::QDateTime;
}

bool IsNumberLike(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Returns false, leaving out alone, for dates, invalid values and blank text; an empty string is
// not taken as 0.
bool ToNumber(const QVariant& value, double* out) {
    if (IsNumberLike(value)) {
        *out = value.typeId() == QMetaType::Bool ? (value.toBool() ? 1.0 : 0.0) : value.toDouble();
        return true;
    }
    if (value.typeId() != QMetaType::QString) return false;
    const QString text = value.toString().trimmed();
    if (text.isEmpty()) return false;
    bool ok = false;
    const double d = text.toDouble(&ok);  // C locale: a dot, never a comma
    if (!ok) return false;
    // toDouble takes "inf" and "nan", which no one types as a number.
    if (!std::isfinite(d) && !text.contains(QLatin1Char('e'), Qt::CaseInsensitive)) return false;
    *out = d;
    return true;
}

}  // namespace detail

using detail::ParseDateTimeText;
using detail::ShownValue;
using detail::IsNumberLike;

namespace {

// Declared noreturn, so the conversions below can end with this call and need no return value
// after it.
[[noreturn]] void Mismatch(const QVariant& value, const QString& what) {
    throw Error(QStringLiteral("类型不匹配：“%1”不是%2。").arg(ShownValue(value), what));
}

[[noreturn]] void NullUse() { throw Error(QStringLiteral("无效使用 Null：没有值可以转换。")); }

}  // namespace

// A date with a time loses the time. A text must contain a date: "8:05" parses, but ends in the
// mismatch error, as does a QDate that is itself invalid.
QDate ToDate(const QVariant& value) {
    if (!value.isValid()) NullUse();
    switch (value.typeId()) {
    case QMetaType::QDate:
        if (value.toDate().isValid()) return value.toDate();
        break;
    case QMetaType::QDateTime:
        if (value.toDateTime().isValid()) return value.toDateTime().date();
        break;
    case QMetaType::QString: {
        QDate d;
        QTime t;
        if (ParseDateTimeText(value.toString(), &d, &t) && d.isValid()) return d;
        break;
    }
    default:
        break;
    }
    Mismatch(value, QStringLiteral("日期"));
}

// The counterpart of ToDate: a date alone is refused here, while TimeOfDay reads it as midnight.
QTime ToTime(const QVariant& value) {
    if (!value.isValid()) NullUse();
    switch (value.typeId()) {
    case QMetaType::QTime:
        if (value.toTime().isValid()) return value.toTime();
        break;
    case QMetaType::QDateTime:
        if (value.toDateTime().isValid()) return value.toDateTime().time();
        break;
    case QMetaType::QString: {
        QDate d;
        QTime t;
        if (ParseDateTimeText(value.toString(), &d, &t) && t.isValid()) return t;
        break;
    }
    default:
        break;
    }
    Mismatch(value, QStringLiteral("时间"));
}

// Gives "2007-5-2 8:05" as 8:05 and "2007-5-2" as 0:00. Whatever is not settled here goes to
// ToTime, which converts it or throws.
QTime TimeOfDay(const QVariant& value) {
    if (value.typeId() == QMetaType::QDate && value.toDate().isValid()) return QTime(0, 0);
    if (value.typeId() == QMetaType::QString) {
        QDate d;
        QTime t;
        if (ParseDateTimeText(value.toString(), &d, &t)) {
            if (t.isValid()) return t;
            if (d.isValid()) return QTime(0, 0);
        }
    }
    return ToTime(value);
}

// Fills in the missing half: "8:05" becomes 1899-12-30 08:05 and "2007-5-2" becomes that day at
// midnight. CanonicalDateTime undoes both.
QDateTime ToDateTime(const QVariant& value) {
    if (!value.isValid()) NullUse();
    // The engine's day zero carries a time of day that has no date.
    static const QDate kDayZero(1899, 12, 30);
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        if (value.toDateTime().isValid()) return value.toDateTime();
        break;
    case QMetaType::QDate:
        if (value.toDate().isValid()) return QDateTime(value.toDate(), QTime(0, 0));
        break;
    case QMetaType::QTime:
        if (value.toTime().isValid()) return QDateTime(kDayZero, value.toTime());
        break;
    case QMetaType::QString: {
        QDate d;
        QTime t;
        if (ParseDateTimeText(value.toString(), &d, &t))
            return QDateTime(d.isValid() ? d : kDayZero, t.isValid() ? t : QTime(0, 0));
        break;
    }
    default:
        break;
    }
    Mismatch(value, QStringLiteral("日期或时间"));
}

// Integer types skip the double at the end, which holds whole numbers exactly only up to 2^53.
qint64 ToWhole(const QVariant& value) {
    if (!value.isValid()) NullUse();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULongLong: {
        const qulonglong u = value.toULongLong();
        if (u > qulonglong(std::numeric_limits<qint64>::max()))
            throw Error(QStringLiteral("溢出：%1 超出整数的范围。").arg(u));
        return qint64(u);
    }
    case QMetaType::QString: {
        bool ok = false;
        // Tried before the double for the same reason: "9007199254740993" stays exact, where a
        // double would give ...992. "2.5" fails here and is rounded below to 2.
        const qint64 whole = value.toString().trimmed().toLongLong(&ok);
        if (ok) return whole;
        break;
    }
    default:
        // Of the number types just Double and Float get this far; a date, for example, is refused.
        if (!IsNumberLike(value)) Mismatch(value, QStringLiteral("数值"));
        break;
    }
    double d = 0;
    if (!detail::ToNumber(value, &d)) Mismatch(value, QStringLiteral("数值"));
    // nearbyint rounds in the default mode, to nearest with halves to even: 2.5 -> 2, 3.5 -> 4.
    const double r = std::nearbyint(d);
    // The upper bound is 2^63 itself, tested with >=, because the largest qint64 has no exact
    // double. The lower bound -2^63 does fit and passes. Infinity and NaN stop at isfinite, before
    // a cast that would be undefined for them.
    if (!std::isfinite(r) || r >= 9223372036854775808.0 || r < -9223372036854775808.0)
        throw Error(QStringLiteral("溢出：%1 超出整数的范围。").arg(ShownValue(value)));
    return qint64(r);
}

}  // namespace store
