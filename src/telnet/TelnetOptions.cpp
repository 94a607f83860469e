// Telnet option negotiation for the console: answers to WILL, WONT, DO and DONT.
#include "telnet/TelnetOptions.h"

namespace telnet {

namespace {

QByteArray Command(quint8 verb, quint8 option)
{
    const char bytes[] = {char(cmd::IAC), char(verb), char(option)};
    return QByteArray(bytes, sizeof bytes);
}

} // namespace

void TelnetOptions::Reset()
{
    us_.fill(State::No);
    him_.fill(State::No);
    echoAllowed_ = false;
}

QByteArray TelnetOptions::OfferEcho()
{
    if (us_[opt::ECHO] == State::Yes || us_[opt::ECHO] == State::WantYes)
        return {};
    us_[opt::ECHO] = State::WantYes;
    return Command(cmd::WILL, opt::ECHO);
}

QByteArray TelnetOptions::EndEcho()
{
    // Also while the client has not answered the offer (nc never does): a late DO then meets
    // WantNo, which ends the exchange without another word.
    if (us_[opt::ECHO] != State::Yes && us_[opt::ECHO] != State::WantYes)
        return {};
    us_[opt::ECHO] = State::WantNo;
    return Command(cmd::WONT, opt::ECHO);
}

QByteArray TelnetOptions::Receive(quint8 verb, quint8 option)
{
    if (verb == cmd::DO || verb == cmd::DONT)
        return OurSide(verb, option);
    if (verb == cmd::WILL || verb == cmd::WONT)
        return TheirSide(verb, option);
    return {};
}

QByteArray TelnetOptions::OurSide(quint8 verb, quint8 option)
{
    // TIMING-MARK: every DO is a new mark, answered where it stands in the output.
    if (option == opt::TM)
        return verb == cmd::DO ? Command(cmd::WILL, opt::TM) : QByteArray();
    const bool accept = option == opt::SGA || (option == opt::ECHO && echoAllowed_);
    return Answer(us_[option], verb == cmd::DO, accept, cmd::WILL, cmd::WONT, option);
}

QByteArray TelnetOptions::TheirSide(quint8 verb, quint8 option)
{
    return Answer(him_[option], verb == cmd::WILL, option == opt::SGA, cmd::DO, cmd::DONT, option);
}

QByteArray TelnetOptions::Answer(State& state, bool asksOn, bool accept, quint8 on, quint8 off,
                                 quint8 option)
{
    if (asksOn) {
        switch (state) {
        case State::No:
            if (accept) {
                state = State::Yes;
                return Command(on, option);
            }
            return Command(off, option);
        case State::Yes:
            return {};
        case State::WantNo: // our refusal answered by a request: take it as no, say no more
            state = State::No;
            return {};
        case State::WantYes:
            state = State::Yes;
            return {};
        }
        return {};
    }
    switch (state) {
    case State::Yes:
        state = State::No;
        return Command(off, option);
    case State::No:
    case State::WantNo:
    case State::WantYes:
        state = State::No;
        return {};
    }
    return {};
}

} // namespace telnet
