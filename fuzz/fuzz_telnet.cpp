// Fuzzes the telnet console's input with arbitrary bytes in arbitrary reads, the password
// put in at arbitrary places, terminal key sequences and clients coming and going: nothing is
// queued to be said before the password was accepted, no line to be said holds a byte below 32,
// what is held stays bounded however long the input, a key sequence leaves nothing of itself in
// a line, one that never ends is given up after its bound, and what the client is owed before
// its password is nothing but option negotiation.
#include "telnet/TelnetLine.h"
#include "telnet/TelnetSession.h"

#include <QByteArray>
#include <QList>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using telnet::TelnetLineAssembler;
using telnet::TelnetSession;
using Outcome = TelnetSession::Outcome;

void Require(bool holds, const char* what)
{
    if (holds)
        return;
    std::fprintf(stderr, "telnet invariant broken: %s\n", what);
    std::abort();
}

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool AtEnd() const { return at_ >= size_; }
    quint8 Byte() { return at_ < size_ ? data_[at_++] : 0; }
    QByteArray Bytes(size_t count)
    {
        const size_t n = count < size_ - at_ ? count : size_ - at_;
        QByteArray bytes(reinterpret_cast<const char*>(data_ + at_), qsizetype(n));
        at_ += n;
        return bytes;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// The console's side of one client, as TelnetConsole drives the session.
struct Console {
    TelnetSession session;
    QByteArray password;
    bool accepted = false; // the session reported Accepted for the current client
    qsizetype largestRead = 0;

    void Check() const
    {
        Require(session.LoggedOn() == accepted, "logged on without an accepted password");
        Require(accepted || !session.HasQueued(), "a line queued before the password");
        Require(session.Queued() <= TelnetSession::QueueCapacity, "queue past its capacity");
        Require(session.Line().Partial().size() <= TelnetLineAssembler::MaxLine,
                "line past its bound");
        Require(session.HeldBytes() <= TelnetSession::QueueCapacity * TelnetLineAssembler::MaxLine +
                                           TelnetLineAssembler::MaxLine + largestRead,
                "held bytes past the bound");
    }

    void Take(int count)
    {
        for (int i = 0; i < count && session.HasQueued(); ++i) {
            const QByteArray line = session.TakeQueued();
            Require(accepted, "a line said before the password");
            Require(!line.isEmpty(), "an empty line said");
            Require(line.size() <= TelnetLineAssembler::MaxLine, "a line past its bound said");
            for (const char c : line)
                Require(quint8(c) >= 32, "a control byte in a line said");
        }
        Continue();
    }

    void Receive(const QByteArray& read)
    {
        // The console reads only when the last read is used up.
        while (session.HasInput() && session.HasQueued())
            Take(1);
        if (session.HasInput())
            return;
        largestRead = std::max(largestRead, read.size());
        session.Receive(read);
        Continue();
    }

    // What the session owes the client, taken after every Process as the console does.
    void TakeReplies(bool before)
    {
        const QByteArray owed = session.TakeReplies();
        // Each command read brings at most one answer (AYT: two bytes, a line of seven); the echo
        // draws at most two bytes a key, and erasing takes three a character, at most all of
        // the line typed before this read and in it.
        Require(owed.size() <= 7 * largestRead + 3 + 3 * TelnetLineAssembler::MaxLine,
                "answers past their bound");
        if (!before)
            return;
        Require(owed.size() % 3 == 0, "text sent before the password");
        for (qsizetype i = 0; i < owed.size(); i += 3) {
            const quint8 verb = quint8(owed[i + 1]);
            Require(quint8(owed[i]) == 0xFF && verb >= 0xFB && verb <= 0xFE,
                    "something but negotiation sent before the password");
        }
    }

    void Continue()
    {
        for (;;) {
            const bool before = !accepted;
            const Outcome outcome = session.Process(password);
            TakeReplies(before);
            switch (outcome) {
            case Outcome::Accepted:
                Require(!accepted, "accepted twice");
                Require(!password.isEmpty(), "an empty password admitted someone");
                accepted = true;
                continue;
            case Outcome::Rejected:
                Require(!accepted, "a logged-on client's line taken as a password");
                Leave(); // the console drops a rejected client
                return;
            case Outcome::Full:
                Require(session.Queued() == TelnetSession::QueueCapacity, "full before capacity");
                return;
            case Outcome::Done:
                Require(!session.HasInput(), "done with bytes left");
                return;
            }
        }
    }

    void Arrive()
    {
        Require(session.Begin() == "\xff\xfb\x01", "a client not offered the echo first");
        accepted = false;
        Require(session.AwaitingPassword() && session.HeldBytes() == 0, "leftover on accept");
    }

    void Leave()
    {
        session.End();
        accepted = false;
        Require(session.HeldBytes() == 0 && !session.AwaitingPassword(), "leftover on leave");
    }
};

// A terminal key sequence made of fuzzed bytes, with telnet commands between its bytes.
struct KeySequence {
    QByteArray bytes;
    bool ends = true; // it has its last byte; else only a control byte ends it
    QByteArray shown; // what of an unended one is text: the bytes past the bound
};

KeySequence MakeKeySequence(Reader& in)
{
    const quint8 kind = in.Byte();
    const auto printable = [&] { return char(0x20 + in.Byte() % 0x5F); };
    KeySequence key{"\x1b", true, {}};
    switch (kind % 4) {
    case 0: { // CSI: parameter and intermediate bytes, then the final byte
        key.bytes += '[';
        const int count = in.Byte() % (TelnetLineAssembler::MaxEscape - 2);
        for (int i = 0; i < count; ++i) {
            if (in.Byte() % 4 == 0)
                key.bytes += "\xff\xf1"; // NOP
            key.bytes += char(0x20 + in.Byte() % 0x20);
        }
        key.bytes += char(0x40 + in.Byte() % 0x3F);
        break;
    }
    case 1: // SS3 and one byte
        key.bytes += 'O';
        key.bytes += printable();
        break;
    case 2: { // ESC and one byte
        const char c = printable();
        key.bytes += c == '[' || c == 'O' ? 'x' : c;
        break;
    }
    case 3: { // a CSI without its final byte: past the bound the rest is text
        key.bytes += '[';
        const int count = in.Byte();
        QByteArray body;
        for (int i = 0; i < count; ++i)
            body += char(0x30 + in.Byte() % 0x10);
        key.bytes += body;
        key.ends = false;
        key.shown = body.mid(std::min<qsizetype>(body.size(), TelnetLineAssembler::MaxEscape - 2));
        break;
    }
    }
    return key;
}

// Typed between two letters, a key sequence leaves nothing of itself but what it must show,
// eats no letter and no line end.
void CheckKeySequence(const KeySequence& key)
{
    TelnetLineAssembler assembler;
    QList<QByteArray> lines;
    for (const char c : "x" + key.bytes + (key.ends ? "" : "\r") + "y\r") {
        if (assembler.Push(quint8(c)))
            lines.append(assembler.TakeLine());
    }
    const QList<QByteArray> expected =
        key.ends ? QList<QByteArray>{"xy"} : QList<QByteArray>{"x" + key.shown, "y"};
    Require(lines == expected, "a key sequence left bytes in the line or ate text");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader in(data, size);
    Console console;
    console.password = in.Bytes(in.Byte() % 11);
    console.Arrive();
    static const char* const endings[] = {"\r\n", "\r", "\n", "\r\0"};
    while (!in.AtEnd()) {
        const quint8 op = in.Byte();
        switch (op % 7) {
        case 0:
        case 1: // a read of any size and content
            console.Receive(in.Bytes(op % 2 == 0 ? in.Byte() : 1));
            break;
        case 2: { // the password, wherever the stream is
            const int ending = (op >> 3) % 4;
            console.Receive(console.password + QByteArray(endings[ending], ending == 3 ? 2 : -1));
            break;
        }
        case 3: // TmrDelay lets some lines be said
            console.Take(op >> 3);
            break;
        case 4: // a new client
            console.Arrive();
            break;
        case 5: // the client leaves
            console.Leave();
            break;
        case 6: { // a key sequence, checked alone and sent wherever the stream is
            const KeySequence key = MakeKeySequence(in);
            CheckKeySequence(key);
            console.Receive(key.bytes);
            break;
        }
        }
        console.Check();
    }
    return 0;
}
