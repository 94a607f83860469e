// The About window: the program's name, version and a word on how it logs on.
#pragma once

#include <QDialog>
#include <QIcon>

class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);

    // Our own small picture, shared by the windows and the tray.
    static QIcon ProgramIcon();
};
