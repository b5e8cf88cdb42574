/*
 * Sets format, range and today's date before it starts forwarding dateChanged as DateChanged, so
 * construction itself emits nothing.
 */
#include "date_picker.h"

namespace ui {

DatePicker::DatePicker(QWidget* parent) : QDateEdit(parent) {
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    setCalendarPopup(true);
    setDateRange(QDate(1753, 1, 1), QDate(9999, 12, 31));
    setDate(QDate::currentDate());
    connect(this, &QDateEdit::dateChanged, this, [this](const QDate&) { emit DateChanged(); });
}

}  // namespace ui
