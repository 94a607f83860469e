// The dark palette of the program's text boxes and lists, shared by the main window and dialogs.
#pragma once

class QWidget;

namespace ui {

// Black background and white text: the system colours the design names, in the standard
// scheme. An open drop-down list paints its entries on the window colour, so that role is dark
// too; what the style draws on the black (scroll-bar thumbs, focus frames, disabled text) is
// lighter.
void SetDarkPalette(QWidget* widget);

} // namespace ui
