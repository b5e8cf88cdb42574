// The daily memo window: one free text per date.
#pragma once

#include "components/date_picker.h"
#include "components/forms.h"
#include "components/skin.h"
#include "store/database.h"

class QPlainTextEdit;
class QPushButton;

class FormBWL : public ui::Form {
    Q_OBJECT
public:
    explicit FormBWL(QWidget* parent = nullptr);
    ~FormBWL() override;

    QPlainTextEdit* Text1 = nullptr;
    ui::DatePicker* D1 = nullptr;
    QPushButton* Cm1 = nullptr;  // <<
    QPushButton* Cm2 = nullptr;  // <
    QPushButton* Cm3 = nullptr;  // >
    QPushButton* Cm4 = nullptr;  // >>
    QPushButton* cmdSV = nullptr;
    QPushButton* CmdEND = nullptr;
    ui::Skin Skin1;

    void Form_Load() override;
    void Form_Unload() override;

    void cmdSV_Click();
    void Cm1_Click();
    void Cm2_Click();
    void Cm3_Click();
    void Cm4_Click();
    void D1_DateChanged();
    void CmdEND_Click();

private:
    void LoadMemo();
    void MoveDate(int days);

    store::Recordset RsMemo;
    // True only while the box shows the memo of the picked date; 更新 relies on it.
    bool memoLoaded_ = false;
};
