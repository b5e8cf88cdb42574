// The week-name window: a name for each span of days.
#pragma once

#include "components/forms.h"

class FormMZMM : public ui::Form {
    Q_OBJECT
public:
    explicit FormMZMM(QWidget* parent = nullptr);
};
