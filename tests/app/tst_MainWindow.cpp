// The main window's controls, menu bar and its small commands, start-up and shut-down.
#include "AppFixture.h"
#include "TestRegistry.h"
#include "app/frmAbout.h"
#include "chat/RosterView.h"

#include <QAction>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTcpServer>
#include <QTcpSocket>

using namespace apptest;

namespace {

// One menu entry as the tests compare it. Because enabled defaults to true, a table row gives just
// a name and a caption, and adds a third value only for an entry that starts greyed out.
struct Item {
    QString name;
    QString caption;
    bool enabled = true;
};

// Reads a menu into plain values in the order its actions are shown, so that a row of menuBar_data
// can be compared with it entry by entry. A separator gets the caption "-" whatever text it holds,
// but keeps its object name, so the lines are checked by name as well.
QList<Item> ItemsOf(const QMenu* menu)
{
    QList<Item> items;
    for (const QAction* action : menu->actions()) {
        // An entry that opens a submenu is named after the submenu and not after its action. That
        // is how "mnuStats" and "mnuFriendsList" come to stand among the entries of the Users row.
        const QString name = action->menu() ? action->menu()->objectName() : action->objectName();
        items.append({name, action->isSeparator() ? QStringLiteral("-") : action->text(),
                      action->isEnabled()});
    }
    return items;
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void controlsAtTheirPlaces_data();
    void controlsAtTheirPlaces();
    void windowIsFixed();
    void controlsLook();
    void menuBar_data();
    void menuBar();
    void ctrlLClearsTheLog();
    void helpShowsItsBoxAndTouchesNothing();
    void aboutIsOneModelessWindow();
    void programIconAtEverySize_data();
    void programIconAtEverySize();
    void shutDownClosesBothConnectionsFirst_data();
    void shutDownClosesBothConnectionsFirst();
    void minimizeToTray();
    void screenshotIsWritten();
};

void MainWindowTest::controlsAtTheirPlaces_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    // The rectangles are relative to the central widget, so the menu bar's height plays no part in
    // them. They fit together: the log ends at y 8 + 489 = 497, seven pixels above the send box,
    // and the send box and the user list share a lower edge, 504 + 21 = 40 + 485 = 525. Moving one
    // control means checking its neighbours' rows too.
    QTest::newRow("RTB") << "RTB" << QRect(8, 8, 617, 489);
    QTest::newRow("txtSend") << "txtSend" << QRect(8, 504, 617, 21);
    QTest::newRow("txtChannelName") << "txtChannelName" << QRect(632, 8, 209, 25);
    QTest::newRow("Users") << "Users" << QRect(632, 40, 209, 485);
}

void MainWindowTest::controlsAtTheirPlaces()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    AppFixture app;
    app.main->show();
    // The geometry is read only once the window is on screen, when any pending layout has been
    // applied.
    QVERIFY(QTest::qWaitForWindowExposed(app.main.get()));

    QWidget* control = app.main->findChild<QWidget*>(name);
    QVERIFY(control);
    // geometry() is relative to the parent, so the numbers in the table mean something only if the
    // parent is the central widget.
    QCOMPARE(control->parentWidget(), app.main->centralWidget());
    QCOMPARE(control->geometry(), geometry);
}

void MainWindowTest::windowIsFixed()
{
    AppFixture app;
    app.main->show();
    QVERIFY(QTest::qWaitForWindowExposed(app.main.get()));

    QCOMPARE(app.main->windowTitle(), QStringLiteral("Zarvo"));
    QCOMPARE(app.main->centralWidget()->size(), QSize(852, 532));
    // The central widget starts right under the menu bar. The fixed 852 by 532 is therefore the
    // room for the controls, and the bar's height, which depends on style and font, comes on top
    // of it.
    QCOMPARE(app.main->centralWidget()->y(), app.main->menuBar()->height());
    // Equal least and greatest sizes are what keep the user from resizing the window.
    QCOMPARE(app.main->minimumSize(), app.main->maximumSize());
    QCOMPARE(app.main->size(), app.main->minimumSize());
    const Qt::WindowFlags flags = app.main->windowFlags();
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowCloseButtonHint);
}

void MainWindowTest::controlsLook()
{
    AppFixture app;
    const auto family = [](const QWidget* w) { return QFontInfo(w->font()).family(); };
    const QStringList families = {QStringLiteral("Tahoma"), QStringLiteral("Verdana"),
                                  QStringLiteral("DejaVu Sans")};

    ChatView* rtb = app.main->RTB;
    QCOMPARE(rtb->font().pointSizeF(), 6.75);
    QVERIFY(families.contains(family(rtb)));
    QCOMPARE(rtb->palette().color(QPalette::Base), QColor(Qt::black));

    QComboBox* send = app.main->txtSend;
    QVERIFY(send->isEditable());
    QCOMPARE(send->font().pointSizeF(), 8.25);
    QVERIFY(families.contains(family(send)));
    QCOMPARE(send->lineEdit()->palette().color(QPalette::Base), QColor(Qt::black));
    QCOMPARE(send->lineEdit()->palette().color(QPalette::Text), QColor(Qt::white));

    QLineEdit* channel = app.main->txtChannelName;
    QCOMPARE(channel->text(), QStringLiteral("~*~"));
    QCOMPARE(channel->alignment(), Qt::AlignCenter);
    QVERIFY(channel->isReadOnly());
    QCOMPARE(channel->font().pointSizeF(), 8.25);
    QCOMPARE(channel->palette().color(QPalette::Base), QColor(Qt::black));
    QCOMPARE(channel->palette().color(QPalette::Text), QColor(Qt::white));

    RosterView* users = app.main->Users;
    QCOMPARE(users->model()->columnCount(), 1);
    QCOMPARE(users->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Username"));
}

void MainWindowTest::menuBar_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QList<Item>>("items");
    const bool off = false;

    QTest::newRow("Connection") << "mnuConnection"
                                << "&Connection"
                                << QList<Item>{
                                       {"mnuConnect", "&Connect"},
                                       {"mnuDisconnect", "&Disconnect"},
                                       {"mnuLine", "-"},
                                       {"mnuConnectRealm", "Connect to &Realm", off},
                                       {"mnuDisconnectFromRealm", "D&isconnect from Realm", off},
                                       {"mnuLine6", "-"},
                                       {"mnuConnectToBotnet", "Connect to &Botnet", off},
                                       {"mnuDisconnnectFromBotnet", "Disconnect from Bot&net", off},
                                       {"mnuLine7", "-"},
                                       {"mnuExit", "&Exit"}};
    QTest::newRow("Configuration") << "mnuConfiguration"
                                   << "Con&figuration" << QList<Item>{{"mnuSetup", "&Setup"}};
    QTest::newRow("Games") << "mnuGames"
                           << "&Games"
                           << QList<Item>{{"mnuCreateGame", "&Create a Game"},
                                          {"mnuChannelList", "C&hannel List"}};
    QTest::newRow("Window") << "mnuWindow"
                            << "&Window"
                            << QList<Item>{{"mnuClearChat", "&Clear Chat Buffer"},
                                           {"mnuMinimize", "&Minimize To Tray"}};
    QTest::newRow("Users") << "mnuUsers"
                           << "&Users"
                           << QList<Item>{{"mnuWhois", "&Whois"},
                                          {"mnuProfile", "&Profile"},
                                          {"mnuLine2", "-"},
                                          {"mnuSquelch", "&Squelch"},
                                          {"mnuUnsquelch", "&Unsquelch"},
                                          {"mnuLine3", "-"},
                                          {"mnuStats", "S&tats"},
                                          {"mnuLine4", "-"},
                                          {"mnuFriendsList", "&Friends List"}};
    QTest::newRow("Stats") << "mnuStats"
                           << "S&tats"
                           << QList<Item>{{"mnuSTAR", "&Starcraft"},
                                          {"mnuSEXP", "Starcraft: &Broodwar"},
                                          {"mnuJSTR", "Starcraft: &Japan"},
                                          {"mnuW2BN", "&Warcraft II"},
                                          {"mnuWAR3", "W&arcraft III"}};
    QTest::newRow("Friends List") << "mnuFriendsList"
                                  << "&Friends List"
                                  << QList<Item>{{"mnuAdd", "&Add"},
                                                 {"mnuRemove", "&Remove"},
                                                 {"mnuLine5", "-"},
                                                 {"mnuPromote", "&Promote"},
                                                 {"mnuDemote", "&Demote"}};
    QTest::newRow("Help") << "mnuHelpMain"
                          << "&Help" << QList<Item>{{"mnuAbout", "&About"}, {"mnuHelp", "&Help"}};
}

void MainWindowTest::menuBar()
{
    QFETCH(QString, menu);
    QFETCH(QString, caption);
    QFETCH(QList<Item>, items);
    AppFixture app;

    // findChild searches the whole tree below the window, so it also finds submenus and a popup
    // that the bar does not show.
    QMenu* found = app.main->findChild<QMenu*>(menu);
    QVERIFY(found);
    QCOMPARE(found->title(), caption);
    const QList<Item> actual = ItemsOf(found);
    // The counts must be compared before the loop: a failed QCOMPARE leaves the test function, so
    // actual is never indexed past its end.
    QCOMPARE(actual.size(), items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        QCOMPARE(actual[i].name, items[i].name);
        QCOMPARE(actual[i].caption, items[i].caption);
        QCOMPARE(actual[i].enabled, items[i].enabled);
    }

    // The bar holds the five menus in order; the users' menu is only a popup.
    QStringList bar;
    // Every entry of the bar has to open a menu, because menu() is null for a plain action.
    for (const QAction* action : app.main->menuBar()->actions())
        bar.append(action->menu()->objectName());
    QCOMPARE(bar, (QStringList{"mnuConnection", "mnuConfiguration", "mnuGames", "mnuWindow",
                               "mnuHelpMain"}));
    QCOMPARE(app.main->mnuUsers->objectName(), QStringLiteral("mnuUsers"));
}

void MainWindowTest::ctrlLClearsTheLog()
{
    AppFixture app;
    app.main->show();
    app.main->activateWindow();
    // A shortcut fires only in the active window, so the key must wait until the window has become
    // active.
    QVERIFY(QTest::qWaitForWindowActive(app.main.get()));
    // A new window already has text in its log. Without this check, an empty log at the end would
    // prove nothing.
    QVERIFY(!app.LogBytes().isEmpty());

    QTest::keyClick(app.main.get(), Qt::Key_L, Qt::ControlModifier);

    QCOMPARE(app.LogBytes(), QByteArray());
    QCOMPARE(app.dialogs.boxes.size(), 0);
}

void MainWindowTest::helpShowsItsBoxAndTouchesNothing()
{
    AppFixture app;
    QTcpServer bnet;
    QVERIFY(ConnectLocally(app.main->sckBnet, bnet));
    // Taken after the connection is up, so that whatever connecting writes to the log is not
    // blamed on the help command.
    const QByteArray log = app.LogBytes();

    app.main->findChild<QAction*>("mnuHelp")->trigger();

    QCOMPARE(app.dialogs.boxes.size(), 1);
    QCOMPARE(app.dialogs.boxes[0].text, QStringLiteral("No help yet, go home!"));
    QCOMPARE(app.dialogs.boxes[0].title, QStringLiteral("Help Error"));
    QCOMPARE(app.main->sckBnet.State(), int(platform::Socket::sckConnected));
    QCOMPARE(app.LogBytes(), log);
}

void MainWindowTest::aboutIsOneModelessWindow()
{
    AppFixture app;
    // Two clicks in a row must leave one window: the second has to find the one already open.
    app.main->mnuAbout_Click();
    app.main->mnuAbout_Click();

    const QList<frmAbout*> windows = app.main->findChildren<frmAbout*>();
    QCOMPARE(windows.size(), 1);
    frmAbout* about = windows.first();
    QVERIFY(about->isVisible());
    QVERIFY(!about->isModal());
    QCOMPARE(about->windowTitle(), QStringLiteral("About Zarvo"));
    QCOMPARE(about->size(), QSize(337, 211));
    QStringList texts;
    for (const QLabel* label : about->findChildren<QLabel*>())
        texts.append(label->text());
    QVERIFY(texts.contains(QStringLiteral("Zarvo")));
    QVERIFY(texts.contains(QStringLiteral("Version 1.0.23")));
    QVERIFY(std::any_of(texts.begin(), texts.end(), [](const QString& t) {
        return t.startsWith(QStringLiteral("This bot supports all Battle.net clients."));
    }));

    // A QPointer turns null when its object is destroyed, so it can be tested after the window is
    // gone, where a plain pointer would dangle.
    QPointer<frmAbout> first = about;
    QTest::mouseClick(about->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
    // QTRY_VERIFY keeps the event loop running while it waits, so the test holds whether the
    // window is deleted at once or from a later event.
    QTRY_VERIFY(first.isNull());

    // After the first window is destroyed, the command must make a new one and not reach for the
    // old.
    app.main->mnuAbout_Click();
    QCOMPARE(app.main->findChildren<frmAbout*>().size(), 1);
}

void MainWindowTest::programIconAtEverySize_data()
{
    QTest::addColumn<QSize>("asked");
    QTest::addColumn<int>("side");
    for (const int size : frmAbout::ProgramIconSizes)
        QTest::addRow("%d", size) << QSize(size, size) << size;
    QTest::newRow("between two sizes") << QSize(24, 24) << 24;
    QTest::newRow("not square") << QSize(40, 20) << 20;
}

// The window's icon is drawn when asked for, at every size the installed icon files have.
void MainWindowTest::programIconAtEverySize()
{
    QFETCH(QSize, asked);
    QFETCH(int, side);
    AppFixture app;
    const QIcon icon = app.main->windowIcon();
    QList<QSize> sizes;
    for (const int size : frmAbout::ProgramIconSizes)
        sizes.append(QSize(size, size));
    QCOMPARE(icon.availableSizes(), sizes);

    const QImage drawn = icon.pixmap(asked, 1.0).toImage();
    QCOMPARE(drawn.size(), QSize(side, side));
    QCOMPARE(drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied),
             frmAbout::ProgramIconImage(side));
}

void MainWindowTest::shutDownClosesBothConnectionsFirst_data()
{
    QTest::addColumn<bool>("byExit");
    QTest::newRow("Exit") << true;
    QTest::newRow("window closed") << false;
}

void MainWindowTest::shutDownClosesBothConnectionsFirst()
{
    QFETCH(bool, byExit);
    AppFixture app;
    QTcpServer bnet, zeph;
    QVERIFY(ConnectLocally(app.main->sckBnet, bnet));
    QVERIFY(ConnectLocally(app.main->sckZEPH, zeph));
    // The -1 stands for "not read yet", until onQuit fills in the states.
    int bnetAtQuit = -1, zephAtQuit = -1;
    // The states are read at the moment of quitting. Read after the shut-down, they would be
    // closed in either order and the test could not tell which came first.
    app.onQuit = [&] {
        bnetAtQuit = app.main->sckBnet.State();
        zephAtQuit = app.main->sckZEPH.State();
    };

    if (byExit)
        app.main->findChild<QAction*>("mnuExit")->trigger();
    else
        app.main->close();

    // Both ways out must lead to exactly one quit, so a path that passes through more than one
    // handler must not ask twice.
    QCOMPARE(app.quits, 1);
    QCOMPARE(bnetAtQuit, int(platform::Socket::sckClosed));
    QCOMPARE(zephAtQuit, int(platform::Socket::sckClosed));
    QVERIFY(!app.main->Idle.isActive());
    QVERIFY(!app.main->TimerAway.isActive());
}

void MainWindowTest::minimizeToTray()
{
    AppFixture app;
    app.main->show();
    QVERIFY(QTest::qWaitForWindowExposed(app.main.get()));
    const QByteArray log = app.LogBytes();

    app.main->mnuMinimize_Click();

    // With a tray the window hides; without one it goes to the task bar, where it can be
    // brought back.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        QVERIFY(!app.main->isVisible());
    else
        QVERIFY(app.main->isMinimized());
    QCOMPARE(app.LogBytes(), log);

    // Hiding the window first gives both cases above the same start, so the restore is tested with
    // or without a tray.
    app.main->hide();
    app.main->RestoreFromTray();
    QVERIFY(app.main->isVisible());
}

void MainWindowTest::screenshotIsWritten()
{
    AppFixture app;
    const QString file = app.configDir.filePath(QStringLiteral("shot.png"));
    QVERIFY(app.main->SaveScreenshot(file));
    const QImage image(file);
    // An image counts pixels and a widget device-independent units, so the two agree at a screen
    // scale of 1. The point tested below is (300, 400) within the central widget, well inside the
    // log's area, which runs from 8 to 625 across and from 8 to 497 down.
    QCOMPARE(image.size(), app.main->size());
    // The chat log's area is black apart from the welcome text.
    QCOMPARE(image.pixelColor(300, app.main->menuBar()->height() + 400), QColor(Qt::black));
}

// The moc file has to be included at the end because the class with Q_OBJECT is declared in this
// .cpp file, and its generated code needs the full declaration before it.
ZARVO_TEST(MainWindowTest)
#include "tst_MainWindow.moc"
