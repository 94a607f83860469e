// Chat-log lines on standard output and boxes on standard error, for headless mode.
#include "app/ConsoleOutput.h"

#include "app/Colours.h"
#include "platform/TextCodec.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

// Turns chat pieces into terminal lines, sends them out without stalling the program, and prints
// message boxes as text. WriteLine puts lines into pending_, which Flush empties as far as the
// descriptor accepts; when it accepts no more, the notifier calls Flush again from the Qt event
// loop. Lines that find no room are counted in dropped_, and that notice goes out before later
// lines. Boxes bypass this buffer.
QByteArray FormatConsoleLine(const QList<ChatPiece>& pieces, bool colour)
{
    QByteArray out;
    for (const ChatPiece& piece : pieces) {
        if (piece.text.isEmpty())
            continue;
        QString text = platform::ToScreen(piece.text);
        // Runs before the colour codes are added, so it cannot blank them; a tab or line feed
        // inside a piece turns blank too.
        for (QChar& c : text) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7F ||
                (c.unicode() >= 0x80 && c.unicode() < 0xA0))
                c = QLatin1Char(' ');
        }
        if (colour) {
            const QColor rgb = colour::ToQColor(piece.colour);
            out += "\x1b[38;2;" + QByteArray::number(rgb.red()) + ';' +
                   QByteArray::number(rgb.green()) + ';' + QByteArray::number(rgb.blue()) + 'm';
        }
        out += text.toUtf8();
    }
    if (colour && !out.isEmpty())
        out += "\x1b[0m";
    out += '\n';
    return out;
}

ConsoleWriter::ConsoleWriter(int fd, qsizetype bound) : fd_(fd), bound_(bound)
{
    oldFlags_ = fcntl(fd_, F_GETFL);
    if (oldFlags_ >= 0)
        fcntl(fd_, F_SETFL, oldFlags_ | O_NONBLOCK);
    writable_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Write);
    // A descriptor with room would fire this again and again, so it is on only while Flush has
    // bytes left over.
    writable_->setEnabled(false);
    QObject::connect(writable_.get(), &QSocketNotifier::activated, [this] { Flush(); });
}

ConsoleWriter::~ConsoleWriter()
{
    // The descriptor may be the terminal the shell shares: leave it as it was found.
    if (oldFlags_ >= 0)
        fcntl(fd_, F_SETFL, oldFlags_);
}

void ConsoleWriter::WriteLine(const QByteArray& line)
{
    if (broken_)
        return;
    // Once a line is dropped, every line is until the reader has taken all that waited, so a
    // stall is counted whole and reported once.
    if (dropped_ > 0 || pending_.size() + line.size() > bound_) {
        ++dropped_;
        // With nothing waiting no writable event would ever come to report the drop.
        if (pending_.isEmpty())
            Flush();
        return;
    }
    pending_ += line;
    Flush();
}

QByteArray ConsoleWriter::DroppedLine(qint64 count)
{
    return "[" + QByteArray::number(count) +
           (count == 1 ? " line dropped]\n" : " lines dropped]\n");
}

void ConsoleWriter::Flush()
{
    for (;;) {
        while (!pending_.isEmpty()) {
            const ssize_t written = ::write(fd_, pending_.constData(), size_t(pending_.size()));
            if (written > 0) {
                pending_.remove(0, written);
                continue;
            }
            if (written < 0 && errno == EINTR)
                continue;
            if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                writable_->setEnabled(true);
                return;
            }
            // The reader went away (EPIPE) or the descriptor failed: nothing more can go out.
            broken_ = true;
            pending_.clear();
            writable_->setEnabled(false);
            return;
        }
        if (dropped_ == 0)
            break;
        pending_ = DroppedLine(dropped_);
        dropped_ = 0;
    }
    writable_->setEnabled(false);
}

void ConsoleDialogs::MessageBox(const QString& text, const QString& title, platform::BoxIcon)
{
    ++shown_;
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QByteArray out =
        "zarvo: " + (title.isEmpty() ? QByteArray() : title.toUtf8() + ": ") + line.toUtf8() + '\n';
    std::fwrite(out.constData(), 1, size_t(out.size()), stderr);
    std::fflush(stderr);
}

QString ConsoleDialogs::OpenFile(const QString&, const QString&)
{
    return {};
}
