// The copies of the settings that the connection code reads, as protocol bytes.
#pragma once

#include <QByteArray>

struct WorkingSettingsData {
    QByteArray Server;
    QByteArray CDKey;
    QByteArray LoDKey;
    QByteArray KeyOwner;
    QByteArray HomeChannel;
    QByteArray Username;
    QByteArray Password;
    QByteArray Product;
    // Beyond the protocol: the opt-in unattended settings.
    bool Reconnect = false;
    bool ConnectOnStartup = false;
    // The opt-in chat-log settings: time stamps, log files and alerts.
    bool Timestamps = false;
    QByteArray TimestampFormat;
    bool TelnetTimestamps = false;
    QByteArray LogFolder;
    bool AlertOnWhisper = false;
    bool AlertOnName = false;
};
