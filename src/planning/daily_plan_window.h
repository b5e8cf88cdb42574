// The daily plan window: one date's plans, block by block.
#pragma once

#include <QDate>

#include "components/date_picker.h"
#include "components/forms.h"
#include "components/skin.h"
#include "store/database.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace ui {
class Cell;
}

class FormMRJH : public ui::Form {
    Q_OBJECT
public:
    // mainDate: the main window's date, which the load gives the picker.
    explicit FormMRJH(const QDate& mainDate, QWidget* parent = nullptr);
    ~FormMRJH() override;

    ui::DatePicker* DTP1 = nullptr;
    ui::Cell* Cell1 = nullptr;
    QListWidget* List1 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Lxq = nullptr;
    QPushButton* Command3 = nullptr;  // <<
    QPushButton* Command1 = nullptr;  // <
    QPushButton* Command2 = nullptr;  // >
    QPushButton* Command4 = nullptr;  // >>
    QPushButton* cmdOP = nullptr;
    QPushButton* cmdSV = nullptr;
    QPushButton* CmdEND = nullptr;
    ui::Skin Skin1;

    void Form_Load() override;
    void Form_Activate() override;
    void Form_Unload() override;

    void cmdOP_Click();
    void List1_DblClick();
    void cmdSV_Click();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void DTP1_DateChanged();
    void CmdEND_Click();
    void Cell1_KeyDown(int& KeyCode);

private:
    void FillTimeColumn();
    void SaveDayPlan();
    void MoveDate(int days);

    store::Recordset RsTimeBlocks;
    store::Recordset RsActivities;
    store::Recordset RsSlotPlan;
    QDate mainDate_;
    // True only while every row shows the plans of the picked date; a save relies on it.
    bool dayLoaded_ = false;
};
