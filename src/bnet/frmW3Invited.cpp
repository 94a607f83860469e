// The arranged-team invitation dialog: the inviting names, the host kept, and Accept.
#include "bnet/frmW3Invited.h"
#include "app/DialogKeys.h"
#include "app/FontScale.h"

#include "app/frmMain.h"
#include "bnet/Games.h"
#include "platform/TextCodec.h"

#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

// Shows who has invited the client to a game and passes an acceptance on. The constructor builds
// the fixed layout once; each later invitation appends its names to the same list and replaces the
// stored host, so the names can come from several invitations while the host belongs to the last.
// Accept hands over only the main window, not the names or the host. Closing tells the main window
// first, and Qt then deletes the dialog.
frmW3Invited::frmW3Invited(frmMain& main) : QWidget(&main, Qt::Dialog), main_(main)
{
    setObjectName(QStringLiteral("frmW3Invited"));
    setWindowTitle(QStringLiteral("Accept or Decline Invitation"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(300, 250);

    auto* lblInvited = new QLabel(
        QStringLiteral("The following user(s) have invited you to play a game with them."), this);
    lblInvited->setObjectName(QStringLiteral("lblInvited"));
    lblInvited->setGeometry(10, 8, 280, 34);
    lblInvited->setWordWrap(true);

    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setGeometry(10, 46, 280, 134);
    // Rows must stay in arrival order, because AddInvitation treats row 0 as the oldest name when
    // it trims.
    List1->setSortingEnabled(false);

    auto* lblQuestion = new QLabel(QStringLiteral("Do you accept or decline?"), this);
    lblQuestion->setObjectName(QStringLiteral("lblQuestion"));
    lblQuestion->setGeometry(10, 186, 280, 20);

    cmdAccept = new QPushButton(QStringLiteral("&Accept"), this);
    cmdAccept->setObjectName(QStringLiteral("cmdAccept"));
    cmdAccept->setGeometry(10, 214, 135, 26);
    cmdDecline = new QPushButton(QStringLiteral("&Decline"), this);
    cmdDecline->setObjectName(QStringLiteral("cmdDecline"));
    cmdDecline->setGeometry(155, 214, 135, 26);

    connect(cmdAccept, &QPushButton::clicked, this, &frmW3Invited::cmdAccept_Click);
    dialogkeys::Install(*this, nullptr);
    ui::ScaleToFont(*this);
}

void frmW3Invited::AddInvitation(const modBnet::ArrangedInvitation& invitation)
{
    for (const QByteArray& name : invitation.names)
        List1->addItem(platform::ToScreen(name));
    // Trims from the top after appending: with 999 rows and 3 new names the count reaches 1002,
    // and the two oldest go. takeItem gives up the list's ownership, so each item must be deleted
    // here.
    while (List1->count() > MaxNames)
        delete List1->takeItem(0);
    HostAddress = invitation.host;
    HostPort = invitation.port;
}

void frmW3Invited::cmdAccept_Click()
{
    modBnet::AcceptInvitation(main_);
}

void frmW3Invited::closeEvent(QCloseEvent* event)
{
    // Must come before the base handler accepts the close: WA_DeleteOnClose then destroys this
    // object, and the main window should not learn of it through a dead pointer.
    main_.ReleaseGameDialog(this);
    QWidget::closeEvent(event);
}
