// The time-block window: the day's numbered time blocks.
#pragma once

#include "components/forms.h"

class FormSJHF : public ui::Form {
    Q_OBJECT
public:
    explicit FormSJHF(QWidget* parent = nullptr);

};
