// The console client's password check and the queue of its lines.
#include "telnet/TelnetSession.h"

#include <utility>

namespace telnet {

bool ConstantTimeEquals(const QByteArray& typed, const QByteArray& password)
{
    // Every typed byte is compared with some password byte, so the loop runs the same for
    // every password of any length.
    const qsizetype length = password.size();
    quint32 difference = typed.size() == length ? 0 : 1;
    for (qsizetype i = 0; i < typed.size(); ++i) {
        const quint8 expected = length > 0 ? quint8(password[i % length]) : 0;
        difference |= quint8(typed[i]) ^ expected;
    }
    return difference == 0 && length > 0;
}

QByteArray TelnetSession::Begin()
{
    End();
    awaitingPassword_ = true;
    return line_.Options().OfferEcho();
}

void TelnetSession::End()
{
    line_.Clear();
    replies_.clear();
    input_.clear();
    offset_ = 0;
    queue_.clear();
    awaitingPassword_ = false;
    loggedOn_ = false;
}

void TelnetSession::Receive(const QByteArray& bytes)
{
    if (HasInput())
        input_ = input_.mid(offset_) + bytes;
    else
        input_ = bytes;
    offset_ = 0;
}

TelnetSession::Outcome TelnetSession::Process(const QByteArray& password)
{
    while (offset_ < input_.size()) {
        if (loggedOn_ && Queued() >= QueueCapacity)
            return Outcome::Full;
        const quint8 byte = quint8(input_[offset_++]);
        if (!line_.Push(byte))
            continue;
        const QByteArray line = FromClient(line_.TakeLine(), charset_);
        if (loggedOn_) {
            queue_.push_back(line);
            continue;
        }
        if (!awaitingPassword_)
            continue; // a client that was never accepted gets nothing said
        awaitingPassword_ = false;
        if (ConstantTimeEquals(line, password)) {
            loggedOn_ = true;
            // A client in character mode keeps the console's echo, which draws each key as
            // the line takes it; any other one echoes again itself. Either may now ask whether
            // anyone is there.
            replies_ += line_.TakeReplies();
            const TelnetOptions& options = line_.Options();
            if (!options.Echoing() || !options.CharacterMode())
                replies_ += line_.Options().EndEcho();
            line_.SetEcho(true);
            line_.AnswerAreYouThere(true);
            return Outcome::Accepted;
        }
        input_.clear();
        offset_ = 0;
        return Outcome::Rejected;
    }
    input_.clear();
    offset_ = 0;
    return Outcome::Done;
}

QByteArray TelnetSession::TakeReplies()
{
    return std::exchange(replies_, QByteArray()) + line_.TakeReplies();
}

QByteArray TelnetSession::TakeQueued()
{
    if (queue_.empty())
        return {};
    QByteArray line = std::move(queue_.front());
    queue_.pop_front();
    return line;
}

qsizetype TelnetSession::HeldBytes() const
{
    qsizetype held = input_.size() + line_.Partial().size() + replies_.size();
    for (const QByteArray& line : queue_)
        held += line.size();
    return held;
}

} // namespace telnet
