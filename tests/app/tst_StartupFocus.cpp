// The keyboard is where the operator types: in the input line at start-up, after Connect and
// after a logon, so a command typed at once goes into it.
#include "AppFixture.h"
#include "TestRegistry.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

using namespace apptest;

class StartupFocusTest : public QObject {
    Q_OBJECT

private slots:
    void inputLineHasTheKeyboard_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("start-up") << "start-up";
        QTest::newRow("after Connect") << "connect";
        QTest::newRow("after a logon") << "logon";
    }

    void inputLineHasTheKeyboard()
    {
        QFETCH(QString, when);
        AppFixture app;
        app.main->show();
        app.main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(app.main.get()));
        if (when != "start-up") {
            // The operator clicked into the chat log meanwhile.
            app.main->RTB->setFocus();
            QTRY_VERIFY(app.main->RTB->hasFocus());
            if (when == "connect")
                app.main->mnuConnect_Click();
            else
                app.main->SetLoggedOn(true);
        }
        QTRY_COMPARE(QApplication::focusWidget(), app.main->txtSend);
        QTest::keyClicks(QApplication::focusWidget(), "/join x");
        QCOMPARE(app.main->txtSend->currentText(), QStringLiteral("/join x"));
    }
};

ZARVO_TEST(StartupFocusTest)
#include "tst_StartupFocus.moc"
