// The project plan window: one activity's plans over many dates.
#pragma once

#include <QLineEdit>
#include <QListWidget>

#include "components/forms.h"

class FormXMJH : public ui::Form {
    Q_OBJECT
public:
    explicit FormXMJH(QWidget* parent = nullptr);
    QListWidget* List1 = nullptr;  // the activities not done
    QLineEdit* Text2 = nullptr;    // the chosen activity's name
    void List1_Click();
};
