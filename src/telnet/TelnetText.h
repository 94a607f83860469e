// Text between the chat's code page and the console client's terminal: the character set on
// the wire and the control characters that must not reach the terminal.
#pragma once

#include <QByteArray>
#include <optional>

namespace telnet {

// How text travels to and from the client: as the chat's own Windows-1252 bytes, or as UTF-8.
enum class Charset { Windows1252, Utf8 };

// "windows-1252" or "utf-8", in any letter case, blanks around allowed; empty is windows-1252.
std::optional<Charset> CharsetNamed(const QByteArray& name);

// Chat text (Windows-1252) with every control character as a blank: C0 but the tab, DEL, and
// the C1 ones (the five bytes the code page leaves unassigned stand for U+0081 and its kind),
// so nothing in it starts a line or drives the terminal.
QByteArray Blanked(QByteArray text);

// Text as telnet data: a 0xFF byte (a letter in Windows-1252 chat text) would be read by the
// client as the start of a command, so it goes as IAC IAC.
QByteArray TelnetData(QByteArray text);

// Windows-1252 text as the client's character set writes it.
QByteArray ToClient(const QByteArray& text, Charset charset);
// What the client typed, back in Windows-1252; characters the code page lacks become "?".
QByteArray FromClient(const QByteArray& typed, Charset charset);

} // namespace telnet
