// The game-type chooser opened by Games → Create a Game.
#pragma once

#include <QWidget>

// Declares the game-type chooser, whose click handlers open another dialog through the main window
// or close this one, and whose closeEvent tells the main window that the chooser is going away.
class QPushButton;
class frmMain;

class frmCreateGame : public QWidget {
    Q_OBJECT
public:
    explicit frmCreateGame(frmMain& main);

    void cmdWar3Ladder_Click();
    void cmdStarcraft_Click();
    void cmdOk_Click();

    QPushButton* cmdDiablo2 = nullptr;
    QPushButton* cmdWar3Ladder = nullptr;
    QPushButton* cmdStarcraft = nullptr;
    QPushButton* cmdWar3Custom = nullptr;
    QPushButton* cmdBroodwar = nullptr;
    QPushButton* cmdOk = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    frmMain& main_;
};
