#include "backup_window.h"

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "components/busy.h"
#include "components/grid.h"
#include "components/messages.h"
#include "components/text_forms.h"
#include "appstate/app_state.h"
#include "store/database.h"
#include "store/quote.h"

namespace {

// The five planning tables in backup order (sheet k holds table k), with the statements a
// restore needs: the fields without rows, to check the workbook before anything changes, and
// the one that empties the table. JM, the skin setting, is not part of a backup.
struct BackedUpTable {
    const char16_t* name;
    const char16_t* fields;
    const char16_t* count;
    const char16_t* deleteAll;
    const char16_t* rows;  // every row, in rowid order
};
constexpr BackedUpTable kTables[] = {
    {u"SJ", u"SELECT * FROM SJ WHERE 0", u"SELECT COUNT(*) FROM SJ", u"DELETE FROM SJ",
     u"SELECT * FROM SJ ORDER BY rowid"},
    {u"HD", u"SELECT * FROM HD WHERE 0", u"SELECT COUNT(*) FROM HD", u"DELETE FROM HD",
     u"SELECT * FROM HD ORDER BY rowid"},
    {u"JH", u"SELECT * FROM JH WHERE 0", u"SELECT COUNT(*) FROM JH", u"DELETE FROM JH",
     u"SELECT * FROM JH ORDER BY rowid"},
    {u"BW", u"SELECT * FROM BW WHERE 0", u"SELECT COUNT(*) FROM BW", u"DELETE FROM BW",
     u"SELECT * FROM BW ORDER BY rowid"},
    {u"MM", u"SELECT * FROM MM WHERE 0", u"SELECT COUNT(*) FROM MM", u"DELETE FROM MM",
     u"SELECT * FROM MM ORDER BY rowid"},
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
const QString kBackingUp = QStringLiteral("正在备份……");
const QString kRestoring = QStringLiteral("正在恢复……");

const QString kPathNotFound = QStringLiteral("找不到文件夹“%1”。");
const QString kControlInPath =
    QStringLiteral("备份文件的路径含有控制字符，不能用作文件名。请换一个文件名。");
const QString kWrongSheet =
    QStringLiteral("备份文件的第 %1 页应为表“%2”，而它名为“%3”。文件未被恢复。");
const QString kWrongColumns =
    QStringLiteral("备份文件中表“%1”的页有 %2 列，而表有 %3 个字段。文件未被恢复。");
const QString kMissingCell =
    QStringLiteral("备份文件中表“%1”第 %2 行缺少字段“%3”的值。文件未被恢复。");

[[noreturn]] void Refuse(const QString& description) {
    throw std::runtime_error(description.toStdString());
}

const BackedUpTable& TableNamed(const QString& table) {
    for (const BackedUpTable& t : kTables)
        if (table == QString::fromUtf16(t.name)) return t;
    Refuse(QStringLiteral("不能备份或恢复表 %1。").arg(table));
}

// The file system stops at a NUL, so such a name would reach another file than the one shown;
// other control characters are refused with it, as no one can see them in the path box.
void CheckPath(const QString& path) {
    for (const QChar c : path)
        if (c.category() == QChar::Other_Control) Refuse(kControlInPath);
}

// The layer gives no error numbers; the description carries what went wrong.
QString FailureText(const std::exception& e, const QString& tail) {
    return QStringLiteral("错误： ") + QString::fromUtf8(e.what()) + QStringLiteral("\n\n") + tail;
}

// How a field travels through the workbook, decided once per table instead of once per cell.
enum class Carry { Nothing, Number, Date, Text };

Carry CarryOf(const store::Field& f) {
    switch (f.Type()) {
        case store::dbBoolean:
        case store::dbInteger:
        case store::dbLong:
            // A number field named ID is left to the database.
            if (f.Name().compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
                return Carry::Nothing;
            return Carry::Number;
        case store::dbDate:
            return Carry::Date;
        case store::dbText:
        case store::dbMemo:
            return Carry::Text;
        default:
            return Carry::Nothing;  // kinds a backup does not carry
    }
}

std::vector<Carry> CarriesOf(store::Recordset& rs) {
    std::vector<Carry> out;
    out.reserve(size_t(rs.FieldCount()));
    for (int j = 0; j < rs.FieldCount(); ++j) out.push_back(CarryOf(rs.Fields(j)));
    return out;
}

// One cell of the workbook as a restore reads it: no variant per cell, and a text the grid holds
// as UTF-8 left in its bytes.
struct Content {
    ui::Cell::Content kind = ui::Cell::Content::None;
    QString text;
    QByteArrayView utf8;  // not null: the text is these bytes
    double value = 0;

    void Read(const ui::Cell& cell, int col, int row) {
        kind = cell.GetCellContent(col, row, &text, &value, &utf8);
    }
    bool IsUtf8() const { return kind == ui::Cell::Content::Text && !utf8.isNull(); }
    // The content taken as text: numbers as the system writes them, nothing as an empty text.
    QString Text() const {
        switch (kind) {
            case ui::Cell::Content::Text: return IsUtf8() ? QString::fromUtf8(utf8) : text;
            case ui::Cell::Content::Value: return ui::NumberText(value);
            default: return QString();
        }
    }
};

// The general date and time form written digit by digit: this runs for every date of a backup,
// and Qt's formatter parses its pattern and asks the locale each time. Values it does not cover
// (years outside 0..9999, other kinds) are left to the system's own formatter: false.
class DateWriter {
  public:
    bool Of(const QVariant& v, QByteArrayView* out) {
        n_ = 0;
        switch (v.typeId()) {
            case QMetaType::QDate:
                if (!Date(v.toDate())) return false;
                break;
            case QMetaType::QTime:
                Time(v.toTime());
                break;
            case QMetaType::QDateTime: {
                const QDateTime dt = v.toDateTime();
                if (!Date(dt.date())) return false;
                if (dt.time() != QTime(0, 0)) {
                    buf_[n_++] = ' ';
                    Time(dt.time());
                }
                break;
            }
            default:
                return false;
        }
        *out = QByteArrayView(buf_, n_);
        return true;
    }

  private:
    bool Date(const QDate& d) {
        int y = 0, m = 0, day = 0;
        d.getDate(&y, &m, &day);  // one calendar computation instead of three
        if (!d.isValid() || y < 0 || y > 9999) return false;
        Digits(y, 4);
        buf_[n_++] = '-';
        Digits(m, 1);
        buf_[n_++] = '-';
        Digits(day, 1);
        return true;
    }
    void Time(const QTime& t) {
        Digits(t.hour(), 1);
        buf_[n_++] = ':';
        Digits(t.minute(), 2);
        buf_[n_++] = ':';
        Digits(t.second(), 2);
    }
    // At least `width` digits, zeros in front.
    void Digits(int value, int width) {
        char tmp[8];
        int k = 0;
        do {
            tmp[k++] = char('0' + value % 10);
            value /= 10;
        } while (value > 0 || k < width);
        while (k > 0) buf_[n_++] = tmp[--k];
    }
    char buf_[32];
    int n_ = 0;
};

// The general form straight from a field's stored text when that is one of the stored forms
// (yyyy-MM-dd, HH:mm:ss, yyyy-MM-dd HH:mm:ss) of a valid value: what reading the value and
// writing it with DateWriter gives, a date and time at midnight as the date, one on the day zero
// 1899-12-30 as the time. False for any other text, which takes that longer way.
class StoredDateWriter {
  public:
    bool Of(QByteArrayView stored, QByteArrayView* out) {
        const char* s = stored.data();
        n_ = 0;
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
        switch (stored.size()) {
            case 10:
                if (!Date(s, &y, &mo, &d)) return false;
                WriteDate(s, mo, d);
                break;
            case 8:
                if (!Time(s, &h, &mi, &se)) return false;
                WriteTime(s, h);
                break;
            case 19:
                if (s[10] != ' ' || !Date(s, &y, &mo, &d) || !Time(s + 11, &h, &mi, &se)) return false;
                if (y == 1899 && mo == 12 && d == 30) {
                    WriteTime(s + 11, h);
                } else {
                    WriteDate(s, mo, d);
                    if (h != 0 || mi != 0 || se != 0) {
                        buf_[n_++] = ' ';
                        WriteTime(s + 11, h);
                    }
                }
                break;
            default:
                return false;
        }
        *out = QByteArrayView(buf_, n_);
        return true;
    }

  private:
    static int Digits(const char* s, int n) {
        int v = 0;
        for (int i = 0; i < n; ++i) {
            if (s[i] < '0' || s[i] > '9') return -1;
            v = v * 10 + (s[i] - '0');
        }
        return v;
    }
    static bool Date(const char* s, int* y, int* m, int* d) {
        if (s[4] != '-' || s[7] != '-') return false;
        *y = Digits(s, 4), *m = Digits(s + 5, 2), *d = Digits(s + 8, 2);
        return *y >= 0 && *m >= 0 && *d >= 0 && QDate::isValid(*y, *m, *d);
    }
    static bool Time(const char* s, int* h, int* m, int* sec) {
        if (s[2] != ':' || s[5] != ':') return false;
        *h = Digits(s, 2), *m = Digits(s + 3, 2), *sec = Digits(s + 6, 2);
        return *h >= 0 && *m >= 0 && *sec >= 0 && QTime::isValid(*h, *m, *sec);
    }
    // The year as stored (four digits), month and day without a leading zero.
    void WriteDate(const char* s, int m, int d) {
        std::memcpy(buf_ + n_, s, 4);
        n_ += 4;
        buf_[n_++] = '-';
        Small(m);
        buf_[n_++] = '-';
        Small(d);
    }
    // The hour without a leading zero, minutes and seconds as stored.
    void WriteTime(const char* s, int h) {
        Small(h);
        std::memcpy(buf_ + n_, s + 2, 6);
        n_ += 6;
    }
    void Small(int v) {
        if (v >= 10) buf_[n_++] = char('0' + v / 10);
        buf_[n_++] = char('0' + v % 10);
    }
    char buf_[24];
    int n_ = 0;
};

// Reads back exactly what DateWriter writes (yyyy-M-d, H:mm:ss, or both with one blank) without
// the general text parser, from a QString or from UTF-8; false for anything else, which then
// takes the field's own conversion.
class DateReader {
  public:
    bool Of(const QString& text, QVariant* out) {
        return Of(reinterpret_cast<const char16_t*>(text.constData()), text.size(), out);
    }
    bool Of(QByteArrayView utf8, QVariant* out) { return Of(utf8.data(), utf8.size(), out); }

  private:
    template <class Ch>
    bool Of(const Ch* text, qsizetype size, QVariant* out) {
        Scan<Ch> s{text, text + size};
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
        const bool hasDate = s.Number(&y, 4, 4) && s.Take('-') && s.Number(&mo, 1, 2) && s.Take('-') &&
                             s.Number(&d, 1, 2);
        if (hasDate) {
            if (s.p == s.end) {
                if (!QDate::isValid(y, mo, d)) return false;
                *out = QDate(y, mo, d);
                return true;
            }
            if (!s.Take(' ')) return false;
        } else {
            s.p = text;
        }
        if (!(s.Number(&h, 1, 2) && s.Take(':') && s.Number(&mi, 2, 2) && s.Take(':') &&
              s.Number(&se, 2, 2) && s.p == s.end))
            return false;
        if (!QTime::isValid(h, mi, se)) return false;
        if (!hasDate) {
            *out = QTime(h, mi, se);
            return true;
        }
        if (!QDate::isValid(y, mo, d)) return false;
        *out = QDateTime(QDate(y, mo, d), QTime(h, mi, se));
        return true;
    }
    template <class Ch>
    struct Scan {
        const Ch* p;
        const Ch* end;
        static bool Digit(Ch c) { return c >= Ch('0') && c <= Ch('9'); }
        bool Take(char c) {
            if (p == end || *p != Ch(c)) return false;
            ++p;
            return true;
        }
        bool Number(int* value, int least, int most) {
            int k = 0;
            *value = 0;
            while (p != end && k < most && Digit(*p)) {
                *value = *value * 10 + int(*p - Ch('0'));
                ++p;
                ++k;
            }
            return k >= least && (p == end || !Digit(*p));
        }
    };
};

// One field of the current record into cell (j, r). Date and text columns are text columns as a
// whole (set once per column), so their cells carry no settings of their own.
// Numbers and texts go over as SQLite holds them (texts in their UTF-8 bytes) where it holds
// them so; anything else takes the field's own conversions.
struct DateWriters {
    StoredDateWriter stored;
    DateWriter values;
};

void BackUpField(ui::Cell& cell, int j, int r, Carry carry, store::Field f, DateWriters& dates) {
    switch (carry) {
        case Carry::Number: {
            double number = 0;
            if (f.StoredNumber(&number)) {
                cell.SetCellValue(j, r, number);
                return;
            }
            // A number without value leaves the cell empty.
            const QVariant v = f.Value();
            if (v.isValid()) cell.SetCellValue(j, r, v.toDouble());
            return;
        }
        case Carry::Date: {
            QByteArrayView stored, general;
            if (f.StoredUtf8(&stored) && dates.stored.Of(stored, &general)) {
                cell.SetCellTextUtf8(j, r, general);
                return;
            }
            // Text() of an empty field throws the layer's description: such a field has no text.
            const QVariant v = f.Value();
            if (dates.values.Of(v, &general)) cell.SetCellTextUtf8(j, r, general);
            else cell.SetCellText(j, r, v.isValid() ? ui::GeneralForm(v) : f.Text());
            return;
        }
        case Carry::Text: {
            QByteArrayView stored;
            if (f.StoredUtf8(&stored)) cell.SetCellTextUtf8(j, r, stored);
            else cell.SetCellText(j, r, f.Text());
            return;
        }
        case Carry::Nothing:
            return;
    }
}

// Cell content into field f of the record being added. A number cell without content leaves the
// field to the database.
void RestoreField(store::Field f, Carry carry, const Content& content, DateReader& dates) {
    switch (carry) {
        case Carry::Number: {
            // A whole value below 1e15 is its own leading numeric value, given as the whole
            // number it is (number fields take whole numbers); others go through text.
            if (content.kind == ui::Cell::Content::Value) {
                const double v = content.value;
                if (v == std::floor(v) && std::fabs(v) < 1e15) {
                    f.SetValue(qint64(v));
                    return;
                }
            }
            const QString text = content.Text();
            if (text.isEmpty()) return;
            f.SetValue(ui::LeadingValue(text));
            return;
        }
        case Carry::Date: {
            QVariant value;
            if (content.IsUtf8()) {
                f.SetValue(dates.Of(content.utf8, &value) ? value : QVariant(content.Text()));
                return;
            }
            const QString text = content.Text();
            f.SetValue(dates.Of(text, &value) ? value : QVariant(text));
            return;
        }
        case Carry::Text:
            // The grid holds only valid UTF-8 in bytes.
            if (content.IsUtf8()) f.SetUtf8(content.utf8);
            else f.SetValue(content.Text());
            return;
        case Carry::Nothing:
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
    NewWorkGrid();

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

void FormDRDC::NewWorkGrid() {
    // A fresh grid each time: nothing of an earlier workbook can reach a new file.
    QRect at(ui::Px(9825), ui::Px(4425), ui::Px(255), ui::Px(255));
    const bool shown = Cell1 && Cell1->isVisibleTo(this);
    if (Cell1) at = Cell1->geometry();
    delete Cell1;
    Cell1 = new ui::Cell(this);
    Cell1->setGeometry(at);
    if (shown) Cell1->show();
}

void FormDRDC::BackupTables() {
    int n = 0;
    QString failure;
    {
        ui::BusyCursor busy;
        try {
            CheckPath(Txt3->text());
            store::Database& db = pd::AppDatabase();
            store::ReadTransaction reading(db);
            qint64 total = 0;
            std::array<qint64, 5> counts{};
            for (size_t k = 0; k < TableList.size() && !TableList[k].isEmpty(); ++k) {
                store::Recordset counted =
                    db.OpenRecordset(QString::fromUtf16(TableNamed(TableList[k]).count));
                counts[k] = counted.Fields(0).Value().toLongLong();
                total += counts[k];
            }
            // Filling the sheets and writing the file take about as long as each other.
            ui::Progress progress(kBackingUp, 2 * total, this);
            NewWorkGrid();
            DateWriters dates;
            for (int k = 0; k < int(TableList.size()); ++k) {
                const QString name = TableList[k];
                if (name.isEmpty()) break;
                const BackedUpTable& table = TableNamed(name);
                // A fresh grid has sheet 0; each later table asks for one more.
                if (k > 0) Cell1->InsertSheet(QString::number(k), 1);
                std::vector<Carry> carries;
                {
                    store::Recordset shape = db.OpenRecordset(QString::fromUtf16(table.fields));
                    carries = CarriesOf(shape);
                }
                const int rows = int(counts[size_t(k)]);
                Cell1->SetSheetName(k, name);
                Cell1->SetCurrentSheet(k);
                Cell1->SetRows(0);
                Cell1->SetCols(0);
                Cell1->SetRows(rows);
                Cell1->SetCols(int(carries.size()));
                for (int j = 0; j < int(carries.size()); ++j)
                    if (carries[size_t(j)] == Carry::Date || carries[size_t(j)] == Carry::Text)
                        Cell1->SetCellType(j, -2, 1);
                // One walk in the table's own order, each row read from the statement in place.
                store::Recordset rs = db.OpenForwardOnly(QString::fromUtf16(table.rows));
                int r = 0;
                for (; !rs.Eof(); rs.MoveNext(), ++r) {
                    for (int j = 0; j < int(carries.size()); ++j)
                        BackUpField(*Cell1, j, r, carries[size_t(j)], rs.Fields(j), dates);
                    progress.Advance();
                }
                n += r;
            }
            // Only a workbook with every sheet filled reaches the file.
            Cell1->SaveGridFile(Txt3->text());
        } catch (const std::exception& e) {
            failure = FailureText(e, kBackupFailed);
        }
    }
    if (!failure.isEmpty()) {
        ui::Exclamation(failure);
        return;
    }
    ui::Exclamation(kBackupDone + kCountStart + QString::number(n) + kBackupCountEnd);
}

void FormDRDC::RestoreTables() {
    int n = 0;
    QString failure;
    {
        ui::BusyCursor busy;
        try {
            CheckPath(Txt3->text());
            // A file the grid refuses changes nothing, neither the grid nor a table.
            Cell1->LoadGridFile(Txt3->text());
            store::Database& db = pd::AppDatabase();
            // Sheet k holds table k; a workbook may end early, and the tables after its last
            // sheet keep their rows.
            int sheets = 0;
            while (sheets < int(TableList.size()) && !TableList[sheets].isEmpty() &&
                   Cell1->SheetCount() > sheets)
                ++sheets;
            // The whole workbook is checked before any table is emptied.
            std::vector<std::vector<Carry>> carries;
            qint64 total = 0;
            for (int k = 0; k < sheets; ++k) {
                const QString name = TableList[k];
                store::Recordset shape = db.OpenRecordset(QString::fromUtf16(TableNamed(name).fields));
                CheckSheet(k, name, shape);
                carries.push_back(CarriesOf(shape));
                total += Cell1->Rows();
            }
            ui::Progress progress(kRestoring, total, this);
            DateReader dates;
            // All the tables are replaced together or not at all.
            store::Transaction trans(db);
            for (int k = 0; k < sheets; ++k) {
                const QString name = TableList[k];
                db.Execute(QString::fromUtf16(TableNamed(name).deleteAll));
                store::Recordset rs = db.OpenForAppend(name);
                Cell1->SetCurrentSheet(k);
                const int rows = Cell1->Rows();
                const std::vector<Carry>& carry = carries[size_t(k)];
                n += rows;
                Content content;
                for (int r = 0; r < rows; ++r) {
                    rs.AddNew();
                    for (int j = 0; j < int(carry.size()); ++j)
                        if (carry[size_t(j)] != Carry::Nothing) {
                            content.Read(*Cell1, j, r);
                            RestoreField(rs.Fields(j), carry[size_t(j)], content, dates);
                        }
                    rs.Update();
                    progress.Advance();
                }
                rs.Close();
            }
            trans.Commit();
        } catch (const std::exception& e) {
            failure = FailureText(e, kRestoreFailed);
        }
    }
    if (!failure.isEmpty()) {
        ui::Exclamation(failure);
        return;
    }
    ui::Exclamation(kRestoreDone + kCountStart + QString::number(n) + kRestoreCountEnd);
}

// Sheet k must be table k's, by name and by its columns, and every row must carry a cell for
// each field that cannot be left without value. Leaves sheet k current.
void FormDRDC::CheckSheet(int k, const QString& name, store::Recordset& fields) {
    if (Cell1->SheetName(k) != name)
        Refuse(kWrongSheet.arg(k + 1).arg(name, store::QuotedPrefix(Cell1->SheetName(k))));
    Cell1->SetCurrentSheet(k);
    if (Cell1->Cols() != fields.FieldCount())
        Refuse(kWrongColumns.arg(name).arg(Cell1->Cols()).arg(fields.FieldCount()));
    // A cell that a backup always fills and that would leave its field without value: any field
    // of the program's tables that is not a number can hold no Null. A date cell with an empty
    // text is missing; a text field takes an empty text as it is, so empty requirements and memos
    // come back as the empty texts they were. The first missing cell in row order is named.
    const std::vector<Carry> carries = CarriesOf(fields);
    int missingRow = -1, missingCol = -1;
    for (int j = 0; j < int(carries.size()); ++j) {
        const Carry carry = carries[size_t(j)];
        if (carry != Carry::Date && carry != Carry::Text) continue;
        const int r = Cell1->FirstRowWithoutContent(j, carry == Carry::Date);
        if (r >= 0 && (missingRow < 0 || r < missingRow)) missingRow = r, missingCol = j;
    }
    if (missingRow >= 0)
        Refuse(kMissingCell.arg(name).arg(missingRow + 1).arg(fields.Fields(missingCol).Name()));
}
