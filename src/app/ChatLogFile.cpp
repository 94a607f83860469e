// Appends the chat log to a file a day, buffered, with the files readable by their owner only.
#include "app/ChatLogFile.h"

#include "app/frmMain.h"
#include "platform/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folders of path that do not exist yet, made one by one, each 0700 whatever the umask
// lets through for others.
bool MakeFolders(const QString& path, QString* failedPath, int* error)
{
    QStringList missing;
    for (QString at = path; !QFileInfo::exists(at);) {
        missing.prepend(at);
        const QString up = QFileInfo(at).path();
        if (up == at)
            break;
        at = up;
    }
    for (const QString& folder : std::as_const(missing)) {
        if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST) {
            *failedPath = folder;
            *error = errno;
            return false;
        }
    }
    return true;
}

// What each byte of the chat's code page becomes in the file, as UTF-8: control characters as
// their visible symbols (a tab stays), C1 controls as blanks. Made once, never changed.
const std::array<QByteArray, 256>& FileForms()
{
    static const std::array<QByteArray, 256> forms = [] {
        std::array<QByteArray, 256> made;
        for (int byte = 0; byte < 256; ++byte) {
            QString shown = platform::ToScreen(QByteArray(1, char(byte)));
            for (QChar& c : shown) {
                const char16_t u = c.unicode();
                if ((u < 0x20 && u != u'\t') || u == 0x7F)
                    c = QChar(u == 0x7F ? char16_t(0x2421) : char16_t(0x2400 + u));
                else if (u >= 0x80 && u < 0xA0)
                    c = QLatin1Char(' ');
            }
            made[byte] = shown.toUtf8();
        }
        return made;
    }();
    return forms;
}

bool WriteAll(int fd, const QByteArray& bytes, int* error)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written > 0) {
            done += written;
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else {
            *error = written < 0 ? errno : ENOSPC;
            return false;
        }
    }
    return true;
}

} // namespace

ChatLogFile::ChatLogFile(std::function<void(const QByteArray&)> failed)
    : onFailure_(std::move(failed))
{
    timer_.setSingleShot(true);
    timer_.setInterval(FlushDelayMs);
    connect(&timer_, &QTimer::timeout, this, &ChatLogFile::Flush);
}

ChatLogFile::~ChatLogFile()
{
    Flush();
}

void ChatLogFile::Configure(const QString& folder, const QByteArray& account)
{
    Flush();
    QString expanded = folder.trimmed();
    if (expanded == QLatin1String("~") || expanded.startsWith(QLatin1String("~/")))
        expanded = QDir::homePath() + expanded.mid(1);
    folder_ = expanded.isEmpty() ? QString() : QDir::cleanPath(QDir(expanded).absolutePath());
    account_ = account;
    failed_ = false;
}

void ChatLogFile::Append(const QDate& date, const QByteArray& stamp, const QList<ChatPiece>& pieces)
{
    if (!Active())
        return;
    // A new day writes what waits to the old day's file first.
    if (date != date_) {
        Flush();
        date_ = date;
        if (!Active())
            return;
    }
    pending_ += FileLine(stamp, pieces);
    if (pending_.size() >= FlushBytes)
        Flush();
    else if (!timer_.isActive())
        timer_.start();
}

void ChatLogFile::Flush()
{
    timer_.stop();
    if (pending_.isEmpty() || !Active())
        return;
    QString failedPath;
    int error = 0;
    const bool written = Write(&failedPath, &error);
    pending_.clear();
    if (written)
        return;
    failed_ = true;
    if (onFailure_)
        onFailure_("Chat log not saved: cannot write " + platform::FromScreen(failedPath) + " (" +
                   QByteArray(std::strerror(error)) + "). Logging stops until Setup is saved.");
}

bool ChatLogFile::Write(QString* failedPath, int* error)
{
    const QString path = PathFor(date_);
    if (!MakeFolders(QFileInfo(path).path(), failedPath, error))
        return false;
    *failedPath = path;
    // Append mode, so what is on disk stays whatever happens to this process; never through a
    // link put in the file's place.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        *error = errno;
        return false;
    }
    // A write cut short (a full disk) takes back what it wrote, so that no half line is left
    // for the next line to run on from.
    struct stat before {};
    const bool sized = ::fstat(fd, &before) == 0;
    const bool written = WriteAll(fd, pending_, error);
    if (!written && sized) {
        // Best effort: the failure that led here is the one reported.
        const int undone = ::ftruncate(fd, before.st_size);
        Q_UNUSED(undone);
    }
    if (::close(fd) != 0 && written) {
        *error = errno;
        return false;
    }
    return written;
}

QString ChatLogFile::PathFor(const QDate& date) const
{
    return folder_ + QLatin1Char('/') + AccountFolder(account_) + QLatin1Char('/') +
           date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log");
}

QByteArray ChatLogFile::FileLine(const QByteArray& stamp, const QList<ChatPiece>& pieces)
{
    const std::array<QByteArray, 256>& forms = FileForms();
    qsizetype size = stamp.size() + 1;
    for (const ChatPiece& piece : pieces)
        size += piece.text.size();
    QByteArray line;
    line.reserve(size + size / 4);
    // Runs of plain ASCII go as they are; every other byte by its form.
    const auto add = [&](const QByteArray& text) {
        qsizetype run = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const auto byte = quint8(text[i]);
            if (byte >= 0x20 && byte < 0x7F)
                continue;
            line.append(text.constData() + run, i - run);
            line += forms[byte];
            run = i + 1;
        }
        line.append(text.constData() + run, text.size() - run);
    };
    add(stamp);
    for (const ChatPiece& piece : pieces)
        add(piece.text);
    line += '\n';
    return line;
}

QString ChatLogFile::AccountFolder(const QByteArray& account)
{
    QString name = platform::ToScreen(account);
    for (QChar& c : name) {
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('_');
    }
    // "", "." and ".." would name the log folder itself or the one above it.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name.prepend(QLatin1Char('_'));
    return name;
}
