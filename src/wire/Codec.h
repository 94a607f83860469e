// Conversions between byte strings, little-endian integers, hex text and dotted addresses.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace platform {
class Dialogs;
}

namespace wire {

QByteArray MakeDWORD(qint32 value);
QByteArray MakeWORD(qint16 value);
// The text followed by its NUL terminator, as strings go out in messages.
QByteArray Nt(const QByteArray& text);
// Short input: the missing high bytes count as zero.
qint32 GetDWORD(const QByteArray& bytes);
qint16 GetWORD(const QByteArray& bytes);
QByteArray ToHex(const QByteArray& bytes);

} // namespace wire

namespace modMisc {

// Fewer than four bytes: shows "CVL(): String too short" through dialogs (when given) and
// returns 0.
qint32 CVL(const QByteArray& bytes, platform::Dialogs* dialogs);
quint16 CVI(const QByteArray& bytes);
QByteArray StrToHex(const QByteArray& bytes);
// Fewer than four bytes: the missing ones count as zero.
QByteArray BytesToIP(const QByteArray& bytes);
QByteArray DwordToIP(qint32 value);

} // namespace modMisc
