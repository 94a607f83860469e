// The choice of a user-list picture from flags and product code, and the 25 pictures.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QtGlobal>

namespace Parse0F {

constexpr int ProductPictureCount = 25;
constexpr int ProductPictureWidth = 28;
constexpr int ProductPictureHeight = 14;

// Picture indices (1-based, as the user list addresses them).
enum ProductPictureIndex : int {
    PicGavel = 1,
    PicChat = 2,
    PicDiablo = 3,
    PicDiabloShareware = 4,
    PicDiablo2 = 5,
    PicStarcraft = 6,
    PicStarcraftShareware = 7,
    PicSpawn = 8,
    PicBroodWar = 9,
    PicWarcraft2 = 10,
    PicStarcraftJapan = 11,
    PicNew = 12,
    PicLordOfDestruction = 13,
    PicRedCross = 14,
    PicWarcraft3 = 15,
    PicMakerWordmark = 16,
    PicServiceWordmark = 17,
    PicSunglasses = 18,
    PicLatency1 = 19,
    PicLatency6 = 24,
    PicPlug = 25,
};

// Flags outrank the product code: an operator shows the gavel whatever game is played.
int ProductIcon(const QByteArray& text, qint32 flags);

// Draws picture index (1 to 25) at 28 x 14 pixels; a null image for any other index.
// Needs a running QGuiApplication for the lettering.
QImage DrawProductPicture(int index);

} // namespace Parse0F
