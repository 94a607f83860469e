// The setup dialog's pages and buttons; its fields are what the rest of Zarvo reads.
#include "app/frmSetup.h"

#include "app/Colours.h"
#include "app/ConfigStore.h"
#include "app/DialogKeys.h"
#include "app/FontScale.h"
#include "app/ProductCodes.h"
#include "app/frmMain.h"
#include "platform/DataProtection.h"
#include "platform/TextCodec.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QValidator>
#include <algorithm>
#include <utility>

namespace {

// The greeting as its field gives it back: every kind of line break, the field's own ones
// included, is CR LF.
QString AsGreetingField(const QString& text)
{
    // Each break, whatever its form, comes out as one CR LF: "a", CR, "b", CR LF, "c" becomes "a",
    // CR LF, "b", CR LF, "c". The text can therefore grow, and a length limit has to be checked on
    // the result.
    QString lines;
    lines.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Steps over the LF of a CR LF pair while c still holds the CR, so the pair yields one
        // break and not two.
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar::ParagraphSeparator ||
            c == QChar::LineSeparator || c == QChar(0xFDD0) || c == QChar(0xFDD1))
            lines += QLatin1String("\r\n");
        else
            lines += c;
    }
    return lines;
}

QPlainTextEdit* NewNote(QWidget* page, const char* name)
{
    auto* note = new QPlainTextEdit(page);
    note->setObjectName(QLatin1String(name));
    // With the bar in place from the start, the width the text wraps at does not change as the
    // text grows.
    note->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return note;
}

QVBoxLayout* PageLayout(QGroupBox* page)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(6, 2, 6, 4);
    layout->setSpacing(1);
    return layout;
}

// A check box whose text wraps, as a page is narrower than a long caption: the text is a label
// beside the box, and clicking it or its access key works the box.
class ToggleLabel : public QLabel {
public:
    ToggleLabel(const QString& text, QCheckBox* box, QWidget* parent)
        : QLabel(text, parent), box_(box)
    {
        setWordWrap(true);
        // A QLabel whose buddy is a button clicks that button when the label's access key is
        // pressed, so the shortcut needs no code here.
        setBuddy(box);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Toggles on release and only inside the label, so dragging off before letting go calls it
        // off, as with a real button.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            box_->toggle();
        QLabel::mouseReleaseEvent(event);
    }

private:
    QCheckBox* box_;
};

// The box itself carries no text; the caption lives in the label beside it. The label's object
// name is the box's name with "Text" added, such as chkTimestampsText.
void CheckWithWrappedText(QVBoxLayout* page, const char* name, const char* text,
                          SetupCheck& setting)
{
    QWidget* parent = page->parentWidget();
    auto* box = new QCheckBox(parent);
    box->setObjectName(QLatin1String(name));
    setting.Bind(box);
    const QString caption = QString::fromLatin1(text);
    // Without this a screen reader would find a box with no name. The access-key mark is removed
    // first: "&Time stamps" is read as "Time stamps".
    box->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
    auto* label = new ToggleLabel(caption, box, parent);
    label->setObjectName(QLatin1String(name) + QStringLiteral("Text"));
    auto* row = new QHBoxLayout;
    row->addWidget(box, 0, Qt::AlignTop);
    row->addWidget(label, 1);
    page->addLayout(row);
}

// A label with its field beside it.
QHBoxLayout* Row(QVBoxLayout* page, QWidget* label, QWidget* field)
{
    // The row is returned so that a caller can adjust it further, as the greeting does with its
    // label's alignment.
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(field, 1);
    page->addLayout(row);
    return row;
}

// Why text cannot be kept in Config.ini as it is, or empty when it can. Only growth beyond the
// limit is refused, so a value that came in longer (a greeting whose lone CRs or LFs became
// CR LF) can still be shortened.
QString WhyNotStorable(const QString& text, qsizetype before, int limit, const QString& tooLong)
{
    // Finds the first character that cannot be kept, whether it has no encoding or is a NUL. With
    // an unencodable one at 5 and a NUL at 2, bad becomes 2 and the NUL is the one reported.
    qsizetype bad = platform::FirstUnencodable(text);
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0 && (bad < 0 || nul < bad))
        bad = nul;
    if (bad >= 0) {
        // Read as UCS-4 from that position, so a character made of a surrogate pair is named whole
        // and not by its first half.
        const char32_t c = QStringView(text).mid(bad).toUcs4().value(0);
        const QString shown =
            QChar::isPrint(c)
                ? QStringLiteral("\"%1\"").arg(QString::fromUcs4(&c, 1))
                : QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
        return QStringLiteral("Not taken: %1 cannot be stored in Config.ini.").arg(shown);
    }
    // With a limit of 100, going from 120 characters to 110 passes and going from 120 to 121 is
    // refused. A caller that passes 0 for before gets a plain upper limit.
    if (text.size() > limit && text.size() > before)
        return tooLong;
    return {};
}

QString TooLong(int limit)
{
    return QStringLiteral("Not taken: this setting keeps at most %1 characters.").arg(limit);
}

// Refuses typed text that Config.ini cannot give back. A stored password that did not open is
// kept whole whatever its length, so the limit does not hold it.
class StorableValidator : public QValidator {
public:
    StorableValidator(int limit, bool secret, QObject* parent)
        : QValidator(parent), limit_(limit), secret_(secret)
    {
    }

    // The field asks this about each edit. Invalid, unlike Intermediate, makes QLineEdit drop the
    // edit and emit inputRejected, and the handler in GuardField then fetches the reason.
    State validate(QString& input, int&) const override
    {
        // Text that looks like a protected password gets its own length as the limit and so can
        // never exceed it. Other text, in a secret field too, is held to limit_.
        const int limit =
            secret_ && platform::DataProtection::LooksProtected(platform::FromScreen(input))
                ? int(input.size())
                : limit_;
        // Assigned on every call, so an accepted text also clears the reason left by an earlier
        // refusal.
        why_ = WhyNotStorable(input, 0, limit, TooLong(limit_));
        return why_.isEmpty() ? Acceptable : Invalid;
    }

    // Why the last text was refused; empty when the field's own length limit refused it.
    QString TakeRefusal() { return std::exchange(why_, QString()); }

private:
    int limit_;
    bool secret_;
    // Mutable because validate is const in QValidator, yet has to leave its reason behind for
    // TakeRefusal.
    mutable QString why_;
};

} // namespace

// Sets up the bare window only. The controls wait for EnsureBuilt, and until then the settings are
// held without widgets. The starting size comes to 367 by 230 (5505 / 15 and 3450 / 15); FitToFont
// replaces it.
frmSetup::frmSetup(frmMain& main, QWidget* parent) : QDialog(parent), main_(main)
{
    setObjectName(QStringLiteral("frmSetup"));
    setWindowTitle(QStringLiteral("Setup"));
    // CustomizeWindowHint turns off the default title-bar hints, so just the title and the close
    // button named here are asked for.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(false);
    // The design's outer size, given to the area inside the frame like the main window's.
    setFixedSize(5505 / 15, 3450 / 15);
}

// Every way of showing a widget passes through setVisible, so the controls exist before the window
// first appears. A dialog that is used for its values alone never pays for building them.
void frmSetup::setVisible(bool visible)
{
    if (visible)
        EnsureBuilt();
    QDialog::setVisible(visible);
}

// The order matters: the font first, then the pages, then what needs their fields (product,
// guards, greeting), and the fitting last. Later calls return at once.
void frmSetup::EnsureBuilt()
{
    if (Built())
        return;
    // Set before any child is made, so that the children inherit it and their size hints are
    // measured in it.
    QFont font(QStringLiteral("Verdana"));
    font.setPointSizeF(DrawnPoints);
    setFont(font);

    lstFrames = new QListWidget(this);
    lstFrames->setObjectName(QStringLiteral("lstFrames"));
    lstFrames->setGeometry(ui::Twips(120, 240, 1935, 1500));
    // lstFrames_Click finds the page by comparing these exact texts, so a renamed entry has to be
    // renamed there too.
    lstFrames->addItems({QStringLiteral("Login Config"), QStringLiteral("CD-Keys, Channel"),
                         QStringLiteral("Idle"), QStringLiteral("Client"), QStringLiteral("Telnet"),
                         QStringLiteral("Unattended"), QStringLiteral("Chat Log"),
                         QStringLiteral("Other")});
    lstFrames->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(lstFrames, &QListWidget::itemSelectionChanged, this, &frmSetup::lstFrames_Click);

    cmdSave = new QPushButton(QStringLiteral("&Save"), this);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    cmdSave->setGeometry(ui::Twips(120, 1920, 1935, 375));
    connect(cmdSave, &QPushButton::clicked, this, &frmSetup::cmdSave_Click);

    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(ui::Twips(120, 2400, 1935, 375));
    connect(cmdCancel, &QPushButton::clicked, this, &frmSetup::cmdCancel_Click);

    Label13 = new QLabel(
        QStringLiteral(
            "*All changes made will not take any effect until reconnecting to Battle.net.*"),
        this);
    Label13->setObjectName(QStringLiteral("Label13"));
    Label13->setGeometry(ui::Twips(120, 2880, 5295, 495));
    Label13->setWordWrap(true);

    // Takes the same place as Label13. ShowRefusal and HideRefusal swap the two, so one of them is
    // in view at a time.
    lblRefused = new QLabel(this);
    lblRefused->setObjectName(QStringLiteral("lblRefused"));
    lblRefused->setGeometry(Label13->geometry());
    lblRefused->setWordWrap(true);
    QPalette refusedPalette = lblRefused->palette();
    refusedPalette.setColor(QPalette::WindowText, colour::ToQColor(colour::Red));
    lblRefused->setPalette(refusedPalette);
    lblRefused->hide();

    BuildPages();
    // The product code may have been loaded before there were any buttons; this checks the one
    // that matches it.
    ShowProduct();

    for (const SetupText* setting :
         {&txtUsername, &txtServer, &txtHome, &txtCDKey, &txtLod, &txtKeyOwner, &txtIdle, &txtDelay,
          &txtTelnetPort, &txtTelnetAddress, &txtTimestampFormat, &txtLogFolder})
        GuardField(*setting, false);
    // The two password fields may hold a stored password that did not open, hence the flag that
    // lifts the length limit for such text.
    GuardField(txtPassword, true);
    GuardField(txtTelnetPass, true);
    // Moves the greeting held in greeting_ into the new field. From here on the field is the
    // source, and GreetingText no longer reads greeting_.
    ShowGreeting(greeting_);
    // The document emits contentsChange before the edit emits textChanged, so the position is
    // already noted when txtTelnetGreet_Change needs it.
    connect(txtTelnetGreet->document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int) { greetingChangeAt_ = position; });
    connect(txtTelnetGreet, &QPlainTextEdit::textChanged, this, &frmSetup::txtTelnetGreet_Change);
    dialogkeys::Install(*this, cmdSave);
    // Comes last because it measures the finished pages and their size hints.
    FitToFont();
}

// Grows the layout where the font needs it and never shrinks it. The margins and the gap above the
// note are measured after scaling, before anything is resized, and are put back at the end.
void frmSetup::FitToFont()
{
    ui::ScaleToFont(*this, DrawnPoints);
    const QSize outside(width() - fraLogin->geometry().right(),
                        height() - Label13->geometry().bottom());
    const int gap = Label13->y() - fraLogin->geometry().bottom();
    // Where the font needs more room than the drawing gave even at its own size, the list, the
    // pages and the note grow and what lies below them moves down.
    int rows = 2 * lstFrames->frameWidth();
    for (int i = 0; i < lstFrames->count(); ++i)
        rows += lstFrames->sizeHintForRow(i);
    // If the entries need 130 pixels and the list has 100, the list grows by 30 and both buttons
    // move down by 30. If they need 80, nothing moves.
    const int listGrowth = std::max(0, rows - lstFrames->height());
    lstFrames->resize(lstFrames->width(), lstFrames->height() + listGrowth);
    for (QPushButton* button : {cmdSave, cmdCancel})
        button->move(button->x(), button->y() + listGrowth);

    // A greeting of a few lines stays in view on the Telnet page.
    txtTelnetGreet->setMinimumHeight(3 * txtTelnetGreet->fontMetrics().lineSpacing() +
                                     2 * txtTelnetGreet->frameWidth() + 8);
    // All pages share one spot, so they get one size that fits the neediest in each direction: 217
    // by 177 against a minimum of 200 by 190 gives 217 by 190.
    QSize page = fraLogin->size();
    for (QGroupBox* each : std::as_const(pages_))
        page = page.expandedTo(each->minimumSizeHint());
    const QSize pageGrowth = page - fraLogin->size();
    for (QGroupBox* each : std::as_const(pages_))
        each->resize(page);

    // The note goes under whichever column reaches lower, the buttons or the pages, and widens by
    // as much as the pages did.
    const int below = std::max(cmdCancel->geometry().bottom(), fraLogin->geometry().bottom());
    const int noteWidth = Label13->width() + pageGrowth.width();
    // The note wraps, so its height depends on its new width; it keeps its old height if that is
    // already enough.
    Label13->setGeometry(Label13->x(), below + gap, noteWidth,
                         std::max(Label13->height(), Label13->heightForWidth(noteWidth)));
    lblRefused->setGeometry(Label13->geometry());
    // Adds the margins measured at the start to the new outer edges, right of the pages and below
    // the note.
    setFixedSize(fraLogin->geometry().right() + outside.width(),
                 Label13->geometry().bottom() + outside.height());
}

QLineEdit* frmSetup::NewField(QWidget* page, const char* name, SetupText& setting, bool masked)
{
    auto* field = new QLineEdit(page);
    field->setObjectName(QLatin1String(name));
    if (masked) {
        field->setEchoMode(QLineEdit::Password);
        // The style sheet takes a character code here, and 42 is the asterisk.
        field->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    }
    // Ties the setting to its widget. GuardField asks the setting for that widget, so binding has
    // to come first.
    setting.Bind(field);
    return field;
}

// Puts the storable check on a field and turns its refusals into words. A field with a maximum
// length of 15 is checked against 15; one left at QLineEdit's default of 32767 is checked against
// ConfigStore::MaxValueLength.
void frmSetup::GuardField(const SetupText& setting, bool secret)
{
    QLineEdit* field = setting.Field();
    // A field with a length of its own keeps it; the others hold what a read gives back.
    const int limit = field->maxLength() < 32767 ? field->maxLength() : ConfigStore::MaxValueLength;
    // The field is the validator's parent, so the pointer the handler below captures lasts as long
    // as the field that emits the signal.
    auto* validator = new StorableValidator(limit, secret, field);
    field->setValidator(validator);
    connect(field, &QLineEdit::inputRejected, this, [this, field, validator] {
        QString why = validator->TakeRefusal();
        // No reason from the validator means that the field's own maximum length cut the input
        // before the validator objected.
        if (why.isEmpty())
            why = TooLong(field->maxLength());
        ShowRefusal(field, why);
    });
    // textEdited follows the user's edits and not setText, so filling a field from code does not
    // take a refusal off the screen.
    connect(field, &QLineEdit::textEdited, this, [this, field] { HideRefusal(field); });
}

// Gives the greeting in one form, with CR LF breaks, whether or not the dialog has been built. A
// line break therefore counts as two characters wherever this text is measured.
QString frmSetup::GreetingText() const
{
    if (!txtTelnetGreet)
        return greeting_;
    // The raw text, because the plain-text form turns a non-breaking space into a blank.
    QString text = txtTelnetGreet->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1String("\r\n"));
    text.replace(QChar::LineSeparator, QLatin1String("\r\n"));
    return text;
}

void frmSetup::ShowGreeting(const QString& text)
{
    if (!txtTelnetGreet) {
        // Brought into the form the field would return, so a greeting reads the same before and
        // after the dialog is built.
        greeting_ = AsGreetingField(text);
        return;
    }
    // setPlainText emits textChanged at once. The flag keeps txtTelnetGreet_Change from judging
    // text that code put there, and it falls back on return.
    const QScopedValueRollback showing(showingGreeting_, true);
    txtTelnetGreet->setPlainText(text);
    // Read back from the field rather than copied from text, so that later length comparisons use
    // the same line-break form on both sides.
    keptGreeting_ = GreetingText();
}

// Runs after the edit has already happened, as a plain-text edit takes no validator. Text that
// cannot be stored is therefore undone by putting back keptGreeting_, the last accepted one.
void frmSetup::txtTelnetGreet_Change()
{
    if (showingGreeting_)
        return;
    const QString text = GreetingText();
    // The kept length is passed as before, so a loaded greeting that is over the limit can be cut
    // down step by step, while any edit that makes it longer is refused.
    const QString why = WhyNotStorable(
        text, keptGreeting_.size(), ConfigStore::MaxValueLength,
        QStringLiteral("Not taken: the greeting keeps at most %1 characters, a line break "
                       "counting as two.")
            .arg(ConfigStore::MaxValueLength));
    if (why.isEmpty()) {
        keptGreeting_ = text;
        HideRefusal(txtTelnetGreet);
        return;
    }
    // Back to the greeting as it was, whichever way the text came in (typed, pasted, dropped).
    const int at = greetingChangeAt_;
    // Putting the text back is itself a change and overwrites greetingChangeAt_, which is why the
    // position was copied first.
    ShowGreeting(keptGreeting_);
    QTextCursor cursor = txtTelnetGreet->textCursor();
    // The count includes the document's closing paragraph mark: "abc" counts 4, and 3 is the last
    // valid position. The restored text can be shorter than the refused one, so the cursor is held
    // to that.
    cursor.setPosition(std::min(at, txtTelnetGreet->document()->characterCount() - 1));
    txtTelnetGreet->setTextCursor(cursor);
    ShowRefusal(txtTelnetGreet, why);
}

void frmSetup::ShowRefusal(QWidget* field, const QString& why)
{
    // Remembered so that HideRefusal can tell further typing here from an edit in another field.
    refusedIn_ = field;
    lblRefused->setText(why);
    Label13->hide();
    lblRefused->show();
}

// Called after an accepted edit. A refusal in the password field stays while typing goes on there
// and gives way to the usual note once the server field, say, is edited.
void frmSetup::HideRefusal(QWidget* editedField)
{
    // Typing on in the same field keeps the word; it still holds for that field.
    if (!refusedIn_ || editedField == refusedIn_)
        return;
    refusedIn_ = nullptr;
    lblRefused->hide();
    Label13->show();
}

// Makes the pages on top of one another and binds each setting to its widget. Fields get no checks
// here; EnsureBuilt adds those once all of them exist.
void frmSetup::BuildPages()
{
    const auto newPage = [this](const char* name, const char* caption) {
        auto* page = new QGroupBox(QString::fromLatin1(caption), this);
        page->setObjectName(QLatin1String(name));
        page->setGeometry(ui::Twips(2160, 120, 3255, 2655));
        // Page switching and FitToFont both walk pages_. A page missing from it would be neither
        // hidden nor resized with the others.
        pages_.append(page);
        return page;
    };
    const auto label = [](QWidget* page, const char* text) {
        return new QLabel(QString::fromLatin1(text), page);
    };

    fraLogin = newPage("fraLogin", "Login");
    QVBoxLayout* login = PageLayout(fraLogin);
    login->addWidget(label(fraLogin, "Username:"));
    login->addWidget(NewField(fraLogin, "txtUsername", txtUsername));
    login->addWidget(label(fraLogin, "Password:"));
    login->addWidget(NewField(fraLogin, "txtPassword", txtPassword, true));
    login->addWidget(label(fraLogin, "Server"));
    login->addWidget(NewField(fraLogin, "txtServer", txtServer));
    // Takes up the spare height, so the fields stay together at the top when FitToFont enlarges
    // the page.
    login->addStretch();

    fraChanKeys = newPage("fraChanKeys", "CD-Keys, Channel");
    QVBoxLayout* keys = PageLayout(fraChanKeys);
    keys->addWidget(label(fraChanKeys, "Home Channel:"));
    keys->addWidget(NewField(fraChanKeys, "txtHome", txtHome));
    keys->addWidget(label(fraChanKeys, "CD-Key:"));
    keys->addWidget(NewField(fraChanKeys, "txtCDKey", txtCDKey));
    keys->addWidget(label(fraChanKeys, "Lord of Destruction Key:"));
    keys->addWidget(NewField(fraChanKeys, "txtLod", txtLod));
    keys->addWidget(label(fraChanKeys, "CD-Key Owner's Name:"));
    keys->addWidget(NewField(fraChanKeys, "txtKeyOwner", txtKeyOwner));
    keys->addStretch();

    fraIdle = newPage("fraIdle", "Idle Setup");
    QVBoxLayout* idle = PageLayout(fraIdle);
    idle->addWidget(label(fraIdle, "Idle Message:"));
    idle->addWidget(NewField(fraIdle, "txtIdle", txtIdle));
    idle->addWidget(label(fraIdle, "Idle Delay (Seconds):"));
    idle->addWidget(NewField(fraIdle, "txtDelay", txtDelay));
    txtIdleInfo = NewNote(fraIdle, "txtIdleInfo");
    txtIdleInfo->setPlainText(QStringLiteral(
        "Leaving the idle delay blank sets the bot to have no idle message, an idle message is "
        "not really needed due to the idle away message."));
    // Painted in the button colour, so the read-only note looks like part of the page and not like
    // a field to fill in.
    QPalette notePalette = txtIdleInfo->palette();
    notePalette.setColor(QPalette::Base, notePalette.color(QPalette::Button));
    txtIdleInfo->setPalette(notePalette);
    txtIdleInfo->setReadOnly(true);
    idle->addWidget(txtIdleInfo, 1);
    // The filter makes Enter save from here too; a text edit would otherwise handle the key
    // itself.
    txtIdleInfo->installEventFilter(this);

    fraClient = newPage("fraClient", "Client");
    QVBoxLayout* client = PageLayout(fraClient);
    // Hidden ones are created too: a stored code can still select them.
    for (QRadioButton* button :
         {optD2DV = AddProduct("optD2DV", "D&iablo II", product::Diablo2, true),
         oprtD2XP =
              AddProduct("oprtD2XP", "&Lord of Destruction", product::LordOfDestruction, true),
         oprtSTAR = AddProduct("oprtSTAR", "S&tarcraft", product::Starcraft, true),
         optSEXP = AddProduct("optSEXP", "&Broodwar", product::BroodWar, true),
         optW2BN = AddProduct("optW2BN", "W&arcraft II", product::Warcraft2, true),
         optWAR3 = AddProduct("optWAR3", "&Warcraft III", product::Warcraft3, true),
         oprtJSTR = AddProduct("oprtJSTR", "Starcraft &Japan", product::StarcraftJapan, false),
         optChat = AddProduct("optChat", "&Chat", product::Chat, false),
         optDRTL = AddProduct("optDRTL", "&Diablo", product::Diablo, false)})
        client->addWidget(button);
    client->addStretch();
    // The order in which a loaded code, read forwards, is compared.
    products_ = {{"DRTL", optDRTL},  {"CHAT", optChat},  {"D2DV", optD2DV},
                 {"D2XP", oprtD2XP}, {"STAR", oprtSTAR}, {"SEXP", optSEXP},
                 {"W2BN", optW2BN},  {"JSTR", oprtJSTR}, {"WAR3", optWAR3}};

    fraTelnet = newPage("fraTelnet", "Telnet Settings");
    QVBoxLayout* telnet = PageLayout(fraTelnet);
    // For captions short enough for one line. Longer ones go through CheckWithWrappedText.
    const auto newBox = [](QWidget* page, const char* name, const char* caption,
                           SetupCheck& setting) {
        auto* box = new QCheckBox(QString::fromLatin1(caption), page);
        box->setObjectName(QLatin1String(name));
        setting.Bind(box);
        return box;
    };
    telnet->addWidget(newBox(fraTelnet, "chkTelnet", "&Allow Telnet Connections", chkTelnet));
    // Side by side, so the page keeps its room for the greeting.
    QCheckBox* always = newBox(fraTelnet, "chkTelnetAlways", "&Keep up", chkTelnetAlways);
    always->setToolTip(QStringLiteral("Listen from start-up until Exit, whatever Battle.net does"));
    QCheckBox* commands = newBox(fraTelnet, "chkTelnetCommands", "C&ommands", chkTelnetCommands);
    commands->setToolTip(
        QStringLiteral("Run the console's //commands and its lines that start with /"));
    auto* telnetOptions = new QHBoxLayout;
    telnetOptions->addWidget(always);
    telnetOptions->addWidget(commands);
    telnetOptions->addStretch();
    telnet->addLayout(telnetOptions);
    Row(telnet, label(fraTelnet, "Password:"),
        NewField(fraTelnet, "txtTelnetPass", txtTelnetPass, true));
    Row(telnet, label(fraTelnet, "Port:"), NewField(fraTelnet, "txtTelnetPort", txtTelnetPort));
    Row(telnet, label(fraTelnet, "Listen on:"),
        NewField(fraTelnet, "txtTelnetAddress", txtTelnetAddress));
    // Shown while the field is empty and not part of its text, so an empty address is still read
    // as empty.
    txtTelnetAddress.Field()->setPlaceholderText(QStringLiteral("every interface"));
    // Beside its field like the others, so the page keeps room for a greeting of a few lines.
    QLabel* greeting = label(fraTelnet, "Greeting:");
    txtTelnetGreet = NewNote(fraTelnet, "txtTelnetGreet");
    Row(telnet, greeting, txtTelnetGreet)->setAlignment(greeting, Qt::AlignTop);
    // The greeting row was added last, so count() - 1 is its index. It takes all the spare height,
    // and this page needs no stretch at the end.
    telnet->setStretch(telnet->count() - 1, 1);
    txtTelnetGreet->installEventFilter(this);
    // Every label beside a box is as wide as the widest, so the boxes line up.
    const QList<QLabel*> beside = fraTelnet->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    // The search above finds just the labels that exist by then, so a new row on this page has to
    // be added before it to line up with the rest.
    int labelWidth = 0;
    for (const QLabel* each : beside)
        labelWidth = std::max(labelWidth, each->sizeHint().width());
    for (QLabel* each : beside)
        each->setMinimumWidth(labelWidth);

    fraUnattended = newPage("fraUnattended", "Unattended");
    QVBoxLayout* unattended = PageLayout(fraUnattended);
    CheckWithWrappedText(unattended, "chkReconnect", "&Reconnect when the connection is lost",
                         chkReconnect);
    CheckWithWrappedText(unattended, "chkConnectOnStartup", "Connect when &Zarvo starts",
                         chkConnectOnStartup);
    unattended->addStretch();

    fraChatLog = newPage("fraChatLog", "Chat Log");
    QVBoxLayout* chatLog = PageLayout(fraChatLog);
    CheckWithWrappedText(chatLog, "chkTimestamps", "&Time stamps", chkTimestamps);
    QLabel* format = label(fraChatLog, "Fo&rmat:");
    QLineEdit* formatField = NewField(fraChatLog, "txtTimestampFormat", txtTimestampFormat);
    // The access key in the label's text moves the keyboard to the field, which has no caption of
    // its own.
    format->setBuddy(formatField);
    Row(chatLog, format, formatField);
    CheckWithWrappedText(chatLog, "chkTelnetTimestamps", "Also on the t&elnet console",
                         chkTelnetTimestamps);
    QLabel* folder = label(fraChatLog, "Log &folder (empty: none):");
    chatLog->addWidget(folder);
    QLineEdit* folderField = NewField(fraChatLog, "txtLogFolder", txtLogFolder);
    folder->setBuddy(folderField);
    cmdLogFolder = new QPushButton(QStringLiteral("&Browse..."), fraChatLog);
    cmdLogFolder->setObjectName(QStringLiteral("cmdLogFolder"));
    // A push button in a dialog is auto-default unless told otherwise, and would take Enter over
    // from Save while it has the focus.
    cmdLogFolder->setAutoDefault(false);
    connect(cmdLogFolder, &QPushButton::clicked, this, &frmSetup::cmdLogFolder_Click);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folderField, 1);
    folderRow->addWidget(cmdLogFolder);
    chatLog->addLayout(folderRow);
    CheckWithWrappedText(chatLog, "chkAlertOnWhisper", "Alert on a &whisper", chkAlertOnWhisper);
    CheckWithWrappedText(chatLog, "chkAlertOnName", "Alert when my &name is said", chkAlertOnName);
    chatLog->addStretch();

    // Login is in front when the dialog opens.
    for (QGroupBox* page : std::as_const(pages_))
        page->setVisible(page == fraLogin);
}

// Adds one choice to the Client page. The buttons share a parent, so checking one unchecks the
// others, and the checked one writes its code into clients.
QRadioButton* frmSetup::AddProduct(const char* name, const char* caption, const char* code,
                                   bool shown)
{
    auto* button = new QRadioButton(QString::fromLatin1(caption), fraClient);
    button->setObjectName(QLatin1String(name));
    button->setVisible(shown);
    // A product that is not offered is disabled as well as hidden, yet ShowProduct can still check
    // it for a stored code.
    button->setEnabled(shown);
    const QString stored = QString::fromLatin1(code);
    // Changing the choice toggles two buttons. The one going off is ignored, so it cannot write
    // its code over the new one.
    connect(button, &QRadioButton::toggled, this, [this, stored](bool on) {
        if (on)
            clients.setText(stored);
    });
    return button;
}

void frmSetup::Load()
{
    ConfigStore::LoadConfig(main_);
    // Taken after LoadConfig has run, so the working product is the code just loaded and agrees
    // with the button checked next.
    main_.WorkingSettings.Product = platform::FromScreen(clients.text());
    ShowProduct();
}

void frmSetup::ShowProduct()
{
    // Nothing to check yet; EnsureBuilt calls this again once the buttons are there.
    if (!Built())
        return;
    // The code in clients is held back to front: "VD2D" turns into "D2DV" and checks optD2DV. A
    // code that matches no entry leaves the buttons as they are.
    QByteArray reversed = platform::FromScreen(clients.text());
    std::reverse(reversed.begin(), reversed.end());
    for (const auto& [code, button] : std::as_const(products_)) {
        if (code == reversed) {
            button->setChecked(true);
            break;
        }
    }
}

void frmSetup::lstFrames_Click()
{
    const QList<QListWidgetItem*> chosen = lstFrames->selectedItems();
    // Clearing the selection also raises this signal, and first() on an empty list would be
    // invalid.
    if (chosen.isEmpty())
        return;
    const QString entry = chosen.first()->text();
    QGroupBox* page = entry == QLatin1String("Login Config")       ? fraLogin
                      : entry == QLatin1String("CD-Keys, Channel") ? fraChanKeys
                      : entry == QLatin1String("Idle")             ? fraIdle
                      : entry == QLatin1String("Client")           ? fraClient
                      : entry == QLatin1String("Telnet")           ? fraTelnet
                      : entry == QLatin1String("Unattended")       ? fraUnattended
                      : entry == QLatin1String("Chat Log")         ? fraChatLog
                                                                   : nullptr;
    // "Other" has no page and leaves the one shown.
    if (!page)
        return;
    for (QGroupBox* each : std::as_const(pages_))
        each->setVisible(each == page);
}

void frmSetup::cmdLogFolder_Click()
{
    const QString chosen =
        main_.Dialogs().ChooseFolder(QStringLiteral("Log Folder"), txtLogFolder.text());
    // An empty answer leaves the setting alone; it must not be taken for the empty folder that
    // means no log.
    if (chosen.isEmpty())
        return;
    // A chosen folder passes the check a typed one does: one that Config.ini cannot give back
    // would be another folder after the next start.
    const QString why = WhyNotStorable(chosen, 0, ConfigStore::MaxValueLength,
                                       TooLong(ConfigStore::MaxValueLength));
    // This path does not go through the user's typing, so the check is made by hand. The refusal
    // note exists only in a built dialog, which is why that is tested before showing it.
    if (why.isEmpty())
        txtLogFolder.setText(chosen);
    else if (Built())
        ShowRefusal(txtLogFolder.Field(), why);
}

// Writes the settings first, then refreshes WorkingSettings, then tells the window's parts that
// read them. Moving one of those calls ahead of FillWorkingSettings would have it act on the old
// values.
void frmSetup::cmdSave_Click()
{
    // The dialog lives on until the event loop deletes it, so a second Save in that time must not
    // write again.
    if (closing_)
        return;
    ConfigStore::SaveConfig(main_);
    ConfigStore::FillWorkingSettings(main_);
    main_.FollowReconnectSetting();
    // True marks a save, which starts a stopped log again even when folder and account are the
    // same.
    main_.ApplyChatSettings(true);
    // The realm menu follows the product at once.
    main_.UpdateRealmMenu();
    // Switched off means off now, not at the next connection: nobody may get in meanwhile.
    // A console kept up starts now, with what was saved.
    if (!main_.TelnetAllowed())
        main_.TurnOffTelnet();
    else if (chkTelnetAlways.isChecked())
        main_.TelnetSettingsSaved();
    // Last, because it releases this dialog from the main window, while the Telnet questions above
    // still read their answers from setup fields.
    CloseAndDestroy();
}

void frmSetup::cmdCancel_Click()
{
    // Nothing is written to Config.ini or to WorkingSettings; what was typed goes with the dialog.
    CloseAndDestroy();
}

// The common end of Save, Cancel and the close button. The flag goes up first, so a second call
// during the steps below returns at once.
void frmSetup::CloseAndDestroy()
{
    if (closing_)
        return;
    closing_ = true;
    // The main window lets go of the dialog before it is hidden, so from here on it no longer
    // hands out one that is about to be deleted.
    main_.ReleaseSetup(this);
    hide();
    // Not a plain delete: the caller is a click or close handler of this same dialog, which still
    // has to return.
    deleteLater();
}

void frmSetup::closeEvent(QCloseEvent* event)
{
    // Skips QDialog's own handling of the event, so the title bar's close button ends the dialog
    // just as Cancel does.
    event->accept();
    CloseAndDestroy();
}

bool frmSetup::eventFilter(QObject* watched, QEvent* event)
{
    // In the multi-line fields Enter is Save as everywhere else; Ctrl+Enter makes a new line.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            auto* edit = qobject_cast<QPlainTextEdit*>(watched);
            // In the read-only idle note Ctrl+Enter does nothing, and it does not save either. In
            // the greeting the new line passes through txtTelnetGreet_Change like any other edit.
            if (edit && (key->modifiers() & Qt::ControlModifier)) {
                if (!edit->isReadOnly())
                    edit->textCursor().insertBlock();
            } else {
                cmdSave->click();
            }
            // Stops the key here; passed on, Enter would also put a line break into the greeting
            // being saved.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
