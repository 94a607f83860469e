// The one place where protocol bytes become screen text and back (Windows-1252).
#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

QString ToScreen(const QByteArray& bytes);
// Characters the code page cannot hold become '?'.
QByteArray FromScreen(const QString& text);

} // namespace platform
