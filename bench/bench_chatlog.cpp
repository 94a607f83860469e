// The chat log under a flood: talk events from a local peer through the real socket, cutter,
// dispatcher and chat log, against a bare QTextCursor inserting the same coloured pieces; a
// flood of 200,000 lines into a log kept to 10,000 lines, with resident memory along the way;
// and the cost of one more line in a log of 1,000 and of 100,000 lines.
#include "app/Colours.h"
#include "app/frmMain.h"
#include "chat/Parse0F.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QtEndian>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <unistd.h>

namespace {

constexpr int BurstEvents = 5000;

QByteArray DWord(quint32 v)
{
    QByteArray out(4, '\0');
    qToLittleEndian(v, out.data());
    return out;
}

QByteArray TalkEvent(const QByteArray& name, const QByteArray& text)
{
    const QByteArray body =
        DWord(0x05) + DWord(0) + DWord(0) + QByteArray(12, '\0') + name + '\0' + text + '\0';
    QByteArray message("\xFF\x0F", 2);
    message += char((body.size() + 4) & 0xFF);
    message += char((body.size() + 4) >> 8);
    return message + body;
}

QByteArray UserName(int i)
{
    return "user" + QByteArray::number(i % 40).rightJustified(2, '0');
}

// 50 characters on screen: "<userNN> " and 41 characters of talk.
QByteArray TalkText(int i)
{
    return "line " + QByteArray::number(i).rightJustified(6, '0') + " of the flood, talk talk talk";
}

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "bench_chatlog: %s\n", what);
    std::exit(1);
}

bool WaitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// Lets queued work (the chat log's closing of its edit block, layout, paint) run out.
void Settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

int Lines(const ChatView* view)
{
    return view->LineCount();
}

// A shown main window whose sckBnet is connected to a local peer.
struct Client {
    QTemporaryDir dir;
    platform::RecordingDialogs dialogs;
    std::unique_ptr<frmMain> main;
    QTcpServer server;
    QTcpSocket* peer = nullptr;

    // ini is written as Config.ini before the window starts; by default the log keeps every
    // line, so the runs with 100,000 lines measure a log of that size.
    explicit Client(const QByteArray& ini = "[Main]\r\nChat Log Lines=0\r\n")
    {
        QFile file(dir.filePath(QStringLiteral("Config.ini")));
        if (!file.open(QIODevice::WriteOnly) || file.write(ini) != ini.size())
            Fail("cannot write Config.ini");
        file.close();
        frmMainOptions options;
        options.configDir = dir.path();
        options.keyDir = dir.path();
        options.dialogs = &dialogs;
        main = std::make_unique<frmMain>(options);
        main->WorkingSettings.Product = "RATS";
        main->show();
        if (!server.listen(QHostAddress::LocalHost))
            Fail("cannot listen on loopback");
        main->sckBnet.Connect(QStringLiteral("127.0.0.1"), server.serverPort());
        if (!WaitFor(
                [&] {
                    return server.hasPendingConnections() &&
                           main->sckBnet.State() == platform::Socket::sckConnected;
                },
                5000))
            Fail("the client did not connect");
        peer = server.nextPendingConnection();
        Settle();
    }

    void Prefill(int lines)
    {
        for (int i = 0; i < lines; ++i)
            main->WriteChat("<" + UserName(i) + "> ", colour::Yellow, TalkText(i),
                            colour::LightGrey);
        Settle();
    }
};

// A rich-text view with the main window's font, written piece by piece with a bare cursor.
struct Baseline {
    QTextEdit edit;
    QTextCursor cursor;
    QTextCharFormat yellow, grey;

    explicit Baseline(const ChatView& like) : cursor(edit.document())
    {
        edit.setReadOnly(true);
        edit.setUndoRedoEnabled(false);
        edit.setFont(like.font());
        edit.document()->setDefaultFont(like.font());
        edit.setPalette(like.palette());
        edit.resize(like.size());
        edit.show();
        yellow.setForeground(colour::ToQColor(colour::Yellow));
        grey.setForeground(colour::ToQColor(colour::LightGrey));
        Settle();
    }
    void Write(int i)
    {
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QString::fromLatin1("<" + UserName(i) + "> "), yellow);
        cursor.insertText(QString::fromLatin1(TalkText(i)), grey);
        cursor.insertBlock();
    }
    void Prefill(int lines)
    {
        cursor.beginEditBlock();
        for (int i = 0; i < lines; ++i)
            Write(i);
        cursor.endEditBlock();
        Settle();
    }
};

// Events per second of a burst sent at once by the peer and shown in the log.
double ClientBurst(Client& client, int first)
{
    QByteArray burst;
    for (int i = first; i < first + BurstEvents; ++i)
        burst += TalkEvent(UserName(i), TalkText(i));
    const int target = Lines(client.main->RTB) + BurstEvents;
    QElapsedTimer timer;
    timer.start();
    client.peer->write(burst);
    client.peer->flush();
    if (!WaitFor([&] { return Lines(client.main->RTB) >= target; }, 60000))
        Fail("the burst did not arrive");
    Settle();
    return BurstEvents / (double(timer.nsecsElapsed()) / 1e9);
}

double BaselineBurst(Baseline& baseline, int first)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = first; i < first + BurstEvents; ++i)
        baseline.Write(i);
    Settle();
    return BurstEvents / (double(timer.nsecsElapsed()) / 1e9);
}

void ReportBursts()
{
    std::printf("Burst of %d talk events (50-character lines, two coloured pieces), shown log\n",
                BurstEvents);
    std::printf("%-14s %22s %22s %8s\n", "lines before", "client events/s", "bare cursor events/s",
                "ratio");
    for (const int prefill : {1000, 100000}) {
        Client client;
        client.Prefill(prefill);
        Baseline baseline(*client.main->RTB);
        baseline.Prefill(prefill);
        // Best of three, each run with the other's in between, so both see the same machine.
        double ours = 0, bare = 0;
        for (int run = 0; run < 3; ++run) {
            ours = std::max(ours, ClientBurst(client, prefill + run * BurstEvents));
            bare = std::max(bare, BaselineBurst(baseline, prefill + run * BurstEvents));
        }
        std::printf("%-14d %22.0f %22.0f %7.1fx\n", prefill, ours, bare, ours / bare);
    }
    std::fflush(stdout);
}

// Processor time of this process (user and system), in seconds.
double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Resident memory of this process, in bytes.
double ResidentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) : 0;
}

constexpr int FloodLimit = 10000;
constexpr int FloodChunk = 2500;

// Talk events from the peer in chunks of 2,500 (each chunk one write, handled as it
// arrives), into a log kept to 10,000 lines. Prints resident memory and the rate as it goes:
// lines a second of wall-clock time, and processor time a line (steadier on a busy machine).
void ReportFlood(int floodLines)
{
    const double startRss = ResidentBytes();
    Client client("[Main]\r\nChat Log Lines=" + QByteArray::number(FloodLimit) + "\r\n");
    client.main->ClearChat();
    Settle();
    int shown = 0;
    client.main->OnMirrorChatLine = [&shown](const QByteArray&) { ++shown; };
    const double emptyRss = ResidentBytes();

    std::printf("Flood of %d talk events in chunks of %d, Config.ini [Main] Chat Log Lines=%d\n",
                floodLines, FloodChunk, FloodLimit);
    std::printf("%-12s %14s %14s %16s %16s\n", "lines sent", "lines in log", "resident MiB",
                "lines/s", "CPU us/line");
    QElapsedTimer total, segment;
    total.start();
    segment.start();
    const double cpuStart = CpuSeconds();
    double cpuSegment = cpuStart;
    double rssAtLimit = 0;
    int printed = 0;
    for (int first = 0; first < floodLines; first += FloodChunk) {
        QByteArray chunk;
        for (int i = first; i < first + FloodChunk; ++i)
            chunk += TalkEvent(UserName(i), TalkText(i));
        client.peer->write(chunk);
        client.peer->flush();
        const int target = first + FloodChunk;
        if (!WaitFor([&] { return shown >= target; }, 60000))
            Fail("the flood did not arrive");
        Settle();
        if (target == FloodLimit)
            rssAtLimit = ResidentBytes();
        if (target == FloodLimit || target % 20000 == 0) {
            const int lines = target - printed;
            const double cpu = CpuSeconds();
            std::printf("%-12d %14d %14.1f %16.0f %16.1f\n", target, Lines(client.main->RTB),
                        ResidentBytes() / 1048576.0, lines / (double(segment.nsecsElapsed()) / 1e9),
                        (cpu - cpuSegment) * 1e6 / lines);
            std::fflush(stdout);
            printed = target;
            cpuSegment = cpu;
            segment.restart();
        }
    }
    const double seconds = double(total.nsecsElapsed()) / 1e9;
    const double cpu = CpuSeconds() - cpuStart;
    const double endRss = ResidentBytes();
    std::printf("whole flood: %.0f lines/s, %.1f us CPU a line; before the limit %.0f bytes a "
                "line; resident %.1f MiB at %d lines, %.1f MiB at %d lines (process before the "
                "window: %.1f MiB)\n\n",
                floodLines / seconds, cpu * 1e6 / floodLines, (rssAtLimit - emptyRss) / FloodLimit,
                rssAtLimit / 1048576.0, FloodLimit, endRss / 1048576.0, floodLines,
                startRss / 1048576.0);
    std::fflush(stdout);
}

// One talk event, handled and shown in its own event-loop turn (the worst case for the log:
// nothing to batch with), with 1,000 or 100,000 lines already in the log.
void BM_OneTalkLine(benchmark::State& state)
{
    Client client;
    client.Prefill(int(state.range(0)));
    const QByteArray event = TalkEvent("user07", TalkText(7));
    for (auto _ : state) {
        Parse0F::ParseChatEvent(*client.main, event);
        QCoreApplication::processEvents();
    }
    state.counters["lines_after"] = Lines(client.main->RTB);
}

void BM_OneBareCursorLine(benchmark::State& state)
{
    Client client;
    Baseline baseline(*client.main->RTB);
    client.main->hide();
    baseline.Prefill(int(state.range(0)));
    int i = 0;
    for (auto _ : state) {
        baseline.Write(i++);
        QCoreApplication::processEvents();
    }
}

BENCHMARK(BM_OneTalkLine)->Arg(1000)->Arg(100000)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneBareCursorLine)
    ->Arg(1000)
    ->Arg(100000)
    ->Iterations(2000)
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    // "--flood [lines]" runs the flood alone (200,000 lines unless told).
    if (argc > 1 && qstrcmp(argv[1], "--flood") == 0) {
        ReportFlood(argc > 2 ? std::max(QByteArray(argv[2]).toInt(), FloodLimit) : 200000);
        return 0;
    }
    // A "--benchmark_filter" picks Google Benchmark cases and leaves out the two reports.
    bool filtered = false;
    for (int i = 1; i < argc; ++i)
        filtered = filtered || QByteArray(argv[i]).startsWith("--benchmark_filter");
    benchmark::Initialize(&argc, argv);
    if (!filtered) {
        // The flood first, so its resident memory is not what earlier runs left behind.
        ReportFlood(200000);
        ReportBursts();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
