// The account's characters on the realm; Logon logs on to the selected one.
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QList>

class QTreeWidget;
class frmMain;

class frmCharacters : public QDialog {
    Q_OBJECT
public:
    frmCharacters(frmMain& main, QWidget* parent = nullptr);

    // Replaces the list with these names, in order.
    void SetCharacters(const QList<QByteArray>& names);
    QList<QByteArray> Items() const;

    void cmdLogon_Click();

    QTreeWidget* lstChars = nullptr;

private:
    frmMain& main_;
};
