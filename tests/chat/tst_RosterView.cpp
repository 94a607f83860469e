// The Users view on its own: row geometry while scrolled, selection by mouse and keys, the
// selection across removals above it, and the scroll range as the list grows and shrinks.
#include "TestRegistry.h"
#include "chat/RosterView.h"

#include <QHeaderView>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStringListModel>
#include <QTest>
#include <memory>

namespace {

// Row n starts out as "user" followed by n, so the text still identifies an entry after its row
// number has changed.
QStringList Names(int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names.append(QStringLiteral("user%1").arg(i));
    return names;
}

// A shown view over a plain list of names.
struct Shown {
    // Declared before the view, so it is filled before the view is given it and destroyed after
    // the view.
    QStringListModel model;
    RosterView view;

    // Shows the view without waiting for it; each test waits for exposure itself before it relies
    // on geometry or painting.
    explicit Shown(int rows) : model(Names(rows))
    {
        view.setIconSize(QSize(28, 14));
        view.setModel(&model);
        view.resize(200, 300);
        view.show();
    }
    QModelIndex Row(int row) const { return model.index(row); }
    // Returns an empty string unless exactly one row is selected, so a matching name also proves
    // that nothing else is selected.
    QString SelectedText() const
    {
        const QModelIndexList selected = view.selectionModel()->selectedIndexes();
        return selected.size() == 1 ? selected.first().data().toString() : QString();
    }
};

// Collects what a widget repaints.
class PaintSpy : public QObject {
public:
    // Records only from this moment on, so paints from before the spy was made are not counted.
    explicit PaintSpy(QWidget* widget) { widget->installEventFilter(this); }
    // Grows with each paint event until a test resets it, so an area repainted in several pieces
    // still counts as covered.
    QRegion painted;
    // QRegion::contains only tells whether they overlap.
    bool Covers(const QRect& rect) const { return (QRegion(rect) - painted).isEmpty(); }

protected:
    // Adds the event's exact region and not its bounding rectangle, which could claim areas left
    // unpainted. Returning false lets the widget go on to paint itself.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

} // namespace

// Every test works on a Shown, changes its model or sends it input, and checks the view through
// its geometry, selection, scroll bar or paint events. Pixel values are derived from RowHeight(),
// since the height of a row may vary with the font.
class RosterViewTest : public QObject {
    Q_OBJECT
private slots:
    void rowGeometryRoundTrip_data()
    {
        QTest::addColumn<int>("scrollRows");
        QTest::addColumn<int>("extraPixels");
        QTest::newRow("top") << 0 << 0;
        QTest::newRow("scrolled by whole rows") << 40 << 0;
        QTest::newRow("scrolled part of a row") << 40 << 5;
        // 1000 rows is far beyond the 200 present, so the scroll bar limits the value to its
        // maximum.
        QTest::newRow("scrolled to the end") << 1000 << 0;
    }
    void rowGeometryRoundTrip()
    {
        QFETCH(int, scrollRows);
        QFETCH(int, extraPixels);
        Shown s(200);
        QVERIFY(QTest::qWaitForWindowExposed(&s.view));
        const int height = s.view.RowHeight();
        QVERIFY(height >= 14);
        QScrollBar* bar = s.view.verticalScrollBar();
        bar->setValue(scrollRows * height + extraPixels);
        // Read back because the bar may have limited the value; the calculations below need the
        // real offset.
        const int offset = bar->value();

        // The topmost visible row. For an offset of 40 rows and 5 pixels this is row 40, whose top
        // must be at -5.
        const int first = offset / height;
        const QRect firstRect = s.view.visualRect(s.Row(first));
        QCOMPARE(firstRect.top(), first * height - offset);
        QCOMPARE(firstRect.height(), height);
        QCOMPARE(firstRect.width(), s.view.viewport()->width());

        // Every row on screen maps back to itself from its top, middle and bottom pixel.
        const int viewportHeight = s.view.viewport()->height();
        int checked = 0;
        for (int row = first; row < s.model.rowCount(); ++row) {
            const QRect rect = s.view.visualRect(s.Row(row));
            if (rect.top() >= viewportHeight)
                break;
            // QRect::bottom() is the last pixel inside the row, so these points test both edges.
            // Negative values occur when the first row is partly scrolled off, and are skipped.
            for (int y : {rect.top(), rect.center().y(), rect.bottom()}) {
                if (y >= 0)
                    QCOMPARE(s.view.indexAt(QPoint(10, y)), s.Row(row));
            }
            ++checked;
        }
        // Makes sure that the loop checked at least as many rows as fit whole in the viewport and
        // did not stop early.
        QVERIFY(checked >= viewportHeight / height);
        QCOMPARE(s.view.indexAt(QPoint(-1, 10)), QModelIndex());
    }

    void pointsOutsideTheRowsHitNothing()
    {
        Shown s(3);
        QVERIFY(QTest::qWaitForWindowExposed(&s.view));
        const int height = s.view.RowHeight();
        // Three rows cover the pixels 0 to 3 * height - 1, so the next pixel down already belongs
        // to no row.
        QCOMPARE(s.view.indexAt(QPoint(10, 3 * height - 1)), s.Row(2));
        QCOMPARE(s.view.indexAt(QPoint(10, 3 * height)), QModelIndex());
        QCOMPARE(s.view.indexAt(QPoint(10, -1)), QModelIndex());
        QCOMPARE(s.view.visualRect(QModelIndex()), QRect());
    }

    void clickSelectsTheRowUnderTheMouse()
    {
        Shown s(200);
        QVERIFY(QTest::qWaitForWindowExposed(&s.view));
        // The extra 7 pixels leave the rows out of step with the viewport's top edge, so a click
        // handler that ignored part of the offset could pick the wrong row.
        s.view.verticalScrollBar()->setValue(30 * s.view.RowHeight() + 7);
        // The second click must replace the first selection: with both rows selected,
        // SelectedText() would be empty.
        for (int row : {37, 33}) {
            const QPoint spot = s.view.visualRect(s.Row(row)).center();
            QTest::mouseClick(s.view.viewport(), Qt::LeftButton, {}, spot);
            QCOMPARE(s.SelectedText(), QStringLiteral("user%1").arg(row));
            QCOMPARE(s.view.currentIndex(), s.Row(row));
        }
    }

    void keysMoveTheCurrentRow_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<int>("expected"); // -1: one page below start, -2: one page above
        QTest::newRow("down") << 5 << Qt::Key_Down << 6;
        QTest::newRow("down at the last row") << 199 << Qt::Key_Down << 199;
        QTest::newRow("up") << 5 << Qt::Key_Up << 4;
        QTest::newRow("up at the first row") << 0 << Qt::Key_Up << 0;
        QTest::newRow("end") << 5 << Qt::Key_End << 199;
        QTest::newRow("home") << 150 << Qt::Key_Home << 0;
        // The length of a page depends on the row height and viewport, known only once the view is
        // shown, so the table holds a marker that the test replaces.
        QTest::newRow("page down") << 5 << Qt::Key_PageDown << -1;
        QTest::newRow("page up") << 150 << Qt::Key_PageUp << -2;
        // A whole page up from row 2 would go above the list, so the move must stop at row 0.
        QTest::newRow("page up near the top") << 2 << Qt::Key_PageUp << 0;
    }
    void keysMoveTheCurrentRow()
    {
        QFETCH(int, start);
        QFETCH(Qt::Key, key);
        QFETCH(int, expected);
        Shown s(200);
        QVERIFY(QTest::qWaitForWindowExposed(&s.view));
        // Integer division counts whole rows only. If 15 fit, page down goes from 5 to 20 and page
        // up from 150 to 135.
        const int page = s.view.viewport()->height() / s.view.RowHeight();
        // With a page of one row, the page keys could not be told from the arrow keys.
        QVERIFY(page > 1);
        if (expected == -1)
            expected = start + page;
        else if (expected == -2)
            expected = start - page;

        s.view.setCurrentIndex(s.Row(start));
        QTest::keyClick(&s.view, key);
        QCOMPARE(s.view.currentIndex(), s.Row(expected));
        QCOMPARE(s.SelectedText(), QStringLiteral("user%1").arg(expected));
        // The new current row is scrolled fully into sight.
        const QRect rect = s.view.visualRect(s.Row(expected));
        // contains() needs the whole rectangle inside, so a row cut off at either edge fails. This
        // matters for End and Home, which jump far outside the rows first shown.
        QVERIFY2(s.view.viewport()->rect().contains(rect),
                 qPrintable(QStringLiteral("row at %1..%2").arg(rect.top()).arg(rect.bottom())));
    }

    void selectionFollowsItsEntryAcrossChangesAbove()
    {
        Shown s(100);
        QVERIFY(QTest::qWaitForWindowExposed(&s.view));
        s.view.setCurrentIndex(s.Row(50));
        QCOMPARE(s.SelectedText(), QStringLiteral("user50"));

        // Rows 10 to 12 go, so the entry moves from 50 to 47; the two rows inserted at the top
        // then move it to 49.
        QVERIFY(s.model.removeRows(10, 3));
        QCOMPARE(s.SelectedText(), QStringLiteral("user50"));
        QCOMPARE(s.view.currentIndex(), s.Row(47));
        QVERIFY(s.model.insertRows(0, 2));
        QCOMPARE(s.SelectedText(), QStringLiteral("user50"));
        QCOMPARE(s.view.currentIndex(), s.Row(49));

        // Rows below leave it alone; when the entry itself goes, the one after it is selected,
        // as in Qt's own item views.
        QVERIFY(s.model.removeRows(80, 5));
        QCOMPARE(s.view.currentIndex(), s.Row(49));
        QVERIFY(s.model.removeRows(49, 1));
        // The row number is 49 again after the removal, so the name is what shows that the
        // selection passed to the next entry.
        QCOMPARE(s.SelectedText(), QStringLiteral("user51"));
    }

    void scrollRangeFollowsTheRowCount()
    {
        Shown s(100);
        QVERIFY(QTest::qWaitForWindowExposed(&s.view));
        const int height = s.view.RowHeight();
        QScrollBar* bar = s.view.verticalScrollBar();
        // Captures by reference and is called anew after each change, so it uses the row count and
        // viewport height of that moment. It is 0 when all rows fit.
        const auto expectedMaximum = [&] {
            return qMax(0, s.model.rowCount() * height - s.view.viewport()->height());
        };
        // Rules out the trivial case in which both maximums would be 0.
        QVERIFY(expectedMaximum() > 0);
        QCOMPARE(bar->maximum(), expectedMaximum());

        QVERIFY(s.model.insertRows(100, 50));
        QCOMPARE(bar->maximum(), expectedMaximum());
        // Scrolled to the end first, so that removing 140 of the 150 rows leaves the old position
        // far out of range and the bar has to return to 0.
        bar->setValue(bar->maximum());
        QVERIFY(s.model.removeRows(0, 140));
        QCOMPARE(bar->maximum(), 0);
        QCOMPARE(bar->value(), 0);
        QVERIFY(s.model.insertRows(0, 90));
        QCOMPARE(bar->maximum(), expectedMaximum());

        // A taller viewport shows more rows, so the range must shrink although the model has not
        // changed.
        s.view.resize(200, 500);
        QCOMPARE(bar->maximum(), expectedMaximum());
        // Replaces the whole list at once, a different path from the row removals above.
        s.model.setStringList({});
        QCOMPARE(bar->maximum(), 0);
    }

    // The view repaints only part of itself on a change, so a part too small leaves stale rows.
    void changesRepaintWhatMoved()
    {
        Shown s(100);
        QVERIFY(QTest::qWaitForWindowExposed(&s.view));
        PaintSpy rows(s.view.viewport());
        PaintSpy bar(s.view.verticalScrollBar());
        const QRect viewport = s.view.viewport()->rect();
        // The area from the top of row 3 to the bottom of the viewport: removing or inserting a
        // row there shifts everything below it.
        const QRect below = viewport.adjusted(0, s.view.visualRect(s.Row(3)).top(), 0, 0);

        QVERIFY(s.model.removeRows(3, 1));
        // Repaints arrive through the event loop, so the check is repeated until the region is
        // covered or the time runs out.
        QTRY_VERIFY(rows.Covers(below));
        // Without this reset, the paint from the removal would already satisfy the check for the
        // insertion.
        rows.painted = {};
        QVERIFY(s.model.insertRows(3, 1));
        QTRY_VERIFY(rows.Covers(below));

        // A fifth of the rows: the handle grows to fill more of the bar.
        QVERIFY(s.model.removeRows(20, 80));
        QTRY_VERIFY(!bar.painted.isEmpty());
    }

    void headerSitsAboveTheRows()
    {
        Shown s(5);
        QVERIFY(QTest::qWaitForWindowExposed(&s.view));
        QHeaderView* header = s.view.header();
        QVERIFY(header->isVisible());
        // "1" is the default header text of QAbstractItemModel, the section number plus one, so
        // the header is reading the view's model.
        QCOMPARE(header->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("1"));
        const QRect rows = s.view.viewport()->geometry();
        QVERIFY(header->height() > 0);
        // QRect::bottom() is top + height - 1; adding 1 gives the first pixel below the header,
        // where the rows must start without gap or overlap.
        QCOMPARE(header->geometry().bottom() + 1, rows.top());
        QCOMPARE(header->width(), rows.width());
        // The single section must fill the whole width, not just the header widget around it.
        QCOMPARE(header->sectionSize(0), rows.width());
    }
};

ZARVO_TEST(RosterViewTest)
#include "tst_RosterView.moc"
