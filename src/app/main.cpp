// Starts Zarvo: reads the command line, writes the demo settings when asked, opens frmMain.
#include "app/ConfigStore.h"
#include "app/ProductCodes.h"
#include "app/frmMain.h"
#include "platform/DataProtection.h"
#include "platform/ProfileStrings.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// --help and --version must work without a display, so they get a console application.
bool WantsInfoOnly(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        for (const char* option : {"--help", "-h", "-?", "--help-all", "--version", "-v"})
            if (std::strcmp(argv[i], option) == 0)
                return true;
    }
    return false;
}

bool Mentions(int argc, char** argv, const char* option)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], option, std::strlen(option)) == 0)
            return true;
    return false;
}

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

} // namespace

int main(int argc, char** argv)
{
    const bool infoOnly = WantsInfoOnly(argc, argv);
    // A screenshot needs no screen.
    if (!infoOnly && Mentions(argc, argv, "--screenshot") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    std::unique_ptr<QCoreApplication> app;
    if (infoOnly)
        app = std::make_unique<QCoreApplication>(argc, argv);
    else
        app = std::make_unique<QApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Zarvo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZARVO_VERSION));
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(ZARVO_APP_ID));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A desktop chat client for the Battle.net chat service."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption configDir(
        QStringLiteral("config-dir"),
        QStringLiteral("Keep Config.ini in <dir> (also: environment variable ZARVO_CONFIG_DIR). "
                       "Otherwise it is beside the program in its build folder, and in "
                       "$XDG_CONFIG_HOME/zarvo (~/.config/zarvo) once installed."),
        QStringLiteral("dir"));
    const QCommandLineOption screenshot(
        QStringLiteral("screenshot"),
        QStringLiteral("Render the main window after start-up into <file> (PNG) and exit."),
        QStringLiteral("file"));
    const QCommandLineOption demoConfig(
        QStringLiteral("demo-config"),
        QStringLiteral("When the config folder has no Config.ini yet, write one for the local "
                       "demo server first."));
    parser.addOptions({configDir, screenshot, demoConfig});
    parser.process(*app);

    QGuiApplication::setQuitOnLastWindowClosed(false);

    frmMainOptions options;
    options.configDir =
        ConfigStore::ConfigFolder(parser.value(configDir), QCoreApplication::applicationDirPath());
    // The folder may not exist yet (a first start, or one named on the command line);
    // Config.ini is created in it.
    QDir().mkpath(options.configDir);
    if (parser.isSet(demoConfig))
        WriteDemoConfig(QDir(options.configDir).filePath(QStringLiteral("Config.ini")));

    frmMain window(options);
    window.show();

    if (parser.isSet(screenshot)) {
        QCoreApplication::processEvents();
        const QString file = parser.value(screenshot);
        if (!window.SaveScreenshot(file)) {
            std::fprintf(stderr, "zarvo: cannot write %s\n", qPrintable(file));
            return 1;
        }
        return 0;
    }
    return app->exec();
}
