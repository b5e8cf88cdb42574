// The week-name window: a name for each span of days.
#pragma once

#include "components/date_picker.h"
#include "components/forms.h"
#include "components/skin.h"
#include "store/database.h"

class QLabel;
class QPushButton;
namespace ui {
class Cell;
}

class FormMZMM : public ui::Form {
    Q_OBJECT
public:
    explicit FormMZMM(QWidget* parent = nullptr);
    ~FormMZMM() override;

    void Form_Load() override;
    void Form_Activate() override;
    void Form_Unload() override;

    void cmdOP_Click();
    void cmdSV_Click();
    void CmdBR_Click();
    void CmdLX_Click();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void DTP1_DateChanged();
    void Cell1_RowChanged(int OldRow, int NewRow);
    void Cell1_KeyDown(int& KeyCode);
    void CmdEND_Click();

    ui::Cell* Cell1 = nullptr;
    QPushButton* CmdBR = nullptr;
    QPushButton* CmdLX = nullptr;
    QLabel* Lxq = nullptr;
    QPushButton* Command3 = nullptr;  // <<
    QPushButton* Command1 = nullptr;  // <
    ui::DatePicker* DTP1 = nullptr;
    QPushButton* Command2 = nullptr;  // >
    QPushButton* Command4 = nullptr;  // >>
    QPushButton* cmdOP = nullptr;
    QPushButton* cmdSV = nullptr;
    QPushButton* CmdEND = nullptr;
    ui::Skin Skin1;

    // The MM rows opened last: ordered by first date after a load, the added rows after a save.
    store::Recordset RsWeekNames;

private:
    void SetUpGrid();
    void LoadWeekNames();
    void SaveWeekNames();
    void MoveDate(int days);

    bool loaded_ = false;  // the last load read every range
};
