// The daily plan window: one date's plans, block by block.
#pragma once

#include <QDate>

#include "components/date_picker.h"
#include "components/forms.h"

class FormMRJH : public ui::Form {
    Q_OBJECT
public:
    // mainDate: the main window's date, which the load gives the picker.
    explicit FormMRJH(const QDate& mainDate, QWidget* parent = nullptr);
    ui::DatePicker* DTP1 = nullptr;

private:
    QDate mainDate_;
};
