// Turns the console's byte stream into typed lines, whatever the read boundaries.
#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace telnet {

// Keeps the line being typed across reads. A line ends at CR LF, CR NUL, a lone CR or a lone
// LF; telnet command sequences (IAC ..., subnegotiations included) are taken out; the key
// sequences a terminal sends for arrows, Home, function keys and the like (ESC [ ... final,
// ESC O x, ESC x) are dropped whole; BS and DEL erase the character before them; other bytes
// below 32 are dropped; bytes past MaxLine are dropped, so a client that never ends its line
// costs bounded memory.
class TelnetLineAssembler {
public:
    static constexpr qsizetype MaxLine = 4096;
    // A key sequence that has not ended after this many bytes is given up: what follows is
    // text again, so an ESC [ without its final byte cannot swallow the rest of the input.
    static constexpr int MaxEscape = 32;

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
    enum class Escape { None, Start, Csi, Ss3 };
    bool EndLine();
    bool InKeySequence(quint8 byte);

    QByteArray line_;
    Mode mode_ = Mode::Text;
    Escape escape_ = Escape::None;
    int escapeLength_ = 0;
    bool afterCR_ = false;
};

} // namespace telnet
