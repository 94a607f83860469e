// Where the main window meets the realm client: the two realm menu commands, the realm socket's
// events and the realm dialogs.
#include "app/frmMain.h"

#include "bnet/MessageIds.h"
#include "realm/Realm.h"
#include "realm/frmCharacters.h"
#include "realm/frmRealm.h"

#include <QAction>

// Runs as part of WireEvents. The menu items are found by object name, and one that isn't there is
// skipped rather than treated as an error.
void frmMain::WireRealm()
{
    if (QAction* item = findChild<QAction*>(QStringLiteral("mnuConnectRealm")))
        connect(item, &QAction::triggered, this, &frmMain::mnuConnectRealm_Click);
    if (QAction* item = findChild<QAction*>(QStringLiteral("mnuDisconnectFromRealm")))
        connect(item, &QAction::triggered, this, &frmMain::mnuDisconnectFromRealm_Click);

    connect(&sckRealm, &platform::Socket::OnConnect, this,
            [this] { modRealm::OnRealmConnect(*this); });
    connect(&sckRealm, &platform::Socket::OnDataArrival, this, [this] {
        // While RealmRecvBuffer is still cutting messages, a nested arrival is left in the socket.
        // The outer ReceiveFrom announces those bytes once its own feed returns.
        ReceiveFrom(sckRealm, RealmRecvBuffer.Running(), [this](const QByteArray& bytes) {
            modRealm::OnRealmDataArrival(*this, bytes);
        });
    });
    connect(&sckRealm, &platform::Socket::OnClose, this, [this] { modRealm::OnRealmClose(*this); });
    connect(&sckRealm, &platform::Socket::OnError, this, [this](int, const QString& description) {
        modRealm::OnRealmError(*this, description);
    });
    // Gives both realm items their starting state, before any socket event has had a chance to set
    // it.
    UpdateRealmMenu();
}

void frmMain::SetLoggedOn(bool loggedOn)
{
    // Stored before the menu is refreshed, because UpdateRealmMenu reads loggedOn_.
    loggedOn_ = loggedOn;
    UpdateRealmMenu();
    // Logged on, the operator's next keys are a line for the channel.
    if (loggedOn)
        FocusInputLine();
}

// Connecting needs both a finished logon and one of the two Diablo II products. Disconnecting
// depends on the realm socket alone, so a connection that is still opening can be called off too.
// Call this after any change to the product, the logon or the socket's state.
void frmMain::UpdateRealmMenu()
{
    const QByteArray& p = WorkingSettings.Product;
    const bool realmProduct = p == product::Diablo2 || p == product::LordOfDestruction;
    if (QAction* item = findChild<QAction*>(QStringLiteral("mnuConnectRealm")))
        item->setEnabled(loggedOn_ && realmProduct);
    const int state = sckRealm.State();
    if (QAction* item = findChild<QAction*>(QStringLiteral("mnuDisconnectFromRealm")))
        item->setEnabled(state != platform::Socket::sckClosed &&
                         state != platform::Socket::sckError);
}

void frmMain::mnuConnectRealm_Click()
{
    // The insert order is the layout of the message body. The request goes out on the Battle.net
    // socket, not on sckRealm.
    Packet.InsertDWORD(0);
    Packet.InsertDWORD(0);
    Packet.InsertNTString({});
    Packet.SendPacket(&sckBnet, bnetid::RealmList);
}

void frmMain::mnuDisconnectFromRealm_Click()
{
    // Every end of the Battle.net connection comes through here as well, so without this test the
    // chat would report a realm disconnect that never happened.
    if (sckRealm.State() == platform::Socket::sckClosed)
        return;
    CloseRealm();
    WriteChat("Disconnected from Diablo Realm", colour::Red);
}

void frmMain::ShowRealmChooser(const QList<QByteArray>& realms)
{
    if (!realm_) {
        // Made for the first list and reused while it stays open; a later list is loaded into the
        // same dialog. The handler compares pointers, so a late signal from an old dialog cannot
        // clear a newer one.
        realm_ = new frmRealm(*this, this);
        // Closing destroys the dialog later; from now on the next reply makes a new one.
        connect(realm_, &QDialog::finished, this, [this, dialog = realm_.data()] {
            if (realm_ == dialog)
                realm_.clear();
        });
    }
    realm_->Load(realms);
    ShowUnasked(*realm_);
}

void frmMain::UnloadRealmChooser()
{
    if (realm_)
        realm_->close();
}

frmRealm* frmMain::RealmChooser() const
{
    return realm_.data();
}

bool frmMain::HasCharacters() const
{
    return !characters_.isNull();
}

frmCharacters& frmMain::Characters()
{
    // Creates the dialog when there is none. A caller that must not bring one into being asks
    // HasCharacters first.
    if (!characters_) {
        characters_ = new frmCharacters(*this, this);
        connect(characters_, &QDialog::finished, this, [this, dialog = characters_.data()] {
            if (characters_ == dialog)
                characters_.clear();
        });
    }
    return *characters_;
}

void frmMain::ConnectRealm(const QByteArray& address)
{
    // Drops the old connection together with its leftover bytes, so half a message from it is not
    // joined to the first bytes of the new one.
    CloseRealm();
    sckRealm.Connect(QString::fromLatin1(address), modRealm::RealmPort);
    UpdateRealmMenu();
}

void frmMain::CloseRealm()
{
    sckRealm.Close();
    RealmRecvBuffer.Clear();
    UpdateRealmMenu();
}
