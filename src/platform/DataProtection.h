// Per-user protection of stored secrets under a random key in the user's data directory.
#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

class DataProtection {
public:
    // keyDir holds the key file; empty means DefaultKeyDir().
    explicit DataProtection(const QString& keyDir = QString());
    ~DataProtection();

    // $XDG_DATA_HOME/zarvo, or ~/.local/share/zarvo.
    static QString DefaultKeyDir();

    // Text form "zp1:" + base64(nonce || box). An empty secret stays empty. The key file is
    // created on first use; when no key can be had the result is empty, never the plain secret.
    QByteArray Protect(const QByteArray& plain);
    // A value that is not in the protected form, or does not open under this key, is plain.
    QByteArray Unprotect(const QByteArray& stored);
    static bool LooksProtected(const QByteArray& stored);

private:
    bool LoadKey(bool create);

    QString keyDir_;
    QByteArray key_;
};

} // namespace platform
