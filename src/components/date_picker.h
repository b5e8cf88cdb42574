// The date picker: a date edit with a calendar pop-up, showing yyyy-MM-dd.
#pragma once

#include <QDate>
#include <QDateEdit>

namespace ui {

class DatePicker : public QDateEdit {
    Q_OBJECT
public:
    explicit DatePicker(QWidget* parent = nullptr);
    QDate Value() const { return date(); }
    // Raises DateChanged when the date differs.
    void SetValue(const QDate& d) { setDate(d); }

signals:
    void DateChanged();
};

}  // namespace ui
