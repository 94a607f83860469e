// Cuts a chat event message into its fields without ever reading past its end.
#include "chat/ChatEvent.h"

#include "app/ProductCodes.h"

#include "wire/ByteReader.h"

namespace Parse0F {

namespace {
constexpr qsizetype FlagsOffset = 8;
constexpr qsizetype ValueOffset = 12;
constexpr qsizetype NameOffset = 28;
} // namespace

qint32 PeekLong(const QByteArray& bytes)
{
    if (bytes.size() < 4)
        return 0;
    const wire::ByteReader in(bytes);
    return qint32(in.DWord(0));
}

QByteArray CutAtNul(const QByteArray& s)
{
    const qsizetype zero = s.indexOf('\0');
    return zero < 0 ? s : s.left(zero);
}

ChatEvent DecodeChatEvent(const QByteArray& message)
{
    const wire::ByteReader in(message);
    ChatEvent event;
    // A field cut short by the end of the message reads as 0, not as its partial bytes.
    event.flags = PeekLong(in.Bytes(FlagsOffset, 4));
    event.value = PeekLong(in.Bytes(ValueOffset, 4));
    event.name = CutAtNul(in.From(NameOffset));
    // The byte after the name is its terminator; without one the text lies past the end.
    event.text = CutAtNul(in.From(NameOffset + event.name.size() + 1));
    return event;
}

QByteArray ApplyStarRule(const QByteArray& product, const QByteArray& name)
{
    QByteArray result = name;
    for (const char* starProduct : {product::LordOfDestruction, product::Diablo2}) {
        if (product != starProduct)
            continue;
        const qsizetype star = result.indexOf('*');
        if (star >= 0)
            result = result.mid(star);
    }
    return result;
}

} // namespace Parse0F
