// The activity catalogue window.
#pragma once

#include "components/forms.h"

class FormHDXM : public ui::Form {
    Q_OBJECT
public:
    explicit FormHDXM(QWidget* parent = nullptr);

};
