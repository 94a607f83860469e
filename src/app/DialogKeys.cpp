// The keys the program's dialogs keep from QDialog's defaults.
#include "app/DialogKeys.h"

#include <QKeyEvent>

namespace dialogkeys {

bool TakeEscape(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier)
        return false;
    event->accept();
    return true;
}

bool TakeEnter(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    event->accept();
    return true;
}

} // namespace dialogkeys
