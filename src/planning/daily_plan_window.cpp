#include "daily_plan_window.h"

FormMRJH::FormMRJH(const QDate& mainDate, QWidget* parent)
    : ui::Form(parent), DTP1(new ui::DatePicker(this)), mainDate_(mainDate) {}
