// Converts between Windows-1252 bytes and screen text.
#include "platform/TextCodec.h"

#include <array>

namespace platform {

namespace {

// 0x80-0x9F; the five positions the code page leaves undefined keep their control character.
constexpr std::array<char16_t, 32> High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr char Unencodable = '?';

char ToByte(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return char(c);
    for (std::size_t i = 0; i < High.size(); ++i) {
        if (High[i] == c)
            return char(0x80 + i);
    }
    return Unencodable;
}

// The character that begins at i (a surrogate pair is one), moving i to its last unit.
char32_t CharacterAt(const QString& text, qsizetype& i)
{
    char32_t c = text[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
        QChar::isLowSurrogate(text[i + 1].unicode())) {
        c = QChar::surrogateToUcs4(text[i], text[i + 1]);
        ++i;
    }
    return c;
}

} // namespace

QString ToScreen(const QByteArray& bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out[i] = (b >= 0x80 && b <= 0x9F) ? QChar(High[b - 0x80]) : QChar(b);
    }
    return text;
}

QByteArray FromScreen(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    // A character outside the first plane is one character, so it becomes one '?'.
    for (qsizetype i = 0; i < text.size(); ++i)
        bytes += ToByte(CharacterAt(text, i));
    return bytes;
}

qsizetype FirstUnencodable(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype start = i;
        const char32_t c = CharacterAt(text, i);
        if (c != U'?' && ToByte(c) == Unencodable)
            return start;
    }
    return -1;
}

} // namespace platform
