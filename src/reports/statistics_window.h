// The statistics window: planned time per category and per activity over a date range.
#pragma once

#include <QtGlobal>
#include <array>

#include "components/date_picker.h"
#include "components/forms.h"
#include "components/skin.h"
#include "store/database.h"

class QLabel;
class QPushButton;

namespace ui {
class Cell;
}

class FormTJFX : public ui::Form {
    Q_OBJECT
public:
    explicit FormTJFX(QWidget* parent = nullptr);
    ~FormTJFX() override;

    ui::Cell* Cell1 = nullptr;
    QLabel* LbZSS = nullptr;
    QLabel* Label1 = nullptr;  // 1-工作 .. 6-休息, top to bottom
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    std::array<QLabel*, 6> LbTJ{};  // the bars, one per category row
    std::array<QLabel*, 6> LbYS{};  // the total of each category row
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    ui::DatePicker* D1 = nullptr;
    ui::DatePicker* D2 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    ui::Skin Skin1;

    void Form_Load() override;
    void Form_Unload() override;

    void Command1_Click();
    void Command2_Click();

    // A bar's length in twips as last set (the widget holds it in pixels).
    qint64 BarTwips(int k) const { return barTwips_[k]; }

private:
    void SetUpGrid();
    void SetBarTwips(int k, qint64 twips);

    store::Recordset RsStats;
    std::array<qint64, 6> barTwips_{};
};
