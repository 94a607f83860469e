// Builders of outgoing messages: fields are appended to Buffer, a framer sends and empties it.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

namespace platform {
class SendTarget;
}

namespace wire {

// The sockets the framers write to; any of them may be null.
struct SocketSet {
    platform::SendTarget* bnet = nullptr;
    platform::SendTarget* zeph = nullptr;
    platform::SendTarget* realm = nullptr;
    platform::SendTarget* botnet = nullptr;
};

// Largest total frame length: lengths are signed 16-bit on the wire.
constexpr qsizetype MaxFrameLength = 32767;

class PacketBuffer {
public:
    explicit PacketBuffer(SocketSet sockets = {}) : sockets_(sockets) {}

    void InsertDWORDArray(const QList<qint32>& values);
    void InsertDWORD(qint32 value);
    void InsertWORD(qint16 value);
    void InsertBYTE(quint8 value);
    void InsertBytes(const QByteArray& hexText);
    void InsertNTString(const QByteArray& text);
    void InsertNonNTString(const QByteArray& text);
    QByteArray MakeDWORD(qint32 value) const;
    QByteArray MakeWORD(qint16 value) const;
    qint32 GetDWORD(const QByteArray& bytes) const;
    qint16 GetWORD(const QByteArray& bytes) const;
    void Clear() { Buffer.clear(); }

    // Each framer writes one frame in one write, only to a connected socket (state 7), and
    // always leaves Buffer empty. A payload too long for the frame is not sent at all; the
    // framer then returns false, as it does when nothing could be written.
    bool SendPacket(platform::SendTarget* socket, quint8 id, bool lengthPrefixed = false);
    bool SendZEPHPacket(quint8 id);
    bool SendBotNetPacket(quint8 id);
    bool SendRealmPacket(quint8 id);

    QByteArray DumpHex() const;
    QByteArray ToHex(const QByteArray& bytes) const;
    // Payload, then WORD (payload length + 3), then the id; empties Buffer, sends nothing.
    QByteArray GetPacket(quint8 id);

    QByteArray Buffer;

private:
    SocketSet sockets_;
};

// The realm builder.
class UDP {
public:
    explicit UDP(platform::SendTarget* realm = nullptr) : realm_(realm) {}

    void InsertDWORDArray(const QList<qint32>& values);
    void InsertDWORD(qint32 value);
    void InsertData(const QByteArray& data);
    void InsertWORD(qint16 value);
    void InsertBYTE(quint8 value);
    void InsertBytes(const QByteArray& hexText);
    void InsertNTString(const QByteArray& text);
    void InsertNonNTString(const QByteArray& text);
    QByteArray MakeDWORD(qint32 value) const;
    QByteArray MakeWORD(qint16 value) const;
    void Clear() { Buffer.clear(); }
    bool SendPacket(quint8 id);

    QByteArray Buffer;

private:
    platform::SendTarget* realm_;
};

// Bytes written as hex pairs at positions 0, 3, 6, ... (any single separator between them).
QByteArray ParseHexPairs(const QByteArray& hexText);

} // namespace wire
