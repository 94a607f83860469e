// The console's side of telnet option negotiation: which options it agrees to, and the answers
// it sends, each request answered once so two ends never argue in a loop.
#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <array>

namespace telnet {

// The telnet commands the console reads or sends (the others, IP, AO, BRK among them, it reads
// past).
namespace cmd {
constexpr quint8 SE = 240;
constexpr quint8 AYT = 246;
constexpr quint8 SB = 250;
constexpr quint8 WILL = 251;
constexpr quint8 WONT = 252;
constexpr quint8 DO = 253;
constexpr quint8 DONT = 254;
constexpr quint8 IAC = 255;
} // namespace cmd

namespace opt {
constexpr quint8 ECHO = 1;
constexpr quint8 SGA = 3;
constexpr quint8 TM = 6;
} // namespace opt

// Per option and per side, the four states of RFC 1143 (without its queue: the console never
// changes its mind while a request is under way). Before the password the console agrees to
// ECHO only when it offers it itself (so the client does not show the password), after it
// whenever asked (a client in character mode then sees its typing echoed); it agrees to
// SUPPRESS-GO-AHEAD both ways (it never sends GA); every other option is refused. TIMING-MARK is
// answered WILL at each DO and keeps no state, since it only marks a place in the output.
class TelnetOptions {
public:
    // Forgets every option, as for a new connection.
    void Reset();
    // IAC WILL ECHO: the console will echo, so the client stops echoing locally.
    QByteArray OfferEcho();
    // IAC WONT ECHO when ECHO was offered and not refused; the client echoes again.
    QByteArray EndEcho();
    // The answer to IAC verb option (verb WILL, WONT, DO or DONT); empty when none is due.
    QByteArray Receive(quint8 verb, quint8 option);
    // From the password on, the client may ask the console to echo.
    void AllowEcho(bool allowed) { echoAllowed_ = allowed; }
    // The client agreed that the console echoes.
    bool Echoing() const { return us_[opt::ECHO] == State::Yes; }
    // The client sends every key as it is typed: it asked the console to suppress go-ahead.
    bool CharacterMode() const { return us_[opt::SGA] == State::Yes; }

private:
    enum class State : quint8 { No, Yes, WantNo, WantYes };
    QByteArray OurSide(quint8 verb, quint8 option);
    QByteArray TheirSide(quint8 verb, quint8 option);
    // One side's state moved by a request to turn the option on (`asksOn`) or off; `accept`
    // is whether the console agrees to have it on, `on` and `off` the verbs of its answers.
    static QByteArray Answer(State& state, bool asksOn, bool accept, quint8 on, quint8 off,
                             quint8 option);

    std::array<State, 256> us_{};
    std::array<State, 256> him_{};
    bool echoAllowed_ = false;
};

} // namespace telnet
