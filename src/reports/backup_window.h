// The backup window: all planning tables into one workbook file and back.
#pragma once

#include "components/forms.h"

class FormDRDC : public ui::Form {
    Q_OBJECT
public:
    explicit FormDRDC(QWidget* parent = nullptr);
};
