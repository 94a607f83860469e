// The dark palette of the program's text boxes and lists.
#include "app/DarkPalette.h"

#include <QPalette>
#include <QWidget>

namespace ui {

void SetDarkPalette(QWidget* widget)
{
    QPalette palette = widget->palette();
    for (auto role : {QPalette::Base, QPalette::Window, QPalette::Button})
        palette.setColor(role, Qt::black);
    for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        palette.setColor(role, Qt::white);
    widget->setPalette(palette);
}

} // namespace ui
