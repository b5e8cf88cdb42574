/*
 * Paints the icon with QPainter from back to front: page, header band, rings, then stem and
 * leaves. Each call paints a new pixmap, and the application object has to exist first because
 * QPixmap needs it.
 */
#include "program_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace pd {

QPixmap ProgramIconPixmap() {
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
    // QPainter fills open paths too, so with the header's brush still set the area between the
    // curve and its chord would turn green.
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
QIcon ProgramIcon() { return QIcon(ProgramIconPixmap()); }

}  // namespace pd
