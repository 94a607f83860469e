// Local password proofs: the service's 20-byte data hash and the proofs built from it.
#include "bnet/BnetAuth.h"

#include "wire/Codec.h"

#include <QRandomGenerator>
#include <array>
#include <bit>

namespace {

constexpr qsizetype BlockSize = 64;
constexpr quint32 RealmClientToken = 1;
constexpr char RealmPassword[] = "password";

// Building the word from single bytes gives the same result on any host byte order and needs no
// alignment: bytes 01 02 00 00 give 0x0201, which is 513.
quint32 LittleEndianWord(const uchar* p)
{
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

// Reads exactly 64 bytes from block and updates state in place, so blocks must be passed in
// message order.
void HashBlock(std::array<quint32, 5>& state, const uchar* block)
{
    std::array<quint32, 80> w{};
    for (int t = 0; t < 16; ++t)
        w[t] = LittleEndianWord(block + 4 * t);
    // The service's expansion: a single set bit at the position the XOR selects, where SHA-1
    // would rotate the XOR itself.
    for (int t = 16; t < 80; ++t) {
        const quint32 x = w[t - 16] ^ w[t - 14] ^ w[t - 8] ^ w[t - 3];
        // The remainder keeps the shift within 0 to 31: x = 35 gives 3, so the word is 8, and x =
        // 0 gives 1.
        w[t] = std::rotl(quint32(1), int(x % 32));
    }

    quint32 a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (int t = 0; t < 80; ++t) {
        quint32 f, k;
        if (t < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999u;
        } else if (t < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1u;
        } else if (t < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDCu;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6u;
        }
        // Unsigned addition wraps modulo 2^32, as the hash needs. This must come before the
        // shifting below, which overwrites the old a and e.
        const quint32 next = std::rotl(a, 5) + f + e + k + w[t];
        e = d;
        d = c;
        c = std::rotl(b, 30);
        b = a;
        a = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

QByteArray Tokens(quint32 clientToken, quint32 serverToken)
{
    return wire::MakeDWORD(qint32(clientToken)) + wire::MakeDWORD(qint32(serverToken));
}

} // namespace

namespace BnetAuth {

QByteArray DataHash(const QByteArray& data)
{
    std::array<quint32, 5> state{0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    qsizetype at = 0;
    for (; at + BlockSize <= data.size(); at += BlockSize)
        HashBlock(state, bytes + at);
    // Input of 100 bytes leaves 36 here, followed by 28 zeros. An exact multiple of 64 adds no
    // block, and empty input returns the starting state.
    if (at < data.size()) {
        std::array<uchar, BlockSize> last{};
        std::copy(bytes + at, bytes + data.size(), last.begin());
        HashBlock(state, last.data());
    }

    QByteArray out;
    out.reserve(20);
    for (quint32 word : state)
        out += wire::MakeDWORD(qint32(word));
    return out;
}

QByteArray PasswordProof(quint32 clientToken, quint32 serverToken, const QByteArray& password)
{
    // The outer input is 4 + 4 + 20 = 28 bytes, so it fits one block whatever the password's
    // length.
    return DataHash(Tokens(clientToken, serverToken) + DataHash(password));
}

void A(QByteArray& buffer28, quint32 serverToken, const QByteArray& password)
{
    A(buffer28, serverToken, password, QRandomGenerator::system()->generate());
}

void A(QByteArray& buffer28, quint32 serverToken, const QByteArray& password, quint32 clientToken)
{
    // The tokens go in front of the proof in the order they were hashed, so the receiver can
    // repeat the calculation.
    buffer28 = Tokens(clientToken, serverToken) + PasswordProof(clientToken, serverToken, password);
}

void A2(QByteArray& buffer20, quint32 serverToken)
{
    // With token and password fixed, the result depends on serverToken alone.
    buffer20 = PasswordProof(RealmClientToken, serverToken, QByteArray(RealmPassword));
}

} // namespace BnetAuth
