// Milliseconds in words, for the uptime report and the away message.
#pragma once

#include <QByteArray>
#include <QtGlobal>

// style 0 to 4; any other style gives "". ms is 64-bit so that elapsed tick counts, which are
// unsigned 32-bit, are shown whole; within the signed 32-bit range the result is the same.
QByteArray FormatDuration(qint64 ms, int style);
