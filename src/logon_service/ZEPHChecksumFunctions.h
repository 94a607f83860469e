// The CRC-32 and the logon service's authorization checksum built on it.
#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace ZEPHChecksumFunctions {

// Standard CRC-32 (reflected polynomial 0xEDB88320); empty input gives 0.
quint32 CRC32(const QByteArray& data);
// CRC-32 of the password followed by the challenge as eight upper-case hex digits.
quint32 ZEPHChecksum(quint32 challenge, const QByteArray& password);
// Builds the lookup table if it is not built yet; CRC32 calls it itself.
void MakeCRC32Table();

} // namespace ZEPHChecksumFunctions
