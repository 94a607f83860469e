// Shows the real message boxes and file dialog.
#include "platform/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace platform {

namespace {

QMessageBox::Icon ToQt(BoxIcon icon)
{
    switch (icon) {
    case BoxIcon::Critical:
        return QMessageBox::Critical;
    case BoxIcon::Exclamation:
        return QMessageBox::Warning;
    case BoxIcon::Information:
        return QMessageBox::Information;
    case BoxIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

void QtDialogs::MessageBox(const QString& text, const QString& title, BoxIcon icon)
{
    QMessageBox box(parent_);
    // Box texts can carry what a server sent; never let them be read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setWindowTitle(title.isEmpty() ? QApplication::applicationDisplayName() : title);
    box.setIcon(ToQt(icon));
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

QString QtDialogs::OpenFile(const QString& title, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent_, title, QString(), filter);
}

QString QtDialogs::ChooseFolder(const QString& title, const QString& start)
{
    return QFileDialog::getExistingDirectory(parent_, title, start);
}

} // namespace platform
