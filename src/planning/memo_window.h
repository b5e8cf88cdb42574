// The daily memo window.
#pragma once

#include "components/forms.h"

class FormBWL : public ui::Form {
    Q_OBJECT
public:
    explicit FormBWL(QWidget* parent = nullptr);

};
