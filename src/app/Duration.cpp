// Splits a duration into days, hours, minutes, seconds and milliseconds and words it.
#include "app/Duration.h"

// Breaks the time down from days to seconds, taking each larger unit out of s first, then words
// the parts by style. For example, 93,784,005 ms gives 1 day, 2 hours, 3 minutes, 4 seconds and 5
// milliseconds, which style 2 shows as "1:2:3:4:5", without padding.
QByteArray FormatDuration(qint64 ms, int style)
{
    // Divisions truncate toward zero and remainders keep the dividend's sign.
    qint64 s = ms / 1000;
    const qint64 millis = ms % 1000;
    const qint64 d = s / 86400;
    if (d > 0)
        s -= d * 86400;
    const qint64 h = s / 3600;
    if (h > 0)
        s -= h * 3600;
    const qint64 m = s / 60;
    const qint64 sec = s % 60;

    const auto n = [](qint64 value) { return QByteArray::number(value); };
    switch (style) {
    case 0:
        return n(d) + " days, " + n(h) + " hours, " + n(m) + " minutes, " + n(sec) + " seconds, " +
               n(millis) + " milliseconds";
    case 1:
        return n(d) + " days, " + n(h) + " hours, " + n(m) + " minutes, " + n(sec) + " seconds";
    case 2:
        return n(d) + ":" + n(h) + ":" + n(m) + ":" + n(sec) + ":" + n(millis);
    case 3: {
        // Only the leading unit has a singular.
        QByteArray r;
        // Each later test overwrites r, so the largest unit that is not zero picks the wording.
        // Seconds are left out: 125,000 ms gives "2 minutes", and anything under a minute gives an
        // empty text.
        if (m != 0)
            r = n(m) + (m == 1 ? " minute" : " minutes");
        if (h != 0)
            r = n(h) + (h == 1 ? " hour and " : " hours and ") + n(m) + " minutes";
        if (d != 0)
            r = n(d) + (d == 1 ? " day, " : " days, ") + n(h) + " hours and " + n(m) + " minutes";
        return r;
    }
    case 4: {
        // Zero seconds read as a bare "0", and one second as "1 seconds"; larger units replace
        // this text below.
        QByteArray r = sec == 0 ? QByteArray("0") : n(sec) + " seconds";
        if (m != 0)
            r = n(m) + (m == 1 ? " minute, " : " minutes, ") + n(sec) + " seconds";
        if (h != 0)
            r = n(h) + (h == 1 ? " hour, " : " hours, ") + n(m) + " minutes, " + n(sec) +
                " seconds";
        if (d != 0)
            r = n(d) + (d == 1 ? " day, " : " days, ") + n(h) + " hours, " + n(m) + " minutes, " +
                n(sec) + " seconds";
        return r;
    }
    default:
        return QByteArray();
    }
}
