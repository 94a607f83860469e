// The console's own commands (status, connect, disconnect, reconnect, quit, help), which a
// logged-on console user gives under a prefix that no server command starts with.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>

class frmMain;

namespace ConsoleCommands {

// Server commands start with one "/" and a name, so two slashes are the console's own.
constexpr const char* Prefix = "//";

bool IsCommand(const QByteArray& line);

struct Answer {
    QList<QByteArray> lines;
    bool quit = false; // the caller sends the lines, then ends the program as Exit does
};

// Runs one command line (with its prefix); every command answers with at least one line.
Answer Run(frmMain& main, const QByteArray& line);

// What the status command reports, gathered from the main window.
struct Status {
    enum class Link { Closed, Connecting, Connected };
    Link link = Link::Closed;
    bool loggedOn = false;
    QDateTime since; // when the Battle.net connection opened
    qint64 forMs = 0;
    QByteArray account;
    QByteArray product; // as the settings keep it, reversed
    QByteArray channel; // empty: in none
    int users = 0;
    bool reconnect = false;
    bool pending = false; // an attempt is waiting
    QDateTime attemptAt;
    qint64 inMs = 0;
};
Status StatusOf(frmMain& main);
QList<QByteArray> StatusLines(const Status& status);

QList<QByteArray> HelpLines();

} // namespace ConsoleCommands
