// The keys the program's dialogs keep from QDialog's defaults, shared by their key handlers.
#pragma once

class QKeyEvent;

namespace dialogkeys {

// An unmodified Escape: taken, so it does not reject the dialog; only its own buttons and the
// close box close it. True when the event was taken.
bool TakeEscape(QKeyEvent* event);

// Enter or Return that reached the dialog itself: taken, so no default button is pressed from a
// box or a list; a button with the focus has already taken Enter. True when the event was taken.
bool TakeEnter(QKeyEvent* event);

} // namespace dialogkeys
