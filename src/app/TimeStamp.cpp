// Makes chat-log time stamps from the clock and the operator's format.
#include "app/TimeStamp.h"

#include "platform/TextCodec.h"

#include <QDateTime>

TimeStamp::TimeStamp(Clock clock) : clock_(std::move(clock))
{
    if (!clock_)
        clock_ = [] { return QDateTime::currentMSecsSinceEpoch(); };
}

void TimeStamp::SetFormat(const QString& format)
{
    format_ = format.isEmpty() ? DefaultFormat : format;
    showsMilliseconds_ = format_.contains(QLatin1Char('z'));
    cachedKey_ = -1;
}

const TimeStamp::Moment& TimeStamp::Now()
{
    const qint64 now = clock_();
    // Floor division, so the second before the epoch is not taken for the one after it.
    const qint64 key = showsMilliseconds_ ? now : (now >= 0 ? now / 1000 : (now - 999) / 1000);
    if (key != cachedKey_) {
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(now);
        cached_.text = platform::FromScreen(local.toString(format_));
        cached_.date = local.date();
        cachedKey_ = key;
    }
    return cached_;
}
