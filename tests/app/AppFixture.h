// A fresh main window per test: its own config folder and key folder, recorded boxes, a tick
// count the test sets, and helpers that read the chat log back.
#pragma once

#include "app/ChatLog.h"
#include "app/Colours.h"
#include "app/frmMain.h"
#include "app/frmSetup.h"
#include "platform/Dialogs.h"
#include "platform/ProfileStrings.h"

#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace apptest {

// One run of equal format in the chat log: its screen text and its 0xBBGGRR colour.
struct Piece {
    QString text;
    quint32 colour;
    bool operator==(const Piece&) const = default;
};

inline char* toString(const Piece& piece)
{
    return QTest::toString(QStringLiteral("(\"%1\", 0x%2)")
                               .arg(piece.text)
                               .arg(piece.colour, 6, 16, QLatin1Char('0')));
}

using Line = QList<Piece>;

// Every line of the view as its runs of one colour.
inline QList<Line> Lines(const ChatView& view)
{
    QList<Line> lines;
    for (int i = 0; i < view.LineCount(); ++i) {
        Line line;
        const QString& text = view.LineText(i);
        int at = 0;
        for (const ChatView::Run& run : view.LineRuns(i)) {
            line.append({text.mid(at, run.length), colour::FromQColor(QColor(run.colour))});
            at += run.length;
        }
        lines.append(line);
    }
    return lines;
}

// Connects a socket to a local listener and waits until it counts as connected.
inline bool ConnectLocally(platform::Socket& socket, QTcpServer& server)
{
    if (!server.isListening() && !server.listen(QHostAddress::LocalHost))
        return false;
    socket.Connect(QStringLiteral("127.0.0.1"), server.serverPort());
    return QTest::qWaitFor([&] { return socket.State() == platform::Socket::sckConnected; }, 5000);
}

class AppFixture {
public:
    // ini, when not null, is written as Config.ini before the window starts.
    explicit AppFixture(const QByteArray& ini = QByteArray(), bool start = true)
    {
        qputenv("XDG_DATA_HOME", dataDir.path().toUtf8());
        if (!ini.isNull())
            WriteIni(ini);
        if (start)
            Start();
    }

    void Start()
    {
        frmMainOptions options;
        options.configDir = configDir.path();
        options.zephHostOverride = zephHostOverride;
        options.dialogs = &dialogs;
        options.headless = headless;
        options.configShared = configShared;
        options.tick = [this] { return tick; };
        options.clock = clock;
        options.alert = alert;
        options.chatLine = chatLine;
        options.quit = [this] {
            ++quits;
            if (onQuit)
                onQuit();
        };
        main = std::make_unique<frmMain>(options);
    }

    QString IniPath() const { return configDir.filePath(QStringLiteral("Config.ini")); }

    QByteArray Ini() const
    {
        QFile file(IniPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    void WriteIni(const QByteArray& bytes) const
    {
        QFile file(IniPath());
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(bytes);
    }

    // A stored value as it is in the file; "<missing>" when the key is not there.
    QByteArray Stored(const QByteArray& section, const QByteArray& key) const
    {
        return platform::ReadProfileString(IniPath(), section, key, "<missing>");
    }

    QByteArray LogBytes() const { return ChatLog::DocumentBytes(*main->RTB); }
    QList<Line> LogLines() const { return Lines(*main->RTB); }

    QStringList BoxTexts() const
    {
        QStringList texts;
        for (const auto& box : dialogs.boxes)
            texts.append(box.text);
        return texts;
    }

    QTemporaryDir configDir;
    QTemporaryDir dataDir;
    platform::RecordingDialogs dialogs;
    QString zephHostOverride;
    quint32 tick = 5000;
    bool headless = false;     // set before Start()
    bool configShared = false; // another instance holds the folder; set before Start()
    // Set before Start(): the time stamps' clock, the task-bar alert and a reader of every line.
    TimeStamp::Clock clock;
    std::function<void()> alert;
    std::function<void(const QList<ChatPiece>&)> chatLine;
    int quits = 0;
    std::function<void()> onQuit;
    std::unique_ptr<frmMain> main;
};

} // namespace apptest
