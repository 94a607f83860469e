// The reconnect decisions and the backoff, free of sockets and timers.
#include "app/Reconnect.h"

#include <algorithm>
#include <cmath>

namespace Reconnect {

Decision Decide(End end)
{
    switch (end) {
    case End::OperatorDisconnect:
    case End::Exit:
        return {false, {}};
    case End::ServerClosed:
    case End::SocketError:
    case End::Unreadable:
    case End::ZEPHLost:
    case End::LogonTimedOut:
        return {true, {}};
    case End::WrongPassword:
        return {false, "the password was refused"};
    case End::AccountRefused:
        return {false, "the account could not be created"};
    case End::CDKeyRefused:
        return {false, "the CD-Key was refused"};
    case End::CDKeyInUse:
        return {false, "the CD-Key is in use"};
    case End::VersionRefused:
        return {false, "the game version was refused"};
    case End::BotPasswordRefused:
        return {false, "the logon service refused the bot's password"};
    case End::UnknownStatus:
        return {false, "the server answered the logon with an unknown status"};
    }
    return {false, {}};
}

int ExitStatus(End end)
{
    switch (end) {
    case End::OperatorDisconnect:
    case End::Exit:
        return Exit::Quit;
    case End::ServerClosed:
    case End::SocketError:
    case End::Unreadable:
    case End::ZEPHLost:
    case End::LogonTimedOut:
        return Exit::ConnectionEnded;
    case End::WrongPassword:
        return Exit::PasswordRefused;
    case End::AccountRefused:
        return Exit::AccountMissing;
    case End::CDKeyRefused:
    case End::CDKeyInUse:
    case End::VersionRefused:
        return Exit::KeyOrVersionRefused;
    case End::BotPasswordRefused:
        return Exit::BotPasswordRefused;
    case End::UnknownStatus:
        return Exit::UnknownStatus;
    }
    return Exit::ConnectionEnded;
}

QByteArray WaitingLine(int delayMs, int attempt)
{
    // Whole seconds, rounded, never "0 seconds" for a wait that is still to come.
    const int seconds = std::max(1, int(std::lround(delayMs / 1000.0)));
    return "Reconnecting in " + QByteArray::number(seconds) +
           (seconds == 1 ? " second" : " seconds") + " (attempt " + QByteArray::number(attempt) +
           ").";
}

QByteArray StoppedLine(const QByteArray& reason)
{
    return "Reconnecting stopped: " + reason + ".";
}

Backoff::Backoff(Clock clock, Random random, qint64 firstDelayMs)
    : clock_(std::move(clock)), random_(std::move(random)), firstDelayMs_(firstDelayMs)
{
}

void Backoff::LoggedOn()
{
    loggedOnAt_ = clock_();
}

Backoff::Wait Backoff::Next()
{
    if (loggedOnAt_ && clock_() - *loggedOnAt_ >= SteadyLogonMs)
        attempts_ = 0;
    loggedOnAt_.reset();
    ++attempts_;
    // Doubling from the first wait, capped before it could overflow.
    qint64 base = firstDelayMs_;
    for (int i = 1; i < attempts_ && base < LongestDelayMs; ++i)
        base *= 2;
    base = std::min(base, std::max(firstDelayMs_, LongestDelayMs));
    const double spread = (random_() * 2.0 - 1.0) * Jitter;
    const auto delay = qint64(std::llround(double(base) * (1.0 + spread)));
    return {int(std::max<qint64>(1, delay)), attempts_};
}

void Backoff::Reset()
{
    attempts_ = 0;
    loggedOnAt_.reset();
}

QByteArray ChannelToRejoin(const QByteArray& lastChannel, const QByteArray& homeChannel)
{
    if (lastChannel.isEmpty() || lastChannel == "The Void")
        return {};
    // The server's channel names ignore letter case, so "lobby" is the home channel "Lobby".
    if (lastChannel.toLower() == homeChannel.toLower())
        return {};
    return lastChannel;
}

} // namespace Reconnect
