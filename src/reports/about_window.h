// The About window: name, version and notice of the program, and the skin chooser.
#pragma once

#include <array>

#include "components/file_dialog.h"
#include "components/forms.h"
#include "components/skin.h"
#include "store/database.h"

class QFrame;
class QLabel;
class QPushButton;

class formgyqh : public ui::Form {
    Q_OBJECT
  public:
    explicit formgyqh(QWidget* parent = nullptr);
    ~formgyqh() override;

    void Form_Load() override;

    void Command1_Click();
    void Command2_Click();

    // 0 the name, 1 the version, 2 the notice.
    std::array<QLabel*, 3> Label1{};
    QFrame* Line1 = nullptr;  // the grey line of the etched rule
    QFrame* Line2 = nullptr;  // the white line below it
    QLabel* picIcon = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    ui::Skin Skin1;
    ui::FileDialog CD1;

    // JM as the skin chooser last opened it; kept until the window closes.
    store::Recordset RsSkin;
};
