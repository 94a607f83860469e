// The user list: order, duplicates and find by name against a plain reference list, the view's
// look, the selection and the right-button popup.
#include "TestRegistry.h"
#include "chat/ProductIcon.h"
#include "chat/Roster.h"
#include "chat/RosterView.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QMenu>
#include <QRandomGenerator>
#include <QTest>

namespace {

// One row of the expected list: the name as raw bytes and the picture number.
struct Entry {
    QByteArray name;
    int icon;
};

// What the list must hold, kept the obvious way.
class ReferenceList {
public:
    void Add(const QByteArray& name, int icon) { entries.append({name, icon}); }
    // Removes the earliest entry with exactly these bytes and returns at once, so later duplicates
    // stay and keep their order. False means that no entry matched.
    bool RemoveFirst(const QByteArray& name)
    {
        for (int i = 0; i < entries.size(); ++i) {
            if (entries[i].name == name) {
                entries.removeAt(i);
                return true;
            }
        }
        return false;
    }
    // Changes the first match only. The loop variable is a reference, so the assignment reaches
    // the stored entry and not a copy.
    bool SetIcon(const QByteArray& name, int icon)
    {
        for (Entry& e : entries) {
            if (e.name == name) {
                e.icon = icon;
                return true;
            }
        }
        return false;
    }
    QList<Entry> entries;
};

} // namespace

class RosterTest : public QObject {
    Q_OBJECT
private:
    // Compares the counts before any row. A failing QCOMPARE returns from this function, so the
    // loop never runs over lists of different length.
    static void CompareWith(const Roster& roster, const ReferenceList& reference)
    {
        QCOMPARE(roster.Count(), reference.entries.size());
        QCOMPARE(roster.Model()->rowCount(), reference.entries.size());
        for (int row = 0; row < reference.entries.size(); ++row) {
            QCOMPARE(roster.NameAt(row), reference.entries[row].name);
            QCOMPARE(roster.IconAt(row), reference.entries[row].icon);
        }
    }

private slots:
    void keepsOrderAndDuplicates()
    {
        // The view and the menu are declared before the roster that points to them, so they are
        // destroyed after it. The other tests keep the same order.
        RosterView view;
        QMenu menu;
        Roster roster(&view, &menu);
        roster.Add("Ann", 6);
        roster.Add("Bob", 9);
        roster.Add("Ann", 15);
        roster.Add("ann", 2);
        QCOMPARE(roster.Count(), 4);

        // The first "Ann" goes, the second keeps its place after Bob.
        QVERIFY(roster.RemoveFirst("Ann"));
        QCOMPARE(roster.NameAt(0), QByteArray("Bob"));
        QCOMPARE(roster.NameAt(1), QByteArray("Ann"));
        // Both "Ann" entries have the same name; only picture 15 proves that the second one
        // survived and not the first, which had 6.
        QCOMPARE(roster.IconAt(1), 15);

        // Exact bytes: letter case tells names apart.
        QVERIFY(roster.SetIcon("ann", 13));
        // The rows are now Bob, Ann, ann. A search that ignored case would have stopped at row 1
        // and changed its 15.
        QCOMPARE(roster.IconAt(1), 15);
        QCOMPARE(roster.IconAt(2), 13);
        QVERIFY(!roster.RemoveFirst("ANN"));
        QVERIFY(!roster.SetIcon("Nobody", 1));
        QCOMPARE(roster.Count(), 3);

        roster.Clear();
        QCOMPARE(roster.Count(), 0);
        QVERIFY(!roster.RemoveFirst("Bob"));
        // Row 0 is past the end of an empty list and -1 is before it: such rows yield an empty
        // name and picture 0.
        QCOMPARE(roster.NameAt(0), QByteArray());
        QCOMPARE(roster.IconAt(-1), 0);
        // Clearing must leave the roster usable, with the next entry at row 0 again.
        roster.Add("Bob", 6);
        QCOMPARE(roster.NameAt(0), QByteArray("Bob"));
    }

    // Long random runs of adds, removals and picture changes over few names (many duplicates)
    // must leave the list as the reference list, through the capacity growth and the
    // squeezing of removed entries; the model tester checks every signal the view receives.
    void matchesReferenceUnderRandomTraffic_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("names");
        QTest::addColumn<int>("addPercent");
        // Five names over 300 initial entries mean about 60 copies of each, so nearly every
        // removal has to pick among duplicates.
        QTest::newRow("growing, many duplicates") << 1u << 5 << 70;
        QTest::newRow("growing, few duplicates") << 2u << 400 << 65;
        QTest::newRow("shrinking after growth") << 3u << 50 << 35;
    }
    void matchesReferenceUnderRandomTraffic()
    {
        QFETCH(quint32, seed);
        QFETCH(int, names);
        QFETCH(int, addPercent);
        RosterView view;
        QMenu menu;
        Roster roster(&view, &menu);
        // Attached before the first Add(), so it sees every insertion. In QtTest mode a broken
        // model rule counts as a failure of the running test.
        QAbstractItemModelTester tester(roster.Model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        ReferenceList reference;
        // A fixed seed gives the same sequence on each run, so a failure can be repeated.
        QRandomGenerator random(seed);

        // Fill first, so the shrinking case has something to shrink.
        for (int i = 0; i < 300; ++i) {
            // bounded(names) yields 0 to names - 1, and the picture numbers cycle through 1 to 25.
            const QByteArray name = "user" + QByteArray::number(random.bounded(names));
            roster.Add(name, i % 25 + 1);
            reference.Add(name, i % 25 + 1);
        }
        for (int step = 0; step < 2000; ++step) {
            const QByteArray name = "user" + QByteArray::number(random.bounded(names));
            // Splits 0 to 99 into adds, removals and picture changes. With addPercent 35, values
            // below 35 add, the next 65 * 2 / 3 = 43 remove, and the last 22 change a picture.
            // Removals then outnumber adds and the list shrinks; with 70 the split is 70, 20 and
            // 10, and it grows.
            const int dice = random.bounded(100);
            if (dice < addPercent) {
                // The upper bound is exclusive, so this gives 1 to 25.
                const int icon = random.bounded(1, 26);
                roster.Add(name, icon);
                reference.Add(name, icon);
            } else if (dice < addPercent + (100 - addPercent) * 2 / 3) {
                // The results are compared as well: a name that is absent must be reported as
                // absent by both lists.
                QCOMPARE(roster.RemoveFirst(name), reference.RemoveFirst(name));
            } else {
                const int icon = random.bounded(1, 26);
                QCOMPARE(roster.SetIcon(name, icon), reference.SetIcon(name, icon));
            }
            // Comparing every row is slow, so it is done on 21 of the 2000 steps. The last of
            // these is step 1940, hence the further comparison after the loop.
            if (step % 97 == 0)
                CompareWith(roster, reference);
        }
        CompareWith(roster, reference);
    }

    void viewLooksAsDesigned()
    {
        RosterView view;
        QMenu menu;
        Roster roster(&view, &menu);
        QCOMPARE(roster.Model()->headerData(0, Qt::Horizontal).toString(), QString("Username"));
        QCOMPARE(view.model(), roster.Model());
        QCOMPARE(view.iconSize(), QSize(28, 14));
        QCOMPARE(view.font().families().value(0), QString("Verdana"));
        QCOMPARE(view.font().pointSizeF(), 6.75);
        QCOMPARE(view.palette().color(QPalette::Base), QColor(Qt::black));
        QCOMPARE(view.palette().color(QPalette::Text), QColor(Qt::white));

        roster.SetTextColour(0x254FF3);
        QCOMPARE(view.palette().color(QPalette::Text), QColor(243, 79, 37));

        // Names are bytes in the single-byte code page, pictures come from the 25 drawings.
        roster.Add(QByteArray("Ren\xE9"), 15);
        const QModelIndex first = roster.Model()->index(0);
        QCOMPARE(first.data(Qt::DisplayRole).toString(), QString::fromUtf8("René"));
        const QPixmap picture = first.data(Qt::DecorationRole).value<QPixmap>();
        QCOMPARE(picture.size(), QSize(28, 14));
        QCOMPARE(picture.toImage(), Parse0F::DrawProductPicture(15));
        QVERIFY(roster.SetIcon(QByteArray("Ren\xE9"), 6));
        QCOMPARE(first.data(Qt::DecorationRole).value<QPixmap>().toImage(),
                 Parse0F::DrawProductPicture(6));
        QVERIFY(roster.SetIcon(QByteArray("Ren\xE9"), 26));
        QVERIFY(first.data(Qt::DecorationRole).isNull());
    }

    void selectedName()
    {
        RosterView view;
        QMenu menu;
        Roster roster(&view, &menu);
        QCOMPARE(roster.SelectedName(), QByteArray());
        roster.Add("Ann", 6);
        roster.Add("Bob", 6);
        // Adding entries must not select one of them.
        QCOMPARE(roster.SelectedName(), QByteArray());
        // select() leaves the current index alone, so the name has to come from the selection
        // itself.
        view.selectionModel()->select(roster.Model()->index(1), QItemSelectionModel::Select);
        QCOMPARE(roster.SelectedName(), QByteArray("Bob"));
        roster.Clear();
        QCOMPARE(roster.SelectedName(), QByteArray());
    }

    void rightButtonReleaseOpensPopup_data()
    {
        QTest::addColumn<bool>("withEntries");
        QTest::addColumn<bool>("onHeader");
        QTest::newRow("empty list") << false << false;
        QTest::newRow("below the entries") << true << false;
        QTest::newRow("on the header") << true << true;
    }
    void rightButtonReleaseOpensPopup()
    {
        QFETCH(bool, withEntries);
        QFETCH(bool, onHeader);
        RosterView view;
        QMenu menu;
        menu.addAction("&Whois");
        Roster roster(&view, &menu);
        if (withEntries) {
            roster.Add("Ann", 6);
            roster.Add("Bob", 6);
        }
        view.resize(200, 300);
        view.show();
        // The popup position is checked in global coordinates, so the window must be on screen
        // first.
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        QWidget* target = onHeader ? view.header()->viewport() : view.viewport();
        // In a view 300 pixels high, y = 250 lies well below two entries; the header spot is near
        // its top edge.
        const QPoint spot = onHeader ? QPoint(50, 5) : QPoint(50, 250);
        // Only releases are sent, with no press before them. The left button goes first, while the
        // menu is still closed, to show that it opens nothing.
        QTest::mouseRelease(target, Qt::LeftButton, {}, spot);
        QVERIFY(!menu.isVisible());
        QTest::mouseRelease(target, Qt::RightButton, {}, spot);
        // Polls while running the event loop, so the popup may open after the release has been
        // handled.
        QTRY_VERIFY(menu.isVisible());
        // The spot is mapped from the widget that got the release, so a header click must not be
        // placed as if it were in the rows.
        QCOMPARE(menu.pos(), target->mapToGlobal(spot));
        menu.hide();
    }
};

ZARVO_TEST(RosterTest)
#include "tst_Roster.moc"
