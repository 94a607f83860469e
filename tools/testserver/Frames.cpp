// Builders for the frames and common replies the test server sends.
#include "Frames.h"

namespace testserver {

// The wire order is lowest byte first, and building it by shifts makes the result independent of
// the host's byte order: 0x0203E460 becomes 60 E4 03 02.
QByteArray Dword(quint32 value)
{
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = char((value >> (8 * i)) & 0xFF);
    return out;
}

// Lowest byte first, as in Dword: 6112 is 0x17E0 and becomes E0 17.
QByteArray Word(quint16 value)
{
    QByteArray out(2, '\0');
    out[0] = char(value & 0xFF);
    out[1] = char(value >> 8);
    return out;
}

// The terminator is the only thing that tells the reader where the text ends, so the text itself
// must hold no zero byte. Empty text still yields one zero byte, which other builders rely on as
// an empty string or end mark.
QByteArray Nt(const QByteArray& text)
{
    return text + '\0';
}

// A payload too long for the WORD length yields no frame: a wrapped length would make the
// peer read the rest of the stream as other frames.
QByteArray BnetFrame(quint8 id, const QByteArray& payload)
{
    // Subtracting the header size from the limit, rather than adding it to the payload size,
    // leaves the largest accepted payload with a length of exactly 0xFFFF.
    if (payload.size() > 0xFFFF - BnetHeaderSize)
        return {};
    // The length counts the four header bytes too, so a payload of one dword goes out as FF, id,
    // 08 00 and then the four bytes.
    return QByteArray(1, char(0xFF)) + char(id) + Word(quint16(payload.size() + BnetHeaderSize)) +
           payload;
}

// Unlike BnetFrame, the length comes first and there is no 0xFF marker, so a payload of one dword
// starts 07 00 and then the id. An oversized payload gives an empty array here too.
QByteArray ZephFrame(quint8 id, const QByteArray& payload)
{
    if (payload.size() > 0xFFFF - ZephHeaderSize)
        return {};
    return Word(quint16(payload.size() + ZephHeaderSize)) + char(id) + payload;
}

QByteArray AnnounceReply(quint32 serverToken, const QByteArray& archiveName,
                         const QByteArray& valueString)
{
    // The file time is sent as eight zero bytes; the field must keep its width because the two
    // strings are found by position after it.
    const QByteArray fileTime(8, '\0');
    return BnetFrame(bnet::ClientAnnounce, Dword(0) + Dword(serverToken) + Dword(0) + fileTime +
                                               Nt(archiveName) + Nt(valueString));
}

QByteArray AuthCheckReply(quint32 result, const QByteArray& info)
{
    return BnetFrame(bnet::AuthCheck, Dword(result) + Nt(info));
}

QByteArray LogonReply(quint32 status)
{
    return BnetFrame(bnet::PasswordLogon, Dword(status));
}

QByteArray AccountCreateResultReply(quint32 result)
{
    return BnetFrame(bnet::AccountCreateResult, Dword(result));
}

QByteArray W3AccountCreateReply(quint32 status)
{
    return BnetFrame(bnet::W3AccountCreate, Dword(status));
}

// The proof goes in raw, with no length before it, so the caller must pass exactly the size the
// peer expects or the closing empty string is read from the wrong place.
QByteArray W3LogonProofReply(quint32 status, const QByteArray& serverProof)
{
    return BnetFrame(bnet::W3LogonProof, Dword(status) + serverProof + Nt({}));
}

// The salt and key are appended as given; with an empty array the payload is the status alone.
QByteArray W3AccountLogonReply(quint32 status, const QByteArray& saltAndKey)
{
    return BnetFrame(bnet::W3AccountLogon, Dword(status) + saltAndKey);
}

QByteArray EnterChatReply(const QByteArray& uniqueName, const QByteArray& statString,
                          const QByteArray& accountName)
{
    return BnetFrame(bnet::EnterChat, Nt(uniqueName) + Nt(statString) + Nt(accountName));
}

QByteArray ChannelListReply(const QList<QByteArray>& channels)
{
    QByteArray body;
    for (const QByteArray& channel : channels)
        body += Nt(channel);
    // An empty string ends the list, so an empty channel name would cut it short for the reader.
    // With no channels the payload is this single zero byte.
    return BnetFrame(bnet::ChannelList, body + Nt({}));
}

// Both counts are written as passed and not checked against the values, so the caller must keep
// them in step. A missing value should be passed as empty text, which keeps its place with one
// zero byte.
QByteArray ProfileReadReply(quint32 accounts, quint32 keys, quint32 requestNumber,
                            const QList<QByteArray>& values)
{
    QByteArray body = Dword(accounts) + Dword(keys) + Dword(requestNumber);
    for (const QByteArray& value : values)
        body += Nt(value);
    return BnetFrame(bnet::ProfileRead, body);
}

QByteArray ChatEventFrame(quint32 kind, quint32 flags, const QByteArray& name,
                          const QByteArray& text, quint32 ping)
{
    // On the wire the ping follows the flags, although it is the last parameter. Three zero dwords
    // then bring the fixed part to 24 bytes before the name.
    return BnetFrame(bnet::ChatEvent, Dword(kind) + Dword(flags) + Dword(ping) + Dword(0) +
                                          Dword(0) + Dword(0) + Nt(name) + Nt(text));
}

QByteArray PingFrame(quint32 cookie)
{
    return BnetFrame(bnet::Ping, Dword(cookie));
}

QByteArray RealmListReply(const QList<RealmEntry>& realms)
{
    QByteArray body = Dword(0) + Dword(quint32(realms.size()));
    for (const RealmEntry& realm : realms)
        body += Dword(1) + QByteArray(24, '\0') + Nt(realm.name) + Nt(realm.description);
    return BnetFrame(bnet::RealmList, body);
}

QByteArray RealmLogonReply(const QByteArray& head, const QByteArray& address, quint16 port,
                           const QByteArray& block, const QByteArray& account)
{
    // This port goes high byte first, the reverse of Word: 6112 becomes 17 E0. The address is
    // appended untouched, so it must already be in wire order.
    const QByteArray networkPort = QByteArray(1, char(port >> 8)) + char(port & 0xFF);
    return BnetFrame(bnet::RealmLogon,
                     head + address + networkPort + Word(0) + block + Nt(account));
}

// Uses the same message id as RealmLogonReply but stops after the cookie and status, giving a
// payload of eight bytes.
QByteArray RealmLogonRefusal(quint32 cookie, quint32 status)
{
    return BnetFrame(bnet::RealmLogon, Dword(cookie) + Dword(status));
}

QByteArray RealmFrame(quint8 id, const QByteArray& payload)
{
    return ZephFrame(id, payload);
}

// The requested number is only repeated to the client; it does not shorten the list, so the caller
// must trim it beforehand. The list's size is written twice, as a dword and as a word.
QByteArray CharacterListReply(const QList<CharacterEntry>& characters, quint16 requested)
{
    QByteArray body =
        Word(requested) + Dword(quint32(characters.size())) + Word(quint16(characters.size()));
    for (const CharacterEntry& character : characters)
        body += Nt(character.name) + Nt(character.statString);
    return RealmFrame(realm::CharacterList, body);
}

QByteArray RealmResult(quint8 id, quint32 result)
{
    return RealmFrame(id, Dword(result));
}

QByteArray MessageOfTheDay(const QByteArray& text)
{
    return RealmFrame(realm::MessageOfTheDay, QByteArray(1, '\0') + Nt(text));
}

QByteArray GameCreatedReply(quint32 status)
{
    return BnetFrame(bnet::GameCreate, Dword(status));
}

QByteArray FileInfoReply(const QByteArray& fileName)
{
    return BnetFrame(bnet::FileInfo,
                     Dword(0x1C) + Dword(0) + Dword(0xD53E8000) + Dword(0x01C9A1E5) + Nt(fileName));
}

QByteArray InvitableUsersReply(const QList<QByteArray>& names)
{
    // The count has a single byte, so the caller must pass at most 255 names.
    QByteArray body(1, char(quint8(names.size())));
    for (const QByteArray& name : names)
        body += Nt(name);
    return BnetFrame(bnet::InvitableUsers, body);
}

QByteArray ArrangedTeamAnswer(quint32 status)
{
    return BnetFrame(bnet::ArrangedTeam, Dword(status));
}

QByteArray ArrangedInvitationFrame(const QByteArray& hostBytes, quint16 port,
                                   const QList<QByteArray>& names)
{
    // Only the first four host bytes are used; fewer would shift the port and all that follows it.
    QByteArray body = Dword(0x0203E460) + Dword(1) + hostBytes.left(4) + Word(port);
    body += char(quint8(names.size()));
    for (const QByteArray& name : names)
        body += Nt(name);
    return BnetFrame(bnet::ArrangedInvitation, body);
}

QByteArray ZephChallenge(quint32 challenge)
{
    return ZephFrame(zeph::Challenge, Dword(challenge));
}

QByteArray ZephAuthResult(quint32 status, quint32 clientAddress)
{
    return ZephFrame(zeph::AuthResult, Dword(status) + Dword(clientAddress));
}

QByteArray ZephVersionByte(quint32 productNumber, quint32 versionByte)
{
    return ZephFrame(zeph::VersionByte, Dword(productNumber) + Dword(versionByte));
}

QByteArray ZephVersionCheck(quint32 exeVersion, quint32 exeHash, const QByteArray& exeInfo)
{
    return ZephFrame(zeph::VersionCheck,
                     Dword(1) + Dword(exeVersion) + Dword(exeHash) + Nt(exeInfo));
}

QByteArray ZephKeyHash(quint32 clientToken, const QByteArray& keyHash)
{
    return ZephFrame(zeph::CDKeyHash, Dword(1) + Dword(clientToken) + keyHash);
}

QByteArray ZephTwoKeyHash(quint32 clientToken, const QByteArray& keyHash,
                          const QByteArray& expKeyHash)
{
    // Echoes the request's leading fields (cookie, key count, flags) and a zero result byte.
    const QByteArray head = Dword(0) + char(2) + Dword(1) + char(0);
    // The client token is repeated before each hash, so both keys carry their own token and hash
    // pair, starting after the ten bytes of head.
    return ZephFrame(zeph::TwoKeyHash,
                     head + Dword(clientToken) + keyHash + Dword(clientToken) + expKeyHash);
}

QByteArray ZephHash(const QByteArray& hash)
{
    return ZephFrame(zeph::DataHash, hash);
}

// The payload is framed unchanged; the caller lays out its fields.
QByteArray ZephAccountLogonData(const QByteArray& payload)
{
    return ZephFrame(zeph::AccountLogonData, payload);
}

QByteArray ZephLogonProofData(const QByteArray& payload)
{
    return ZephFrame(zeph::LogonProofData, payload);
}

QByteArray ZephAccountCreateData(const QByteArray& payload)
{
    return ZephFrame(zeph::AccountCreateData, payload);
}

} // namespace testserver
