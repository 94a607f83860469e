// Builds chat event messages (message 0x0F) byte by byte for the chat tests.
#pragma once

#include <QByteArray>
#include <QtEndian>

namespace chattest {

inline QByteArray DWord(quint32 v)
{
    QByteArray out(4, '\0');
    qToLittleEndian(v, out.data());
    return out;
}

// A whole message: header, kind, flags, value, three unread DWORDs, name, NUL, text, NUL.
inline QByteArray Event(quint32 kind, qint32 flags, const QByteArray& name, const QByteArray& text,
                        qint32 value = 0)
{
    QByteArray body = DWord(kind) + DWord(quint32(flags)) + DWord(quint32(value)) +
                      DWord(0xAAAAAAAA) + DWord(0xBBBBBBBB) + DWord(0xCCCCCCCC) + name + '\0' +
                      text + '\0';
    QByteArray header("\xFF\x0F", 2);
    const quint16 length = quint16(body.size() + 4);
    header += char(length & 0xFF);
    header += char(length >> 8);
    return header + body;
}

} // namespace chattest
