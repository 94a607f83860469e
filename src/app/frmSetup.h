// The setup dialog, which is also the live holder of every setting while it exists.
#pragma once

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
    // Builds the controls only; Load() is the creation step that fills them.
    frmSetup(frmMain& main, QWidget* parent = nullptr);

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

    // Left column.
    QListWidget* lstFrames = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdCancel = nullptr;
    QLabel* Label13 = nullptr;
    // Says why typed text was not taken; stands in Label13's place until an edit is taken in
    // another field.
    QLabel* lblRefused = nullptr;
    QLineEdit* clients = nullptr; // never visible: the reversed product code
    // Never visible either: the console's character set as Config.ini has it, kept for the
    // save (the Telnet page has no room left for it).
    QLineEdit* txtTelnetCharset = nullptr;

    // The stacked pages.
    QGroupBox* fraLogin = nullptr;
    QGroupBox* fraChanKeys = nullptr;
    QGroupBox* fraIdle = nullptr;
    QGroupBox* fraClient = nullptr;
    QGroupBox* fraTelnet = nullptr;
    QGroupBox* fraUnattended = nullptr;
    QGroupBox* fraChatLog = nullptr;

    QLineEdit* txtUsername = nullptr;
    QLineEdit* txtPassword = nullptr;
    QLineEdit* txtServer = nullptr;
    QCheckBox* chkReconnect = nullptr;
    QCheckBox* chkConnectOnStartup = nullptr;
    QLineEdit* txtHome = nullptr;
    QLineEdit* txtCDKey = nullptr;
    QLineEdit* txtLod = nullptr;
    QLineEdit* txtKeyOwner = nullptr;
    QLineEdit* txtIdle = nullptr;
    QLineEdit* txtDelay = nullptr;
    QPlainTextEdit* txtIdleInfo = nullptr;
    QCheckBox* chkTelnet = nullptr;
    QCheckBox* chkTelnetAlways = nullptr;   // listening from start-up until Exit
    QCheckBox* chkTelnetCommands = nullptr; // the console's commands and slash lines
    QLineEdit* txtTelnetPass = nullptr;
    // A stored console password that does not open here: too long for its field, it is kept
    // here to be written back as it was, and the console stays off while the field is empty.
    QByteArray UnopenedTelnetPass;
    QLineEdit* txtTelnetPort = nullptr;
    QLineEdit* txtTelnetAddress = nullptr; // empty: every interface
    QPlainTextEdit* txtTelnetGreet = nullptr;
    QCheckBox* chkTimestamps = nullptr;
    QLineEdit* txtTimestampFormat = nullptr; // a Qt time format
    QCheckBox* chkTelnetTimestamps = nullptr;
    QLineEdit* txtLogFolder = nullptr; // empty: no log files
    QPushButton* cmdLogFolder = nullptr;
    QCheckBox* chkAlertOnWhisper = nullptr;
    QCheckBox* chkAlertOnName = nullptr;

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
    void GuardField(QLineEdit* field, bool secret);
    void txtTelnetGreet_Change();
    void ShowRefusal(QWidget* field, const QString& why);
    // After an accepted edit in another field than the refused one.
    void HideRefusal(QWidget* editedField);

    frmMain& main_;
    QList<QGroupBox*> pages_;
    // Each button's code read forwards, in the order a loaded code is compared with them.
    QList<QPair<QByteArray, QRadioButton*>> products_;
    bool closing_ = false;
    QString keptGreeting_; // the greeting as last accepted
    int greetingChangeAt_ = 0;
    bool showingGreeting_ = false;
    QWidget* refusedIn_ = nullptr; // the field the shown word is about
};
