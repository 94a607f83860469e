// Fuzzes chat event decoding and the picture choice with arbitrary messages: every field must
// come from inside the message, and every picture must be one the user list has.
#include "chat/ChatEvent.h"
#include "chat/ProductIcon.h"

#include <QByteArray>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void Require(bool holds, const char* what)
{
    if (holds)
        return;
    std::fprintf(stderr, "chat event invariant broken: %s\n", what);
    std::abort();
}

qint32 LittleEndianAt(const QByteArray& bytes, qsizetype at)
{
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | quint8(bytes[at + i]);
    return qint32(value);
}

// A field of four bytes at `at` reads as those bytes, or as 0 when the message is too short.
bool IsDWordField(const QByteArray& message, qsizetype at, qint32 decoded)
{
    return decoded == (message.size() >= at + 4 ? LittleEndianAt(message, at) : 0);
}

// `field` is the whole NUL string at the start of bytes: up to the first NUL or the end.
bool IsNulField(const QByteArray& bytes, const QByteArray& field)
{
    return bytes.startsWith(field) && !field.contains('\0') &&
           (bytes.size() == field.size() || bytes[field.size()] == '\0');
}

bool IsPicture(int index)
{
    return index >= 1 && index <= Parse0F::ProductPictureCount;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the input's length, so ASan sees any read past the message's end.
    const QByteArray message(reinterpret_cast<const char*>(data), qsizetype(size));

    Require(IsDWordField(message, 0, Parse0F::PeekLong(message)), "PeekLong");
    Require(IsNulField(message, Parse0F::CutAtNul(message)), "CutAtNul");

    const Parse0F::ChatEvent event = Parse0F::DecodeChatEvent(message);
    Require(event.kind == 0, "the decoder set the kind");
    Require(IsDWordField(message, 8, event.flags), "flags");
    Require(IsDWordField(message, 12, event.value), "value");
    const QByteArray afterHeader = message.mid(28);
    Require(IsNulField(afterHeader, event.name), "the name is not the string at offset 28");
    // The text starts after the name's terminator; a name running to the end leaves none.
    if (afterHeader.size() > event.name.size())
        Require(IsNulField(afterHeader.mid(event.name.size() + 1), event.text),
                "the text is not the string after the name");
    else
        Require(event.text.isEmpty(), "a text without a name terminator");

    Require(IsPicture(Parse0F::ProductIcon(event.text, event.flags)), "picture of the event");
    Require(IsPicture(Parse0F::ProductIcon(message, Parse0F::PeekLong(message))),
            "picture of the raw bytes");

    for (const char* product : {"PX2D", "VD2D", "RATS"}) {
        const QByteArray shown = Parse0F::ApplyStarRule(product, event.name);
        Require(event.name.endsWith(shown), "the shown name is not the end of the name");
    }
    return 0;
}
