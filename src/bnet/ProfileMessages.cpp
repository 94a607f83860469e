// Builds the profile read and write requests and reads the profile read reply.
#include "bnet/ProfileMessages.h"

#include "wire/ByteReader.h"
#include "wire/Codec.h"

#include <QList>
#include <iterator>

namespace modBnet {

namespace {

// The read request and the write request spell the keys differently.
constexpr const char* ReadKeys[] = {"Profile\\Sex", "Profile\\Age", "Profile\\Location",
                                    "Profile\\Description"};
// The order matches both ReadKeys and the value list in BuildProfileWrite: the server pairs the
// nth value with the nth key, so a key moved here must move there too.
constexpr const char* WriteKeys[] = {"profile\\sex", "profile\\age", "profile\\location",
                                     "profile\\description"};
// Goes out as the key count and is not derived from the arrays, so a fifth key means changing
// this, both arrays and the value lists.
constexpr qint32 KeyCount = 4;
// The request number sits at offset 12 and takes four bytes, so the values start at 12 + 4 = 16.
constexpr qsizetype ReplyValuesOffset = 16;

} // namespace

QByteArray BuildProfileRequest(const QByteArray& name, quint32 requestNumber)
{
    QByteArray body = wire::MakeDWORD(1) + wire::MakeDWORD(KeyCount) +
                      wire::MakeDWORD(qint32(requestNumber)) + wire::Nt(name);
    for (const char* key : ReadKeys)
        body += wire::Nt(key);
    return body;
}

QByteArray BuildProfileWrite(const QByteArray& account, const ProfileValues& values)
{
    QByteArray body = wire::MakeDWORD(1) + wire::MakeDWORD(KeyCount) + wire::Nt(account);
    for (const char* key : WriteKeys)
        body += wire::Nt(key);
    for (const QByteArray* value :
         {&values.Sex, &values.Age, &values.Location, &values.Description})
        body += wire::Nt(*value);
    return body;
}

ProfileReply ReadProfileReply(const QByteArray& message)
{
    const wire::ByteReader in(message);
    ProfileReply reply;
    const QByteArray rest = in.From(ReplyValuesOffset);
    // Returns before the request number is read, so RequestNumber stays 0 here and means nothing
    // while HasValues is false.
    if (rest.isEmpty())
        return reply;
    reply.HasValues = true;
    reply.RequestNumber = in.DWord(12);
    // "M\0" "20\0" "\0" "Hi\0" splits into five pieces: M, 20, an empty one, Hi and a last empty
    // one after the final zero. The loop's first bound drops the fifth, its second copes with a
    // reply that has fewer than four.
    const QList<QByteArray> pieces = rest.split('\0');
    QByteArray* fields[] = {&reply.Values.Sex, &reply.Values.Age, &reply.Values.Location,
                            &reply.Values.Description};
    for (qsizetype i = 0; i < qsizetype(std::size(fields)) && i < pieces.size(); ++i)
        *fields[i] = pieces[i];
    return reply;
}

QByteArray ToWireLineEnds(const QByteArray& boxText)
{
    // Expects bare LF only: a CR LF passed in would come out as CR CR LF.
    QByteArray out = boxText;
    return out.replace('\n', "\r\n");
}

QByteArray FromWireLineEnds(const QByteArray& wireText)
{
    QByteArray out = wireText;
    // Pairs go first. If each CR were replaced first, "a\r\nb" would become a, LF, LF, b and gain
    // an empty line.
    out.replace("\r\n", "\n");
    return out.replace('\r', '\n');
}

} // namespace modBnet
