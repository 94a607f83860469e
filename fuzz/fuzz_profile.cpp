// Fuzzes the INI profile strings with arbitrary file contents and values: after writing one key,
// that key reads back as written, every other key reads as it did before, and the value added no
// line of its own.
#include "platform/ProfileStrings.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void Require(bool holds, const char* what)
{
    if (holds)
        return;
    std::fprintf(stderr, "profile invariant broken: %s\n", what);
    std::abort();
}

struct Entry {
    const char* section;
    const char* key;
};
// Names as Config.ini has them, one with a blank inside.
constexpr std::array<Entry, 4> Entries = {{
    {"Main", "Username"},
    {"CDKeys", "LoD Key"},
    {"ZEPH", "Host"},
    {"Telnet", "Password"},
}};

const QByteArray Missing = QByteArrayLiteral("\x01missing");

// The same name in another letter case: lookups must not care.
QByteArray Recased(const char* name, size_t pattern)
{
    QByteArray out(name);
    for (qsizetype i = 0; i < out.size(); ++i) {
        if ((pattern >> (i % 16)) & 1)
            out[i] = char(out[i] >= 'a' && out[i] <= 'z'   ? out[i] - 'a' + 'A'
                          : out[i] >= 'A' && out[i] <= 'Z' ? out[i] - 'A' + 'a'
                                                           : out[i]);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir folder;
    Require(folder.isValid(), "no temporary folder");
    const QString path = folder.filePath(QStringLiteral("Config.ini"));
    {
        QFile file(path);
        Require(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write the input");
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }

    std::array<QByteArray, Entries.size()> before;
    for (size_t i = 0; i < Entries.size(); ++i)
        before[i] = platform::ReadProfileString(path, Entries[i].section, Entries[i].key, Missing);

    // Which key is written and how its names are spelt follow from the input, so the fuzzer
    // reaches every pairing of file and key.
    const size_t written = size % Entries.size();
    // The value is the input's tail: any bytes, line breaks, backslashes and markers included,
    // but no blanks at its ends, which no value keeps.
    const size_t tail = size < 48 ? size : 48;
    const QByteArray value =
        QByteArray(reinterpret_cast<const char*>(data) + size - tail, qsizetype(tail)).trimmed();
    const Entry& target = Entries[written];
    QString error;
    Require(platform::WriteProfileString(path, Recased(target.section, size / 4),
                                         Recased(target.key, size / 7), value, &error),
            "the write failed");

    // At most a new section line, the key line, and an ending for a last line without one.
    QFile after(path);
    Require(after.open(QIODevice::ReadOnly), "cannot read the written file");
    Require(after.readAll().count('\n') <= qsizetype(std::count(data, data + size, '\n')) + 3,
            "the value added lines to the file");

    for (size_t i = 0; i < Entries.size(); ++i) {
        const QByteArray now =
            platform::ReadProfileString(path, Entries[i].section, Entries[i].key, Missing);
        if (i == written)
            Require(now == value, "the written key does not read back as written");
        else
            Require(now == before[i], "writing one key changed another");
    }
    return 0;
}
