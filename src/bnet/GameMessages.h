// The bytes of the game and arranged-team messages, built and read without any window.
#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>
#include <optional>

namespace modBnet {

// The file whose information opens the arranged-team exchange.
constexpr const char* MatchmakingFile = "matchmaking-war3-enUS.dat";
// The name count of an invitation is one byte.
constexpr qsizetype MaxInvitedNames = 255;

// The character of the game description that carries the chosen type; "2" (melee) for any
// other text, nothing selected included.
QByteArray GameTypeCode(const QByteArray& typeText);
// The name of a slider position, 6 and above all being "Fastest".
QByteArray SpeedName(int value);

// Body of message 0x1C (game creation).
QByteArray BuildGameCreation(const QByteArray& account, const QByteArray& gamename,
                             const QByteArray& gamePass, const QByteArray& gamemap,
                             const QByteArray& gamespeed, const QByteArray& gametype);
// Body of message 0x22 (game join notice).
QByteArray BuildGameJoin(const QByteArray& name, const QByteArray& password);
// Body of message 0x33 (file information request) for the matchmaking file.
QByteArray BuildFileRequest();
// Body of message 0x61 (arranged-team invitation); the caller keeps the count to 1..255.
QByteArray BuildInvitation(const QList<QByteArray>& names);

// The status of a game creation reply (0x1C), or nothing when it is too short to hold one.
std::optional<quint32> GameCreationStatus(const QByteArray& message);

// The names of message 0x60, as many as its count byte says and its length holds.
QList<QByteArray> ReadInvitableUsers(const QByteArray& message);

struct ArrangedInvitation {
    QByteArray host; // dotted text; empty for an all-zero address
    quint16 port = 0;
    QList<QByteArray> names;
};
// Message 0x63, or nothing when it is too short to hold its name count.
std::optional<ArrangedInvitation> ReadArrangedInvitation(const QByteArray& message);

} // namespace modBnet
