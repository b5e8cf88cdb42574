#include "backup_window.h"

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <stdexcept>

#include "components/grid.h"
#include "components/messages.h"
#include "components/text_forms.h"
#include "appstate/app_state.h"
#include "store/database.h"

namespace {

// The five planning tables in backup order (sheet k holds table k) with the statement that
// empties each before a restore. JM, the skin setting, is not part of a backup.
struct BackedUpTable {
    const char16_t* name;
    const char16_t* deleteAll;
};
constexpr BackedUpTable kTables[] = {
    {u"SJ", u"DELETE FROM SJ"}, {u"HD", u"DELETE FROM HD"}, {u"JH", u"DELETE FROM JH"},
    {u"BW", u"DELETE FROM BW"}, {u"MM", u"DELETE FROM MM"},
};

const QString kCaption = QStringLiteral("数据备份恢复:请谨慎操作.");
const QString kDialogTitle = QStringLiteral("文件打开");
const QString kDialogFilter = QStringLiteral("日程表备份文件|*.DKW");
constexpr int kLongFileNames = 0x200000;

const QString kBackupDone = QStringLiteral("备份已正确完成,");
const QString kBackupCountEnd = QStringLiteral(" 条记录 ！");
const QString kRestoreDone = QStringLiteral("恢复已正确完成,");
const QString kRestoreCountEnd = QStringLiteral(" 条记录！");
const QString kCountStart = QStringLiteral(" 共 ");
const QString kBackupFailed = QStringLiteral("数据未能正确备份！");
const QString kRestoreFailed = QStringLiteral("数据未能正确恢复！");

const QString kPathNotFound = QStringLiteral("找不到文件夹“%1”。");

QString DeleteStatement(const QString& table) {
    for (const BackedUpTable& t : kTables)
        if (table == QString::fromUtf16(t.name)) return QString::fromUtf16(t.deleteAll);
    throw std::runtime_error(QStringLiteral("不能恢复表 %1。").arg(table).toStdString());
}

// The layer gives no error numbers; the description carries what went wrong.
QString FailureText(const std::exception& e, const QString& tail) {
    return QStringLiteral("错误： ") + QString::fromUtf8(e.what()) + QStringLiteral("\n\n") + tail;
}

bool IsIdField(const store::Field& f) {
    return f.Name().compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0;
}

bool HoldsNothing(const QVariant& v) { return !v.isValid() || v.isNull(); }

// A cell's content taken as text: numbers as the system writes them.
QString ContentText(const QVariant& v) {
    if (HoldsNothing(v)) return QString();
    if (v.typeId() == QMetaType::Double) return ui::NumberText(v.toDouble());
    return v.toString();
}

// One field of the current record into cell (j, r), by the field's type code.
void BackUpField(ui::Cell& cell, int j, int r, store::Field f) {
    switch (f.Type()) {
        case store::dbBoolean:
        case store::dbInteger:
        case store::dbLong:
            // A number without value leaves the cell empty.
            if (IsIdField(f) || f.IsNull()) return;
            cell.SetCellValue(j, r, f.Value().toDouble());
            return;
        case store::dbDate:
            cell.SetCellType(j, r, 1);
            // Text() of an empty field throws the layer's description: such a field has no text.
            cell.SetCellText(j, r, f.IsNull() ? f.Text() : ui::GeneralForm(f.Value()));
            return;
        case store::dbText:
        case store::dbMemo:
            cell.SetCellType(j, r, 1);
            cell.SetCellText(j, r, f.Text());
            return;
        default:
            return;  // kinds a backup does not carry
    }
}

// Cell content into field f of the record being added. A cell without content leaves the field
// to the database. A text field takes an empty text as it is, so empty requirements and memos
// come back as the empty texts they were rather than as fields without value.
void RestoreField(store::Field f, const QVariant& content) {
    switch (f.Type()) {
        case store::dbBoolean:
        case store::dbInteger:
        case store::dbLong: {
            if (IsIdField(f)) return;
            const QString text = ContentText(content);
            if (text.isEmpty()) return;
            f.SetValue(ui::LeadingValue(text));
            return;
        }
        case store::dbDate: {
            const QString text = ContentText(content);
            if (text.isEmpty()) return;
            f.SetValue(text);
            return;
        }
        case store::dbText:
        case store::dbMemo:
            if (HoldsNothing(content)) return;
            f.SetValue(ContentText(content));
            return;
        default:
            return;
    }
}

}  // namespace

namespace reports {

FolderList::FolderList(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setIndentation(12);
    // Entries are never folded, so no fold marks.
    setStyleSheet(QStringLiteral("QTreeView::branch { image: none; }"));
    connect(this, &QTreeWidget::itemActivated, this, ui::Guarded([this](QTreeWidgetItem* item) {
                if (item) SetPath(item->data(0, Qt::UserRole).toString());
            }));
}

void FolderList::SetPath(const QString& path) {
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    if (path.isEmpty() || !QFileInfo(clean).isDir())
        throw std::runtime_error(kPathNotFound.arg(path).toStdString());
    if (clean == path_) return;
    path_ = clean;
    Rebuild();
    emit Change();
}

void FolderList::Rebuild() {
    clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    auto* item = new QTreeWidgetItem(this, QStringList(QStringLiteral("/")));
    item->setData(0, Qt::UserRole, QStringLiteral("/"));
    item->setIcon(0, open);
    QString at = QStringLiteral("/");
    for (const QString& part : path_.split('/', Qt::SkipEmptyParts)) {
        at = QDir(at).filePath(part);
        item = new QTreeWidgetItem(item, QStringList(part));
        item->setData(0, Qt::UserRole, at);
        item->setIcon(0, open);
    }
    QTreeWidgetItem* current = item;
    const QStringList subs = QDir(path_).entryList(
        QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase | QDir::LocaleAware);
    for (const QString& sub : subs) {
        auto* child = new QTreeWidgetItem(current, QStringList(sub));
        child->setData(0, Qt::UserRole, QDir(path_).filePath(sub));
        child->setIcon(0, closed);
    }
    expandAll();
    setCurrentItem(current);
    scrollToItem(current);
}

}  // namespace reports

FormDRDC::FormDRDC(QWidget* parent) : ui::Form(parent) {
    SetClientSize(10200, 4800);
    setWindowTitle(kCaption);

    Drive1 = new QComboBox(this);
    Drive1->addItem(QStringLiteral("/"));
    Drive1->setGeometry(ui::Px(120), ui::Px(120), ui::Px(3300), ui::Px(345));
    Dir1 = new reports::FolderList(this);
    Dir1->setGeometry(ui::Px(120), ui::Px(555), ui::Px(3300), ui::Px(4125));

    lbl1[3] = new QLabel(QStringLiteral("文 件 名:"), this);
    lbl1[3]->setGeometry(ui::Px(3630), ui::Px(600), ui::Px(960), ui::Px(330));
    Txt5 = new QLineEdit(this);
    Txt5->setMaxLength(36);
    Txt5->setGeometry(ui::Px(4620), ui::Px(570), ui::Px(3330), ui::Px(360));

    lbl1[1] = new QLabel(QStringLiteral("备份文件:"), this);
    lbl1[1]->setGeometry(ui::Px(3630), ui::Px(1260), ui::Px(960), ui::Px(330));
    Txt3 = new QLineEdit(this);
    Txt3->setGeometry(ui::Px(4620), ui::Px(1230), ui::Px(3330), ui::Px(360));
    cmdOPEN = ui::TwipsButton(QStringLiteral("..."), this, 8010, 1230, 480, 360);

    const int bx = 8760, bw = 1320, bh = 450;
    cmdO = ui::TwipsButton(QStringLiteral("备份(&O)"), this, bx, 555, bw, bh);
    CmdI = ui::TwipsButton(QStringLiteral("恢复(&I)"), this, bx, 1215, bw, bh);
    cmd关闭 = ui::TwipsButton(QStringLiteral("关闭(&Q)"), this, bx, 1875, bw, bh);

    // The work grid: a small square that only holds the workbook.
    Cell1 = new ui::Cell(this);
    Cell1->setGeometry(ui::Px(9825), ui::Px(4425), ui::Px(255), ui::Px(255));

    CD1.DialogTitle = kDialogTitle;
    CD1.Filter = kDialogFilter;

    connect(Drive1, &QComboBox::currentIndexChanged, this,
            ui::Guarded([this] { Drive1_Change(); }));
    connect(Dir1, &reports::FolderList::Change, this, ui::Guarded([this] { Dir1_Change(); }));
    connect(Txt5, &QLineEdit::textChanged, this, ui::Guarded([this] { Txt5_Change(); }));
    connect(cmdOPEN, &QPushButton::clicked, this, ui::Guarded([this] { cmdOPEN_Click(); }));
    connect(cmdO, &QPushButton::clicked, this, ui::Guarded([this] { cmdO_Click(); }));
    connect(CmdI, &QPushButton::clicked, this, ui::Guarded([this] { CmdI_Click(); }));
    connect(cmd关闭, &QPushButton::clicked, this, ui::Guarded([this] { cmd关闭_Click(); }));
}

FormDRDC::~FormDRDC() = default;

QString FormDRDC::DefaultFileName() {
    return QStringLiteral("日程表备份") + ui::DateKey(QDate::currentDate()) +
           QStringLiteral(".DKW");
}

QString FormDRDC::Drive1Drive() const { return Drive1->currentText(); }

void FormDRDC::Form_Load() {
    // Each step on its own: the window opens with whatever could be set.
    ui::IgnoreFailures([this] { pd::ApplyCurrentSkin(Skin1, this); });
    const QString folder = pd::ProgramFolder();
    if (!folder.isEmpty()) {
        ui::IgnoreFailures([&] {
            const int i = Drive1->findText(QDir::rootPath());
            if (i >= 0) Drive1->setCurrentIndex(i);
        });
        ui::IgnoreFailures([&] { Dir1->SetPath(folder); });
    }
    ui::IgnoreFailures([this] { Txt5->setText(DefaultFileName()); });
}

void FormDRDC::Form_Activate() {
    for (size_t k = 0; k < TableList.size(); ++k)
        TableList[k] = QString::fromUtf16(kTables[k].name);
}

void FormDRDC::Drive1_Change() {
    // The drive's current folder: the working folder when it lies on that drive.
    const QString drive = Drive1Drive();
    const QString current = QDir::currentPath();
    Dir1->SetPath(current.startsWith(drive) ? current : drive);
}

void FormDRDC::Dir1_Change() {
    QString path = Dir1->Path();
    if (!path.endsWith('/')) path += '/';
    Txt3->setText(path + Txt5->text());
}

void FormDRDC::Txt5_Change() { Dir1_Change(); }

void FormDRDC::cmdOPEN_Click() {
    CD1.Flags = kLongFileNames;
    CD1.InitDir = Dir1->Path();
    CD1.ShowOpen();
    // After a cancel the dialog still reports its earlier choice, or nothing.
    Txt3->setText(CD1.FileName);
}

void FormDRDC::cmdO_Click() { BackupTables(); }

void FormDRDC::CmdI_Click() { RestoreTables(); }

void FormDRDC::cmd关闭_Click() { Unload(); }

void FormDRDC::BackupTables() {
    int n = 0;
    try {
        store::Database& db = pd::AppDatabase();
        for (int k = 0; k < int(TableList.size()); ++k) {
            const QString name = TableList[k];
            if (name.isEmpty()) break;
            Cell1->InsertSheet(QString::number(k + 1), 1);
            store::Recordset rs = db.OpenTable(name);
            Cell1->SetSheetName(k, name);
            Cell1->SetCurrentSheet(k);
            Cell1->SetRows(0);
            Cell1->SetCols(0);
            Cell1->SetRows(rs.RecordCount());
            Cell1->SetCols(rs.FieldCount());
            n += rs.RecordCount();
            for (int r = 0; !rs.Eof(); ++r) {
                for (int j = 0; j < rs.FieldCount(); ++j) BackUpField(*Cell1, j, r, rs.Fields(j));
                rs.MoveNext();
            }
            rs.Close();
        }
        // Only a workbook with every sheet filled reaches the file.
        Cell1->SaveGridFile(Txt3->text());
    } catch (const std::exception& e) {
        ui::Exclamation(FailureText(e, kBackupFailed));
        return;
    }
    ui::Exclamation(kBackupDone + kCountStart + QString::number(n) + kBackupCountEnd);
}

void FormDRDC::RestoreTables() {
    int n = 0;
    try {
        // A file the grid refuses changes nothing, neither the grid nor a table.
        Cell1->LoadGridFile(Txt3->text());
        store::Database& db = pd::AppDatabase();
        // All five tables are replaced together or not at all.
        store::Transaction trans(db);
        for (int k = 0; k < int(TableList.size()); ++k) {
            const QString name = TableList[k];
            if (name.isEmpty()) break;
            if (Cell1->SheetCount() <= k) break;
            db.Execute(DeleteStatement(name));
            store::Recordset rs = db.OpenTable(name);
            Cell1->SetCurrentSheet(k);
            const int rows = Cell1->Rows();
            n += rows;
            for (int r = 0; r < rows; ++r) {
                rs.AddNew();
                for (int j = 0; j < rs.FieldCount(); ++j)
                    RestoreField(rs.Fields(j), Cell1->GetCellValue(j, r));
                rs.Update();
            }
            rs.Close();
        }
        trans.Commit();
    } catch (const std::exception& e) {
        ui::Exclamation(FailureText(e, kRestoreFailed));
        return;
    }
    ui::Exclamation(kRestoreDone + kCountStart + QString::number(n) + kRestoreCountEnd);
}
