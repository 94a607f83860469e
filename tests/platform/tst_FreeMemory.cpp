// Tests that free heap pages go back to the system, now and from the timer.
#include "TestRegistry.h"
#include "platform/FreeMemory.h"

#include <QFile>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// The program's resident memory that no file backs, in KiB.
qint64 ResidentAnonymousKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Leaves 8 MB free inside the heap, every page of it touched: every other block of 64 KB
// freed, so the heap cannot shrink from its top by itself. Gives back the blocks kept.
std::vector<std::unique_ptr<char[]>> FreeEightMegabytes()
{
    constexpr int Block = 64 * 1024; // below the size glibc maps on its own
    std::vector<std::unique_ptr<char[]>> blocks;
    for (int i = 0; i < 256; ++i) {
        blocks.emplace_back(new char[Block]);
        std::fill_n(blocks.back().get(), Block, char(i));
    }
    std::vector<std::unique_ptr<char[]>> kept;
    for (size_t i = 0; i < blocks.size(); ++i)
        if (i % 2 == 1)
            kept.push_back(std::move(blocks[i]));
    return kept;
}

constexpr qint64 FourMiB = 4 * 1024;

} // namespace

class FreeMemoryTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
#if !defined(__GLIBC__)
        QSKIP("only glibc keeps freed pages inside its heaps");
#endif
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the address sanitizer's allocator keeps freed memory itself");
#endif
        if (ResidentAnonymousKiB() < 0)
            QSKIP("no /proc/self/status to read resident memory from");
    }

    void givesFreePagesBackNow()
    {
        const auto kept = FreeEightMegabytes();
        const qint64 held = ResidentAnonymousKiB();
        platform::FreeMemory::ReturnNow();
        QVERIFY2(ResidentAnonymousKiB() < held - FourMiB,
                 qPrintable(QString("%1 -> %2 KiB").arg(held).arg(ResidentAnonymousKiB())));
    }

    void timerGivesThemBackAgainAndAgain()
    {
        platform::FreeMemory timer(nullptr, 10, 20);
        for (int round = 0; round < 2; ++round) {
            const auto kept = FreeEightMegabytes();
            const qint64 held = ResidentAnonymousKiB();
            QTRY_VERIFY(ResidentAnonymousKiB() < held - FourMiB);
        }
    }
};

ZARVO_TEST(FreeMemoryTest)
#include "tst_FreeMemory.moc"
