// Reading the two Battle.net replies that lead to a realm: the realm list and the realm logon.
#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

namespace modBnet {

// The realm names of a realm list reply (0x34), in order. The list ends where the message
// does, whatever its count says; a realm whose name is cut off by the end is not listed.
QList<QByteArray> ReadRealmList(const QByteArray& message);

// The fields of a realm logon reply (0x3E).
struct RealmLogonReply {
    bool complete = false; // long enough for every field up to the account name
    quint32 status = 0;    // offset 8; nonzero is a refusal
    QByteArray head;       // offsets 4-19
    QByteArray address;    // offsets 20-23, first byte first
    QByteArray block;      // offsets 28-75
    QByteArray account;    // NUL string from offset 76 (empty when missing)
};
RealmLogonReply ReadRealmLogonReply(const QByteArray& message);

} // namespace modBnet
