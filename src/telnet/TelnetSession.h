// What one console client has typed: the password check and the bounded queue of lines to say.
#pragma once

#include "telnet/TelnetLine.h"
#include "telnet/TelnetText.h"

#include <QByteArray>
#include <deque>

namespace telnet {

// Equal texts, in a time that depends only on the length of typed (not on where they differ,
// nor on the password).
bool ConstantTimeEquals(const QByteArray& typed, const QByteArray& password);

// Holds the bytes of one read until they are assembled into lines. The first line is the
// password; only after it was accepted are lines queued, and a full queue stops the
// assembling, so the owner stops reading until lines have been taken out. Lines are kept in
// Windows-1252 whatever the client's character set.
class TelnetSession {
public:
    static constexpr qsizetype QueueCapacity = 64;

    enum class Outcome {
        Done,     // every received byte is used
        Accepted, // the password line was right; call Process again for the rest
        Rejected, // the password line was wrong; the rest is of no use
        Full,     // the queue is full and bytes are left over
    };

    // A client was accepted: it starts awaiting its password with nothing typed or queued.
    // Gives what goes to the client first: the offer to echo, so that its own echo of the
    // password stops.
    QByteArray Begin();
    // The client is gone: nothing of it is kept.
    void End();

    // Bytes of one read, put after whatever is left over.
    void Receive(const QByteArray& bytes);
    // Assembles the received bytes until one of the outcomes. An empty password admits
    // nobody.
    Outcome Process(const QByteArray& password);
    // What the client is owed for the input processed so far, in order: negotiation answers,
    // after an accepted password the end of the echo offer (unless the client types in
    // character mode), and the echo of what it types while the console echoes.
    QByteArray TakeReplies();
    // The client's character set, for the lines it types.
    void SetCharset(Charset charset)
    {
        charset_ = charset;
        line_.SetUtf8(charset == Charset::Utf8);
    }

    bool HasInput() const { return offset_ < input_.size(); }
    bool AwaitingPassword() const { return awaitingPassword_; }
    bool LoggedOn() const { return loggedOn_; }
    bool HasQueued() const { return !queue_.empty(); }
    qsizetype Queued() const { return qsizetype(queue_.size()); }
    QByteArray TakeQueued();
    const TelnetLineAssembler& Line() const { return line_; }
    // Bytes held in all: the unread input, the line being typed and the queue.
    qsizetype HeldBytes() const;

private:
    TelnetLineAssembler line_;
    QByteArray replies_; // taken from line_ when the password was accepted
    QByteArray input_;
    qsizetype offset_ = 0;
    std::deque<QByteArray> queue_;
    bool awaitingPassword_ = false;
    bool loggedOn_ = false;
    Charset charset_ = Charset::Windows1252;
};

} // namespace telnet
