// The TCP ports of the Battle.net server and of the logon service.
#pragma once

#include <QtGlobal>

namespace port {
constexpr quint16 Bnet = 6112;
constexpr quint16 ZEPH = 9367;
} // namespace port
