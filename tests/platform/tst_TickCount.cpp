// Tests the tick count's source and elapsed times across the 32-bit wrap.
#include "TestRegistry.h"
#include "platform/TickCount.h"

#include <QElapsedTimer>
#include <QTest>

#include <ctime>

// Checks TicksSince on fixed values, then uses it to compare SystemTickCount with the boot clock
// and with real waiting. The second test therefore relies on the subtraction that the first one
// proves.
class TickCountTest : public QObject {
    Q_OBJECT

private slots:
    void ticksSince_data();
    void ticksSince();
    void countsMillisecondsSinceBoot();
};

void TickCountTest::ticksSince_data()
{
    QTest::addColumn<quint32>("now");
    QTest::addColumn<quint32>("stamp");
    QTest::addColumn<quint32>("elapsed");
    QTest::newRow("no time") << 5000u << 5000u << 0u;
    QTest::newRow("plain") << 65000u << 5000u << 60000u;
    // 0xFFFFFC18 is 1000 below 2^32, so 1000 ticks reach the wrap and 999 follow: 1999.
    QTest::newRow("across the wrap") << 999u << 0xFFFFFC18u << 1999u;
    QTest::newRow("stamp just before the wrap") << 0u << 0xFFFFFFFFu << 1u;
    QTest::newRow("longest measurable") << 0xFFFFFFFEu << 0xFFFFFFFFu << 0xFFFFFFFFu;
}

void TickCountTest::ticksSince()
{
    QFETCH(quint32, now);
    QFETCH(quint32, stamp);
    QFETCH(quint32, elapsed);
    QCOMPARE(platform::TicksSince(now, stamp), elapsed);
}

void TickCountTest::countsMillisecondsSinceBoot()
{
    // The count is the low 32 bits of the boot clock in milliseconds.
    timespec boot{};
    QCOMPARE(clock_gettime(CLOCK_BOOTTIME, &boot), 0);
    // Computed in 64 bits, then cut to the low 32. It must be taken before the tick, or the
    // unsigned difference could wrap to a huge value.
    const auto before = quint32(quint64(boot.tv_sec) * 1000 + quint64(boot.tv_nsec) / 1000000);
    const quint32 tick = platform::SystemTickCount();
    QVERIFY(platform::TicksSince(tick, before) < 1000);

    // It counts milliseconds, not seconds or microseconds.
    QElapsedTimer timer;
    timer.start();
    // A count of seconds would need 50 s here, beyond the macro's default five-second timeout.
    QTRY_VERIFY(platform::TicksSince(platform::SystemTickCount(), tick) >= 50);
    const qint64 waited = timer.elapsed();
    QVERIFY(platform::TicksSince(platform::SystemTickCount(), tick) <= quint32(waited) + 1000);
}

ZARVO_TEST(TickCountTest)
#include "tst_TickCount.moc"
