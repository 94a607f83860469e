// Escape and Enter in the program's dialogs, through one event filter on each window.
#include "app/DialogKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>

namespace dialogkeys {

namespace {

class KeyRule : public QObject {
public:
    KeyRule(QWidget& window, QPushButton* defaultButton)
        : QObject(&window), window_(window), default_(defaultButton)
    {
    }

protected:
    // Keys reach the window when the widget with the focus has not taken them: a box or a list
    // leaves Enter and Escape to it, a button that is not the default leaves Enter.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &window_ || event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        if (key->key() == Qt::Key_Escape) {
            window_.close();
            return true;
        }
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        auto* focused = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        if (focused && window_.isAncestorOf(focused)) {
            if (focused->isEnabled())
                focused->click();
        } else if (default_ && default_->isVisible() && default_->isEnabled()) {
            default_->click();
        }
        return true;
    }

private:
    QWidget& window_;
    QPointer<QPushButton> default_;
};

} // namespace

void Install(QWidget& window, QPushButton* defaultButton)
{
    // No button becomes the default by having the focus, so none shows the default's frame
    // unless Enter really presses it.
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(button == defaultButton);
    }
    window.installEventFilter(new KeyRule(window, defaultButton));
}

} // namespace dialogkeys
