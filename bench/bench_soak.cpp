// A long run as users have it: the real, shown main window logged on to a peer in another
// process that writes chat events into the real socket as fast as the socket takes them, in
// 60 KB writes, never waiting for the reader. Samples resident memory, time a line and the
// delay of key presses in the input line along the way.
//
//   bench_soak [--lines N] [--mixed] [--every N] [--no-keys] [--log-lines N] [--log-characters N]
//                [--stay]
//
// --mixed sends talk, emotes, whispers, joins and leaves of 50,000 distinct names, "The Void"
// now and then, and some 4 KB and 60 KB texts; without it, talk of 40 speakers with texts of
// about 45 characters. At the end the process leaves at once, without freeing anything, so a
// heap profiler run around it (scripts/soak --heap) lists as "leaked" exactly what the
// program held after the last line; --stay instead stops the peer and leaves the window open,
// to try it by hand.
#include "app/frmMain.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QInputDevice>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>
#include <QtEndian>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int WriteSize = 60 * 1024;

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "bench_soak: %s\n", what);
    std::fflush(stderr);
    _exit(1);
}

QByteArray DWord(quint32 v)
{
    QByteArray out(4, '\0');
    qToLittleEndian(v, out.data());
    return out;
}

QByteArray ChatEvent(quint32 kind, const QByteArray& name, const QByteArray& text,
                     quint32 flags = 0)
{
    const QByteArray body =
        DWord(kind) + DWord(flags) + DWord(0) + QByteArray(12, '\0') + name + '\0' + text + '\0';
    QByteArray message("\xFF\x0F", 2);
    message += char((body.size() + 4) & 0xFF);
    message += char((body.size() + 4) >> 8);
    return message + body;
}

// What the peer sends: event i of the flood, and how many chat-log lines it makes.
struct Flood {
    bool mixed = false;
    quint64 seed = 0x9E3779B97F4A7C15ull;

    quint32 Next()
    {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return quint32(seed >> 33);
    }

    static QByteArray Speaker(quint32 n) { return "user" + QByteArray::number(n % 40); }
    static QByteArray Distinct(quint32 n) { return "visitor" + QByteArray::number(n % 50000); }
    static QByteArray Talk(quint64 i)
    {
        return "line " + QByteArray::number(i) + " of the flood, talk talk talk talk";
    }

    QByteArray Event(quint64 i)
    {
        if (!mixed)
            return ChatEvent(0x05, Speaker(quint32(i)), Talk(i));
        const quint32 r = Next();
        const quint32 pick = r % 1000;
        if (pick < 2)
            return ChatEvent(0x05, Speaker(r), QByteArray(60000, char('a' + r % 26)));
        if (pick < 12)
            return ChatEvent(0x05, Speaker(r), QByteArray(4096, char('A' + r % 26)));
        if (pick < 13)
            return ChatEvent(0x07, "", "The Void");
        if (pick < 14)
            return ChatEvent(0x07, "", "Zarvo Soak " + QByteArray::number(r % 7));
        if (pick < 300)
            return ChatEvent(0x05, Speaker(r), Talk(i));
        if (pick < 450)
            return ChatEvent(0x17, Speaker(r), "waves at everyone in the channel");
        if (pick < 550)
            return ChatEvent(0x04, Distinct(r),
                             "a whisper for you, number " + QByteArray::number(i));
        if (pick < 775)
            return ChatEvent(0x02, Distinct(r), "PXES", 0);
        return ChatEvent(0x03, Distinct(r), "", 0);
    }
};

// The peer: takes one connection on `listener` and writes the flood until the client
// closes it.
[[noreturn]] void RunPeer(int listener, bool mixed)
{
    const int fd = accept(listener, nullptr, nullptr);
    if (fd < 0)
        Fail("peer: accept failed");
    close(listener);
    Flood flood;
    flood.mixed = mixed;
    QByteArray chunk;
    for (quint64 i = 0;; ++i) {
        chunk += flood.Event(i);
        if (chunk.size() < WriteSize)
            continue;
        const char* at = chunk.constData();
        qsizetype left = chunk.size();
        while (left > 0) {
            const ssize_t sent = send(fd, at, size_t(left), MSG_NOSIGNAL);
            if (sent <= 0)
                _exit(0); // the client has gone
            at += sent;
            left -= sent;
        }
        chunk.clear();
    }
}

double ResidentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / 1048576.0 : 0;
}

double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

qint64 MonotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Presses a key in the input line every 50 ms from another thread, the way the window system
// hands input to the window's thread, and records how long each waited until the input line
// showed it.
class KeyProbe {
public:
    explicit KeyProbe(QLineEdit* line) : line_(line)
    {
        QObject::connect(line, &QLineEdit::textChanged, line, [this] {
            const qint64 posted = posted_.exchange(0);
            if (posted == 0)
                return;
            delays_.push_back(double(MonotonicNs() - posted) / 1e6);
        });
        thread_ = std::thread([this] { Run(); });
    }
    ~KeyProbe()
    {
        stop_ = true;
        thread_.join();
    }
    // The delays seen since the last call, in milliseconds: {count, median, max}.
    std::vector<double> TakeDelays()
    {
        std::vector<double> out;
        out.swap(delays_);
        return out;
    }

private:
    void Run()
    {
        bool erase = false;
        while (!stop_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (posted_.load() != 0)
                continue; // the last one is still on its way
            const int key = erase ? Qt::Key_Backspace : Qt::Key_A;
            const QString text = erase ? QStringLiteral("\b") : QStringLiteral("a");
            erase = !erase;
            posted_ = MonotonicNs();
            QCoreApplication::postEvent(line_,
                                        new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
            QCoreApplication::postEvent(
                line_, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
        }
    }

    QLineEdit* line_;
    std::atomic<qint64> posted_{0};
    std::atomic<bool> stop_{false};
    std::vector<double> delays_;
    std::thread thread_;
};

} // namespace

int main(int argc, char** argv)
{
    qint64 total = 1000000;
    qint64 every = 100000;
    bool mixed = false;
    bool keys = true;
    bool stay = false;
    QByteArray ini = "[Main]\r\n"; // Config.ini; what is not given keeps its default
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--lines" && i + 1 < argc)
            total = QByteArray(argv[++i]).toLongLong();
        else if (arg == "--every" && i + 1 < argc)
            every = QByteArray(argv[++i]).toLongLong();
        else if (arg == "--mixed")
            mixed = true;
        else if (arg == "--no-keys")
            keys = false;
        else if (arg == "--stay")
            stay = true;
        else if (arg == "--log-lines" && i + 1 < argc)
            ini += "Chat Log Lines=" + QByteArray(argv[++i]) + "\r\n";
        else if (arg == "--log-characters" && i + 1 < argc)
            ini += "Chat Log Characters=" + QByteArray(argv[++i]) + "\r\n";
        else {
            std::fprintf(stderr, "usage: bench_soak [--lines N] [--every N] [--mixed] [--no-keys] "
                                 "[--log-lines N] [--log-characters N] [--stay]\n");
            return 2;
        }
    }
    total = std::max<qint64>(total, 20000);
    every = std::max<qint64>(every, 1000);

    // The peer is forked before Qt starts any thread.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        Fail("cannot listen on loopback");
    const pid_t peer = fork();
    if (peer < 0)
        Fail("cannot start the peer");
    if (peer == 0)
        RunPeer(listener, mixed);
    close(listener);

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("Config.ini")));
    if (!file.open(QIODevice::WriteOnly) || file.write(ini) != ini.size())
        Fail("cannot write Config.ini");
    file.close();
    frmMainOptions options;
    options.configDir = dir.path();
    options.keyDir = dir.path();
    platform::RecordingDialogs dialogs;
    options.dialogs = &dialogs;
    auto* main = new frmMain(options);
    main->WorkingSettings.Product = "PXES";
    main->show();
    std::printf("platform %s, Chat Log Lines %d, Chat Log Characters %d, %s flood of %lld "
                "chat-log lines\n",
                qPrintable(QGuiApplication::platformName()), main->ChatLogLimit(),
                main->ChatLogCharacterLimit(), mixed ? "mixed" : "talk", total);
    std::printf("%-10s %9s %10s %10s %10s %8s %10s %10s\n", "lines", "in log", "RSS MiB",
                "wall us/l", "CPU us/l", "keys", "key med ms", "key max ms");
    std::fflush(stdout);

    std::unique_ptr<KeyProbe> probe;
    // The keyboard device is made here, not lazily by the first key event of the probe's thread.
    QInputDevice::primaryKeyboard();
    if (keys)
        probe = std::make_unique<KeyProbe>(main->txtSend->lineEdit());

    qint64 shown = 0;
    qint64 nextSample = 20000;
    QElapsedTimer segment;
    double cpuMark = 0;
    qint64 shownMark = 0;
    const auto sample = [&] {
        const double cpu = CpuSeconds();
        const qint64 lines = shown - shownMark;
        std::vector<double> delays = probe ? probe->TakeDelays() : std::vector<double>{};
        std::sort(delays.begin(), delays.end());
        const double median = delays.empty() ? 0 : delays[delays.size() / 2];
        const double worst = delays.empty() ? 0 : delays.back();
        std::printf("%-10lld %9d %10.1f %10.2f %10.2f %8zu %10.1f %10.1f\n", shown,
                    main->RTB->document()->blockCount() - 1, ResidentMiB(),
                    double(segment.nsecsElapsed()) / 1e3 / double(lines),
                    (cpu - cpuMark) * 1e6 / double(lines), delays.size(), median, worst);
        std::fflush(stdout);
        segment.restart();
        cpuMark = cpu;
        shownMark = shown;
    };
    bool finished = false;
    main->OnMirrorChatLine = [&](const QByteArray&) {
        if (finished)
            return;
        ++shown;
        if (shown < nextSample)
            return;
        sample();
        nextSample = nextSample < every ? every : nextSample + every;
        if (shown >= total) {
            probe.reset();
            kill(peer, SIGKILL);
            if (stay) {
                finished = true;
                QObject::disconnect(&main->sckBnet, nullptr, &app, nullptr);
                return;
            }
            // Leaves with everything still allocated: see the top of the file.
            _exit(0);
        }
    };
    QObject::connect(&main->sckBnet, &platform::Socket::OnClose, &app, &QApplication::quit);
    QObject::connect(&main->sckBnet, &platform::Socket::OnError, &app, &QApplication::quit);
    segment.start();
    cpuMark = CpuSeconds();
    main->sckBnet.Connect(QStringLiteral("127.0.0.1"), ntohs(address.sin_port));
    app.exec();
    kill(peer, SIGKILL);
    waitpid(peer, nullptr, 0);
    Fail("the flood ended early");
}
