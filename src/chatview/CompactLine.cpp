// Packs a chat line's text and colour runs into one block, and reads them back.
#include "chatview/CompactLine.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

CompactLine::CompactLine(QStringView text, const QList<Run>& runs)
{
    const bool wide =
        std::any_of(text.begin(), text.end(), [](QChar ch) { return ch.unicode() > 0xFF; });
    const size_t textBytes = size_t(text.size()) * (wide ? sizeof(char16_t) : 1);
    const size_t size = sizeof(Header) + sizeof(Run) * size_t(runs.size()) + textBytes;
    char* block = static_cast<char*>(std::malloc(size));
    if (!block)
        throw std::bad_alloc();
    block_.reset(block);
    new (block) Header{int(text.size()), int(runs.size()), wide};
    if (!runs.isEmpty())
        std::memcpy(block + sizeof(Header), runs.constData(), sizeof(Run) * size_t(runs.size()));
    char* out = block + sizeof(Header) + sizeof(Run) * size_t(runs.size());
    if (wide) {
        std::memcpy(out, text.utf16(), textBytes);
    } else {
        for (const QChar ch : text)
            *out++ = char(ch.unicode());
    }
}

void CompactLine::Free::operator()(void* block) const
{
    std::free(block);
}

QString CompactLine::Text() const
{
    QString text;
    AppendTo(text);
    return text;
}

void CompactLine::AppendTo(QString& out, int from, int count) const
{
    const int length = Length();
    from = std::clamp(from, 0, length);
    const int end = count < 0 ? length : std::clamp(from + count, from, length);
    if (end == from)
        return;
    if (header()->wide) {
        // The text starts at an even offset into a block malloc aligned.
        const auto* chars = reinterpret_cast<const QChar*>(TextBytes());
        out.append(chars + from, end - from);
    } else {
        out.append(QLatin1String(TextBytes() + from, end - from));
    }
}

QList<CompactLine::Run> CompactLine::Runs() const
{
    QList<Run> runs;
    runs.reserve(RunCount());
    for (int i = 0; i < RunCount(); ++i)
        runs.append(RunAt(i));
    return runs;
}

CompactLine::Run CompactLine::RunAt(int index) const
{
    Run run;
    std::memcpy(&run, RunBytes() + sizeof(Run) * size_t(index), sizeof(Run));
    return run;
}
