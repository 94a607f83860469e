// zarvo-testserver: runs the demo server until SIGTERM or SIGINT.
#include "DemoServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A signal handler may only write to a descriptor; the event loop reads the other end.
int signalPipe[2] = {-1, -1};

// Does nothing but write(), which is async-signal-safe. The result can be ignored: if the pipe is
// full, the bytes already in it will wake the reader.
void OnSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = write(signalPipe[1], &byte, 1);
}

bool InstallSignalHandlers()
{
    // Created before the handlers are installed, so OnSignal has a valid descriptor. O_NONBLOCK
    // keeps the handler from blocking on a full pipe and lets the drain loop in main end once the
    // pipe is empty.
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return sigaction(SIGTERM, &action, nullptr) == 0 && sigaction(SIGINT, &action, nullptr) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("zarvo-testserver");

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "A local Battle.net and ZEPH peer that accepts any logon and runs a demo channel.");
    parser.addHelpOption();
    const QCommandLineOption hostOption("host", "Address to listen on (default 127.0.0.1).",
                                        "ADDRESS", "127.0.0.1");
    const QCommandLineOption quickOption("quick", "Simulated users act every few milliseconds.");
    const QCommandLineOption seedOption("seed", "Seed for the simulated users (default: random).",
                                        "N", "0");
    parser.addOptions({hostOption, quickOption, seedOption});
    // Prints the help text or an option error and exits the process by itself in those cases.
    parser.process(app);

    const QHostAddress host(parser.value(hostOption));
    if (host.isNull()) {
        std::fprintf(stderr, "zarvo-testserver: not an address: %s\n",
                     qPrintable(parser.value(hostOption)));
        return 2;
    }
    testserver::DemoOptions options;
    options.quick = parser.isSet(quickOption);
    // Text that isn't an unsigned number becomes 0, the same value as when the option is left out.
    options.seed = parser.value(seedOption).toUInt();

    if (!InstallSignalHandlers()) {
        std::perror("zarvo-testserver: signal handlers");
        return 1;
    }
    // A signal that arrives before exec() isn't lost, because its byte waits in the pipe until the
    // event loop runs.
    QSocketNotifier stopNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&stopNotifier, &QSocketNotifier::activated, &app, [] {
        char byte;
        // Empties the pipe, so several signals in a row end in one quit.
        while (read(signalPipe[0], &byte, 1) > 0) {
        }
        QCoreApplication::quit();
    });

    testserver::DemoServer server(options);
    if (!server.Listen(host)) {
        std::fprintf(stderr, "zarvo-testserver: %s\n", qPrintable(server.ErrorString()));
        return 1;
    }
    std::printf("zarvo-testserver: Battle.net on %s:%u, ZEPH on %s:%u\n",
                qPrintable(host.toString()), unsigned(testserver::DemoServer::BnetPort),
                qPrintable(host.toString()), unsigned(testserver::DemoServer::ZephPort));
    // Stdout is usually fully buffered when redirected, so without this a script waiting for the
    // line might not see it while the server runs.
    std::fflush(stdout);
    return app.exec();
}
