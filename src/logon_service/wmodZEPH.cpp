// The logon-service client: authorization handshake, requests, and the relay of its answers
// into the Battle.net logon.
#include "logon_service/wmodZEPH.h"

#include "app/Colours.h"
#include "app/frmMain.h"
#include "bnet/Logon.h"
#include "bnet/MessageIds.h"
#include "logon_service/ZEPHChecksumFunctions.h"
#include "platform/TextCodec.h"
#include "wire/ByteReader.h"
#include "wire/Ports.h"

namespace wmodZEPH {

namespace {

constexpr int HeaderLength = 3;
constexpr int KeyHashLength = 36;

// " (ZEPH host:9367)": the end of every line on this connection's failures.
QByteArray ZEPHServer(frmMain& main)
{
    return " (ZEPH " + main.ZEPHHost() + ":" + QByteArray::number(port::ZEPH) + ")";
}

void HandleVersionByte(frmMain& main, const wire::ByteReader& in)
{
    if (!in.Has(7, 4))
        return;
    main.LogonState.VersionByte = in.DWord(7);
    main.CloseBnet();
    main.sckBnet.Connect(QString::fromLatin1(main.WorkingSettings.Server), port::Bnet);
}

void HandleVersionCheck(frmMain& main, const wire::ByteReader& in)
{
    // The information text ends one byte before the message does.
    if (!in.Has(15, 1))
        return;
    LogonStateData& state = main.LogonState;
    state.ExeVersion = in.DWord(7);
    state.ExeHash = in.DWord(11);
    state.ExeInfo = in.Between(15, 1);

    const QByteArray& w = main.WorkingSettings.Product;
    if (w == product::LordOfDestruction) {
        main.Packet.InsertDWORD(0);
        main.Packet.InsertBYTE(2);
        main.Packet.InsertDWORD(1);
        main.Packet.InsertDWORD(qint32(state.ServerToken));
        main.Packet.InsertNTString(main.WorkingSettings.CDKey);
        main.Packet.InsertNTString(main.WorkingSettings.LoDKey);
        main.Packet.SendZEPHPacket(zephid::TwoKeyHash);
    } else {
        main.Packet.InsertDWORD(qint32(state.ServerToken));
        main.Packet.InsertNTString(main.WorkingSettings.CDKey);
        main.Packet.SendZEPHPacket(zephid::CDKeyHash);
    }
}

void HandleKeyHash(frmMain& main, const wire::ByteReader& in)
{
    if (!in.Has(7, 4))
        return;
    main.LogonState.ClientToken = in.DWord(7);
    main.LogonState.KeyHash = in.From(11);
    modBnet::SendAuthCheck(main);
}

void HandleTwoKeyHash(frmMain& main, const wire::ByteReader& in)
{
    if (!in.Has(57, KeyHashLength))
        return;
    main.LogonState.ClientToken = in.DWord(13);
    main.LogonState.KeyHash = in.Bytes(17, KeyHashLength);
    main.LogonState.ExpKeyHash = in.Bytes(57, KeyHashLength);
    modBnet::SendAuthCheck(main);
}

void HandleDataHash(frmMain& main, const wire::ByteReader& in)
{
    LogonStateData& state = main.LogonState;
    const QByteArray hash = in.From(HeaderLength);
    if (state.HashMode == 1) {
        ++state.HashStep;
        if (state.HashStep == 1) {
            main.Packet.InsertDWORD(28);
            main.Packet.InsertDWORD(1);
            main.Packet.InsertDWORD(qint32(state.ClientToken));
            main.Packet.InsertDWORD(qint32(state.ServerToken));
            main.Packet.InsertNonNTString(hash);
            main.Packet.SendZEPHPacket(zephid::DataHash);
        } else {
            if (state.LogonHashPending) {
                main.Packet.InsertDWORD(qint32(state.ClientToken));
                main.Packet.InsertDWORD(qint32(state.ServerToken));
                main.Packet.InsertNonNTString(hash);
                main.Packet.InsertNTString(main.WorkingSettings.Username);
                main.Packet.SendPacket(&main.sckBnet, bnetid::PasswordLogon);
                state.LogonHashPending = false;
            }
            state.HashStep = 0;
        }
    } else if (state.HashMode == 2) {
        main.Packet.InsertNonNTString(hash);
        main.Packet.InsertNTString(main.WorkingSettings.Username);
        main.Packet.SendPacket(&main.sckBnet, bnetid::AccountCreate);
    }
}

// Replies whose payload is relayed to Battle.net, optionally followed by the account name.
void Relay(frmMain& main, const wire::ByteReader& in, quint8 bnetId, bool withName)
{
    main.Packet.InsertNonNTString(in.From(HeaderLength));
    if (withName)
        main.Packet.InsertNTString(main.WorkingSettings.Username);
    main.Packet.SendPacket(&main.sckBnet, bnetId);
}

} // namespace

qint32 ProductNumber(const QByteArray& p)
{
    static const char* const codes[] = {
        product::Starcraft,         product::BroodWar,       product::Warcraft2, product::Diablo2,
        product::LordOfDestruction, product::StarcraftJapan, product::Warcraft3};
    for (int i = 0; i < 7; ++i) {
        if (p == codes[i])
            return i + 1;
    }
    return 0;
}

qint32 ZEPHProductID(frmMain& main)
{
    const qint32 number = ProductNumber(main.WorkingSettings.Product);
    if (number != 0)
        return number;
    main.Dialogs().MessageBox("Invalid version! Setting version as Starcraft!", "Error",
                              platform::BoxIcon::Critical);
    main.LogonRefused(Reconnect::End::VersionRefused);
    return 1;
}

void OnZEPHConnect(frmMain& main)
{
    main.ZEPHRecvBuffer.Clear();
    main.WriteChat("Connected to ZEPH.", colour::Red);
    main.Packet.InsertNTString(main.ZEPHBotID());
    main.Packet.SendZEPHPacket(zephid::Authorize);
}

void OnZEPHClose(frmMain& main)
{
    main.WriteChat("Disconnected from ZEPH", colour::Red);
    main.CloseZEPH();
    main.ZEPHLost();
}

void OnZEPHError(frmMain& main, const QString& description)
{
    // Named, as the Battle.net connection fails with the same words.
    main.WriteChat(platform::FromScreen(description) + ZEPHServer(main), colour::Red);
    main.ZEPHLost();
}

void OnZEPHDataArrival(frmMain& main, const QByteArray& bytes)
{
    const wire::CutResult result = main.ZEPHRecvBuffer.Feed(
        bytes, [&main](const QByteArray& message) { HandleZEPHMessage(main, message); });
    // A length below the header's own cannot be stepped over: the stream is lost, and with it
    // the logon this connection serves, so the Battle.net side of the attempt goes too.
    if (result == wire::CutResult::Desynced &&
        main.sckZEPH.State() != platform::Socket::sckClosed) {
        main.WriteChat("The logon service sent a message that cannot be read; disconnected" +
                           ZEPHServer(main),
                       colour::Red);
        main.CloseZEPH();
        main.CloseBnet();
        main.ZEPHLost();
    }
}

void HandleZEPHMessage(frmMain& main, const QByteArray& message)
{
    const wire::ByteReader in(message);
    switch (in.Byte(2)) {
    case zephid::Authorize: {
        if (!in.Has(3, 4))
            return;
        const quint32 proof = ZEPHChecksumFunctions::ZEPHChecksum(in.DWord(3), main.ZEPHPassword());
        main.Packet.InsertDWORD(qint32(proof));
        main.Packet.SendZEPHPacket(zephid::AuthorizeProof);
        break;
    }
    case zephid::AuthorizeProof: {
        // A status other than 0 is the service refusing the bot's password; the logon goes on
        // as it always has, but no reconnect can change the answer.
        if (in.Has(3, 4) && in.DWord(3) != 0)
            main.LogonRefused(Reconnect::End::BotPasswordRefused);
        const qint32 productId = ZEPHProductID(main);
        main.Packet.InsertDWORD(productId);
        main.Packet.SendZEPHPacket(zephid::VersionByte);
        if (main.WorkingSettings.Product == product::Warcraft3) {
            main.Packet.InsertDWORD(2);
            main.Packet.SendZEPHPacket(zephid::War3Setting);
        }
        break;
    }
    case zephid::VersionByte:
        HandleVersionByte(main, in);
        break;
    case zephid::VersionCheck:
        HandleVersionCheck(main, in);
        break;
    case zephid::CDKeyHash:
        HandleKeyHash(main, in);
        break;
    case zephid::TwoKeyHash:
        HandleTwoKeyHash(main, in);
        break;
    case zephid::DataHash:
        HandleDataHash(main, in);
        break;
    case zephid::AccountLogonData:
        Relay(main, in, bnetid::W3AccountLogon, true);
        break;
    case zephid::LogonProofData:
        Relay(main, in, bnetid::W3LogonProof, false);
        break;
    case zephid::AccountCreateData:
        Relay(main, in, bnetid::W3AccountCreate, true);
        break;
    default:
        break;
    }
}

} // namespace wmodZEPH
