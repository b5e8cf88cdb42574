// The splash window shown while the main window builds its first week.
#pragma once

#include "components/forms.h"
#include "components/skin.h"

class QLabel;

class formSplash : public ui::Form {
    Q_OBJECT
public:
    explicit formSplash(QWidget* parent = nullptr);
    void Form_Load() override;

    QLabel* lblProductName = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblNotice = nullptr;
    QLabel* picIcon = nullptr;
    ui::Skin Skin1;
};
