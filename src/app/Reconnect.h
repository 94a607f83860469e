// When and how soon to connect again after the Battle.net connection ends: the pure decisions
// behind the opt-in reconnect, with the clock and the random source handed in.
#pragma once

#include <QByteArray>
#include <functional>
#include <optional>

namespace Reconnect {

// How a connection ended, or what stopped it going further.
enum class End {
    OperatorDisconnect,
    Exit,
    ServerClosed,  // closed or reset by the Battle.net server
    SocketError,   // refused, host not found, timed out
    Unreadable,    // a stream out of step: nothing after it can be read
    ZEPHLost,      // the logon service's connection failed before the logon finished
    LogonTimedOut, // no answer for too long during the logon
    WrongPassword,
    AccountRefused, // the account is missing and could not be created
    CDKeyRefused,
    CDKeyInUse,
    VersionRefused, // "Invalid version!" and the server's "Invalid game version!"
    BotPasswordRefused,
    UnknownStatus, // a logon reply status this program does not know
};

struct Decision {
    bool reconnect = false;
    // Why reconnecting stops; empty when it goes on or the operator ended it.
    QByteArray reason;
};

// Whether an end is worth another attempt. Refusals that waiting cannot change stop it.
Decision Decide(End end);

// A headless run's exit statuses, one for each way it can end by itself, so a service manager
// can restart what a restart can mend and leave alone what it cannot.
namespace Exit {
constexpr int Quit = 0;            // Exit, SIGINT, SIGTERM
constexpr int CannotStart = 1;     // the command line, Config.ini, another instance
constexpr int ConnectionEnded = 3; // Reconnect off and the connection ended
constexpr int PasswordRefused = 4;
constexpr int AccountMissing = 5; // no account name, or the account could not be created
constexpr int KeyOrVersionRefused = 6;
constexpr int BotPasswordRefused = 7; // the logon service refused the bot's password
constexpr int UnknownStatus = 8;
} // namespace Exit

// The status of a headless run that ends because of this end: Exit::ConnectionEnded for the
// ends a reconnect would have tried again.
int ExitStatus(End end);

// The chat-log lines.
QByteArray WaitingLine(int delayMs, int attempt);
QByteArray StoppedLine(const QByteArray& reason);

// Milliseconds on a monotonic clock, and a number in [0, 1).
using Clock = std::function<qint64()>;
using Random = std::function<double()>;

// The backoff: 10 s doubling to 5 minutes, each wait within ±20 %, back to the start once a
// logon has lasted 10 minutes.
class Backoff {
public:
    static constexpr qint64 FirstDelayMs = 10'000;
    static constexpr qint64 LongestDelayMs = 300'000;
    static constexpr qint64 SteadyLogonMs = 600'000;
    static constexpr double Jitter = 0.2;

    Backoff(Clock clock, Random random, qint64 firstDelayMs = FirstDelayMs);

    // A logon finished (the bot entered chat).
    void LoggedOn();
    // The connection ended: the wait before the next attempt, and that attempt's number.
    struct Wait {
        int delayMs;
        int attempt;
    };
    Wait Next();
    // The operator took over: the next loss starts from the first wait again.
    void Reset();
    int Attempts() const { return attempts_; }

private:
    Clock clock_;
    Random random_;
    qint64 firstDelayMs_;
    int attempts_ = 0;
    std::optional<qint64> loggedOnAt_;
};

// The channel to go back to after the home channel: the one the bot was in, unless it was the
// home channel itself, The Void, or none.
QByteArray ChannelToRejoin(const QByteArray& lastChannel, const QByteArray& homeChannel);

} // namespace Reconnect
