// Turns the console's byte stream into typed lines, whatever the read boundaries.
#pragma once

#include "telnet/TelnetOptions.h"

#include <QByteArray>
#include <QtGlobal>

namespace telnet {

// Keeps the line being typed across reads. A line ends at CR LF, CR NUL, a lone CR or a lone
// LF; telnet command sequences (IAC ..., subnegotiations included) are taken out, and what they
// ask for is answered through TakeReplies; the key sequences a terminal sends for arrows, Home,
// function keys and the like (ESC [ ... final, ESC O x, ESC x) are dropped whole; BS and DEL
// erase the character before them, Ctrl-U the whole line; a Tab is a blank; other bytes below
// 32 are dropped; bytes past MaxLine are dropped, so a client that never ends its line costs
// bounded memory. Once echoing is on and the client agreed to it, what a key does to the line
// is drawn for the client among the replies: the character, "\b \b" for an erased one, CR LF
// for a line end.
class TelnetLineAssembler {
public:
    static constexpr qsizetype MaxLine = 4096;
    // A key sequence that has not ended after this many bytes is given up: what follows is
    // text again, so an ESC [ without its final byte cannot swallow the rest of the input.
    static constexpr int MaxEscape = 32;
    // The answer to AYT (are you there).
    static constexpr const char* AreYouThereReply = "[Yes]\r\n";

    // Takes one byte; true when it ended a line that is not empty (then read it with TakeLine
    // before the next Push).
    bool Push(quint8 byte);
    // The line that Push reported; the assembler starts a new one.
    QByteArray TakeLine();
    // The text typed so far on the current line.
    const QByteArray& Partial() const { return line_; }
    // Forgets the current line, any half-received command, the negotiated options and the
    // answers not yet taken.
    void Clear();

    // What the client is owed for the commands read so far (negotiation answers, and the
    // answer to AYT when that is on), in the order they were asked for.
    QByteArray TakeReplies();
    // AYT is answered with a short line only when this is on; otherwise it is ignored.
    void AnswerAreYouThere(bool on) { answerAyt_ = on; }
    // Echoing is allowed (never while the password is typed); it happens while the client
    // agrees to it.
    void SetEcho(bool on);
    bool Echoing() const { return echo_ && options_.Echoing(); }
    // Lines are typed in UTF-8: an erase takes a whole character.
    void SetUtf8(bool on) { utf8_ = on; }
    // What takes the typed line off the client's screen, and what draws it again, so that a
    // line sent meanwhile stands on a screen line of its own.
    QByteArray ErasePartial() const;
    QByteArray RedrawPartial() const;
    TelnetOptions& Options() { return options_; }
    const TelnetOptions& Options() const { return options_; }

private:
    enum class Mode { Text, Command, Option, Sub, SubCommand };
    enum class Escape { None, Start, Csi, Ss3 };
    bool EndLine();
    bool InKeySequence(quint8 byte);
    void Append(quint8 byte);
    void EraseCharacter();
    qsizetype Characters() const;
    void Echo(const QByteArray& bytes);

    QByteArray line_;
    QByteArray replies_;
    TelnetOptions options_;
    Mode mode_ = Mode::Text;
    quint8 verb_ = 0;
    bool answerAyt_ = false;
    bool echo_ = false;
    bool utf8_ = false;
    Escape escape_ = Escape::None;
    int escapeLength_ = 0;
    bool afterCR_ = false;
};

} // namespace telnet
