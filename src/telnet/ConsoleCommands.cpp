// The console's own commands: what each does to the main window and the lines it answers.
#include "telnet/ConsoleCommands.h"

#include "app/Duration.h"
#include "app/frmMain.h"
#include "chat/Roster.h"
#include "platform/TickCount.h"

#include <algorithm>

namespace ConsoleCommands {

namespace {

using platform::Socket;

QByteArray Time(const QDateTime& when)
{
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss t")).toLatin1();
}

QByteArray Words(qint64 ms)
{
    const QByteArray words = FormatDuration(std::max<qint64>(ms, 0), 4);
    return words == "0" ? QByteArray("0 seconds") : words;
}

QByteArray Forward(QByteArray code)
{
    std::reverse(code.begin(), code.end());
    return code;
}

bool Live(int state)
{
    return Socket::IsOpening(state) || state == Socket::sckConnected;
}

// A connect under way: Battle.net's connection opening, or the logon service's, which comes
// first. The logon service's open connection is left out: it stays open after Battle.net's ends.
bool Opening(frmMain& main)
{
    return Socket::IsOpening(main.sckBnet.State()) || Socket::IsOpening(main.sckZEPH.State());
}

Answer Lines(QList<QByteArray> lines)
{
    return {std::move(lines), false};
}

} // namespace

bool IsCommand(const QByteArray& line)
{
    return line.startsWith(Prefix);
}

Status StatusOf(frmMain& main)
{
    Status s;
    const QDateTime now = QDateTime::currentDateTime();
    if (main.sckBnet.State() == Socket::sckConnected) {
        s.link = Status::Link::Connected;
        s.forMs = platform::TicksSince(main.Now(), main.LogonState.ConnectTick);
        s.since = now.addMSecs(-s.forMs);
    } else if (Opening(main)) {
        s.link = Status::Link::Connecting;
    }
    s.loggedOn = main.LoggedOn();
    s.account = main.WorkingSettings.Username;
    s.product = main.WorkingSettings.Product;
    if (s.link == Status::Link::Connected) {
        s.channel = main.CurrentChannel;
        s.users = main.roster->Count();
    }
    s.reconnect = main.WorkingSettings.Reconnect;
    s.pending = main.ReconnectPending();
    if (s.pending) {
        s.inMs = main.ReconnectTimer.remainingTime();
        s.attemptAt = now.addMSecs(s.inMs);
    }
    return s;
}

QList<QByteArray> StatusLines(const Status& s)
{
    QList<QByteArray> lines;
    switch (s.link) {
    case Status::Link::Connected:
        lines.append("Battle.net: connected since " + Time(s.since) + " (" + Words(s.forMs) +
                     (s.loggedOn ? "), logged on." : "), logging on."));
        break;
    case Status::Link::Connecting:
        lines.append("Battle.net: connecting.");
        break;
    case Status::Link::Closed:
        lines.append("Battle.net: not connected.");
        break;
    }
    lines.append("Account: " + (s.account.isEmpty() ? QByteArray("none") : s.account) +
                 ", product " + (s.product.isEmpty() ? QByteArray("none") : Forward(s.product)) +
                 ".");
    if (s.channel.isEmpty())
        lines.append("Channel: none.");
    else
        lines.append("Channel: " + s.channel + ", " + QByteArray::number(s.users) +
                     (s.users == 1 ? " user." : " users."));
    if (s.pending)
        lines.append("Reconnect: on, next attempt at " + Time(s.attemptAt) + " (in " +
                     Words(s.inMs) + ").");
    else
        lines.append(s.reconnect ? "Reconnect: on." : "Reconnect: off.");
    return lines;
}

QList<QByteArray> HelpLines()
{
    return {
        "Console commands:",
        "  //status            connection, account, channel, users, Reconnect",
        "  //connect           connect to Battle.net",
        "  //disconnect        disconnect from Battle.net",
        "  //reconnect on|off  Reconnect for this run",
        "  //quit              end Zarvo",
        "  //help              this list",
        "A line that starts with / runs as typed into the input line; any other is said.",
    };
}

Answer Run(frmMain& main, const QByteArray& line)
{
    const QList<QByteArray> words = line.mid(qsizetype(qstrlen(Prefix))).simplified().split(' ');
    const QByteArray name = words.value(0).toLower();
    const QByteArray argument = words.value(1).toLower();
    if (name == "status" && words.size() == 1)
        return Lines(StatusLines(StatusOf(main)));
    if (name == "help" && words.size() == 1)
        return Lines(HelpLines());
    if (name == "connect" && words.size() == 1) {
        // Only an open Battle.net connection or a connect under way stands in the way: the
        // logon service's open connection stays after a server close, and Connect starts it
        // afresh.
        if (Opening(main) || main.sckBnet.State() == Socket::sckConnected)
            return Lines({"Already connected or connecting; //disconnect first."});
        const bool kept = main.TelnetAlways();
        main.ConnectNow();
        // Connect refuses to start with a password that does not open here.
        if (!main.ConnectionWanted())
            return Lines({"Not connecting: the chat log says why."});
        if (kept)
            return Lines({"Connecting to Battle.net."});
        return Lines({"Connecting to Battle.net. This console closes when the connection "
                      "opens: it is kept up only with [Telnet] Always=1."});
    }
    if (name == "disconnect" && words.size() == 1) {
        const bool active =
            Live(main.sckBnet.State()) || Live(main.sckZEPH.State()) || main.ReconnectPending();
        main.mnuDisconnect_Click();
        if (!active)
            return Lines({"Not connected to Battle.net."});
        return Lines({"Disconnected from Battle.net."});
    }
    if (name == "reconnect" && words.size() == 2 && (argument == "on" || argument == "off")) {
        const bool on = argument == "on";
        const bool cancelled = main.SetReconnectForRun(on);
        QList<QByteArray> lines{on ? "Reconnect is on until Setup is saved."
                                   : "Reconnect is off until Setup is saved."};
        if (cancelled)
            lines.append("The pending attempt is cancelled.");
        return Lines(lines);
    }
    if (name == "reconnect")
        return Lines({"Say //reconnect on or //reconnect off."});
    if (name == "quit" && words.size() == 1)
        return {{"Zarvo ends."}, true};
    return Lines({"Unknown command " + line + "; //help lists the commands."});
}

} // namespace ConsoleCommands
