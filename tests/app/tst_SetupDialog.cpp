// The setup dialog: pages, fields and limits, product buttons, Save, Cancel and the close box.
#include "AppFixture.h"
#include "TestRegistry.h"
#include "platform/DataProtection.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionFrame>

using namespace apptest;

namespace {

// Opens the holder as the Setup command does and waits until it is on screen.
frmSetup* OpenSetup(AppFixture& app)
{
    app.main->mnuSetup_Click();
    frmSetup* dialog = &app.main->Setup();
    // A null result tells the caller that the window did not appear in time. QVERIFY cannot be
    // used in a function that returns a value, so the callers check the pointer themselves.
    if (!QTest::qWaitForWindowExposed(dialog))
        return nullptr;
    return dialog;
}

void ClickEntry(frmSetup* dialog, const QString& entry)
{
    const QList<QListWidgetItem*> items = dialog->lstFrames->findItems(entry, Qt::MatchExactly);
    // A failure here returns from this helper alone: the test is marked as failed, but its caller
    // runs on.
    QVERIFY(items.size() == 1);
    // The entries are painted on the list's viewport, and visualItemRect is in viewport
    // coordinates, so the click goes to the viewport and not to the list itself.
    QTest::mouseClick(dialog->lstFrames->viewport(), Qt::LeftButton, {},
                      dialog->lstFrames->visualItemRect(items.first()).center());
}

// Types text as keys; characters beyond ASCII come as the text of a key without a code.
void Type(QWidget* widget, const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].unicode() < 0x80) {
            QTest::keyClick(widget, text[i].toLatin1());
            continue;
        }
        // A character beyond U+FFFF takes two UTF-16 units. Both go out in one key event, and the
        // loop then steps over the second; sent apart, each half would be no character. U+1F600
        // gives 2 units, so i moves on by 1 here and by 1 in the loop header.
        const qsizetype units = text[i].isHighSurrogate() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, text.mid(i, units),
                            Qt::NoModifier);
        i += units - 1;
    }
}

// How many lines of the file are the section header.
qsizetype SectionLines(const QByteArray& ini, const QByteArray& header)
{
    qsizetype count = 0;
    // Splitting at LF and trimming makes the CR of a CR LF ending harmless. A greeting line would
    // be counted as well if the file held it as a line of its own.
    for (const QByteArray& line : ini.split('\n'))
        if (line.trimmed() == header)
            ++count;
    return count;
}

QString VisiblePages(frmSetup* dialog)
{
    // isVisibleTo asks whether a page shows whenever the dialog does, so the state of the window
    // itself does not matter. Names come in the order of this list, and two pages shown at once
    // give a joined string that no caller expects. fraUnattended is not in the list, so its state
    // does not appear in the result.
    QStringList shown;
    for (const QGroupBox* page : {dialog->fraLogin, dialog->fraChanKeys, dialog->fraIdle,
                                  dialog->fraClient, dialog->fraTelnet})
        if (page->isVisibleTo(dialog))
            shown.append(page->objectName());
    return shown.join(QLatin1Char(','));
}

} // namespace

// Works the dialog largely through clicks and keys and looks for the outcome in the widgets, in
// the stored file and in the main window's WorkingSettings. Each test function builds its own
// AppFixture, and does so again for each data row, so a save in one cannot reach another.
class SetupDialogTest : public QObject {
    Q_OBJECT

private slots:
    void layout();
    void fields_data();
    void fields();
    void pageSwitch_data();
    void pageSwitch();
    void productSelectedFromClients_data();
    void productSelectedFromClients();
    void choosingAProductTakesEffectOnSave();
    void enterInAnyFieldSaves_data();
    void enterInAnyFieldSaves();
    void ctrlEnterStartsANewLineInTheGreeting();
    void fieldsRefuseWhatTheFileCannotKeep_data();
    void fieldsRefuseWhatTheFileCannotKeep();
    void passwordThatDidNotOpenCanBeShortened();
    void closingWithoutSaving_data();
    void closingWithoutSaving();
    void typingStopsAtTheLimit_data();
    void typingStopsAtTheLimit();
    void telnetBoxesLineUp();
    void pagesAreBuiltWhenFirstShown();
};

void SetupDialogTest::layout()
{
    AppFixture app;
    frmSetup* dialog = OpenSetup(app);
    QVERIFY(dialog);

    QCOMPARE(dialog->windowTitle(), QStringLiteral("Setup"));
    QVERIFY(!dialog->isModal());
    // Equal minimum and maximum sizes mean that the operator cannot resize the window.
    QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
    QStringList entries;
    for (int i = 0; i < dialog->lstFrames->count(); ++i)
        entries.append(dialog->lstFrames->item(i)->text());
    QCOMPARE(entries, (QStringList{"Login Config", "CD-Keys, Channel", "Idle", "Client", "Telnet",
                                   "Unattended", "Chat Log", "Other"}));
    // No entry is selected on opening although the Login page is shown, so the first page does not
    // depend on a selection.
    QVERIFY(dialog->lstFrames->selectedItems().isEmpty());
    // At their drawn places and widths, taller where the font needs it to show every entry.
    QCOMPARE(dialog->lstFrames->geometry().topLeft(), QPoint(8, 16));
    QCOMPARE(dialog->lstFrames->width(), 129);
    QVERIFY(dialog->lstFrames->height() >= 100);
    QCOMPARE(dialog->cmdSave->text(), QStringLiteral("&Save"));
    QVERIFY(dialog->cmdSave->isDefault());
    QCOMPARE(dialog->cmdCancel->text(), QStringLiteral("&Cancel"));
    QCOMPARE(dialog->Label13->text(),
             QStringLiteral(
                 "*All changes made will not take any effect until reconnecting to Battle.net.*"));
    // The product code is held in clients, which other tests read through text(). No widget goes
    // by that name, even with the pages built.
    QVERIFY(!dialog->findChild<QWidget*>("clients"));

    const QList<QPair<QGroupBox*, QString>> pages = {{dialog->fraLogin, "Login"},
                                                     {dialog->fraChanKeys, "CD-Keys, Channel"},
                                                     {dialog->fraIdle, "Idle Setup"},
                                                     {dialog->fraClient, "Client"},
                                                     {dialog->fraTelnet, "Telnet Settings"}};
    for (const auto& [page, caption] : pages) {
        QCOMPARE(page->title(), caption);
        // The pages lie on top of one another, so switching means hiding one and showing another.
        // Comparing each with fraLogin and pinning the corner fixes the place of all of them.
        QCOMPARE(page->geometry(), dialog->fraLogin->geometry());
        QCOMPARE(page->geometry().topLeft(), QPoint(144, 8));
        QVERIFY(page->width() >= 217 && page->height() >= 177);
    }
    QCOMPARE(VisiblePages(dialog), QStringLiteral("fraLogin"));

    QCOMPARE(dialog->chkTelnet.Box()->text(), QStringLiteral("&Allow Telnet Connections"));
    QVERIFY(!dialog->findChild<QWidget*>("txtTelnetCharset"));
    QVERIFY(dialog->txtIdleInfo->toPlainText().startsWith(
        QStringLiteral("Leaving the idle delay blank sets the bot to have no idle message")));

    // The captions are compared with their mnemonic marks, so a moved shortcut letter fails here
    // too.
    const QList<QPair<QRadioButton*, QString>> shown = {
        {dialog->optD2DV, "D&iablo II"},   {dialog->oprtD2XP, "&Lord of Destruction"},
        {dialog->oprtSTAR, "S&tarcraft"},  {dialog->optSEXP, "&Broodwar"},
        {dialog->optW2BN, "W&arcraft II"}, {dialog->optWAR3, "&Warcraft III"}};
    for (const auto& [button, caption] : shown) {
        QCOMPARE(button->text(), caption);
        QVERIFY(button->isVisibleTo(dialog->fraClient) && button->isEnabled());
        // The fixture's default settings select no product, and the dialog must not pick one by
        // itself.
        QVERIFY(!button->isChecked());
    }
    // These buttons exist and a stored code can still check them, as productSelectedFromClients
    // shows, but the operator cannot reach them.
    for (QRadioButton* button : {dialog->oprtJSTR, dialog->optChat, dialog->optDRTL})
        QVERIFY(!button->isVisibleTo(dialog->fraClient) && !button->isEnabled());

    // The Telnet page still holds everything, the greeting with room for a few lines.
    dialog->fraLogin->hide();
    // The swap is done by hand because only the measurements of the Telnet page matter here;
    // pageSwitch covers the way through the list.
    dialog->fraTelnet->show();
    QVERIFY(dialog->fraTelnet->rect().contains(dialog->txtTelnetGreet->geometry()));
    QVERIFY(dialog->txtTelnetGreet->height() >= 3 * dialog->fontMetrics().lineSpacing());
}

void SetupDialogTest::fields_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("masked");
    QTest::addColumn<bool>("beside"); // field to the right of its label, not under it
    // 32767 is QLineEdit's default maximum length, so none means that the widget has no limit of
    // its own. Such a field still refuses what goes past 127 characters, by a check that
    // fieldsRefuseWhatTheFileCannotKeep covers.
    const int none = 32767;
    QTest::newRow("user") << "fraLogin"
                          << "Username:"
                          << "txtUsername" << none << false << false;
    QTest::newRow("password") << "fraLogin"
                              << "Password:"
                              << "txtPassword" << none << true << false;
    QTest::newRow("server") << "fraLogin"
                            << "Server"
                            << "txtServer" << none << false << false;
    QTest::newRow("home") << "fraChanKeys"
                          << "Home Channel:"
                          << "txtHome" << none << false << false;
    QTest::newRow("key") << "fraChanKeys"
                         << "CD-Key:"
                         << "txtCDKey" << none << false << false;
    QTest::newRow("lod") << "fraChanKeys"
                         << "Lord of Destruction Key:"
                         << "txtLod" << none << false << false;
    // A limit of the widget's own appears in three rows: 15 here, 10 for the Telnet password and 5
    // for the port. typingStopsAtTheLimit tries the same three with keys.
    QTest::newRow("owner") << "fraChanKeys"
                           << "CD-Key Owner's Name:"
                           << "txtKeyOwner" << 15 << false << false;
    QTest::newRow("idle") << "fraIdle"
                          << "Idle Message:"
                          << "txtIdle" << none << false << false;
    QTest::newRow("delay") << "fraIdle"
                           << "Idle Delay (Seconds):"
                           << "txtDelay" << none << false << false;
    QTest::newRow("telnet password") << "fraTelnet"
                                     << "Password:"
                                     << "txtTelnetPass" << 10 << true << true;
    QTest::newRow("port") << "fraTelnet"
                          << "Port:"
                          << "txtTelnetPort" << 5 << false << true;
    QTest::newRow("listen on") << "fraTelnet"
                               << "Listen on:"
                               << "txtTelnetAddress" << none << false << true;
}

void SetupDialogTest::fields()
{
    QFETCH(QString, page);
    QFETCH(QString, label);
    QFETCH(QString, field);
    QFETCH(int, limit);
    QFETCH(bool, masked);
    QFETCH(bool, beside);
    AppFixture app;
    frmSetup* dialog = OpenSetup(app);
    QVERIFY(dialog);
    auto* frame = dialog->findChild<QGroupBox*>(page);
    QVERIFY(frame);
    // Shown directly, without hiding the Login page. The lookups and measurements below stay
    // inside this frame, so the overlap does no harm.
    frame->show();

    // Searching inside the frame and not the dialog also proves that the field lies on the page
    // its row names.
    auto* edit = frame->findChild<QLineEdit*>(field);
    QVERIFY(edit);
    QCOMPARE(edit->maxLength(), limit);
    QCOMPARE(edit->echoMode() == QLineEdit::Password, masked);
    if (masked) {
        // The mask character is a style hint and no property of the edit. Asking with an option
        // set up from the edit, and with the edit itself, lets a style made for this widget have
        // its say.
        QStyleOptionFrame option;
        option.initFrom(edit);
        QCOMPARE(edit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, &option, edit),
                 int('*'));
    }
    // Takes the first label with the wanted text, then lets a later match that starts above the
    // field replace it. Where a page has the same text more than once, the last match above the
    // field wins.
    const QLabel* caption = nullptr;
    for (const QLabel* each : frame->findChildren<QLabel*>())
        if (each->text() == label && (!caption || each->y() < edit->y()))
            caption = each;
    QVERIFY(caption);
    if (beside) {
        QVERIFY(caption->geometry().right() < edit->x());
        // The rectangle is a band across the page at the field's height. Touching it puts the
        // label on the field's row, even where the two differ in height.
        QVERIFY(caption->geometry().intersects(QRect(0, edit->y(), 1000, edit->height())));
    } else {
        QVERIFY(caption->geometry().bottom() < edit->y());
    }
    QVERIFY(frame->rect().contains(edit->geometry()));
}

void SetupDialogTest::pageSwitch_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("shown");
    QTest::newRow("keys") << QStringList{"CD-Keys, Channel"} << "fraChanKeys";
    QTest::newRow("idle") << QStringList{"Idle"} << "fraIdle";
    QTest::newRow("client") << QStringList{"Client"} << "fraClient";
    QTest::newRow("telnet") << QStringList{"Telnet"} << "fraTelnet";
    QTest::newRow("back to login") << QStringList{"Idle", "Login Config"} << "fraLogin";
    // Choosing Other leaves the page that was shown before: Login straight after opening, Telnet
    // when that was chosen first.
    QTest::newRow("other first") << QStringList{"Other"} << "fraLogin";
    QTest::newRow("other after telnet") << QStringList{"Telnet", "Other"} << "fraTelnet";
}

void SetupDialogTest::pageSwitch()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, shown);
    AppFixture app;
    frmSetup* dialog = OpenSetup(app);
    QVERIFY(dialog);

    // The entries are clicked in order and the outcome is compared once at the end, so a row
    // describes a path through the pages and not its single steps.
    for (const QString& entry : entries)
        ClickEntry(dialog, entry);

    QCOMPARE(VisiblePages(dialog), shown);
}

void SetupDialogTest::productSelectedFromClients_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("selected");
    // A product code is stored with its four characters reversed: 3RAW is WAR3 read backwards, and
    // PX2D is D2XP.
    QTest::newRow("Warcraft III") << QByteArray("3RAW") << "optWAR3";
    QTest::newRow("Broodwar") << QByteArray("PXES") << "optSEXP";
    QTest::newRow("Starcraft") << QByteArray("RATS") << "oprtSTAR";
    QTest::newRow("Diablo II") << QByteArray("VD2D") << "optD2DV";
    QTest::newRow("Lord of Destruction") << QByteArray("PX2D") << "oprtD2XP";
    QTest::newRow("Warcraft II") << QByteArray("NB2W") << "optW2BN";
    // A stored code still checks its button when that button is hidden, so opening and saving does
    // not change the product.
    QTest::newRow("hidden Japan") << QByteArray("RTSJ") << "oprtJSTR";
    QTest::newRow("hidden Chat") << QByteArray("TAHC") << "optChat";
    QTest::newRow("hidden Diablo") << QByteArray("LTRD") << "optDRTL";
    // A code that fits no button exactly, case included, checks none. It is not corrected or lost
    // either: the test expects it unchanged in clients, in WorkingSettings and, after Save, in the
    // file.
    QTest::newRow("not reversed") << QByteArray("STAR") << "";
    QTest::newRow("mis-cased") << QByteArray("3raw") << "";
    QTest::newRow("empty") << QByteArray() << "";
}

void SetupDialogTest::productSelectedFromClients()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, selected);
    AppFixture app("[Main]\r\nClient=" + stored + "\r\n");
    frmSetup* dialog = OpenSetup(app);
    QVERIFY(dialog);

    // Collects each checked button and not just the expected one, so a second checked button shows
    // up as a joined name and fails the comparison.
    QStringList checked;
    for (const QRadioButton* button : dialog->fraClient->findChildren<QRadioButton*>())
        if (button->isChecked())
            checked.append(button->objectName());
    QCOMPARE(checked.join(QLatin1Char(',')), selected);
    QCOMPARE(dialog->clients.text().toLatin1(), stored);
    QCOMPARE(app.main->WorkingSettings.Product, stored);

    // Nothing was touched in the dialog, so Save has to write back the code just as it was read,
    // also where no button stands for it.
    dialog->cmdSave->click();
    QCOMPARE(app.Stored("Main", "Client"), stored);
}

void SetupDialogTest::choosingAProductTakesEffectOnSave()
{
    AppFixture app("[Main]\r\nClient=RATS\r\n");
    frmSetup* dialog = OpenSetup(app);
    QVERIFY(dialog);
    ClickEntry(dialog, QStringLiteral("Client"));

    // On the button's round indicator: the rest of its width does not take clicks.
    QTest::mouseClick(dialog->optSEXP, Qt::LeftButton, {},
                      QPoint(6, dialog->optSEXP->height() / 2));
    QVERIFY(dialog->optSEXP->isChecked());
    QVERIFY(!dialog->oprtSTAR->isChecked());
    QCOMPARE(dialog->clients.text(), QStringLiteral("PXES"));
    // The click changes the dialog's held code at once, but the main window works with the old
    // product until Save.
    QCOMPARE(app.main->WorkingSettings.Product, QByteArray("RATS"));

    // After a save the main window no longer has this holder, so dialog must not be used beyond
    // this click.
    dialog->cmdSave->click();
    QVERIFY(!app.main->HasSetup());
    QCOMPARE(app.Stored("Main", "Client"), QByteArray("PXES"));
    QCOMPARE(app.main->WorkingSettings.Product, QByteArray("PXES"));
}

void SetupDialogTest::enterInAnyFieldSaves_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("field");
    // Section and key tie each widget to its place in the file. Neighbours on a page may be stored
    // apart: the home channel goes to Main, the keys and the owner's name beside it to CDKeys.
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::newRow("user") << "Login Config"
                          << "txtUsername" << QByteArray("Main") << QByteArray("Username");
    QTest::newRow("password") << "Login Config"
                              << "txtPassword" << QByteArray("Main") << QByteArray("Password");
    QTest::newRow("server") << "Login Config"
                            << "txtServer" << QByteArray("Main") << QByteArray("Server");
    QTest::newRow("home") << "CD-Keys, Channel"
                          << "txtHome" << QByteArray("Main") << QByteArray("Home Channel");
    QTest::newRow("key") << "CD-Keys, Channel"
                         << "txtCDKey" << QByteArray("CDKeys") << QByteArray("CDKey");
    QTest::newRow("lod") << "CD-Keys, Channel"
                         << "txtLod" << QByteArray("CDKeys") << QByteArray("LoD Key");
    QTest::newRow("owner") << "CD-Keys, Channel"
                           << "txtKeyOwner" << QByteArray("CDKeys") << QByteArray("KeyOwner");
    QTest::newRow("idle") << "Idle"
                          << "txtIdle" << QByteArray("Idle") << QByteArray("Message");
    QTest::newRow("delay") << "Idle"
                           << "txtDelay" << QByteArray("Idle") << QByteArray("Delay");
    QTest::newRow("telnet password")
        << "Telnet"
        << "txtTelnetPass" << QByteArray("Telnet") << QByteArray("Password");
    QTest::newRow("port") << "Telnet"
                          << "txtTelnetPort" << QByteArray("Telnet") << QByteArray("Port");
    QTest::newRow("listen on") << "Telnet"
                               << "txtTelnetAddress" << QByteArray("Telnet")
                               << QByteArray("Address");
    QTest::newRow("greeting") << "Telnet"
                              << "txtTelnetGreet" << QByteArray("Telnet") << QByteArray("Greeting");
}

void SetupDialogTest::enterInAnyFieldSaves()
{
    QFETCH(QString, entry);
    QFETCH(QString, field);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    AppFixture app;
    frmSetup* dialog = OpenSetup(app);
    QVERIFY(dialog);
    ClickEntry(dialog, entry);
    QWidget* edit = dialog->findChild<QWidget*>(field);
    // The field has to be on the page that the entry opened; a hidden one could not take the
    // focus.
    QVERIFY(edit && edit->isVisible());
    edit->setFocus();

    QTest::keyClicks(edit, QStringLiteral("42"));
    // Return saves from the greeting as well, although that field holds several lines. A new line
    // there takes Ctrl+Enter.
    QTest::keyClick(edit, Qt::Key_Return);

    QVERIFY(!app.main->HasSetup());
    // Unprotect is applied whatever the field, so for a value stored in plain form it has to give
    // back its input unchanged.
    QCOMPARE(app.main->Protection().Unprotect(app.Stored(section, key)), QByteArray("42"));
}

void SetupDialogTest::ctrlEnterStartsANewLineInTheGreeting()
{
    AppFixture app("[Main]\r\nServer=real.example.net\r\n");
    frmSetup* dialog = OpenSetup(app);
    QVERIFY(dialog);
    ClickEntry(dialog, QStringLiteral("Telnet"));
    QPlainTextEdit* greeting = dialog->txtTelnetGreet;
    greeting->setFocus();

    // Two of these lines have the shape of a section header and of a key that is set above. If the
    // greeting reached the file as bare lines, the checks on Main below would see it.
    for (const char* line : {"hello", "[Main]", "Server=evil"}) {
        // The break goes in before each line but the first, so the greeting does not end in an
        // empty line.
        if (!greeting->toPlainText().isEmpty())
            QTest::keyClick(greeting, Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClicks(greeting, QString::fromLatin1(line));
    }
    // The holder is still there, so none of the Ctrl+Return presses has saved.
    QVERIFY(app.main->HasSetup());
    QCOMPARE(greeting->toPlainText(), QStringLiteral("hello\n[Main]\nServer=evil"));

    // The keypad's Enter is a key code of its own and arrives with KeypadModifier. It has to save
    // too, so a handler that accepts Return alone, or no modifier at all, would fail here.
    QTest::keyClick(greeting, Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(!app.main->HasSetup());
    // Its lines are no section and no key of the file, and the greeting comes back whole.
    QCOMPARE(SectionLines(app.Ini(), "[Main]"), 1);
    QCOMPARE(app.Stored("Main", "Server"), QByteArray("real.example.net"));
    // Line breaks are LF in the widget's text and CR LF in the stored value, and they turn back to
    // LF when the greeting is shown again.
    QCOMPARE(app.Stored("Telnet", "Greeting"), QByteArray("hello\r\n[Main]\r\nServer=evil"));
    // The save let go of the first holder, so this is a new one and its text cannot come from the
    // old widgets.
    frmSetup* again = OpenSetup(app);
    QVERIFY(again);
    QCOMPARE(again->txtTelnetGreet->toPlainText(), QStringLiteral("hello\n[Main]\nServer=evil"));
}

void SetupDialogTest::fieldsRefuseWhatTheFileCannotKeep_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("typed");      // "\n" is Ctrl+Enter
    QTest::addColumn<QString>("pasted");     // after the typing
    QTest::addColumn<QString>("kept");       // a greeting's lines joined by CR LF
    QTest::addColumn<QString>("word");       // part of what the operator is told; empty: nothing
    QTest::addColumn<QString>("otherField"); // on the same page
    const QString login = QStringLiteral("Login Config");
    const QString keys = QStringLiteral("CD-Keys, Channel");
    const QString telnet = QStringLiteral("Telnet");
    // The longest text that a field without a narrower limit takes, so one more typed character is
    // the first to be refused.
    const QString a127(127, QLatin1Char('a'));
    const QString tooLong = QStringLiteral("keeps at most 127 characters");
    const QString greetingTooLong =
        QStringLiteral("the greeting keeps at most 127 characters, a line break counting as two");

    // 125 letters and a line break counted as two make 127, so an x after them is refused while
    // the break stays. In the same way 123 letters and two breaks just fit, but pasting a break
    // and 124 letters after "hi" would make 2 + 2 + 124 = 128.
    const QString g125(125, QLatin1Char('g'));
    // Columns: entry, field, before, typed, pasted, kept, word, other field.
    const QList<QStringList> rows = {
        {"typed past 127", login, "txtUsername", a127, "b", "", a127, tooLong, "txtServer"},
        {"pasted past 127", login, "txtServer", "", "", QString(128, 'p'), "", tooLong,
         "txtUsername"},
        {"up to 127", login, "txtServer", "", "", QString(127, 'p'), QString(127, 'p'), "",
         "txtUsername"},
        {"password past 127", login, "txtPassword", a127, "b", "", a127, tooLong, "txtUsername"},
        {"outside the code page", keys, "txtHome", "", "a\u0100b", "", "ab",
         "\"\u0100\" cannot be stored in Config.ini", "txtLod"},
        {"pasted outside the code page", "Idle", "txtIdle", "away", "", "back \U0001F600", "away",
         "\"\U0001F600\" cannot be stored", "txtDelay"},
        {"the code page's own characters", keys, "txtCDKey", "", "\u00E9\u20AC\u2026\u00FF\u00A0?",
         "", "\u00E9\u20AC\u2026\u00FF\u00A0?", "", "txtLod"},
        {"key owner past 15", keys, "txtKeyOwner", "", "ABCDEFGHIJKLMNOP", "", "ABCDEFGHIJKLMNO",
         "keeps at most 15 characters", "txtHome"},
        {"telnet password past 10", telnet, "txtTelnetPass", "", "ABCDEFGHIJK", "", "ABCDEFGHIJ",
         "keeps at most 10 characters", "txtTelnetPort"},
        {"port pasted past 5", telnet, "txtTelnetPort", "", "", "123456", "12345",
         "keeps at most 5 characters", "txtTelnetPass"},
        {"greeting: a line break counts two", telnet, "txtTelnetGreet", "", g125 + "\nx", "",
         g125 + "\r\n", greetingTooLong, "txtTelnetPort"},
        {"greeting up to 127", telnet, "txtTelnetGreet", "", QString(123, 'g') + "\n\n", "",
         QString(123, 'g') + "\r\n\r\n", "", "txtTelnetPort"},
        {"greeting pasted past 127", telnet, "txtTelnetGreet", "hi", "", "\n" + QString(124, 'g'),
         "hi", greetingTooLong, "txtTelnetPort"},
        {"greeting pasted outside the code page", telnet, "txtTelnetGreet", "hi", "",
         "\nthere \u4E00", "hi", "\"\u4E00\" cannot be stored", "txtTelnetPort"},
    };
    // The rows show two ways of refusing. Typing loses just the characters that cannot be kept, so
    // a, U+0100, b leaves ab. A paste that breaks the 127 limit or the code page is refused whole,
    // while one past a field's own maximum length is cut: 123456 leaves 12345 in the port.
    for (const QStringList& row : rows)
        QTest::newRow(qPrintable(row[0]))
            << row[1] << row[2] << row[3] << row[4] << row[5] << row[6] << row[7] << row[8];
}

void SetupDialogTest::fieldsRefuseWhatTheFileCannotKeep()
{
    QFETCH(QString, entry);
    QFETCH(QString, field);
    QFETCH(QString, before);
    QFETCH(QString, typed);
    QFETCH(QString, pasted);
    QFETCH(QString, kept);
    QFETCH(QString, word);
    QFETCH(QString, otherField);
    AppFixture app;
    frmSetup* dialog = OpenSetup(app);
    QVERIFY(dialog);
    ClickEntry(dialog, entry);
    QWidget* edit = dialog->findChild<QWidget*>(field);
    QVERIFY(edit && edit->isVisible());
    // Null for the greeting, which is a QPlainTextEdit. The steps below use that to tell the two
    // kinds of field apart.
    auto* line = qobject_cast<QLineEdit*>(edit);
    // The greeting is read through GreetingText(), which joins its lines by CR LF, the form in
    // which the kept column is written. The widget's own text would have LF.
    const auto text = [&] { return line ? line->text() : dialog->GreetingText(); };
    if (line)
        line->setText(before);
    else
        dialog->ShowGreeting(before);
    edit->setFocus();
    // End reaches the end of a line edit, but in the greeting it would stop at the end of the
    // current line; Ctrl+End goes to the end of the whole text.
    QTest::keyClick(edit, Qt::Key_End, line ? Qt::NoModifier : Qt::ControlModifier);

    // Splitting an empty string gives one empty entry, so a row that types nothing passes through
    // the loop once without a key. A text ending in two breaks gives three entries and thus two
    // Ctrl+Return presses.
    const QStringList lines = typed.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
        Type(edit, lines[i]);
    }
    if (!pasted.isEmpty()) {
        // The paste goes through the clipboard and Ctrl+V, so it meets the same checks as the
        // operator's own.
        QApplication::clipboard()->setText(pasted);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    }

    QCOMPARE(text(), kept);
    // The two labels take turns: lblRefused while there is a refusal to tell of, otherwise Label13
    // with its standing note.
    QCOMPARE(dialog->lblRefused->isVisible(), !word.isEmpty());
    QCOMPARE(dialog->Label13->isVisible(), word.isEmpty());
    if (word.isEmpty())
        return;
    QVERIFY2(dialog->lblRefused->text().contains(word), qPrintable(dialog->lblRefused->text()));

    // Typing on in the field keeps the word; an edit taken in another field puts the note back.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    // With everything selected, k replaces the whole text, so the refused content is gone and the
    // message still stays.
    QTest::keyClicks(edit, QStringLiteral("k"));
    QCOMPARE(text(), QStringLiteral("k"));
    QVERIFY(dialog->lblRefused->isVisible());
    // The lookup asks for a QLineEdit, so otherField cannot name the greeting. It has to be on the
    // open page, because a change of page is not part of this check.
    auto* other = dialog->findChild<QLineEdit*>(otherField);
    QVERIFY(other && other->isVisible());
    QTest::keyClicks(other, QStringLiteral("5"));
    QCOMPARE(other->text(), QStringLiteral("5"));
    QVERIFY(!dialog->lblRefused->isVisible());
    QVERIFY(dialog->Label13->isVisible());
}

void SetupDialogTest::passwordThatDidNotOpenCanBeShortened()
{
    QTemporaryDir otherKeys;
    platform::DataProtection other(otherKeys.path());
    // Protected with keys from another directory, so the application cannot open it and shows the
    // stored text as it stands. Protecting makes the 100 characters longer, and the next line
    // makes sure that they pass 127.
    const QByteArray foreign = other.Protect(QByteArray(100, 'f'));
    QVERIFY(foreign.size() > 127);
    AppFixture app("[Main]\r\nPassword=" + foreign + "\r\n");
    frmSetup* dialog = OpenSetup(app);
    QVERIFY(dialog);
    QCOMPARE(dialog->txtPassword.text().toLatin1(), foreign);
    // Loading a value over the limit does not count as a refusal; the limit is for what the
    // operator enters.
    QVERIFY(!dialog->lblRefused->isVisible());

    dialog->txtPassword.Field()->setFocus();
    QTest::keyClick(dialog->txtPassword.Field(), Qt::Key_End);
    QTest::keyClick(dialog->txtPassword.Field(), Qt::Key_Backspace);
    // The text is only known to have been longer than 127, so one character less may still be over
    // the limit. An edit that shortens it has to be taken all the same, or such a password could
    // not be deleted key by key.
    QCOMPARE(dialog->txtPassword.text().toLatin1(), foreign.chopped(1));
    QVERIFY(!dialog->lblRefused->isVisible());
}

void SetupDialogTest::closingWithoutSaving_data()
{
    QTest::addColumn<QString>("by");
    QTest::newRow("Cancel") << "Cancel";
    QTest::newRow("close box") << "close box";
    QTest::newRow("Escape") << "Escape";
}

void SetupDialogTest::closingWithoutSaving()
{
    QFETCH(QString, by);
    AppFixture app("[Main]\r\nUsername=kept\r\n");
    // Read after start-up, which writes to the file itself, so this is the file as the dialog
    // finds it.
    const QByteArray before = app.Ini();
    frmSetup* dialog = OpenSetup(app);
    QVERIFY(dialog);
    dialog->txtUsername.Field()->setFocus();
    QTest::keyClicks(dialog->txtUsername.Field(), QStringLiteral("-changed"));

    // QPointer turns null when the object is deleted, which a raw pointer cannot show. After the
    // closing step below, dialog itself is not used any more.
    QPointer<frmSetup> gone = dialog;
    if (by == "Cancel")
        QTest::mouseClick(dialog->cmdCancel, Qt::LeftButton);
    else if (by == "close box")
        dialog->close();
    else
        QTest::keyClick(dialog->txtUsername.Field(), Qt::Key_Escape);

    QVERIFY(!app.main->HasSetup());
    QCOMPARE(app.Ini(), before);
    QCOMPARE(app.main->WorkingSettings.Username, QByteArray("kept"));
    // The main window gives up the holder at once, but the object may be deleted later from the
    // event loop, so this is polled while HasSetup() is checked directly.
    QTRY_VERIFY(gone.isNull());
    // Setup() makes a new holder here, and it has the stored name without the typed ending.
    QCOMPARE(app.main->Setup().txtUsername.text(), QStringLiteral("kept"));
}

void SetupDialogTest::typingStopsAtTheLimit_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("kept");
    // The test types twenty letters, and each field keeps as many of the first ones as its limit
    // allows. The port takes letters too: its limit here is a length and not a check for digits.
    QTest::newRow("owner") << "CD-Keys, Channel"
                           << "txtKeyOwner"
                           << "ABCDEFGHIJKLMNO";
    QTest::newRow("port") << "Telnet"
                          << "txtTelnetPort"
                          << "ABCDE";
    QTest::newRow("telnet password") << "Telnet"
                                     << "txtTelnetPass"
                                     << "ABCDEFGHIJ";
}

void SetupDialogTest::typingStopsAtTheLimit()
{
    QFETCH(QString, entry);
    QFETCH(QString, field);
    QFETCH(QString, kept);
    AppFixture app;
    frmSetup* dialog = OpenSetup(app);
    QVERIFY(dialog);
    ClickEntry(dialog, entry);
    auto* edit = dialog->findChild<QLineEdit*>(field);
    edit->setFocus();

    QTest::keyClicks(edit, QStringLiteral("ABCDEFGHIJKLMNOPQRST"));

    QCOMPARE(edit->text(), kept);
}

void SetupDialogTest::telnetBoxesLineUp()
{
    AppFixture app;
    frmSetup* dialog = OpenSetup(app);
    QVERIFY(dialog);
    ClickEntry(dialog, "Telnet");
    // x() is relative to the parent widget, so these comparisons mean something only while the
    // boxes share one parent.
    const int left = dialog->txtTelnetPass.Field()->x();
    // Rules out boxes that agree merely because none of them was placed and each still lies at 0.
    QVERIFY(left > 0);
    QCOMPARE(dialog->txtTelnetPort.Field()->x(), left);
    QCOMPARE(dialog->txtTelnetAddress.Field()->x(), left);
    QCOMPARE(dialog->txtTelnetGreet->x(), left);
}

void SetupDialogTest::pagesAreBuiltWhenFirstShown()
{
    // The owner's name has 20 letters against a limit of 15, and Enabled has a third value besides
    // off and on, so both show what a held value makes of the file's content.
    AppFixture app("[Main]\r\nUsername=kept\r\nClient=PXES\r\n[CDKeys]\r\n"
                   "KeyOwner=ABCDEFGHIJKLMNOPQRST\r\n[Telnet]\r\nEnabled=2\r\n");
    frmSetup& holder = app.main->Setup();
    // Start-up and every read use the held values; no page, field or button is made for them.
    QVERIFY(!holder.Built());
    QVERIFY(holder.findChildren<QWidget*>().isEmpty());
    QCOMPARE(holder.txtUsername.text(), QStringLiteral("kept"));
    // The name is cut to 15 letters with no field built, so the limit belongs to the held value
    // and not just to the line edit.
    QCOMPARE(holder.txtKeyOwner.text(), QStringLiteral("ABCDEFGHIJKLMNO"));
    // The file's 2 means partially checked, while Qt numbers that state 1 and uses 2 for checked.
    // The number is therefore translated and not cast.
    QCOMPARE(holder.chkTelnet.checkState(), Qt::PartiallyChecked);
    // Every kind of line break reads back as its field gives it once the pages are built.
    const QString breaks = QStringLiteral("a\rb\r\nc\nd\u2028e\u2029f\u00a0g");
    holder.ShowGreeting(breaks);
    const QString held = holder.GreetingText();
    // CR, CR LF, LF, U+2028 and U+2029 each become one CR LF. The no-break space is no line break
    // and stays as it is.
    QCOMPARE(held, QStringLiteral("a\r\nb\r\nc\r\nd\r\ne\r\nf\u00a0g"));

    frmSetup* dialog = OpenSetup(app);
    // Opening builds the pages on the holder that already exists, which is how the values held so
    // far get into the fields.
    QVERIFY(dialog == &holder);
    QVERIFY(holder.Built());
    QCOMPARE(holder.txtUsername.Field()->text(), QStringLiteral("kept"));
    QCOMPARE(holder.txtKeyOwner.Field()->text(), QStringLiteral("ABCDEFGHIJKLMNO"));
    QCOMPARE(holder.chkTelnet.Box()->checkState(), Qt::PartiallyChecked);
    QVERIFY(holder.optSEXP->isChecked());
    // The greeting was set before its field existed, so building the page has to hand it over
    // without changing it.
    QCOMPARE(holder.GreetingText(), held);
    holder.ShowGreeting(breaks);
    // The text now passes through a QPlainTextEdit, whose toPlainText() would turn the no-break
    // space into an ordinary one. The result still has to equal the one held before the pages were
    // built.
    QCOMPARE(holder.GreetingText(), held);

    // What the operator types or ticks is the held value at once, before any Save.
    ClickEntry(dialog, "Idle");
    holder.txtIdle.Field()->setFocus();
    QTest::keyClicks(holder.txtIdle.Field(), QStringLiteral("away"));
    QCOMPARE(holder.txtIdle.text(), QStringLiteral("away"));
    ClickEntry(dialog, "Telnet");
    QTest::mouseClick(holder.chkTelnet.Box(), Qt::LeftButton, {},
                      QPoint(6, holder.chkTelnet.Box()->height() / 2));
    QCOMPARE(holder.chkTelnet.checkState(), holder.chkTelnet.Box()->checkState());
    // One click leaves the partial state. Which of the other two follows is left open here; what
    // counts is that the box and the held value agree.
    QVERIFY(holder.chkTelnet.checkState() != Qt::PartiallyChecked);
    // And a value set from elsewhere shows in its field.
    holder.txtIdle.setText(QStringLiteral("back"));
    QCOMPARE(holder.txtIdle.Field()->text(), QStringLiteral("back"));
}

ZARVO_TEST(SetupDialogTest)
#include "tst_SetupDialog.moc"
