// The backup window: all planning tables into one workbook file and back.
#pragma once

#include <QString>
#include <QTreeWidget>
#include <array>

#include "components/file_dialog.h"
#include "components/forms.h"
#include "components/skin.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace ui {
class Cell;
}
namespace store {
class Recordset;
}

namespace reports {

// A folder list: the chain of folders from the root down to the current one, then the current
// folder's subfolders. A double-click (or Enter) on an entry makes it the current folder.
class FolderList : public QTreeWidget {
    Q_OBJECT
  public:
    explicit FolderList(QWidget* parent = nullptr);
    QString Path() const { return path_; }
    // Throws std::runtime_error for a folder that does not exist; the list then keeps its folder.
    // Raises Change when the folder differs from the current one.
    void SetPath(const QString& path);

  signals:
    void Change();

  private:
    void Rebuild();
    QString path_;
};

}  // namespace reports

class FormDRDC : public ui::Form {
    Q_OBJECT
  public:
    explicit FormDRDC(QWidget* parent = nullptr);
    ~FormDRDC() override;

    void Form_Load() override;
    void Form_Activate() override;

    void Drive1_Change();
    void Dir1_Change();
    void Txt5_Change();
    void cmdOPEN_Click();
    void cmdO_Click();
    void CmdI_Click();
    void cmd关闭_Click();

    // The drive of a Linux desktop: the one root "/".
    QString Drive1Drive() const;

    QComboBox* Drive1 = nullptr;
    reports::FolderList* Dir1 = nullptr;
    std::array<QLabel*, 4> lbl1{};  // indexes 1 and 3 are used
    QLineEdit* Txt5 = nullptr;
    QLineEdit* Txt3 = nullptr;
    QPushButton* cmdOPEN = nullptr;
    QPushButton* cmdO = nullptr;
    QPushButton* CmdI = nullptr;
    QPushButton* cmd关闭 = nullptr;
    ui::FileDialog CD1;
    ui::Cell* Cell1 = nullptr;
    ui::Skin Skin1;

    // The tables in backup order; table k lives on sheet k. Filled at each activation.
    std::array<QString, 5> TableList;

    // "日程表备份" + today's DateKey + ".DKW".
    static QString DefaultFileName();

  private:
    void NewWorkGrid();
    void BackupTables();
    void RestoreTables();
    void CheckSheet(int k, const QString& name, store::Recordset& fields);
};
