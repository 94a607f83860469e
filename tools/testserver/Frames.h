// Builders for the frames and common replies the test server sends, so scripts read as dialogue.
#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

namespace testserver {

// Little-endian fields and strings as they appear in message bodies.
QByteArray Dword(quint32 value);
QByteArray Word(quint16 value);
QByteArray Nt(const QByteArray& text);

// Battle.net: 0xFF, id, WORD total length, payload. ZEPH: WORD total length, id, payload.
constexpr qsizetype BnetHeaderSize = 4;
constexpr qsizetype ZephHeaderSize = 3;
QByteArray BnetFrame(quint8 id, const QByteArray& payload = {});
QByteArray ZephFrame(quint8 id, const QByteArray& payload = {});

namespace bnet {
constexpr quint8 KeepAlive = 0x00;
constexpr quint8 EnterChat = 0x0A;
constexpr quint8 ChannelList = 0x0B;
constexpr quint8 JoinChannel = 0x0C;
constexpr quint8 ChatLine = 0x0E;
constexpr quint8 ChatEvent = 0x0F;
constexpr quint8 LeaveChat = 0x10;
constexpr quint8 BnetNotice = 0x14;
constexpr quint8 GameCreate = 0x1C;
constexpr quint8 Ping = 0x25;
constexpr quint8 ProfileRead = 0x26;
constexpr quint8 ProfileWrite = 0x27;
constexpr quint8 AccountCreate = 0x2A;
constexpr quint8 EmptyRequest = 0x2D;
constexpr quint8 FileInfo = 0x33;
constexpr quint8 RealmList = 0x34;
constexpr quint8 PasswordLogon = 0x3A;
constexpr quint8 AccountCreateResult = 0x3D;
constexpr quint8 RealmLogon = 0x3E;
constexpr quint8 ClientAnnounce = 0x50;
constexpr quint8 AuthCheck = 0x51;
constexpr quint8 W3AccountCreate = 0x52;
constexpr quint8 W3AccountLogon = 0x53;
constexpr quint8 W3LogonProof = 0x54;
constexpr quint8 InvitableUsers = 0x60;
constexpr quint8 ArrangedTeam = 0x61;
constexpr quint8 ArrangedInvitation = 0x63;
constexpr quint8 ProtocolByte = 0x01; // the single unframed byte that opens the stream
} // namespace bnet

namespace zeph {
constexpr quint8 CDKeyHash = 0x01;
constexpr quint8 AccountLogonData = 0x02;
constexpr quint8 LogonProofData = 0x03;
constexpr quint8 AccountCreateData = 0x04;
constexpr quint8 VersionCheck = 0x09;
constexpr quint8 DataHash = 0x0B;
constexpr quint8 TwoKeyHash = 0x0C;
constexpr quint8 War3Setting = 0x0D;
constexpr quint8 Challenge = 0x0E;
constexpr quint8 AuthResult = 0x0F;
constexpr quint8 VersionByte = 0x10;
} // namespace zeph

// The realm frame is the ZEPH frame: WORD total length, id, payload.
namespace realm {
constexpr quint8 ProtocolByte = 0x01;
constexpr quint8 Startup = 0x01;
constexpr quint8 CharacterLogon = 0x07;
constexpr quint8 MessageOfTheDay = 0x12;
constexpr quint8 CharacterList = 0x17;
} // namespace realm

// Chat event kinds (the low byte of the kind field).
namespace event {
constexpr quint32 ShowUser = 0x01;
constexpr quint32 Join = 0x02;
constexpr quint32 Leave = 0x03;
constexpr quint32 Whisper = 0x04;
constexpr quint32 Talk = 0x05;
constexpr quint32 ChannelJoin = 0x07;
constexpr quint32 FlagsUpdate = 0x09;
constexpr quint32 WhisperSent = 0x0A;
constexpr quint32 Info = 0x12;
constexpr quint32 Error = 0x13;
constexpr quint32 Emote = 0x17;
} // namespace event

constexpr quint32 OperatorFlag = 0x02;

// Battle.net replies.

constexpr const char* ClassicArchiveName = "IX86ver1.mpq";
constexpr const char* DemoValueString = "A=3845581634 B=880823580 C=1363937103 4 A=A-S B=B-C C=C-A "
                                        "A=A-B";

// 0x50: logon type, server token, UDP value, file time, archive name, value string. With a
// 12-character name the value string starts at offset 37.
QByteArray AnnounceReply(quint32 serverToken, const QByteArray& archiveName = ClassicArchiveName,
                         const QByteArray& valueString = DemoValueString);
// 0x51: result, then the text that follows it (the owner's name for "in use").
QByteArray AuthCheckReply(quint32 result, const QByteArray& info = {});
// 0x3A: DWORD status.
QByteArray LogonReply(quint32 status);
// 0x3D: DWORD result.
QByteArray AccountCreateResultReply(quint32 result);
// 0x52 and 0x54: DWORD status; 0x54 adds the 20-byte server proof and an empty info text.
QByteArray W3AccountCreateReply(quint32 status);
QByteArray W3LogonProofReply(quint32 status, const QByteArray& serverProof = QByteArray(20, '\0'));
// 0x53: DWORD status, then 64 bytes (salt and server key) that the client relays to ZEPH.
QByteArray W3AccountLogonReply(quint32 status, const QByteArray& saltAndKey);
// 0x0A: unique name, stat string, account name.
QByteArray EnterChatReply(const QByteArray& uniqueName, const QByteArray& statString = {},
                          const QByteArray& accountName = {});
// 0x0B: the names, then an empty string that ends the list.
QByteArray ChannelListReply(const QList<QByteArray>& channels);
// 0x26: accounts, keys, the request number, then one value per account and key.
QByteArray ProfileReadReply(quint32 accounts, quint32 keys, quint32 requestNumber,
                            const QList<QByteArray>& values);
// 0x0F: kind, flags, ping, three unused DWORDs, name, text.
QByteArray ChatEventFrame(quint32 kind, quint32 flags, const QByteArray& name,
                          const QByteArray& text = {}, quint32 ping = 0);
QByteArray PingFrame(quint32 cookie);
// 0x1C: DWORD status, 0 when the game was created.
QByteArray GameCreatedReply(quint32 status);
// 0x33: request id, unknown DWORD, file time, file name.
QByteArray FileInfoReply(const QByteArray& fileName);
// 0x60: a count byte, then the names.
QByteArray InvitableUsersReply(const QList<QByteArray>& names);
// 0x61: DWORD status.
QByteArray ArrangedTeamAnswer(quint32 status = 0);
// 0x63: cookie, inviter's id, host address (first byte first), port, count byte, names.
QByteArray ArrangedInvitationFrame(const QByteArray& hostBytes, quint16 port,
                                   const QList<QByteArray>& names);

// 0x34: a DWORD, the realm count, then per realm seven DWORDs, its name and its description.
struct RealmEntry {
    QByteArray name;
    QByteArray description;
};
QByteArray RealmListReply(const QList<RealmEntry>& realms);
// 0x3E: the 16 head bytes (cookie, status, 8 more), the IPv4 address first byte first, the
// port in network order and two zero bytes, the 48-byte block, the account name.
QByteArray RealmLogonReply(const QByteArray& head, const QByteArray& address, quint16 port,
                           const QByteArray& block, const QByteArray& account);
// 0x3E refusal: cookie and a nonzero status only.
QByteArray RealmLogonRefusal(quint32 cookie, quint32 status);

// Realm replies.

QByteArray RealmFrame(quint8 id, const QByteArray& payload = {});
struct CharacterEntry {
    QByteArray name;
    QByteArray statString;
};
// 0x17: WORD requested, DWORD total (its low byte at offset 5), WORD returned, then per
// character its name and stat string.
QByteArray CharacterListReply(const QList<CharacterEntry>& characters, quint16 requested = 8);
// 0x01, 0x02, 0x07, 0x0A: a DWORD result.
QByteArray RealmResult(quint8 id, quint32 result);
// 0x12: a byte, then the text as a NUL string.
QByteArray MessageOfTheDay(const QByteArray& text);

// ZEPH replies.

QByteArray ZephChallenge(quint32 challenge);
// 0x0F: status, then the client's IPv4 address as real services add it.
QByteArray ZephAuthResult(quint32 status = 0, quint32 clientAddress = 0x0100007F);
// 0x10: product number, then the version byte at offset 7.
QByteArray ZephVersionByte(quint32 productNumber, quint32 versionByte);
// 0x09: success, version at offset 7, checksum at 11, info text (NUL-ended) from 15.
QByteArray ZephVersionCheck(quint32 exeVersion, quint32 exeHash, const QByteArray& exeInfo);
// 0x01: success, client token at offset 7, 36 bytes of key hash from 11.
QByteArray ZephKeyHash(quint32 clientToken, const QByteArray& keyHash);
// 0x0C: ten header bytes, then per key a client token and 36 bytes (token at 13, hashes at
// 17 and 57).
QByteArray ZephTwoKeyHash(quint32 clientToken, const QByteArray& keyHash,
                          const QByteArray& expKeyHash);
QByteArray ZephHash(const QByteArray& hash);
// 0x02, 0x03, 0x04: whatever the client is to put in front of its Battle.net message.
QByteArray ZephAccountLogonData(const QByteArray& payload);
QByteArray ZephLogonProofData(const QByteArray& payload);
QByteArray ZephAccountCreateData(const QByteArray& payload);

} // namespace testserver
