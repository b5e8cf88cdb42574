// The main window: the week grid of time blocks against seven days, and the buttons.
#pragma once

#include "components/date_picker.h"
#include "components/forms.h"
#include "components/grid.h"
#include "components/skin.h"
#include "store/database.h"

#include <QLabel>

class QPushButton;

// A wrapping label that shows as much of its text as its lines hold, ending in "…" when cut,
// with the whole text as its tooltip then. Cut again whenever its size or font changes.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    void SetFullText(const QString& text);
    QString FullText() const { return full_; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    bool Fits(const QString& text) const;
    void Elide();
    QString full_;
};

class Form0 : public ui::Form {
    Q_OBJECT
public:
    explicit Form0(QWidget* parent = nullptr);

    ui::Cell* Cell1 = nullptr;
    ui::DatePicker* D1 = nullptr;  // the first of the seven days
    ElidedLabel* Lmm = nullptr;    // week name of the picked date
    QLabel* Lxq = nullptr;         // weekday of the picked date
    ui::Skin Skn;

    // The grid is rebuilt (layout file, time-block rows, week) at the next activation.
    bool NeedRebuild = false;

    QPushButton* Command1 = nullptr;   // 每日计划
    QPushButton* Command2 = nullptr;   // 项目计划
    QPushButton* Command3 = nullptr;   // 统计分析
    QPushButton* Command4 = nullptr;   // 活动项目
    QPushButton* Command5 = nullptr;   // 时 间 表
    QPushButton* Command6 = nullptr;   // 每日备忘
    QPushButton* Command7 = nullptr;   // 每周命名
    QPushButton* Command8 = nullptr;   // 使用说明
    QPushButton* Command9 = nullptr;   // 清空计划
    QPushButton* Command98 = nullptr;  // 关于青禾
    QPushButton* Command99 = nullptr;  // 退出系统
    QPushButton* CmdA[2] = {};         // 0 备 份, 1 打 印
    QPushButton* Cm1 = nullptr;        // <<
    QPushButton* Cm2 = nullptr;        // <
    QPushButton* Cm3 = nullptr;        // >
    QPushButton* Cm4 = nullptr;        // >>

    store::Recordset RsTimeBlocks;  // all time blocks, from the last FillTimeColumn
    store::Recordset RsSlotPlan;    // activity and requirement of the slot FillWeek looked up last

    void Form_Load() override;
    void Form_Activate() override;

    void FillTimeColumn();
    void FillWeek();

    void Cm1_Click();
    void Cm2_Click();
    void Cm3_Click();
    void Cm4_Click();
    void D1_DateChanged();
    void CmdA_Click(int Index);
    void Command9_Click();
    void Command99_Click();
    void Command1_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();
    void Command2_Click();
    void Command3_Click();
    void Command7_Click();
    void Command8_Click();
    void Command98_Click();
    void Cell1_CellActivated(int Col, int Row);
    // A plan cell: the project plan window at the cell's activity.
    void OpenProjectOfCell(int Col, int Row);

private:
    void Rebuild();
    void ApplyDefaultLayout();
    void MovePickedDate(int days);

    // Set once the rebuild has given the grid its eight columns; a date change before that
    // needs no fill, since the first rebuild fills the week.
    bool laidOut_ = false;
};
