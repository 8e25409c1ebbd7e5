/*
 * Draws the icon and the splash in code, so that neither needs an image file. Both use the same
 * two colours and derive their text height from the requested size, so the text grows with the
 * picture.
 */
#include "setup/SetupArt.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>

namespace
{
const QColor DARK_BLUE(16, 24, 64);
const QColor GOLD(224, 176, 64);

QPixmap IconPicture(int iSize)
{
    QPixmap picture(iSize, iSize);
    // A new pixmap starts with undefined contents; this clears the corners outside the circle.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(DARK_BLUE);
    // The rim scales with the icon: 1 pixel at size 16, 3 at size 48.
    painter.setPen(QPen(GOLD, iSize / 16.0));
    painter.drawEllipse(QRectF(1, 1, iSize - 2, iSize - 2));
    QFont font;
    font.setBold(true);
    font.setPixelSize(iSize / 2);
    painter.setFont(font);
    painter.setPen(GOLD);
    painter.drawText(QRect(0, 0, iSize, iSize), Qt::AlignCenter, "K8");
    return picture;
}
} // namespace

QIcon SetupIcon()
{
    QIcon icon;
    for (int iSize : {16, 32, 48})
        icon.addPixmap(IconPicture(iSize));
    return icon;
}

QPixmap SetupSplashPicture(int cx, int cy)
{
    QPixmap picture(cx, cy);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 0, cy);
    sky.setColorAt(0, DARK_BLUE);
    sky.setColorAt(1, Qt::black);
    painter.fillRect(picture.rect(), sky);
    painter.setPen(QPen(GOLD, 2));
    painter.drawRect(picture.rect().adjusted(1, 1, -2, -2));

    QFont title;
    title.setBold(true);
    title.setPixelSize(cy / 5);
    painter.setFont(title);
    // The title's box overlaps the note's, but the text is centred apart: with cy = 240 the title
    // sits around 80 and the note around 180.
    painter.drawText(QRect(0, 0, cx, cy * 2 / 3), Qt::AlignCenter, "Karrowen 8");
    QFont note;
    note.setPixelSize(cy / 12);
    painter.setFont(note);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, cy / 2, cx, cy / 2), Qt::AlignCenter, "Looking for 3D devices...");
    return picture;
}
