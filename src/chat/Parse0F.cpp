// Routes each chat event to its handler and renders it in the chat log, the telnet console
// and the user list, in the order the operator and a telnet user expect to see it.
#include "chat/Parse0F.h"

#include "app/Colours.h"
#include "app/ProductCodes.h"
#include "app/frmMain.h"
#include "bnet/SendChat.h"
#include "chat/ChatEvent.h"
#include "chat/ProductIcon.h"
#include "chat/Roster.h"
#include "platform/TextCodec.h"
#include "wire/ByteReader.h"

#include <QLineEdit>

namespace Parse0F {

namespace {

constexpr qsizetype KindOffset = 4;
constexpr qint32 AlternativeTalkFlags = 0x11;

const QByteArray TheVoid = QByteArrayLiteral("The Void");
const QByteArray TheVoidNotice = QByteArrayLiteral(
    "You have joined The Void.  You can only see the users in here, and cannot see users that "
    "leave or join!  Also you cannot hear other users or talk to other users except by "
    "whisper!  And you cannot squelch other users.");
const QByteArray AwayNoticeMark = QByteArrayLiteral("as being away");
// A flags update without a product string is drawn as a chat client.

void ShowChannelCount(frmMain& main, const QByteArray& channel)
{
    main.txtChannelName->setText(
        platform::ToScreen(channel + " [" + QByteArray::number(main.roster->Count()) + "]"));
}

} // namespace

void ParseChatEvent(frmMain& main, const QByteArray& message)
{
    if (message.size() < 4)
        return;
    ChatEvent event = DecodeChatEvent(message);
    event.kind = wire::ByteReader(message).Byte(KindOffset);
    event.name = ApplyStarRule(main.WorkingSettings.Product, event.name);

    switch (event.kind) {
    case EidShowUser:
        HandleShowUser(main, event.name, event.flags, event.text);
        break;
    case EidUserJoin:
        HandleUserJoin(main, event.name, event.flags, event.text);
        break;
    case EidUserLeave:
        HandleUserLeave(main, event.name);
        break;
    case EidWhisperFrom:
        HandleWhisperFrom(main, event.name, event.text);
        break;
    case EidTalk:
        HandleTalk(main, event.name, event.flags, event.text);
        break;
    case EidChannelJoin:
        HandleChannelJoin(main, event.text);
        break;
    case EidFlagsUpdate:
        HandleFlagsUpdate(main, event.name, event.flags, event.text);
        break;
    case EidWhisperTo:
        HandleWhisperTo(main, event.name, event.text);
        break;
    case EidInfo:
        HandleInfo(main, event.text);
        break;
    case EidError:
        HandleError(main, event.text);
        break;
    case EidEmote:
        HandleEmote(main, event.name, event.text);
        break;
    default:
        break;
    }
}

void HandleShowUser(frmMain& main, QByteArray name, qint32 flags, QByteArray text)
{
    main.MirrorChatLine("In Channel: " + name);
    main.roster->Add(name, ProductIcon(text, flags));
    ShowChannelCount(main, main.CurrentChannel);
    main.roster->SetTextColour(colour::White);
}

void HandleUserJoin(frmMain& main, QByteArray name, qint32 flags, QByteArray text)
{
    main.MirrorChatLine(name + " has joined the channel.");
    main.roster->Add(name, ProductIcon(text, flags));
    ShowChannelCount(main, main.CurrentChannel);
}

void HandleUserLeave(frmMain& main, QByteArray name)
{
    main.MirrorChatLine(name + " has left the channel: ");
    // A user listed twice (a show-user and a join for the same name) goes in one leave.
    if (main.roster->RemoveFirst(name))
        main.roster->RemoveFirst(name);
    main.WriteChat(name + " has left the channel", colour::Green);
    ShowChannelCount(main, main.CurrentChannel);
}

void HandleWhisperFrom(frmMain& main, QByteArray name, QByteArray text)
{
    main.MirrorChatLine(name + " whispers you: " + text);
    main.WriteChat(name + " whispers: ", colour::Yellow, text, colour::Green);
    main.WhisperArrived(name, text);
}

void HandleTalk(frmMain& main, QByteArray name, qint32 flags, QByteArray text)
{
    main.MirrorChatLine("<" + name + "> " + text);
    if (flags == AlternativeTalkFlags)
        main.WriteChat("<" + name + "> ", colour::LightGrey, text, colour::Blue);
    else
        main.WriteChat("<" + name + "> ", colour::Yellow, text, colour::LightGrey);
    main.TalkArrived(name, text);
}

void HandleChannelJoin(frmMain& main, QByteArray channel)
{
    main.MirrorChatLine("Joined channel: " + channel);
    if (channel == TheVoid) {
        main.WriteChat(TheVoidNotice, colour::Red);
        modBnet::SendChat(main, "/unignore " + main.WorkingSettings.Username);
    }
    main.roster->Clear();
    main.WriteChat("Joined channel " + channel, colour::Yellow);
    ShowChannelCount(main, channel);
    main.CurrentChannel = channel;
    main.ChannelJoined();
}

void HandleFlagsUpdate(frmMain& main, QByteArray name, qint32 flags, QByteArray text)
{
    const int pictureAsReceived = ProductIcon(text, flags);
    // In The Void no join events arrive, so a flags update is the only sign of a user.
    // Only that channel: not one whose name merely holds the words, nor whatever the box shows.
    if (main.CurrentChannel == TheVoid) {
        ShowChannelCount(main, TheVoid);
        main.roster->Add(name, pictureAsReceived);
    }
    if (text.isEmpty())
        text = product::Chat;
    main.roster->SetIcon(name, ProductIcon(text, flags));
}

void HandleWhisperTo(frmMain& main, QByteArray name, QByteArray text)
{
    main.MirrorChatLine("You whisper " + name + ":  " + text);
    if (!name.isEmpty())
        main.WriteChat("You whisper to " + name + " ", colour::Yellow, text, colour::Green);
}

void HandleInfo(frmMain& main, QByteArray text)
{
    // Away-status notices are kept out of the log.
    if (text.contains(AwayNoticeMark))
        return;
    main.MirrorInfoLine(text);
    main.WriteChat(text, colour::Blue);
}

void HandleError(frmMain& main, QByteArray text)
{
    main.MirrorChatLine(text);
    main.WriteChat(text, colour::Red);
}

void HandleEmote(frmMain& main, QByteArray name, QByteArray text)
{
    main.WriteChat("<" + name + " " + text + "> ", colour::Yellow);
    main.MirrorChatLine("*" + name + " " + text + "*");
}

} // namespace Parse0F
