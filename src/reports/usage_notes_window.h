// The usage notes window.
#pragma once

#include "components/forms.h"

class FormSYSM : public ui::Form {
    Q_OBJECT
public:
    explicit FormSYSM(QWidget* parent = nullptr);
};
