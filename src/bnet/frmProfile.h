// The profile manager: shows a user's profile and lets the operator rewrite their own.
#pragma once

#include "bnet/ProfileMessages.h"

#include <QByteArray>
#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class frmMain;

class frmProfile : public QDialog {
    Q_OBJECT
public:
    // Builds the controls only; Load() is the creation step that sends the read request.
    frmProfile(frmMain& main, QWidget* parent = nullptr);

    void Load();
    // Empties the boxes and asks for the profile of the main window's profile user name; the
    // boxes stay empty until the reply.
    void RequestProfile();
    // True for a reply to the request sent last: an answer to an earlier one is stale.
    bool AnswersLastRequest(quint32 requestNumber) const { return requestNumber == requestNumber_; }
    void ShowValues(const modBnet::ProfileValues& values);

    QByteArray Caption() const { return caption_; }
    void SetCaption(const QByteArray& caption);

    // The own profile (caption equal to the account name, case included) is editable and can
    // be set once the answer to the newest request has filled it; any other is read-only.
    void Form_Activate();
    void cmdAge_Click();
    void cmdSet_Click();
    void cmdCancel_Click();
    // Closes the dialog and destroys it; the main window forgets it at once.
    void CloseAndDestroy();

    QLabel* lblSex = nullptr;
    QPlainTextEdit* txtSex = nullptr;
    QLineEdit* txtAge = nullptr;
    QPushButton* cmdAge = nullptr;
    QLabel* lblLocation = nullptr;
    QPlainTextEdit* txtLocation = nullptr;
    QLabel* lblDescription = nullptr;
    QPlainTextEdit* txtDescription = nullptr;
    QPushButton* cmdSet = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    frmMain& main_;
    QByteArray caption_;
    quint32 requestNumber_ = 0;
    // The newest request has been answered; until then even the own profile stays read-only,
    // so a late answer cannot overwrite what the operator typed.
    bool answered_ = false;
    bool closing_ = false;
};

namespace modBnet {

// The user list's "&Profile": a fresh request for the selected user, shown in the dialog.
void ShowProfileOf(frmMain& main, const QByteArray& name);
// Message 0x26: fills and shows the dialog (creating it if needed) and says so.
void HandleProfileReply(frmMain& main, const QByteArray& message);

} // namespace modBnet
