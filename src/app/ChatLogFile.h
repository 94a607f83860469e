// Chat-log files: every line appended to <folder>/<account>/<YYYY-MM-DD>.log, without holding up
// the window.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

struct ChatPiece;

// Lines wait in memory and go to the file in one write a little later (or once enough of them
// wait), so a line costs the window no more than an append to a buffer. The file is opened in
// append mode for every write and closed again, so a crash loses only what waited, a folder
// that went away is noticed, and a file moved aside is started afresh. A failure writes one
// line through the given callback and stops logging until Configure is called again.
class ChatLogFile : public QObject {
    Q_OBJECT
public:
    // Waiting lines are written at the latest this long after the first of them.
    static constexpr int FlushDelayMs = 250;
    // ... or as soon as this much waits, which bounds what a flood holds in memory.
    static constexpr qsizetype FlushBytes = 64 * 1024;

    explicit ChatLogFile(std::function<void(const QByteArray& why)> failed);
    ~ChatLogFile() override;

    // An empty folder logs nothing. Writes what waits for the old place first, and starts
    // logging again after a failure.
    void Configure(const QString& folder, const QByteArray& account);
    bool Active() const { return !folder_.isEmpty() && !failed_; }

    // One chat-log line of the given local date, its stamp first.
    void Append(const QDate& date, const QByteArray& stamp, const QList<ChatPiece>& pieces);
    // Writes what waits now.
    void Flush();

    // The file that holds the lines of a date.
    QString PathFor(const QDate& date) const;
    // The line as the file holds it: UTF-8 and LF-ended. A line break or other control character
    // inside it is written as its visible symbol, so each file line is one chat-log line and
    // nothing in a chat text can forge a line of its own or drive the terminal that shows it.
    static QByteArray FileLine(const QByteArray& stamp, const QList<ChatPiece>& pieces);
    // The folder name of an account: characters that a path gives a meaning to become "_".
    static QString AccountFolder(const QByteArray& account);

private:
    // Creates the missing folders (0700) and appends what waits to the file (0600).
    bool Write(QString* failedPath, int* error);

    std::function<void(const QByteArray&)> onFailure_;
    QString folder_;
    QByteArray account_;
    QDate date_;
    QByteArray pending_;
    bool failed_ = false;
    QTimer timer_;
};
