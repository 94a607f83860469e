// Builders of outgoing messages: fields are appended to Buffer, a framer sends and empties it.
#include "wire/PacketBuffer.h"

#include "platform/Socket.h"
#include "wire/Codec.h"

namespace {

constexpr int Connected = platform::Socket::sckConnected;

bool IsConnected(const platform::SendTarget* target)
{
    // The null test comes first because State() is called through the pointer.
    return target && target->State() == Connected;
}

// Value of a hex digit, or -1 for any other character.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// A frame whose total length would not fit the signed 16-bit length field is never sent: a
// wrapped length would put the receiver's stream out of step.
bool FitsFrame(qsizetype payloadLength, qsizetype headerLength)
{
    // The header counts towards the limit: a 4-byte header leaves room for 32763 payload bytes, a
    // 3-byte one for 32764.
    return payloadLength + headerLength <= wire::MaxFrameLength;
}

// The length-first frame shared by the logon service and the realm.
QByteArray LengthFirstFrame(quint8 id, const QByteArray& payload)
{
    // The length covers its own two bytes and the id, so a 5-byte payload starts with 08 00.
    // Callers check FitsFrame first, which keeps the narrowing to qint16 exact.
    QByteArray frame = wire::MakeWORD(qint16(payload.size() + 3));
    frame += char(id);
    frame += payload;
    return frame;
}

QByteArray InsertedDWORDs(const QList<qint32>& values)
{
    // The number of values is not written, so {1, 2} gives just 01 00 00 00 02 00 00 00 and an
    // empty list adds nothing.
    QByteArray out;
    out.reserve(values.size() * 4);
    for (qint32 value : values)
        out += wire::MakeDWORD(value);
    return out;
}

} // namespace

namespace wire {

QByteArray ParseHexPairs(const QByteArray& hexText)
{
    QByteArray out;
    out.reserve(hexText.size() / 3 + 1);
    // The step of three skips the third character whatever it is, so a separator is needed: "FF
    // 1A" gives FF 1A, but "FF1A" gives FF 0A because the 1 is taken as the separator.
    for (qsizetype i = 0; i < hexText.size(); i += 3) {
        int value = 0;
        // A pair is read up to its first character that is not a hex digit.
        for (qsizetype j = i; j < i + 2 && j < hexText.size(); ++j) {
            const int digit = HexDigit(hexText[j]);
            if (digit < 0)
                break;
            value = value * 16 + digit;
        }
        // Every group yields a byte, even one without a hex digit: "5" gives 05, while "zz" and "
        // 5" give 00.
        out += char(value);
    }
    return out;
}

void PacketBuffer::InsertDWORDArray(const QList<qint32>& values)
{
    Buffer += InsertedDWORDs(values);
}

void PacketBuffer::InsertDWORD(qint32 value)
{
    Buffer += wire::MakeDWORD(value);
}

void PacketBuffer::InsertWORD(qint16 value)
{
    Buffer += wire::MakeWORD(value);
}

void PacketBuffer::InsertBYTE(quint8 value)
{
    Buffer += char(value);
}

void PacketBuffer::InsertBytes(const QByteArray& hexText)
{
    Buffer += ParseHexPairs(hexText);
}

void PacketBuffer::InsertNTString(const QByteArray& text)
{
    Buffer += text;
    // The terminator is added even to empty text, which then takes one byte. A zero inside the
    // text would end the string early for a reader that stops at the first one.
    Buffer += '\0';
}

void PacketBuffer::InsertNonNTString(const QByteArray& text)
{
    Buffer += text;
}

QByteArray PacketBuffer::MakeDWORD(qint32 value) const
{
    return wire::MakeDWORD(value);
}

QByteArray PacketBuffer::MakeWORD(qint16 value) const
{
    return wire::MakeWORD(value);
}

qint32 PacketBuffer::GetDWORD(const QByteArray& bytes) const
{
    return wire::GetDWORD(bytes);
}

qint16 PacketBuffer::GetWORD(const QByteArray& bytes) const
{
    return wire::GetWORD(bytes);
}

bool PacketBuffer::SendPacket(platform::SendTarget* socket, quint8 id, bool lengthPrefixed)
{
    // The payload is taken and Buffer emptied before any check, so fields of an unsent message
    // cannot leak into the next one. After a false return the caller has to insert the fields
    // again.
    const QByteArray payload = Buffer;
    Buffer.clear();
    if (!FitsFrame(payload.size(), 4))
        return false;

    bool written = false;
    if (IsConnected(socket)) {
        QByteArray frame;
        frame.reserve(payload.size() + 4);
        frame += char(0xFF);
        frame += char(id);
        // The length includes the four header bytes: a 6-byte payload gives 0A 00.
        frame += wire::MakeWORD(qint16(payload.size() + 4));
        frame += payload;
        socket->SendData(frame);
        written = true;
    }
    // This form is tested separately from the one above, so either or both may go out. It carries
    // no id, and its length counts itself and the payload: 6 bytes of payload give 08 00.
    if (lengthPrefixed && IsConnected(sockets_.bnet)) {
        sockets_.bnet->SendData(wire::MakeWORD(qint16(payload.size() + 2)));
        sockets_.bnet->SendData(payload);
        written = true;
    }
    return written;
}

bool PacketBuffer::SendZEPHPacket(quint8 id)
{
    const QByteArray payload = Buffer;
    Buffer.clear();
    // Buffer is already empty here, so a message built while the socket is not connected is
    // dropped, not kept for later.
    if (!FitsFrame(payload.size(), 3) || !IsConnected(sockets_.zeph))
        return false;
    sockets_.zeph->SendData(LengthFirstFrame(id, payload));
    return true;
}

bool PacketBuffer::SendBotNetPacket(quint8 id)
{
    const QByteArray payload = Buffer;
    Buffer.clear();
    if (!FitsFrame(payload.size(), 4) || !IsConnected(sockets_.botnet))
        return false;
    QByteArray frame;
    frame.reserve(payload.size() + 4);
    // Apart from this first byte, the layout is that of SendPacket: id, WORD total length,
    // payload.
    frame += char(0x01);
    frame += char(id);
    frame += wire::MakeWORD(qint16(payload.size() + 4));
    frame += payload;
    sockets_.botnet->SendData(frame);
    return true;
}

bool PacketBuffer::SendRealmPacket(quint8 id)
{
    const QByteArray payload = Buffer;
    Buffer.clear();
    if (!FitsFrame(payload.size(), 3) || !IsConnected(sockets_.realm))
        return false;
    // The realm gets the same layout as SendZEPHPacket: WORD total length, id, payload.
    sockets_.realm->SendData(LengthFirstFrame(id, payload));
    return true;
}

QByteArray PacketBuffer::DumpHex() const
{
    // The id is known only when a framer is called, so the letters XX hold its place. Buffer stays
    // as it is; holding 01 02, it gives "FFXX06000102".
    return "FFXX" + wire::ToHex(wire::MakeWORD(qint16(Buffer.size() + 4))) + wire::ToHex(Buffer);
}

QByteArray PacketBuffer::ToHex(const QByteArray& bytes) const
{
    return wire::ToHex(bytes);
}

QByteArray PacketBuffer::GetPacket(quint8 id)
{
    QByteArray packet = Buffer;
    Buffer.clear();
    // The size is taken before the WORD is appended, so the length is payload plus 3: AA BB with
    // id 5 gives AA BB 05 00 05.
    packet += wire::MakeWORD(qint16(packet.size() + 3));
    packet += char(id);
    return packet;
}

// Encodes exactly as PacketBuffer does, but into this object's own Buffer; fields inserted in one
// builder never show up in the other.
void UDP::InsertDWORDArray(const QList<qint32>& values)
{
    Buffer += InsertedDWORDs(values);
}

void UDP::InsertDWORD(qint32 value)
{
    Buffer += wire::MakeDWORD(value);
}

void UDP::InsertData(const QByteArray& data)
{
    Buffer += data;
}

void UDP::InsertWORD(qint16 value)
{
    Buffer += wire::MakeWORD(value);
}

void UDP::InsertBYTE(quint8 value)
{
    Buffer += char(value);
}

void UDP::InsertBytes(const QByteArray& hexText)
{
    // The same pair rules as in PacketBuffer::InsertBytes apply, including the single separator
    // between pairs.
    Buffer += ParseHexPairs(hexText);
}

void UDP::InsertNTString(const QByteArray& text)
{
    Buffer += text;
    Buffer += '\0';
}

void UDP::InsertNonNTString(const QByteArray& text)
{
    Buffer += text;
}

QByteArray UDP::MakeDWORD(qint32 value) const
{
    return wire::MakeDWORD(value);
}

QByteArray UDP::MakeWORD(qint16 value) const
{
    return wire::MakeWORD(value);
}

bool UDP::SendPacket(quint8 id)
{
    // As in the PacketBuffer framers, Buffer is emptied before the checks, so it is empty after a
    // failed send too. The frame matches that of SendRealmPacket but goes to the socket given at
    // construction.
    const QByteArray payload = Buffer;
    Buffer.clear();
    if (!FitsFrame(payload.size(), 3) || !IsConnected(realm_))
        return false;
    realm_->SendData(LengthFirstFrame(id, payload));
    return true;
}

} // namespace wire
