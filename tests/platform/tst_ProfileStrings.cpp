// Tests reading and rewriting single INI values, including damaged files and failed writes.
#include "FileSizeLimit.h"
#include "TestRegistry.h"
#include "platform/ProfileStrings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <sys/stat.h>

using platform::ReadProfileString;
using platform::WriteProfileString;

namespace {

// No row stores this text, so getting it back means the value was not found, as opposed to found
// and empty.
const QByteArray Default = "DEFAULT";

// A byte string literal that may hold zero bytes.
template <size_t N> QByteArray Bytes(const char (&text)[N])
{
    // N counts the literal's closing zero. Bytes("\xe9\x00\xff") has N = 4 and gives three bytes,
    // where a plain conversion from a C string would stop after the first.
    return QByteArray(text, N - 1);
}

// A file that cannot be opened gives a marker text instead of empty bytes, so a missing file does
// not compare equal to an empty one.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll();
}

// A failed check here returns from this helper alone: the test is marked as failed, but its caller
// goes on. The file is closed on return, so the bytes are in place before the code under test
// opens it.
void WriteAll(const QString& path, const QByteArray& data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(data), data.size());
}

} // namespace

// Each row works in a temporary folder of its own. The read rows give the content of a file and
// the value expected from it; the write rows give the whole file before and after, byte for byte,
// and then read the value back. The last two tests cover failed writes and the object that gathers
// several changes before one save.
class ProfileStringsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each data row as well as each plain test. emplace destroys the
    // previous folder, with its files, before making the new one, so nothing carries over between
    // rows.
    void init() { QVERIFY(dir_.emplace().isValid()); }

    void read_data();
    void read();
    void readWithoutFile();
    void write_data();
    void write();
    void namesWithLineBreaksAreRefused_data();
    void namesWithLineBreaksAreRefused();
    void failedWriteLeavesOldFile_data();
    void failedWriteLeavesOldFile();
    void wholeFileIsWrittenOnceAsValueByValueWould();

private:
    // Builds a path inside the current folder without creating anything. The name may hold a
    // slash, as in "Config.ini/inside.ini".
    QString Path(const QString& name = QStringLiteral("Config.ini")) const
    {
        return dir_->filePath(name);
    }

    // Empty until init has run, so Path must not be used before that.
    std::optional<QTemporaryDir> dir_;
};

void ProfileStringsTest::read_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray main = "[Main]\r\nUsername=bob\r\nHome Channel=Op Zarvo\r\n";
    QTest::newRow("plain key") << main << QByteArray("Main") << QByteArray("Username")
                               << QByteArray("bob");
    // A missing section and a missing key both end in the caller's default.
    QTest::newRow("missing section")
        << main << QByteArray("Idle") << QByteArray("Username") << Default;
    QTest::newRow("missing key") << main << QByteArray("Main") << QByteArray("Password") << Default;
    QTest::newRow("name with a space")
        << main << QByteArray("Main") << QByteArray("Home Channel") << QByteArray("Op Zarvo");
    QTest::newRow("names in other letter case")
        << QByteArray("[mAIN]\r\nhome CHANNEL=x\r\n") << QByteArray("Main")
        << QByteArray("Home Channel") << QByteArray("x");
    // The bytes C9 and E9 differ by 0x20, just as ASCII capitals and small letters do, so folding
    // by that bit alone would wrongly match them.
    QTest::newRow("letter case beyond ASCII is significant")
        << QByteArray("[\xC9]\r\nKey=x\r\n") << QByteArray("\xE9") << QByteArray("Key") << Default;
    // The first equals sign ends the key; the later ones belong to the value.
    QTest::newRow("equals signs inside the value")
        << QByteArray("[CDKeys]\r\nCDKey=a=b==c\r\n") << QByteArray("CDKeys") << QByteArray("CDKey")
        << QByteArray("a=b==c");
    // Spaces and tabs are cut at the outer ends of the section name, key and value, while the
    // blank inside the value stays.
    QTest::newRow("blanks around names and value")
        << QByteArray("[ Main ]\r\n  Username \t=  bob smith \t \r\n") << QByteArray("Main")
        << QByteArray("Username") << QByteArray("bob smith");
    // The key exists, so the answer is an empty value and not the default.
    QTest::newRow("empty value is not missing")
        << QByteArray("[Main]\r\nUsername=\r\n") << QByteArray("Main") << QByteArray("Username")
        << QByteArray();
    // If the three mark bytes were left on the line, it would not begin with a bracket and the
    // section would be missed.
    QTest::newRow("byte-order mark before the first section")
        << QByteArray("\xEF\xBB\xBF[Main]\r\nUsername=bob\r\n") << QByteArray("Main")
        << QByteArray("Username") << QByteArray("bob");
    QTest::newRow("LF endings") << QByteArray("[Main]\nServer=s\nUsername=bob\n")
                                << QByteArray("Main") << QByteArray("Username")
                                << QByteArray("bob");
    QTest::newRow("last line without ending")
        << QByteArray("[Main]\r\nUsername=bob") << QByteArray("Main") << QByteArray("Username")
        << QByteArray("bob");
    // A key above the first header belongs to no named section, even though [Main] follows
    // directly.
    QTest::newRow("key before any section")
        << QByteArray("Username=x\r\n[Main]\r\n") << QByteArray("Main") << QByteArray("Username")
        << Default;
    QTest::newRow("key of another section")
        << QByteArray("[Idle]\r\nUsername=x\r\n[Main]\r\nServer=s\r\n") << QByteArray("Main")
        << QByteArray("Username") << Default;
    // The search must go on past the first section of that name when the key is not in it. The
    // second header also differs in letter case.
    QTest::newRow("duplicate section, key only in the second")
        << QByteArray("[Main]\r\nServer=a\r\n[Idle]\r\nDelay=1\r\n[main]\r\nUsername=second\r\n")
        << QByteArray("Main") << QByteArray("Username") << QByteArray("second");
    // With the key in both, file order decides and the earlier one wins.
    QTest::newRow("duplicate section, key in both")
        << QByteArray("[Main]\r\nUsername=first\r\n[Main]\r\nUsername=second\r\n")
        << QByteArray("Main") << QByteArray("Username") << QByteArray("first");
    QTest::newRow("duplicate key")
        << QByteArray("[Main]\r\nUsername=first\r\nUsername=second\r\n") << QByteArray("Main")
        << QByteArray("Username") << QByteArray("first");
    // None of the broken lines may end the search: an unclosed header, a value without a name,
    // text without an equals sign and an empty section name all come before the [Main] that holds
    // the key.
    QTest::newRow("garbage lines")
        << QByteArray("garbage\r\n[[[\r\n]]]\r\n=no name\r\n[Main\r\n[Main]\r\nnot a key\r\n"
                      "[]\r\n\r\n[Main]\r\nUsername=bob\r\n")
        << QByteArray("Main") << QByteArray("Username") << QByteArray("bob");
    // The value has a zero byte in its middle and must come back as all three bytes, not cut at
    // the zero.
    QTest::newRow("binary bytes")
        << Bytes("\x00\xff\r\n[Main]\r\n\x01\x02=\x00\r\nUsername=\xe9\x00\xff\r\n")
        << QByteArray("Main") << QByteArray("Username") << Bytes("\xe9\x00\xff");
    // Values without the escape marker, as every file before it has them, read unchanged.
    QTest::newRow("backslashes of an old value")
        << QByteArray("[Telnet]\r\nGreeting=C:\\new\\readme \\n \\\\ \\\r\n")
        << QByteArray("Telnet") << QByteArray("Greeting")
        << QByteArray("C:\\new\\readme \\n \\\\ \\");
    // Escapes are read in pairs from the left. After b, the doubled backslash becomes one
    // backslash and the n behind it stays a letter; the next backslash and n become a line feed.
    QTest::newRow("escaped value")
        << QByteArray("[Telnet]\r\nGreeting={lines}a\\r\\nb\\\\n\\n\r\n") << QByteArray("Telnet")
        << QByteArray("Greeting") << QByteArray("a\r\nb\\n\n");
    // One unknown escape makes the whole value plain text: even the valid \n before it stays
    // undecoded, and the marker is returned too.
    QTest::newRow("marker before a malformed escape is text")
        << QByteArray("[Main]\r\nUsername={lines}a\\nb\\q\r\n") << QByteArray("Main")
        << QByteArray("Username") << QByteArray("{lines}a\\nb\\q");
    // A final backslash has no partner, so it spoils the decoding in the same way.
    QTest::newRow("marker before a lone final backslash is text")
        << QByteArray("[Main]\r\nUsername={lines}a\\nb\\\r\n") << QByteArray("Main")
        << QByteArray("Username") << QByteArray("{lines}a\\nb\\");
    // This would decode to a\b, which has no line break and does not begin with the marker. The
    // writer stores such a value without a marker, so the reader takes the line as it stands.
    QTest::newRow("marker before text without a line break is text")
        << QByteArray("[Main]\r\nUsername={lines}a\\\\b\r\n") << QByteArray("Main")
        << QByteArray("Username") << QByteArray("{lines}a\\\\b");
    // A line of 1 MiB comes before the key, and the value itself has 100000 bytes; neither may be
    // cut or split.
    QTest::newRow("very long lines")
        << QByteArray("[Main]\r\n" + QByteArray(1 << 20, 'x') +
                      "\r\nUsername=" + QByteArray(100000, 'v') + "\r\n")
        << QByteArray("Main") << QByteArray("Username") << QByteArray(100000, 'v');
}

void ProfileStringsTest::read()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, expected);

    WriteAll(Path(), content);
    QCOMPARE(ReadProfileString(Path(), section, key, Default), expected);
}

void ProfileStringsTest::readWithoutFile()
{
    // init left the folder empty, so this file does not exist.
    QCOMPARE(ReadProfileString(Path(), "Main", "Username", Default), Default);
    // Here the path names a folder, which exists but cannot be read as a file; the result is still
    // the default.
    QCOMPARE(ReadProfileString(dir_->path(), "Main", "Username", Default), Default);
}

// When exists is false, the before column is not used and the file is absent at the time of the
// write.
void ProfileStringsTest::write_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("after");

    // With no existing line to follow, new lines end in CR LF. The empty file in the next row
    // gives the same result.
    QTest::newRow("new file") << false << QByteArray() << QByteArray("Main")
                              << QByteArray("Home Channel") << QByteArray("Op Zarvo")
                              << QByteArray("[Main]\r\nHome Channel=Op Zarvo\r\n");
    QTest::newRow("empty file") << true << QByteArray() << QByteArray("Main")
                                << QByteArray("Username") << QByteArray("bob")
                                << QByteArray("[Main]\r\nUsername=bob\r\n");

    // Non-text bytes, a garbage line and the odd spacing around Delay sit on lines the write does
    // not concern, so they must survive unchanged.
    const QByteArray others = "; settings \x01\xff\r\n[Main]\r\nUsername=old\r\n\r\n"
                              "garbage line\r\n[Idle]\r\nDelay = 5 \r\n";
    QByteArray replaced = others;
    // The expected file differs from the old one in this single value.
    replaced.replace("Username=old", "Username=new");
    QTest::newRow("replaced value, other lines kept")
        << true << others << QByteArray("Main") << QByteArray("Username") << QByteArray("new")
        << replaced;
    // The indent and the spelling of the key stay as they were, but the blanks around the equals
    // sign and after the old value go.
    QTest::newRow("key in other letter case keeps its spelling and indent")
        << true << QByteArray("[main]\r\n  USERNAME = old  \r\n") << QByteArray("Main")
        << QByteArray("Username") << QByteArray("bob")
        << QByteArray("[main]\r\n  USERNAME=bob\r\n");
    // The insertion point is behind the last key, not at the end of the section, so the blank line
    // and the note stay below the new key.
    QTest::newRow("new key after the last key of its section")
        << true << QByteArray("[Main]\r\nUsername=bob\r\n\r\n; note\r\n[Idle]\r\nDelay=5\r\n")
        << QByteArray("Main") << QByteArray("Server") << QByteArray("s")
        << QByteArray("[Main]\r\nUsername=bob\r\nServer=s\r\n\r\n; note\r\n[Idle]\r\nDelay=5\r\n");
    // With no key in the section, the new line goes directly under the header. The header is found
    // in another letter case and keeps its own.
    QTest::newRow("new key in an empty section")
        << true << QByteArray("[Main]\r\n[Idle]\r\n") << QByteArray("main") << QByteArray("Server")
        << QByteArray("s") << QByteArray("[Main]\r\nServer=s\r\n[Idle]\r\n");
    // The unfinished last line must first get its ending, or the result would read
    // "Username=bobServer=s".
    QTest::newRow("new key after a last line without ending")
        << true << QByteArray("[Main]\r\nUsername=bob") << QByteArray("Main")
        << QByteArray("Server") << QByteArray("s")
        << QByteArray("[Main]\r\nUsername=bob\r\nServer=s\r\n");
    // The blank line that already ends the file is kept, and no further one is added before the
    // header.
    QTest::newRow("new section at the end")
        << true << QByteArray("[Main]\r\nUsername=bob\r\n\r\n") << QByteArray("Idle")
        << QByteArray("Delay") << QByteArray("5")
        << QByteArray("[Main]\r\nUsername=bob\r\n\r\n[Idle]\r\nDelay=5\r\n");
    QTest::newRow("new section after a last line without ending")
        << true << QByteArray("[Main]\r\nUsername=bob") << QByteArray("Idle") << QByteArray("Delay")
        << QByteArray("5") << QByteArray("[Main]\r\nUsername=bob\r\n[Idle]\r\nDelay=5\r\n");
    // The new line takes LF from the file, so the endings do not become mixed.
    QTest::newRow("LF file stays LF")
        << true << QByteArray("[Main]\nUsername=bob\n") << QByteArray("Main")
        << QByteArray("Server") << QByteArray("s")
        << QByteArray("[Main]\nUsername=bob\nServer=s\n");
    // A read before this write would find "old" in the second section. The write still adds the
    // key to the first, and since reads take the earliest match, "new" is what comes back although
    // the old line remains.
    QTest::newRow("duplicate sections: the first is written")
        << true << QByteArray("[Main]\r\nServer=a\r\n[Main]\r\nUsername=old\r\n")
        << QByteArray("Main") << QByteArray("Username") << QByteArray("new")
        << QByteArray("[Main]\r\nServer=a\r\nUsername=new\r\n[Main]\r\nUsername=old\r\n");
    QTest::newRow("equals signs in the value")
        << true << QByteArray("[CDKeys]\r\nCDKey=x\r\n") << QByteArray("CDKeys")
        << QByteArray("CDKey") << QByteArray("a=b=") << QByteArray("[CDKeys]\r\nCDKey=a=b=\r\n");
    // The key line stays with nothing after the equals sign, so a later read gives an empty value
    // and not the default.
    QTest::newRow("empty value") << true << QByteArray("[Main]\r\nPassword=secret\r\n")
                                 << QByteArray("Main") << QByteArray("Password") << QByteArray()
                                 << QByteArray("[Main]\r\nPassword=\r\n");

    // "[Main]" and "Host=" inside a value are not a section and a key.
    QTest::newRow("line breaks are escaped")
        << true << QByteArray("[Telnet]\r\nGreeting=old\r\nPort=23\r\n[Main]\r\nHost=h\r\n")
        << QByteArray("Telnet") << QByteArray("Greeting")
        << QByteArray("Hi\r\n[Main]\r\nHost=evil\nC:\\dir\rend")
        << QByteArray(
               "[Telnet]\r\nGreeting={lines}Hi\\r\\n[Main]\\r\\nHost=evil\\nC:\\\\dir\\rend\r\n"
               "Port=23\r\n[Main]\r\nHost=h\r\n");
    // Backslashes alone need no escaping, because a reader decodes them only behind the marker.
    QTest::newRow("backslashes without a line break stay as they are")
        << false << QByteArray() << QByteArray("Main") << QByteArray("Server")
        << QByteArray("\\\\host\\n\\") << QByteArray("[Main]\r\nServer=\\\\host\\n\\\r\n");
    // This value holds a backslash and an n, not a line break. Stored as it is, it would be
    // decoded into one on reading, so it gets a marker of its own and a doubled backslash.
    QTest::newRow("a value that begins with the marker is escaped")
        << false << QByteArray() << QByteArray("Main") << QByteArray("Username")
        << QByteArray("{lines}a\\nb") << QByteArray("[Main]\r\nUsername={lines}{lines}a\\\\nb\r\n");
    // The first marker is removed on reading and the second is the value.
    QTest::newRow("only the marker")
        << false << QByteArray() << QByteArray("Main") << QByteArray("Username")
        << QByteArray("{lines}") << QByteArray("[Main]\r\nUsername={lines}{lines}\r\n");
    // The CR and LF of the value are written as escapes, while the line itself ends in LF as the
    // rest of the file does.
    QTest::newRow("a new key with line breaks")
        << true << QByteArray("[Telnet]\nPort=23\n") << QByteArray("Telnet")
        << QByteArray("Greeting") << QByteArray("\n\nx\r")
        << QByteArray("[Telnet]\nPort=23\nGreeting={lines}\\n\\nx\\r\n");

    // Built with Bytes because the content starts with a zero byte.
    const QByteArray damaged =
        Bytes("\x00\x01\xff\r\n") + QByteArray(1 << 20, 'x') + "\r\n[Main]\r\nUsername=bob\r\n";
    QTest::newRow("binary bytes and long lines kept")
        << true << damaged << QByteArray("Idle") << QByteArray("Delay") << QByteArray("5")
        << damaged + "[Idle]\r\nDelay=5\r\n";
}

void ProfileStringsTest::write()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, after);

    if (exists)
        WriteAll(Path(), before);
    QString error;
    // The error text becomes the failure message if the write is refused.
    QVERIFY2(WriteProfileString(Path(), section, key, value, &error), qPrintable(error));
    QCOMPARE(ReadAll(Path()), after);
    // Completes the round trip: whatever form the value took in the file, escaped or plain,
    // reading must give back the bytes that were passed in.
    QCOMPARE(ReadProfileString(Path(), section, key, Default), value);
    // The temporary file of the replacement is gone.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList{"Config.ini"});
}

// Values with line breaks are escaped, but names are refused, since a break in a name would change
// the structure of the file.
void ProfileStringsTest::namesWithLineBreaksAreRefused_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    // Put between brackets, this would come out as two headers, [Main] and [Other].
    QTest::newRow("section") << QByteArray("Main]\r\n[Other") << QByteArray("Username");
    // Followed by its value, this would come out as two lines, "Username=x" and "Server=v".
    QTest::newRow("key") << QByteArray("Main") << QByteArray("Username=x\nServer");
    QTest::newRow("carriage return") << QByteArray("Main") << QByteArray("User\rname");
}

void ProfileStringsTest::namesWithLineBreaksAreRefused()
{
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    const QByteArray old = "[Main]\r\nUsername=bob\r\n";
    // The file exists beforehand so that the refusal can be shown to leave its bytes alone.
    WriteAll(Path(), old);

    QString error;
    QVERIFY(!WriteProfileString(Path(), section, key, "v", &error));
    // The message must name the file concerned.
    QVERIFY2(error.contains(Path()), qPrintable(error));
    QCOMPARE(ReadAll(Path()), old);
}

// The how column picks the obstacle that failedWriteLeavesOldFile sets up, and valueSize is the
// length of the value it tries to write.
void ProfileStringsTest::failedWriteLeavesOldFile_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("valueSize");
    QTest::newRow("path is a folder") << "folder" << (1 << 20);
    QTest::newRow("folder is a file") << "file as folder" << (1 << 20);
    QTest::newRow("write fails part way") << "size limit" << (1 << 20);
    // Small enough to sit in a write buffer until the very end.
    QTest::newRow("short write of a small file") << "size limit" << 200;
}

void ProfileStringsTest::failedWriteLeavesOldFile()
{
    QFETCH(QString, how);
    QFETCH(int, valueSize);

    const QByteArray old = "[Main]\r\nUsername=bob\r\nPassword=zp1:abc\r\n";
    // The path being written and the file to be preserved are the same in the size limit rows and
    // differ in the other two.
    QString target = Path();
    QString kept = Path(); // the file that must come through whole
    if (how == "folder") {
        // A folder takes the place of the target, and a file is put inside it to show that the
        // contents survive the attempt.
        QVERIFY(QDir(dir_->path()).mkdir("Config.ini"));
        kept = Path("Config.ini/inside.ini");
    } else if (how == "file as folder") {
        // A plain file stands where the target's parent folder would have to be, so nothing can be
        // created below it.
        kept = Path("settings");
        target = Path("settings/Config.ini");
    }
    WriteAll(kept, old);
    // Listed after the setup and compared at the end, so a temporary file left behind by the
    // failed write would show up.
    const QStringList entries =
        QDir(dir_->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    QString error;
    bool written;
    {
        // Optional, so that the other rows run without a limit. It ends with this block, before
        // the checks that follow.
        std::optional<zarvo::test::FileSizeLimit> limit;
        // The value of 1 MiB gets a limit of 4096 and the one of 200 bytes a limit of 64, so both
        // are too large to fit.
        if (how == "size limit")
            limit.emplace(valueSize > 4096 ? 4096 : 64);
        written =
            WriteProfileString(target, "Main", "Username", QByteArray(valueSize, 'v'), &error);
    }

    QVERIFY(!written);
    // The message names the path that was asked for, which in the folder rows is not the file that
    // was kept.
    QVERIFY2(error.contains(target), qPrintable(error));
    QCOMPARE(ReadAll(kept), old);
    QCOMPARE(QDir(dir_->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), entries);
}

// The same changes are made twice, once with a separate WriteProfileString call for each and once
// through a ProfileFile saved at the end; the two files must then match byte for byte.
void ProfileStringsTest::wholeFileIsWrittenOnceAsValueByValueWould()
{
    // Comments, another program's section, odd spacing and a line end that is LF only.
    const QByteArray old = "; kept as it is\n[Other]\nthing = 1\n\n[main]\n  USERNAME = bob\n"
                           "odd line\n[Telnet]\nPort=23\n";
    // Covers a key replaced under another spelling, a key added to a section, a value that needs
    // escaping, a new section, and a value equal to the one already there.
    const QList<QList<QByteArray>> writes = {{"Main", "Username", "alice"},
                                             {"Main", "Password", "p"},
                                             {"Telnet", "Greeting", "two\r\nlines"},
                                             {"New", "Key", "v"},
                                             {"Telnet", "Port", "23"}};
    const QString oneByOne = Path(QStringLiteral("one-by-one.ini"));
    WriteAll(oneByOne, old);
    for (const QList<QByteArray>& w : writes)
        QVERIFY(WriteProfileString(oneByOne, w[0], w[1], w[2]));

    WriteAll(Path(), old);
    // Made after the old content is on disk, since its changes are applied on top of that content.
    platform::ProfileFile file(Path());
    for (const QList<QByteArray>& w : writes)
        QVERIFY(file.Write(w[0], w[1], w[2]));
    // Nothing reaches the disk before Save; reads see the changes at once.
    QCOMPARE(ReadAll(Path()), old);
    // The names are given in other letter case and the value comes back with its real line break,
    // so unsaved changes follow the same rules as those read from a file.
    QCOMPARE(file.Read("TELNET", "greeting", Default), QByteArray("two\r\nlines"));
    QVERIFY(file.Save());
    QCOMPARE(ReadAll(Path()), ReadAll(oneByOne));

    // A save with nothing changed leaves the file alone: a replaced file has a new inode.
    const auto inode = [this] {
        // The word struct is needed because stat is also the name of the function called below.
        struct stat status {};
        return ::stat(QFile::encodeName(Path()).constData(), &status) == 0 ? status.st_ino
                                                                           : ino_t(0);
    };
    // Taken after the first save, so it belongs to the file that save produced.
    const ino_t before = inode();
    platform::ProfileFile again(Path());
    // "alice" is already stored, so Write succeeds but leaves nothing to save.
    QVERIFY(again.Write("Main", "Username", "alice"));
    QVERIFY(again.Save());
    QCOMPARE(inode(), before);
    // The counterpart: a real change must give a different inode, which also shows that the
    // comparison above is able to detect a replacement.
    QVERIFY(again.Write("Main", "Username", "carol"));
    QVERIFY(again.Save());
    QVERIFY(inode() != before);
}

ZARVO_TEST(ProfileStringsTest)
#include "tst_ProfileStrings.moc"
