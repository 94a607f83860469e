// The main window: owns every socket, timer, builder, the logon record and the chat log, and
// is where the subsystems meet.
#pragma once

#include "app/Colours.h"
#include "app/Reconnect.h"
#include "app/TimeStamp.h"
#include "app/WorkingSettings.h"
#include "bnet/LogonState.h"
#include "chatview/ChatView.h"
#include "platform/Dialogs.h"
#include "platform/FreeMemory.h"
#include "platform/Socket.h"
#include "platform/TickCount.h"
#include "wire/Cutters.h"
#include "wire/PacketBuffer.h"

#include <QElapsedTimer>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QSystemTrayIcon;
class ChatLog;
class ChatLogFile;
class RosterView;
class frmSetup;
class frmAbout;
class frmRealm;
class frmCharacters;
class frmProfile;
class frmChannels;
class frmCreateGame;
class frmSC;
class frmWar3;
class frmW3Invited;
class Roster;
namespace platform {
class DataProtection;
}
namespace telnet {
class TelnetConsole;
}

// One coloured piece of a chat-log line.
struct ChatPiece {
    quint32 colour = 0;
    QByteArray text;
};

struct frmMainOptions {
    QString configDir;                    // folder of Config.ini; empty: ConfigStore::ConfigFolder
    platform::Dialogs* dialogs = nullptr; // null: real modal boxes
    platform::TickSource tick;            // null: the system tick count
    QString keyDir;                       // data-protection key folder; empty: default
    QString zephHostOverride;             // for tests: used instead of the stored ZEPH host
    std::function<void()> quit;           // null: leave the event loop (ends the program)
    bool headless = false;                // no window of ours is ever shown
    qint64 reconnectFirstDelayMs = 0;     // for tests: the first reconnect wait; 0: 10 s
    int logonTimeoutMs = 0;               // for tests: the logon's silence bound; 0: 60 s
    // Called (from the event loop) when the connection ended and nothing will bring it back:
    // Reconnect off, or a refusal; gets the exit status and why. Headless mode ends with it.
    std::function<void(int status, const QByteArray& why)> ended;
    // Another instance holds the config folder: say so at start-up, and save nothing.
    bool configShared = false;
    // Sees every chat-log line as it is written, from the first (headless mode prints them).
    std::function<void(const QList<ChatPiece>&)> chatLine;
    TimeStamp::Clock clock;      // null: the system clock, for time stamps and log files
    std::function<void()> alert; // null: QApplication::alert on the main window
};

// The logon-service settings as loaded from Config.ini section "ZEPH".
struct ZEPHSettingsData {
    QByteArray Host;
    QByteArray BotID;
    QByteArray Password;
};

class frmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit frmMain(frmMainOptions options = {}, QWidget* parent = nullptr);
    ~frmMain() override;

    // --- chat log -----------------------------------------------------------------------
    void WriteChat(const QByteArray& text1, quint32 colour1, const QByteArray& text2 = {},
                   quint32 colour2 = 0, const QByteArray& text3 = {}, quint32 colour3 = 0,
                   const QByteArray& text4 = {}, quint32 colour4 = 0);
    void WriteChatPairs(const QList<ChatPiece>& pieces);
    void ShowWelcome();
    void ClearChat();
    // Most lines and characters the chat log keeps (0: all), from Config.ini.
    void SetChatLogLimit(int lines);
    void SetChatLogLimit(int lines, int characters);
    int ChatLogLimit() const;
    int ChatLogCharacterLimit() const;
    // Time stamps, log file and alerts from WorkingSettings; `saved` (Setup's Save) also starts
    // a log file that failed again.
    void ApplyChatSettings(bool saved);
    // A whisper, or talk that names the bot, while the operator looks elsewhere: the window
    // flashes in the task bar and the tray icon, when shown, says who and what.
    void WhisperArrived(const QByteArray& from, const QByteArray& text);
    void TalkArrived(const QByteArray& from, const QByteArray& text);
    // Whether a talk text names the account, as a word of its own in any letter case.
    static bool NamesAccount(const QByteArray& text, const QByteArray& account);

    // --- settings -----------------------------------------------------------------------
    // The live settings holder, created (and loaded from Config.ini) on first use.
    frmSetup& Setup();
    bool HasSetup() const { return !setup_.isNull(); }
    QString ConfigPath() const;
    platform::DataProtection& Protection() { return *protection_; }
    WorkingSettingsData WorkingSettings;
    quint32 StartTick = 0;
    // ZEPH settings, kept in Config.ini section "ZEPH".
    QByteArray ZEPHHost();
    QByteArray ZEPHBotID();
    QByteArray ZEPHPassword();
    ZEPHSettingsData ZEPHSettings; // filled by LoadConfig
    // Called by the holder as it closes, so the next reader creates it again.
    void ReleaseSetup(frmSetup* holder);

    // --- platform seams -----------------------------------------------------------------
    quint32 Now() const { return tick_(); }
    platform::Dialogs& Dialogs() { return *dialogs_; }

    // --- sockets, builders, buffers -----------------------------------------------------
    platform::Socket sckBnet;
    platform::Socket sckZEPH;
    platform::Socket sckRealm;
    platform::Socket sckTelnet;
    platform::Socket sckBotnet;
    wire::PacketBuffer Packet;
    wire::UDP Udp;
    // Most received bytes each Battle.net, logon-service and realm connection holds: a sender
    // faster than the window is held back by TCP, and one turn handles at most this much.
    static constexpr qint64 ReceiveBufferSize = 64 * 1024;
    wire::BnetStream ReceiveBuffer;
    wire::LengthFirstStream ZEPHRecvBuffer;
    wire::LengthFirstStream RealmRecvBuffer;

    LogonStateData LogonState;

    // --- timers and console state --------------------------------------------------------
    QTimer Idle;
    QTimer TimerAway;
    QTimer TmrDelay;
    qint16 IdleMinutes = 0;
    // The telnet console on sckTelnet (its line, password state and queue live there).
    std::unique_ptr<telnet::TelnetConsole> Telnet;

    // --- roster -------------------------------------------------------------------------
    QByteArray CurrentChannel;
    // The chat-event handlers mirror their lines through here; a test may watch each line.
    void MirrorChatLine(const QByteArray& line)
    {
        if (OnMirrorChatLine)
            OnMirrorChatLine(line);
        MirrorToTelnet(line);
    }
    std::function<void(const QByteArray&)> OnMirrorChatLine;
    // An information notice: a console that takes commands sees the server's answers too.
    void MirrorInfoLine(const QByteArray& line);

    // --- widgets (objectName = the design's name) ---------------------------------------
    ChatView* RTB = nullptr;
    QComboBox* txtSend = nullptr;
    QLineEdit* txtChannelName = nullptr;
    RosterView* Users = nullptr;
    Roster* roster = nullptr; // the model behind Users (chat/Roster.h)
    QMenu* mnuUsers = nullptr;

    // --- game dialogs: each exists at most once and is made on first use ----------------
    frmCreateGame& CreateGameDialog();
    frmSC& StarcraftDialog();
    frmWar3& War3Dialog(); // making it sends its file request
    frmW3Invited& InvitedDialog();
    // The dialog when it exists, else null; nothing is made.
    frmCreateGame* CreateGameDialogIfAny() const;
    frmSC* StarcraftDialogIfAny() const;
    frmWar3* War3DialogIfAny() const;
    frmW3Invited* InvitedDialogIfAny() const;
    // Called by a game dialog as it closes, so the next use makes it again.
    void ReleaseGameDialog(QWidget* dialog);
    // Destroys every game dialog at once (a fresh start for the fuzzer).
    void DestroyGameDialogs();
    // Shows a non-modal window of ours and brings it to the front.
    void ShowDialog(QWidget& dialog);
    // Shows a window that a server message brings up: it never takes the keyboard from the
    // operator, who may be typing, so a space or Enter meant for the input line cannot press
    // one of its buttons.
    void ShowUnasked(QWidget& dialog);
    void mnuCreateGame_Click();

    // --- unattended running ---------------------------------------------------------------
    // False in headless mode: windows that a server message would open stay hidden.
    bool ShowsWindows() const { return !options_.headless; }
    // The opt-in reconnect. The connection code reports how the connection ended or what
    // refused the logon; with Reconnect off these only tell options.ended that it is over.
    void ConnectionLost(Reconnect::End end);
    void LogonRefused(Reconnect::End end);
    // The logon service's connection failed; counts as a loss only before the logon finished.
    void ZEPHLost();
    // Anything received while the logon runs; silence for too long counts as a loss.
    void LogonActivity();
    // Probes a quiet Battle.net connection, so a dead network is noticed.
    void KeepBnetAlive();
    // The bot entered chat; gives the channel to go back to after a reconnect, or empty.
    QByteArray LogonFinished();
    // The bot is in a channel: the logon's silence bound ends here.
    void ChannelJoined();
    bool ReconnectPending() const { return ReconnectTimer.isActive(); }
    // A connection was begun and not given up since (Connect did not refuse to start it).
    bool ConnectionWanted() const { return connectionWanted_; }
    // Connect without moving the keyboard: for a console user, not the operator at the window.
    void ConnectNow();
    // Reconnect on or off until Setup is saved: on watches the connection under way, off
    // cancels a pending attempt (true when there was one).
    bool SetReconnectForRun(bool on);
    bool LoggedOn() const { return loggedOn_; }
    // Setup was saved: Reconnect switched off there cancels an attempt that waits.
    void FollowReconnectSetting();
    // Reconnect is watching this connection (set by a connect with Reconnect on).
    bool ReconnectWatching() const { return watching_; }
    QTimer ReconnectTimer;
    QTimer LogonTimer;
    static constexpr int LogonTimeoutMs = 60'000;
    // TCP keep-alive on sckBnet with Reconnect on: a dead network shows within two minutes.
    static constexpr int KeepAliveIdleSeconds = 60;
    static constexpr int KeepAliveIntervalSeconds = 10;
    static constexpr int KeepAliveProbes = 6;

    // Menu commands, also callable directly by tests.
    void mnuConnect_Click();
    void mnuDisconnect_Click();
    void mnuExit_Click();
    // Exit with this status for the program.
    void Quit(int status);
    // False when another instance holds the config folder.
    bool SavesConfig() const { return !options_.configShared; }
    void mnuSetup_Click();
    void mnuClearChat_Click();
    void mnuMinimize_Click();
    void mnuHelp_Click();
    void mnuAbout_Click();
    void mnuProfile_Click();
    void mnuChannelList_Click();

    // --- input line and timers ------------------------------------------------------------
    // The input line's key handler; true when the key was taken (Enter while not closed).
    bool txtSend_KeyPress(int keyAscii);
    // A line as Enter in the input line takes it ("/uptime", "/clear", or sent through
    // SendChat); false when nothing happened (not connected, or not sent).
    bool RunInputLine(const QByteArray& line);
    void Idle_Timer();
    void TimerAway_Timer();
    void TmrDelay_Timer();

    // Shows the window again after Minimize To Tray (the tray icon's click).
    void RestoreFromTray();

    // Renders the window offscreen into a PNG (for the README's screenshot).
    bool SaveScreenshot(const QString& path);

    // A logged-in telnet user gets the line + CR LF.
    void MirrorToTelnet(const QByteArray& line);
    void StartTelnetListener();
    void CloseTelnet();
    // The console switched off in the setup dialog: a connected client is dropped at once.
    void TurnOffTelnet();
    // Local closes that also drop what the connection's receive buffer held.
    void CloseBnet();
    void CloseZEPH();
    // The holder's telnet switch ("ticked" only; greyed is not) and port.
    bool TelnetAllowed();
    // The console kept up whatever Battle.net does, and the console's commands.
    bool TelnetAlways();
    bool TelnetCommands();
    // Setup was saved with the console allowed and kept up.
    void TelnetSettingsSaved();
    // The Battle.net connection opened, or ended (closed by the server or failed).
    void TelnetOnBnetConnect();
    void TelnetOnBnetEnd();
    // Removes every entry of the user list.
    void ClearUsers();
    // Where the Battle.net client meets the chat events and the logon service.
    void ParseChatEvent(const QByteArray& message);
    qint32 ZEPHProductID();
    wire::SocketSet Sockets() { return {&sckBnet, &sckZEPH, &sckRealm, &sckBotnet}; }

    // --- realm client (src/realm/) --------------------------------------------------------
    // Set on entering chat, cleared when the Battle.net connection ends.
    void SetLoggedOn(bool loggedOn);
    // Connect to Realm: logged on as Diablo II or Lord of Destruction; Disconnect from Realm:
    // while the realm connection is open or opening.
    void UpdateRealmMenu();
    void mnuConnectRealm_Click();
    void mnuDisconnectFromRealm_Click();
    // Creates the chooser if needed, fills it with these realms and shows it.
    void ShowRealmChooser(const QList<QByteArray>& realms);
    void UnloadRealmChooser();
    frmRealm* RealmChooser() const;
    frmCharacters& Characters(); // created on first use, not shown
    bool HasCharacters() const;
    // Closes any realm connection and connects to the realm server on port 6112.
    void ConnectRealm(const QByteArray& address);
    // A local close that also drops what the realm receive buffer held.
    void CloseRealm();

    // --- Battle.net dialogs, each at most once and created on first use -----------------
    // The name whose profile was last asked for.
    QByteArray ProfileUserName;
    // Creating the profile dialog sends its read request.
    frmProfile& Profile();
    frmProfile* ProfileDialog() const;
    void ReleaseProfile(frmProfile* dialog);
    // Created hidden and empty.
    frmChannels& ChannelList();
    frmChannels* ChannelListDialog() const;
    void ReleaseChannelList(frmChannels* dialog);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildWindow();
    void BuildMenus();
    void WireInputLine();
    void WireEvents();
    // Hands what `socket` holds to `feed`, unless a cut of that stream is under way further up
    // (`cutting`): then the bytes wait in the socket, whose bounded buffer holds the sender back.
    void ReceiveFrom(platform::Socket& socket, bool cutting,
                     const std::function<void(const QByteArray&)>& feed);
    // The Battle.net connection failed or its stream cannot be read: one line naming the
    // server, and the connection is closed.
    void BnetFailed(const QByteArray& description, Reconnect::End end);
    void WireRealm();
    void StartUp();
    void ShutDown(bool zephFirst, int status = 0);
    // Nothing will bring the connection back: tells options_.ended, once per connect.
    void EndedForGood(int status, const QByteArray& why);
    // Connect as the menu does, for the operator or for a reconnect.
    void StartConnect(bool reconnecting);
    void CancelReconnect();
    // An alert can be seen only while the window is elsewhere, and never headless.
    bool AlertWouldShow() const;
    void Alert(const QString& title, const QByteArray& text);
    // A line for the telnet console, with its time stamp when the console shows them.
    QByteArray ConsoleLine(const QByteArray& line);
    // Where the operator types: the input line takes the keyboard (for when the window has it).
    void FocusInputLine();

    frmMainOptions options_;
    std::unique_ptr<platform::Dialogs> ownDialogs_;
    platform::Dialogs* dialogs_ = nullptr;
    platform::TickSource tick_;
    std::unique_ptr<platform::DataProtection> protection_;
    std::unique_ptr<ChatLog> chatLog_;
    TimeStamp stamp_;
    std::unique_ptr<ChatLogFile> logFile_;
    QString logFolder_; // where logFile_ was last pointed, and for which account
    QByteArray logAccount_;
    QPointer<frmSetup> setup_;
    QPointer<frmAbout> about_;
    QPointer<frmRealm> realm_;
    QPointer<frmCharacters> characters_;
    bool loggedOn_ = false;
    QPointer<frmProfile> profile_;
    QPointer<frmChannels> channels_;
    QPointer<frmCreateGame> createGame_;
    QPointer<frmSC> starcraft_;
    QPointer<frmWar3> war3_;
    QPointer<frmW3Invited> invited_;
    QSystemTrayIcon* tray_ = nullptr;
    QElapsedTimer sinceTrayMessage_; // the last alert shown as a tray message
    bool shuttingDown_ = false;
    std::unique_ptr<Reconnect::Backoff> backoff_;
    platform::FreeMemory freeMemory_;
    bool watching_ = false;
    bool connectionWanted_ = false; // connected by the operator and not disconnected since
    bool logonFinished_ = false;
    bool inChannel_ = false;
    bool reconnecting_ = false; // the connection under way was made by a reconnect
    QByteArray rejoinChannel_;  // where the bot was when it lost the connection
};
