// Windows that a server message opens while the operator types in the input line: they come up
// without taking the keyboard, so what is typed stays in the input line. The offscreen platform
// activates every window it shows, so this runs in a real X server (the window-focus test).
#include "Frames.h"
#include "TestRegistry.h"
#include "app/frmMain.h"
#include "bnet/Dispatcher.h"
#include "platform/Dialogs.h"
#include "realm/Realm.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The realm's character list (0x17) with one character.
QByteArray CharacterListMessage()
{
    QByteArray entry = QByteArray::fromHex("00000000") + "Ashwyn" + '\0' + "stats" + '\0';
    const QByteArray body = QByteArray::fromHex("0800") + char(1) + QByteArray::fromHex("000000") +
                            char(1) + '\0' + entry;
    const int total = body.size() + 3;
    return QByteArray() + char(total & 0xFF) + char(total >> 8) + '\x17' + body;
}

} // namespace

class UnaskedWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void typingGoesOnInTheInputLine_data()
    {
        QTest::addColumn<QString>("arrival");
        QTest::newRow("arranged-team invitation") << "invitation";
        QTest::newRow("realm list") << "realms";
        QTest::newRow("character list") << "characters";
        QTest::newRow("profile") << "profile";
    }

    void typingGoesOnInTheInputLine()
    {
        QFETCH(QString, arrival);
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QSKIP("the offscreen platform activates every window it shows");
        QTemporaryDir dir;
        qputenv("XDG_DATA_HOME", dir.path().toUtf8());
        platform::RecordingDialogs dialogs;
        frmMainOptions options;
        options.configDir = dir.path();
        options.dialogs = &dialogs;
        frmMain main(options);
        main.WorkingSettings.Product = "VD2D";
        main.show();
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        QLineEdit* line = main.txtSend->lineEdit();
        main.txtSend->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), main.txtSend);
        QTest::keyClicks(QApplication::focusWidget(), "some ");
        const int windows = QApplication::topLevelWidgets().size();

        if (arrival == "invitation") {
            modBnet::HandleBnetMessage(main, testserver::ArrangedInvitationFrame(
                                                 QByteArray::fromHex("7f000001"), 6112, {"Beta"}));
        } else if (arrival == "realms") {
            modBnet::HandleBnetMessage(main, testserver::RealmListReply({{"East", "the east"}}));
        } else if (arrival == "characters") {
            modRealm::HandleRealmMessage(main, CharacterListMessage());
        } else {
            main.ProfileUserName = "Beta";
            modBnet::HandleBnetMessage(
                main, testserver::ProfileReadReply(1, 4, 1, {"m", "20", "here", "hello"}));
        }
        QCoreApplication::processEvents();
        // The window came up, and the operator goes on typing as before.
        QVERIFY(QApplication::topLevelWidgets().size() > windows);
        QTest::keyClicks(QApplication::focusWidget(), "more words");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::activeWindow(), &main);
        QCOMPARE(QApplication::focusWidget(), main.txtSend);
        QCOMPARE(line->text(), QStringLiteral("some more words "));
    }
};

ZARVO_TEST(UnaskedWindowsTest)
#include "tst_UnaskedWindows.moc"
