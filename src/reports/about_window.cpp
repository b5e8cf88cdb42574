/*
 * Builds a window showing the program's name, version and notice, with one button that picks a
 * skin file and one that closes the window. The constructor lays out the widgets and prepares the
 * file dialog; Form_Load then applies the current skin. A chosen path goes first into table JM,
 * then to pd::SetSkinFile, and last the skin is applied again, so a new look follows a stored
 * setting.
 */
#include "about_window.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "appstate/app_state.h"
#include "appstate/program_icon.h"

namespace {

const QString kSelectSkinSetting = QStringLiteral("SELECT * FROM JM");

const QString kCaption = QStringLiteral("青禾日程表2.8版");
const QString kDialogTitle = QStringLiteral("文件打开");
const QString kDialogFilter = QStringLiteral("日程表界面文件|*.skn");
// The dialog adds this to a name typed without an extension.
const QString kDefaultExt = QStringLiteral("skn");
constexpr int kLongFileNames = 0x200000;

const QString kNotice = QStringLiteral(
    "本程序供个人安排时间使用。版权所有，未经许可不得复制、修改或传播本程序的全部"
    "或部分内容。");

// The labels carry their colour and fonts in their own style sheets, which a skin's QLabel rule
// on the window cannot override.
const QString kLabelStyle = QStringLiteral("color: rgb(0,0,192); background: transparent;");
const QString kTitleStyle = QStringLiteral(
    "color: rgb(0,0,192); background: transparent; font-family: \"黑体\"; font-size: 24pt; "
    "font-weight: bold;");

// The parent owns the label and deletes it. Position and size pass through ui::Px here, so callers
// give unconverted numbers.
QLabel* MakeLabel(const QString& text, QWidget* parent, int x, int y, int w, int h) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(ui::Px(x), ui::Px(y), ui::Px(w), ui::Px(h));
    l->setStyleSheet(kLabelStyle);
    return l;
}

}  // namespace

formgyqh::formgyqh(QWidget* parent) : ui::Form(parent) {
    // The content keeps a margin of 240 on both sides: 240 + 6015 + 240 = 6495. The right button
    // ends on the same edge, as 4995 + 1260 = 6255.
    SetClientSize(6495, 3900);

    Label1[0] = MakeLabel(QStringLiteral("青禾日程表"), this, 240, 180, 6015, 720);
    // Replaces the whole sheet set by MakeLabel, which is why kTitleStyle repeats the colour and
    // background.
    Label1[0]->setStyleSheet(kTitleStyle);
    Label1[0]->setAlignment(Qt::AlignCenter);
    Label1[1] = MakeLabel(QStringLiteral("版本 2.8 FOR WINDOWS"), this, 240, 960, 6015, 300);
    Label1[1]->setAlignment(Qt::AlignCenter);

    // Etched rule: a grey line with a white line directly below.
    Line1 = new QFrame(this);
    Line1->setGeometry(ui::Px(240), ui::Px(1440), ui::Px(6015), 1);
    Line1->setStyleSheet(QStringLiteral("background: #808080; border: none;"));
    Line2 = new QFrame(this);
    // The 1 is added after the conversion, so this line lies exactly one pixel below the grey one.
    Line2->setGeometry(ui::Px(240), ui::Px(1440) + 1, ui::Px(6015), 1);
    Line2->setStyleSheet(QStringLiteral("background: #ffffff; border: none;"));

    Label1[2] = MakeLabel(kNotice, this, 240, 1650, 6015, 900);
    Label1[2]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1[2]->setWordWrap(true);

    picIcon = new QLabel(this);
    picIcon->setPixmap(pd::ProgramIconPixmap());
    picIcon->setGeometry(ui::Px(240), ui::Px(3060), 32, 32);

    Command1 = new QPushButton(QStringLiteral("界面"), this);
    Command1->setGeometry(ui::Px(3480), ui::Px(3180), ui::Px(1260), ui::Px(450));
    Command2 = new QPushButton(QStringLiteral("关闭"), this);
    Command2->setGeometry(ui::Px(4995), ui::Px(3180), ui::Px(1260), ui::Px(450));
    // With autoDefault set, Enter presses the button that has the focus.
    Command1->setAutoDefault(true);
    Command2->setAutoDefault(true);

    CD1.DialogTitle = kDialogTitle;
    CD1.Filter = kDialogFilter;
    CD1.DefaultExt = kDefaultExt;

    connect(Command1, &QPushButton::clicked, this, ui::Guarded([this] { Command1_Click(); }));
    connect(Command2, &QPushButton::clicked, this, ui::Guarded([this] { Command2_Click(); }));
}

formgyqh::~formgyqh() = default;

void formgyqh::Form_Load() {
    ui::IgnoreFailures([this] {
        pd::ApplyCurrentSkin(Skin1, this);
        setWindowTitle(kCaption);
    });
}

void formgyqh::Command1_Click() {
    CD1.Flags = kLongFileNames;
    CD1.InitDir = pd::ProgramFolder();
    // A cancel chooses nothing, even when the dialog still holds an earlier choice.
    const QString path = CD1.ShowOpen() ? CD1.FileName : QString();
    if (!path.isEmpty()) {
        // A failure here goes to the caller's guard before SkinFile or the look change.
        RsSkin = pd::AppDatabase().OpenRecordset(kSelectSkinSetting);
        // The setting lives in the first row: an empty table gets one, later choices overwrite it,
        // so rows do not pile up.
        if (RsSkin.RecordCount() == 0) {
            RsSkin.AddNew();
        } else {
            RsSkin.MoveFirst();
            RsSkin.Edit();
        }
        RsSkin.Fields(QStringLiteral("jm")) = path;
        RsSkin.Update();
        pd::SetSkinFile(path);
    }
    // Runs after a cancel too, applying the current skin again. A failure here does not undo the
    // stored choice.
    ui::IgnoreFailures([this] {
        pd::ApplyCurrentSkin(Skin1, this);
        update();
    });
}

void formgyqh::Command2_Click() { Unload(); }
