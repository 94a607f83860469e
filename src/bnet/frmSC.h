// The Starcraft game dialog: announces a game (message 0x1C) or joins one by name (0x22).
#pragma once

#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class frmMain;

class frmSC : public QWidget {
    Q_OBJECT
public:
    // Creating the dialog is its load step: the first three boxes get their initial texts.
    explicit frmSC(frmMain& main);

    void sldGameSpeed_Change();
    void cmdBrowse_Click();
    void cmdCreate_Click();
    void cmdJoinGame_Click();

    QGroupBox* fraCreate = nullptr;
    QLineEdit* txtGameName = nullptr;
    QLineEdit* txtGamePass = nullptr;
    QLineEdit* txtGameMap = nullptr;
    QPushButton* cmdBrowse = nullptr;
    QComboBox* txtGameType = nullptr;
    QComboBox* txtGameTeams = nullptr;
    QSlider* sldGameSpeed = nullptr;
    QLabel* lblGameSpeed = nullptr;
    QPushButton* cmdCreate = nullptr;
    QPushButton* cmdLeave = nullptr;

    QGroupBox* fraJoin = nullptr;
    QLineEdit* txtJoinName = nullptr;
    QLineEdit* txtJoinPass = nullptr;
    QPushButton* cmdJoinGame = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    frmMain& main_;
};
