// Chat events (message 0x0F): the dispatch by kind and the eleven handlers that write the chat
// log, mirror to the telnet console and keep the user list.
#pragma once

#include <QByteArray>
#include <QtGlobal>

class frmMain;

namespace Parse0F {

// Takes the whole message, header included; shorter than 4 bytes does nothing.
void ParseChatEvent(frmMain& main, const QByteArray& message);

void HandleShowUser(frmMain& main, QByteArray name, qint32 flags, QByteArray text);
void HandleUserJoin(frmMain& main, QByteArray name, qint32 flags, QByteArray text);
void HandleUserLeave(frmMain& main, QByteArray name);
void HandleWhisperFrom(frmMain& main, QByteArray name, QByteArray text);
void HandleTalk(frmMain& main, QByteArray name, qint32 flags, QByteArray text);
void HandleChannelJoin(frmMain& main, QByteArray channel);
void HandleFlagsUpdate(frmMain& main, QByteArray name, qint32 flags, QByteArray text);
void HandleWhisperTo(frmMain& main, QByteArray name, QByteArray text);
void HandleInfo(frmMain& main, QByteArray text);
void HandleError(frmMain& main, QByteArray text);
void HandleEmote(frmMain& main, QByteArray name, QByteArray text);

} // namespace Parse0F
