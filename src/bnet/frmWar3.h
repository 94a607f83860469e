// The arranged-team invite dialog: the users the server offers, ticked for an invitation.
#pragma once

#include <QByteArray>
#include <QList>
#include <QWidget>

class QPushButton;
class QTreeWidget;
class frmMain;

class frmWar3 : public QWidget {
    Q_OBJECT
public:
    // Creating the dialog is its load step: it asks for the matchmaking file (message 0x33).
    explicit frmWar3(frmMain& main);

    // Replaces the list with these names, unticked.
    void FillUsers(const QList<QByteArray>& names);
    // The texts of the ticked entries, first to last.
    QList<QByteArray> TickedUsers() const;

    void cmdInvite_Click();
    void cmdCancel_Click();

    QTreeWidget* InviteUsers = nullptr;
    QPushButton* cmdInvite = nullptr;
    QPushButton* cmdRefresh = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    frmMain& main_;
};
