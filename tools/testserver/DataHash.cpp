// The service's 20-byte data hash.
#include "DataHash.h"

#include "Frames.h"

#include <array>
#include <bit>

namespace testserver {

namespace {

// Computes the service's hash and the logon proof built on it. DataHash cuts its input into
// 64-byte blocks and HashBlock mixes each into five state words, which carry the result from block
// to block and are written out at the end. PasswordProof runs the hash twice, first over the
// password and then over both tokens and that digest.
quint32 ReadLittle(const char* p)
{
    return quint32(quint8(p[0])) | (quint32(quint8(p[1])) << 8) | (quint32(quint8(p[2])) << 16) |
           (quint32(quint8(p[3])) << 24);
}

void HashBlock(std::array<quint32, 5>& state, const char* block)
{
    std::array<quint32, 80> w{};
    for (int t = 0; t < 16; ++t)
        w[t] = ReadLittle(block + 4 * t);
    for (int t = 16; t < 80; ++t) {
        const quint32 x = w[t - 16] ^ w[t - 14] ^ w[t - 8] ^ w[t - 3];
        // Each expanded word has a single bit set, at position x % 32: x = 35 gives 1 << 3 = 8.
        w[t] = std::rotl(quint32(1), int(x % 32));
    }

    quint32 a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (int t = 0; t < 80; ++t) {
        quint32 f, k;
        if (t < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (t < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (t < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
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

} // namespace

QByteArray DataHash(const QByteArray& data)
{
    std::array<quint32, 5> state{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    // Empty input runs no block and returns the start words; 65 bytes take two blocks, the second
    // with 63 zeros.
    for (qsizetype at = 0; at < data.size(); at += 64) {
        QByteArray block = data.mid(at, 64);
        block.append(64 - block.size(), '\0'); // a short last block is filled with zeros
        HashBlock(state, block.constData());
    }
    QByteArray out;
    for (quint32 word : state)
        out += Dword(word);
    return out;
}

QByteArray PasswordProof(quint32 clientToken, quint32 serverToken, const QByteArray& password)
{
    return DataHash(Dword(clientToken) + Dword(serverToken) + DataHash(password));
}

} // namespace testserver
