// The channel list dialog and the message 0x0B that fills it.
#include "bnet/frmChannels.h"

#include "app/Colours.h"
#include "app/DialogKeys.h"
#include "app/FontScale.h"
#include "app/frmMain.h"
#include "bnet/ChannelListMessage.h"
#include "bnet/SendChat.h"
#include "platform/TextCodec.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>

frmChannels::frmChannels(frmMain& main, QWidget* parent) : QDialog(parent), main_(main)
{
    setObjectName(QStringLiteral("frmChannels"));
    setWindowTitle(QStringLiteral("Channels"));
    // Fixed size, no minimize or maximize button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(false);
    setFixedSize(4020 / 15, 4680 / 15);

    txtChannel = new QLineEdit(this);
    txtChannel->setObjectName(QStringLiteral("txtChannel"));
    txtChannel->setGeometry(ui::Twips(120, 120, 2655, 330));
    // The system's menu-text colour behind the window-background colour: light on dark in the
    // standard scheme.
    const QPalette system = QApplication::palette();
    QPalette inverted = txtChannel->palette();
    inverted.setColor(QPalette::Base, system.color(QPalette::WindowText));
    inverted.setColor(QPalette::Text, system.color(QPalette::Base));
    // The hint that asks for a channel is drawn in the text's colour, only fainter; the system's
    // own hint colour is meant for its own background and vanishes on this one.
    QColor hint = system.color(QPalette::Base);
    hint.setAlpha(170);
    inverted.setColor(QPalette::PlaceholderText, hint);
    txtChannel->setPalette(inverted);

    cmdJoin = new QPushButton(QStringLiteral("&Join"), this);
    cmdJoin->setObjectName(QStringLiteral("cmdJoin"));
    cmdJoin->setGeometry(ui::Twips(2880, 105, 1020, 360));
    connect(cmdJoin, &QPushButton::clicked, this, &frmChannels::cmdJoin_Click);

    Channels = new QTreeWidget(this);
    Channels->setObjectName(QStringLiteral("Channels"));
    Channels->setGeometry(ui::Twips(120, 570, 3780, 3990));
    Channels->setColumnCount(1);
    Channels->setHeaderLabels({QStringLiteral("Channel Name")});
    Channels->header()->setSectionsClickable(false);
    Channels->setRootIsDecorated(false);
    Channels->setItemsExpandable(false);
    Channels->setUniformRowHeights(true);
    Channels->setSortingEnabled(false);
    Channels->setSelectionMode(QAbstractItemView::SingleSelection);
    Channels->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Channels->viewport()->installEventFilter(this);
    // The arrow keys choose an entry as a click does.
    connect(Channels, &QTreeWidget::itemSelectionChanged, this, &frmChannels::Channels_Click);
    // Enter in the box or the list joins what the box names.
    dialogkeys::Install(*this, cmdJoin);
    ui::ScaleToFont(*this);
}

// clear() deletes the old entries, so a pointer from SelectedEntry must not be kept across this
// call. The tree takes ownership of the new ones. Duplicate names stay as separate rows, an empty
// list leaves the tree empty, and the text box is not touched.
void frmChannels::SetChannels(const QList<QByteArray>& names)
{
    Channels->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(names.size());
    for (const QByteArray& name : names)
        items.append(new QTreeWidgetItem(QStringList{platform::ToScreen(name)}));
    Channels->addTopLevelItems(items);
}

QTreeWidgetItem* frmChannels::SelectedEntry() const
{
    const QList<QTreeWidgetItem*> selected = Channels->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

// Runs on a selection change and again on the mouse release; the second run matters when the
// operator has edited the box and clicks the entry that is already selected, which changes no
// selection. With nothing selected the box keeps its text.
void frmChannels::Channels_Click()
{
    if (const QTreeWidgetItem* entry = SelectedEntry())
        txtChannel->setText(entry->text(0));
}

// Without a selection this stops before Join, so a double-click on the empty part of the list does
// not join whatever the box happens to hold.
void frmChannels::Channels_DblClick()
{
    const QTreeWidgetItem* entry = SelectedEntry();
    if (!entry)
        return;
    txtChannel->setText(entry->text(0));
    Join();
}

void frmChannels::cmdJoin_Click()
{
    Join();
}

void frmChannels::Join()
{
    // The server would only ask which channel; the box says so at once instead.
    if (txtChannel->text().trimmed().isEmpty()) {
        txtChannel->setPlaceholderText(QString::fromLatin1(NoChannelNotice));
        txtChannel->setFocus();
        return;
    }
    // The box text goes out as typed; trimming served only the test above. "Op Chat" becomes
    // "/join Op Chat", and the leading slash makes SendChat skip both the echo and the history.
    modBnet::SendChat(main_, "/join " + platform::FromScreen(txtChannel->text()));
    CloseAndDestroy();
}

void frmChannels::CloseAndDestroy()
{
    if (closing_)
        return;
    closing_ = true;
    // The main window lets go of the dialog first, while the object still exists. Destruction
    // waits for the event loop because this can run inside the dialog's own click slot or event
    // filter, which still use the object after it returns.
    main_.ReleaseChannelList(this);
    hide();
    deleteLater();
}

bool frmChannels::eventFilter(QObject* watched, QEvent* event)
{
    // Qt sends another button release after a double-click. By then Join may have begun the
    // teardown, and closing_ makes that release count for nothing.
    if (watched == Channels->viewport() && !closing_) {
        const auto type = event->type();
        if (type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick) {
            // The view has already moved the selection by the time the button is released.
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                if (type == QEvent::MouseButtonRelease)
                    Channels_Click();
                else
                    Channels_DblClick();
            }
        }
    }
    // The mouse events are only watched, not consumed, so the tree still handles them itself.
    return QDialog::eventFilter(watched, event);
}

void frmChannels::closeEvent(QCloseEvent* event)
{
    event->accept();
    CloseAndDestroy();
}

namespace modBnet {

void HandleChannelList(frmMain& main, const QByteArray& message)
{
    main.WriteChat("Recieved channel list...", colour::Green);
    main.ChannelList().SetChannels(ReadChannelList(message));
}

} // namespace modBnet
