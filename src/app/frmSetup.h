// The setup dialog, which is also the live holder of every setting while it exists.
#pragma once

#include "app/ConfigStore.h"
#include "app/SetupCheck.h"
#include "app/SetupText.h"

#include <QByteArray>
#include <QDialog>
#include <QList>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class frmMain;

class frmSetup : public QDialog {
    Q_OBJECT
public:
    // Makes the holder; Load() is the creation step that fills it. The pages and buttons are
    // built when the dialog is first shown (or EnsureBuilt() asks for them): a holder that is
    // only read never needs them.
    frmSetup(frmMain& main, QWidget* parent = nullptr);

    // Builds the pages and buttons, once; the fields then show the held values.
    void EnsureBuilt();
    bool Built() const { return lstFrames != nullptr; }
    void setVisible(bool visible) override;

    // Loads Config.ini into the fields and selects the product's option button.
    void Load();

    // The greeting as it is stored: its lines joined by CR LF, non-breaking spaces kept.
    QString GreetingText() const;
    // Puts a loaded greeting into its field; only what the operator types there is checked.
    void ShowGreeting(const QString& text);

    void lstFrames_Click();
    // Chooses the log folder in a folder dialog.
    void cmdLogFolder_Click();
    void cmdSave_Click();
    void cmdCancel_Click();

    // The widgets below are null until the dialog is built.
    // Left column.
    QListWidget* lstFrames = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdCancel = nullptr;
    QLabel* Label13 = nullptr;
    // Says why typed text was not taken; stands in Label13's place until an edit is taken in
    // another field.
    QLabel* lblRefused = nullptr;
    SetupText clients; // never shown: the reversed product code
    // Never shown either: the console's character set as Config.ini has it, kept for the
    // save (the Telnet page has no room left for it).
    SetupText txtTelnetCharset;

    // The stacked pages.
    QGroupBox* fraLogin = nullptr;
    QGroupBox* fraChanKeys = nullptr;
    QGroupBox* fraIdle = nullptr;
    QGroupBox* fraClient = nullptr;
    QGroupBox* fraTelnet = nullptr;
    QGroupBox* fraUnattended = nullptr;
    QGroupBox* fraChatLog = nullptr;

    // The settings, each with its field or box on a page once those exist.
    SetupText txtUsername;
    SetupText txtPassword;
    SetupText txtServer;
    SetupCheck chkReconnect;
    SetupCheck chkConnectOnStartup;
    SetupText txtHome;
    SetupText txtCDKey;
    SetupText txtLod;
    SetupText txtKeyOwner{15};
    SetupText txtIdle;
    SetupText txtDelay;
    QPlainTextEdit* txtIdleInfo = nullptr;
    SetupCheck chkTelnet;
    SetupCheck chkTelnetAlways;   // listening from start-up until Exit
    SetupCheck chkTelnetCommands; // the console's commands and slash lines
    SetupText txtTelnetPass{10};
    // A stored console password that does not open here: too long for its field, it is kept
    // here to be written back as it was, and the console stays off while the field is empty.
    QByteArray UnopenedTelnetPass;
    SetupText txtTelnetPort{5};
    SetupText txtTelnetAddress;               // empty: every interface
    QPlainTextEdit* txtTelnetGreet = nullptr; // the greeting's field: GreetingText() reads it
    SetupCheck chkTimestamps;
    // A Qt time format; two characters of a value go to the quotes that keep its blanks.
    SetupText txtTimestampFormat{ConfigStore::MaxValueLength - 2};
    SetupCheck chkTelnetTimestamps;
    SetupText txtLogFolder; // empty: no log files
    QPushButton* cmdLogFolder = nullptr;
    SetupCheck chkAlertOnWhisper;
    SetupCheck chkAlertOnName;

    QRadioButton* optD2DV = nullptr;
    QRadioButton* oprtD2XP = nullptr;
    QRadioButton* oprtSTAR = nullptr;
    QRadioButton* optSEXP = nullptr;
    QRadioButton* optW2BN = nullptr;
    QRadioButton* optWAR3 = nullptr;
    QRadioButton* oprtJSTR = nullptr;
    QRadioButton* optChat = nullptr;
    QRadioButton* optDRTL = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The dialog's font, as the dialog was drawn for it.
    static constexpr double DrawnPoints = 9.75;

    void BuildPages();
    // Grows the dialog and what it holds to what its font needs.
    void FitToFont();
    QRadioButton* AddProduct(const char* name, const char* caption, const char* code, bool shown);
    void CloseAndDestroy();
    // Fields refuse what Config.ini cannot give back, and say why.
    void GuardField(const SetupText& setting, bool secret);
    // Binds a setting to a new field on a page.
    QLineEdit* NewField(QWidget* page, const char* name, SetupText& setting, bool masked = false);
    // The product's option button, checked for the held code.
    void ShowProduct();
    void txtTelnetGreet_Change();
    void ShowRefusal(QWidget* field, const QString& why);
    // After an accepted edit in another field than the refused one.
    void HideRefusal(QWidget* editedField);

    frmMain& main_;
    QList<QGroupBox*> pages_;
    // Each button's code read forwards, in the order a loaded code is compared with them.
    QList<QPair<QByteArray, QRadioButton*>> products_;
    bool closing_ = false;
    QString greeting_;     // the greeting as held while there is no field for it
    QString keptGreeting_; // the greeting as last accepted in its field
    int greetingChangeAt_ = 0;
    bool showingGreeting_ = false;
    QWidget* refusedIn_ = nullptr; // the field the shown word is about
};
