// The time-block window: the day's numbered time blocks.
#pragma once

#include "components/forms.h"
#include "components/skin.h"
#include "store/database.h"

class QLabel;
class QPushButton;
namespace ui {
class Cell;
}

class FormSJHF : public ui::Form {
    Q_OBJECT
public:
    explicit FormSJHF(QWidget* parent = nullptr);
    ~FormSJHF() override;

    void Form_Load() override;
    void Form_Activate() override;
    void Form_Unload() override;

    void cmdOP_Click();
    void cmdSV_Click();
    void CmdEND_Click();
    void Cell1_KeyDown(int& KeyCode);

    ui::Cell* Cell1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QPushButton* cmdOP = nullptr;
    QPushButton* cmdSV = nullptr;
    QPushButton* CmdEND = nullptr;
    ui::Skin Skin1;

    // The SJ rows opened last: ordered by start after a load, the added rows after a save.
    store::Recordset RsTimeBlocks;

private:
    void SetUpGrid();
    void LoadTimeBlocks();
    void SaveTimeBlocks();

    bool loaded_ = false;  // the last load read every block
};
