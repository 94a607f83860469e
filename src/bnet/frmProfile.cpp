// The profile manager dialog, the read and write requests it sends and the reply that fills it.
#include "bnet/frmProfile.h"

#include "app/Colours.h"
#include "app/DialogKeys.h"
#include "app/FontScale.h"
#include "app/frmMain.h"
#include "bnet/MessageIds.h"
#include "platform/TextCodec.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

constexpr const char* InitialCaption = "Profile Manager";
constexpr int DrawnWidth = 5520 / 15;
constexpr int DrawnHeight = 5880 / 15;

// Makes a box that starts read-only; Form_Activate is what later opens it for the operator's own
// profile.
QPlainTextEdit* ProfileBox(QWidget* parent, const char* name, const QRect& at)
{
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(at);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on to the next control, as in any dialog; Enter makes a new line.
    box->setTabChangesFocus(true);
    box->setReadOnly(true);
    return box;
}

QLabel* Label(QWidget* parent, const char* name, const char* text, const QRect& at)
{
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(at);
    return label;
}

// The raw text keeps non-breaking spaces, which plain text turns into spaces.
QByteArray BoxBytes(const QPlainTextEdit* box)
{
    // Raw text separates paragraphs with U+2029 and soft line breaks with U+2028. Both have to
    // become LF before ToWireLineEnds, which looks for LF alone: a, Enter, b is read as a, U+2029,
    // b, then becomes a, LF, b and leaves as a, CR, LF, b.
    QString text = box->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return modBnet::ToWireLineEnds(platform::FromScreen(text));
}

// The reverse of BoxBytes: line ends are evened out on the bytes first, then the result is decoded
// for the screen.
void SetBox(QPlainTextEdit* box, const QByteArray& wireText)
{
    box->setPlainText(platform::ToScreen(modBnet::FromWireLineEnds(wireText)));
}

} // namespace

frmProfile::frmProfile(frmMain& main, QWidget* parent) : QDialog(parent), main_(main)
{
    setObjectName(QStringLiteral("frmProfile"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(false);
    setFixedSize(DrawnWidth, DrawnHeight);

    lblSex = Label(this, "lblSex", "Sex:", ui::Twips(120, 120, 5280, 255));
    txtSex = ProfileBox(this, "txtSex", ui::Twips(120, 390, 5280, 615));

    txtAge = new QLineEdit(QStringLiteral("15"), this);
    txtAge->setObjectName(QStringLiteral("txtAge"));
    txtAge->setGeometry(ui::Twips(120, 1080, 735, 315));
    txtAge->setReadOnly(true);
    txtAge->hide();

    lblLocation =
        Label(this, "lblLocation", "Location / Homepage:", ui::Twips(120, 1140, 5280, 255));
    txtLocation = ProfileBox(this, "txtLocation", ui::Twips(120, 1410, 5280, 855));
    lblDescription =
        Label(this, "lblDescription",
              "Description / Additional Information:", ui::Twips(120, 2400, 5280, 255));
    txtDescription = ProfileBox(this, "txtDescription", ui::Twips(120, 2670, 5280, 2415));

    cmdAge = new QPushButton(QStringLiteral("&Age"), this);
    cmdAge->setObjectName(QStringLiteral("cmdAge"));
    cmdAge->setGeometry(ui::Twips(120, 5280, 1215, 375));
    connect(cmdAge, &QPushButton::clicked, this, &frmProfile::cmdAge_Click);

    cmdSet = new QPushButton(QStringLiteral("&Set"), this);
    cmdSet->setObjectName(QStringLiteral("cmdSet"));
    cmdSet->setGeometry(ui::Twips(2805, 5280, 1215, 375));
    cmdSet->setEnabled(false);
    connect(cmdSet, &QPushButton::clicked, this, &frmProfile::cmdSet_Click);

    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(ui::Twips(4185, 5280, 1215, 375));
    connect(cmdCancel, &QPushButton::clicked, this, &frmProfile::cmdCancel_Click);

    SetCaption(InitialCaption);
    dialogkeys::Install(*this, nullptr);
    ui::ScaleToFont(*this);
    // The description scrolls, so on a small screen it gives up what does not fit.
    ui::FitToScreen(*this, *this, QSize(DrawnWidth, DrawnHeight), {}, {txtDescription});
}

void frmProfile::Load()
{
    RequestProfile();
}

void frmProfile::RequestProfile()
{
    // Otherwise the previous user's text would stand under the next user's name until the reply
    // comes.
    for (QPlainTextEdit* box : {txtSex, txtLocation, txtDescription})
        box->clear();
    // Cleared before Form_Activate runs, so that call locks the boxes and disables Set for as long
    // as the request is pending.
    answered_ = false;
    Form_Activate();
    // Remembered as well as sent: HandleProfileReply compares the number in a reply with this one
    // through AnswersLastRequest, and a new request thereby makes replies to earlier ones stale.
    requestNumber_ = main_.Now();
    main_.Packet.InsertNonNTString(
        modBnet::BuildProfileRequest(main_.ProfileUserName, requestNumber_));
    main_.Packet.SendPacket(&main_.sckBnet, bnetid::ProfileRead);
}

void frmProfile::ShowValues(const modBnet::ProfileValues& values)
{
    SetBox(txtSex, values.Sex);
    SetBox(txtLocation, values.Location);
    SetBox(txtDescription, values.Description);
    // Set only after the boxes are filled; Form_Activate then opens them if the profile is the
    // operator's own.
    answered_ = true;
    Form_Activate();
}

void frmProfile::SetCaption(const QByteArray& caption)
{
    // Kept as bytes because it is more than a title: Form_Activate compares it with the account
    // name and cmdSet_Click sends it as the account to write. Only the window title is converted
    // for the screen.
    caption_ = caption;
    setWindowTitle(platform::ToScreen(caption));
    // Also on a change of caption, not only on activation: a window that is already active
    // must not keep the previous user's rights.
    Form_Activate();
}

// Works out the rights afresh from the present state, so extra calls do no harm. It runs after a
// request, a reply, a caption change and each window activation; the last also picks up an account
// name that changed while the dialog was open.
void frmProfile::Form_Activate()
{
    const bool own = answered_ && caption_ == main_.WorkingSettings.Username;
    cmdSet->setEnabled(own);
    for (QPlainTextEdit* box : {txtSex, txtLocation, txtDescription})
        box->setReadOnly(!own);
    txtAge->setReadOnly(!own);
}

void frmProfile::cmdAge_Click()
{
    main_.Dialogs().MessageBox(
        QStringLiteral("Users are no longer aloud to set/view other users age.  Battle.net "
                       "removed this due to something to have to do with younger people, even "
                       "though all of Blizzard's games are rated mature..."),
        QStringLiteral("Information"), platform::BoxIcon::None);
}

void frmProfile::cmdSet_Click()
{
    // The initialisers follow the member order of ProfileValues: sex, age, location, description.
    const modBnet::ProfileValues values{BoxBytes(txtSex), platform::FromScreen(txtAge->text()),
                                        BoxBytes(txtLocation), BoxBytes(txtDescription)};
    // Taken before the send, and used only to word the failure: a refused send on a connected
    // socket is reported as too long.
    const bool connected = main_.sckBnet.State() == platform::Socket::sckConnected;
    // The caption is the operator's own account name here, since Form_Activate enables Set in no
    // other case.
    main_.Packet.InsertNonNTString(modBnet::BuildProfileWrite(caption_, values));
    // Only a write that went out is reported as done; otherwise the typed text stays.
    if (!main_.Packet.SendPacket(&main_.sckBnet, bnetid::ProfileWrite)) {
        main_.WriteChat(connected ? "Your profile was not set: it is too long to send."
                                  : "Your profile was not set: not connected to Battle.net.",
                        colour::Red);
        return;
    }
    // A local reference, so the last chat line does not reach through a member of a dialog that
    // has already been given up for deletion.
    frmMain& main = main_;
    CloseAndDestroy();
    main.WriteChat("Set your profile.", colour::Green);
}

void frmProfile::cmdCancel_Click()
{
    CloseAndDestroy();
}

void frmProfile::CloseAndDestroy()
{
    if (closing_)
        return;
    // Set before anything else, so a second call, such as a close event after Cancel, returns at
    // once. Deletion is deferred because the callers are the dialog's own slots and its close
    // event, still running at this point.
    closing_ = true;
    main_.ReleaseProfile(this);
    hide();
    deleteLater();
}

bool frmProfile::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        Form_Activate();
    return QDialog::event(event);
}

void frmProfile::closeEvent(QCloseEvent* event)
{
    event->accept();
    CloseAndDestroy();
}

namespace modBnet {

void ShowProfileOf(frmMain& main, const QByteArray& name)
{
    if (name.isEmpty())
        return;
    // Must precede main.Profile(): a dialog created there asks at once for the profile of this
    // name.
    main.ProfileUserName = name;
    // Asked before main.Profile(), which creates a missing dialog; asked afterwards it would be
    // true every time, and a new dialog would send its request twice.
    const bool existed = main.ProfileDialog() != nullptr;
    frmProfile& dialog = main.Profile(); // a new dialog sends its request as it is created
    if (existed)
        dialog.RequestProfile();
    // Comes after the new request, which has cleared answered_. The other way round, switching
    // from another user to the operator's own name would for a moment make the other user's text
    // editable and settable.
    dialog.SetCaption(name);
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
}

void HandleProfileReply(frmMain& main, const QByteArray& message)
{
    const ProfileReply reply = ReadProfileReply(message);
    if (!reply.HasValues)
        return;
    // An open dialog waits for the answer to its latest request; an earlier answer would put
    // one user's text under another's name.
    if (const frmProfile* open = main.ProfileDialog();
        open && !open->AnswersLastRequest(reply.RequestNumber))
        return;
    frmProfile& dialog = main.Profile();
    // The boxes are filled before the dialog is brought up, so it does not appear with the old or
    // empty contents.
    dialog.ShowValues(reply.Values);
    main.ShowUnasked(dialog);
    main.WriteChat("Requested " + dialog.Caption() + "'s profile.", colour::Magenta);
}

} // namespace modBnet
