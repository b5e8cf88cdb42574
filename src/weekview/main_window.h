// The main window: the week grid of time blocks against seven days, and the buttons.
#pragma once

#include "components/forms.h"

class Form0 : public ui::Form {
    Q_OBJECT
public:
    explicit Form0(QWidget* parent = nullptr);
};
