// Conversions between byte strings, little-endian integers, hex text and dotted addresses.
#include "wire/Codec.h"

#include "platform/Dialogs.h"

namespace {

// Little-endian unsigned value of up to `width` leading bytes; missing bytes count as zero.
quint32 ReadLittleEndian(const QByteArray& bytes, int width)
{
    quint32 value = 0;
    // Stopping at the shorter of the two sizes keeps the loop inside the input: bytes 34 12 read
    // with width 4 give 0x1234, and empty input gives 0.
    const int count = static_cast<int>(qMin<qsizetype>(bytes.size(), width));
    for (int i = 0; i < count; ++i)
        value |= quint32(quint8(bytes[i])) << (8 * i);
    return value;
}

} // namespace

namespace wire {

QByteArray MakeDWORD(qint32 value)
{
    // Shifting an unsigned copy keeps the two's complement bits, so -2 goes out as FE FF FF FF.
    const quint32 bits = quint32(value);
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = char((bits >> (8 * i)) & 0xFF);
    return out;
}

QByteArray MakeWORD(qint16 value)
{
    const quint16 bits = quint16(value);
    QByteArray out(2, '\0');
    out[0] = char(bits & 0xFF);
    out[1] = char(bits >> 8);
    return out;
}

QByteArray Nt(const QByteArray& text)
{
    return text + '\0';
}

qint32 GetDWORD(const QByteArray& bytes)
{
    return qint32(ReadLittleEndian(bytes, 4));
}

qint16 GetWORD(const QByteArray& bytes)
{
    return qint16(quint16(ReadLittleEndian(bytes, 2)));
}

QByteArray ToHex(const QByteArray& bytes)
{
    return bytes.toHex().toUpper();
}

} // namespace wire

namespace modMisc {

qint32 CVL(const QByteArray& bytes, platform::Dialogs* dialogs)
{
    // This test has to come before GetDWORD, which would turn short input into a number without
    // any message.
    if (bytes.size() < 4) {
        if (dialogs)
            dialogs->MessageBox(QStringLiteral("CVL(): String too short"));
        return 0;
    }
    return wire::GetDWORD(bytes);
}

// The unsigned counterpart of GetWORD: FF FF gives 65535 here and -1 there.
quint16 CVI(const QByteArray& bytes)
{
    return quint16(ReadLittleEndian(bytes, 2));
}

QByteArray StrToHex(const QByteArray& bytes)
{
    return wire::ToHex(bytes);
}

QByteArray BytesToIP(const QByteArray& bytes)
{
    QByteArray out;
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            out += '.';
        out += QByteArray::number(i < bytes.size() ? quint8(bytes[i]) : 0);
    }
    return out;
}

QByteArray DwordToIP(qint32 value)
{
    if (value == 0)
        return {};
    return BytesToIP(wire::MakeDWORD(value));
}

} // namespace modMisc
