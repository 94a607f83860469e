// Windows placed by hand grow with their font, so large fonts (a high font DPI on an unscaled
// screen, or a larger desktop font) never cut their texts.
#pragma once

#include <QList>
#include <QRect>

class QFont;
class QWidget;

namespace ui {

// A place drawn in twips; the screen the windows were drawn on has 15 twips to a pixel.
inline QRect Twips(int left, int top, int width, int height)
{
    return QRect(left / 15, top / 15, width / 15, height / 15);
}

// The point size of the font the windows were drawn with, at 96 DPI.
inline constexpr double DrawnPoints = 9.0;

// How much larger the font shows than the same font at the drawn size and 96 DPI, in height
// and in width, whichever is more; never below 1.
double FontScale(const QFont& font, double drawnPoints = DrawnPoints);

// Scales the fixed size of the window and of every widget in it, and the place of every widget
// not placed by a layout, inside plain containers (frames, group boxes) too.
void ScaleToFont(QWidget& window, double drawnPoints = DrawnPoints);

// A window of fixed size that grew with its font beyond the free area of its screen is made
// smaller again, never below the size it was drawn at: the `wide` widgets of `container` give
// up the excess width and the `tall` ones the excess height (views that scroll, so no text is
// cut), and the widgets right of or below them move along.
void FitToScreen(QWidget& window, QWidget& container, const QSize& drawn,
                 const QList<QWidget*>& wide, const QList<QWidget*>& tall);

} // namespace ui
