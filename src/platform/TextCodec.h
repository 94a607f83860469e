// The one place where protocol bytes become screen text and back (Windows-1252).
#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

QString ToScreen(const QByteArray& bytes);
// Characters the code page cannot hold become '?'.
QByteArray FromScreen(const QString& text);
// Where the first character the code page cannot hold begins in text, or -1 when it holds all.
qsizetype FirstUnencodable(const QString& text);

} // namespace platform
