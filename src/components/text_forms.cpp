/*
 * Turns dates, times and numbers into the text the windows show, reads the leading number back out
 * of typed text, and maps font families the machine lacks to installed ones. GeneralForm picks a
 * form by the value's type and hands dates and numbers to ShortDate and NumberText. The font
 * functions share one static map that InstallFontSubstitutions fills, so it has to run before
 * ScreenFont or InstallDefaultFont can use a mapped family; until then the requested name passes
 * through unchanged.
 */
#include "text_forms.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QStringList>
#include <cmath>

namespace ui {

QString DateKey(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }
QString ShortDate(const QDate& d) { return d.toString(QStringLiteral("yyyy-M-d")); }
QString LongDate(const QDate& d) {
    return QStringLiteral("%1年%2月%3日").arg(d.year()).arg(d.month()).arg(d.day());
}
QString ShortTime(const QTime& t) {
    // Digit by digit: the main window writes one for each end of every time block, and a
    // format string is parsed anew at each call.
    if (!t.isValid()) return QString();
    // Tens and units are split apart, so 8:05 gives 0, 8, colon, 0, 5, always five characters;
    // seconds are dropped.
    const char16_t text[] = {char16_t(u'0' + t.hour() / 10), char16_t(u'0' + t.hour() % 10), u':',
                             char16_t(u'0' + t.minute() / 10), char16_t(u'0' + t.minute() % 10)};
    return QString(reinterpret_cast<const QChar*>(text), 5);
}

QString WeekdayText(const QDate& d) {
    static const char16_t* names[] = {u"星期一", u"星期二", u"星期三", u"星期四",
                                      u"星期五", u"星期六", u"星期日"};
    if (!d.isValid()) return QString();
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, hence the minus one. An invalid date gives
    // 0 and would index before the table, so it has to be turned away first.
    return QString::fromUtf16(names[d.dayOfWeek() - 1]);
}

QString NumberText(double value) {
    if (std::isnan(value)) return QString();
    // Whole values below 1e15 go through an integer, so 1200000 is not written with an exponent.
    // The rest get 15 significant digits, which hides binary noise: 0.1 + 0.2 reads 0.3.
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        return QString::number(static_cast<qint64>(value));
    }
    return QString::number(value, 'g', 15);
}

QString GeneralForm(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::QDate:
            return ShortDate(value.toDate());
        case QMetaType::QTime:
            return value.toTime().toString(QStringLiteral("H:mm:ss"));
        case QMetaType::QDateTime: {
            QDateTime dt = value.toDateTime();
            // Midnight counts as no time given, so the date stands alone.
            if (dt.time() == QTime(0, 0)) return ShortDate(dt.date());
            return ShortDate(dt.date()) + ' ' + dt.time().toString(QStringLiteral("H:mm:ss"));
        }
        case QMetaType::Double:
        case QMetaType::Float:
            return NumberText(value.toDouble());
        case QMetaType::Bool:
            return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        default:
            return value.toString();
    }
}

double LeadingValue(const QString& text) {
    int i = 0;
    const int n = text.size();
    while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
    int start = i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    int digits = 0;
    while (i < n && text[i].isDigit() && text[i].unicode() < 128) ++i, ++digits;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && text[i].isDigit() && text[i].unicode() < 128) ++i, ++digits;
    }
    // A sign or a point without a digit is no number.
    if (digits == 0) return 0.0;
    bool ok = false;
    double v = text.mid(start, i - start).toDouble(&ok);
    return ok ? v : 0.0;
}

QString TimeBlockText(const QTime& start, const QTime& end, const QString& sep,
                      const QString& name) {
    return ShortTime(start) + '-' + ShortTime(end) + sep + name;
}

namespace {
// Program's family name -> installed family, for the names this machine lacks.
QHash<QString, QString>& ScreenFamilies() {
    static QHash<QString, QString> map;
    return map;
}
}  // namespace

void InstallFontSubstitutions() {
    const QStringList families = QFontDatabase::families();
    auto pick = [&](const QStringList& wanted) -> QStringList {
        QStringList found;
        // The outer loop runs over the wanted names, so the result keeps their order of
        // preference.
        for (const QString& w : wanted)
            for (const QString& f : families)
                if (f.compare(w, Qt::CaseInsensitive) == 0) found << f;
        return found;
    };
    const QStringList song = pick({"AR PL UMing CN", "AR PL UMing TW", "WenQuanYi Zen Hei"});
    const QStringList hei = pick({"WenQuanYi Zen Hei", "AR PL UMing CN"});
    const QStringList kai = pick({"AR PL UKai CN", "AR PL UKai TW", "AR PL UMing CN"});
    auto substitute = [&](const QString& name, const QStringList& installed) {
        if (installed.isEmpty()) return;
        QFont::insertSubstitutions(name, installed);
        // A family that is installed stays out of the map, so ScreenFamily returns it as it is.
        if (!families.contains(name)) ScreenFamilies().insert(name, installed.first());
    };
    substitute(QStringLiteral("宋体"), song);
    substitute(QStringLiteral("SimSun"), song);
    substitute(QStringLiteral("黑体"), hei);
    substitute(QStringLiteral("楷体_GB2312"), kai);
    substitute(QStringLiteral("楷体"), kai);
}

QString ScreenFamily(const QString& family) { return ScreenFamilies().value(family, family); }

QFont ScreenFont(const QString& family, double points, bool bold) {
    QFont font(ScreenFamily(family));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

void InstallDefaultFont() {
    QApplication::setFont(ScreenFont(QStringLiteral("宋体"), 9));
}

}  // namespace ui
