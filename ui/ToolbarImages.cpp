// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ToolbarImages.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Each picture is drawn on a 20 x 20 grid scaled to the requested size.
constexpr qreal kGrid = 20.0;

void DrawPort(QPainter &p)
{
    // A nine-pin connector shell seen from the front.
    QPainterPath shell;
    shell.moveTo(1.5, 5.0);
    shell.lineTo(18.5, 5.0);
    shell.lineTo(15.5, 15.0);
    shell.lineTo(4.5, 15.0);
    shell.closeSubpath();
    p.setPen(QPen(QColor(0x30, 0x36, 0x3c), 1.2));
    p.setBrush(QColor(0xc8, 0xcf, 0xd6));
    p.drawPath(shell);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x20, 0x50, 0xa0));
    // Five pins with centres from x = 4.6 to 15.4, symmetric about the middle of the grid.
    for (int i = 0; i < 5; ++i)
        p.drawEllipse(QPointF(4.6 + i * 2.7, 8.3), 0.95, 0.95);
    // Four pins from x = 6.0 to 14.1: starting 1.4 further in, about half the 2.7 pitch, puts them
    // between the pins above and inside the narrowing shell.
    for (int i = 0; i < 4; ++i)
        p.drawEllipse(QPointF(6.0 + i * 2.7, 11.7), 0.95, 0.95);
}

// A plug (left) and a socket (right) on a cable; joined when linked, apart when not.
void DrawLink(QPainter &p, bool linked)
{
    const QColor body = linked ? QColor(0x2e, 0x8b, 0x3a) : QColor(0x8a, 0x8f, 0x94);
    const QColor outline = linked ? QColor(0x1b, 0x55, 0x22) : QColor(0x50, 0x55, 0x5a);
    // The facing edges of the two bodies; the cable, bodies and prongs are all placed from them.
    // The gap is 1.0 wide when linked and 6.0 when not.
    const qreal plugRight = linked ? 9.5 : 7.0;
    const qreal socketLeft = linked ? 10.5 : 13.0;

    p.setPen(QPen(outline, 1.6, Qt::SolidLine, Qt::RoundCap));
    // Each cable end runs 0.5 under its body, which is drawn afterwards and hides the joint.
    p.drawLine(QPointF(0.8, 10.0), QPointF(plugRight - 4.0, 10.0));
    p.drawLine(QPointF(socketLeft + 4.0, 10.0), QPointF(19.2, 10.0));

    p.setPen(QPen(outline, 1.0));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(plugRight - 4.5, 6.0, 4.5, 8.0), 1.2, 1.2);
    p.drawRoundedRect(QRectF(socketLeft, 5.5, 4.5, 9.0), 1.2, 1.2);
    // Prongs.
    p.setPen(QPen(outline, 1.2, Qt::SolidLine, Qt::FlatCap));
    // The prongs are 2.2 long and drawn over the socket. Linked, they end at x = 11.7, inside the
    // socket that starts at 10.5; unlinked, they end at 9.2, well short of 13.0.
    p.drawLine(QPointF(plugRight, 8.2), QPointF(plugRight + 2.2, 8.2));
    p.drawLine(QPointF(plugRight, 11.8), QPointF(plugRight + 2.2, 11.8));

    if (!linked) {
        // A red stroke through the gap.
        p.setPen(QPen(QColor(0xd0, 0x20, 0x20), 1.8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(11.8, 3.5), QPointF(8.2, 16.5));
    }
}

// A white letter i, made of a dot and a rounded bar, on a blue disc. The bar is centred by 8.7 +
// 2.6 / 2 = 10.
void DrawAbout(QPainter &p)
{
    p.setPen(QPen(QColor(0x1a, 0x4f, 0x9c), 1.0));
    p.setBrush(QColor(0x2f, 0x74, 0xd0));
    p.drawEllipse(QPointF(10.0, 10.0), 8.5, 8.5);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(10.0, 5.6), 1.5, 1.5);
    p.drawRoundedRect(QRectF(8.7, 8.2, 2.6, 7.6), 0.8, 0.8);
}

} // namespace

QPixmap ToolbarImage(int index, int size)
{
    QPixmap pixmap(size, size);
    // A new pixmap has undefined content, so it is cleared before drawing; this is also what makes
    // an unknown index come out blank.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // From here on coordinates and pen widths are in grid units; a size of 30 scales both by 1.5.
    p.scale(size / kGrid, size / kGrid);
    switch (index) {
    case 0: DrawPort(p); break;
    case 1: DrawLink(p, true); break;
    case 2: DrawLink(p, false); break;
    case 3: DrawAbout(p); break;
    default: break;
    }
    return pixmap;
}

QPixmap ApplicationPixmap(int size)
{
    // Same drawing as app/icons/psupanel.svg, on its 64 x 64 grid.
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The divisor must stay a floating-point number: 16 / 64.0 is 0.25, while integer division
    // would give 0 for every size below 64.
    p.scale(size / 64.0, size / 64.0);

    p.setPen(QPen(QColor(0x1e, 0x22, 0x26), 2.0));
    p.setBrush(QColor(0x3a, 0x40, 0x46));
    p.drawRoundedRect(QRectF(3, 10, 58, 44), 5, 5);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x0c, 0x24, 0x12));
    p.drawRoundedRect(QRectF(8, 16, 22, 12), 1.5, 1.5);
    p.drawRoundedRect(QRectF(34, 16, 22, 12), 1.5, 1.5);
    p.setPen(QPen(QColor(0x5c, 0xf0, 0x7a), 2.0, Qt::SolidLine, Qt::RoundCap));
    // Each display shows two dashes, the first starting 3 units inside its left edge (8 and 34).
    for (const qreal left : {11.0, 37.0}) {
        p.drawLine(QPointF(left, 22), QPointF(left + 5, 22));
        p.drawLine(QPointF(left + 8, 22), QPointF(left + 13, 22));
    }

    p.setPen(QPen(QColor(0x1e, 0x22, 0x26), 1.0));
    p.setBrush(QColor(0xb8, 0xbe, 0xc4));
    p.drawEllipse(QPointF(19, 40), 5, 5);
    p.drawEllipse(QPointF(45, 40), 5, 5);
    p.setBrush(QColor(0xd8, 0x2a, 0x2a));
    p.drawEllipse(QPointF(29, 46), 3, 3);
    p.setBrush(QColor(0x18, 0x18, 0x18));
    p.drawEllipse(QPointF(35, 46), 3, 3);
    return pixmap;
}

// Draws the picture afresh at each size instead of shrinking one bitmap, so small icons keep clean
// edges.
QIcon ApplicationIcon()
{
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64})
        icon.addPixmap(ApplicationPixmap(size));
    return icon;
}
