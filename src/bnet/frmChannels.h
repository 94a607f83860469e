// The channel list: the public channels the server reported at logon, and joining one.
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QList>

class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class frmMain;

class frmChannels : public QDialog {
    Q_OBJECT
public:
    frmChannels(frmMain& main, QWidget* parent = nullptr);

    // Shown in the empty box when Join is pressed with no channel named.
    static constexpr const char* NoChannelNotice = "Choose a channel or type its name first.";

    // Empties the list, then adds the names in order.
    void SetChannels(const QList<QByteArray>& names);

    void Channels_Click();
    void Channels_DblClick();
    void cmdJoin_Click();
    // Closes the dialog and destroys it with its list; the main window forgets it at once.
    void CloseAndDestroy();

    QLineEdit* txtChannel = nullptr;
    QPushButton* cmdJoin = nullptr;
    QTreeWidget* Channels = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The selected entry; null when the list is empty or nothing is selected.
    QTreeWidgetItem* SelectedEntry() const;
    void Join();

    frmMain& main_;
    bool closing_ = false;
};

namespace modBnet {

// Message 0x0B: says so and refills the list, creating the dialog hidden if needed.
void HandleChannelList(frmMain& main, const QByteArray& message);

} // namespace modBnet
