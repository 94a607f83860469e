// The demo server's small Diablo II realm: the realms it lists, the realm logon tickets it
// hands out through Battle.net, and the realm connections with a few characters per account.
#pragma once

#include "Frames.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QRandomGenerator>
#include <memory>
#include <vector>

class QTcpSocket;

namespace testserver {

class DemoRealm : public QObject {
    Q_OBJECT

public:
    explicit DemoRealm(QRandomGenerator& rng, QObject* parent = nullptr);
    ~DemoRealm() override;

    static const QList<RealmEntry>& Realms();
    static const QList<CharacterEntry>& Characters();

    // The reply to a realm logon (Battle.net 0x3E) from an account logged on under the server
    // token: a refusal when the proof is wrong, address 0.0.0.0 for a realm not listed, and
    // otherwise a ticket for the realm server at `realmAddress` (port 6112).
    QByteArray LogonReply(const QByteArray& message, quint32 serverToken, const QByteArray& account,
                          const QHostAddress& realmAddress);

    // Takes over a connection whose first bytes (already read, `bytes`) were the realm's.
    void Adopt(QTcpSocket* socket, const QByteArray& bytes);

private:
    struct Ticket {
        QByteArray head;
        QByteArray block;
        QByteArray account;
    };
    struct Session;

    void OnData(Session* session);
    void Handle(Session* session, const QByteArray& message);
    void Drop(Session* session);

    QRandomGenerator& rng_;
    std::vector<Ticket> tickets_;
    std::vector<std::unique_ptr<Session>> sessions_;
};

} // namespace testserver
