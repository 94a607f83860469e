// Picks and draws the small user-list pictures; every picture is drawn here with QPainter.
#include "chat/ProductIcon.h"

#include "app/ProductCodes.h"

#include <QFont>
#include <QPainter>

namespace Parse0F {

namespace {

// One row of the flag table. ProductIcon takes the picture of the first row whose bit is set in
// the user's flags, so the order of rows is their priority: flags 0x22 hold both 0x02 and 0x20 and
// give the gavel, not the red cross.
struct FlagPicture {
    qint32 bit;
    int picture;
};
// Tested in this order; the first bit set decides.
constexpr FlagPicture FlagPictures[] = {
    {0x01, PicMakerWordmark}, {0x02, PicGavel},           {0x08, PicSunglasses},
    {0x20, PicRedCross},      {0x40, PicServiceWordmark}, {0x200000, PicNew},
};

// One row of the product table, consulted only when no listed flag bit is set. The code is
// compared with the first four bytes of the user's text.
struct ProductPicture {
    const char* code;
    int picture;
};
// The spawn, plug and latency pictures are in neither table, so ProductIcon never returns them;
// they can only be drawn by asking for their index.
constexpr ProductPicture ProductPictures[] = {
    {product::BroodWar, PicBroodWar},
    {product::Starcraft, PicStarcraft},
    {product::StarcraftJapan, PicStarcraftJapan},
    {product::StarcraftShareware, PicStarcraftShareware},
    {product::Warcraft2, PicWarcraft2},
    {product::Diablo2, PicDiablo2},
    {product::LordOfDestruction, PicLordOfDestruction},
    {product::Diablo, PicDiablo},
    {product::DiabloShareware, PicDiabloShareware},
    {product::Chat, PicChat},
    {product::Warcraft3, PicWarcraft3},
};

QColor Rgb(int r, int g, int b)
{
    return QColor(r, g, b);
}

// The size is in pixels, not points, so the lettering fits the 14 pixel high pictures whatever the
// screen resolution. Antialiasing is off to keep such small letters crisp.
QFont BadgeFont(int pixelSize, bool bold = true)
{
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Verdana")});
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

// A rounded badge with a frame and centred lettering: the shape of most game pictures.
void DrawBadge(QPainter& p, const QColor& fill, const QColor& frame, const QColor& ink,
               const QString& label, int pixelSize)
{
    p.setPen(frame);
    p.setBrush(fill);
    // The half-pixel inset makes the rectangle run from 0.5 to 27.5 across and 0.5 to 13.5 down,
    // so the one pixel frame stays inside the image instead of being cut at the edges.
    p.drawRoundedRect(QRectF(0.5, 0.5, ProductPictureWidth - 1, ProductPictureHeight - 1), 3, 3);
    p.setPen(ink);
    p.setFont(BadgeFont(pixelSize));
    p.drawText(QRect(0, 0, ProductPictureWidth, ProductPictureHeight), Qt::AlignCenter, label);
}

// A plain word on the dark list background, for the word pictures.
void DrawWord(QPainter& p, const QColor& ink, const QString& word, int pixelSize)
{
    p.setPen(ink);
    p.setFont(BadgeFont(pixelSize));
    p.drawText(QRect(0, 0, ProductPictureWidth, ProductPictureHeight), Qt::AlignCenter, word);
}

void DrawGavel(QPainter& p)
{
    // Head tilted over a sounding block, handle running down to the right.
    p.setPen(Qt::NoPen);
    p.setBrush(Rgb(150, 90, 40));
    // The head and the handle are drawn around a moved and rotated origin, with the head's centre
    // at (11, 5). The state must be restored before the sounding block, whose coordinates are
    // those of the upright picture.
    p.save();
    p.translate(11, 5);
    p.rotate(-30);
    p.drawRect(-6, -3, 12, 6);
    p.setBrush(Rgb(200, 140, 70));
    p.drawRect(-1, 3, 2, 9);
    p.restore();
    p.setBrush(Rgb(120, 70, 30));
    p.drawRect(17, 11, 10, 3);
}

void DrawGreyFace(QPainter& p)
{
    p.setPen(Rgb(90, 90, 90));
    p.setBrush(Rgb(160, 160, 160));
    p.drawEllipse(QRectF(8.5, 0.5, 12, 12));
    // Without a pen, drawRect fills exactly the given size; the outline pen would make each eye
    // and the mouth a pixel larger.
    p.setPen(Qt::NoPen);
    p.setBrush(Rgb(40, 40, 40));
    p.drawRect(11, 4, 2, 2);
    p.drawRect(16, 4, 2, 2);
    p.drawRect(12, 9, 5, 1);
}

void DrawRedCross(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(7, 0, 14, 14);
    p.setBrush(Rgb(220, 20, 20));
    // Both bars are centred on (14, 7), the middle of the picture, and stay within the white
    // square.
    p.drawRect(12, 1, 4, 12);
    p.drawRect(8, 5, 12, 4);
}

void DrawSunglasses(QPainter& p)
{
    p.setPen(QPen(Rgb(200, 200, 200), 1));
    p.drawLine(2, 4, 26, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(Rgb(20, 20, 60));
    p.drawRoundedRect(QRectF(3, 4, 9, 7), 3, 3);
    p.drawRoundedRect(QRectF(16, 4, 9, 7), 3, 3);
    p.setBrush(Rgb(120, 120, 200));
    p.drawRect(5, 5, 2, 1);
    p.drawRect(18, 5, 2, 1);
}

// Expects bars from 1 to 6. Each step lowers the hue by 24: one bar gives 120 (green), three give
// 72, six give 0 (red). Seven would give -24, which is not a valid hue.
void DrawLatency(QPainter& p, int bars)
{
    // One to six bars, rising left to right; the colour runs from green (one) to red (six).
    const int hue = 120 - (bars - 1) * 24;
    const QColor colour = QColor::fromHsv(hue, 255, 230);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 6; ++i) {
        const int height = 3 + i * 2;
        // Heights grow from 3 to 13 and every bar ends at the same base line: the first starts at
        // y 10, the last at y 0. Bars beyond the count are still drawn, in dark grey, so the full
        // scale remains visible.
        const QRect bar(2 + i * 4, ProductPictureHeight - 1 - height, 3, height);
        p.setBrush(i < bars ? colour : Rgb(50, 50, 50));
        p.drawRect(bar);
    }
}

void DrawPlug(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Rgb(200, 200, 200));
    p.drawRect(20, 3, 6, 2);
    p.drawRect(20, 9, 6, 2);
    p.setBrush(Rgb(60, 60, 60));
    // Drawn after the prongs because it overlaps them by a pixel at x 20, which leaves no gap
    // between prongs and body.
    p.drawRoundedRect(QRectF(11, 1, 10, 12), 2, 2);
    p.setPen(QPen(Rgb(60, 60, 60), 2));
    p.drawLine(1, 7, 11, 7);
}

} // namespace

// Looks through the flag table first, then the product table, and falls back to PicNew when
// neither matches, so the result is always an index that DrawProductPicture can draw.
int ProductIcon(const QByteArray& text, qint32 flags)
{
    for (const FlagPicture& f : FlagPictures) {
        if (flags & f.bit)
            return f.picture;
    }
    // Anything after the fourth byte is ignored; a shorter text is compared as it is.
    const QByteArray code = text.left(4);
    for (const ProductPicture& p : ProductPictures) {
        if (code == p.code)
            return p.picture;
    }
    return PicNew;
}

QImage DrawProductPicture(int index)
{
    // This check also protects the default branch below, which takes any index without its own
    // case for a latency picture.
    if (index < 1 || index > ProductPictureCount)
        return {};
    QImage image(ProductPictureWidth, ProductPictureHeight, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be cleared before drawing; the parts left
    // unpainted let the list background show through.
    image.fill(Qt::transparent);
    QPainter p(&image);
    switch (index) {
    case PicGavel:
        DrawGavel(p);
        break;
    case PicChat:
        DrawBadge(p, Rgb(30, 60, 140), Rgb(120, 160, 230), Qt::white, QStringLiteral("Chat"), 9);
        break;
    case PicDiablo:
        DrawBadge(p, Rgb(60, 0, 0), Rgb(200, 40, 20), Rgb(255, 90, 40), QStringLiteral("D"), 11);
        break;
    case PicDiabloShareware:
        DrawGreyFace(p);
        break;
    case PicDiablo2:
        DrawBadge(p, Rgb(60, 0, 0), Rgb(200, 40, 20), Rgb(255, 90, 40), QStringLiteral("D2"), 10);
        break;
    case PicStarcraft:
        DrawBadge(p, Rgb(0, 30, 80), Rgb(60, 140, 255), Rgb(120, 200, 255), QStringLiteral("SC"),
                  10);
        break;
    case PicStarcraftShareware:
        DrawWord(p, Rgb(120, 200, 255), QStringLiteral("Sware"), 8);
        break;
    case PicSpawn:
        DrawWord(p, Rgb(200, 200, 120), QStringLiteral("Spawn"), 8);
        break;
    case PicBroodWar:
        DrawBadge(p, Rgb(50, 0, 70), Rgb(170, 80, 220), Rgb(230, 170, 255), QStringLiteral("BW"),
                  10);
        break;
    case PicWarcraft2:
        DrawBadge(p, Rgb(90, 40, 0), Rgb(230, 140, 30), Rgb(255, 200, 80), QStringLiteral("W2"),
                  10);
        break;
    case PicStarcraftJapan:
        DrawBadge(p, Rgb(240, 240, 240), Rgb(200, 0, 0), Rgb(200, 0, 0), QStringLiteral("SCJ"), 9);
        break;
    case PicNew:
        DrawWord(p, Rgb(255, 230, 0), QStringLiteral("New"), 10);
        break;
    case PicLordOfDestruction:
        DrawBadge(p, Rgb(40, 20, 0), Rgb(210, 170, 60), Rgb(240, 200, 90), QStringLiteral("LoD"),
                  9);
        break;
    case PicRedCross:
        DrawRedCross(p);
        break;
    case PicWarcraft3:
        DrawBadge(p, Rgb(0, 50, 20), Rgb(80, 200, 100), Rgb(160, 255, 170), QStringLiteral("W3"),
                  10);
        break;
    case PicMakerWordmark:
        DrawBadge(p, Rgb(0, 60, 160), Rgb(180, 210, 255), Qt::white, QStringLiteral("Bliz"), 9);
        break;
    case PicServiceWordmark:
        DrawBadge(p, Rgb(0, 0, 0), Rgb(0, 120, 255), Rgb(90, 170, 255), QStringLiteral("B.net"), 8);
        break;
    case PicSunglasses:
        DrawSunglasses(p);
        break;
    case PicPlug:
        DrawPlug(p);
        break;
    default:
        // Only 19 to 24 get here, since every other index in range has a case; 21 becomes 21 - 19
        // + 1 = 3 bars. A picture added with a higher index needs its own case, or it would be
        // drawn with too many bars.
        DrawLatency(p, index - PicLatency1 + 1);
        break;
    }
    // The painter has to let go of the image before it is returned, because the painter itself is
    // destroyed only after the return value is made.
    p.end();
    return image;
}

} // namespace Parse0F
