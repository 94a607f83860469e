// Config.ini: reading and writing single values, and loading and saving every setting.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

class frmMain;

namespace ConfigStore {

// The most characters a read gives back (a 128-character buffer with its NUL).
constexpr int MaxValueLength = 127;

// The folder of Config.ini: the one given (command line or window options), else
// ZARVO_CONFIG_DIR, else beside the program when programDir is its CMake build folder (it holds
// CMakeCache.txt), else $XDG_CONFIG_HOME/zarvo or ~/.config/zarvo. Creates nothing.
QString ConfigFolder(const QString& given, const QString& programDir);

// One value with the default "", as a 128-character buffer holds it: cut at the first NUL
// and to 127 characters.
QByteArray ReadINI(frmMain& main, const QByteArray& section, const QByteArray& key);
// Writes one value. A write that cannot be carried out shows its error's description and
// gives false; the old file stays as it was.
bool WriteINI(frmMain& main, const QByteArray& section, const QByteArray& key,
              const QByteArray& value);

// Fills the settings holder (creating it when needed), the ZEPH settings, WorkingSettings and
// StartTick from Config.ini.
void LoadConfig(frmMain& main);
// Writes every holder field, then the ZEPH settings; saving goes on after a failed write, and
// the failures are reported in one "Error" box at the end.
void SaveConfig(frmMain& main);
// "Main" or "ZEPH" when the password of that section is still in the protected form: it did
// not open under this user's key (another user's or another machine's), so it must never be
// sent. Empty when both are usable.
QByteArray UnopenedPasswordSection(const frmMain& main);
// What to do about it, for the chat log (window) or standard error (headless).
QString UnopenedPasswordAdvice(const frmMain& main, const QByteArray& section, bool window);

// The eight WorkingSettings texts from the holder's fields.
void FillWorkingSettings(frmMain& main);

// The number a text begins with, read the classic way: leading blanks, a sign, digits, a
// fraction and an exponent. No digits at all gives nothing.
std::optional<double> LeadingNumber(const QByteArray& text);
// The telnet switch as the check box holds it: 0 off, 1 on, 2 greyed. The leading number is
// rounded half to even; anything outside 0 to 2 is off.
int TelnetSwitchState(const QByteArray& stored);
// The chat log's line limit: a whole number from 0 up (0 keeps every line); anything else,
// an empty or missing value included, is the default of 10,000.
int ChatLogLines(const QByteArray& stored);
// "Chat Log Characters": the same rules, with its own default.
int ChatLogCharacters(const QByteArray& stored);

} // namespace ConfigStore
