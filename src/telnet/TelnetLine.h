// Turns the console's byte stream into typed lines, whatever the read boundaries.
#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace telnet {

// Keeps the line being typed across reads. A line ends at CR LF, CR NUL, a lone CR or a lone
// LF; telnet command sequences (IAC ..., subnegotiations included) are taken out; BS and DEL
// erase the character before them; other bytes below 32 are dropped; bytes past MaxLine are
// dropped, so a client that never ends its line costs bounded memory.
class TelnetLineAssembler {
public:
    static constexpr qsizetype MaxLine = 4096;

    // Takes one byte; true when it ended a line that is not empty (then read it with TakeLine
    // before the next Push).
    bool Push(quint8 byte);
    // The line that Push reported; the assembler starts a new one.
    QByteArray TakeLine();
    // The text typed so far on the current line.
    const QByteArray& Partial() const { return line_; }
    // Forgets the current line and any half-received command.
    void Clear();

private:
    enum class Mode { Text, Command, Option, Sub, SubCommand };
    bool EndLine();

    QByteArray line_;
    Mode mode_ = Mode::Text;
    bool afterCR_ = false;
};

} // namespace telnet
