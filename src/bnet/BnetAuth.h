// Local password proofs: the service's 20-byte data hash and the proofs built from it.
#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace BnetAuth {

// The service's variant of SHA-1 (little-endian words, no padding, zero-filled last block).
QByteArray DataHash(const QByteArray& data);

// hash(DWORD clientToken, DWORD serverToken, hash(password)): 20 bytes.
QByteArray PasswordProof(quint32 clientToken, quint32 serverToken, const QByteArray& password);

// Sets buffer28 to the 28 bytes that precede the account name in the logon message: DWORD
// client token, DWORD server token, the 20-byte proof, under a fresh random client token.
void A(QByteArray& buffer28, quint32 serverToken, const QByteArray& password);
// The same with the client token given, so the bytes can be checked.
void A(QByteArray& buffer28, quint32 serverToken, const QByteArray& password, quint32 clientToken);

// Sets buffer20 to the 20-byte realm logon proof: client token 1 and the fixed realm password
// "password".
void A2(QByteArray& buffer20, quint32 serverToken);

} // namespace BnetAuth
