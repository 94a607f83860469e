// Reads the channel names out of the channel list message (0x0B).
#pragma once

#include <QByteArray>
#include <QList>

namespace modBnet {

// The bytes from offset 4 cut at every zero byte, without the last two pieces: a list that
// ends with the usual empty name yields exactly its names.
QList<QByteArray> ReadChannelList(const QByteArray& message);

} // namespace modBnet
