// The realm chooser: the realms Battle.net lists, and Connect to log on to the chosen one.
#include "realm/frmRealm.h"
#include "app/Colours.h"
#include "app/DialogKeys.h"
#include "app/FontScale.h"

#include "app/frmMain.h"
#include "platform/TextCodec.h"
#include "realm/Realm.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace {
// Lets the user pick a realm and asks Battle.net to log on to it. Load fills the rows, each
// holding the screen text and the original bytes, and cmdConnect_Click checks the choice and the
// Battle.net connection before it passes those bytes to modRealm::RequestRealmLogon. The dialog
// does not close itself on Connect: modRealm::OnRealmConnect unloads it once the realm connection
// is up.
constexpr int NameRole = Qt::UserRole;
}

const QList<QByteArray>& frmRealm::FixedRealms()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<QByteArray> names = {"USEast", "USWest", "Europe", "Asia", "Asia2", "Asia3"};
    return names;
}

frmRealm::frmRealm(frmMain& main, QWidget* parent) : QDialog(parent), main_(main)
{
    setObjectName(QStringLiteral("frmRealm"));
    setWindowTitle(QStringLiteral("Realm"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // Closing the window also deletes it, whether by Cancel or by the title bar, so no pointer to
    // it may be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setFixedSize(260, 250);

    auto* label = new QLabel(QStringLiteral("Choose Realm"), this);
    label->setObjectName(QStringLiteral("lblChoose"));
    label->setGeometry(8, 8, 244, 18);

    Realms = new QTreeWidget(this);
    Realms->setObjectName(QStringLiteral("Realms"));
    Realms->setGeometry(8, 30, 244, 170);
    Realms->setColumnCount(1);
    Realms->setHeaderLabels({QStringLiteral("Realm")});
    Realms->setRootIsDecorated(false);
    // Keeps the rows in the order given to Load.
    Realms->setSortingEnabled(false);
    Realms->setSelectionMode(QAbstractItemView::SingleSelection);
    Realms->header()->setSectionsMovable(false);

    auto* cmdConnect = new QPushButton(QStringLiteral("&Connect"), this);
    cmdConnect->setObjectName(QStringLiteral("cmdConnect"));
    cmdConnect->setGeometry(8, 210, 118, 30);
    connect(cmdConnect, &QPushButton::clicked, this, &frmRealm::cmdConnect_Click);

    // The shortcut letter is A because Connect already has C. The button starts at 134, 8 pixels
    // after Connect ends at 126, and ends at 252, level with the list's right edge.
    auto* cmdCancel = new QPushButton(QStringLiteral("C&ancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(134, 210, 118, 30);
    connect(cmdCancel, &QPushButton::clicked, this, &frmRealm::cmdCancel_Click);
    dialogkeys::Install(*this, cmdConnect);
    ui::ScaleToFont(*this);
}

void frmRealm::Load(const QList<QByteArray>& realms)
{
    Realms->clear();
    // Both branches are existing lists, so neither is copied. An empty list gives the six fixed
    // names, while a list of one name gives just that one: the two are never mixed.
    for (const QByteArray& name : realms.isEmpty() ? FixedRealms() : realms) {
        auto* item = new QTreeWidgetItem(Realms, {platform::ToScreen(name)});
        // The name goes back to Battle.net byte for byte, not through the screen text.
        item->setData(0, NameRole, name);
    }
}

QList<QByteArray> frmRealm::Items() const
{
    QList<QByteArray> names;
    for (int i = 0; i < Realms->topLevelItemCount(); ++i)
        names.append(Realms->topLevelItem(i)->data(0, NameRole).toByteArray());
    return names;
}

void frmRealm::cmdConnect_Click()
{
    const QList<QTreeWidgetItem*> chosen = Realms->selectedItems();
    // The choice is checked before the connection, so a click with nothing selected gets the
    // message box even when Battle.net is not connected.
    if (chosen.isEmpty()) {
        main_.Dialogs().MessageBox(QStringLiteral("Please choose a realm to connect to."),
                                   QStringLiteral("Realm error"), platform::BoxIcon::None);
        return;
    }
    // The realm logon goes through Battle.net; without it nothing would go out.
    if (main_.sckBnet.State() != platform::Socket::sckConnected) {
        main_.WriteChat("Cannot log on to the realm: not connected to Battle.net.", colour::Red);
        return;
    }
    // Only sends the request. The dialog stays open meanwhile, so the user can choose another
    // realm if no realm connection follows.
    modRealm::RequestRealmLogon(main_, chosen.first()->data(0, NameRole).toByteArray());
}

void frmRealm::cmdCancel_Click()
{
    // Sends nothing and leaves alone a logon request that has already gone out.
    close();
}
