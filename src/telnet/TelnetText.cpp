// Conversions between the chat's Windows-1252 text and the console client's character set.
#include "telnet/TelnetText.h"

#include "platform/TextCodec.h"

#include <QString>

namespace telnet {

// Charset picks the branch in both conversions: Windows-1252 bytes pass unchanged, UTF-8 goes
// through a QString. Neither blanks control characters; Blanked does that separately.
std::optional<Charset> CharsetNamed(const QByteArray& name)
{
    const QByteArray key = name.trimmed().toLower();
    if (key.isEmpty() || key == "windows-1252")
        return Charset::Windows1252;
    if (key == "utf-8")
        return Charset::Utf8;
    return std::nullopt;
}

QByteArray Blanked(QByteArray text)
{
    for (char& byte : text) {
        // Where char is signed, 0xE9 would compare as -23, below 0x20, and be blanked.
        const auto code = static_cast<unsigned char>(byte);
        // Holds only before ToClient: in UTF-8, 0x81 is also the second byte of U+00C1 (C3 81).
        const bool c1 =
            code == 0x81 || code == 0x8D || code == 0x8F || code == 0x90 || code == 0x9D;
        if ((code < 0x20 && code != '\t') || code == 0x7F || c1)
            byte = ' ';
    }
    return text;
}

QByteArray TelnetData(QByteArray text)
{
    return text.replace("\xff", "\xff\xff");
}

QByteArray ToClient(const QByteArray& text, Charset charset)
{
    if (charset == Charset::Utf8)
        return platform::ToScreen(text).toUtf8();
    return text;
}

QByteArray FromClient(const QByteArray& typed, Charset charset)
{
    // Malformed UTF-8 does not fail here; fromUtf8 puts replacement characters in its place.
    if (charset == Charset::Utf8)
        return platform::FromScreen(QString::fromUtf8(typed));
    return typed;
}

} // namespace telnet
