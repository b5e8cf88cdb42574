// The About window with the skin chooser.
#pragma once

#include "components/forms.h"

class formgyqh : public ui::Form {
    Q_OBJECT
public:
    explicit formgyqh(QWidget* parent = nullptr);
};
