// Bounds-safe reads of a received message: a read past the end yields 0 or an empty string.
#include "wire/ByteReader.h"

namespace {

// Little-endian value of `width` bytes at offset; bytes outside the message count as zero.
// Compares against the size before adding, so a huge offset cannot overflow.
quint32 ReadLittleEndian(const QByteArray& data, qsizetype offset, int width)
{
    if (offset < 0)
        return 0;
    quint32 value = 0;
    for (int i = 0; i < width; ++i) {
        if (offset < data.size() - i)
            value |= quint32(quint8(data[offset + i])) << (8 * i);
    }
    return value;
}

} // namespace

namespace wire {

bool ByteReader::Has(qsizetype offset, qsizetype length) const
{
    return offset >= 0 && length >= 0 && offset <= data_.size() && length <= data_.size() - offset;
}

quint8 ByteReader::Byte(qsizetype offset) const
{
    return Has(offset, 1) ? quint8(data_[offset]) : 0;
}

quint16 ByteReader::Word(qsizetype offset) const
{
    return quint16(ReadLittleEndian(data_, offset, 2));
}

quint32 ByteReader::DWord(qsizetype offset) const
{
    return ReadLittleEndian(data_, offset, 4);
}

QByteArray ByteReader::Bytes(qsizetype offset, qsizetype length) const
{
    if (offset < 0 || offset >= data_.size() || length <= 0)
        return {};
    return data_.mid(offset, qMin(length, data_.size() - offset));
}

QByteArray ByteReader::From(qsizetype offset) const
{
    return Bytes(offset, data_.size());
}

QByteArray ByteReader::Between(qsizetype offset, qsizetype dropAtEnd) const
{
    if (dropAtEnd < 0)
        return {};
    const qsizetype end = data_.size() - dropAtEnd;
    if (offset < 0 || offset >= end)
        return {};
    return data_.mid(offset, end - offset);
}

QByteArray ByteReader::NtString(qsizetype offset) const
{
    if (offset < 0 || offset >= data_.size())
        return {};
    const qsizetype zero = data_.indexOf('\0', offset);
    return data_.mid(offset, (zero < 0 ? data_.size() : zero) - offset);
}

bool ByteReader::TerminatedString(qsizetype offset, QByteArray& text) const
{
    text = NtString(offset);
    return Has(offset + text.size(), 1);
}

} // namespace wire
