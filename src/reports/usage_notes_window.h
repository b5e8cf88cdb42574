// The usage notes window: fixed text on how to use the planner.
#pragma once

#include "components/forms.h"
#include "components/skin.h"

class QLabel;
class QPushButton;

class FormSYSM : public ui::Form {
    Q_OBJECT
public:
    explicit FormSYSM(QWidget* parent = nullptr);
    ~FormSYSM() override;

    QLabel* Label9 = nullptr;  // the motto above the notes
    QLabel* Label1 = nullptr;  // the note lines, top to bottom: 1 2 3, 4 6, 5 7 8
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QPushButton* CmdEND = nullptr;
    ui::Skin Skin1;

    void Form_Load() override;
    void CmdEND_Click();

private:
    void Arrange();
};
