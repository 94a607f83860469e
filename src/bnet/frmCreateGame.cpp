// The game-type chooser: Starcraft opens the game dialog, Warcraft III Ladder the invite dialog.
#include "bnet/frmCreateGame.h"
#include "app/DialogKeys.h"
#include "app/FontScale.h"

#include "app/frmMain.h"
#include "bnet/frmSC.h"
#include "bnet/frmWar3.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QPushButton>

// Puts up a small window of game types and hands over to the dialog for the chosen one, which it
// gets from the main window and has the main window show. The Warcraft III ladder button closes
// the chooser afterwards, while the Starcraft button leaves it open. Closing goes through
// closeEvent, which tells the main window before WA_DeleteOnClose destroys the widget.
frmCreateGame::frmCreateGame(frmMain& main) : QWidget(&main, Qt::Dialog), main_(main)
{
    setObjectName(QStringLiteral("frmCreateGame"));
    setWindowTitle(QStringLiteral("Create a Game"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(330, 160);

    auto* frame = new QGroupBox(QStringLiteral("Choose Game Type"), this);
    frame->setObjectName(QStringLiteral("fraGameType"));
    frame->setGeometry(8, 6, 314, 112);

    // Places a button on a grid inside the frame: columns are 152 apart (142 wide plus a gap of
    // 10), rows 28 apart (25 high plus 3). Column 1, row 1 lands at x = 10 + 152 = 162, y = 22 +
    // 28 = 50.
    const auto button = [frame](const char* name, const char* caption, int column, int row) {
        auto* b = new QPushButton(QString::fromLatin1(caption), frame);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(10 + column * 152, 22 + row * 28, 142, 25);
        return b;
    };
    cmdStarcraft = button("cmdStarcraft", "&Starcraft", 0, 0);
    cmdBroodwar = button("cmdBroodwar", "&Broodwar", 0, 1);
    cmdDiablo2 = button("cmdDiablo2", "&Diablo 2 LoD", 0, 2);
    cmdWar3Ladder = button("cmdWar3Ladder", "&Warcraft III Ladder", 1, 0);
    // The shortcut is A because the ladder button already uses W.
    cmdWar3Custom = button("cmdWar3Custom", "W&arcraft III Custom", 1, 1);

    cmdOk = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setGeometry(230, 126, 92, 25);

    connect(cmdWar3Ladder, &QPushButton::clicked, this, &frmCreateGame::cmdWar3Ladder_Click);
    connect(cmdStarcraft, &QPushButton::clicked, this, &frmCreateGame::cmdStarcraft_Click);
    connect(cmdOk, &QPushButton::clicked, this, &frmCreateGame::cmdOk_Click);
    dialogkeys::Install(*this, nullptr);
    ui::ScaleToFont(*this);
}

void frmCreateGame::cmdWar3Ladder_Click()
{
    main_.ShowDialog(main_.War3Dialog());
    close();
}

void frmCreateGame::cmdStarcraft_Click()
{
    main_.ShowDialog(main_.StarcraftDialog());
}

void frmCreateGame::cmdOk_Click()
{
    close();
}

void frmCreateGame::closeEvent(QCloseEvent* event)
{
    // Must come while the widget is still alive; deletion follows once the close is accepted.
    main_.ReleaseGameDialog(this);
    QWidget::closeEvent(event);
}
