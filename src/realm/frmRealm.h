// The realm chooser: the realms Battle.net lists, and Connect to log on to the chosen one.
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QList>

class QTreeWidget;
class frmMain;

class frmRealm : public QDialog {
    Q_OBJECT
public:
    // Offered when the server lists no realm.
    static const QList<QByteArray>& FixedRealms();

    frmRealm(frmMain& main, QWidget* parent = nullptr);

    // Fills Realms with the given names, or the fixed ones when there are none.
    void Load(const QList<QByteArray>& realms);
    QList<QByteArray> Items() const;

    void cmdConnect_Click();
    void cmdCancel_Click();

    QTreeWidget* Realms = nullptr;

private:
    frmMain& main_;
};
