// The chat-log writers, read back from the RTB's document: text, colours, line ends, caret.
#include "AppFixture.h"
#include "TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

using namespace apptest;

class ChatLogTest : public QObject {
    Q_OBJECT

private slots:
    void welcomeLinesInTheirColours();
    void writeChat_data();
    void writeChat();
    void writeChatPairsSideBySide();
    void lineBreakInsidePairsText();
    void coloursAreBlueGreenRed();
    void caretReturnsToTheEnd();
    void oneTurnIsOneEditBlock();
    void clearEmptiesTheLog();
};

void ChatLogTest::welcomeLinesInTheirColours()
{
    AppFixture app;
    const QList<Line> expected = {
        {{"Welcome to Zarvo version 23!", colour::Red}},
        {{"Developed by Quarn", colour::Red}},
        {{"Latest news on this version:", colour::Yellow}},
        {{"Realm support coming soon!", colour::Green}},
        {{"Warcraft III game support is somewhat done, if you have been invited, you can go to a "
          "mysterious game where nobody else is just by accepting the invitation!",
          colour::Green}},
        {{"Added Telnet!  It's not done but it's good for now!", colour::Green}},
        {},
    };
    QCOMPARE(app.LogLines(), expected);
}

void ChatLogTest::writeChat_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("logged");
    QTest::addColumn<QList<Line>>("lines");

    QTest::newRow("status line") << QByteArray("Disconnected") << QByteArray("Disconnected\r\n")
                                 << QList<Line>{{{"Disconnected", colour::Red}}, {}};
    QTest::newRow("CR LF joins two words")
        << QByteArray("two\r\nwords") << QByteArray("twowords\r\n")
        << QList<Line>{{{"twowords", colour::Red}}, {}};
    // A lone LF stays: shown as a break inside the line, then the line's own end follows.
    QTest::newRow("lone LF kept") << QByteArray("text\n") << QByteArray("text\n\r\n")
                                  << QList<Line>{{{"text", colour::Red},
                                                  {QString(QChar::LineSeparator), colour::Red}},
                                                 {}};
    QTest::newRow("lone CR kept") << QByteArray("a\rb") << QByteArray("a\rb\r\n")
                                  << QList<Line>{{{"a", colour::Red},
                                                  {QString(QChar::LineSeparator), colour::Red},
                                                  {"b", colour::Red}},
                                                 {}};
    // Removal is one pass: CR CR LF LF leaves one CR LF, which is then a line break.
    QTest::newRow("one removal pass")
        << QByteArray("x\r\r\n\ny") << QByteArray("x\r\ny\r\n")
        << QList<Line>{{{"x", colour::Red}}, {{"y", colour::Red}}, {}};
    QTest::newRow("code page bytes") << QByteArray("caf\xE9 \x80") << QByteArray("caf\xE9 \x80\r\n")
                                     << QList<Line>{{{QStringLiteral("café €"), colour::Red}}, {}};
}

void ChatLogTest::writeChat()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, logged);
    QFETCH(QList<Line>, lines);
    AppFixture app;
    app.main->ClearChat();

    app.main->WriteChat(text, colour::Red);

    QCOMPARE(app.LogBytes(), logged);
    QCOMPARE(app.LogLines(), lines);
    QCOMPARE(app.main->RTB->textCursor().position(),
             app.main->RTB->document()->characterCount() - 1);
}

void ChatLogTest::writeChatPairsSideBySide()
{
    AppFixture app;
    app.main->ClearChat();

    app.main->WriteChatPairs({{colour::Yellow, "<Someone> "}, {colour::Green, "hello there"}});
    // WriteChat's pieces also sit side by side, CR LF removed from each of the four texts.
    app.main->WriteChat("a\r\n1", colour::Blue, "b", colour::Cyan, "c\r\n", colour::Magenta, "d",
                        colour::White);
    app.main->WriteChat("only", colour::Red, "two", colour::Green);

    QCOMPARE(app.LogBytes(), QByteArray("<Someone> hello there\r\na1bcd\r\nonlytwo\r\n"));
    const QList<Line> expected = {
        {{"<Someone> ", colour::Yellow}, {"hello there", colour::Green}},
        {{"a1", colour::Blue}, {"b", colour::Cyan}, {"c", colour::Magenta}, {"d", colour::White}},
        {{"only", colour::Red}, {"two", colour::Green}},
        {},
    };
    QCOMPARE(app.LogLines(), expected);
}

void ChatLogTest::lineBreakInsidePairsText()
{
    AppFixture app;
    app.main->ClearChat();

    // Only WriteChat removes CR LF; here it stays a line break inside the line.
    app.main->WriteChatPairs({{colour::Red, "one\r\ntwo"}, {colour::Green, " three"}});

    QCOMPARE(app.LogBytes(), QByteArray("one\r\ntwo three\r\n"));
    const QList<Line> expected = {
        {{"one", colour::Red}},
        {{"two", colour::Red}, {" three", colour::Green}},
        {},
    };
    QCOMPARE(app.LogLines(), expected);
}

void ChatLogTest::coloursAreBlueGreenRed()
{
    AppFixture app;
    app.main->ClearChat();

    app.main->WriteChatPairs({{colour::PureRed, "r"}, {colour::PureBlue, "b"}, {0, "black"}});

    const QTextBlock block = app.main->RTB->document()->begin();
    QList<QColor> colours;
    for (auto it = block.begin(); !it.atEnd(); ++it)
        colours.append(it.fragment().charFormat().foreground().color());
    QCOMPARE(colours, (QList<QColor>{QColor(255, 0, 0), QColor(0, 0, 255), QColor(0, 0, 0)}));
}

void ChatLogTest::caretReturnsToTheEnd()
{
    AppFixture app;
    // The operator selects something near the top of the log.
    QTextCursor selection(app.main->RTB->document());
    selection.setPosition(2);
    selection.setPosition(6, QTextCursor::KeepAnchor);
    app.main->RTB->setTextCursor(selection);

    app.main->WriteChat("new line", colour::Yellow);
    app.main->WriteChat("and another", colour::Yellow);

    const QTextCursor caret = app.main->RTB->textCursor();
    QVERIFY(!caret.hasSelection());
    QCOMPARE(caret.position(), app.main->RTB->document()->characterCount() - 1);
    QVERIFY(app.LogBytes().endsWith("new line\r\nand another\r\n"));
}

void ChatLogTest::oneTurnIsOneEditBlock()
{
    AppFixture app;
    QCoreApplication::processEvents();
    QSignalSpy changes(app.main->RTB->document(), &QTextDocument::contentsChanged);

    for (int i = 0; i < 50; ++i)
        app.main->WriteChatPairs({{colour::Cyan, "<a> "}, {colour::LightGrey, "line"}});
    const QByteArray batched = app.LogBytes();
    const QList<Line> batchedLines = app.LogLines();
    // The document already holds every line; its observers hear of them once, next turn.
    QCOMPARE(changes.count(), 0);
    QTRY_COMPARE(changes.count(), 1);

    AppFixture single;
    for (int i = 0; i < 50; ++i) {
        single.main->WriteChatPairs({{colour::Cyan, "<a> "}, {colour::LightGrey, "line"}});
        QCoreApplication::processEvents();
    }
    QCOMPARE(batched, single.LogBytes());
    QCOMPARE(batchedLines, single.LogLines());
}

void ChatLogTest::clearEmptiesTheLog()
{
    AppFixture app;
    app.main->ClearChat();
    QCOMPARE(app.LogBytes(), QByteArray());
    app.main->mnuClearChat_Click(); // on an empty log: still empty, no line written
    QCOMPARE(app.LogBytes(), QByteArray());

    app.main->WriteChat("first", colour::Red);
    QCOMPARE(app.main->RTB->document()->begin().text(), QStringLiteral("first"));
    QCOMPARE(app.LogBytes(), QByteArray("first\r\n"));
}

ZARVO_TEST(ChatLogTest)
#include "tst_ChatLog.moc"
