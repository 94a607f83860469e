// The decoded form of a chat event (message 0x0F) and the bounds-safe reads that produce it.
#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace Parse0F {

// The low byte of the event-kind field; only these kinds have a handler.
enum ChatEventKind : quint8 {
    EidShowUser = 0x01,
    EidUserJoin = 0x02,
    EidUserLeave = 0x03,
    EidWhisperFrom = 0x04,
    EidTalk = 0x05,
    EidChannelJoin = 0x07,
    EidFlagsUpdate = 0x09,
    EidWhisperTo = 0x0A,
    EidInfo = 0x12,
    EidError = 0x13,
    EidEmote = 0x17,
};

struct ChatEvent {
    quint8 kind = 0;
    qint32 flags = 0;
    qint32 value = 0;
    QByteArray name;
    QByteArray text;
};

// The first four bytes as a little-endian signed integer; 0 when fewer are given.
qint32 PeekLong(const QByteArray& bytes);
// Everything before the first NUL byte, or all of s when it holds none.
QByteArray CutAtNul(const QByteArray& s);
// Flags, value, name and text of a whole message (header included); kind is left 0 because
// the caller takes it from byte 4. Fields the message does not reach read as 0 or empty, so
// any length is safe, including the 4 to 11 byte messages that cannot hold the flags.
ChatEvent DecodeChatEvent(const QByteArray& message);
// Diablo II names arrive as "character*account"; logged on with one of those products, only
// "*account" is shown. product is the reversed code the client logs on with.
QByteArray ApplyStarRule(const QByteArray& product, const QByteArray& name);

} // namespace Parse0F
