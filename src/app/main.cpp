// Starts Zarvo: reads the command line, writes the demo settings when asked, opens frmMain,
// or runs it headless with the chat log on standard output.
#include "app/ConfigStore.h"
#include "app/ConsoleOutput.h"
#include "app/ProductCodes.h"
#include "app/Reconnect.h"
#include "app/frmMain.h"
#include "platform/DataProtection.h"
#include "platform/ProfileStrings.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The options Qt's own application objects take out of the command line (as "-name value",
// "--name value" or "-name=value"): the parse before any application exists must step over
// them as the real one does.
const QStringList QtValueOptions = {"platform",      "platformpluginpath",
                                    "platformtheme", "plugin",
                                    "session",       "qwindowgeometry",
                                    "geometry",      "qwindowtitle",
                                    "title",         "qwindowicon",
                                    "icon",          "display",
                                    "name",          "style",
                                    "stylesheet",    "qmljsdebugger"};
const QStringList QtFlagOptions = {"reverse", "widgetcount", "nograb", "dograb", "testability"};

QStringList WithoutQtOptions(int argc, char** argv)
{
    QStringList out;
    for (int i = 0; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        QString name = argument;
        if (i > 0 && name.startsWith(QLatin1Char('-'))) {
            name.remove(0, name.startsWith(QLatin1String("--")) ? 2 : 1);
            const qsizetype equals = name.indexOf(QLatin1Char('='));
            const QString bare = equals < 0 ? name : name.left(equals);
            if (QtFlagOptions.contains(bare) || (equals >= 0 && QtValueOptions.contains(bare)))
                continue;
            if (QtValueOptions.contains(bare)) {
                ++i;
                continue;
            }
        }
        out << argument;
    }
    return out;
}

// Every option, described once.
struct CommandLine {
    QCommandLineParser parser;
    QCommandLineOption help = parser.addHelpOption();
    QCommandLineOption version = parser.addVersionOption();
    QCommandLineOption configDir{
        QStringLiteral("config-dir"),
        QStringLiteral("Keep Config.ini in <dir> (also: environment variable ZARVO_CONFIG_DIR). "
                       "Otherwise it is beside the program in its build folder, and in "
                       "$XDG_CONFIG_HOME/zarvo (~/.config/zarvo) once installed."),
        QStringLiteral("dir")};
    QCommandLineOption screenshot{
        QStringLiteral("screenshot"),
        QStringLiteral("Render the main window after start-up into <file> (PNG) and exit."),
        QStringLiteral("file")};
    QCommandLineOption demoConfig{
        QStringLiteral("demo-config"),
        QStringLiteral("When the config folder has no Config.ini yet, write one for the local "
                       "demo server first.")};
    QCommandLineOption connect{QStringLiteral("connect"),
                               QStringLiteral("Connect once the window is open (also: Connect "
                                              "On Startup in Config.ini).")};
    QCommandLineOption headless{
        QStringLiteral("headless"),
        QStringLiteral("Run without a window or display: connect at once, write the chat log "
                       "to standard output; SIGINT or SIGTERM ends the program.")};
    QCommandLineOption colour{
        QStringLiteral("color"),
        QStringLiteral("With --headless, colour the chat log: auto (only on a terminal), "
                       "always or never."),
        QStringLiteral("when"), QStringLiteral("auto")};

    CommandLine()
    {
        parser.setApplicationDescription(
            QStringLiteral("A desktop chat client for the Battle.net chat service."));
        parser.addOptions({configDir, screenshot, demoConfig, connect, headless, colour});
    }
};

// A first Config.ini for the local demo server, which accepts any logon.
void WriteDemoConfig(const QString& path)
{
    if (QFileInfo::exists(path))
        return;
    platform::DataProtection protection;
    const struct {
        const char* section;
        const char* key;
        QByteArray value;
    } values[] = {
        {"Main", "Username", "DemoUser"},       {"Main", "Password", protection.Protect("demo")},
        {"Main", "Server", "127.0.0.1"},        {"Main", "Home Channel", "Zarvo Demo"},
        {"Main", "Client", product::Starcraft}, {"CDKeys", "CDKey", "1234567890123"},
        {"ZEPH", "Host", "127.0.0.1"},
    };
    for (const auto& entry : values) {
        QString error;
        if (!platform::WriteProfileString(path, entry.section, entry.key, entry.value, &error))
            std::fprintf(stderr, "zarvo: %s\n", qPrintable(error));
    }
}

// A signal handler may only write to a descriptor; the event loop reads the other end.
int signalPipe[2] = {-1, -1};

void OnStopSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = write(signalPipe[1], &byte, 1);
}

bool InstallStopSignals()
{
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    // A closed terminal or a service manager's reload must not end a bot; a reader of standard
    // output that goes away must not either.
    return sigaction(SIGTERM, &action, nullptr) == 0 && sigaction(SIGINT, &action, nullptr) == 0 &&
           sigaction(SIGHUP, &ignore, nullptr) == 0 && sigaction(SIGPIPE, &ignore, nullptr) == 0;
}

// One instance per config folder: an exclusive lock on a file in it, which the system lets go
// of when the program ends, however it ends. False when another instance holds it; a folder
// that cannot hold the file is left to the start-up's own checks.
bool LockConfigFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(QStringLiteral("zarvo.lock")));
    const int fd = open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return true;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0)
        return true; // held, on purpose, until the process ends
    const bool held = errno == EWOULDBLOCK;
    close(fd);
    return !held;
}

int Fail(const QString& why, int status = Reconnect::Exit::CannotStart)
{
    std::fprintf(stderr, "zarvo: %s\n", qPrintable(why));
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("Zarvo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZARVO_VERSION));
    // The command line is read before anything may need a display: a wrong option, help and
    // the version are answered without one.
    CommandLine line;
    const bool parsed = line.parser.parse(WithoutQtOptions(argc, argv));
    if (!parsed || line.parser.isSet(line.help) || line.parser.isSet(QStringLiteral("help-all")) ||
        line.parser.isSet(line.version)) {
        QCoreApplication info(argc, argv);
        if (!parsed) {
            std::fprintf(stderr, "zarvo: %s\n\n%s", qPrintable(line.parser.errorText()),
                         qPrintable(line.parser.helpText()));
            return 1;
        }
        if (line.parser.isSet(line.version))
            line.parser.showVersion();
        if (line.parser.isSet(line.help))
            line.parser.showHelp(0);
        // With the options Qt adds, which only Qt's own handling lists.
        line.parser.process(info);
        return 0;
    }
    const QString colourWhen = line.parser.value(line.colour);
    if (colourWhen != QLatin1String("auto") && colourWhen != QLatin1String("always") &&
        colourWhen != QLatin1String("never")) {
        std::fprintf(stderr, "zarvo: --color takes auto, always or never, not %s\n",
                     qPrintable(colourWhen));
        return 2;
    }

    const bool runHeadless = line.parser.isSet(line.headless);
    // A headless run never draws on a screen, whatever platform the environment names (a
    // service manager may pass one on); a screenshot needs no screen unless one is named.
    if (runHeadless)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    else if (line.parser.isSet(line.screenshot) && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // A stop asked for while the application starts up waits in the pipe until the event loop
    // runs, rather than killing the program half-way.
    if (runHeadless && !InstallStopSignals())
        return Fail(QStringLiteral("cannot set up the signal handlers"));

    QApplication app(argc, argv);
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(ZARVO_APP_ID));
    QGuiApplication::setQuitOnLastWindowClosed(false);

    frmMainOptions options;
    options.configDir = ConfigStore::ConfigFolder(line.parser.value(line.configDir),
                                                  QCoreApplication::applicationDirPath());
    // The folder may not exist yet (a first start, or one named on the command line);
    // Config.ini is created in it.
    QDir().mkpath(options.configDir);
    options.configShared = !LockConfigFolder(options.configDir);
    if (options.configShared && runHeadless)
        return Fail(QStringLiteral("another Zarvo is already running with %1")
                        .arg(QDir(options.configDir).filePath(QStringLiteral("Config.ini"))));
    if (line.parser.isSet(line.demoConfig) && !options.configShared)
        WriteDemoConfig(QDir(options.configDir).filePath(QStringLiteral("Config.ini")));

    if (runHeadless) {
        const bool colour = colourWhen == QLatin1String("always") ||
                            (colourWhen == QLatin1String("auto") && isatty(STDOUT_FILENO));
        ConsoleWriter out(STDOUT_FILENO);
        ConsoleDialogs dialogs;
        options.headless = true;
        options.dialogs = &dialogs;
        options.chatLine = [&out, colour](const QList<ChatPiece>& pieces) {
            out.WriteLine(FormatConsoleLine(pieces, colour));
        };
        // A bot that nothing will bring back ends, so the service manager learns of it.
        frmMain* running = nullptr;
        options.ended = [&running](int status, const QByteArray& why) {
            std::fprintf(stderr, "zarvo: %s; ending with status %d\n", why.constData(), status);
            if (running)
                running->Quit(status);
        };
        frmMain window(options);
        running = &window;
        // Start-up saved every setting; a box now means it could not.
        if (dialogs.ShownCount() > 0)
            return Fail(
                QStringLiteral("cannot go on without a writable %1").arg(window.ConfigPath()));
        if (window.WorkingSettings.Username.isEmpty())
            return Fail(QStringLiteral("no account name: set Username in section [Main] of %1")
                            .arg(window.ConfigPath()),
                        Reconnect::Exit::AccountMissing);
        const QByteArray unopened = ConfigStore::UnopenedPasswordSection(window);
        if (!unopened.isEmpty()) {
            QString why = ConfigStore::UnopenedPasswordAdvice(window, unopened, false);
            why[0] = why[0].toLower();
            return Fail(why);
        }
        QSocketNotifier stop(signalPipe[0], QSocketNotifier::Read);
        QObject::connect(&stop, &QSocketNotifier::activated, &window, [&window] {
            char byte;
            while (read(signalPipe[0], &byte, 1) > 0) {
            }
            window.mnuExit_Click();
        });
        window.mnuConnect_Click();
        return app.exec();
    }

    frmMain window(options);
    window.show();
    if (line.parser.isSet(line.connect) || window.WorkingSettings.ConnectOnStartup)
        QTimer::singleShot(0, &window, &frmMain::mnuConnect_Click);

    if (line.parser.isSet(line.screenshot)) {
        QCoreApplication::processEvents();
        const QString file = line.parser.value(line.screenshot);
        if (!window.SaveScreenshot(file)) {
            std::fprintf(stderr, "zarvo: cannot write %s\n", qPrintable(file));
            return 1;
        }
        return 0;
    }
    return app.exec();
}
