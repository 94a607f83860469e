// Line assembly for the telnet console: line ends, telnet commands, terminal key sequences,
// erasing and the bound.
#include "telnet/TelnetLine.h"

#include "telnet/TelnetText.h"

#include <utility>

namespace telnet {

namespace {
constexpr quint8 NUL = 0x00;
constexpr quint8 BS = 0x08;
constexpr quint8 TAB = 0x09;
constexpr quint8 NAK = 0x15; // Ctrl-U
constexpr quint8 LF = 0x0A;
constexpr quint8 CR = 0x0D;
constexpr quint8 ESC = 0x1B;
constexpr quint8 DEL = 0x7F;
using cmd::DONT;
using cmd::IAC;
using cmd::SB;
using cmd::SE;
using cmd::WILL;
} // namespace

bool TelnetLineAssembler::Push(quint8 byte)
{
    switch (mode_) {
    case Mode::Command:
        if (byte == IAC) { // an escaped 255 is text
            mode_ = Mode::Text;
            break;
        }
        verb_ = byte;
        mode_ = byte == SB ? Mode::Sub : (byte >= WILL && byte <= DONT) ? Mode::Option : Mode::Text;
        // IP, AO, BRK and the rest do nothing here; only AYT is answered.
        if (byte == cmd::AYT && answerAyt_)
            replies_ += AreYouThereReply;
        return false;
    case Mode::Option:
        mode_ = Mode::Text;
        replies_ += options_.Receive(verb_, byte);
        return false;
    case Mode::Sub:
        if (byte == IAC)
            mode_ = Mode::SubCommand;
        return false;
    case Mode::SubCommand:
        // IAC SE ends it; IAC IAC is a data byte of the subnegotiation.
        mode_ = byte == SE ? Mode::Text : Mode::Sub;
        return false;
    case Mode::Text:
        if (byte == IAC) {
            mode_ = Mode::Command;
            return false;
        }
        break;
    }

    // A CR ends the line at once; the LF or NUL of a CR LF or CR NUL pair is then only its
    // tail.
    const bool afterCR = std::exchange(afterCR_, false);
    if (afterCR && (byte == LF || byte == NUL))
        return false;
    if (InKeySequence(byte))
        return false;
    if (byte == CR) {
        afterCR_ = true;
        return EndLine();
    }
    if (byte == LF)
        return EndLine();
    if (byte == BS || byte == DEL) {
        EraseCharacter();
        return false;
    }
    if (byte == NAK) {
        Echo(ErasePartial());
        line_.clear();
        return false;
    }
    // Said as a blank, so the line said is the line the screen shows.
    if (byte == TAB)
        byte = ' ';
    if (byte < 32)
        return false;
    Append(byte);
    return false;
}

void TelnetLineAssembler::Append(quint8 byte)
{
    if (line_.size() >= MaxLine)
        return;
    line_.append(char(byte));
    Echo(byte == IAC ? QByteArray(2, char(IAC)) : QByteArray(1, char(byte)));
}

void TelnetLineAssembler::EraseCharacter()
{
    if (line_.isEmpty())
        return;
    qsizetype end = line_.size() - 1;
    // A UTF-8 character goes with all its continuation bytes.
    if (utf8_) {
        while (end > 0 && (quint8(line_[end]) & 0xC0) == 0x80)
            --end;
    }
    line_.truncate(end);
    Echo("\b \b");
}

qsizetype TelnetLineAssembler::Characters() const
{
    if (!utf8_)
        return line_.size();
    qsizetype count = 0;
    for (const char byte : line_)
        count += (quint8(byte) & 0xC0) != 0x80;
    return count;
}

QByteArray TelnetLineAssembler::ErasePartial() const
{
    QByteArray erase;
    erase.reserve(3 * Characters());
    for (qsizetype i = Characters(); i > 0; --i)
        erase += "\b \b";
    return erase;
}

QByteArray TelnetLineAssembler::RedrawPartial() const
{
    return TelnetData(line_);
}

void TelnetLineAssembler::SetEcho(bool on)
{
    echo_ = on;
    options_.AllowEcho(on);
}

void TelnetLineAssembler::Echo(const QByteArray& bytes)
{
    if (Echoing())
        replies_ += bytes;
}

bool TelnetLineAssembler::InKeySequence(quint8 byte)
{
    // A byte that cannot belong to a sequence (a control byte, DEL, eight-bit text) ends it
    // and counts as itself, so Enter or Backspace right after ESC still work.
    if (escape_ != Escape::None && (byte < 0x20 || byte >= 0x7F))
        escape_ = Escape::None;
    switch (escape_) {
    case Escape::None:
        if (byte != ESC)
            return false;
        escape_ = Escape::Start;
        escapeLength_ = 1;
        return true;
    case Escape::Start:
        escape_ = byte == '[' ? Escape::Csi : byte == 'O' ? Escape::Ss3 : Escape::None;
        escapeLength_ = 2;
        return true;
    case Escape::Ss3:
        escape_ = Escape::None;
        return true;
    case Escape::Csi:
        // Parameter and intermediate bytes (0x20 to 0x3F) go on, a final byte ends it.
        ++escapeLength_;
        if (byte >= 0x40 || escapeLength_ >= MaxEscape)
            escape_ = Escape::None;
        return true;
    }
    return false;
}

bool TelnetLineAssembler::EndLine()
{
    Echo("\r\n");
    return !line_.isEmpty();
}

QByteArray TelnetLineAssembler::TakeLine()
{
    return std::exchange(line_, QByteArray());
}

QByteArray TelnetLineAssembler::TakeReplies()
{
    return std::exchange(replies_, QByteArray());
}

void TelnetLineAssembler::Clear()
{
    line_.clear();
    replies_.clear();
    options_.Reset();
    answerAyt_ = false;
    echo_ = false;
    mode_ = Mode::Text;
    escape_ = Escape::None;
    afterCR_ = false;
}

} // namespace telnet
