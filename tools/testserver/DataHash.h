// The service's 20-byte data hash, computed on the server side so demo replies are real hashes.
#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace testserver {

// SHA-1's rounds over little-endian words, without padding or length, with the one-bit
// expansion the service uses; the five state words come out little-endian.
QByteArray DataHash(const QByteArray& data);

// hash(DWORD client token, DWORD server token, hash(password)): what a server checks in 0x3A.
QByteArray PasswordProof(quint32 clientToken, quint32 serverToken, const QByteArray& password);

} // namespace testserver
