// Headless mode's two outputs: chat-log lines on standard output, which a slow reader can
// never block, and message boxes as lines on standard error.
#pragma once

#include "app/frmMain.h"
#include "platform/Dialogs.h"

#include <QByteArray>
#include <QList>
#include <QSocketNotifier>
#include <memory>

// One chat-log line as UTF-8 text ending in LF; with colour, each piece in its 24-bit colour.
// Control characters (an escape sequence aimed at the terminal) become blanks.
QByteArray FormatConsoleLine(const QList<ChatPiece>& pieces, bool colour);

// Writes whole lines to a descriptor without ever waiting for it. What the reader has not
// taken waits in a bounded buffer; a line that does not fit is dropped and counted with every
// line after it until all that waited has gone out, then "[N lines dropped]" goes out once.
class ConsoleWriter {
public:
    static constexpr qsizetype DefaultBound = 256 * 1024;

    explicit ConsoleWriter(int fd, qsizetype bound = DefaultBound);
    ~ConsoleWriter();
    ConsoleWriter(const ConsoleWriter&) = delete;
    ConsoleWriter& operator=(const ConsoleWriter&) = delete;

    void WriteLine(const QByteArray& line);
    qsizetype Waiting() const { return pending_.size(); }
    qint64 Dropped() const { return dropped_; }

private:
    static QByteArray DroppedLine(qint64 count);
    void Flush();

    int fd_;
    int oldFlags_ = -1;
    qsizetype bound_;
    QByteArray pending_;
    qint64 dropped_ = 0;
    bool broken_ = false; // the reader is gone
    std::unique_ptr<QSocketNotifier> writable_;
};

// A box is one line on standard error ("zarvo: " title ": " text) and returns at once; a file
// dialog is cancelled.
class ConsoleDialogs : public platform::Dialogs {
public:
    void MessageBox(const QString& text, const QString& title, platform::BoxIcon icon) override;
    QString OpenFile(const QString& title, const QString& filter) override;
    // How many boxes were shown; only the count is kept, so a server that brings up box after
    // box in a long run cannot grow the program.
    qint64 ShownCount() const { return shown_; }

private:
    qint64 shown_ = 0;
};
