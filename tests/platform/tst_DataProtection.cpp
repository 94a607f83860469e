// Tests sealing and opening stored secrets, and the key file's place and modes.
#include "TestRegistry.h"
#include "platform/DataProtection.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <sys/stat.h>

using platform::DataProtection;

namespace {

// Seals values with Protect and opens them with Unprotect, using keys kept in directories below a
// temporary one that is renewed for each run of a test. A value that cannot be opened has to come
// back unchanged, whether it was never sealed, belongs to another key or was altered. The
// remaining tests cover the key file's size, modes and reuse, and how XDG_DATA_HOME decides its
// default place.
int Mode(const QString& path)
{
    struct stat info {};
    // A path that cannot be read yields -1, which equals no real mode, so the caller's comparison
    // fails.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // The mask drops the file type but keeps the set-id and sticky bits, so a comparison with 0700
    // is exact.
    return int(info.st_mode & 07777);
}

} // namespace

class DataProtectionTest : public QObject {
    Q_OBJECT

private slots:
    // QTest calls this before each test function and each data row; emplace destroys the previous
    // directory first, so no key carries over.
    void init() { QVERIFY(dir_.emplace().isValid()); }

    void roundTrip_data();
    void roundTrip();
    void plainValueIsTakenAsPlain_data();
    void plainValueIsTakenAsPlain();
    void valueOfAnotherKeyIsTakenAsPlain();
    void keyFileIsPrivateAndKept();
    void defaultKeyDir();

private:
    // Neither level exists at first, so the first Protect has to create the parent directory too.
    QString KeyDir() const { return dir_->filePath(QStringLiteral("data/zarvo")); }

    std::optional<QTemporaryDir> dir_;
};

void DataProtectionTest::roundTrip_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::newRow("word") << QByteArray("hunter2");
    QTest::newRow("blanks and equals") << QByteArray(" a=b ");
    // The explicit length keeps the bytes after the embedded zero, where a plain literal would
    // end.
    QTest::newRow("high and zero bytes") << QByteArray("\xe9\x00\xff\x01", 4);
    // Input that already carries the prefix must still be sealed, and opening must remove just one
    // layer.
    QTest::newRow("looks protected itself") << QByteArray("zp1:AAAA");
    QTest::newRow("long") << QByteArray(5000, 'p');
}

void DataProtectionTest::roundTrip()
{
    QFETCH(QByteArray, plain);

    DataProtection protection(KeyDir());
    const QByteArray stored = protection.Protect(plain);
    QVERIFY(stored.startsWith("zp1:"));
    QVERIFY(!stored.contains(plain));
    QVERIFY(DataProtection::LooksProtected(stored));
    // Every sealing takes a fresh nonce.
    QVERIFY(protection.Protect(plain) != stored);
    QCOMPARE(protection.Unprotect(stored), plain);
    // A second instance reads the same key from its file.
    QCOMPARE(DataProtection(KeyDir()).Unprotect(stored), plain);
}

void DataProtectionTest::plainValueIsTakenAsPlain_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("hand-written password") << QByteArray("secret");
    QTest::newRow("prefix only") << QByteArray("zp1:");
    QTest::newRow("not base64") << QByteArray("zp1:not base64!");
    // This is valid base64, so its decoded length of 39 bytes is what must rule it out.
    QTest::newRow("too short for a box") << QByteArray("zp1:") + QByteArray(39, 'n').toBase64();
    QTest::newRow("upper-case prefix") << QByteArray("ZP1:") + QByteArray(64, 'n').toBase64();
}

void DataProtectionTest::plainValueIsTakenAsPlain()
{
    QFETCH(QByteArray, stored);

    DataProtection protection(KeyDir());
    // Makes a key first, so a missing key file cannot be why the value comes back as it was.
    QVERIFY(!protection.Protect("make the key").isEmpty());
    QCOMPARE(protection.Unprotect(stored), stored);
    QVERIFY(!DataProtection::LooksProtected(stored));
    QVERIFY(protection.Protect(QByteArray()).isEmpty());
}

void DataProtectionTest::valueOfAnotherKeyIsTakenAsPlain()
{
    DataProtection mine(KeyDir());
    DataProtection theirs(dir_->filePath(QStringLiteral("other")));
    const QByteArray stored = theirs.Protect("their password");

    // Gives this instance a key of its own, so the next check meets a wrong key and not an absent
    // one.
    QVERIFY(!mine.Protect("my password").isEmpty());
    QCOMPARE(mine.Unprotect(stored), stored);

    // Without any key file yet, a protected value is plain as well, and no key is made for it.
    DataProtection fresh(dir_->filePath(QStringLiteral("fresh")));
    QCOMPARE(fresh.Unprotect(stored), stored);
    QVERIFY(!QFileInfo::exists(dir_->filePath(QStringLiteral("fresh"))));

    // A box altered by one byte does not open either.
    QByteArray sealed = QByteArray::fromBase64(stored.mid(4));
    // Flipping the lowest bit always changes the byte (0x41 becomes 0x40) and leaves the length
    // alone.
    sealed[sealed.size() - 1] = char(sealed.back() ^ 1);
    const QByteArray altered = "zp1:" + sealed.toBase64();
    // Uses the instance that sealed the value, so the altered byte is the one reason left for
    // refusal.
    QCOMPARE(theirs.Unprotect(altered), altered);
}

void DataProtectionTest::keyFileIsPrivateAndKept()
{
    const QString keyFile = KeyDir() + QStringLiteral("/key");
    QVERIFY(!QFileInfo::exists(KeyDir()));

    const QByteArray stored = DataProtection(KeyDir()).Protect("pw");
    QCOMPARE(Mode(KeyDir()), 0700);
    QCOMPARE(Mode(keyFile), 0600);
    QCOMPARE(QFileInfo(keyFile).size(), 32);
    QCOMPARE(QDir(KeyDir()).entryList(QDir::Files), QStringList{"key"});

    QFile file(keyFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray key = file.readAll();
    file.close();
    // A new instance must reuse the key on disk; a replaced key would leave earlier values
    // unopened.
    DataProtection(KeyDir()).Protect("again");
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), key);
}

void DataProtectionTest::defaultKeyDir()
{
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    // qgetenv returns an empty array for both an unset and an empty variable, so the difference is
    // recorded separately.
    const bool wasSet = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    // A failed QCOMPARE or QVERIFY returns from the function at once; the guard restores the
    // variable on that path too, for the tests that follow.
    auto restore = qScopeGuard([&] {
        if (wasSet)
            qputenv("XDG_DATA_HOME", saved);
        else
            qunsetenv("XDG_DATA_HOME");
    });

    qputenv("XDG_DATA_HOME", QFile::encodeName(dir_->path()));
    QCOMPARE(DataProtection::DefaultKeyDir(), dir_->filePath(QStringLiteral("zarvo")));
    // Runs while the variable points into the temporary directory, so the key is not written to
    // the user's home.
    DataProtection().Protect("pw");
    QVERIFY(QFileInfo::exists(dir_->filePath(QStringLiteral("zarvo/key"))));

    const QString fallback = QDir::homePath() + QStringLiteral("/.local/share/zarvo");
    // A relative path must be passed over just like an unset variable; both checks only ask for
    // the directory and store nothing there.
    qputenv("XDG_DATA_HOME", "relative/path");
    QCOMPARE(DataProtection::DefaultKeyDir(), fallback);
    qunsetenv("XDG_DATA_HOME");
    QCOMPARE(DataProtection::DefaultKeyDir(), fallback);
}

ZARVO_TEST(DataProtectionTest)
#include "tst_DataProtection.moc"
