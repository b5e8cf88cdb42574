#include "splash_window.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "startup/state/app_state.h"

namespace {
QPixmap IconPixmap() {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A calendar leaf with a green rice shoot.
    p.setPen(QPen(QColor(40, 90, 40), 1.5));
    p.setBrush(QColor(250, 250, 240));
    p.drawRoundedRect(QRectF(3.5, 5.5, 25, 23), 3, 3);
    p.setBrush(QColor(60, 140, 70));
    p.drawRect(QRectF(3.5, 5.5, 25, 6));
    p.setPen(QPen(QColor(40, 90, 40), 2));
    p.drawLine(QPointF(10, 3), QPointF(10, 8));
    p.drawLine(QPointF(22, 3), QPointF(22, 8));
    QPainterPath stem;
    stem.moveTo(16, 27);
    stem.cubicTo(16, 22, 15, 18, 13, 14);
    p.setPen(QPen(QColor(50, 150, 60), 1.8));
    p.setBrush(Qt::NoBrush);
    p.drawPath(stem);
    p.setBrush(QColor(90, 180, 80));
    p.setPen(Qt::NoPen);
    QPainterPath leaf1;
    leaf1.moveTo(16, 22);
    leaf1.quadTo(22, 19, 25, 14);
    leaf1.quadTo(19, 15, 16, 22);
    p.drawPath(leaf1);
    QPainterPath leaf2;
    leaf2.moveTo(15, 19);
    leaf2.quadTo(9, 17, 7, 13);
    leaf2.quadTo(13, 14, 15, 19);
    p.drawPath(leaf2);
    return pm;
}
}  // namespace

QIcon ProgramIcon() { return QIcon(IconPixmap()); }

formSplash::formSplash(QWidget* parent) : ui::Form(parent) {
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    SetClientSize(6495, 3345);
    setWindowIcon(ProgramIcon());

    lblProductName = new QLabel(QStringLiteral("青禾日程表"), this);
    QFont big(QStringLiteral("黑体"), 24, QFont::Bold);
    lblProductName->setFont(big);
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
    picIcon->setPixmap(IconPixmap());
    picIcon->setGeometry(ui::Px(240), ui::Px(2700), 32, 32);
}

void formSplash::Form_Load() {
    ui::IgnoreFailures([this] {
        pd::ApplyCurrentSkin(Skin1, this);
        setWindowTitle(QStringLiteral("青禾日程表2.8版"));
    });
}
