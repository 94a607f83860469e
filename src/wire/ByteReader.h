// Bounds-safe reads of a received message: a read past the end yields 0 or an empty string.
#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace wire {

class ByteReader {
public:
    explicit ByteReader(const QByteArray& message) : data_(message) {}

    qsizetype Size() const { return data_.size(); }
    bool Has(qsizetype offset, qsizetype length) const;

    quint8 Byte(qsizetype offset) const;
    // Little-endian; bytes beyond the end count as zero.
    quint16 Word(qsizetype offset) const;
    quint32 DWord(qsizetype offset) const;
    // Up to length bytes from offset, cut at the end of the message.
    QByteArray Bytes(qsizetype offset, qsizetype length) const;
    // Every byte from offset to the end (empty past the end).
    QByteArray From(qsizetype offset) const;
    // Bytes from offset to the end, leaving out the last `drop` bytes of the message.
    QByteArray Between(qsizetype offset, qsizetype dropAtEnd) const;
    // From offset up to (not including) the first zero byte, or to the end.
    QByteArray NtString(qsizetype offset) const;
    // The NUL string at offset into text; false when the message ends before its terminator.
    bool TerminatedString(qsizetype offset, QByteArray& text) const;

private:
    const QByteArray& data_;
};

} // namespace wire
