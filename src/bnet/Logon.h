// The Battle.net logon sequence: from a fresh connection to the home channel.
#pragma once

#include <QByteArray>
#include <QtGlobal>

class frmMain;

namespace modBnet {

void OnBnetConnect(frmMain& main);
void SendAuthInfo(frmMain& main);
void SendAuthCheck(frmMain& main);
void EnterChat(frmMain& main);
void LogonWithLocalHash(frmMain& main);

// Reply steps, each given the whole message, header included.
void HandleAnnounceReply(frmMain& main, const QByteArray& message);        // 0x50
void HandleAuthCheckReply(frmMain& main, const QByteArray& message);       // 0x51
void HandlePasswordLogonReply(frmMain& main, const QByteArray& message);   // 0x3A
void HandleAccountLogonReply(frmMain& main, const QByteArray& message);    // 0x53
void HandleLogonProofReply(frmMain& main, const QByteArray& message);      // 0x54
void HandleW3AccountCreateReply(frmMain& main, const QByteArray& message); // 0x52
void HandleEnterChatReply(frmMain& main, const QByteArray& message);       // 0x0A

// The announce reply's archive fields, read so that the long archive names of newer servers
// neither cut the name nor start the value string inside it.
struct AnnounceFields {
    quint32 serverToken = 0;
    QByteArray archiveName;
    int archiveNumber = 0;
    QByteArray valueString;
};
// False when the message is too short to hold a server token and an archive name.
bool ReadAnnounceReply(const QByteArray& message, AnnounceFields& out);

// Message bodies, pure so their bytes can be checked alone.
QByteArray BuildClientAnnounce(const QByteArray& product, quint32 versionByte);
QByteArray BuildAuthCheck(const QByteArray& product, quint32 clientToken, quint32 exeVersion,
                          quint32 exeHash, const QByteArray& keyHash, const QByteArray& expKeyHash,
                          const QByteArray& exeInfo, const QByteArray& keyOwner);

} // namespace modBnet
