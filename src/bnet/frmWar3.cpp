// The arranged-team invite dialog: its list of invitable users and its three buttons.
#include "bnet/frmWar3.h"
#include "app/DialogKeys.h"
#include "app/FontScale.h"

#include "app/frmMain.h"
#include "bnet/Games.h"
#include "platform/TextCodec.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

// Lets the user tick names and invite them to an arranged-team game. The constructor builds the
// widgets and, as its last step, requests the matchmaking file, so the list starts out empty until
// FillUsers is called with names. The tree itself holds the only record of what is ticked: Invite
// reads it back through TickedUsers at the moment of the click. Cancel goes through close(), so it
// shares the closeEvent path that informs the main window before Qt deletes the dialog.
frmWar3::frmWar3(frmMain& main) : QWidget(&main, Qt::Dialog), main_(main)
{
    setObjectName(QStringLiteral("frmWar3"));
    setWindowTitle(QStringLiteral("Create a Warcraft III Arranged Ladder Game"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(360, 280);

    InviteUsers = new QTreeWidget(this);
    InviteUsers->setObjectName(QStringLiteral("InviteUsers"));
    InviteUsers->setGeometry(8, 8, 240, 264);
    InviteUsers->setColumnCount(1);
    InviteUsers->setHeaderLabels({QStringLiteral("Username")});
    InviteUsers->setRootIsDecorated(false);
    InviteUsers->setSortingEnabled(false);
    InviteUsers->setUniformRowHeights(true);
    InviteUsers->header()->setSectionsMovable(false);

    // The buttons share one column: 256 + 96 ends at 352, which leaves the same 8 pixel margin as
    // the list has on the left. Cancel at 246 ends at 272, level with the bottom of the list.
    const auto button = [this](const char* name, const char* caption, int top) {
        auto* b = new QPushButton(QString::fromLatin1(caption), this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(256, top, 96, 26);
        return b;
    };
    cmdInvite = button("cmdInvite", "&Invite", 8);
    cmdRefresh = button("cmdRefresh", "&Refresh", 40);
    cmdCancel = button("cmdCancel", "&Cancel", 246);

    connect(cmdInvite, &QPushButton::clicked, this, &frmWar3::cmdInvite_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmWar3::cmdCancel_Click);
    dialogkeys::Install(*this, nullptr);
    ui::ScaleToFont(*this);

    modBnet::RequestMatchmakingFile(main_);
}

void frmWar3::FillUsers(const QList<QByteArray>& names)
{
    // Deletes the old items along with their ticks, so a refill loses any choice made so far, even
    // for a name that is in both lists.
    InviteUsers->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(names.size());
    for (const QByteArray& name : names) {
        auto* item = new QTreeWidgetItem({platform::ToScreen(name)});
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable |
                       Qt::ItemNeverHasChildren);
        // An explicit state is needed for the check box to appear; the user-checkable flag alone
        // does not draw one.
        item->setCheckState(0, Qt::Unchecked);
        items.append(item);
    }
    // The tree takes ownership of the items here; adding them in one call avoids a model update
    // for each name.
    InviteUsers->addTopLevelItems(items);
}

QList<QByteArray> frmWar3::TickedUsers() const
{
    QList<QByteArray> names;
    for (int i = 0; i < InviteUsers->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = InviteUsers->topLevelItem(i);
        // Counts the tick, not the row selection. The name is converted back from its displayed
        // text, so it depends on FromScreen undoing what ToScreen did in FillUsers.
        if (item->checkState(0) == Qt::Checked)
            names.append(platform::FromScreen(item->text(0)));
    }
    return names;
}

void frmWar3::cmdInvite_Click()
{
    modBnet::InviteUsers(main_, TickedUsers());
}

void frmWar3::cmdCancel_Click()
{
    close();
}

void frmWar3::closeEvent(QCloseEvent* event)
{
    main_.ReleaseGameDialog(this);
    QWidget::closeEvent(event);
}
