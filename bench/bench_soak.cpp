// A long run as users have it: the real, shown main window logged on to a peer in another
// process that writes chat events into the real socket, never waiting for the reader: as fast
// as the socket takes them, in 60 KB writes, or paced at a number of lines a second. Samples
// resident memory, the heap in use and held free, processor and wall-clock time a line, the
// delay of key presses in the input line and how often the log was drawn along the way, and
// sums the run up in one line.
//
//   bench_soak [--lines N] [--rate N] [--mixed] [--every N] [--no-keys] [--log-lines N]
//              [--log-characters N] [--timestamps] [--log-folder DIR] [--address A] [--stay]
//              [--start] [--bare]
//
// --mixed sends talk, emotes, whispers, joins and leaves of 50,000 distinct names, "The Void"
// now and then, and some 4 KB and 60 KB texts; without it, talk of 40 speakers with texts of
// about 45 characters. --rate N paces the peer at N events a second, sent every millisecond
// (a reader that falls behind gets what is due at once, as from a busy server). At the end
// the process leaves at once, without freeing anything, so a heap profiler run around it
// (scripts/soak --heap) lists as "leaked" exactly what the program held after the last line;
// --start leaves the same way once the window is drawn, before the first line, and --bare
// does so with a bare window instead of the program's, to compare. --stay instead stops the
// peer and leaves the window open, to try it by hand. --address sets the loopback address the
// peer listens on (127.0.0.1 by default). --timestamps puts time stamps on the log's lines, and
// --log-folder writes them to log files there too, as the account "soak".
#include "app/frmMain.h"
#include "platform/Dialogs.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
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
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/prctl.h>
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

void SendAll(int fd, const QByteArray& bytes)
{
    const char* at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t sent = send(fd, at, size_t(left), MSG_NOSIGNAL);
        if (sent <= 0)
            _exit(0); // the client has gone
        at += sent;
        left -= sent;
    }
}

// The peer: takes one connection on `listener` and writes the flood until the client closes
// it, as fast as the socket takes it or, with a rate, what is due every millisecond.
[[noreturn]] void RunPeer(int listener, bool mixed, qint64 rate)
{
    // A program that failed before it connected leaves no peer waiting for it for ever.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() == 1)
        _exit(1);
    const int fd = accept(listener, nullptr, nullptr);
    if (fd < 0)
        Fail("peer: accept failed");
    close(listener);
    prctl(PR_SET_NAME, "soak-peer");
    Flood flood;
    flood.mixed = mixed;
    QByteArray chunk;
    if (rate <= 0) {
        for (quint64 i = 0;; ++i) {
            chunk += flood.Event(i);
            if (chunk.size() < WriteSize)
                continue;
            SendAll(fd, chunk);
            chunk.clear();
        }
    }
    timespec tick{};
    clock_gettime(CLOCK_MONOTONIC, &tick);
    quint64 sent = 0;
    for (quint64 ms = 1;; ++ms) {
        for (const quint64 due = quint64(rate) * ms / 1000; sent < due; ++sent)
            chunk += flood.Event(sent);
        SendAll(fd, chunk);
        chunk.clear();
        tick.tv_nsec += 1000000;
        if (tick.tv_nsec >= 1000000000) {
            tick.tv_nsec -= 1000000000;
            ++tick.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &tick, nullptr);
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

// Resident memory by what is mapped (a file, the heap, the stack, or anonymous memory), the
// largest first: what the start holds besides the heap.
void PrintResidentByMapping(int count)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return;
    QHash<QByteArray, qint64> kib;
    QByteArray current;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 5 && fields[0].contains('-')) {
            current = fields.size() > 5 ? fields.mid(5).join(' ') : QByteArray("[anonymous]");
        } else if (fields.size() >= 2 && fields[0] == "Rss:") {
            kib[current] += fields[1].toLongLong();
        }
    }
    std::vector<std::pair<qint64, QByteArray>> order;
    for (auto it = kib.cbegin(); it != kib.cend(); ++it)
        order.emplace_back(it.value(), it.key());
    std::sort(order.begin(), order.end(), std::greater<>());
    for (int i = 0; i < count && i < int(order.size()); ++i)
        std::printf("  %8.1f MiB  %s\n", double(order[size_t(i)].first) / 1024.0,
                    order[size_t(i)].second.constData());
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

// Tells a `perf record --control fifo:PATH -D -1` run around the program to record only the
// flood: PATH comes from SOAK_PERF_CONTROL; without it, nothing happens.
void TellProfiler(const char* command)
{
    static const int fifo = [] {
        const QByteArray path = qgetenv("SOAK_PERF_CONTROL");
        if (path.isEmpty())
            return -1;
        // Asked for and not there, the profile would be empty without a word.
        const int opened = open(path.constData(), O_WRONLY | O_NONBLOCK);
        if (opened < 0)
            Fail("cannot open the profiler's control file");
        return opened;
    }();
    if (fifo >= 0 && write(fifo, command, std::strlen(command)) < 0)
        Fail("cannot write to the profiler's control file");
}

// Counts the paint events of a widget, or of the viewport of a scroll area (what shows its
// text), to show that the log is drawn during the flood.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget)
    {
        auto* area = qobject_cast<QAbstractScrollArea*>(widget);
        (area ? area->viewport() : widget)->installEventFilter(this);
    }
    qint64 Take() { return std::exchange(count_, 0); }
    qint64 Count() const { return count_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count_;
        return false;
    }

private:
    qint64 count_ = 0;
};

// Runs the event loop until `widget` was drawn, then for a little longer, so what the start
// leaves for later has happened; fails after a few seconds.
void WaitUntilDrawn(QWidget* widget)
{
    PaintCounter paints(widget);
    QElapsedTimer waited;
    waited.start();
    while (paints.Count() == 0) {
        if (waited.elapsed() > 10000)
            Fail("the window was not drawn");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    waited.restart();
    while (waited.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The lines the chat log holds now.
int LinesInLog(const frmMain& main)
{
    return main.RTB->LineCount();
}

} // namespace

int main(int argc, char** argv)
{
    qint64 total = 1000000;
    qint64 every = 100000;
    qint64 rate = 0;
    bool mixed = false;
    bool keys = true;
    bool stay = false;
    bool startOnly = false;
    bool bare = false;
    QByteArray host = "127.0.0.1";
    QByteArray ini = "[Main]\r\n"; // Config.ini; what is not given keeps its default
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--lines" && i + 1 < argc)
            total = QByteArray(argv[++i]).toLongLong();
        else if (arg == "--every" && i + 1 < argc)
            every = QByteArray(argv[++i]).toLongLong();
        else if (arg == "--rate" && i + 1 < argc)
            rate = QByteArray(argv[++i]).toLongLong();
        else if (arg == "--mixed")
            mixed = true;
        else if (arg == "--no-keys")
            keys = false;
        else if (arg == "--stay")
            stay = true;
        else if (arg == "--start")
            startOnly = true;
        else if (arg == "--bare")
            startOnly = bare = true;
        else if (arg == "--address" && i + 1 < argc)
            host = argv[++i];
        else if (arg == "--log-lines" && i + 1 < argc)
            ini += "Chat Log Lines=" + QByteArray(argv[++i]) + "\r\n";
        else if (arg == "--log-characters" && i + 1 < argc)
            ini += "Chat Log Characters=" + QByteArray(argv[++i]) + "\r\n";
        else if (arg == "--timestamps")
            ini += "Timestamps=1\r\n";
        else if (arg == "--log-folder" && i + 1 < argc)
            ini += "Username=soak\r\nLog Folder=" + QByteArray(argv[++i]) + "\r\n";
        else {
            std::fprintf(stderr, "usage: bench_soak [--lines N] [--rate N] [--every N] [--mixed] "
                                 "[--no-keys] [--log-lines N] [--log-characters N] "
                                 "[--timestamps] [--log-folder DIR] [--address A] [--stay] "
                                 "[--start] [--bare]\n");
            return 2;
        }
    }
    total = std::max<qint64>(total, 20000);
    every = std::max<qint64>(every, 1000);

    // The peer is forked before Qt starts any thread.
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    if (inet_pton(AF_INET, host.constData(), &address.sin_addr) != 1)
        Fail("--address takes an IPv4 address");
    socklen_t length = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        Fail("cannot listen on the address");
    const pid_t peer = startOnly ? 0 : fork();
    if (peer < 0)
        Fail("cannot start the peer");
    if (peer == 0 && !startOnly)
        RunPeer(listener, mixed, rate);
    close(listener);

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QByteArray platformName = QGuiApplication::platformName().toUtf8();
    if (bare) {
        // Leaves with everything still allocated: see the top of the file.
        auto* window = new QWidget;
        window->resize(860, 570);
        window->show();
        WaitUntilDrawn(window);
        std::printf("platform %s, a bare window: resident %.1f MiB\n", platformName.constData(),
                    ResidentMiB());
        PrintResidentByMapping(25);
        std::fflush(stdout);
        _exit(0);
    }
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
    WaitUntilDrawn(main);
    const double startMiB = ResidentMiB();
    const QByteArray mode =
        rate > 0 ? "paced at " + QByteArray::number(rate) + " lines/s" : QByteArray("unpaced");
    std::printf("platform %s, process %d, Chat Log Lines %d, Chat Log Characters %d, %s %s "
                "flood of %lld chat-log lines; resident %.1f MiB before the first line\n",
                platformName.constData(), int(getpid()), main->ChatLogLimit(),
                main->ChatLogCharacterLimit(), mode.constData(), mixed ? "mixed" : "talk", total,
                startMiB);
    if (startOnly) {
        PrintResidentByMapping(25);
        std::fflush(stdout);
        _exit(0);
    }
    std::printf("%-10s %9s %10s %9s %9s %10s %10s %8s %8s %10s %10s\n", "lines", "in log",
                "RSS MiB", "heap used", "heap free", "wall us/l", "CPU us/l", "drawn", "keys",
                "key med ms", "key max ms");
    std::fflush(stdout);

    std::unique_ptr<KeyProbe> probe;
    // The keyboard device is made here, not lazily by the first key event of the probe's thread.
    QInputDevice::primaryKeyboard();
    if (keys)
        probe = std::make_unique<KeyProbe>(main->txtSend->lineEdit());
    PaintCounter paints(main->RTB);

    qint64 shown = 0;
    qint64 nextSample = 20000;
    QElapsedTimer segment;
    QElapsedTimer run;
    double cpuMark = 0;
    double cpuStart = 0;
    qint64 shownMark = 0;
    double at20000 = 0;
    double highest = 0;
    std::vector<double> allDelays;
    qint64 allPaints = 0;
    const auto sample = [&] {
        const double cpu = CpuSeconds();
        const qint64 lines = shown - shownMark;
        std::vector<double> delays = probe ? probe->TakeDelays() : std::vector<double>{};
        std::sort(delays.begin(), delays.end());
        const double median = delays.empty() ? 0 : delays[delays.size() / 2];
        const double worst = delays.empty() ? 0 : delays.back();
        allDelays.insert(allDelays.end(), delays.begin(), delays.end());
        const qint64 drawn = paints.Take();
        allPaints += drawn;
        const double resident = ResidentMiB();
        if (at20000 == 0)
            at20000 = resident;
        highest = std::max(highest, resident);
        const struct mallinfo2 heap = mallinfo2();
        std::printf("%-10lld %9d %10.1f %9.1f %9.1f %10.2f %10.2f %8lld %8zu %10.1f %10.1f\n",
                    shown, LinesInLog(*main), resident, double(heap.uordblks) / 1048576.0,
                    double(heap.fordblks) / 1048576.0,
                    double(segment.nsecsElapsed()) / 1e3 / double(lines),
                    (cpu - cpuMark) * 1e6 / double(lines), drawn, delays.size(), median, worst);
        std::fflush(stdout);
        segment.restart();
        cpuMark = cpu;
        shownMark = shown;
        return resident;
    };
    const auto summary = [&](double resident) {
        std::sort(allDelays.begin(), allDelays.end());
        const double seconds = double(run.nsecsElapsed()) / 1e9;
        std::printf("summary: %s, %s %s, %lld lines in %.1f s (%.0f lines/s): CPU %.2f us a line; "
                    "RSS MiB %.1f at start, %.1f at 20000, %.1f highest, %.1f at the end "
                    "(%.3f x 20000); %zu keys, median %.1f ms, worst %.1f ms; log drawn %lld "
                    "times\n",
                    platformName.constData(), mode.constData(), mixed ? "mixed" : "talk", shown,
                    seconds, double(shown) / seconds,
                    (CpuSeconds() - cpuStart) * 1e6 / double(shown), startMiB, at20000, highest,
                    resident, resident / at20000, allDelays.size(),
                    allDelays.empty() ? 0 : allDelays[allDelays.size() / 2],
                    allDelays.empty() ? 0 : allDelays.back(), allPaints);
        std::fflush(stdout);
    };
    bool finished = false;
    main->OnMirrorChatLine = [&](const QByteArray&) {
        if (finished)
            return;
        ++shown;
        if (shown < nextSample)
            return;
        const double resident = sample();
        nextSample = nextSample < every ? every : nextSample + every;
        if (shown >= total) {
            TellProfiler("disable\n");
            probe.reset();
            kill(peer, SIGKILL);
            summary(resident);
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
    run.start();
    TellProfiler("enable\n");
    cpuMark = cpuStart = CpuSeconds();
    main->sckBnet.Connect(QString::fromLatin1(host), ntohs(address.sin_port));
    app.exec();
    kill(peer, SIGKILL);
    waitpid(peer, nullptr, 0);
    Fail("the flood ended early");
}
