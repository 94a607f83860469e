// The chat-log writers, read back from the RTB: text, colours, line ends, the operator's view
// and selection while lines arrive, and the line limit.
#include "AppFixture.h"
#include "PaintCounter.h"
#include "TestRegistry.h"
#include "app/ConfigStore.h"
#include "chatview/FindBar.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace apptest;

namespace {

QByteArray NumberedLine(int i)
{
    return "line " + QByteArray::number(i).rightJustified(4, '0');
}

// Writes count numbered lines from first on, perTurn of them in each event-loop turn.
void WriteLines(frmMain& main, int first, int count, int perTurn)
{
    for (int i = first; i < first + count; ++i) {
        main.WriteChat(NumberedLine(i), colour::LightGrey);
        if ((i - first + 1) % perTurn == 0)
            QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
}

// The log's bytes when it holds the numbered lines first to last.
QByteArray NumberedBytes(int first, int last)
{
    QByteArray bytes;
    for (int i = first; i <= last; ++i)
        bytes += NumberedLine(i) + "\r\n";
    return bytes;
}

// The text of the line in the middle of the visible part of the log.
QString MiddleLine(ChatView& view)
{
    const int line = view.LineAt(QPoint(4, view.viewport()->height() / 2));
    return line < 0 ? QString() : view.LineText(line);
}

// The place at the start of a line, counting from the oldest line held.
ChatView::Position LineStart(const ChatView& view, int index)
{
    return {view.FirstLineNumber() + index, 0};
}

ChatView::Position End(const ChatView& view)
{
    return LineStart(view, view.LineCount());
}

// Shows the window and fills its log, kept to limit lines, with lines 0 to 299, ten a turn.
bool ShowFilledLog(AppFixture& app, int limit)
{
    app.main->show();
    if (!QTest::qWaitForWindowExposed(app.main.get()))
        return false;
    app.main->SetChatLogLimit(limit);
    app.main->ClearChat();
    WriteLines(*app.main, 0, 300, 10);
    // The scroll bar takes the lines in at the view's next frame.
    ChatView& view = *app.main->RTB;
    return QTest::qWaitFor(
        [&] { return view.verticalScrollBar()->maximum() > 0 && !view.LineRect(299).isEmpty(); });
}

} // namespace

class ChatLogTest : public QObject {
    Q_OBJECT

private slots:
    void welcomeLinesInTheirColours();
    void writeChat_data();
    void writeChat();
    void writeChatPairsSideBySide();
    void lineBreakInsidePairsText();
    void coloursAreBlueGreenRed();
    void viewAndSelectionStayPut_data();
    void viewAndSelectionStayPut();
    void viewMovedWhileLinesWait_data();
    void viewMovedWhileLinesWait();
    void viewAtTheBottomFollows_data();
    void viewAtTheBottomFollows();
    void oldestLinesGoFirst_data();
    void oldestLinesGoFirst();
    void limitComesFromTheSettings();
    void limitSetting_data();
    void limitSetting();
    void characterBudget_data();
    void characterBudget();
    void longWordsWrapAndReadBack_data();
    void longWordsWrapAndReadBack();
    void manyLinesAreOnePicture();
    void longTurnIsTrimmedWithinIt();
    void clearEmptiesTheLog();
    void usableByKeyboardAlone();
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
    };
    QCOMPARE(app.LogLines(), expected);
}

void ChatLogTest::writeChat_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("logged");
    QTest::addColumn<QList<Line>>("lines");

    QTest::newRow("status line") << QByteArray("Disconnected") << QByteArray("Disconnected\r\n")
                                 << QList<Line>{{{"Disconnected", colour::Red}}};
    QTest::newRow("CR LF joins two words")
        << QByteArray("two\r\nwords") << QByteArray("twowords\r\n")
        << QList<Line>{{{"twowords", colour::Red}}};
    // A lone LF stays in the line (shown as a break inside it), then the line's own end follows.
    QTest::newRow("lone LF kept") << QByteArray("text\n") << QByteArray("text\n\r\n")
                                  << QList<Line>{{{"text\n", colour::Red}}};
    QTest::newRow("lone CR kept") << QByteArray("a\rb") << QByteArray("a\rb\r\n")
                                  << QList<Line>{{{"a\rb", colour::Red}}};
    // Removal is one pass: CR CR LF LF leaves one CR LF, which is then a line break.
    QTest::newRow("one removal pass") << QByteArray("x\r\r\n\ny") << QByteArray("x\r\ny\r\n")
                                      << QList<Line>{{{"x", colour::Red}}, {{"y", colour::Red}}};
    QTest::newRow("code page bytes") << QByteArray("caf\xE9 \x80") << QByteArray("caf\xE9 \x80\r\n")
                                     << QList<Line>{{{QStringLiteral("café €"), colour::Red}}};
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
    };
    QCOMPARE(app.LogLines(), expected);
}

void ChatLogTest::coloursAreBlueGreenRed()
{
    AppFixture app;
    app.main->ClearChat();

    app.main->WriteChatPairs({{colour::PureRed, "r"}, {colour::PureBlue, "b"}, {0, "black"}});

    QList<QColor> colours;
    for (const ChatView::Run& run : app.main->RTB->LineRuns(0))
        colours.append(QColor(run.colour));
    QCOMPARE(colours, (QList<QColor>{QColor(255, 0, 0), QColor(0, 0, 255), QColor(0, 0, 0)}));
}

void ChatLogTest::viewAndSelectionStayPut_data()
{
    // The line the operator selects part of (-1: none, the view is scrolled up instead).
    QTest::addColumn<int>("selectLine");
    // 0: a few characters of that line; 1: from the line down to the end of the log, where
    // the lines go in (a drag below the last line); -1: the same, dragged upwards.
    QTest::addColumn<int>("toEnd");
    QTest::addColumn<int>("limit");

    QTest::newRow("scrolled up") << -1 << 0 << 0;
    QTest::newRow("selection") << 150 << 0 << 0;
    // A selection holds the view even at the bottom.
    QTest::newRow("selection at the bottom") << 299 << 0 << 0;
    QTest::newRow("selection down to the end") << 299 << 1 << 0;
    // 300 lines in a log of 320: every few turns the oldest lines go, above the view.
    QTest::newRow("scrolled up, lines above removed") << -1 << 0 << 320;
    QTest::newRow("selection, lines above removed") << 150 << 0 << 320;
    QTest::newRow("selection up from the end, lines above removed") << 299 << -1 << 320;
}

void ChatLogTest::viewAndSelectionStayPut()
{
    QFETCH(int, selectLine);
    QFETCH(int, toEnd);
    QFETCH(int, limit);
    AppFixture app;
    QVERIFY(ShowFilledLog(app, limit));
    ChatView& view = *app.main->RTB;
    QScrollBar& bar = *view.verticalScrollBar();
    QTRY_COMPARE(bar.value(), bar.maximum());

    if (selectLine >= 0) {
        // The view goes to the selection.
        view.ScrollToLine(selectLine);
        const ChatView::Position start = LineStart(view, selectLine);
        if (toEnd > 0)
            view.SetSelection(start, End(view));
        else if (toEnd < 0)
            view.SetSelection(End(view), start);
        else
            view.SetSelection({start.line, 2}, {start.line, 7});
    } else {
        bar.setValue(bar.maximum() / 2);
    }
    const bool select = selectLine >= 0;
    QCOMPARE(bar.value() == bar.maximum(), selectLine == 299);
    const int value = bar.value();
    const int maximum = bar.maximum();
    const QString shown = MiddleLine(view);
    const QString selected = view.SelectedText();
    QCOMPARE(selected.isEmpty(), !select);

    WriteLines(*app.main, 300, 100, 5);

    QVERIFY(app.LogBytes().endsWith(NumberedBytes(300, 399)));
    QCOMPARE(MiddleLine(view), shown);
    QCOMPARE(view.SelectedText(), selected);
    QCOMPARE(view.HasSelection(), select);
    if (limit == 0) {
        QTRY_VERIFY(bar.maximum() > maximum);
        QCOMPARE(bar.value(), value);
    } else {
        QVERIFY(view.LineCount() <= limit);
        QTRY_VERIFY(bar.value() < value);
    }
    QCOMPARE(MiddleLine(view), shown);
}

void ChatLogTest::viewMovedWhileLinesWait_data()
{
    // What the operator does after lines went in during a turn and before the turn ends,
    // when window events run: the view had been at the bottom.
    QTest::addColumn<QString>("action");
    QTest::newRow("scrolls up") << "scroll";
    QTest::newRow("holds the thumb at the bottom") << "hold";
    QTest::newRow("selects") << "select";
}

void ChatLogTest::viewMovedWhileLinesWait()
{
    QFETCH(QString, action);
    AppFixture app;
    QVERIFY(ShowFilledLog(app, 0));
    ChatView& view = *app.main->RTB;
    QScrollBar& bar = *view.verticalScrollBar();
    QTRY_COMPARE(bar.value(), bar.maximum());

    for (int i = 300; i < 310; ++i)
        app.main->WriteChat(NumberedLine(i), colour::LightGrey);
    if (action == "scroll") {
        bar.setValue(bar.maximum() / 2);
    } else if (action == "hold") {
        bar.setSliderDown(true);
    } else {
        const ChatView::Position start = LineStart(view, 290);
        view.SetSelection(start, {start.line, int(view.LineText(290).size())});
    }
    const int value = bar.value();
    const QString shown = MiddleLine(view);
    QTRY_VERIFY(bar.value() < bar.maximum());

    QCOMPARE(bar.value(), value);
    QCOMPARE(MiddleLine(view), shown);
    bar.setSliderDown(false);
}

void ChatLogTest::viewAtTheBottomFollows_data()
{
    QTest::addColumn<bool>("click");
    QTest::addColumn<int>("limit");

    QTest::newRow("untouched") << false << 0;
    // The operator clicked into the log, then scrolled back down.
    QTest::newRow("clicked into") << true << 0;
    QTest::newRow("lines above removed") << false << 320;
}

void ChatLogTest::viewAtTheBottomFollows()
{
    QFETCH(bool, click);
    QFETCH(int, limit);
    AppFixture app;
    QVERIFY(ShowFilledLog(app, limit));
    ChatView& view = *app.main->RTB;
    QScrollBar& bar = *view.verticalScrollBar();
    if (click) {
        bar.setValue(0);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        bar.setValue(bar.maximum());
    }

    for (int turn = 0; turn < 10; ++turn) {
        const int maximum = bar.maximum();
        WriteLines(*app.main, 300 + turn * 10, 10, 10);
        if (limit == 0)
            QTRY_VERIFY(bar.maximum() > maximum);
        QCOMPARE(bar.value(), bar.maximum());
        // The newest line is in sight, whole.
        const int newest = view.LineCount() - 1;
        QCOMPARE(view.LineText(newest), QString::fromLatin1(NumberedLine(309 + turn * 10)));
        QTRY_VERIFY(view.LineRect(newest).height() > 0);
        QVERIFY(view.viewport()->rect().contains(view.LineRect(newest)));
        QVERIFY(!view.HasSelection());
    }
}

void ChatLogTest::oldestLinesGoFirst_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("perTurn");

    QTest::newRow("no limit") << 0 << 3000 << 100;
    QTest::newRow("one line a turn") << 100 << 250 << 1;
    QTest::newRow("all in one turn") << 100 << 250 << 250;
    QTest::newRow("limit of one line") << 1 << 5 << 1;
    QTest::newRow("limit not reached") << 100 << 100 << 7;
}

void ChatLogTest::oldestLinesGoFirst()
{
    QFETCH(int, limit);
    QFETCH(int, lines);
    QFETCH(int, perTurn);
    AppFixture app;
    app.main->SetChatLogLimit(limit);
    app.main->ClearChat();

    WriteLines(*app.main, 0, lines, perTurn);

    // What stays is the newest lines, whole and in order, as many as the limit or a slice
    // fewer right after a trim.
    const int kept = app.main->RTB->LineCount();
    const int most = limit == 0 ? lines : std::min(limit, lines);
    QCOMPARE(kept, most);
    QCOMPARE(app.LogBytes(), NumberedBytes(lines - kept, lines - 1));
}

void ChatLogTest::limitComesFromTheSettings()
{
    {
        AppFixture app;
        QCOMPARE(app.main->ChatLogLimit(), ChatLog::DefaultLineLimit);
        QCOMPARE(app.Stored("Main", "Chat Log Lines"), QByteArray("10000"));
        QCOMPARE(app.main->ChatLogCharacterLimit(), ChatLog::DefaultCharacterLimit);
        QCOMPARE(app.Stored("Main", "Chat Log Characters"), QByteArray("1000000"));
    }
    {
        // The last welcome line (52 characters and its line end) alone fits in 60.
        AppFixture app("[Main]\r\nChat Log Characters=60\r\n");
        QCoreApplication::processEvents();
        QCOMPARE(app.LogBytes(),
                 QByteArray("Added Telnet!  It's not done but it's good for now!\r\n"));
    }
    // Six welcome lines in a log of three: the last three stay.
    AppFixture app("[Main]\r\nChat Log Lines=3\r\n");
    QCoreApplication::processEvents();
    QCOMPARE(app.main->ChatLogLimit(), 3);
    QCOMPARE(app.LogBytes(),
             QByteArray("Realm support coming soon!\r\n") +
                 "Warcraft III game support is somewhat done, if you have been invited, you can "
                 "go to a mysterious game where nobody else is just by accepting the invitation!"
                 "\r\nAdded Telnet!  It's not done but it's good for now!\r\n");
    // Lowering the limit trims at once.
    app.main->SetChatLogLimit(1);
    QCOMPARE(app.LogBytes(), QByteArray("Added Telnet!  It's not done but it's good for now!\r\n"));
}

void ChatLogTest::limitSetting_data()
{
    // The same value read as "Chat Log Lines" and as "Chat Log Characters".
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("characters");
    QTest::newRow("missing or empty") << QByteArray() << 10000 << 1000000;
    QTest::newRow("a number") << QByteArray("500") << 500 << 500;
    QTest::newRow("blanks around") << QByteArray(" 42 ") << 42 << 42;
    QTest::newRow("no limit") << QByteArray("0") << 0 << 0;
    QTest::newRow("negative") << QByteArray("-5") << 10000 << 1000000;
    QTest::newRow("not a number") << QByteArray("many") << 10000 << 1000000;
    QTest::newRow("text after the number") << QByteArray("12 lines") << 10000 << 1000000;
    QTest::newRow("beyond an int") << QByteArray("99999999999") << 10000 << 1000000;
}

void ChatLogTest::limitSetting()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, lines);
    QFETCH(int, characters);
    QCOMPARE(ConfigStore::ChatLogLines(stored), lines);
    QCOMPARE(ConfigStore::ChatLogCharacters(stored), characters);
}

void ChatLogTest::characterBudget_data()
{
    QTest::addColumn<int>("budget");
    QTest::addColumn<int>("lineLimit");
    QTest::addColumn<int>("length"); // of each line, its line end not counted
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("perTurn");

    QTest::newRow("many short lines") << 1000 << 0 << 18 << 600 << 7;
    QTest::newRow("many short lines in one turn") << 1000 << 0 << 18 << 600 << 600;
    QTest::newRow("few long lines") << 20000 << 0 << 3000 << 40 << 1;
    QTest::newRow("a line longer than the budget") << 1000 << 0 << 60000 << 4 << 1;
    QTest::newRow("line limit comes first") << 1000000 << 50 << 18 << 300 << 10;
    QTest::newRow("budget comes first") << 2000 << 5000 << 18 << 300 << 10;
}

void ChatLogTest::characterBudget()
{
    QFETCH(int, budget);
    QFETCH(int, lineLimit);
    QFETCH(int, length);
    QFETCH(int, lines);
    QFETCH(int, perTurn);
    AppFixture app;
    app.main->SetChatLogLimit(lineLimit, budget);
    app.main->ClearChat();
    const auto line = [length](int i) {
        const QByteArray number = " " + QByteArray::number(i) + " ";
        return QByteArray(length - number.size(), 'x') + number;
    };
    for (int i = 0; i < lines; ++i) {
        app.main->WriteChat(line(i), colour::LightGrey);
        if ((i + 1) % perTurn == 0)
            QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();

    // The newest lines stay, whole and in order, and fit the budget unless one line alone
    // exceeds it; no more go than the budget needs.
    const int kept = app.main->RTB->LineCount();
    QVERIFY(kept >= 1);
    QByteArray expected;
    for (int i = lines - kept; i < lines; ++i)
        expected += line(i) + "\r\n";
    QCOMPARE(app.LogBytes(), expected);
    const int characters = kept * (length + 1);
    if (kept > 1)
        QVERIFY2(characters <= budget, qPrintable(QString::number(characters)));
    QVERIFY2(characters > budget - (length + 1) || kept == lines || kept == lineLimit,
             qPrintable(QString::number(characters)));
    if (lineLimit > 0)
        QVERIFY(kept <= lineLimit);
}

void ChatLogTest::longWordsWrapAndReadBack_data()
{
    QTest::addColumn<int>("length");
    QTest::newRow("a long word of chat") << 200;
    QTest::newRow("60,000 bytes") << 60000;
}

void ChatLogTest::longWordsWrapAndReadBack()
{
    QFETCH(int, length);
    AppFixture app;
    app.main->show();
    QVERIFY(QTest::qWaitForWindowExposed(app.main.get()));
    app.main->ClearChat();
    QByteArray word(length, 'w');
    word[length / 2] = '\xE9'; // one character that is not ASCII, at a place of its own
    app.main->WriteChat("<a> ", colour::Yellow, word + " end", colour::LightGrey);
    QCoreApplication::processEvents();

    const QByteArray line = "<a> " + word + " end";
    QCOMPARE(app.LogBytes(), line + "\r\n");
    ChatView& view = *app.main->RTB;
    // Shown whole: wrapped into as many rows as its width needs.
    const QFontMetrics metrics(view.font());
    const int rows =
        metrics.horizontalAdvance(QString::fromLatin1(line)) / view.viewport()->width();
    QTRY_VERIFY(view.LineHeight(0) >= rows * metrics.height());
    QVERIFY(rows >= 1);
    // A copy holds the text as it was written.
    view.SelectAll();
    view.Copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromLatin1(line) + "\r\n");
}

void ChatLogTest::manyLinesAreOnePicture()
{
    AppFixture app;
    app.main->show();
    QVERIFY(QTest::qWaitForWindowExposed(app.main.get()));
    PaintCounter paints(app.main->RTB->viewport());

    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 50; ++i)
        app.main->WriteChatPairs({{colour::Cyan, "<a> "}, {colour::LightGrey, "line"}});
    const QByteArray batched = app.LogBytes();
    const QList<Line> batchedLines = app.LogLines();
    // The view already holds every line, and draws them at its next frame, once.
    QCOMPARE(paints.count, 0);
    QTRY_VERIFY(paints.count >= 1);
    // Lines of many turns are drawn at most once a frame.
    for (int turn = 0; turn < 200; ++turn) {
        for (int i = 0; i < 5; ++i)
            app.main->WriteChat("more", colour::LightGrey);
        QCoreApplication::processEvents();
    }
    const int frames = int(clock.elapsed() / ChatView::FrameMilliseconds) + 2;
    QVERIFY2(paints.count <= frames, qPrintable(QString("%1 pictures").arg(paints.count)));

    AppFixture single;
    for (int i = 0; i < 50; ++i) {
        single.main->WriteChatPairs({{colour::Cyan, "<a> "}, {colour::LightGrey, "line"}});
        QCoreApplication::processEvents();
    }
    QCOMPARE(batched, single.LogBytes());
    QCOMPARE(batchedLines, single.LogLines());
}

void ChatLogTest::longTurnIsTrimmedWithinIt()
{
    // A turn that writes far more than the limit does not wait for its end to be trimmed.
    AppFixture app;
    app.main->SetChatLogLimit(100);
    app.main->ClearChat();
    for (int i = 0; i < 20000; ++i) {
        app.main->WriteChat(QByteArray(40, 'y'), colour::LightGrey);
        QVERIFY(app.main->RTB->LineCount() <= 100);
    }
    QCOMPARE(app.main->RTB->LineCount(), 100);
}

void ChatLogTest::clearEmptiesTheLog()
{
    AppFixture app;
    app.main->ClearChat();
    QCOMPARE(app.LogBytes(), QByteArray());
    app.main->mnuClearChat_Click(); // on an empty log: still empty, no line written
    QCOMPARE(app.LogBytes(), QByteArray());

    app.main->WriteChat("first", colour::Red);
    QCOMPARE(app.main->RTB->LineText(0), QStringLiteral("first"));
    QCOMPARE(app.LogBytes(), QByteArray("first\r\n"));
}

void ChatLogTest::usableByKeyboardAlone()
{
    AppFixture app;
    QVERIFY(ShowFilledLog(app, 0));
    app.main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(app.main.get()));
    ChatView& view = *app.main->RTB;
    QScrollBar& bar = *view.verticalScrollBar();
    app.main->txtSend->setFocus();
    QTRY_VERIFY(app.main->txtSend->hasFocus());

    // Tab reaches the log from the input line.
    for (int i = 0; i < 10 && !view.hasFocus(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(view.hasFocus());
    const int bottom = bar.value();
    QTest::keyClick(&view, Qt::Key_PageUp);
    QCOMPARE(bar.value(), bottom - bar.pageStep());
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromLatin1(NumberedBytes(0, 299)));

    // The find bar gives the keyboard back to the input line when it closes.
    QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
    QLineEdit* find = view.Finder()->Box();
    QTRY_VERIFY(find->hasFocus());
    QTest::keyClicks(find, "line 0150");
    QCOMPARE(view.LineText(int(view.Match().line - view.FirstLineNumber())),
             QStringLiteral("line 0150"));
    QTest::keyClick(find, Qt::Key_Escape);
    QTRY_VERIFY(app.main->txtSend->hasFocus());
}

ZARVO_TEST(ChatLogTest)
#include "tst_ChatLog.moc"
