// Message ids of the Battle.net, logon-service and realm protocols, named once.
#pragma once

#include "app/ProductCodes.h"

#include <QtGlobal>

namespace bnetid {
constexpr quint8 Ping = 0x25;
constexpr quint8 ProfileRead = 0x26;
constexpr quint8 ProfileWrite = 0x27;
constexpr quint8 EnterChat = 0x0A;
constexpr quint8 ChannelList = 0x0B;
constexpr quint8 JoinChannel = 0x0C;
constexpr quint8 ChatLine = 0x0E;
constexpr quint8 ChatEvent = 0x0F;
constexpr quint8 LeaveChat = 0x10;
constexpr quint8 BnetNotice = 0x14;
constexpr quint8 GameCreated = 0x1C;
constexpr quint8 GameJoin = 0x22;
constexpr quint8 AccountCreate = 0x2A;
constexpr quint8 EmptyRequest = 0x2D;
constexpr quint8 FileInfo = 0x33;
constexpr quint8 RealmList = 0x34;
constexpr quint8 PasswordLogon = 0x3A;
constexpr quint8 AccountCreateResult = 0x3D;
constexpr quint8 RealmLogon = 0x3E;
constexpr quint8 ClientAnnounce = 0x50;
constexpr quint8 AuthCheck = 0x51;
constexpr quint8 W3AccountCreate = 0x52;
constexpr quint8 W3AccountLogon = 0x53;
constexpr quint8 W3LogonProof = 0x54;
constexpr quint8 InvitableUsers = 0x60;
constexpr quint8 ArrangedTeam = 0x61;
constexpr quint8 ArrangedInvitation = 0x63;
} // namespace bnetid

namespace zephid {
constexpr quint8 CDKeyHash = 0x01;
constexpr quint8 AccountLogonData = 0x02;
constexpr quint8 LogonProofData = 0x03;
constexpr quint8 AccountCreateData = 0x04;
constexpr quint8 VersionCheck = 0x09;
constexpr quint8 DataHash = 0x0B;
constexpr quint8 TwoKeyHash = 0x0C;
constexpr quint8 War3Setting = 0x0D;
constexpr quint8 Authorize = 0x0E;
constexpr quint8 AuthorizeProof = 0x0F;
constexpr quint8 VersionByte = 0x10;
} // namespace zephid

namespace realmid {
constexpr quint8 ProtocolByte = 0x01; // sent raw, unframed, first thing on a new connection
constexpr quint8 Startup = 0x01;
constexpr quint8 CharacterCreate = 0x02;
constexpr quint8 CharacterLogon = 0x07;
constexpr quint8 CharacterDelete = 0x0A;
constexpr quint8 MessageOfTheDay = 0x12;
constexpr quint8 CharacterList = 0x17;
} // namespace realmid
