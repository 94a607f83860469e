// One rule for Escape and Enter in every dialog: Escape closes it as its close box does; Enter
// in a box or a list presses the dialog's default button where it has one and nothing where it
// has none; only that button is drawn as the default.
#include "AppFixture.h"
#include "Dialogs.h"
#include "TestRegistry.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace apptest;

namespace {

QWidget* Open(frmMain& main, const QString& dialog)
{
    QWidget* window = MakeDialog(main, dialog);
    if (window) {
        window->show();
        window->activateWindow();
    }
    return window;
}

// Where a stray Enter lands: the first box or list of the window, else the window itself.
QWidget* EnterTarget(QWidget& window)
{
    for (QWidget* child : window.findChildren<QWidget*>()) {
        if ((qobject_cast<QLineEdit*>(child) || qobject_cast<QAbstractItemView*>(child)) &&
            child->isVisibleTo(&window) && child->isEnabled())
            return child;
    }
    return &window;
}

} // namespace

class DialogKeysTest : public QObject {
    Q_OBJECT

private slots:
    void oneRuleInEveryDialog_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("defaultButton"); // empty: the dialog has none
        QTest::newRow("setup") << "frmSetup"
                               << "cmdSave";
        QTest::newRow("channel list") << "frmChannels"
                                      << "cmdJoin";
        QTest::newRow("profile") << "frmProfile"
                                 << "";
        QTest::newRow("game type") << "frmCreateGame"
                                   << "";
        QTest::newRow("Starcraft game") << "frmSC"
                                        << "";
        QTest::newRow("arranged team") << "frmWar3"
                                       << "";
        QTest::newRow("invitation") << "frmW3Invited"
                                    << "";
        QTest::newRow("realm chooser") << "frmRealm"
                                       << "cmdConnect";
        QTest::newRow("character list") << "frmCharacters"
                                        << "cmdLogon";
    }

    void oneRuleInEveryDialog()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, defaultButton);
        AppFixture app;
        frmMain& main = *app.main;

        QPointer<QWidget> window = Open(main, dialog);
        QVERIFY(window && window->isVisible());
        QStringList drawnAsDefault;
        QList<QSignalSpy*> presses;
        QSignalSpy* defaultPresses = nullptr;
        for (QPushButton* button : window->findChildren<QPushButton*>()) {
            if (button->isDefault())
                drawnAsDefault.append(button->objectName());
            presses.append(new QSignalSpy(button, &QPushButton::clicked));
            if (button->objectName() == defaultButton)
                defaultPresses = presses.last();
        }
        QCOMPARE(drawnAsDefault,
                 defaultButton.isEmpty() ? QStringList() : QStringList{defaultButton});

        QWidget* target = EnterTarget(*window);
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
        int pressed = 0;
        for (const QSignalSpy* spy : std::as_const(presses))
            pressed += spy->count();
        QCOMPARE(pressed, defaultPresses ? 1 : 0);
        if (defaultPresses)
            QCOMPARE(defaultPresses->count(), 1);
        qDeleteAll(presses);

        // Escape closes a window that Enter left open.
        if (window && window->isVisible()) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget()
                                                        : window.data(),
                            Qt::Key_Escape);
        }
        // Closed as by its close box, which destroys a dialog; a hidden one would be shown
        // again next time with what was typed into it.
        QTRY_VERIFY(window.isNull());
        // And in a fresh one, whatever Enter did to the first.
        QPointer<QWidget> again = Open(main, dialog);
        QVERIFY(again && again->isVisible());
        QTest::keyClick(again, Qt::Key_Escape);
        QTRY_VERIFY(again.isNull());
    }
};

ZARVO_TEST(DialogKeysTest)
#include "tst_DialogKeys.moc"
