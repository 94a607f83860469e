// The game and arranged-team messages byte for byte, and their readers on short or odd input.
#include "TestRegistry.h"

#include "bnet/GameMessages.h"

#include <QTest>

using namespace modBnet;

namespace {

// The builders and readers are called directly, without a window or a socket. Builder results are
// compared with bytes written out by hand, mostly as bodies without the four-byte header, while
// the readers get whole messages made by Message. A function ending in _data fills the table whose
// rows the test of the same name runs through one by one. Input too short for a status or an
// invitation gives an empty optional, whereas a list of names keeps whatever arrived. Hex relies
// on fromHex skipping spaces, so the expected bytes can be grouped by field.
QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// A Battle.net message: header with its real length, then the body.
QByteArray Message(quint8 id, const QByteArray& body)
{
    // The length counts the header too and goes out low byte first: a body of 18 bytes gives 22,
    // sent as 16 00.
    const int length = int(body.size()) + 4;
    // The chain starts from a QByteArray so that each + appends a byte; two chars added together
    // would make an int.
    return QByteArray(1, char(0xFF)) + char(id) + char(length & 0xFF) + char(length >> 8) + body;
}

} // namespace

using Names = QList<QByteArray>;

class GameMessagesTest : public QObject {
    Q_OBJECT
private slots:
    void gameCreation_data()
    {
        QTest::addColumn<QByteArray>("account");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("map");
        QTest::addColumn<QByteArray>("speed");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("body");
        // These 20 bytes do not depend on the arguments. Even the 09 is not the type, since the
        // row with type 2 expects it as well.
        const QByteArray fixed = Hex("00000000 00000000 0900 0100 1f000000 00000000");
        // In the comma list the speed is the value after 12 and the type the one after the next 4,
        // so speed 4 and type 9 read 12,4,4,9,2. The length 15 keeps the zeros inside the literal:
        // 10 + 1 + 3 + 1.
        QTest::newRow("ladder at speed 4")
            << QByteArray("Zed") << QByteArray("Zed's game") << QByteArray("Zed")
            << QByteArray("Challenger") << QByteArray("4") << QByteArray("9")
            << fixed + QByteArray("Zed's game\0Zed\0", 15) +
                   ",34,12,4,4,9,2,ebe6d08d,,,Zed\rChallenger\r" + Hex("00");
        // Empty texts still leave their separators: two zeros before the comma list and two
        // carriage returns at its end.
        QTest::newRow("every text empty")
            << QByteArray() << QByteArray() << QByteArray() << QByteArray() << QByteArray("0")
            << QByteArray("2")
            << fixed + Hex("0000") + ",34,12,0,4,2,2,ebe6d08d,,,\r\r" + Hex("00");
    }
    void gameCreation()
    {
        QFETCH(QByteArray, account);
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, map);
        QFETCH(QByteArray, speed);
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, body);
        QCOMPARE(BuildGameCreation(account, name, password, map, speed, type), body);
    }

    void typeCodesAndSpeedNames()
    {
        // The last two rows show that an empty or unknown text falls back to 2, the code for
        // Melee, and that the match is case-sensitive.
        const QList<std::pair<QByteArray, QByteArray>> codes = {{"Melee", "2"},
                                                                {"Free for All", "3"},
                                                                {"1 on 1", "4"},
                                                                {"Ladder", "9"},
                                                                {"Use Map Settings", "A"},
                                                                {"Top vs. Bottom", "F"},
                                                                {"", "2"},
                                                                {"ladder", "2"}};
        for (const auto& [text, code] : codes)
            QCOMPARE(GameTypeCode(text), code);
        // The index is the speed value, and 6 and 7 share the name Fastest.
        const QList<QByteArray> speeds = {"Slowest", "Slower", "Slow",    "Normal",
                                          "Fast",    "Faster", "Fastest", "Fastest"};
        for (int value = 0; value < speeds.size(); ++value)
            QCOMPARE(SpeedName(value), speeds[value]);
    }

    void smallRequests()
    {
        QCOMPARE(BuildGameJoin({}, {}), Hex("c5000000 00 00"));
        QCOMPARE(BuildGameJoin("Game", "pw"), Hex("c5000000") + QByteArray("Game\0pw\0", 8));
        QCOMPARE(BuildFileRequest(),
                 Hex("1c000000 00000000") + QByteArray("matchmaking-war3-enUS.dat") + Hex("00"));
        // One ticked name of four letters: 22 bytes once framed.
        QCOMPARE(Message(0x61, BuildInvitation({"Beta"})),
                 Hex("ff611600 01000000 60e40302 01000000 01") + "Beta" + Hex("00"));
        // 255 is the most that a one-byte count can hold. It sits at index 12, after three
        // four-byte fields, and each name takes two bytes, its letter and a zero, so the body is
        // 13 + 510 = 523 bytes.
        const QByteArray many = BuildInvitation(Names(255, "x"));
        // Both sides are cast because a plain char may be signed, and FF would then read as -1.
        QCOMPARE(quint8(many[12]), quint8(255));
        QCOMPARE(many.size(), 13 + 255 * 2);
    }

    void gameCreationStatus_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<bool>("hasStatus");
        QTest::addColumn<quint32>("status");
        QTest::newRow("created") << Message(0x1C, Hex("00000000")) << true << 0u;
        QTest::newRow("refused") << Message(0x1C, Hex("01000000")) << true << 1u;
        // The status is read low byte first and stays unsigned, and the two bytes after it are
        // ignored.
        QTest::newRow("high bit") << Message(0x1C, Hex("00000080 ffff")) << true << 0x80000000u;
        QTest::newRow("header only") << Message(0x1C, {}) << false << 0u;
        // One byte short must give no value at all, since a status of 0 would mean that the game
        // was created.
        QTest::newRow("three bytes") << Message(0x1C, Hex("000000")) << false << 0u;
    }
    void gameCreationStatus()
    {
        QFETCH(QByteArray, message);
        QFETCH(bool, hasStatus);
        QFETCH(quint32, status);
        const std::optional<quint32> read = GameCreationStatus(message);
        QCOMPARE(read.has_value(), hasStatus);
        // Reading an empty optional is undefined, and the 0 in those rows is only a filler.
        if (hasStatus)
            QCOMPARE(*read, status);
    }

    void invitableUsers_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Names>("names");
        // The literal is split after the count because A is a hex digit: written in one piece, the
        // escape would swallow it and become 2A. The length 12 is the count, then 6 and 5 bytes
        // for the names with their zeros.
        QTest::newRow("two names") << QByteArray("\x02"
                                                 "Alpha\0Beta\0",
                                                 12)
                                   << Names{"Alpha", "Beta"};
        QTest::newRow("more announced than sent") << QByteArray("\x05"
                                                                "Alpha\0",
                                                                7)
                                                  << Names{"Alpha"};
        // The count is an upper limit, so Beta is left unread.
        QTest::newRow("fewer announced than sent") << QByteArray("\x01"
                                                                 "Alpha\0Beta\0",
                                                                 12)
                                                   << Names{"Alpha"};
        // A name that runs into the end of the message without its zero is kept as far as it goes.
        QTest::newRow("last name cut by the end") << QByteArray("\x02"
                                                                "Alpha\0Be",
                                                                9)
                                                  << Names{"Alpha", "Be"};
        // An empty name does not end this list, unlike the channel list; the count and the end of
        // the data do.
        QTest::newRow("empty names count") << QByteArray("\x02\0\0", 3) << Names{"", ""};
        QTest::newRow("count zero") << QByteArray("\x00"
                                                  "Alpha\0",
                                                  7)
                                    << Names{};
        QTest::newRow("no count") << QByteArray() << Names{};
    }
    void invitableUsers()
    {
        QFETCH(QByteArray, body);
        QFETCH(Names, names);
        QCOMPARE(ReadInvitableUsers(Message(0x60, body)), names);
    }

    void invitation_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<Names>("names");
        // Eight bytes the reader passes over, not zero, so that reading from the wrong offset
        // would show in the result.
        const QByteArray skipped = Hex("11111111 22222222");
        QTest::newRow("address and port")
            << skipped + Hex("c0a80005 e017 02") + QByteArray("Alpha\0Beta\0", 11) << true
            << QByteArray("192.168.0.5") << 6112 << Names{"Alpha", "Beta"};
        // Held in a signed 16-bit value, this port would come out as -1.
        QTest::newRow("port above 32767") << skipped + Hex("7f000001 ffff 01") + "Solo" << true
                                          << QByteArray("127.0.0.1") << 65535 << Names{"Solo"};
        // A zero address is still a readable invitation, but its host is empty and not 0.0.0.0.
        QTest::newRow("all-zero address")
            << skipped + Hex("00000000 0000 00") << true << QByteArray() << 0 << Names{};
        QTest::newRow("count but no names") << skipped + Hex("0a000001 e017 03") << true
                                            << QByteArray("10.0.0.1") << 6112 << Names{};
        // Address and port are complete, yet without the count byte the whole invitation is
        // rejected: 14 bytes of body where 15 are needed.
        QTest::newRow("too short for its count")
            << skipped + Hex("c0a80005 e017") << false << QByteArray() << 0 << Names{};
        QTest::newRow("header only") << QByteArray() << false << QByteArray() << 0 << Names{};
    }
    void invitation()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, read);
        QFETCH(QByteArray, host);
        QFETCH(int, port);
        QFETCH(Names, names);
        const std::optional<ArrangedInvitation> got = ReadArrangedInvitation(Message(0x63, body));
        QCOMPARE(got.has_value(), read);
        if (!read)
            return;
        QCOMPARE(got->host, host);
        // The cast matches the int column, as QCOMPARE expects both sides to have the same type.
        QCOMPARE(int(got->port), port);
        QCOMPARE(got->names, names);
    }
};

ZARVO_TEST(GameMessagesTest)
#include "tst_GameMessages.moc"
