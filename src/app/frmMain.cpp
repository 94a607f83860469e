// The main window's own parts: controls, menu bar, start-up and shut-down, the chat-log
// writers and the Window and Help commands.
#include "app/frmMain.h"

#include "app/ChatLog.h"
#include "app/ChatLogFile.h"
#include "app/ConfigStore.h"
#include "app/DarkPalette.h"
#include "app/FontScale.h"
#include "app/frmAbout.h"
#include "app/frmSetup.h"
#include "chat/RosterView.h"
#include "platform/DataProtection.h"
#include "platform/TextCodec.h"
#include "telnet/TelnetConsole.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QVersionNumber>

namespace {

// The area below the menu bar: the controls reach 525 px down, so the whole outer size of
// the design is given to it.
constexpr int ClientWidth = 852;
constexpr int ClientHeight = 532;

QFont DesignFont(const char* family, qreal points)
{
    // The size is set separately because QFont's constructor takes whole points and would lose the
    // fractions of 6.75 and 8.25.
    QFont font(QString::fromLatin1(family));
    font.setPointSizeF(points);
    return font;
}

// The dark palette, and the background filled with it.
void MakeDark(QWidget* widget)
{
    ui::SetDarkPalette(widget);
    widget->setAutoFillBackground(true);
}

} // namespace

frmMain::frmMain(frmMainOptions options, QWidget* parent)
    : QMainWindow(parent), options_(std::move(options)), stamp_(options_.clock)
{
    dialogs_ = options_.dialogs;
    if (!dialogs_) {
        ownDialogs_ = std::make_unique<platform::QtDialogs>(this);
        dialogs_ = ownDialogs_.get();
    }
    tick_ = options_.tick ? options_.tick : platform::TickSource(&platform::SystemTickCount);
    protection_ = std::make_unique<platform::DataProtection>(options_.keyDir);
    logFile_ = std::make_unique<ChatLogFile>(
        [this](const QByteArray& why) { WriteChat(why, colour::Red); });

    BuildWindow();
    BuildMenus();
    WireEvents();
    StartUp();
}

// Defined here and not in the header, because the unique_ptr members point to classes the header
// only forward-declares, and deleting them needs the full types included above.
frmMain::~frmMain() = default;

void frmMain::BuildWindow()
{
    // Where Tahoma or Verdana is missing, the same shapes come from DejaVu Sans.
    QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"));
    QFont::insertSubstitution(QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans"));

    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Zarvo"));
    setWindowIcon(frmAbout::ProgramIcon());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("frmMainClient"));
    client->setFixedSize(ClientWidth, ClientHeight);
    setCentralWidget(client);

    RTB = new ChatView(client);
    RTB->setObjectName(QStringLiteral("RTB"));
    RTB->setGeometry(ui::Twips(120, 120, 9255, 7335));
    RTB->setFont(DesignFont("Tahoma", 6.75));
    MakeDark(RTB);
    chatLog_ = std::make_unique<ChatLog>(RTB);

    txtSend = new QComboBox(client);
    txtSend->setObjectName(QStringLiteral("txtSend"));
    txtSend->setEditable(true);
    // Enter must not add the line to the history: only SendChat does.
    txtSend->setInsertPolicy(QComboBox::NoInsert);
    // What the operator types is what goes out: the box's own completer would finish a line
    // from the history as it is typed, and swap it for an entry that matches it in other
    // letter case.
    txtSend->setCompleter(nullptr);
    txtSend->setGeometry(ui::Twips(120, 7560, 9255, 315));
    txtSend->setFont(DesignFont("Verdana", 8.25));
    MakeDark(txtSend);
    MakeDark(txtSend->lineEdit());

    txtChannelName = new QLineEdit(client);
    txtChannelName->setObjectName(QStringLiteral("txtChannelName"));
    txtChannelName->setGeometry(ui::Twips(9480, 120, 3135, 375));
    txtChannelName->setText(QStringLiteral("~*~"));
    txtChannelName->setAlignment(Qt::AlignCenter);
    txtChannelName->setReadOnly(true);
    txtChannelName->setFont(DesignFont("Verdana", 8.25));
    MakeDark(txtChannelName);

    // The roster attaches its model in WireEvents, before the window is first shown, so the
    // header reads "Username" from the start.
    Users = new RosterView(client);
    Users->setObjectName(QStringLiteral("Users"));
    Users->setGeometry(ui::Twips(9480, 600, 3135, 7285));
    MakeDark(Users);

    WireInputLine();
}

void frmMain::BuildMenus()
{
    const auto addMenu = [](QMenu* menu, const char* name) {
        menu->setObjectName(QLatin1String(name));
        return menu;
    };
    const auto addItem = [](QMenu* menu, const char* name, const char* caption,
                            bool enabled = true) {
        QAction* item = menu->addAction(QString::fromLatin1(caption));
        item->setObjectName(QLatin1String(name));
        item->setEnabled(enabled);
        return item;
    };
    const auto addLine = [](QMenu* menu, const char* name) {
        menu->addSeparator()->setObjectName(QLatin1String(name));
    };

    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("frmMainMenuBar"));

    QMenu* connection = addMenu(bar->addMenu(QStringLiteral("&Connection")), "mnuConnection");
    connect(addItem(connection, "mnuConnect", "&Connect"), &QAction::triggered, this,
            &frmMain::mnuConnect_Click);
    connect(addItem(connection, "mnuDisconnect", "&Disconnect"), &QAction::triggered, this,
            &frmMain::mnuDisconnect_Click);
    addLine(connection, "mnuLine");
    addItem(connection, "mnuConnectRealm", "Connect to &Realm", false);
    addItem(connection, "mnuDisconnectFromRealm", "D&isconnect from Realm", false);
    addLine(connection, "mnuLine6");
    addItem(connection, "mnuConnectToBotnet", "Connect to &Botnet", false);
    addItem(connection, "mnuDisconnnectFromBotnet", "Disconnect from Bot&net", false);
    addLine(connection, "mnuLine7");
    connect(addItem(connection, "mnuExit", "&Exit"), &QAction::triggered, this,
            &frmMain::mnuExit_Click);

    QMenu* configuration =
        addMenu(bar->addMenu(QStringLiteral("Con&figuration")), "mnuConfiguration");
    connect(addItem(configuration, "mnuSetup", "&Setup"), &QAction::triggered, this,
            &frmMain::mnuSetup_Click);

    QMenu* games = addMenu(bar->addMenu(QStringLiteral("&Games")), "mnuGames");
    connect(addItem(games, "mnuCreateGame", "&Create a Game"), &QAction::triggered, this,
            &frmMain::mnuCreateGame_Click);
    connect(addItem(games, "mnuChannelList", "C&hannel List"), &QAction::triggered, this,
            &frmMain::mnuChannelList_Click);

    QMenu* window = addMenu(bar->addMenu(QStringLiteral("&Window")), "mnuWindow");
    QAction* clearChat = addItem(window, "mnuClearChat", "&Clear Chat Buffer");
    clearChat->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    connect(clearChat, &QAction::triggered, this, &frmMain::mnuClearChat_Click);
    connect(addItem(window, "mnuMinimize", "&Minimize To Tray"), &QAction::triggered, this,
            &frmMain::mnuMinimize_Click);

    // Not in the menu bar: the user list pops it up.
    mnuUsers = addMenu(new QMenu(QStringLiteral("&Users"), this), "mnuUsers");
    addItem(mnuUsers, "mnuWhois", "&Whois");
    addItem(mnuUsers, "mnuProfile", "&Profile");
    addLine(mnuUsers, "mnuLine2");
    addItem(mnuUsers, "mnuSquelch", "&Squelch");
    addItem(mnuUsers, "mnuUnsquelch", "&Unsquelch");
    addLine(mnuUsers, "mnuLine3");
    QMenu* stats = addMenu(mnuUsers->addMenu(QStringLiteral("S&tats")), "mnuStats");
    addItem(stats, "mnuSTAR", "&Starcraft");
    addItem(stats, "mnuSEXP", "Starcraft: &Broodwar");
    addItem(stats, "mnuJSTR", "Starcraft: &Japan");
    addItem(stats, "mnuW2BN", "&Warcraft II");
    addItem(stats, "mnuWAR3", "W&arcraft III");
    addLine(mnuUsers, "mnuLine4");
    QMenu* friends = addMenu(mnuUsers->addMenu(QStringLiteral("&Friends List")), "mnuFriendsList");
    addItem(friends, "mnuAdd", "&Add");
    addItem(friends, "mnuRemove", "&Remove");
    addLine(friends, "mnuLine5");
    addItem(friends, "mnuPromote", "&Promote");
    addItem(friends, "mnuDemote", "&Demote");

    QMenu* help = addMenu(bar->addMenu(QStringLiteral("&Help")), "mnuHelpMain");
    connect(addItem(help, "mnuAbout", "&About"), &QAction::triggered, this,
            &frmMain::mnuAbout_Click);
    connect(addItem(help, "mnuHelp", "&Help"), &QAction::triggered, this, &frmMain::mnuHelp_Click);

    QWidget* client = centralWidget();
    ui::ScaleToFont(*client);
    const int barHeight = bar->sizeHint().height();
    setFixedSize(client->minimumWidth(), client->minimumHeight() + barHeight);
    // On a small screen the chat log and the user list give up what does not fit; the input
    // line stays in view.
    ui::FitToScreen(*this, *client, QSize(ClientWidth, ClientHeight + barHeight), {RTB, txtSend},
                    {RTB, Users});
}

void frmMain::StartUp()
{
    TmrDelay.stop();
    TmrDelay.setInterval(100);
    ConfigStore::LoadConfig(*this);
    ConfigStore::SaveConfig(*this);
    ShowWelcome();
    if (options_.configShared)
        Dialogs().MessageBox(
            QStringLiteral("Another Zarvo is already running with %1. Nothing is saved from this "
                           "window: changes in Setup last only until it closes.")
                .arg(ConfigPath()),
            QStringLiteral("Zarvo"), platform::BoxIcon::Exclamation);
    if (TelnetAllowed() && TelnetAlways())
        StartTelnetListener();
    FocusInputLine();
}

void frmMain::ShowWelcome()
{
    // Only the third part of the version is shown: 1.2.3 gives "Welcome to Zarvo version 3!",
    // while the About window shows all three parts.
    const QByteArray revision = QByteArray::number(
        QVersionNumber::fromString(QStringLiteral(ZARVO_VERSION)).microVersion());
    WriteChat("Welcome to Zarvo version " + revision + "!", colour::Red);
    WriteChat("Developed by Quarn", colour::Red);
    WriteChat("Latest news on this version:", colour::Yellow);
    WriteChat("Realm support coming soon!", colour::Green);
    WriteChat("Warcraft III game support is somewhat done, if you have been invited, you can go "
              "to a mysterious game where nobody else is just by accepting the invitation!",
              colour::Green);
    WriteChat("Added Telnet!  It's not done but it's good for now!", colour::Green);
}

void frmMain::WriteChat(const QByteArray& text1, quint32 colour1, const QByteArray& text2,
                        quint32 colour2, const QByteArray& text3, quint32 colour3,
                        const QByteArray& text4, quint32 colour4)
{
    // Most pieces hold no line end; those are passed on without a copy.
    const auto joined = [](QByteArray text) {
        return text.contains("\r\n") ? text.replace("\r\n", "") : text;
    };
    WriteChatPairs({{colour1, joined(text1)},
                    {colour2, joined(text2)},
                    {colour3, joined(text3)},
                    {colour4, joined(text4)}});
}

void frmMain::WriteChatPairs(const QList<ChatPiece>& pieces)
{
    const bool stamped = WorkingSettings.Timestamps && !pieces.isEmpty();
    const bool logged = logFile_->Active() && !pieces.isEmpty();
    // One reading of the clock for the view, standard output and the file alike, and none
    // when neither a stamp nor the file wants it.
    const TimeStamp::Moment moment = stamped || logged ? stamp_.Now() : TimeStamp::Moment();
    QList<ChatPiece> withStamp;
    if (stamped) {
        withStamp.reserve(pieces.size() + 1);
        withStamp.append({colour::Stamp, moment.text});
        withStamp.append(pieces);
    }
    const QList<ChatPiece>& line = stamped ? withStamp : pieces;
    if (options_.chatLine)
        options_.chatLine(line);
    // A console's own command answers carry the stamp only where its lines do.
    if (Telnet)
        Telnet->ChatLineWritten(WorkingSettings.TelnetTimestamps ? line : pieces);
    chatLog_->Append(line);
    if (logged)
        logFile_->Append(moment.date, moment.text, pieces);
}

void frmMain::ClearChat()
{
    chatLog_->Clear();
}

void frmMain::SetChatLogLimit(int lines)
{
    chatLog_->SetLineLimit(lines);
}

void frmMain::SetChatLogLimit(int lines, int characters)
{
    chatLog_->SetLimits(lines, characters);
}

int frmMain::ChatLogCharacterLimit() const
{
    return chatLog_->CharacterLimit();
}

int frmMain::ChatLogLimit() const
{
    return chatLog_->LineLimit();
}

// The reference is good only while the holder lives. After ReleaseSetup, or once the holder is
// destroyed and the QPointer clears itself, the next call makes and loads a new one, so callers
// should ask again rather than keep it.
frmSetup& frmMain::Setup()
{
    if (!setup_) {
        // The pointer is set before loading, because loading reads the holder through here.
        auto* holder = new frmSetup(*this, this);
        setup_ = holder;
        holder->Load();
    }
    return *setup_;
}

void frmMain::ReleaseSetup(frmSetup* holder)
{
    // The comparison keeps a late call from an older holder from dropping a newer one that has
    // taken its place.
    if (setup_ == holder)
        setup_ = nullptr;
}

QString frmMain::ConfigPath() const
{
    const QString dir =
        ConfigStore::ConfigFolder(options_.configDir, QCoreApplication::applicationDirPath());
    return QDir(dir).filePath(QStringLiteral("Config.ini"));
}

QByteArray frmMain::ZEPHHost()
{
    // The override wins on each call but is not copied into ZEPHSettings, so the stored host stays
    // as it was loaded.
    if (!options_.zephHostOverride.isEmpty())
        return platform::FromScreen(options_.zephHostOverride);
    return ZEPHSettings.Host;
}

QByteArray frmMain::ZEPHBotID()
{
    return ZEPHSettings.BotID;
}

QByteArray frmMain::ZEPHPassword()
{
    return ZEPHSettings.Password;
}

void frmMain::mnuExit_Click()
{
    ShutDown(true);
}

void frmMain::Quit(int status)
{
    ShutDown(true, status);
}

void frmMain::closeEvent(QCloseEvent* event)
{
    // The event is accepted before the shutdown starts, so the window closes even when ShutDown
    // returns early because Exit has already run it.
    event->accept();
    ShutDown(false);
}

void frmMain::ShutDown(bool zephFirst, int status)
{
    if (shuttingDown_)
        return;
    shuttingDown_ = true;
    if (zephFirst) {
        sckZEPH.Close();
        sckBnet.Close();
    } else {
        sckBnet.Close();
        sckZEPH.Close();
    }
    // Nothing may run after this: the timers stop and the event loop is left; the windows
    // go with frmMain when main() returns.
    Idle.stop();
    TimerAway.stop();
    TmrDelay.stop();
    ReconnectTimer.stop();
    LogonTimer.stop();
    watching_ = false;
    logFile_->Flush();
    if (options_.quit)
        options_.quit();
    else
        QCoreApplication::exit(status);
}

void frmMain::mnuSetup_Click()
{
    frmSetup& holder = Setup();
    // show() does nothing for a window that is already visible, so the next two calls are what
    // bring an open but covered setup window to the front.
    holder.show();
    holder.raise();
    holder.activateWindow();
}

void frmMain::mnuClearChat_Click()
{
    ClearChat();
}

void frmMain::mnuMinimize_Click()
{
    // Without a tray a hidden window could not come back; the task bar is the way back then.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        showMinimized();
        return;
    }
    // The icon is made on the first use and kept; later calls only show it again, so the click
    // handler is connected once.
    if (!tray_) {
        tray_ = new QSystemTrayIcon(frmAbout::ProgramIcon(), this);
        tray_->setToolTip(QStringLiteral("Zarvo"));
        connect(tray_, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    // Trigger is a plain click. Other activations, such as the context or middle
                    // click, leave the window hidden.
                    if (reason == QSystemTrayIcon::Trigger ||
                        reason == QSystemTrayIcon::DoubleClick)
                        RestoreFromTray();
                });
    }
    // The icon appears before the window goes, so there is no moment without a way back.
    tray_->show();
    hide();
}

// May run twice for one double click, as some platforms report Trigger and then DoubleClick; the
// second run finds the window shown and changes nothing that matters. tray_ is still null when the
// window was never sent to the tray.
void frmMain::RestoreFromTray()
{
    showNormal();
    raise();
    activateWindow();
    if (tray_)
        tray_->hide();
}

void frmMain::mnuHelp_Click()
{
    Dialogs().MessageBox(QStringLiteral("No help yet, go home!"), QStringLiteral("Help Error"),
                         platform::BoxIcon::None);
}

void frmMain::mnuAbout_Click()
{
    if (!about_) {
        auto* about = new frmAbout(this);
        // Ok and the close box destroy the window; the next About makes a new one.
        connect(about, &QDialog::finished, this, [this, about] {
            // about_ is cleared at once because deleteLater() destroys the dialog only when
            // control is back in the event loop; an About click before then would bring up a
            // window about to vanish. Deleting directly is no option, since the signal comes from
            // the dialog's own code.
            if (about_ == about)
                about_.clear();
            about->deleteLater();
        });
        about_ = about;
    }
    about_->show();
    about_->raise();
    about_->activateWindow();
}

bool frmMain::SaveScreenshot(const QString& path)
{
    // Lines the chat log still holds back must reach the view first, or the picture would lack
    // them.
    chatLog_->Flush();
    // grab() renders the widget itself, so the window need not be on screen. The result is false
    // when the file cannot be written.
    return grab().save(path, "PNG");
}
