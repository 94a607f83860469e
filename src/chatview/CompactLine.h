// One held chat line in a single heap block: its colour runs and its text, one byte a character
// when every character fits in Latin-1.
#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringView>
#include <memory>

// Most lines of the log come from a single-byte code page and hold only characters below
// U+0100, so they are kept as Latin-1; a line holding any other character keeps UTF-16. Text
// and runs share one allocation, so a line costs one block beside its place in the ring.
class CompactLine {
public:
    // A stretch of the text in one colour.
    struct Run {
        int length;
        QRgb colour;
        bool operator==(const Run&) const = default;
    };

    CompactLine() = default;
    CompactLine(QStringView text, const QList<Run>& runs);

    int Length() const { return header() ? header()->length : 0; }
    QString Text() const;
    // Appends the characters from..from+count (clamped to the text) to out.
    void AppendTo(QString& out, int from = 0, int count = -1) const;
    QList<Run> Runs() const;
    int RunCount() const { return header() ? header()->runs : 0; }
    Run RunAt(int index) const;

private:
    struct Header {
        int length;
        int runs;
        bool wide;
    };
    struct Free {
        void operator()(void* block) const;
    };
    const Header* header() const
    {
        return static_cast<const Header*>(static_cast<void*>(block_.get()));
    }
    const char* RunBytes() const { return block_.get() + sizeof(Header); }
    const char* TextBytes() const { return RunBytes() + sizeof(Run) * size_t(header()->runs); }

    std::unique_ptr<char, Free> block_;
};
