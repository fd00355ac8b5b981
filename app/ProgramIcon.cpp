/*
 * Paints the program icon on a 256-unit square scaled to each requested size: a rounded
 * background, one upper sheet, and three lower sheets whose bars join and point up into it.
 * programIcon puts one pixmap for each size from programIconSizes into a QIcon.
 */
#include "ProgramIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace marubo {

namespace {

// Drawn on a 256-unit square and scaled to the size asked for.
constexpr qreal kUnits = 256;

const QColor kBackground(0x23, 0x5a, 0x8c);
const QColor kUpperSheet(0xf2, 0xb1, 0x34);
const QColor kLowerSheet(0xff, 0xff, 0xff);
const QColor kRule(0x9a, 0xa8, 0xb8);
const QColor kArrow(0xff, 0xff, 0xff);

void sheet(QPainter& painter, const QRectF& place, const QColor& fill, bool rules) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(place, 6, 6);
    if (!rules)
        return;
    // Ledger lines, left out where they would only blur.
    painter.setPen(QPen(kRule, 4, Qt::SolidLine, Qt::FlatCap));
    // Lines start 14 units below the top, stop before 8 above the bottom, and are 12 apart. A
    // lower sheet spanning 168 to 224 therefore gets lines at 182, 194 and 206.
    for (qreal y = place.top() + 14; y < place.bottom() - 8; y += 12)
        painter.drawLine(QPointF(place.left() + 9, y), QPointF(place.right() - 9, y));
}

} // namespace

QList<int> programIconSizes() {
    return {16, 24, 32, 48, 64, 128, 256};
}

QImage programIconImage(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / kUnits, size / kUnits);

    painter.setPen(Qt::NoPen);
    painter.setBrush(kBackground);
    painter.drawRoundedRect(QRectF(8, 8, 240, 240), 40, 40);

    // Ledger lines are drawn only from 48 pixels up, so sizes 16, 24 and 32 get plain sheets.
    const bool rules = size >= 48;
    const QRectF upper(78, 28, 100, 64);
    sheet(painter, upper, kUpperSheet, rules);
    const qreal lowerTop = 168;
    const QList<qreal> lowerCentres{56, 128, 200};
    for (qreal centre : lowerCentres)
        sheet(painter, QRectF(centre - 31, lowerTop, 62, 56), kLowerSheet, rules);

    // Each lower sheet feeds a bar that rises into the upper sheet.
    const qreal bar = 136;
    painter.setPen(QPen(kArrow, 10, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    for (qreal centre : lowerCentres)
        painter.drawLine(QPointF(centre, lowerTop - 6), QPointF(centre, bar));
    // The crossbar runs 5 past the outer uprights, so with the 10-wide flat-capped pen its ends
    // line up with their outer edges.
    painter.drawLine(QPointF(lowerCentres.first() - 5, bar), QPointF(lowerCentres.last() + 5, bar));
    // The shaft stops at 118, inside the head, which runs from its tip at 96 to its base at 122.
    painter.drawLine(QPointF(128, bar), QPointF(128, upper.bottom() + 26));
    QPainterPath head;
    head.moveTo(128, upper.bottom() + 4);
    head.lineTo(108, upper.bottom() + 30);
    head.lineTo(148, upper.bottom() + 30);
    head.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(kArrow);
    painter.drawPath(head);
    painter.end();
    return image;
}

QIcon programIcon() {
    QIcon icon;
    for (int size : programIconSizes())
        icon.addPixmap(QPixmap::fromImage(programIconImage(size)));
    return icon;
}

} // namespace marubo
