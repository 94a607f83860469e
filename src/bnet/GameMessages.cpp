// The bytes of the game and arranged-team messages, built and read without any window.
#include "bnet/GameMessages.h"

#include "wire/ByteReader.h"
#include "wire/Codec.h"

namespace modBnet {

namespace {

constexpr qsizetype StatusOffset = 4;
constexpr qsizetype InvitableCountOffset = 4;
constexpr qsizetype InvitationAddressOffset = 12;
constexpr qsizetype InvitationPortOffset = 16;
constexpr qsizetype InvitationCountOffset = 18;

// Up to count NUL strings from offset; a string cut by the end of the message still counts,
// nothing past the end does.
QList<QByteArray> ReadNames(const wire::ByteReader& in, qsizetype offset, int count)
{
    QList<QByteArray> names;
    while (names.size() < count && offset < in.Size()) {
        const QByteArray name = in.NtString(offset);
        names.append(name);
        offset += name.size() + 1;
    }
    return names;
}

} // namespace

QByteArray GameTypeCode(const QByteArray& typeText)
{
    static const struct {
        const char* text;
        const char* code;
    } codes[] = {{"Melee", "2"},  {"Free for All", "3"},     {"1 on 1", "4"},
                 {"Ladder", "9"}, {"Use Map Settings", "A"}, {"Top vs. Bottom", "F"}};
    for (const auto& entry : codes)
        if (typeText == entry.text)
            return entry.code;
    return "2";
}

QByteArray SpeedName(int value)
{
    static const char* const names[] = {"Slowest", "Slower", "Slow",   "Normal",
                                        "Fast",    "Faster", "Fastest"};
    return names[qBound(0, value, 6)];
}

QByteArray BuildGameCreation(const QByteArray& account, const QByteArray& gamename,
                             const QByteArray& gamePass, const QByteArray& gamemap,
                             const QByteArray& gamespeed, const QByteArray& gametype)
{
    QByteArray body = wire::MakeDWORD(0) + wire::MakeDWORD(0) + wire::MakeWORD(9) +
                      wire::MakeWORD(1) + wire::MakeDWORD(0x1F) + wire::MakeDWORD(0);
    body += wire::Nt(gamename);
    body += wire::Nt(gamePass);
    body += ",34,12," + gamespeed + ",4," + gametype + ",2,ebe6d08d,,,";
    body += account + '\r';
    body += wire::Nt(gamemap + '\r');
    return body;
}

QByteArray BuildGameJoin(const QByteArray& name, const QByteArray& password)
{
    return wire::MakeDWORD(0xC5) + wire::Nt(name) + wire::Nt(password);
}

QByteArray BuildFileRequest()
{
    return wire::MakeDWORD(0x1C) + wire::MakeDWORD(0) + wire::Nt(MatchmakingFile);
}

QByteArray BuildInvitation(const QList<QByteArray>& names)
{
    QByteArray body = wire::MakeDWORD(1) + wire::MakeDWORD(0x0203E460) + wire::MakeDWORD(1);
    body += char(quint8(names.size()));
    for (const QByteArray& name : names)
        body += wire::Nt(name);
    return body;
}

std::optional<quint32> GameCreationStatus(const QByteArray& message)
{
    const wire::ByteReader in(message);
    if (!in.Has(StatusOffset, 4))
        return std::nullopt;
    return in.DWord(StatusOffset);
}

QList<QByteArray> ReadInvitableUsers(const QByteArray& message)
{
    const wire::ByteReader in(message);
    return ReadNames(in, InvitableCountOffset + 1, in.Byte(InvitableCountOffset));
}

std::optional<ArrangedInvitation> ReadArrangedInvitation(const QByteArray& message)
{
    const wire::ByteReader in(message);
    if (!in.Has(InvitationCountOffset, 1))
        return std::nullopt;
    ArrangedInvitation invitation;
    invitation.host = modMisc::DwordToIP(qint32(in.DWord(InvitationAddressOffset)));
    invitation.port = in.Word(InvitationPortOffset);
    invitation.names = ReadNames(in, InvitationCountOffset + 1, in.Byte(InvitationCountOffset));
    return invitation;
}

} // namespace modBnet
