// The Battle.net logon sequence: announce, key and version check, password or Warcraft III
// logon, account creation once per run, entering chat and joining the home channel.
#include "bnet/Logon.h"

#include "app/Colours.h"
#include "app/frmMain.h"
#include "bnet/BnetAuth.h"
#include "bnet/MessageIds.h"
#include "wire/ByteReader.h"
#include "wire/Codec.h"

namespace modBnet {

namespace {

constexpr int AnnounceNameOffset = 24;
constexpr int ClassicArchiveNameLength = 12;

bool IsWarcraft3(const frmMain& main)
{
    return main.WorkingSettings.Product == product::Warcraft3;
}
bool IsLordOfDestruction(const QByteArray& product)
{
    return product == product::LordOfDestruction;
}

void AppendRaw(QByteArray& out, quint32 value)
{
    out += wire::MakeDWORD(qint32(value));
}

// The data hash request that starts a password logon or an account creation.
void RequestPasswordHash(frmMain& main)
{
    const QByteArray& password = main.WorkingSettings.Password;
    main.Packet.InsertDWORD(qint32(password.size()));
    main.Packet.InsertDWORD(0);
    main.Packet.InsertNonNTString(password);
    main.Packet.SendZEPHPacket(zephid::DataHash);
}

void SendAccountData(frmMain& main, quint8 zephId)
{
    main.Packet.InsertNTString(main.WorkingSettings.Username);
    main.Packet.InsertNTString(main.WorkingSettings.Password);
    main.Packet.SendZEPHPacket(zephId);
}

// A status this program has no answer for: the logon cannot go on, and waiting will not
// change what the server says.
void UnknownStatus(frmMain& main, const QByteArray& line)
{
    main.WriteChat(line, colour::Red);
    main.LogonRefused(Reconnect::End::UnknownStatus);
}

} // namespace

QByteArray BuildClientAnnounce(const QByteArray& product, quint32 versionByte)
{
    QByteArray body;
    AppendRaw(body, 0);
    body += "68XI";
    body += product;
    AppendRaw(body, versionByte);
    for (int i = 0; i < 5; ++i)
        AppendRaw(body, 0);
    body += QByteArray("USA", 4);
    body += QByteArray("United States", 14);
    return body;
}

QByteArray BuildAuthCheck(const QByteArray& product, quint32 clientToken, quint32 exeVersion,
                          quint32 exeHash, const QByteArray& keyHash, const QByteArray& expKeyHash,
                          const QByteArray& exeInfo, const QByteArray& keyOwner)
{
    const bool twoKeys = IsLordOfDestruction(product);
    QByteArray body;
    AppendRaw(body, clientToken);
    AppendRaw(body, exeVersion);
    AppendRaw(body, exeHash);
    AppendRaw(body, twoKeys ? 2 : 1);
    AppendRaw(body, 0);
    body += keyHash;
    if (twoKeys)
        body += expKeyHash;
    body += exeInfo;
    body += '\0';
    body += keyOwner;
    body += '\0';
    return body;
}

bool ReadAnnounceReply(const QByteArray& message, AnnounceFields& out)
{
    const wire::ByteReader in(message);
    if (!in.Has(AnnounceNameOffset, 1))
        return false;
    out.serverToken = in.DWord(8);
    out.archiveName = in.NtString(AnnounceNameOffset);
    const qsizetype valueStart = AnnounceNameOffset + out.archiveName.size() + 1;
    out.valueString = in.From(valueStart);

    // A classic 12-character name carries the number in its eighth character; longer names
    // carry it as the digit just before ".mpq".
    qsizetype digitAt = -1;
    if (out.archiveName.size() == ClassicArchiveNameLength) {
        digitAt = 7;
    } else {
        const qsizetype ext = out.archiveName.lastIndexOf(".mpq");
        if (ext > 0)
            digitAt = ext - 1;
    }
    out.archiveNumber = 0;
    if (digitAt >= 0) {
        const char c = out.archiveName.at(digitAt);
        if (c >= '0' && c <= '9')
            out.archiveNumber = c - '0';
    }
    return true;
}

void OnBnetConnect(frmMain& main)
{
    main.ReceiveBuffer.Clear();
    // A logon cut off between its two hash replies must not leave the next one a step ahead.
    main.LogonState.HashStep = 0;
    main.TelnetOnBnetConnect();
    main.WriteChat("Connected to Battle.net!", colour::Red);
    main.LogonState.ConnectTick = main.Now();
    main.LogonState.LastActivityTick = main.Now();
    SendAuthInfo(main);
}

void SendAuthInfo(frmMain& main)
{
    main.sckBnet.SendData(QByteArray(1, '\x01'));
    main.Packet.InsertNonNTString(
        BuildClientAnnounce(main.WorkingSettings.Product, main.LogonState.VersionByte));
    main.Packet.SendPacket(&main.sckBnet, bnetid::ClientAnnounce);
}

void HandleAnnounceReply(frmMain& main, const QByteArray& message)
{
    AnnounceFields fields;
    if (!ReadAnnounceReply(message, fields))
        return;
    LogonStateData& state = main.LogonState;
    state.ServerToken = fields.serverToken;
    state.ArchiveName = fields.archiveName;
    state.ArchiveNumber = fields.archiveNumber;
    state.ValueString = fields.valueString;

    // The product number may need a modal box: settle it before the builder holds anything.
    const qint32 productId = main.ZEPHProductID();
    main.Packet.InsertDWORD(productId);
    main.Packet.InsertDWORD(state.ArchiveNumber);
    main.Packet.InsertNonNTString(state.ValueString);
    main.Packet.InsertBYTE(0);
    main.Packet.SendZEPHPacket(zephid::VersionCheck);
}

void SendAuthCheck(frmMain& main)
{
    const LogonStateData& state = main.LogonState;
    main.Packet.InsertNonNTString(BuildAuthCheck(
        main.WorkingSettings.Product, state.ClientToken, state.ExeVersion, state.ExeHash,
        state.KeyHash, state.ExpKeyHash, state.ExeInfo, main.WorkingSettings.KeyOwner));
    main.Packet.SendPacket(&main.sckBnet, bnetid::AuthCheck);
}

void HandleAuthCheckReply(frmMain& main, const QByteArray& message)
{
    const wire::ByteReader in(message);
    if (!in.Has(4, 2))
        return;
    switch (in.Word(4)) {
    case 0x0000:
        main.WriteChat("Version and CD-Key check passed!", colour::Green);
        break;
    case 0x0100:
    case 0x0101:
        main.WriteChat("Invalid game version!", colour::Red);
        main.LogonRefused(Reconnect::End::VersionRefused);
        return;
    case 0x0200:
        main.WriteChat("Invalid CD-Key!", colour::Red);
        main.LogonRefused(Reconnect::End::CDKeyRefused);
        return;
    case 0x0201:
        main.WriteChat("Your CD-Key is in use by " + in.Between(8, 1), colour::Red);
        main.LogonRefused(Reconnect::End::CDKeyInUse);
        return;
    case 0x0202:
        main.WriteChat("Your CD-Key is banned by Battle.net!", colour::Red);
        main.LogonRefused(Reconnect::End::CDKeyRefused);
        return;
    case 0x0203:
        main.WriteChat("Your CD-Key is for a different product!", colour::Red);
        main.LogonRefused(Reconnect::End::CDKeyRefused);
        return;
    default:
        UnknownStatus(main,
                      "Unknown version and CD-Key check result: 0x" +
                          QByteArray::number(in.Word(4), 16).toUpper().rightJustified(4, '0'));
        return;
    }

    if (IsWarcraft3(main)) {
        SendAccountData(main, zephid::AccountLogonData);
        return;
    }
    main.Packet.InsertNonNTString("bnet");
    main.Packet.SendPacket(&main.sckBnet, bnetid::BnetNotice);
    main.Packet.SendPacket(&main.sckBnet, bnetid::EmptyRequest);
    main.LogonState.HashMode = 1;
    RequestPasswordHash(main);
    main.LogonState.LogonHashPending = true;
}

void HandlePasswordLogonReply(frmMain& main, const QByteArray& message)
{
    const wire::ByteReader in(message);
    if (!in.Has(4, 1))
        return;
    switch (in.Byte(4)) {
    case 0:
        main.WriteChat("Logged on successfully!", colour::Green);
        EnterChat(main);
        break;
    case 1:
        main.WriteChat("Failed to logon!", colour::Red);
        if (!main.LogonState.AccountCreateTried) {
            main.LogonState.HashMode = 2;
            RequestPasswordHash(main);
            main.LogonState.AccountCreateTried = true;
        } else {
            // The one creation of this run came before: the account is still missing.
            main.LogonRefused(Reconnect::End::AccountRefused);
        }
        break;
    case 2:
        main.WriteChat("Failed to logon!  An incorrect password was supplied!", colour::Red);
        main.LogonRefused(Reconnect::End::WrongPassword);
        break;
    default:
        UnknownStatus(main, "Unknown logon status: " + QByteArray::number(in.Byte(4)));
        break;
    }
}

void HandleAccountLogonReply(frmMain& main, const QByteArray& message)
{
    const wire::ByteReader in(message);
    if (!in.Has(4, 1))
        return;
    if (in.Byte(4) != 1) {
        // The proof data is 64 bytes; a reply that does not carry them all gives nothing to
        // relay.
        if (!in.Has(8, 64))
            return;
        main.Packet.InsertNonNTString(in.Bytes(8, 64));
        main.Packet.SendZEPHPacket(zephid::LogonProofData);
        return;
    }
    if (!main.LogonState.AccountCreateTried) {
        SendAccountData(main, zephid::AccountCreateData);
        main.LogonState.AccountCreateTried = true;
    } else {
        main.LogonRefused(Reconnect::End::AccountRefused);
    }
}

void HandleLogonProofReply(frmMain& main, const QByteArray& message)
{
    const wire::ByteReader in(message);
    if (!in.Has(4, 2))
        return;
    switch (in.Word(4)) {
    case 0:
        main.WriteChat("Logon Passed!", colour::Green);
        EnterChat(main);
        break;
    case 2:
        main.WriteChat("Error:  Failed to logon!", colour::Red);
        if (!main.LogonState.AccountCreateTried) {
            SendAccountData(main, zephid::AccountCreateData);
            main.LogonState.AccountCreateTried = true;
        } else {
            main.LogonRefused(Reconnect::End::WrongPassword);
        }
        break;
    default:
        UnknownStatus(main, "Unknown logon proof status: " + QByteArray::number(in.Word(4)));
        break;
    }
}

void HandleW3AccountCreateReply(frmMain& main, const QByteArray& message)
{
    const wire::ByteReader in(message);
    if (!in.Has(4, 2))
        return;
    if (in.Word(4) == 0) {
        SendAccountData(main, zephid::AccountLogonData);
        return;
    }
    main.WriteChat("Unknown account creation status: " + QByteArray::number(in.Word(4)),
                   colour::Red);
    main.LogonRefused(Reconnect::End::AccountRefused);
}

void EnterChat(frmMain& main)
{
    main.Packet.InsertNTString(main.WorkingSettings.Username);
    main.Packet.InsertBYTE(0);
    main.Packet.SendPacket(&main.sckBnet, bnetid::EnterChat);
    main.Packet.InsertNonNTString(main.WorkingSettings.Product);
    main.Packet.SendPacket(&main.sckBnet, bnetid::ChannelList);
    main.Packet.InsertDWORD(1);
    main.Packet.InsertNTString("L");
    main.Packet.SendPacket(&main.sckBnet, bnetid::JoinChannel);
}

void HandleEnterChatReply(frmMain& main, const QByteArray& message)
{
    const wire::ByteReader in(message);
    main.WriteChat("Logged on as " + in.NtString(4), colour::Green);
    main.CloseZEPH();
    main.WriteChat("Joining home channel: " + main.WorkingSettings.HomeChannel, colour::Green);
    main.Packet.InsertNTString("/join " + main.WorkingSettings.HomeChannel);
    main.Packet.SendPacket(&main.sckBnet, bnetid::ChatLine);
    // After a reconnect, on from the home channel to the one the bot was in.
    const QByteArray back = main.LogonFinished();
    if (!back.isEmpty()) {
        main.Packet.InsertNTString("/join " + back);
        main.Packet.SendPacket(&main.sckBnet, bnetid::ChatLine);
    }
}

void LogonWithLocalHash(frmMain& main)
{
    // A builder of its own: the shared one may be in use further up the call chain.
    wire::PacketBuffer packet(main.Sockets());
    QByteArray proof(28, '\0');
    BnetAuth::A(proof, main.LogonState.ServerToken, main.WorkingSettings.Password);
    packet.InsertNonNTString(proof);
    packet.InsertNTString(main.WorkingSettings.Username);
    packet.SendPacket(&main.sckBnet, bnetid::PasswordLogon);
    packet.InsertNonNTString("bnet");
    packet.SendPacket(&main.sckBnet, bnetid::BnetNotice);
    packet.SendPacket(&main.sckBnet, bnetid::EmptyRequest);
}

} // namespace modBnet
