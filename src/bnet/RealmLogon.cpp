// Reading the two Battle.net replies that lead to a realm: the realm list and the realm logon.
#include "bnet/RealmLogon.h"

#include "wire/ByteReader.h"

namespace modBnet {

namespace {

constexpr qsizetype RealmListCountAt = 8;
constexpr qsizetype RealmListFirstAt = 12;
constexpr qsizetype RealmListEntryHead = 28; // seven DWORDs before each name
constexpr qsizetype RealmLogonFixedLength = 76;

} // namespace

QList<QByteArray> ReadRealmList(const QByteArray& message)
{
    const wire::ByteReader in(message);
    QList<QByteArray> names;
    const quint32 count = in.DWord(RealmListCountAt);
    qsizetype at = RealmListFirstAt;
    for (quint32 i = 0; i < count && in.Has(at, RealmListEntryHead); ++i) {
        at += RealmListEntryHead;
        QByteArray name, description;
        if (!in.TerminatedString(at, name))
            break;
        names.append(name);
        at += name.size() + 1;
        // The description is not shown; a missing terminator simply ends the list.
        if (!in.TerminatedString(at, description))
            break;
        at += description.size() + 1;
    }
    return names;
}

RealmLogonReply ReadRealmLogonReply(const QByteArray& message)
{
    const wire::ByteReader in(message);
    RealmLogonReply reply;
    reply.complete = in.Has(0, RealmLogonFixedLength);
    reply.status = in.DWord(8);
    reply.head = in.Bytes(4, 16);
    reply.address = in.Bytes(20, 4);
    reply.block = in.Bytes(28, 48);
    reply.account = in.NtString(RealmLogonFixedLength);
    return reply;
}

} // namespace modBnet
