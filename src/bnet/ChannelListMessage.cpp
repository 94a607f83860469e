// Reads the channel names out of the channel list message (0x0B).
#include "bnet/ChannelListMessage.h"

#include "wire/ByteReader.h"

namespace modBnet {

QList<QByteArray> ReadChannelList(const QByteArray& message)
{
    const QByteArray body = wire::ByteReader(message).From(4);
    if (body.isEmpty())
        return {};
    QList<QByteArray> pieces = body.split('\0');
    // The last piece follows the final zero byte; the one before it is the list's empty end.
    pieces.resize(qMax<qsizetype>(0, pieces.size() - 2));
    return pieces;
}

} // namespace modBnet
