// The CRC-32 and the logon service's authorization checksum built on it.
#include "logon_service/ZEPHChecksumFunctions.h"

#include <array>

namespace {

using Crc32Table = std::array<quint32, 256>;

Crc32Table BuildTable()
{
    Crc32Table table{};
    for (quint32 n = 0; n < 256; ++n) {
        quint32 c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        table[n] = c;
    }
    return table;
}

// Built on first use and read-only afterwards.
const Crc32Table& Table()
{
    static const Crc32Table table = BuildTable();
    return table;
}

} // namespace

namespace ZEPHChecksumFunctions {

void MakeCRC32Table()
{
    Table();
}

quint32 CRC32(const QByteArray& data)
{
    MakeCRC32Table();
    const Crc32Table& table = Table();
    quint32 crc = 0xFFFFFFFFu;
    for (char byte : data)
        crc = (crc >> 8) ^ table[(crc ^ quint8(byte)) & 0xFF];
    return crc ^ 0xFFFFFFFFu;
}

quint32 ZEPHChecksum(quint32 challenge, const QByteArray& password)
{
    // Unsigned, so a challenge of 0x80000000 or more never gets a minus sign.
    const QByteArray digits = QByteArray::number(challenge, 16).toUpper().rightJustified(8, '0');
    return CRC32(password + digits);
}

} // namespace ZEPHChecksumFunctions
