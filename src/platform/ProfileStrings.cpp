// Reads and rewrites single values of a Windows-style INI file without disturbing its other lines.
#include "platform/ProfileStrings.h"

#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace platform {

namespace {

// The platform compares section and key names without regard to ASCII letter case only.
bool EqualsIgnoringCase(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

enum class LineKind { Other, Section, Key };

// One line of the file as offsets into the whole text, so untouched lines are copied as bytes.
struct Line {
    qsizetype start = 0;
    qsizetype contentEnd = 0; // before the CR of a CR LF ending
    qsizetype end = 0;        // at the LF, or at the end of the file for a last line without one
    LineKind kind = LineKind::Other;
    QByteArrayView name;
    QByteArrayView value;
    qsizetype nameStart = 0; // where the key's name begins, after any indentation
};

// Walks the file line by line; garbage lines come out as LineKind::Other.
class LineReader {
public:
    explicit LineReader(const QByteArray& data) : data_(data) {}

    bool Next(Line& line)
    {
        if (pos_ >= data_.size())
            return false;
        const QByteArrayView all(data_);
        qsizetype end = all.indexOf('\n', pos_);
        if (end < 0)
            end = all.size();
        line = Line();
        line.start = pos_;
        line.end = end;
        line.contentEnd = (end > pos_ && all[end - 1] == '\r') ? end - 1 : end;
        pos_ = end + 1;
        Classify(all, line);
        return true;
    }

private:
    static void Classify(QByteArrayView all, Line& line)
    {
        QByteArrayView raw = all.sliced(line.start, line.contentEnd - line.start);
        // A file saved by an editor that marks UTF-8 still has its first section.
        if (line.start == 0 && raw.startsWith("\xEF\xBB\xBF"))
            raw = raw.sliced(3);
        const QByteArrayView text = raw.trimmed();
        if (text.isEmpty())
            return;
        if (text.front() == '[') {
            const qsizetype close = text.lastIndexOf(']');
            if (close > 0) {
                line.kind = LineKind::Section;
                line.name = text.sliced(1, close - 1).trimmed();
                return;
            }
        }
        const qsizetype eq = text.indexOf('=');
        if (eq < 0)
            return;
        line.kind = LineKind::Key;
        line.name = text.first(eq).trimmed();
        line.value = text.sliced(eq + 1).trimmed();
        line.nameStart = line.start + (text.data() - raw.data());
    }

    const QByteArray& data_;
    qsizetype pos_ = 0;
};

// A new line follows the file's own convention; a new file gets the Windows one.
QByteArray LineEnding(const QByteArray& data)
{
    const qsizetype lf = data.indexOf('\n');
    if (lf > 0 && data[lf - 1] == '\r')
        return "\r\n";
    if (lf >= 0)
        return "\n";
    return "\r\n";
}

QString Describe(const QString& path, const QString& reason)
{
    return QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), reason);
}

bool Fail(QString* error, const QString& path, const QString& reason)
{
    if (error)
        *error = Describe(path, reason);
    return false;
}

// A value never adds a line to the file: one holding a line break is written as the marker
// followed by the value with backslash, CR and LF escaped as \\, \r and \n. Every other value is
// written as it is, so files without the marker read as they always did, backslashes and all.
// A value that itself begins with the marker is escaped too, so it reads back as written.
constexpr QByteArrayView LinesMarker = "{lines}";

bool NeedsEscaping(QByteArrayView value)
{
    return value.contains('\r') || value.contains('\n') || value.startsWith(LinesMarker);
}

QByteArray Escaped(QByteArrayView value)
{
    QByteArray out = LinesMarker.toByteArray();
    out.reserve(out.size() + value.size() * 2);
    for (const char c : value) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The stored text as the value it stands for. Only a well-formed escaped text that stands for
// a value the writer would have escaped is decoded; anything else, such as a hand-written value
// that merely begins with the marker, is taken as it is.
QByteArray Unescaped(QByteArrayView stored)
{
    if (!stored.startsWith(LinesMarker))
        return stored.toByteArray();
    QByteArray value;
    value.reserve(stored.size());
    for (qsizetype i = LinesMarker.size(); i < stored.size(); ++i) {
        const char c = stored[i];
        if (c != '\\') {
            value += c;
            continue;
        }
        const char next = ++i < stored.size() ? stored[i] : '\0';
        if (next == '\\')
            value += '\\';
        else if (next == 'r')
            value += '\r';
        else if (next == 'n')
            value += '\n';
        else
            return stored.toByteArray();
    }
    return NeedsEscaping(value) ? value : stored.toByteArray();
}

bool HasLineBreak(QByteArrayView name)
{
    return name.contains('\r') || name.contains('\n');
}

QByteArray Replaced(const QByteArray& data, const QByteArray& section, const QByteArray& key,
                    const QByteArray& value)
{
    const QByteArray eol = LineEnding(data);
    LineReader reader(data);
    Line line;
    bool inTarget = false;
    bool sectionSeen = false;
    Line lastOfSection; // the header, then each key line of the first matching section
    while (reader.Next(line)) {
        if (line.kind == LineKind::Section) {
            if (sectionSeen)
                break; // only the first matching section is written to
            inTarget = EqualsIgnoringCase(line.name, section);
            if (inTarget) {
                sectionSeen = true;
                lastOfSection = line;
            }
            continue;
        }
        if (!inTarget || line.kind != LineKind::Key)
            continue;
        if (EqualsIgnoringCase(line.name, key)) {
            // Keep the file's spelling and indentation of the key, and the line's ending.
            QByteArray out = data.left(line.nameStart);
            out += line.name;
            out += '=';
            out += value;
            out += data.mid(line.contentEnd);
            return out;
        }
        lastOfSection = line;
    }

    const QByteArray keyLine = key + '=' + value;
    if (sectionSeen) {
        if (lastOfSection.end < data.size()) {
            QByteArray out = data.left(lastOfSection.end + 1);
            out += keyLine + eol;
            out += data.mid(lastOfSection.end + 1);
            return out;
        }
        return data + eol + keyLine + eol;
    }

    QByteArray out = data;
    if (!out.isEmpty() && !out.endsWith('\n'))
        out += eol;
    out += '[' + section + ']' + eol + keyLine + eol;
    return out;
}

} // namespace

QByteArray ReadProfileString(const QString& path, const QByteArray& section, const QByteArray& key,
                             const QByteArray& def)
{
    return ProfileFile(path).Read(section, key, def);
}

bool WriteProfileString(const QString& path, const QByteArray& section, const QByteArray& key,
                        const QByteArray& value, QString* error)
{
    ProfileFile file(path);
    return file.Write(section, key, value, error) && file.Save(error);
}

ProfileFile::ProfileFile(const QString& path) : path_(path)
{
    const QFileInfo info(path);
    if (info.isDir()) {
        readError_ = QStringLiteral("the path is a folder");
        return;
    }
    if (!info.exists())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        readError_ = file.errorString();
        return;
    }
    data_ = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        readError_ = file.errorString();
        data_.clear();
    }
}

QByteArray ProfileFile::Read(const QByteArray& section, const QByteArray& key,
                             const QByteArray& def) const
{
    LineReader reader(data_);
    Line line;
    bool inTarget = false;
    while (reader.Next(line)) {
        if (line.kind == LineKind::Section)
            inTarget = EqualsIgnoringCase(line.name, section);
        else if (inTarget && line.kind == LineKind::Key && EqualsIgnoringCase(line.name, key))
            return Unescaped(line.value);
    }
    return def;
}

bool ProfileFile::Write(const QByteArray& section, const QByteArray& key, const QByteArray& value,
                        QString* error)
{
    // A name cannot be escaped: it is refused before it could break the file.
    if (HasLineBreak(section) || HasLineBreak(key))
        return Fail(error, path_, QStringLiteral("a section or key name holds a line break"));
    const QByteArray out =
        Replaced(data_, section, key, NeedsEscaping(value) ? Escaped(value) : value);
    if (out != data_) {
        data_ = out;
        changed_ = true;
    }
    return true;
}

bool ProfileFile::Save(QString* error)
{
    if (!readError_.isEmpty())
        return Fail(error, path_, readError_);
    // A file that is not there yet is made even when nothing in it changed.
    if (!changed_ && QFileInfo::exists(path_))
        return true;
    QSaveFile file(path_);
    // Unbuffered, so a short write (a full disk, a size limit) shows in write() itself: a
    // buffered save file can report success at commit with the tail missing.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return Fail(error, path_, file.errorString());
    if (file.write(data_) != data_.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return Fail(error, path_, reason);
    }
    if (!file.commit())
        return Fail(error, path_, file.errorString());
    changed_ = false;
    return true;
}

} // namespace platform
