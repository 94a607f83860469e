// Tests line assembly over arbitrary read boundaries, the password check and the line queue.
#include "TestRegistry.h"
#include "telnet/TelnetLine.h"
#include "telnet/TelnetSession.h"

#include <QTest>

using telnet::TelnetLineAssembler;
using telnet::TelnetSession;
using Outcome = telnet::TelnetSession::Outcome;
using Bytes = QList<QByteArray>;

namespace {

// Feeds the reads in order; the completed lines, in order.
Bytes Assemble(TelnetLineAssembler& assembler, const Bytes& reads)
{
    Bytes lines;
    for (const QByteArray& read : reads) {
        for (const char c : read) {
            // Push takes one byte and tells whether it completed a line. The line is taken out
            // before the next byte goes in, since one read can complete several. The cast matters
            // where char is signed: 0xff would otherwise be -1 instead of 255.
            if (assembler.Push(quint8(c)))
                lines.append(assembler.TakeLine());
        }
    }
    return lines;
}

// A literal with its NUL bytes.
template <qsizetype N> QByteArray B(const char (&text)[N])
{
    // N counts the terminator that the compiler adds, so N - 1 drops it and keeps the NULs written
    // in the literal. B("a\r\0b\r\0") has six bytes; built from a plain pointer, the array would
    // stop at the first NUL and hold two.
    return QByteArray(text, N - 1);
}

} // namespace

// Each slot builds its own assembler or session, so no state passes from one test to the next. Qt
// Test runs a slot once for every row of the slot with the same name and the suffix _data.
class TelnetLineTest : public QObject {
    Q_OBJECT
private slots:
    // A row gives the reads as they arrive, the lines they complete and the text still waiting for
    // its end. How the bytes are cut into reads must not change the result, so several rows cut a
    // line end, a command or an escape sequence in two.
    void assemblesLines_data()
    {
        QTest::addColumn<Bytes>("reads");
        QTest::addColumn<Bytes>("lines");
        QTest::addColumn<QByteArray>("partial");

        QTest::newRow("one key per read")
            << Bytes{"h", "i", "\r", "\n"} << Bytes{"hi"} << QByteArray("");
        QTest::newRow("line mode") << Bytes{"hello\r\n"} << Bytes{"hello"} << QByteArray("");
        QTest::newRow("two lines and a half in one read")
            << Bytes{"a b\r\ncd\r\nef"} << Bytes{"a b", "cd"} << QByteArray("ef");
        QTest::newRow("CR NUL") << Bytes{B("a\r\0b\r\0")} << Bytes{"a", "b"} << QByteArray("");
        QTest::newRow("lone CR") << Bytes{"a\rb\r"} << Bytes{"a", "b"} << QByteArray("");
        QTest::newRow("lone LF") << Bytes{"a\nb\n"} << Bytes{"a", "b"} << QByteArray("");
        // The CR alone completes the line. The LF that opens the next read belongs to that same
        // end and must not turn up in "b".
        QTest::newRow("CR and LF in different reads")
            << Bytes{"a\r", "\nb\r", "\n"} << Bytes{"a", "b"} << QByteArray("");
        // The LF ends "a"; the CR after it ends an empty line, which yields nothing, so "b" is
        // left as the start of the next line.
        QTest::newRow("LF CR is two ends") << Bytes{"a\n\rb"} << Bytes{"a"} << QByteArray("b");
        QTest::newRow("empty lines are ignored")
            << Bytes{"\r\n", "\r\n\n\r", B("\0")} << Bytes{} << QByteArray("");
        // "abc" loses its c, gains a d, and two DELs leave "a". The e comes in the next read, so
        // erasing works on text kept from earlier reads.
        QTest::newRow("backspace and DEL erase")
            << Bytes{"abc\bd\x7f\x7f", "e\r\n"} << Bytes{"ae"} << QByteArray("");
        QTest::newRow("erasing an empty line")
            << Bytes{"\b\b\x7fx\n"} << Bytes{"x"} << QByteArray("");
        QTest::newRow("erased to nothing") << Bytes{"a\b\r\n"} << Bytes{} << QByteArray("");
        // The literal is cut in two because a hex escape takes in every hex digit that follows:
        // "\x02bc" would be read as a single escape.
        QTest::newRow("other controls dropped") << Bytes{B("a\x01\x02"
                                                           "bc\0d\r\n")}
                                                << Bytes{"abcd"} << QByteArray("");
        QTest::newRow("a tab is a blank")
            << Bytes{"tab\there\r\n"} << Bytes{"tab here"} << QByteArray("");
        // Only the line being typed is erased: "helo" goes although it came in an earlier read,
        // while "hello", already ended, stays.
        QTest::newRow("Ctrl-U erases the line")
            << Bytes{"helo\x15", "hello\r\nab\x15"} << Bytes{"hello"} << QByteArray("");
        QTest::newRow("arrow keys")
            << Bytes{"a\x1b[Db\x1b[C\x1b[A\r\n"} << Bytes{"ab"} << QByteArray("");
        // ESC O takes exactly one more byte, so P and A vanish and x and y stay. ESC [ runs on to
        // its final byte, here the tilde.
        QTest::newRow("function and keypad keys")
            << Bytes{"\x1bOPx\x1bOAy\x1b[15~z\n"} << Bytes{"xyz"} << QByteArray("");
        // The same letter can be text or the end of a sequence. The first q follows the final C
        // and is kept; the second follows a blank inside the sequence, is itself the final byte
        // and is dropped.
        QTest::newRow("parameters and intermediate bytes")
            << Bytes{"\x1b[1;5Cq\x1b[?25hr\x1b[0 qs\n"} << Bytes{"qrs"} << QByteArray("");
        // A second ESC starts a new sequence instead of ending the first one, otherwise "[A" would
        // land in the line.
        QTest::newRow("ESC and one byte, ESC ESC")
            << Bytes{"\x1bxa\x1b\x1b[Ab\n"} << Bytes{"ab"} << QByteArray("");
        QTest::newRow("sequences split over reads")
            << Bytes{"a\x1b", "[", "1;", "5", "Cb\x1bO", "Pc\x1b", "[", "A"} << Bytes{}
            << QByteArray("abc");
        // Telnet commands are taken out before escape sequences are followed. Without them the
        // bytes read ESC [ 1 ~, one whole sequence between a and b.
        QTest::newRow("negotiation inside a sequence")
            << Bytes{"a\x1b[\xff\xfd\x01", "1\xff\xf1~b\n"} << Bytes{"ab"} << QByteArray("");
        // The CR after ESC still ends "ab". Then the backspace inside ESC [ 1 erases the y of
        // "xy", z follows to make "xz", and the LF after ESC O ends that line.
        QTest::newRow("a control byte ends a sequence and counts")
            << Bytes{"ab\x1b\rxy\x1b[1\bz\x1bO\n"} << Bytes{"ab", "xz"} << QByteArray("");
        QTest::newRow("eight-bit text ends a sequence and is kept")
            << Bytes{"\x1b\xe9t\x1b[\xe9\n"} << Bytes{"\xe9t\xe9"} << QByteArray("");
        // ESC and [ are two bytes and the final A is one, so MaxEscape - 3 digits make a sequence
        // of exactly MaxEscape bytes, the longest still dropped whole.
        QTest::newRow("longest sequence still dropped")
            << Bytes{"\x1b[" + QByteArray(TelnetLineAssembler::MaxEscape - 3, '1') + "Az\n"}
            << Bytes{"z"} << QByteArray("");
        // The first MaxEscape bytes are dropped: ESC, [ and MaxEscape - 2 digits. Of the MaxEscape
        // + 8 digits sent, ten remain and become text, followed by "Az". A sequence without an end
        // thus can't swallow a client's typing for good.
        QTest::newRow("unended sequence gives way to text")
            << Bytes{"\x1b[" + QByteArray(TelnetLineAssembler::MaxEscape + 8, '1'), "Az\n"}
            << Bytes{QByteArray(10, '1') + "Az"} << QByteArray("");
        // Each command here is three bytes long, the last being the option. Option 0x22 is also
        // the code of a double quote, so an option byte that was not consumed would show up in the
        // line.
        QTest::newRow("negotiation")
            << Bytes{"\xff\xfb\x01\xff\xfd\x03\xff\xfe\x22\xff\xfc\x01hi\r\n"} << Bytes{"hi"}
            << QByteArray("");
        QTest::newRow("negotiation split over reads")
            << Bytes{"o", "\xff", "\xfd", "\x18", "k\n"} << Bytes{"ok"} << QByteArray("");
        // CR LF inside a subnegotiation is payload and ends no line; only 0xff 0xf0 closes it. The
        // literal is cut so that "ab" is not read as part of the escape before it.
        QTest::newRow("subnegotiation") << Bytes{B("\xff\xfa\x18\x00xterm\r\n\xff\xf0"
                                                   "ab\r\n")}
                                        << Bytes{"ab"} << QByteArray("");
        // The doubled 0xff is one payload byte and does not start a command. The real end, 0xff
        // 0xf0, is split over the two reads.
        QTest::newRow("escaped IAC inside a subnegotiation")
            << Bytes{B("\xff\xfa\x1f\xff\xff\x00P\xff"), "\xf0x\n"} << Bytes{"x"} << QByteArray("");
        QTest::newRow("escaped IAC is text") << Bytes{"a\xff\xff", "b\n"}
                                             << Bytes{"a\xff"
                                                      "b"}
                                             << QByteArray("");
        // These commands carry no option byte, so the b after the second one is text and must
        // survive.
        QTest::newRow("two-byte commands") << Bytes{"a\xff\xf1\xff\xf3"
                                                    "b\n"}
                                           << Bytes{"ab"} << QByteArray("");
        QTest::newRow("eight-bit text kept")
            << Bytes{"caf\xe9\n"} << Bytes{"caf\xe9"} << QByteArray("");
        QTest::newRow("no line end yet") << Bytes{"abc", "de"} << Bytes{} << QByteArray("abcde");
    }

    void assemblesLines()
    {
        QFETCH(Bytes, reads);
        QFETCH(Bytes, lines);
        QFETCH(QByteArray, partial);
        TelnetLineAssembler assembler;
        QCOMPARE(Assemble(assembler, reads), lines);
        // The leftover text is compared too, which tells bytes that were dropped from bytes that
        // merely wait for a line end.
        QCOMPARE(assembler.Partial(), partial);
    }

    void boundedLine()
    {
        TelnetLineAssembler assembler;
        const QByteArray flood(3 * TelnetLineAssembler::MaxLine, 'x');
        // Text past MaxLine is dropped, not cut into further lines: three times the bound without
        // a line end gives no line and keeps MaxLine bytes.
        QCOMPARE(Assemble(assembler, {flood}), Bytes{});
        QCOMPARE(assembler.Partial().size(), TelnetLineAssembler::MaxLine);
        // Erasing still works at the bound, and the line after it is whole.
        QCOMPARE(Assemble(assembler, {"\by\r\nnext\r\n"}),
                 (Bytes{QByteArray(TelnetLineAssembler::MaxLine - 1, 'x') + "y", "next"}));
    }

    void clearForgetsLineAndCommand()
    {
        TelnetLineAssembler assembler;
        // The two last bytes open a subnegotiation. Unless Clear forgets that as well as the text,
        // the "pw" below would be swallowed as payload.
        Assemble(assembler, {"abc\xff\xfa"});
        assembler.Clear();
        QCOMPARE(assembler.Partial(), QByteArray());
        QCOMPARE(Assemble(assembler, {"pw\r\n"}), Bytes{"pw"});
    }

    void constantTimeEquals_data()
    {
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<bool>("equal");
        QTest::newRow("same") << QByteArray("secret") << QByteArray("secret") << true;
        QTest::newRow("case differs") << QByteArray("Secret") << QByteArray("secret") << false;
        QTest::newRow("prefix") << QByteArray("sec") << QByteArray("secret") << false;
        QTest::newRow("longer") << QByteArray("secrets") << QByteArray("secret") << false;
        // Guards against a comparison that walks round the shorter text and forgets the lengths:
        // "abab" matches "ab" at every step.
        QTest::newRow("repeated password") << QByteArray("abab") << QByteArray("ab") << false;
        QTest::newRow("last byte differs") << QByteArray("secreT") << QByteArray("secret") << false;
        // Two empty texts count as different, so a console without a password lets nobody in.
        QTest::newRow("empty password") << QByteArray("") << QByteArray("") << false;
        QTest::newRow("text for an empty password") << QByteArray("x") << QByteArray("") << false;
    }

    void constantTimeEquals()
    {
        QFETCH(QByteArray, typed);
        QFETCH(QByteArray, password);
        QFETCH(bool, equal);
        QCOMPARE(telnet::ConstantTimeEquals(typed, password), equal);
    }

    void passwordThenLines()
    {
        TelnetSession session;
        session.Begin();
        // Key by key: nothing happens before the line ends.
        for (const char c : QByteArray("pw")) {
            // Receive only takes the bytes in; Process acts on them. It answers Done when the
            // input is used up without a verdict on the password.
            session.Receive(QByteArray(1, c));
            QCOMPARE(session.Process("pw"), Outcome::Done);
        }
        QVERIFY(session.AwaitingPassword());
        session.Receive("\r");
        QCOMPARE(session.Process("pw"), Outcome::Accepted);
        QVERIFY(session.LoggedOn());
        QVERIFY(!session.AwaitingPassword());
        QVERIFY(!session.HasQueued());
        // The LF of that CR LF, then a line-mode line.
        session.Receive("\nhello\r\n");
        QCOMPARE(session.Process("pw"), Outcome::Done);
        QCOMPARE(session.TakeQueued(), QByteArray("hello"));
        QVERIFY(!session.HasQueued());
    }

    void passwordAndLinesInOneRead()
    {
        TelnetSession session;
        session.Begin();
        session.Receive("pw\r\none\r\ntwo\n");
        QCOMPARE(session.Process("pw"), Outcome::Accepted);
        QVERIFY(!session.HasQueued());
        // Process returns as soon as the password is accepted and holds the rest of the read back.
        // The second call turns that rest into queued lines, so a caller has to call again after
        // Accepted.
        QCOMPARE(session.Process("pw"), Outcome::Done);
        QCOMPARE(session.TakeQueued(), QByteArray("one"));
        QCOMPARE(session.TakeQueued(), QByteArray("two"));
    }

    void rejectedPasswordQueuesNothing_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("password");
        // The right password on the second line is no help: the first wrong line settles the
        // outcome and the remaining input is thrown away.
        QTest::newRow("wrong") << QByteArray("guess\r\npw\r\nsay this\r\n") << QByteArray("pw");
        QTest::newRow("case") << QByteArray("PW\r\nsay this\r\n") << QByteArray("pw");
        QTest::newRow("empty password admits nobody")
            << QByteArray("\r\n\r\nx\r\nsay this\r\n") << QByteArray();
    }

    void rejectedPasswordQueuesNothing()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, password);
        TelnetSession session;
        session.Begin();
        session.Receive(input);
        QCOMPARE(session.Process(password), Outcome::Rejected);
        QVERIFY(!session.LoggedOn());
        // After a rejection the session neither awaits a password nor is logged on, so no further
        // guess is looked at until the next Begin.
        QVERIFY(!session.AwaitingPassword());
        QVERIFY(!session.HasInput());
        QVERIFY(!session.HasQueued());
        // Whatever comes after the rejection is not taken as lines either.
        session.Receive("more\r\n");
        QCOMPARE(session.Process(password), Outcome::Done);
        QVERIFY(!session.HasQueued());
    }

    void fullQueueHoldsTheRestBack()
    {
        TelnetSession session;
        session.Begin();
        const int total = TelnetSession::QueueCapacity + 10;
        QByteArray input = "pw\r\n";
        for (int i = 0; i < total; ++i)
            input += "line " + QByteArray::number(i) + "\r\n";
        session.Receive(input);
        QCOMPARE(session.Process("pw"), Outcome::Accepted);
        // The first call stops at the password; this one fills the queue and leaves the last ten
        // lines unread as input.
        QCOMPARE(session.Process("pw"), Outcome::Full);
        QCOMPARE(session.Queued(), TelnetSession::QueueCapacity);
        QVERIFY(session.HasInput());

        // Each line taken out lets exactly the next one in; all come once, in order.
        Bytes said;
        while (session.HasQueued()) {
            said.append(session.TakeQueued());
            // With one place free, Process queues one line and stops again. Once the input is used
            // up, the loop just empties the queue.
            if (session.HasInput())
                session.Process("pw");
            QVERIFY(session.Queued() <= TelnetSession::QueueCapacity);
        }
        QCOMPARE(said.size(), total);
        for (int i = 0; i < total; ++i)
            QCOMPARE(said[i], "line " + QByteArray::number(i));
    }

    void beginAndEndForgetTheLastClient()
    {
        TelnetSession session;
        session.Begin();
        // No line end, so this stays a partial line. If End left it there, the next client's "pw"
        // would be appended to it and rejected.
        session.Receive("half a pass");
        QCOMPARE(session.Process("pw"), Outcome::Done);
        session.End();
        QCOMPARE(session.Line().Partial(), QByteArray());
        session.Begin();
        session.Receive("pw\r\n");
        QCOMPARE(session.Process("pw"), Outcome::Accepted);

        // A logged-on client's typing and queue are gone at the next Begin.
        session.Receive("queued\r\nhalf");
        session.Process("pw");
        session.Begin();
        QVERIFY(!session.HasQueued());
        QVERIFY(!session.LoggedOn());
        QCOMPARE(session.HeldBytes(), qsizetype(0));
    }

    void nothingBeforeBegin()
    {
        TelnetSession session;
        // The right password sent before Begin neither logs on nor is judged, and the line after
        // it is not queued.
        session.Receive("pw\r\nhello\r\n");
        QCOMPARE(session.Process("pw"), Outcome::Done);
        QVERIFY(!session.LoggedOn());
        QVERIFY(!session.HasQueued());
    }
};

// The moc output is included after this line because a class with Q_OBJECT is defined in a source
// file, not in a header.
ZARVO_TEST(TelnetLineTest)
#include "tst_TelnetLine.moc"
