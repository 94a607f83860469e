// Reading a character list: the names in order, never past the end whatever the count byte says.
#include "TestRegistry.h"
#include "realm/Realm.h"

#include <QTest>

namespace {

// WORD requested, DWORD total (its low byte is the count at offset 5), WORD returned, entries.
QByteArray CharacterList(quint8 count, const QByteArray& entries)
{
    // These 8 bytes follow a 3-byte header, so the first count lands at offset 5 and the entries
    // start at 11.
    const QByteArray body = QByteArray::fromHex("0800") + char(count) +
                            QByteArray::fromHex("000000") + char(count) + '\0' + entries;
    // The length covers the header too and is written low byte first.
    const int total = body.size() + 3;
    return QByteArray() + char(total & 0xFF) + char(total >> 8) + '\x17' + body;
}

} // namespace

// Builds messages whose count byte and real contents disagree, and checks that reading stops at
// whichever ends first.
class tst_CharacterList : public QObject {
    Q_OBJECT
private slots:
    void Names_data();
    void Names();
};

void tst_CharacterList::Names_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QList<QByteArray>>("names");
    // Each entry is two zero-terminated strings, name first; Cirelle's second is empty. The
    // explicit size 30 is needed because the text holds zero bytes.
    const QByteArray three("Ashwyn\0s1\0Brannoc\0s2\0Cirelle\0\0", 30);
    QTest::newRow("three, in order")
        << CharacterList(3, three) << QList<QByteArray>{"Ashwyn", "Brannoc", "Cirelle"};
    QTest::newRow("count 0 ignores entries") << CharacterList(0, three) << QList<QByteArray>{};
    QTest::newRow("count 2 of three")
        << CharacterList(2, three) << QList<QByteArray>{"Ashwyn", "Brannoc"};
    QTest::newRow("count 255, three there")
        << CharacterList(255, three) << QList<QByteArray>{"Ashwyn", "Brannoc", "Cirelle"};
    // The first two entries take 21 bytes, so 24 leaves "Cir" without its terminator, and it is
    // dropped.
    QTest::newRow("last name cut by the end")
        << CharacterList(3, three.left(24)) << QList<QByteArray>{"Ashwyn", "Brannoc"};
    // 19 bytes end after Brannoc's terminator and the "s" of its second string.
    QTest::newRow("last second string cut: the name counts")
        << CharacterList(2, three.left(19)) << QList<QByteArray>{"Ashwyn", "Brannoc"};
    // The count at offset 5 still says 3, but no entry bytes exist.
    QTest::newRow("message ends before the entries")
        << CharacterList(3, {}).left(8) << QList<QByteArray>{};
}

void tst_CharacterList::Names()
{
    QFETCH(QByteArray, message);
    QFETCH(QList<QByteArray>, names);
    QCOMPARE(modRealm::ReadCharacterList(message), names);
}

ZARVO_TEST(tst_CharacterList)
#include "tst_CharacterList.moc"
