// The arranged-team invitation dialog: who invited the client, and Accept.
#pragma once

#include "bnet/GameMessages.h"

#include <QByteArray>
#include <QWidget>

class QListWidget;
class QPushButton;
class frmMain;

class frmW3Invited : public QWidget {
    Q_OBJECT
public:
    explicit frmW3Invited(frmMain& main);

    // The list keeps the newest names up to this many, so a server that sends invitation after
    // invitation cannot make it grow without end; one invitation (255 names at most) always fits.
    static constexpr int MaxNames = 1000;

    // Appends the inviting names below those of earlier invitations, dropping the oldest names
    // beyond MaxNames, and keeps the host.
    void AddInvitation(const modBnet::ArrangedInvitation& invitation);

    void cmdAccept_Click();

    QListWidget* List1 = nullptr;
    QPushButton* cmdAccept = nullptr;
    QPushButton* cmdDecline = nullptr;

    // The last invitation's game host; nothing reads them yet.
    QByteArray HostAddress;
    quint16 HostPort = 0;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    frmMain& main_;
};
