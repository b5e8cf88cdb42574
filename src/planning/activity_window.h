// The activity catalogue window.
#pragma once

#include <QString>
#include <array>

#include "components/forms.h"
#include "components/grid.h"
#include "components/skin.h"
#include "store/database.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

class FormHDXM : public ui::Form {
    Q_OBJECT
public:
    explicit FormHDXM(QWidget* parent = nullptr);
    ~FormHDXM() override;

    // The six categories, in the order of the lists and the legend, and the colour an
    // activity of each category is stored with.
    static constexpr int kCategoryCount = 6;
    static QString CategoryText(int index);
    static ui::ColorRef CategoryColor(int index);

    // The number proposed for a new activity, made from the number of the row left.
    static QString ProposeNextNo(const QString& x);

    void Form_Load() override;
    void Form_Activate() override;
    void Form_Unload() override;

    void Combo2_Click();
    void CmdSX_Click();
    void FillActivityGrid();
    void Cell1_RowChanged(int OldRow, int NewRow);
    void TxtHDBH_Change();
    void txtHDMC_Change();
    void Combo1_Click();
    void Check1_Click();
    void BeginEdit();
    void CmdNEW_Click();
    void cmdOK_Click();
    void cmdCancel_Click();
    void CmdDEL_Click();
    void CmdEND_Click();
    void Cell1_KeyDown(int& KeyCode);
    void TxtHDBH_KeyPress(int KeyAscii);
    void txtHDMC_KeyPress(int KeyAscii);

    ui::Cell* Cell1 = nullptr;
    std::array<QLabel*, 2> Label1{};
    QLineEdit* TxtHDBH = nullptr;
    QLineEdit* txtHDMC = nullptr;
    QLabel* Label3 = nullptr;
    QComboBox* Combo1 = nullptr;
    QCheckBox* Check1 = nullptr;
    QFrame* Shape1 = nullptr;
    std::array<QLabel*, kCategoryCount> LbTJ{};
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* CmdNEW = nullptr;
    QPushButton* CmdDEL = nullptr;
    QPushButton* CmdEND = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* Combo2 = nullptr;
    QPushButton* CmdSX = nullptr;
    ui::Skin Skin1;

    store::Recordset RsActivities;  // the listed set
    QString SelectedNo;
    QString NextNo;
    bool IsAdding = false;
    bool GridLoaded = false;

private:
    bool ListedEmpty() const;
    void SetBrowseButtons();
};
