// A Battle.net and ZEPH peer that accepts any logon and keeps a demo channel alive with
// simulated users, so Zarvo can be tried without an account.
#pragma once

#include "DemoRealm.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QRandomGenerator>
#include <QString>
#include <QTcpServer>
#include <memory>
#include <vector>

namespace testserver {

// How the server fails, once, at the step the test names instead of answering it.
enum class Fault { None, Close, Reset, Garble, Silence };

struct DemoOptions {
    bool quick = false; // simulated events every few tens of milliseconds instead of seconds
    quint32 seed = 0;   // 0: a fresh random seed
    bool simulatedUsers = true;
    bool simulatedUsersAct = true; // false: they stay as they were on entry and say nothing
    // The first message with this id that the client sends on the ZEPH (faultOnZeph) or the
    // Battle.net connection gets this fault; every later one is served as usual.
    Fault fault = Fault::None;
    bool faultOnZeph = false;
    quint8 faultId = 0;
};

class DemoServer : public QObject {
    Q_OBJECT

public:
    static constexpr quint16 BnetPort = 6112;
    static constexpr quint16 ZephPort = 9367;
    static constexpr const char* DemoChannel = "Zarvo Demo";

    explicit DemoServer(DemoOptions options = {}, QObject* parent = nullptr);
    ~DemoServer() override;

    // Listens on both ports of the address; false (with ErrorString) when either fails.
    bool Listen(const QHostAddress& host);
    QString ErrorString() const { return error_; }

    struct BnetSession;
    struct ZephSession;
    struct Channel;

private:
    void AcceptZeph();
    void AcceptBnet();
    void OnZephData(ZephSession* session);
    void OnBnetData(BnetSession* session);
    void HandleZeph(ZephSession* session, const QByteArray& message);
    void HandleBnet(BnetSession* session, const QByteArray& message);
    void HandleChatLine(BnetSession* session, const QByteArray& line);
    void Whisper(BnetSession* from, const QByteArray& rest);
    void ReadProfiles(BnetSession* session, const QByteArray& message);
    void WriteProfile(BnetSession* session, const QByteArray& message);
    QByteArray ProfileValue(const QByteArray& account, const QByteArray& key) const;
    // True when the fault was applied to this message, which then gets no answer.
    bool Faulted(QTcpSocket* socket, bool zeph, quint8 id);
    void DropZeph(ZephSession* session);
    void DropBnet(BnetSession* session);
    void HandOverToRealm(BnetSession* session);
    QList<QByteArray> InvitableUsers(const BnetSession* session) const;
    void ArrangeTeam(BnetSession* session, const QByteArray& message);

    QByteArray MakeUniqueName(const QByteArray& wanted) const;
    void JoinChannel(BnetSession* session, const QByteArray& name);
    void LeaveChannel(BnetSession* session);
    Channel* FindChannel(const QByteArray& name) const;
    void Broadcast(Channel* channel, const QByteArray& frame, const BnetSession* except = nullptr);
    void ScheduleTick(Channel* channel);
    void Tick(Channel* channel);

    quint32 Random() { return rng_.generate(); }
    QByteArray RandomBytes(int count);
    int RandomBelow(int bound) { return int(rng_.bounded(quint32(bound))); }

    DemoOptions options_;
    bool faultDone_ = false;
    QRandomGenerator rng_;
    QTcpServer bnetServer_;
    QTcpServer zephServer_;
    QString error_;
    std::vector<std::unique_ptr<ZephSession>> zephSessions_;
    std::vector<std::unique_ptr<BnetSession>> bnetSessions_;
    std::vector<std::unique_ptr<Channel>> channels_;
    DemoRealm realm_{rng_};
    // Profiles the clients set, by lower-case account name and lower-case key.
    QHash<QByteArray, QHash<QByteArray, QByteArray>> profiles_;
};

} // namespace testserver
