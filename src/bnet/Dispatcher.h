// The single entry point for every whole message that arrives on the Battle.net connection.
#pragma once

#include <QByteArray>

class frmMain;

namespace modBnet {

void HandleBnetMessage(frmMain& main, const QByteArray& message);

} // namespace modBnet
