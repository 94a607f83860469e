// The About window: the program's name, version and a word on how it logs on.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QImage>

class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);

    // Our own small picture, shared by the windows, the tray and the installed icon files.
    static QIcon ProgramIcon();
    static QImage ProgramIconImage(int size);
    static constexpr int ProgramIconSizes[] = {16, 32, 48, 64, 128, 256};
};
