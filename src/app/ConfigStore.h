// Config.ini: reading and writing single values, and loading and saving every setting.
#pragma once

#include <QByteArray>
#include <optional>

class frmMain;

namespace ConfigStore {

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
// Writes every holder field, then the ZEPH settings; each failed write is followed by an
// "Error" box and saving goes on.
void SaveConfig(frmMain& main);
// The eight WorkingSettings texts from the holder's fields.
void FillWorkingSettings(frmMain& main);

// The number a text begins with, read the classic way: leading blanks, a sign, digits, a
// fraction and an exponent. No digits at all gives nothing.
std::optional<double> LeadingNumber(const QByteArray& text);
// The telnet switch as the check box holds it: 0 off, 1 on, 2 greyed. The leading number is
// rounded half to even; anything outside 0 to 2 is off.
int TelnetSwitchState(const QByteArray& stored);

} // namespace ConfigStore
