// The values the logon steps hand to each other; nothing here is reset when a connection ends.
#pragma once

#include <QByteArray>
#include <QtGlobal>

struct LogonStateData {
    quint32 VersionByte = 0;
    quint32 ServerToken = 0;
    QByteArray ArchiveName;
    int ArchiveNumber = 0;
    QByteArray ValueString;
    quint32 ClientToken = 0;
    QByteArray KeyHash;
    QByteArray ExpKeyHash;
    quint32 ExeVersion = 0;
    quint32 ExeHash = 0;
    QByteArray ExeInfo;
    int HashMode = 0; // 0 nothing yet, 1 password logon, 2 account creation
    bool LogonHashPending = false;
    int HashStep = 0;
    bool AccountCreateTried = false;
    quint32 ConnectTick = 0;
    quint32 LastActivityTick = 0;
    QByteArray RealmHead;    // 16 bytes
    QByteArray RealmBlock;   // 48 bytes
    QByteArray RealmAccount; // the account name the realm logon reply carries after RealmBlock
};
