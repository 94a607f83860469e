// Tests the console's telnet negotiation answers, its character sets and the per-address pauses
// after wrong passwords, each without a socket.
#include "TestRegistry.h"
#include "telnet/GuessPauses.h"
#include "telnet/TelnetSession.h"
#include "telnet/TelnetText.h"

#include <QTest>

using telnet::Charset;
using telnet::GuessPauses;
using telnet::TelnetSession;
using Outcome = telnet::TelnetSession::Outcome;
using Bytes = QList<QByteArray>;

namespace {

// Needed for rows with a NUL: B("\r\0") is two bytes, whereas a QByteArray made from the plain
// literal would hold only the CR.
template <qsizetype N> QByteArray B(const char (&text)[N])
{
    return QByteArray(text, N - 1);
}

// Feeds the reads to a session awaiting the password "pw"; everything it owes the client.
QByteArray RepliesTo(TelnetSession& session, const Bytes& reads)
{
    QByteArray replies;
    for (const QByteArray& read : reads) {
        session.Receive(read);
        // Process stops once at the password, so it is called again to deal with what follows in
        // the same read. Any other outcome, a rejection included, ends the loop.
        while (session.Process("pw") == Outcome::Accepted) {
        }
        // The replies to all reads are joined, so a row checks their order but not which read
        // caused which. The offer made by Begin is not among them, as Begin returns it directly.
        replies += session.TakeReplies();
    }
    return replies;
}

// The first pause and the longest one, in milliseconds.
const GuessPauses::Lengths Lengths{1000, 60000};

} // namespace

// The tables spell telnet commands as bytes: 0xff opens a command, and 0xfb, 0xfc, 0xfd and 0xfe
// are WILL, WONT, DO and DONT, each followed by an option. Option 1 is echo, 3 suppress go-ahead
// and 6 the timing mark.
class TelnetProtocolTest : public QObject {
    Q_OBJECT
private slots:
    void firstBytesOfferTheEcho()
    {
        TelnetSession session;
        // WILL ECHO: a client that agrees stops drawing what is typed, which keeps the password
        // off its screen.
        QCOMPARE(session.Begin(), B("\xff\xfb\x01"));
        // Every client starts afresh, offered the echo again.
        QCOMPARE(RepliesTo(session, {B("\xff\xfd\x01")}), QByteArray());
        QCOMPARE(session.Begin(), B("\xff\xfb\x01"));
    }

    // The rule behind most rows: a request that changes an option's state is answered, and one
    // that only confirms the state is not. Without that, two sides could go on answering each
    // other for ever.
    void answersNegotiation_data()
    {
        QTest::addColumn<Bytes>("reads");
        QTest::addColumn<QByteArray>("replies");
        QTest::addColumn<Bytes>("queued");

        // Ctrl-C in a telnet program: the mark is answered, the interrupt does nothing.
        QTest::newRow("interrupt and timing mark")
            << Bytes{B("\xff\xf4\xff\xfd\x06")} << B("\xff\xfb\x06") << Bytes{};
        // A timing mark has no lasting state, so each DO gets its own WILL. The DONT between them
        // gets nothing.
        QTest::newRow("each timing mark answered")
            << Bytes{B("\xff\xfd\x06"), B("\xff\xfe\x06\xff\xfd\x06")}
            << B("\xff\xfb\x06\xff\xfb\x06") << Bytes{};
        QTest::newRow("command split over reads")
            << Bytes{B("\xff"), B("\xfd"), B("\x06")} << B("\xff\xfb\x06") << Bytes{};
        // The DO accepts the offer made by Begin and needs no answer. The DONT then changes the
        // state, so it is confirmed with WONT.
        QTest::newRow("our echo taken, then ended by the client")
            << Bytes{B("\xff\xfd\x01\xff\xfe\x01")} << B("\xff\xfc\x01") << Bytes{};
        QTest::newRow("echo refused at once")
            << Bytes{B("\xff\xfe\x01")} << QByteArray() << Bytes{};
        // The two directions are agreed separately: the first DO brings WILL, the first WILL
        // brings DO, and the repeats are silent.
        QTest::newRow("suppress go-ahead agreed once")
            << Bytes{B("\xff\xfd\x03\xff\xfd\x03\xff\xfb\x03\xff\xfb\x03")}
            << B("\xff\xfb\x03\xff\xfd\x03") << Bytes{};
        // Both directions are switched on, then off, with one answer for each change. The last
        // DONT finds the option already off and gets none.
        QTest::newRow("suppress go-ahead ended both ways")
            << Bytes{B("\xff\xfd\x03\xff\xfb\x03"), B("\xff\xfe\x03\xff\xfc\x03\xff\xfe\x03")}
            << B("\xff\xfb\x03\xff\xfd\x03\xff\xfc\x03\xff\xfe\x03") << Bytes{};
        // What telnet HOST -PORT asks first.
        QTest::newRow("a negotiating client's opening")
            << Bytes{B("\xff\xfd\x03\xff\xfb\x18\xff\xfb\x1f\xff\xfb\x20\xff\xfb\x21\xff\xfb\x22"
                       "\xff\xfb\x27\xff\xfd\x05")}
            << B("\xff\xfb\x03\xff\xfe\x18\xff\xfe\x1f\xff\xfe\x20\xff\xfe\x21\xff\xfe\x22"
                 "\xff\xfe\x27\xff\xfc\x05")
            << Bytes{};
        // Only the console may echo. A client that echoed would send back the text it is given, so
        // its offer is refused with DONT.
        QTest::newRow("client offers to echo")
            << Bytes{B("\xff\xfb\x01")} << B("\xff\xfe\x01") << Bytes{};
        QTest::newRow("refusals to what is off")
            << Bytes{B("\xff\xfc\x18\xff\xfe\x1f")} << QByteArray() << Bytes{};
        // A refusal leaves the option off, so the same request is a new one each time and is
        // refused again, unlike a repeated request for something already agreed.
        QTest::newRow("each request answered once") << Bytes{B("\xff\xfd\x1f"), B("\xff\xfd\x1f")}
                                                    << B("\xff\xfc\x1f\xff\xfc\x1f") << Bytes{};
        // The doubled 0xff is a payload byte, so the 0xfd 0x06 after it is payload too and not a
        // request for a timing mark.
        QTest::newRow("no answer inside a subnegotiation")
            << Bytes{B("\xff\xfa\x18\x00\xff\xff\xfd\x06\xff\xf0")} << QByteArray() << Bytes{};
        QTest::newRow("are you there, before the password")
            << Bytes{B("\xff\xf6")} << QByteArray() << Bytes{};
        // The password line: earlier answers, then the end of the echo, then later ones.
        QTest::newRow("password ends the echo, in order")
            << Bytes{B("\xff\xfd\x01\xff\xfd\x06pw\r\n\xff\xfd\x06")}
            << B("\xff\xfb\x06\xff\xfc\x01\xff\xfb\x06") << Bytes{};
        // telnet's "mode character" after the password: the console takes the echo on.
        QTest::newRow("echo asked again after the password")
            << Bytes{B("\xff\xfd\x01pw\r\n"), B("\xff\xfe\x01\xff\xfd\x01"), B("\xff\xfd\x01")}
            << B("\xff\xfc\x01\xff\xfb\x01") << Bytes{};
        // This client never answered the first offer, so its late DO may be the answer to that
        // offer, crossing the WONT on the way. It is left unanswered. In the row above, a DONT
        // came first, which makes the DO after it a fresh request.
        QTest::newRow("silent client still told the echo ends")
            << Bytes{B("pw\r\n"), B("\xff\xfd\x01")} << B("\xff\xfc\x01") << Bytes{};
        // The question arrives in the middle of a word: the answer goes out and the line still
        // comes through as "abc". Before the password the same question gets no answer.
        QTest::newRow("are you there, after the password")
            << Bytes{B("pw\r\nab\xff\xf6"
                       "c\r\n")}
            << B("\xff\xfc\x01[Yes]\r\n") << Bytes{"abc"};
        // None of these commands has an option byte, so the characters between them stay text and
        // join up as "hi!".
        QTest::newRow("interrupt, abort output, break and the rest do nothing else")
            << Bytes{B("pw\r\nh\xff\xf4i\xff\xf5\xff\xf3\xff\xf1\xff\xf2\xff\xf9!\r\n")}
            << B("\xff\xfc\x01") << Bytes{"hi!"};
    }

    void answersNegotiation()
    {
        QFETCH(Bytes, reads);
        QFETCH(QByteArray, replies);
        QFETCH(Bytes, queued);
        TelnetSession session;
        // The echo offer that Begin returns is not compared here; the expected replies start with
        // the first answer to the client.
        session.Begin();
        QCOMPARE(RepliesTo(session, reads), replies);
        Bytes lines;
        while (session.HasQueued())
            lines.append(session.TakeQueued());
        QCOMPARE(lines, queued);
    }

    // After the password a client in character mode sees what it types drawn by the console,
    // so that the screen shows what is said; any other client echoes itself.
    void echoesInCharacterMode_data()
    {
        QTest::addColumn<bool>("utf8");
        QTest::addColumn<Bytes>("reads");
        QTest::addColumn<QByteArray>("replies");
        QTest::addColumn<Bytes>("queued");

        // telnet -- HOST -PORT: DO SGA at once, then DO ECHO for the console's offer.
        const QByteArray opening = B("\xff\xfd\x03\xff\xfd\x01");
        // Only suppress go-ahead is answered; the DO ECHO merely accepts the offer. With both
        // agreed the client is in character mode, and the password line is not followed by the
        // WONT ECHO that the line mode row shows.
        const QByteArray agreed = B("\xff\xfb\x03");
        // Each erased character is drawn as backspace, blank, backspace. "helo" loses two
        // characters, "he" is left, and "llo world" completes it. The CR NUL of the client is
        // drawn as CR LF.
        QTest::newRow("typo mended with Backspace")
            << false
            << Bytes{opening, "p", "w", B("\r\0"), "helo", "\x7f", "\x7f", "llo world", B("\r\0")}
            << agreed + "helo\b \b\b \bllo world\r\n"
            << Bytes{"hello world"};
        // The tab is drawn as the blank it becomes, and Ctrl-U wipes three characters with three
        // erasures. The empty line is drawn but not queued. A typed 0xff is doubled on its way
        // out, as telnet demands, yet queued as one byte.
        QTest::newRow("tab, Ctrl-U, empty line, IAC")
            << false
            << Bytes{opening + "pw\r\n", "a\tb\x15", "\r\n",
                     B("c\xff\xff"
                       "d\r\n")}
            << agreed + "a b\b \b\b \b\b \b\r\n" +
                   B("c\xff\xff"
                     "d\r\n")
            << Bytes{B("c\xff"
                       "d")};
        // The e acute is two bytes but one character on the screen, so one backspace removes both
        // bytes and draws a single erasure.
        QTest::newRow("utf-8 character erased whole")
            << true << Bytes{opening + "pw\r\n", "caf\xc3\xa9\b\x65\r\n"}
            << agreed + "caf\xc3\xa9\b \be\r\n"
            << Bytes{"cafe"};
        // Echo is agreed but suppress go-ahead is not, so this is not character mode: the console
        // ends its echo at the password and draws nothing of "hi".
        QTest::newRow("line mode: the client echoes")
            << false << Bytes{B("\xff\xfd\x01pw\r\n"), "hi\r\n"} << B("\xff\xfc\x01")
            << Bytes{"hi"};
        // Switching modes while logged on takes effect at once: "ab" is typed with both options
        // off and not drawn, "c" after both are back on and drawn. The lone CR is still drawn as
        // CR LF.
        QTest::newRow("mode line, then mode character")
            << false
            << Bytes{opening + "pw\r\n", B("\xff\xfe\x03\xff\xfe\x01"), "ab\r\n",
                     B("\xff\xfd\x03\xff\xfd\x01"), "c\r"}
            << agreed + B("\xff\xfc\x03\xff\xfc\x01\xff\xfb\x03\xff\xfb\x01") + "c\r\n"
            << Bytes{"ab", "c"};
        // The password itself is never drawn.
        QTest::newRow("password not echoed")
            << false << Bytes{opening, "p", "w", "\r"} << agreed << Bytes{};
    }
    void echoesInCharacterMode()
    {
        QFETCH(bool, utf8);
        QFETCH(Bytes, reads);
        QFETCH(QByteArray, replies);
        QFETCH(Bytes, queued);
        TelnetSession session;
        // The charset decides how many bytes one erasure takes away, so it is set before any
        // typing arrives.
        session.SetCharset(utf8 ? Charset::Utf8 : Charset::Windows1252);
        session.Begin();
        QCOMPARE(RepliesTo(session, reads), replies);
        Bytes lines;
        while (session.HasQueued())
            lines.append(session.TakeQueued());
        QCOMPARE(lines, queued);
    }

    void charsetNames_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("charset"); // -1: not a name the console knows
        // An empty name selects Windows-1252 and is not treated as unknown.
        QTest::newRow("empty") << QByteArray() << int(Charset::Windows1252);
        QTest::newRow("windows-1252") << QByteArray("windows-1252") << int(Charset::Windows1252);
        QTest::newRow("utf-8") << QByteArray("utf-8") << int(Charset::Utf8);
        QTest::newRow("letter case and blanks") << QByteArray(" UTF-8 ") << int(Charset::Utf8);
        QTest::newRow("no hyphen") << QByteArray("utf8") << -1;
        QTest::newRow("another code page") << QByteArray("iso-8859-1") << -1;
    }

    void charsetNames()
    {
        QFETCH(QByteArray, name);
        QFETCH(int, charset);
        const std::optional<Charset> named = telnet::CharsetNamed(name);
        // A charset of -1 means that no value is expected. The value itself is compared only if
        // there is one, since an empty optional must not be dereferenced.
        QCOMPARE(named.has_value(), charset >= 0);
        if (named)
            QCOMPARE(int(*named), charset);
    }

    void textToTheClient_data()
    {
        QTest::addColumn<QByteArray>("chat");
        QTest::addColumn<QByteArray>("windows1252");
        QTest::addColumn<QByteArray>("utf8");
        QTest::newRow("ASCII") << QByteArray("<Ann> hi") << QByteArray("<Ann> hi")
                               << QByteArray("<Ann> hi");
        // The chat text is in Windows-1252, where 0x80 is the euro sign; in UTF-8 that takes three
        // bytes. The 0xff is not doubled here, so ToClient leaves telnet's escaping to its caller.
        QTest::newRow("e acute, euro, y diaeresis")
            << B("\xe9\x80\xff") << B("\xe9\x80\xff") << B("\xc3\xa9\xe2\x82\xac\xc3\xbf");
        // A control sequence introducer on an 8-bit terminal, a letter in the code page.
        QTest::newRow("single right angle quote") << B("\x9b") << B("\x9b") << B("\xe2\x80\xba");
        // These five bytes have no character in Windows-1252, so each becomes a blank in either
        // charset.
        QTest::newRow("C1 controls") << B("a\x81\x8d\x8f\x90\x9d"
                                          "b")
                                     << QByteArray("a     b") << QByteArray("a     b");
        // Every control byte is replaced by one blank, so the length stays the same. Losing the
        // ESC leaves "[2J" as harmless-looking text instead of an order to clear the screen.
        QTest::newRow("C0 controls and DEL, tab kept")
            << B("\x1b[2J\x07\r\n\x7f\t.") << QByteArray(" [2J    \t.")
            << QByteArray(" [2J    \t.");
    }

    void textToTheClient()
    {
        QFETCH(QByteArray, chat);
        QFETCH(QByteArray, windows1252);
        QFETCH(QByteArray, utf8);
        // Blanking comes before the conversion because it judges Windows-1252 bytes. Done
        // afterwards, it would damage UTF-8: 0xc1 becomes 0xc3 0x81, and 0x81 is one of the bytes
        // that are blanked.
        const QByteArray blanked = telnet::Blanked(chat);
        QCOMPARE(telnet::ToClient(blanked, Charset::Windows1252), windows1252);
        QCOMPARE(telnet::ToClient(blanked, Charset::Utf8), utf8);
    }

    void textFromTheClient_data()
    {
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<QByteArray>("windows1252");
        QTest::addColumn<QByteArray>("utf8");
        QTest::newRow("ASCII") << QByteArray("hello") << QByteArray("hello") << QByteArray("hello");
        // For a Windows-1252 client the bytes pass unchanged even if they happen to form UTF-8.
        // For a UTF-8 client they shrink to one byte per character.
        QTest::newRow("UTF-8 letters")
            << B("caf\xc3\xa9 \xe2\x82\xac") << B("caf\xc3\xa9 \xe2\x82\xac") << B("caf\xe9 \x80");
        // One question mark stands for each character, not for each byte: three bytes give the
        // first, four the second.
        QTest::newRow("not in the code page")
            << B("\xe4\xb8\x80 \xf0\x9f\x98\x80") << B("\xe4\xb8\x80 \xf0\x9f\x98\x80")
            << QByteArray("? ?");
        // In UTF-8, 0xe9 opens a three-byte character. Nothing follows it here, so it becomes a
        // question mark.
        QTest::newRow("not UTF-8") << B("caf\xe9") << B("caf\xe9") << QByteArray("caf?");
    }

    void textFromTheClient()
    {
        QFETCH(QByteArray, typed);
        QFETCH(QByteArray, windows1252);
        QFETCH(QByteArray, utf8);
        QCOMPARE(telnet::FromClient(typed, Charset::Windows1252), windows1252);
        QCOMPARE(telnet::FromClient(typed, Charset::Utf8), utf8);
    }

    void utf8PasswordAndLines()
    {
        TelnetSession session;
        session.SetCharset(Charset::Utf8);
        session.Begin();
        session.Receive(B("p\xc3\xa9\r\n\xe2\x82\xac 5\r\n"));
        // The password is given in Windows-1252 while the client types UTF-8, so the typed line
        // has to be converted before the comparison: 0xc3 0xa9 must match 0xe9.
        QCOMPARE(session.Process(B("p\xe9")), Outcome::Accepted);
        QCOMPARE(session.Process(B("p\xe9")), Outcome::Done);
        QCOMPARE(session.TakeQueued(), B("\x80 5"));
    }

    void pausesDoubleUpToTheLongest()
    {
        GuessPauses pauses;
        const QString guesser = QStringLiteral("203.0.113.9");
        QList<int> seen;
        qint64 now = 0;
        for (int i = 0; i < 8; ++i) {
            const int pause = pauses.Rejected(guesser, now, Lengths);
            seen.append(pause);
            // The pause covers its last millisecond but not its end: after a rejection at 0 with a
            // pause of 1000, 999 is still paused and 1000 is not.
            QVERIFY(pauses.Paused(guesser, now + pause - 1));
            QVERIFY(!pauses.Paused(guesser, now + pause));
            // The next guess comes the moment the pause is over. The count outlives the pause,
            // otherwise each one would be 1000 again.
            now += pause;
        }
        // Doubling 32000 gives 64000, which is over the limit, so the seventh pause and those
        // after it are 60000.
        QCOMPARE(seen, (QList<int>{1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000}));
        pauses.Accepted(guesser);
        QVERIFY(!pauses.Paused(guesser, now));
        // Back to the first length: a right password wipes the count, not just the running pause.
        QCOMPARE(pauses.NextPauseMs(guesser, Lengths), 1000);
    }

    void pausesAreKeptPerAddress()
    {
        GuessPauses pauses;
        const QString stranger = QStringLiteral("127.0.0.2");
        const QString operatorAddress = QStringLiteral("127.0.0.3");
        // Rejections count even while a pause is running. Five of them reach 16000, so the next
        // would be 32000, as checked at the end.
        for (int i = 0; i < 5; ++i)
            pauses.Rejected(stranger, 0, Lengths);
        QVERIFY(pauses.Paused(stranger, 0));
        QVERIFY(!pauses.Paused(operatorAddress, 0));
        QCOMPARE(pauses.NextPauseMs(operatorAddress, Lengths), 1000);
        // Asking for the next pause does not count as a guess: the rejection after it still gets
        // 1000.
        QCOMPARE(pauses.Rejected(operatorAddress, 0, Lengths), 1000);
        QCOMPARE(pauses.NextPauseMs(stranger, Lengths), 32000);
    }

    void tableKeepsTheNewestAddresses()
    {
        GuessPauses pauses;
        // Gives each index its own address; 300, for example, becomes 10.0.1.44.
        const auto address = [](int i) {
            return QStringLiteral("10.0.%1.%2").arg(i / 256).arg(i % 256);
        };
        for (int i = 0; i < GuessPauses::Capacity; ++i)
            pauses.Rejected(address(i), 0, Lengths);
        // The first guesser guesses again: it becomes the newest, so the second makes room.
        pauses.Rejected(address(0), 0, Lengths);
        // The table is full, so each of these ten pushes out the address whose last rejection is
        // oldest. Address 0 was just renewed, which makes 1 to 10 the ones to go.
        for (int i = GuessPauses::Capacity; i < GuessPauses::Capacity + 10; ++i)
            pauses.Rejected(address(i), 0, Lengths);
        QCOMPARE(pauses.Size(), GuessPauses::Capacity);
        QVERIFY(pauses.Paused(address(0), 0));
        // Two rejections are remembered, 1000 and 2000, so the next pause is 4000; a forgotten
        // address would start at 1000.
        QCOMPARE(pauses.NextPauseMs(address(0), Lengths), 4000);
        // At time 0 their pauses would still be running, so not being paused shows that they were
        // dropped from the table.
        for (int i = 1; i <= 10; ++i)
            QVERIFY(!pauses.Paused(address(i), 0));
        // The oldest address left, just past the ten that were dropped.
        QVERIFY(pauses.Paused(address(11), 0));
        QVERIFY(pauses.Paused(address(GuessPauses::Capacity + 9), 0));
    }
};

ZARVO_TEST(TelnetProtocolTest)
#include "tst_TelnetProtocol.moc"
