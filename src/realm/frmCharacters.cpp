// The account's characters on the realm; Logon logs on to the selected one.
#include "realm/frmCharacters.h"
#include "app/DialogKeys.h"
#include "app/FontScale.h"

#include "app/frmMain.h"
#include "platform/TextCodec.h"
#include "realm/Realm.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

namespace {
// Shows the realm's character names and keeps the exact bytes of each beside its screen text. A
// list reply reaches SetCharacters, which fills the rows; a click on Logon passes the stored bytes
// of the selected row to modRealm::LogonCharacter. The dialog stays open after that, and the
// outcome appears in the chat.
constexpr int NameRole = Qt::UserRole;
}

frmCharacters::frmCharacters(frmMain& main, QWidget* parent) : QDialog(parent), main_(main)
{
    setObjectName(QStringLiteral("frmCharacters"));
    setWindowTitle(QStringLiteral("Characters"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // Closing the window also deletes it, so a pointer to the dialog must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setFixedSize(240, 250);

    lstChars = new QTreeWidget(this);
    lstChars->setObjectName(QStringLiteral("lstChars"));
    lstChars->setGeometry(8, 8, 224, 192);
    lstChars->setColumnCount(1);
    lstChars->setHeaderLabels({QStringLiteral("Characters")});
    lstChars->setRootIsDecorated(false);
    // Rows stay in the order the realm sent, which is also the order Items returns.
    lstChars->setSortingEnabled(false);
    lstChars->setSelectionMode(QAbstractItemView::SingleSelection);
    lstChars->header()->setSectionsMovable(false);

    auto* cmdLogon = new QPushButton(QStringLiteral("&Logon"), this);
    cmdLogon->setObjectName(QStringLiteral("cmdLogon"));
    cmdLogon->setGeometry(8, 210, 224, 30);
    connect(cmdLogon, &QPushButton::clicked, this, &frmCharacters::cmdLogon_Click);
    dialogkeys::Install(*this, cmdLogon);
    // Comes last, when every child already has its place and size.
    ui::ScaleToFont(*this);
}

void frmCharacters::SetCharacters(const QList<QByteArray>& names)
{
    // Deletes the old rows and with them the selection, so after a new list the user has to choose
    // again.
    lstChars->clear();
    for (const QByteArray& name : names) {
        auto* item = new QTreeWidgetItem(lstChars, {platform::ToScreen(name)});
        // The name goes back to the realm byte for byte, not through the screen text.
        item->setData(0, NameRole, name);
    }
}

// Reads the stored bytes rather than the visible text, so the result equals what SetCharacters was
// given.
QList<QByteArray> frmCharacters::Items() const
{
    QList<QByteArray> names;
    for (int i = 0; i < lstChars->topLevelItemCount(); ++i)
        names.append(lstChars->topLevelItem(i)->data(0, NameRole).toByteArray());
    return names;
}

void frmCharacters::cmdLogon_Click()
{
    // Single selection means at most one row here; with none, the click sends nothing.
    const QList<QTreeWidgetItem*> chosen = lstChars->selectedItems();
    if (chosen.isEmpty())
        return;
    modRealm::LogonCharacter(main_, chosen.first()->data(0, NameRole).toByteArray());
}
