// Every access key (the letter after "&") is used once in the menu bar, in each menu and in
// each dialog, so Alt and a letter always reach one thing.
#include "AppFixture.h"
#include "Dialogs.h"
#include "TestRegistry.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTest>

using namespace apptest;

namespace {

// The access key of a caption, lower-cased; a null character for none ("&&" is a plain "&").
QChar AccessKey(const QString& caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&')
            continue;
        if (caption[i + 1] == u'&') {
            ++i;
            continue;
        }
        return caption[i + 1].toLower();
    }
    return {};
}

// The captions that share an access key, as "key: first / second"; empty when none does.
QStringList Clashes(const QStringList& captions)
{
    QHash<QChar, QString> seen;
    QStringList clashes;
    for (const QString& caption : captions) {
        const QChar key = AccessKey(caption);
        if (key.isNull())
            continue;
        if (seen.contains(key))
            clashes.append(QString(key) + ": " + seen[key] + " / " + caption);
        else
            seen.insert(key, caption);
    }
    return clashes;
}

QStringList MenuCaptions(const QList<QAction*>& actions)
{
    QStringList captions;
    for (const QAction* action : actions)
        captions.append(action->text());
    return captions;
}

// The captions a window shows at once with access keys: buttons, labels, group boxes, tabs.
QStringList WindowCaptions(const QWidget& window)
{
    QStringList captions;
    const auto shown = [&window](const QWidget* widget) { return widget->isVisibleTo(&window); };
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>())
        if (shown(button))
            captions.append(button->text());
    for (const QLabel* label : window.findChildren<QLabel*>())
        if (shown(label))
            captions.append(label->text());
    for (const QGroupBox* box : window.findChildren<QGroupBox*>())
        if (shown(box))
            captions.append(box->title());
    for (const QTabWidget* tabs : window.findChildren<QTabWidget*>()) {
        for (int i = 0; shown(tabs) && i < tabs->count(); ++i)
            captions.append(tabs->tabText(i));
    }
    return captions;
}

} // namespace

class AccessKeysTest : public QObject {
    Q_OBJECT

private slots:
    void menusHaveOneKeyEach()
    {
        AppFixture app;
        QStringList clashes = Clashes(MenuCaptions(app.main->menuBar()->actions()));
        for (const QMenu* menu : app.main->findChildren<QMenu*>()) {
            for (const QString& clash : Clashes(MenuCaptions(menu->actions())))
                clashes.append(menu->objectName() + " " + clash);
        }
        QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join("; ")));
    }

    void dialogsHaveOneKeyEach_data()
    {
        QTest::addColumn<QString>("dialog");
        for (const char* name : {"frmSetup", "frmChannels", "frmProfile", "frmCreateGame", "frmSC",
                                 "frmWar3", "frmW3Invited", "frmRealm", "frmCharacters"})
            QTest::newRow(name) << name;
    }

    void dialogsHaveOneKeyEach()
    {
        QFETCH(QString, dialog);
        AppFixture app;
        QWidget* window = MakeDialog(*app.main, dialog);
        QVERIFY(window);
        // The setup dialog shows one page at a time, chosen in its list.
        auto* pages = window->findChild<QListWidget*>(QStringLiteral("lstFrames"));
        QStringList clashes;
        for (int page = 0; page < (pages ? pages->count() : 1); ++page) {
            if (pages)
                pages->setCurrentRow(page);
            const QStringList captions = WindowCaptions(*window);
            QVERIFY(!captions.isEmpty());
            for (const QString& clash : Clashes(captions))
                clashes.append((pages ? pages->item(page)->text() + " " : QString()) + clash);
        }
        QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join("; ")));
    }
};

ZARVO_TEST(AccessKeysTest)
#include "tst_AccessKeys.moc"
