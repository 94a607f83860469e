// The time stamps of chat-log lines: the local time a line is written, in the operator's format.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <functional>

class TimeStamp {
public:
    // Milliseconds since the epoch; tests give a clock of their own.
    using Clock = std::function<qint64()>;
    static inline const QString DefaultFormat = QStringLiteral("[HH:mm:ss] ");

    struct Moment {
        QByteArray text; // the stamp, in the chat's code page
        QDate date;      // the local date, which names the day's log file
    };

    explicit TimeStamp(Clock clock = {});

    // A Qt time format ("HH:mm:ss"); empty gives the default.
    void SetFormat(const QString& format);
    const QString& Format() const { return format_; }

    // The stamp of a line written now. A flood writes thousands of lines a second, so the text
    // is made once a second (once a millisecond for a format that shows them).
    const Moment& Now();

private:
    Clock clock_;
    QString format_ = DefaultFormat;
    bool showsMilliseconds_ = false;
    qint64 cachedKey_ = -1;
    Moment cached_;
};
