// The logon-service connection: authorization, the requests after it, and the replies that
// carry the logon forward on the Battle.net side.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class frmMain;

namespace wmodZEPH {

void OnZEPHConnect(frmMain& main);
void OnZEPHClose(frmMain& main);
void OnZEPHError(frmMain& main, const QString& description);
// Runs the cutter over newly arrived bytes; a stream out of step drops the connection.
void OnZEPHDataArrival(frmMain& main, const QByteArray& bytes);
void HandleZEPHMessage(frmMain& main, const QByteArray& message);

// Number of the product for the logon service: 1 with a warning box for unknown codes.
qint32 ZEPHProductID(frmMain& main);
// Without the box, for callers that only need the table.
qint32 ProductNumber(const QByteArray& product);

} // namespace wmodZEPH
