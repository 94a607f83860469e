// The chat view alone: what a selection copies, a selection whose lines go, following and
// staying put under a flood, the keyboard, layout at a new width or font, and the find bar.
#include "PaintCounter.h"
#include "TestRegistry.h"
#include "chatview/ChatView.h"
#include "chatview/FindBar.h"

#include <QAccessible>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// The two colours split test lines into more than one run. Both have an alpha of FF, so they are
// opaque and read back as the same values that went in.
constexpr QRgb Grey = 0xFFC0C0C0;
constexpr QRgb Yellow = 0xFFFFFF00;

QString Numbered(int i)
{
    return QStringLiteral("line %1 of the log").arg(i, 5, 10, QLatin1Char('0'));
}

// Appends lines numbered first to first + count - 1; a count of 0 appends nothing. Each line gets
// a yellow run over "line " and a grey run over the remaining 16 characters. Callers carry the
// numbering on from 0, so the number in a line's text equals FirstLineNumber() plus its index,
// even after old lines went.
void AddNumbered(ChatView& view, int first, int count)
{
    for (int i = first; i < first + count; ++i)
        view.AppendLine(Numbered(i), {{5, Yellow}, {int(Numbered(i).size()) - 5, Grey}});
}

// A shown view of a fixed size, holding lines 0 to count - 1, keeping at most lineLimit.
struct Shown {
    // The limit is set before the lines are added, so a count above it already drops the oldest
    // ones here. SyncNow comes last, so a test starts with the scroll bar's range brought up to
    // date.
    explicit Shown(int count, int lineLimit = 0, QSize size = QSize(300, 200))
    {
        view.resize(size);
        view.show();
        // Kept for the test to check: a QVERIFY here would return from the constructor and leave
        // the test running.
        exposed = QTest::qWaitForWindowExposed(&view);
        // A limit of 0 means no limit, for the lines as well as for the second argument, the
        // character budget.
        view.SetLimits(lineLimit, 0);
        AddNumbered(view, 0, count);
        view.SyncNow();
    }
    ChatView view;
    bool exposed = false;
};

// Draws the view as it is now, laying out the lines it shows.
bool Draw(ChatView& view)
{
    // The counter has to exist before the sync, or a paint made during it would be missed.
    // qWaitFor runs the event loop until the viewport has painted at least once, and Draw returns
    // false if that does not happen within its default timeout.
    PaintCounter paints(view.viewport());
    view.SyncNow();
    return QTest::qWaitFor([&] { return paints.count > 0; });
}

// The middle of a held line's first row, in the viewport.
QPoint InLine(ChatView& view, int index, int x = 10)
{
    // Four pixels below the top stays in the first row even when the line wraps into several. The
    // line must be laid out and on screen for the point to hit it.
    const QRect rect = view.LineRect(index);
    return {x, rect.top() + 4};
}

// Tells what is on screen by its text and not by its index, because the index of a line falls by
// one for each older line that goes. Empty when no line is at the middle of the viewport.
QString MiddleLine(ChatView& view)
{
    const int line = view.LineAt(QPoint(10, view.viewport()->height() / 2));
    return line < 0 ? QString() : view.LineText(line);
}

// The text-inserted and text-removed events raised for one object, in order, caught before
// they reach the screen reader.
struct TextEvents {
    struct Event {
        bool inserted;
        // Offset in the accessible text, where a line end counts as one character.
        int position;
        QString text;
    };
    // The update handler is a plain function pointer and can carry no object, so what it needs
    // sits in static members. That allows one TextEvents at a time: a second would take over the
    // watched object and empty the list of the first.
    explicit TextEvents(QObject* object)
    {
        watched = object;
        events.clear();
        previous = QAccessible::installUpdateHandler(&Record);
    }
    ~TextEvents()
    {
        // The earlier handler goes back in before the watched object is forgotten. The recorded
        // events stay in the static list until the next TextEvents clears it.
        QAccessible::installUpdateHandler(previous);
        watched = nullptr;
    }
    // Keeps insertions and removals for the watched object, in the order they are raised, and
    // drops other kinds of event. Nothing is handed on to the previous handler, so while this one
    // is installed the screen reader hears none of it.
    static void Record(QAccessibleEvent* event)
    {
        if (event->object() != watched)
            return;
        // The event's type tells which class it is, which is what makes the static_cast valid.
        if (event->type() == QAccessible::TextInserted) {
            const auto* inserted = static_cast<QAccessibleTextInsertEvent*>(event);
            events.append({true, inserted->changePosition(), inserted->textInserted()});
        } else if (event->type() == QAccessible::TextRemoved) {
            const auto* removed = static_cast<QAccessibleTextRemoveEvent*>(event);
            events.append({false, removed->changePosition(), removed->textRemoved()});
        }
    }
    static inline QObject* watched = nullptr;
    static inline QList<Event> events;
    QAccessible::UpdateHandler previous = nullptr;
};

} // namespace

// QTest runs each private slot as a test, and a slot whose name ends in _data fills the table for
// the slot it is named after, which then runs once per row. Each test builds its own view, so the
// order does not matter. The clipboard is shared by all of them, so the tests that read copied
// text back clear it first.
class ChatViewTest : public QObject {
    Q_OBJECT

private slots:
    void linesReadBackExactly_data();
    void linesReadBackExactly();
    void copyIsExact_data();
    void copyIsExact();
    void mouseSelects_data();
    void mouseSelects();
    void selectionOutlivesItsLines_data();
    void selectionOutlivesItsLines();
    void followsAndStaysPutUnderAFlood_data();
    void followsAndStaysPutUnderAFlood();
    void releasingTheThumb_data();
    void releasingTheThumb();
    void pressingHoldsTheText_data();
    void pressingHoldsTheText();
    void aSelectionHeldThroughAFloodStaysWithinTheBudget();
    void dragHeldPastAnEdgeScrollsOn_data();
    void dragHeldPastAnEdgeScrollsOn();
    void keyboardScrollsAndCopies();
    void stepsGoFromTheTextShown_data();
    void stepsGoFromTheTextShown();
    void estimatedHeightsAreCorrected();
    void newWidthLaysOutAgain();
    void followsItsFont();
    void findBarMakesTheLinesShorter_data();
    void findBarMakesTheLinesShorter();
    void findsAcrossATrim();
    void contextMenuCopiesAndSelectsAll_data();
    void contextMenuCopiesAndSelectsAll();
    void screenReadersReadTheText();
    void screenReadersHearEveryChange_data();
    void screenReadersHearEveryChange();
    void selectionIsThePrimarySelection();
};

void ChatViewTest::linesReadBackExactly_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<ChatView::Run>>("runs");

    QString latin1;
    // Starts at 1 and leaves out the null character, which gives 255 characters with CR and LF
    // among them. The two runs below cover them exactly: 0x7F + 0x80 is 127 + 128.
    for (int ch = 1; ch <= 0xFF; ++ch)
        latin1 += QChar(ch);
    QTest::newRow("empty") << QString() << QList<ChatView::Run>{};
    QTest::newRow("every Latin-1 character")
        << latin1 << QList<ChatView::Run>{{0x7F, Yellow}, {0x80, Grey}};
    // Characters a single-byte code page maps above U+00FF, and the first one past Latin-1.
    QTest::newRow("euro and curly quotes") << QStringLiteral("\u201Ccaf\u00E9\u201D costs 3 \u20AC")
                                           << QList<ChatView::Run>{{16, Grey}};
    QTest::newRow("just past Latin-1")
        << QStringLiteral("\u00FF\u0100") << QList<ChatView::Run>{{1, Yellow}, {1, Grey}};
    // Run lengths count UTF-16 units, not visible characters. The emoji takes two, so the grey run
    // of 4 covers the pair, the space and "b".
    QTest::newRow("surrogate pair")
        << QStringLiteral("a \U0001F600 b") << QList<ChatView::Run>{{2, Yellow}, {4, Grey}};
    // One coloured character out of five. The runs must come back as they were passed, without one
    // added for the rest of the text.
    QTest::newRow("runs shorter than the text")
        << QStringLiteral("a\rb\nc") << QList<ChatView::Run>{{1, Yellow}};
}

void ChatViewTest::linesReadBackExactly()
{
    QFETCH(QString, text);
    QFETCH(QList<ChatView::Run>, runs);
    Shown shown(20);
    ChatView& view = shown.view;
    view.AppendLine(text, runs);
    AddNumbered(view, 20, 1);
    QVERIFY(Draw(view));
    // The line under test is the last but one. The numbered line after it is checked as well, to
    // show that an odd text or run list does not disturb its neighbour.
    const int index = view.LineCount() - 2;
    QCOMPARE(view.LineText(index), text);
    QCOMPARE(view.LineLength(index), int(text.size()));
    QCOMPARE(view.LineRuns(index), runs);
    QCOMPARE(view.LineText(index + 1), Numbered(20));
    QVERIFY(view.Text().endsWith(text + "\r\n" + Numbered(20) + "\r\n"));
    // From column 0 of the line to column 0 of the next takes the whole line with its end and
    // nothing of the next one. For the empty text that is just "\r\n". Positions take a line's
    // number since the start, not its index, hence the FirstLineNumber().
    view.SetSelection({view.FirstLineNumber() + index, 0}, {view.FirstLineNumber() + index + 1, 0});
    QCOMPARE(view.SelectedText(), text + "\r\n");
}

void ChatViewTest::copyIsExact_data()
{
    QTest::addColumn<QStringList>("lines");
    // The selection as line index and column of each end; line -1 is the end of the text.
    QTest::addColumn<QList<int>>("ends");
    QTest::addColumn<QString>("copied");

    const QStringList lines = {"first line", "a\rlone CR and\na lone LF", "caf\u00e9 \u20ac"};
    QTest::newRow("all") << lines << QList<int>{0, 0, -1, 0}
                         << "first line\r\na\rlone CR and\na lone LF\r\ncaf\u00e9 \u20ac\r\n";
    // The end column is not included: columns 2 to 8 of the second line are "lone CR". The CR
    // inside the text counts as one ordinary column.
    QTest::newRow("inside a line") << lines << QList<int>{1, 2, 1, 9} << "lone CR";
    QTest::newRow("across a line end") << lines << QList<int>{0, 6, 1, 1} << "line\r\na";
    // The first end lies after the second one, and the copy must still come out in reading order.
    // Column 14 of the second line is the "a" right after its LF.
    QTest::newRow("dragged upwards") << lines << QList<int>{2, 3, 1, 14} << "a lone LF\r\ncaf";
    // Joins a line with characters past U+00FF to one without, so the copy must keep both kinds
    // right in one string.
    QTest::newRow("from a wide line into a Latin-1 one")
        << QStringList{"\u201Cquoted\u201D", "caf\u00e9 au lait"} << QList<int>{0, 1, 1, 4}
        << "quoted\u201D\r\ncaf\u00e9";
    QTest::newRow("a whole line with its end")
        << lines << QList<int>{2, 0, -1, 0} << "caf\u00e9 \u20ac\r\n";
}

void ChatViewTest::copyIsExact()
{
    QFETCH(QStringList, lines);
    QFETCH(QList<int>, ends);
    QFETCH(QString, copied);
    ChatView view;
    for (const QString& line : lines)
        view.AppendLine(line, {{int(line.size()), Grey}});
    // Line -1 becomes the position one past the last line, at column 0, which takes in the last
    // line's end. Nothing is dropped in this test, so indexes and line numbers are the same.
    const auto place = [&](int line, int column) {
        return line < 0 ? ChatView::Position{view.LineCount(), 0}
                        : ChatView::Position{line, column};
    };

    view.SetSelection(place(ends[0], ends[1]), place(ends[2], ends[3]));
    QCOMPARE(view.SelectedText(), copied);
    // Emptied first, so the check cannot pass on text that an earlier row left there.
    QApplication::clipboard()->clear();
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), copied);
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(view.SelectedText(), view.Text());
    // The whole text joins the lines with CRLF and ends with one as well. Lone CRs and LFs inside
    // a line stay as they were.
    QCOMPARE(view.Text(), lines.join("\r\n") + "\r\n");
}

void ChatViewTest::mouseSelects_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("selected");
    QTest::newRow("drag") << "drag"
                          << "line 00002 of the log\r\nline 0";
    QTest::newRow("double-click a word") << "double"
                                         << "00003";
    QTest::newRow("triple-click a line") << "triple"
                                         << "line 00003 of the log\r\n";
    QTest::newRow("shift-click extends") << "shift"
                                         << "line 00002 of the log\r\nline";
    QTest::newRow("a click selects nothing") << "click"
                                             << "";
}

void ChatViewTest::mouseSelects()
{
    QFETCH(QString, how);
    QFETCH(QString, selected);
    Shown shown(5);
    QVERIFY(shown.exposed);
    ChatView& view = shown.view;
    QWidget* port = view.viewport();
    // The left margin is where the text starts, so a press here lands on column 0.
    const QPoint lineStart = InLine(view, 2, ChatView::Margin);
    // Inside "00003": "line " is five characters.
    const int wordX = ChatView::Margin + view.fontMetrics().horizontalAdvance("line 000");
    const QPoint inWord = InLine(view, 3, wordX);
    const auto after = [&](const QString& text) {
        return InLine(view, 3, ChatView::Margin + view.fontMetrics().horizontalAdvance(text));
    };
    if (how == "drag") {
        QTest::mousePress(port, Qt::LeftButton, {}, lineStart);
        // Two moves, so the selection has to grow with the mouse and end at the last place, not
        // the first.
        QTest::mouseMove(port, after("line"));
        QTest::mouseMove(port, after("line 0"));
        QTest::mouseRelease(port, Qt::LeftButton, {}, after("line 0"));
    } else if (how == "double") {
        QTest::mouseDClick(port, Qt::LeftButton, {}, inWord);
    } else if (how == "triple") {
        // Qt has no triple-click event: the third press arrives as an ordinary one at the same
        // place after the double-click, and the view has to tell it from a single click.
        QTest::mouseDClick(port, Qt::LeftButton, {}, inWord);
        QTest::mouseClick(port, Qt::LeftButton, {}, inWord);
    } else if (how == "shift") {
        QTest::mouseClick(port, Qt::LeftButton, {}, lineStart);
        QTest::mouseClick(port, Qt::LeftButton, Qt::ShiftModifier, after("line"));
    } else {
        QTest::mouseClick(port, Qt::LeftButton, {}, inWord);
    }
    QCOMPARE(view.SelectedText(), selected);
    // A click must leave no selection at all, not an empty one that still counts as a selection.
    QCOMPARE(view.HasSelection(), !selected.isEmpty());
}

void ChatViewTest::selectionOutlivesItsLines_data()
{
    // The selection as line index and column of each end, in a view of 3 lines; then how many
    // lines come in after it.
    QTest::addColumn<QList<int>>("ends");
    QTest::addColumn<int>("added");
    QTest::newRow("inside a line that goes") << QList<int>{0, 5, 0, 10} << 5;
    QTest::newRow("from a line that goes into one that stays") << QList<int>{1, 11, 2, 4} << 2;
    // Selected upwards, and ten new lines replace the three held, so no selected character is left
    // among the lines.
    QTest::newRow("all three lines go") << QList<int>{2, 0, 0, 4} << 10;
    QTest::newRow("nothing goes") << QList<int>{1, 0, 2, 4} << 0;
}

void ChatViewTest::selectionOutlivesItsLines()
{
    QFETCH(QList<int>, ends);
    QFETCH(int, added);
    ChatView view;
    view.SetLimits(3, 0);
    AddNumbered(view, 0, 3);
    view.SetSelection({ends[0], ends[1]}, {ends[2], ends[3]});
    // Taken while all three lines are still held. The same string must come back later, so the
    // view has to keep the selected text of lines it drops.
    const QString selected = view.SelectedText();
    QVERIFY(!selected.isEmpty());

    AddNumbered(view, 3, added);
    QCOMPARE(view.LineCount(), 3);
    // As many lines went as came in, so the oldest line held carries the number added.
    QCOMPARE(view.LineText(0), Numbered(added));
    QVERIFY(view.HasSelection());
    QCOMPARE(view.SelectedText(), selected);
    QApplication::clipboard()->clear();
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), selected);
    // A new selection starts afresh.
    view.SetSelection({view.FirstLineNumber(), 0}, {view.FirstLineNumber(), 4});
    // Exactly the four new characters: text kept for the earlier selection must not be put in
    // front of them.
    QCOMPARE(view.SelectedText(), QStringLiteral("line"));
}

void ChatViewTest::followsAndStaysPutUnderAFlood_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("at the bottom") << "";
    QTest::newRow("scrolled up") << "scroll";
    QTest::newRow("holding a selection at the bottom") << "select";
    QTest::newRow("holding the thumb") << "thumb";
    QTest::newRow("at the top, whose lines go") << "top";
}

void ChatViewTest::followsAndStaysPutUnderAFlood()
{
    QFETCH(QString, action);
    Shown shown(400, 1000);
    QVERIFY(shown.exposed);
    ChatView& view = shown.view;
    QScrollBar& bar = *view.verticalScrollBar();
    QCOMPARE(bar.value(), bar.maximum());
    if (action == "scroll") {
        bar.setValue(bar.maximum() * 3 / 4);
    } else if (action == "top") {
        bar.setValue(0);
    } else if (action == "select") {
        // Double-clicking a word in the newest line makes a selection while the view is at the
        // bottom. That alone must stop it from following.
        const int last = view.LineCount() - 1;
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, InLine(view, last, 20));
    } else if (action == "thumb") {
        // The thumb is held but not moved, so the bar is still at its maximum. Holding it must be
        // enough to keep the text in place.
        bar.setSliderDown(true);
    }
    const QString middle = MiddleLine(view);
    const QString selected = view.SelectedText();
    const int value = bar.value();

    // More lines than the view keeps, in many turns: 200 of the oldest go.
    for (int turn = 0; turn < 20; ++turn) {
        // 20 turns of 40 lines make 1200 with the first 400. Each turn is drawn before the next,
        // so staying put has to work over many small trims and not just one.
        AddNumbered(view, 400 + turn * 40, 40);
        QVERIFY(Draw(view));
    }
    QCOMPARE(view.LineCount(), 1000);
    const int last = view.LineCount() - 1;
    if (action.isEmpty()) {
        // The newest line shows whole at the bottom.
        QTRY_VERIFY(view.viewport()->rect().contains(view.LineRect(last)));
        // One pixel above the bottom margin must be the newest line, which shows that no gap is
        // left below it.
        QCOMPARE(view.LineAt(QPoint(10, view.viewport()->height() - ChatView::Margin - 1)), last);
        QCOMPARE(bar.value(), bar.maximum());
    } else if (action == "top") {
        // The lines it showed went, so it shows the oldest line held.
        QTRY_VERIFY(bar.value() < bar.maximum());
        QCOMPARE(view.LineAt(QPoint(10, ChatView::Margin + 1)), 0);
        QCOMPARE(view.LineText(0), Numbered(200));
    } else {
        QCOMPARE(MiddleLine(view), middle);
        QCOMPARE(view.SelectedText(), selected);
        // The lines above went, so the same text is nearer the top of the log.
        QTRY_VERIFY(bar.value() < value);
        QVERIFY(bar.value() < bar.maximum());
    }
    // Needed for the row that holds the thumb, and without effect in the others.
    bar.setSliderDown(false);
}

void ChatViewTest::releasingTheThumb_data()
{
    // Where the thumb is pressed and where it is let go, as parts of the bar's range.
    QTest::addColumn<int>("pressedAt");
    QTest::addColumn<int>("releasedAt");
    QTest::addColumn<bool>("follows");
    // While the thumb is held at the end, 100 lines come in below, so on release the bar is no
    // longer at its maximum. The view must follow all the same: what counts is where the thumb was
    // put, not where the new lines left it.
    QTest::newRow("dragged to the end") << 50 << 100 << true;
    QTest::newRow("pressed and let go at the end") << 100 << 100 << true;
    QTest::newRow("dragged up from the end") << 100 << 50 << false;
}

void ChatViewTest::releasingTheThumb()
{
    QFETCH(int, pressedAt);
    QFETCH(int, releasedAt);
    QFETCH(bool, follows);
    Shown shown(1000, 1000);
    QVERIFY(shown.exposed);
    ChatView& view = shown.view;
    QScrollBar& bar = *view.verticalScrollBar();
    // At 50 the view shows lines near number 500, well clear of the 100 oldest that go later.
    bar.setValue(bar.maximum() * pressedAt / 100);
    QVERIFY(Draw(view));
    bar.setSliderDown(true);
    bar.setValue(bar.maximum() * releasedAt / 100);
    // Read after the thumb moved, because this is the text that must stay while it is held.
    const QString middle = MiddleLine(view);
    // Lines come and old ones go while the thumb is held: the text stays, the thumb moves up.
    AddNumbered(view, 1000, 100);
    QVERIFY(Draw(view));
    QCOMPARE(MiddleLine(view), middle);
    QVERIFY(bar.value() < bar.maximum());
    bar.setSliderDown(false);
    // Whether the view follows shows when more lines arrive after the release, so a few are added
    // before the checks.
    AddNumbered(view, 1100, 5);
    QVERIFY(Draw(view));
    if (follows) {
        QTRY_VERIFY(view.viewport()->rect().contains(view.LineRect(view.LineCount() - 1)));
        QCOMPARE(bar.value(), bar.maximum());
    } else {
        QCOMPARE(MiddleLine(view), middle);
    }
}

void ChatViewTest::pressingHoldsTheText_data()
{
    QTest::addColumn<bool>("drag");
    QTest::newRow("a drag selects what was under the button") << true;
    QTest::newRow("a click goes on following") << false;
}

void ChatViewTest::pressingHoldsTheText()
{
    QFETCH(bool, drag);
    Shown shown(400, 1000);
    QVERIFY(shown.exposed);
    ChatView& view = shown.view;
    QWidget* port = view.viewport();
    // Both points are at column 0, a third and two thirds of the way down, so a drag between them
    // takes whole lines.
    const QPoint from(ChatView::Margin, port->height() / 3);
    const QPoint to(ChatView::Margin, port->height() * 2 / 3);
    // Kept as line numbers, which go on naming the same lines however the indexes shift.
    const qint64 pressed = view.FirstLineNumber() + view.LineAt(from);
    const qint64 released = view.FirstLineNumber() + view.LineAt(to);
    QVERIFY(released > pressed);

    // Lines come while the button is down, and are drawn.
    QTest::mousePress(port, Qt::LeftButton, {}, from);
    // 450 lines are under the limit of 1000, so none go. A view that went on following would have
    // moved other text under the button.
    AddNumbered(view, 400, 50);
    QVERIFY(Draw(view));
    QCOMPARE(view.FirstLineNumber() + view.LineAt(from), pressed);
    if (drag)
        QTest::mouseMove(port, to);
    QTest::mouseRelease(port, Qt::LeftButton, {}, drag ? to : from);
    if (drag) {
        QString selected;
        // The drag ends at column 0 of the released line, so that line adds nothing and the loop
        // stops before it.
        for (qint64 number = pressed; number < released; ++number)
            selected += Numbered(int(number)) + "\r\n";
        QCOMPARE(view.SelectedText(), selected);
    } else {
        QVERIFY(!view.HasSelection());
        // With the button up and nothing selected, new lines must bring the view to the bottom
        // again.
        AddNumbered(view, 450, 5);
        QVERIFY(Draw(view));
        QTRY_VERIFY(port->rect().contains(view.LineRect(view.LineCount() - 1)));
    }
}

void ChatViewTest::aSelectionHeldThroughAFloodStaysWithinTheBudget()
{
    // In characters. A numbered line has 21, so the view holds fewer than a hundred of them and
    // drops old ones on nearly every turn.
    constexpr int Budget = 2000;
    Shown shown(0);
    QVERIFY(shown.exposed);
    ChatView& view = shown.view;
    view.SetLimits(0, Budget);
    AddNumbered(view, 0, 100);
    QVERIFY(Draw(view));
    QWidget* port = view.viewport();
    const QPoint bottom(ChatView::Margin + 40, port->height() - 4);
    // Sets the fixed end of the selection at the top of the view. The line under it soon goes, and
    // from then on the selection starts in text that is no longer held.
    QTest::mouseClick(port, Qt::LeftButton, {}, QPoint(ChatView::Margin, 4));
    // The operator keeps extending the selection to the newest line while lines pour in.
    int next = 100;
    for (int turn = 0; turn < 200; ++turn) {
        AddNumbered(view, next, 20);
        next += 20;
        QVERIFY(Draw(view));
        QTest::mouseClick(port, Qt::LeftButton, Qt::ShiftModifier, bottom);
    }
    // About 100,000 characters went through the selection; it holds what is shown of it and
    // at most twice the budget of what went, ending where the operator clicked last.
    const QString selected = view.SelectedText();
    // One budget for the lines still held and two for the selected text kept from lines that went:
    // 6000 characters at most. Without such a bound the selection would grow with the flood.
    QVERIFY2(selected.size() <= 3 * Budget, qPrintable(QString::number(selected.size())));
    QVERIFY(selected.size() >= Budget);
    const qint64 last = view.FirstLineNumber() + view.LineAt(bottom);
    // The last click was part way into its line, so that line is selected in part. The one before
    // it is the last that must be there whole, with its end.
    QVERIFY(selected.contains(Numbered(int(last - 1)) + "\r\n"));
}

void ChatViewTest::dragHeldPastAnEdgeScrollsOn_data()
{
    QTest::addColumn<bool>("up");
    QTest::newRow("above the top") << true;
    QTest::newRow("below the bottom") << false;
}

void ChatViewTest::dragHeldPastAnEdgeScrollsOn()
{
    QFETCH(bool, up);
    Shown shown(400);
    QVERIFY(shown.exposed);
    ChatView& view = shown.view;
    QScrollBar& bar = *view.verticalScrollBar();
    // The view starts at the bottom, where it can scroll up but not down. The other row needs
    // lines below it, so it starts from the top.
    if (!up) {
        bar.setValue(0);
        QVERIFY(Draw(view));
    }
    QWidget* port = view.viewport();
    const QPoint from(ChatView::Margin, port->height() / 2);
    const qint64 pressed = view.FirstLineNumber() + view.LineAt(from);
    const QPoint edge(ChatView::Margin, up ? 1 : port->height() - 1);
    // A line number, so the distance scrolled can be counted in lines from the one pressed.
    const auto lineAtEdge = [&] { return view.FirstLineNumber() + view.LineAt(edge); };
    const QPoint outside(from.x(), up ? -30 : port->height() + 30);

    // One move past the edge, then the mouse is held still there: the view goes on scrolling.
    QTest::mousePress(port, Qt::LeftButton, {}, from);
    // No further move is sent, so the scrolling that follows has to come from the view itself
    // while the event loop runs.
    QTest::mouseMove(port, outside);
    QTRY_VERIFY(std::abs(lineAtEdge() - pressed) > 40);
    QTest::mouseRelease(port, Qt::LeftButton, {}, outside);

    // The selection reaches from the line pressed (at its start) to the lines scrolled in.
    const QString selected = view.SelectedText();
    QVERIFY(selected.count(QStringLiteral("\r\n")) > 30);
    // The press was at column 0. Upwards, the selection ends just before the pressed line, so the
    // last line in it is the one above; downwards, it begins with the pressed line.
    if (up)
        QVERIFY(selected.endsWith(Numbered(int(pressed - 1)) + "\r\n"));
    else
        QVERIFY(selected.startsWith(Numbered(int(pressed)) + "\r\n"));
    // Let go, it stops.
    const int stopped = bar.value();
    // Runs the event loop long enough for scrolling that was not stopped by the release to show.
    QTest::qWait(200);
    QCOMPARE(bar.value(), stopped);
}

void ChatViewTest::keyboardScrollsAndCopies()
{
    Shown shown(300);
    QVERIFY(shown.exposed);
    ChatView& view = shown.view;
    QScrollBar& bar = *view.verticalScrollBar();
    const int bottom = bar.maximum();
    // The steps below need room: with less than a page above the bottom, Page Up would stop at 0
    // and not move by a full page step.
    QVERIFY(bottom > 3 * bar.pageStep());

    QTest::keyClick(&view, Qt::Key_PageUp);
    QCOMPARE(bar.value(), bottom - bar.pageStep());
    // Scrolled up, it stays put while lines come.
    const QString middle = MiddleLine(view);
    AddNumbered(view, 300, 20);
    QTRY_VERIFY(bar.maximum() > bottom);
    QCOMPARE(MiddleLine(view), middle);
    QTest::keyClick(&view, Qt::Key_PageDown);
    // A page up and a page down lead back to the old bottom. 20 lines were added below it
    // meanwhile, so the view is not at its end and does not follow yet.
    QCOMPARE(bar.value(), bottom);
    QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(bar.value(), 0);
    QCOMPARE(view.LineAt(QPoint(10, ChatView::Margin + 1)), 0);
    // Back at the bottom it follows again.
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(bar.value(), bar.maximum());
    AddNumbered(view, 320, 20);
    QTRY_VERIFY(!view.LineRect(339).isEmpty());
    QCOMPARE(bar.value(), bar.maximum());

    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    QApplication::clipboard()->clear();
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), view.Text());
    QVERIFY(view.Text().startsWith(Numbered(0) + "\r\n" + Numbered(1) + "\r\n"));
}

void ChatViewTest::stepsGoFromTheTextShown_data()
{
    QTest::addColumn<bool>("atBottom");
    QTest::addColumn<QString>("how");
    QTest::newRow("page down, scrolled up") << false << "page down";
    QTest::newRow("page up, scrolled up") << false << "page up";
    QTest::newRow("a row down, scrolled up") << false << "down";
    QTest::newRow("wheel down, scrolled up") << false << "wheel";
    QTest::newRow("page up at the bottom") << true << "page up";
}

void ChatViewTest::stepsGoFromTheTextShown()
{
    QFETCH(bool, atBottom);
    QFETCH(QString, how);
    // Full to its limit, so each line added later pushes an old one out.
    Shown shown(1000, 1000);
    QVERIFY(shown.exposed);
    ChatView& view = shown.view;
    QScrollBar& bar = *view.verticalScrollBar();
    if (!atBottom)
        bar.setValue(bar.maximum() / 2);
    QVERIFY(Draw(view));
    const QPoint middle(10, view.viewport()->height() / 2);
    const qint64 before = view.FirstLineNumber() + view.LineAt(middle);
    // The numbered lines have the same height at this width, so one line's height turns lines
    // moved into pixels.
    const int row = view.LineHeight(view.LineAt(middle));

    // Lines come and go after the picture was drawn, before the operator's step.
    AddNumbered(view, 1000, 100);
    int pixels = 0;
    if (how == "page down") {
        QTest::keyClick(&view, Qt::Key_PageDown);
        pixels = bar.pageStep();
    } else if (how == "page up") {
        QTest::keyClick(&view, Qt::Key_PageUp);
        pixels = -bar.pageStep();
    } else if (how == "down") {
        QTest::keyClick(&view, Qt::Key_Down);
        pixels = bar.singleStep();
    } else {
        const QPoint at = view.viewport()->rect().center();
        // An angle of -120 is one notch of a common wheel, downwards. Qt's setting for the lines
        // per notch, times the bar's single step, gives the pixels expected.
        QWheelEvent wheel(at, view.viewport()->mapToGlobal(at), {}, {0, -120}, Qt::NoButton, {},
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &wheel);
        pixels = QApplication::wheelScrollLines() * bar.singleStep();
    }
    QVERIFY(Draw(view));
    // The text moved by the step, not by the lines that went meanwhile.
    const qint64 after = view.FirstLineNumber() + view.LineAt(middle);
    // LineAt gives whole lines, so the distance may differ from the step by less than one row.
    // With rows of 16 pixels and a step of 200, a move of 12 lines is 192 pixels and 8 off, which
    // passes. Counting the 100 lines that went as movement would be far outside.
    QVERIFY2(
        qAbs((after - before) * row - pixels) < row,
        qPrintable(QString("moved %1 lines, a step of %2 pixels").arg(after - before).arg(pixels)));
}

void ChatViewTest::estimatedHeightsAreCorrected()
{
    // Lines of many lengths, most of them wrapped at the view's width.
    ChatView view;
    view.resize(300, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    for (int i = 0; i < 200; ++i) {
        const QString text = QString("word ").repeated(1 + (i * 7) % 40) + QString::number(i);
        view.AppendLine(text, {{int(text.size()), Grey}});
    }
    view.SyncNow();
    QScrollBar& bar = *view.verticalScrollBar();
    // Paging through the whole log shows every line once.
    QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
    // The maximum can change while paging, as lines get their real heights, so the loop reads it
    // afresh each time. The cap of 1000 pages ends the test should the bottom never be reached.
    for (int page = 0; page < 1000 && bar.value() < bar.maximum(); ++page) {
        QTest::keyClick(&view, Qt::Key_PageDown);
        QVERIFY(Draw(view));
    }
    QVERIFY(Draw(view));
    QTRY_COMPARE(bar.value(), bar.maximum());
    int total = 0;
    for (int i = 0; i < view.LineCount(); ++i)
        total += view.LineHeight(i);
    // With every line's height known, the range is the content's height plus both margins, less
    // what shows at once. A line left with a wrong estimate would make the two sides differ.
    QTRY_COMPARE(bar.maximum(), total + 2 * ChatView::Margin - view.viewport()->height());
    QCOMPARE(view.LineAt(QPoint(10, view.viewport()->height() - ChatView::Margin - 1)), 199);
}

void ChatViewTest::newWidthLaysOutAgain()
{
    ChatView view;
    view.resize(400, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // 480 characters that can wrap at spaces, then 300 without a space that have to be broken
    // inside the word.
    const QString text = QString("wrap me ").repeated(60) + QString(300, u'w');
    view.AppendLine(text, {{int(text.size()), Grey}});
    AddNumbered(view, 0, 3);
    QVERIFY(Draw(view));
    const int wide = view.LineHeight(0);
    view.resize(200, 200);
    QVERIFY(Draw(view));
    // Half the width needs about twice the rows. Asking for more than one and a half times leaves
    // room for rows that wrap unevenly and for the scroll bar, which does not shrink.
    QTRY_VERIFY(view.LineHeight(0) > wide * 3 / 2);
    // A word longer than a row wraps inside it: every row fits.
    QVERIFY(view.LineHeight(0) >= view.fontMetrics().horizontalAdvance(text) /
                                      view.viewport()->width() * view.fontMetrics().height());
    view.resize(400, 200);
    QVERIFY(Draw(view));
    // The old width must give exactly the old height, so nothing of the narrow layout may be left
    // over.
    QTRY_COMPARE(view.LineHeight(0), wide);
    // Still at the bottom, showing the newest line.
    QTRY_VERIFY(view.viewport()->rect().contains(view.LineRect(3)));
}

void ChatViewTest::followsItsFont()
{
    Shown shown(20);
    QVERIFY(shown.exposed);
    ChatView& view = shown.view;
    QVERIFY(Draw(view));
    const int small = view.LineHeight(19);
    QFont font = view.font();
    // pointSizeF() is -1 for a font sized in pixels, so this relies on the view's font being sized
    // in points.
    font.setPointSizeF(font.pointSizeF() * 2);
    view.setFont(font);
    QVERIFY(Draw(view));
    QTRY_VERIFY(view.LineHeight(19) >= QFontMetrics(font).height());
    QVERIFY(view.LineHeight(19) > small * 3 / 2);
    // Taller lines push the newest one down, so the view has to scroll to keep it on screen.
    QVERIFY(view.viewport()->rect().contains(view.LineRect(19)));
}

void ChatViewTest::findBarMakesTheLinesShorter_data()
{
    QTest::addColumn<bool>("scrolledUp");
    QTest::newRow("at the bottom") << false;
    QTest::newRow("scrolled up") << true;
}

void ChatViewTest::findBarMakesTheLinesShorter()
{
    QFETCH(bool, scrolledUp);
    Shown shown(300, 1000);
    QVERIFY(shown.exposed);
    ChatView& view = shown.view;
    QScrollBar& bar = *view.verticalScrollBar();
    if (scrolledUp)
        bar.setValue(bar.maximum() / 2);
    QVERIFY(Draw(view));
    const int tall = view.viewport()->height();
    const QPoint top(10, ChatView::Margin + 1);
    // An index is enough here: the few lines added later stay far below the limit, so none go and
    // indexes do not shift.
    const int topLine = view.LineAt(top);
    // After the lines' height changed and more lines came: the bar and what shows.
    const auto laidOutAgain = [&](int height) {
        AddNumbered(view, view.LineCount(), 3);
        QVERIFY(Draw(view));
        QCOMPARE(view.viewport()->height(), height);
        // A page step left at the old height would make Page Down skip text or repeat it.
        QCOMPARE(bar.pageStep(), height);
        int total = 0;
        for (int i = 0; i < view.LineCount(); ++i)
            total += view.LineHeight(i);
        QTRY_COMPARE(bar.maximum(), total + 2 * ChatView::Margin - height);
        if (scrolledUp) {
            QCOMPARE(view.LineAt(top), topLine);
        } else {
            QCOMPARE(bar.value(), bar.maximum());
            QVERIFY(view.viewport()->rect().contains(view.LineRect(view.LineCount() - 1)));
        }
    };
    QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
    FindBar* finder = view.Finder();
    QTRY_VERIFY(finder->isVisible());
    // The find bar's height is read after it became visible, when it has its real size. The lines
    // must lose exactly that much.
    laidOutAgain(tall - finder->height());
    // The lines end where the bar starts.
    QCOMPARE(view.viewport()->geometry().bottom() + 1, finder->geometry().top());
    QTest::keyClick(finder->Box(), Qt::Key_Escape);
    QVERIFY(!finder->isVisible());
    laidOutAgain(tall);
}

void ChatViewTest::findsAcrossATrim()
{
    Shown shown(0);
    QVERIFY(shown.exposed);
    ChatView& view = shown.view;
    view.SetLimits(50, 0);
    for (int i = 0; i < 50; ++i) {
        const QString text = i % 10 == 3 ? QString("the Needle %1").arg(i) : Numbered(i);
        view.AppendLine(text, {{int(text.size()), Grey}});
    }
    view.SyncNow();
    QSignalSpy closed(&view, &ChatView::FindClosed);
    view.setFocus();
    QTRY_VERIFY(view.hasFocus());

    // The bar is made when first wanted, not with the view.
    QVERIFY(!view.findChild<FindBar*>());
    QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
    FindBar* bar = view.findChild<FindBar*>();
    QVERIFY(bar);
    QCOMPARE(view.Finder(), bar);
    QTRY_VERIFY(bar->isVisible());
    QVERIFY(bar->Box()->hasFocus());
    // The odd capitals show that the search ignores case. No Return is sent: typing alone must
    // find.
    QTest::keyClicks(bar->Box(), "neEDLE");
    // The text of the line matched now, or an empty string when there is no match. Match() gives a
    // line number, so the first line's number is taken off to get the index.
    const auto matched = [&] {
        const qint64 line = view.Match().line;
        return line < 0 ? QString() : view.LineText(int(line - view.FirstLineNumber()));
    };
    // From the lines on screen at the bottom, not from the oldest line.
    QCOMPARE(matched(), QStringLiteral("the Needle 43"));
    QVERIFY(!view.LineRect(int(view.Match().line - view.FirstLineNumber())).isEmpty());
    QTest::keyClick(bar->Box(), Qt::Key_Return);
    QCOMPARE(matched(), QStringLiteral("the Needle 3"));
    QCOMPARE(bar->Status(), QStringLiteral("Wrapped to the top"));
    QTest::keyClick(bar->Box(), Qt::Key_Return);
    QCOMPARE(matched(), QStringLiteral("the Needle 13"));
    // A find that does not wrap has to clear the notice of the one before.
    QCOMPARE(bar->Status(), QString());
    QTest::keyClick(bar->Box(), Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(matched(), QStringLiteral("the Needle 3"));
    QTest::keyClick(bar->Box(), Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(matched(), QStringLiteral("the Needle 43"));
    QCOMPARE(bar->Status(), QStringLiteral("Wrapped to the bottom"));
    // The notice shows whole, not under the scroll bar.
    const auto* notice = bar->findChild<QLabel*>("lblFindStatus");
    QVERIFY(notice && notice->isVisible());
    const QScrollBar* scroll = view.verticalScrollBar();
    // The notice and the scroll bar have different parents, so both are mapped to the view before
    // they are compared.
    const QRect noticeRect(notice->mapTo(&view, QPoint()), notice->size());
    QVERIFY(view.contentsRect().contains(noticeRect));
    QVERIFY(!noticeRect.intersects(QRect(scroll->mapTo(&view, QPoint()), scroll->size())));
    QTest::keyClick(bar->Box(), Qt::Key_F3);
    QCOMPARE(matched(), QStringLiteral("the Needle 3"));
    QCOMPARE(bar->Status(), QStringLiteral("Wrapped to the top"));

    // The found line goes while it is shown: the next find starts afresh.
    AddNumbered(view, 50, 10);
    QCOMPARE(view.Match().line, -1);
    QVERIFY(Draw(view));
    QTest::keyClick(bar->Box(), Qt::Key_Return);
    QCOMPARE(matched(), QStringLiteral("the Needle 13"));
    AddNumbered(view, 60, 50);
    QVERIFY(Draw(view));
    QTest::keyClick(bar->Box(), Qt::Key_Return);
    QCOMPARE(view.Match().line, -1);
    QCOMPARE(bar->Status(), QStringLiteral("Not found"));

    QTest::keyClick(bar->Box(), Qt::Key_Escape);
    QVERIFY(!bar->isVisible());
    // Wrapping, losing the match and finding nothing must not announce a close; only the Escape
    // does.
    QCOMPARE(closed.count(), 1);
}

void ChatViewTest::contextMenuCopiesAndSelectsAll_data()
{
    QTest::addColumn<bool>("selection");
    // The place of the entry among the menu's actions, from 0.
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QString>("entries");
    QTest::newRow("copy") << true << 0 << "&Copy|Select All";
    QTest::newRow("select all") << false << 1 << "&Copy (off)|Select All";
}

void ChatViewTest::contextMenuCopiesAndSelectsAll()
{
    QFETCH(bool, selection);
    QFETCH(int, chosen);
    QFETCH(QString, entries);
    Shown shown(3);
    QVERIFY(shown.exposed);
    ChatView& view = shown.view;
    if (selection)
        view.SetSelection({0, 0}, {0, 4});
    QApplication::clipboard()->clear();
    QStringList seen;
    // Chooses an entry of the menu once it shows, and closes it; a menu that does not become
    // the active popup in time is closed all the same, so the test fails instead of waiting.
    QTimer chooser;
    QDeadlineTimer deadline(10000);
    // Polled from a timer because the menu is expected to run its own event loop, so sendEvent
    // below does not return until the menu is closed. The entries are noted first, then one is
    // triggered, then the menu is closed.
    connect(&chooser, &QTimer::timeout, &view, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            if (deadline.hasExpired())
                for (QMenu* shown : view.findChildren<QMenu*>())
                    shown->close();
            return;
        }
        for (const QAction* action : menu->actions())
            seen << action->text() + (action->isEnabled() ? "" : " (off)");
        menu->actions().value(chosen)->trigger();
        menu->close();
    });
    chooser.start(10);
    const QPoint at(20, 20);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view.viewport()->mapToGlobal(at));
    QApplication::sendEvent(view.viewport(), &event);
    // Filled while sendEvent ran. If no menu came up as the active popup the list is empty and
    // this fails.
    QCOMPARE(seen.join('|'), entries);
    if (selection)
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("line"));
    else
        QCOMPARE(view.SelectedText(), view.Text());
}

void ChatViewTest::screenReadersReadTheText()
{
    ChatView view;
    view.SetLimits(3, 0);
    AddNumbered(view, 0, 5);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
    QVERIFY(accessible);
    QAccessibleTextInterface* text = accessible->textInterface();
    QVERIFY(text);
    QVERIFY(accessible->state().readOnly);
    // Screen readers get one "\n" per line end where a copy has "\r\n", so offsets in this text
    // differ from those in view.Text().
    const QString all = Numbered(2) + "\n" + Numbered(3) + "\n" + Numbered(4) + "\n";
    QCOMPARE(text->characterCount(), all.size());
    QCOMPARE(text->text(0, text->characterCount()), all);
    QCOMPARE(accessible->text(QAccessible::Value), all);
    // The second held line starts at 21 + 1 = 22, so its digits are at 27 to 32.
    const int second = int(Numbered(2).size()) + 1;
    QCOMPARE(text->text(second + 5, second + 10), QStringLiteral("00003"));

    QCOMPARE(text->selectionCount(), 0);
    view.SetSelection({view.FirstLineNumber() + 1, 5}, {view.FirstLineNumber() + 2, 4});
    QCOMPARE(text->selectionCount(), 1);
    int start = 0, end = 0;
    text->selection(0, &start, &end);
    // The selection runs over a line end, so this also checks that line and column are turned into
    // offsets correctly.
    QCOMPARE(text->text(start, end), view.SelectedText().replace("\r\n", "\n"));
    // A screen reader may select too.
    text->setSelection(0, second, second + 4);
    QCOMPARE(view.SelectedText(), QStringLiteral("line"));
}

void ChatViewTest::screenReadersHearEveryChange_data()
{
    // Steps on a shown view holding lines 0 to 9 with a limit of 10 lines: "add N" lines,
    // "limit N" lines, "clear", "frame" (drawn now), "tick" (the view's own next frame). What
    // each frame and each clear tells is checked.
    QTest::addColumn<QStringList>("steps");
    // Three lines come and three go before the view's own next frame, which must tell both. The
    // frame after it has nothing new and must stay silent.
    QTest::newRow("lines go in the frame that adds as many")
        << QStringList{"add 3", "tick", "frame"};
    QTest::newRow("more lines than held in one frame") << QStringList{"add 25", "frame"};
    QTest::newRow("trims across frames")
        << QStringList{"add 1", "frame", "add 4", "frame", "add 2", "add 1", "frame"};
    // Six lines go and none come, so the first frame has a removal without an insertion.
    QTest::newRow("a lower limit alone") << QStringList{"limit 4", "frame", "add 2", "frame"};
    QTest::newRow("clear") << QStringList{"add 2", "frame", "clear", "add 3", "frame"};
    // The reader never heard of the three new lines, so the clear may remove only text it was told
    // about.
    QTest::newRow("clear before the new lines were told") << QStringList{"add 3", "clear", "frame"};
}

void ChatViewTest::screenReadersHearEveryChange()
{
    QFETCH(QStringList, steps);
    // Accessibility is on only with a screen reader's bus (ctest entry chatview-a11y).
    if (!qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"))
        QSKIP("needs an accessibility bus: run by the chatview-a11y entry");
    QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 10000);
    Shown shown(10, 10);
    ChatView& view = shown.view;
    // Read straight from the interface, this is the starting point that the recorded events are
    // applied to.
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(&view)->textInterface();
    // What a screen reader knows: the text once, then every event applied in order.
    QString known = text->text(0, text->characterCount());
    TextEvents heard(&view);
    int next = 10;
    // Whether lines or the limit changed since the last report, which decides if a frame has
    // something to tell.
    bool changed = false;
    for (const QString& step : steps) {
        const QStringList words = step.split(u' ');
        if (words[0] == "add" || words[0] == "limit") {
            if (words[0] == "add") {
                AddNumbered(view, next, words[1].toInt());
                next += words[1].toInt();
            } else {
                view.SetLimits(words[1].toInt(), 0);
            }
            changed = true;
            // Adding and limiting are not checked by themselves: several in a row have to be told
            // together in the next report.
            continue;
        }
        heard.events.clear();
        if (words[0] == "clear")
            view.Clear();
        else if (words[0] == "tick")
            QTRY_VERIFY(!heard.events.isEmpty());
        else
            view.SyncNow();
        // A frame with nothing new tells nothing.
        QCOMPARE(heard.events.isEmpty(), !changed && words[0] == "frame");
        changed = false;
        int insertions = 0;
        for (qsizetype i = 0; i < heard.events.size(); ++i) {
            const TextEvents::Event& event = heard.events[i];
            QVERIFY(!event.text.isEmpty());
            if (event.inserted) {
                // One insertion, of the lines still held that the reader has not had, at the end.
                QCOMPARE(++insertions, 1);
                // The insertion has to go at the end of what the reader has once the removal is
                // applied, so the removal must come first for the position to fit.
                QCOMPARE(event.position, known.size());
                known += event.text;
            } else {
                // At most one removal, before the insertion, of text at the top that the
                // reader had.
                QCOMPARE(i, 0);
                QCOMPARE(event.position, 0);
                QCOMPARE(known.left(event.text.size()), event.text);
                known.remove(0, event.text.size());
            }
        }
        // After the events the reader's copy must equal the view's text. A line told twice, missed
        // or removed wrongly would show here and in later steps.
        QCOMPARE(known, text->text(0, text->characterCount()));
        QCOMPARE(known.size(), text->characterCount());
    }
}

void ChatViewTest::selectionIsThePrimarySelection()
{
    QClipboard* clipboard = QApplication::clipboard();
    if (!clipboard->supportsSelection())
        QSKIP("this platform has no primary selection");
    Shown shown(5);
    QVERIFY(shown.exposed);
    ChatView& view = shown.view;
    QTest::mouseDClick(
        view.viewport(), Qt::LeftButton, {},
        InLine(view, 3, ChatView::Margin + view.fontMetrics().horizontalAdvance("line 000")));
    // Retried, so the view may hand over the selection a little after the click.
    QTRY_COMPARE(clipboard->text(QClipboard::Selection), QStringLiteral("00003"));
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    QTRY_COMPARE(clipboard->text(QClipboard::Selection), view.Text());
}

ZARVO_TEST(ChatViewTest)
#include "tst_ChatView.moc"
