// The project plan window: one activity's plans over many dates, with repetition by day or week.
#pragma once

#include <QDate>
#include <QHash>
#include <QLineEdit>
#include <QListWidget>
#include <QString>

#include "components/date_picker.h"
#include "components/forms.h"
#include "components/skin.h"
#include "store/database.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace ui {
class Cell;
}

class FormXMJH : public ui::Form {
    Q_OBJECT
public:
    explicit FormXMJH(QWidget* parent = nullptr);
    ~FormXMJH() override;

    // Left column.
    QListWidget* List1 = nullptr;     // the activities not done, by number
    QPlainTextEdit* Text3 = nullptr;  // the plans of the picked date
    // Middle.
    ui::Cell* Cell1 = nullptr;        // the project's plans, one per row
    // Right column.
    QLineEdit* Text2 = nullptr;       // the project: an activity name
    QListWidget* List2 = nullptr;     // the time blocks, by start
    QLabel* Label4 = nullptr;
    QLabel* Lxq = nullptr;
    QPushButton* Command3 = nullptr;  // <<
    QPushButton* Command1 = nullptr;  // <
    ui::DatePicker* DTP1 = nullptr;
    QPushButton* Command2 = nullptr;  // >
    QPushButton* Command4 = nullptr;  // >>
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Text1 = nullptr;       // number of weeks
    QPushButton* CmdJH = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* Text4 = nullptr;       // number of days
    QPushButton* CmdDAY = nullptr;
    QPushButton* cmdOP = nullptr;
    QPushButton* cmdSV = nullptr;
    QPushButton* CmdDEL = nullptr;
    QPushButton* CmdEND = nullptr;
    ui::Skin Skin1;

    void Form_Load() override;
    void Form_Activate() override;
    void Form_Unload() override;

    void List1_Click();
    void cmdOP_Click();
    void List2_DblClick();
    void DTP1_DateChanged();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void cmdSV_Click();
    void CmdDEL_Click();
    void CmdEND_Click();

    // Grid editing and repetition (project_plan_editing.cpp).
    void CmdDAY_Click();
    void CmdJH_Click();
    void Text1_KeyDown(int& KeyCode, int Shift);
    void Cell1_CellNotice(int Col, int Row, int a, int b);
    void Cell1_RowNotice(int Row);
    void Cell1_RowChanged(int OldRow, int NewRow);
    void Cell1_KeyDown(int& KeyCode);

    // Tests: the grid's row capacity the repetition keeps to; 0 gives back the grid's own.
    static void SetRowCapacityForTests(int rows);

private:
    void ConnectEditing();
    void SetUpGrid();
    void LoadTimeBlockList();
    void LoadActivityList();
    void SaveProjectPlan();
    void MoveDate(int days);
    // Repeats the current row `count box` times, each new row `daysPerStep` days after the last.
    void RepeatCurrentRow(const QLineEdit* countBox, int daysPerStep);
    // The plan a repeated row shows for a slot that is taken.
    struct SlotPlan {
        QString activity, requirement, grade;
    };
    QHash<QDate, SlotPlan> PlansOfBlockBetween(const QString& block, const QDate& first,
                                               const QDate& last);

    store::Recordset RsTimeBlocks;
    store::Recordset RsActivities;
    store::Recordset RsProjectPlan;
    store::Recordset RsSlotCheck;
};
