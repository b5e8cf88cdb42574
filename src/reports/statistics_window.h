// The statistics window: planned time per category and activity.
#pragma once

#include "components/forms.h"

class FormTJFX : public ui::Form {
    Q_OBJECT
public:
    explicit FormTJFX(QWidget* parent = nullptr);
};
