/*
 * Builds a small window with product name, version, notice and icon, and signals when it is
 * painted. The start sequence loads and shows it, then waits for the first paint or a timeout
 * before building the main window.
 */
#include "splash_window.h"

#include <QFrame>
#include <QLabel>

#include "appstate/app_state.h"
#include "appstate/program_icon.h"
#include "components/text_forms.h"


formSplash::formSplash(QWidget* parent) : ui::Form(parent) {
    // CustomizeWindowHint turns off the default title bar hints, so only the title is asked for
    // and no close button.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    SetClientSize(6495, 3345);
    setWindowIcon(pd::ProgramIcon());

    lblProductName = new QLabel(QStringLiteral("青禾日程表"), this);
    lblProductName->setFont(ui::ScreenFont(QStringLiteral("黑体"), 24, true));
    lblProductName->setGeometry(ui::Px(240), ui::Px(240), ui::Px(6015), ui::Px(720));

    lblVersion = new QLabel(QStringLiteral("版本 2.8 FOR WINDOWS"), this);
    lblVersion->setGeometry(ui::Px(240), ui::Px(1020), ui::Px(6015), ui::Px(300));

    // Etched rule: a grey line with a white line one pixel below.
    auto* grey = new QFrame(this);
    grey->setGeometry(ui::Px(240), ui::Px(1560), ui::Px(6015), 1);
    grey->setStyleSheet(QStringLiteral("background: #808080;"));
    auto* white = new QFrame(this);
    white->setGeometry(ui::Px(240), ui::Px(1560) + 1, ui::Px(6015), 1);
    white->setStyleSheet(QStringLiteral("background: #ffffff;"));

    lblNotice = new QLabel(
        QStringLiteral("本程序供个人安排时间使用。版权所有，未经许可不得复制、修改或传播本程序的全部"
                       "或部分内容。"),
        this);
    lblNotice->setWordWrap(true);
    lblNotice->setGeometry(ui::Px(240), ui::Px(1800), ui::Px(6015), ui::Px(720));

    picIcon = new QLabel(this);
    picIcon->setPixmap(pd::ProgramIconPixmap());
    picIcon->setGeometry(ui::Px(240), ui::Px(2700), 32, 32);
}

void formSplash::Form_Load() {
    // If applying the skin throws, the title below is not set either, but the splash still opens.
    ui::IgnoreFailures([this] {
        pd::ApplyCurrentSkin(Skin1, this);
        setWindowTitle(QStringLiteral("青禾日程表2.8版"));
    });
}

void formSplash::paintEvent(QPaintEvent* event) {
    ui::Form::paintEvent(event);
    // Set before the signal, so a slot that asks WasPainted already gets true. It is never reset,
    // while Painted is emitted at every paint.
    painted_ = true;
    emit Painted();
}
