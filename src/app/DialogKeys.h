// One rule for Escape and Enter in every dialog of the program.
#pragma once

class QPushButton;
class QWidget;

namespace dialogkeys {

// Escape closes the window as its close box does. Enter presses the button that has the focus,
// or else `defaultButton` (drawn as the default) where the dialog has one; with none, Enter in
// a box or a list presses nothing. Call it once the window's buttons exist.
void Install(QWidget& window, QPushButton* defaultButton);

} // namespace dialogkeys
