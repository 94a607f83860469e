// The realm client: the realm logon through Battle.net, the realm connection and its replies.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

class frmMain;

namespace modRealm {

constexpr quint16 RealmPort = 6112;
// What the client asks for in a character-list request.
constexpr qint32 CharactersRequested = 8;

// The character names of a character list, in order: as many as its count byte says, but never
// more than the message holds whole.
QList<QByteArray> ReadCharacterList(const QByteArray& message);

// Sends the realm logon (Battle.net 0x3E) for the named realm.
void RequestRealmLogon(frmMain& main, const QByteArray& realm);
// Sends the character logon (realm 0x07) for the named character.
void LogonCharacter(frmMain& main, const QByteArray& character);

// The realm socket's events.
void OnRealmConnect(frmMain& main);
void OnRealmDataArrival(frmMain& main, const QByteArray& bytes);
void OnRealmClose(frmMain& main);
void OnRealmError(frmMain& main, const QString& description);

// One whole realm message, header included.
void HandleRealmMessage(frmMain& main, const QByteArray& message);

} // namespace modRealm
