// The bytes of the profile messages: the read request and its reply (0x26), the write (0x27).
#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace modBnet {

// The four values of a profile, as bytes on the wire.
struct ProfileValues {
    QByteArray Sex;
    QByteArray Age;
    QByteArray Location;
    QByteArray Description;
    bool operator==(const ProfileValues&) const = default;
};

struct ProfileReply {
    bool HasValues = false; // false: nothing after the request number, nothing to show
    quint32 RequestNumber = 0;
    ProfileValues Values;
};

// Body of 0x26: one account, four keys, the request number, the name, the four read keys.
QByteArray BuildProfileRequest(const QByteArray& name, quint32 requestNumber);
// Body of 0x27: one account, four keys, the account, the four write keys, the four values.
QByteArray BuildProfileWrite(const QByteArray& account, const ProfileValues& values);
// The values of a 0x26 reply, from offset 16 to the end, cut at each zero byte; missing ones
// are empty.
ProfileReply ReadProfileReply(const QByteArray& message);

// Box text and wire text differ only in line ends: a box holds bare LF, the wire CR LF.
QByteArray ToWireLineEnds(const QByteArray& boxText);
// CR LF, a lone CR and a lone LF all become one LF.
QByteArray FromWireLineEnds(const QByteArray& wireText);

} // namespace modBnet
