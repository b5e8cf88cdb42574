// The system's text forms of dates, times and numbers (a Simplified-Chinese desktop).
#pragma once

#include <QDate>
#include <QDateTime>
#include <QFont>
#include <QString>
#include <QTime>
#include <QVariant>

namespace ui {

QString DateKey(const QDate& d);      // yyyy-MM-dd
QString ShortDate(const QDate& d);    // yyyy-M-d
QString LongDate(const QDate& d);     // yyyy年M月d日
QString ShortTime(const QTime& t);    // HH:mm
QString WeekdayText(const QDate& d);  // 星期日 ... 星期六
// The general date and time form: short date, a blank, H:mm:ss; the date alone for a date,
// the time alone for a time of day. Other values as the system writes them.
QString GeneralForm(const QVariant& value);
QString NumberText(double value);     // no trailing zeros
// The leading numeric value of a text: blanks skipped, sign, digits, decimal point; 0 if none.
double LeadingValue(const QString& text);
// A time block's start and end as HH:mm-HH:mm, the separator, then the block name.
QString TimeBlockText(const QTime& start, const QTime& end, const QString& sep,
                      const QString& name);

// The fonts the windows ask for by name (宋体, 黑体, 楷体_GB2312) mapped to installed ones.
void InstallFontSubstitutions();
// The font of every control that sets none: 宋体 9 pt, as a Simplified-Chinese desktop gives.
void InstallDefaultFont();
// The family to put in a QFont for a family the program names: the name itself when it is
// installed (or nothing was mapped), else the installed family it was mapped to. A QFont of a
// missing family makes Qt search fontconfig's fallbacks for each script before it tries the
// substitutes, which costs more than the rest of a window's first paint. Names stored in files
// (grid formats, exports) keep the program's own name.
QString ScreenFamily(const QString& family);
// A font of that family for the screen, in points.
QFont ScreenFont(const QString& family, double points, bool bold = false);

}  // namespace ui
