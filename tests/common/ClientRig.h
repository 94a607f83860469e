// Pieces the tests share for setting up a real main window against scripted or demo peers:
// its Config.ini and options, the logon-service handshake and the Battle.net announce.
#pragma once

#include "Frames.h"
#include "ScriptedPeer.h"

#include "app/frmMain.h"
#include "platform/Dialogs.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace clientrig {

// Writes dir's Config.ini; false when the file cannot be written.
inline bool WriteConfig(const QTemporaryDir& dir, const QByteArray& text)
{
    QFile ini(dir.filePath("Config.ini"));
    if (!ini.open(QIODevice::WriteOnly))
        return false;
    ini.write(text);
    ini.close();
    return true;
}

// Options for a main window that reads dir's Config.ini, shows its boxes to dialogs and never
// ends the program; with ownKeys its data-protection keys stay in dir too.
inline frmMainOptions Options(const QTemporaryDir& dir, platform::Dialogs& dialogs,
                              bool ownKeys = true)
{
    frmMainOptions options;
    options.configDir = dir.path();
    options.dialogs = &dialogs;
    if (ownKeys)
        options.keyDir = dir.filePath("keys");
    options.quit = [] {};
    return options;
}

// The logon service's answers, once the client connected, to the version byte that sends the
// client on to Battle.net. The frames the client sends on the way are not looked at;
// versionRequests is how many it sends before the version byte.
inline bool ZephHandshake(testserver::ScriptedPeer& zeph, const QByteArray& versionByte,
                          quint32 challenge = 0x0123ABCD, int versionRequests = 1,
                          int waitMs = testserver::ScriptedPeer::DefaultTimeoutMs)
{
    if (!zeph.WaitForClient(waitMs))
        return false;
    zeph.TakeZephFrame(); // authorization
    zeph.Send(testserver::ZephChallenge(challenge));
    zeph.TakeZephFrame(); // proof
    zeph.Send(testserver::ZephAuthResult());
    for (int i = 0; i < versionRequests; ++i)
        zeph.TakeZephFrame(); // version byte request
    zeph.Send(versionByte);
    return true;
}

// The same from the Connect command.
inline bool ZephToVersionByte(frmMain& main, testserver::ScriptedPeer& zeph,
                              const QByteArray& versionByte, quint32 challenge = 0x0123ABCD,
                              int versionRequests = 1)
{
    main.mnuConnect_Click();
    return ZephHandshake(zeph, versionByte, challenge, versionRequests);
}

// Waits for the client at a Battle.net peer; true once it announced itself: the protocol byte
// and a first message.
inline bool TakeAnnounce(testserver::ScriptedPeer& bnet)
{
    return bnet.WaitForClient() && bnet.TakeBytes(1) == QByteArray(1, '\x01') &&
           !bnet.TakeBnetFrame().isEmpty();
}

// The Config.ini of user Zed, password pw, logging on to the demo server at address with
// product and the given CD-key lines, the logon service on the same address.
inline QByteArray DemoConfig(const QString& address, const QByteArray& product,
                             const QByteArray& keys = "CDKey=1234\r\n")
{
    return "[Main]\r\nUsername=Zed\r\nPassword=pw\r\nServer=" + address.toLatin1() +
           "\r\nHome Channel=Zarvo Demo\r\nClient=" + product + "\r\n[CDKeys]\r\n" + keys +
           "[ZEPH]\r\nHost=" + address.toLatin1() + "\r\n";
}

// A main window set up for the demo server; the test checks written, then connects.
struct DemoClient {
    DemoClient(const QString& address, const QByteArray& product,
               const QByteArray& keys = "CDKey=1234\r\n")
        : written(WriteConfig(dir, DemoConfig(address, product, keys))),
          main(Options(dir, dialogs, false))
    {
    }

    QTemporaryDir dir;
    bool written;
    platform::RecordingDialogs dialogs;
    frmMain main;
};

} // namespace clientrig
