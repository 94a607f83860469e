// Seals stored secrets with libsodium's secretbox under a per-user key file.
#include "platform/DataProtection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <cerrno>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

const QByteArray Prefix = "zp1:";
constexpr qsizetype KeySize = crypto_secretbox_KEYBYTES;
constexpr qsizetype NonceSize = crypto_secretbox_NONCEBYTES;
constexpr qsizetype MacSize = crypto_secretbox_MACBYTES;

bool SodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The decoded nonce and box, or empty when the text is not in the protected form.
QByteArray SealedBytes(const QByteArray& stored)
{
    if (!stored.startsWith(Prefix))
        return {};
    auto decoded = QByteArray::fromBase64Encoding(stored.mid(Prefix.size()),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() < NonceSize + MacSize)
        return {};
    return decoded.decoded;
}

bool WriteWhole(int fd, const QByteArray& data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The folder is made private only when this code creates it; an existing one is left as it is.
bool MakeKeyDir(const QString& dir)
{
    const QFileInfo info(dir);
    if (info.isDir())
        return true;
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    const QByteArray native = QFile::encodeName(dir);
    if (::mkdir(native.constData(), 0700) == 0)
        return ::chmod(native.constData(), 0700) == 0; // whatever the umask
    return errno == EEXIST && QFileInfo(dir).isDir();
}

// Creates the key file whole or not at all: the key is written to a private temporary file and
// linked into place, so a second writer never sees a half-written key and never replaces one.
bool CreateKeyFile(const QString& path)
{
    QByteArray key(KeySize, Qt::Uninitialized);
    randombytes_buf(key.data(), size_t(key.size()));

    QByteArray temp = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, 0600) == 0 && WriteWhole(fd, key) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    sodium_memzero(key.data(), size_t(key.size()));
    if (ok && ::link(temp.constData(), QFile::encodeName(path).constData()) != 0)
        ok = errno == EEXIST; // someone else created it first: use theirs
    ::unlink(temp.constData());
    return ok;
}

} // namespace

DataProtection::DataProtection(const QString& keyDir)
    : keyDir_(keyDir.isEmpty() ? DefaultKeyDir() : keyDir)
{
}

DataProtection::~DataProtection()
{
    if (!key_.isEmpty())
        sodium_memzero(key_.data(), size_t(key_.size()));
}

QString DataProtection::DefaultKeyDir()
{
    // Relative values of XDG_DATA_HOME are to be ignored.
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (!dataHome.isEmpty() && QDir::isAbsolutePath(dataHome))
        return QDir(dataHome).filePath(QStringLiteral("zarvo"));
    return QDir(QDir::homePath()).filePath(QStringLiteral(".local/share/zarvo"));
}

QByteArray DataProtection::Protect(const QByteArray& plain)
{
    if (plain.isEmpty())
        return {};
    if (!LoadKey(true))
        return {};

    QByteArray sealed(NonceSize + MacSize + plain.size(), Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    randombytes_buf(nonce, NonceSize);
    crypto_secretbox_easy(nonce + NonceSize, reinterpret_cast<const unsigned char*>(plain.data()),
                          quint64(plain.size()), nonce,
                          reinterpret_cast<const unsigned char*>(key_.constData()));
    return Prefix + sealed.toBase64();
}

QByteArray DataProtection::Unprotect(const QByteArray& stored)
{
    const QByteArray sealed = SealedBytes(stored);
    if (sealed.isEmpty() || !LoadKey(false))
        return stored;

    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.constData());
    const qsizetype boxSize = sealed.size() - NonceSize;
    QByteArray plain(boxSize - MacSize, Qt::Uninitialized);
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                   nonce + NonceSize, quint64(boxSize), nonce,
                                   reinterpret_cast<const unsigned char*>(key_.constData())) != 0)
        return stored;
    return plain;
}

bool DataProtection::LooksProtected(const QByteArray& stored)
{
    return !SealedBytes(stored).isEmpty();
}

bool DataProtection::LoadKey(bool create)
{
    if (key_.size() == KeySize)
        return true;
    if (!SodiumReady())
        return false;

    const QString path = QDir(keyDir_).filePath(QStringLiteral("key"));
    if (create && !QFileInfo::exists(path)) {
        if (!MakeKeyDir(keyDir_) || !CreateKeyFile(path))
            return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    QByteArray key = file.read(KeySize + 1);
    if (key.size() != KeySize) {
        sodium_memzero(key.data(), size_t(key.size()));
        return false;
    }
    key_ = key;
    return true;
}

} // namespace platform
