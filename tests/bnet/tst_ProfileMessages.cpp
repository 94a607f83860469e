// The bytes of the profile requests and the reading of the profile and channel-list replies.
#include "TestRegistry.h"

#include "bnet/ChannelListMessage.h"
#include "bnet/ProfileMessages.h"

#include <QTest>

namespace {

// Puts the header in front of a body: FF, the id and the length, low byte first. The length
// includes the header itself, so a body of 77 bytes gives 81, written as 51 00.
QByteArray Frame(quint8 id, const QByteArray& body)
{
    QByteArray frame("\xFF");
    frame += char(id);
    const qsizetype length = body.size() + 4;
    frame += char(length & 0xFF);
    frame += char(length >> 8);
    return frame + body;
}

// Takes a C string, so the text ends at its first zero byte. Z("") gives a single zero byte, which
// is how an empty value looks on the wire.
QByteArray Z(const char* text)
{
    return QByteArray(text) + '\0';
}

} // namespace

// Covers the conversion between profile data and message bytes without a window or a connection.
// The builders return only a body, which the tests wrap with Frame where the whole message
// matters; the readers take the complete message, header included. Line ends are converted by a
// separate pair of functions, so builder and reader pass values through as they are.
class ProfileMessagesTest : public QObject {
    Q_OBJECT
private slots:
    void readRequestForZedAtTick258()
    {
        const QByteArray frame = Frame(0x26, modBnet::BuildProfileRequest("Zed", 258));
        QCOMPARE(frame.size(), 81);
        // 258 is 0x0102 and so appears as 02 01 00 00; the frame length 81 is 0x51.
        QCOMPARE(frame, QByteArray::fromHex("ff265100"
                                            "01000000"
                                            "04000000"
                                            "02010000") +
                            Z("Zed") + Z("Profile\\Sex") + Z("Profile\\Age") +
                            Z("Profile\\Location") + Z("Profile\\Description"));
    }

    void writeCarriesAccountLowerCaseKeysAndValuesInOrder()
    {
        // The location already has CR LF and the description has bytes above 7F. Both must come
        // out unchanged, since the builder converts neither line ends nor characters.
        const modBnet::ProfileValues values{"m", "15", "Lisbon\r\nwww", "\xE9t\xE9"};
        QCOMPARE(modBnet::BuildProfileWrite("Zed", values),
                 QByteArray::fromHex("01000000"
                                     "04000000") +
                     Z("Zed") + Z("profile\\sex") + Z("profile\\age") + Z("profile\\location") +
                     Z("profile\\description") + Z("m") + Z("15") + Z("Lisbon\r\nwww") +
                     Z("\xE9t\xE9"));
    }

    void readReply_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<bool>("hasValues");
        QTest::addColumn<quint32>("number");
        QTest::addColumn<QByteArrayList>("values"); // sex, age, location, description

        // The _qba literal keeps the zero bytes, where a plain C string would end after 01. The
        // bytes 2A 01 00 00 are 0x012A, the 298 expected below.
        const QByteArray head = QByteArray::fromHex("0100000004000000") + "\x2A\x01\x00\x00"_qba;
        QTest::newRow("four values") << Frame(0x26, head + Z("m") + Z("") + Z("Here") + Z("Me"))
                                     << true << 298u << QByteArrayList{"m", "", "Here", "Me"};
        // Values missing at the end are read as empty and do not make the reply invalid.
        QTest::newRow("fewer than four") << Frame(0x26, head + Z("f") + Z("21")) << true << 298u
                                         << QByteArrayList{"f", "21", "", ""};
        // The end of the message also ends the last value, so a missing terminator loses no text.
        QTest::newRow("last without its zero byte")
            << Frame(0x26, head + Z("") + Z("") + Z("") + "ends here") << true << 298u
            << QByteArrayList{"", "", "", "ends here"};
        QTest::newRow("high bytes kept") << Frame(0x26, head + Z("\x80\xFF")) << true << 298u
                                         << QByteArrayList{"\x80\xFF", "", "", ""};
        // The message does contain the number 298, but without any value behind it the reader
        // reports 0 and HasValues false. Callers should test HasValues before they use the number.
        QTest::newRow("nothing after the request number")
            << Frame(0x26, head) << false << 0u << QByteArrayList{"", "", "", ""};
        QTest::newRow("shorter than the request number")
            << Frame(0x26, QByteArray::fromHex("01000000")) << false << 0u
            << QByteArrayList{"", "", "", ""};
        // Four bytes are a complete header with no body; the reader must not look for the number
        // behind them.
        QTest::newRow("header only")
            << QByteArray::fromHex("ff260400") << false << 0u << QByteArrayList{"", "", "", ""};
    }
    void readReply()
    {
        QFETCH(QByteArray, message);
        QFETCH(bool, hasValues);
        QFETCH(quint32, number);
        QFETCH(QByteArrayList, values);
        const modBnet::ProfileReply reply = modBnet::ReadProfileReply(message);
        QCOMPARE(reply.HasValues, hasValues);
        QCOMPARE(reply.RequestNumber, number);
        QCOMPARE(reply.Values.Sex, values[0]);
        QCOMPARE(reply.Values.Age, values[1]);
        QCOMPARE(reply.Values.Location, values[2]);
        QCOMPARE(reply.Values.Description, values[3]);
    }

    void lineEnds_data()
    {
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<QByteArray>("box");
        QTest::addColumn<QByteArray>("backOnTheWire");
        QTest::newRow("crlf") << "a\r\nb"_qba
                              << "a\nb"_qba
                              << "a\r\nb"_qba;
        // The way back does not restore the original: whatever line end came in, a newline goes
        // out as CR LF.
        QTest::newRow("lone lf") << "a\nb"_qba
                                 << "a\nb"_qba
                                 << "a\r\nb"_qba;
        QTest::newRow("lone cr") << "a\rb\r"_qba
                                 << "a\nb\n"_qba
                                 << "a\r\nb\r\n"_qba;
        // The first CR counts as a line end by itself and the second forms one together with the
        // LF, so two newlines result, not one or three.
        QTest::newRow("cr cr lf") << "a\r\r\nb"_qba
                                  << "a\n\nb"_qba
                                  << "a\r\n\r\nb"_qba;
        QTest::newRow("none") << "plain"_qba
                              << "plain"_qba
                              << "plain"_qba;
    }
    void lineEnds()
    {
        QFETCH(QByteArray, wire);
        QFETCH(QByteArray, box);
        QFETCH(QByteArray, backOnTheWire);
        QCOMPARE(modBnet::FromWireLineEnds(wire), box);
        // Starts from the box text, not from the wire text, as an edited profile would.
        QCOMPARE(modBnet::ToWireLineEnds(box), backOnTheWire);
    }

    void channelList_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArrayList>("names");
        QTest::newRow("usual empty end")
            << Frame(0x0B, "Alpha\0Beta\0\0"_qba) << QByteArrayList{"Alpha", "Beta"};
        // Split at its zero bytes, this body gives "Alpha", "Beta" and an empty rest. The last two
        // pieces are dropped, so Beta is lost. The usual body has one more zero byte, which gives
        // four pieces and leaves both names.
        QTest::newRow("one zero byte at the end")
            << Frame(0x0B, "Alpha\0Beta\0"_qba) << QByteArrayList{"Alpha"};
        // An empty name does not end the list; only the pieces at the end of the body are dropped.
        QTest::newRow("empty names inside kept")
            << Frame(0x0B, "A\0\0B\0\0"_qba) << QByteArrayList{"A", "", "B"};
        QTest::newRow("only the end") << Frame(0x0B, "\0"_qba) << QByteArrayList{};
        // The single piece is not followed by a zero byte and so does not count as a name.
        QTest::newRow("one name without terminator")
            << Frame(0x0B, "Alpha"_qba) << QByteArrayList{};
        QTest::newRow("empty body") << QByteArray::fromHex("ff0b0400") << QByteArrayList{};
        // Two bytes are less than a header, so the reader has to check the size before it skips
        // four bytes.
        QTest::newRow("short header") << QByteArray::fromHex("ff0b") << QByteArrayList{};
    }
    void channelList()
    {
        QFETCH(QByteArray, message);
        QFETCH(QByteArrayList, names);
        QCOMPARE(modBnet::ReadChannelList(message), names);
    }
};

ZARVO_TEST(ProfileMessagesTest)
#include "tst_ProfileMessages.moc"
