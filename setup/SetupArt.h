// The program's own pictures: its icon and the splash shown while the
// devices load.
#pragma once

#include <QIcon>
#include <QPixmap>

QIcon SetupIcon();
QPixmap SetupSplashPicture(int cx, int cy);
