// Windows-style INI profile strings: one value read or written by section and key.
#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Reads one value; a missing file, section or key gives def. Section and key names are
// compared without regard to ASCII letter case; the value is everything after the first '='
// with surrounding blanks removed, and a value written with its line breaks escaped (see
// WriteProfileString) comes back with them.
QByteArray ReadProfileString(const QString& path, const QByteArray& section, const QByteArray& key,
                             const QByteArray& def);

// Writes one value, creating the file, section or key as needed and keeping every other line
// as it was. No value adds a line: one holding CR or LF (or beginning with "{lines}") is
// stored as "{lines}" and the value with \\, \r and \n for backslash, CR and LF; any other
// value is stored as it is. A section or key name holding CR or LF is refused. The file is
// replaced atomically. On failure returns false, leaves the old file whole and puts a
// description in *error when given.
bool WriteProfileString(const QString& path, const QByteArray& section, const QByteArray& key,
                        const QByteArray& value, QString* error = nullptr);

// A whole profile file held in memory, for reading or writing many values at once: it is read
// once when made and written once by Save, with the same rules as the two functions above.
class ProfileFile {
public:
    explicit ProfileFile(const QString& path);

    QByteArray Read(const QByteArray& section, const QByteArray& key, const QByteArray& def) const;
    // Changes the value in memory; false (with *error) for a name holding a line break.
    bool Write(const QByteArray& section, const QByteArray& key, const QByteArray& value,
               QString* error = nullptr);
    // Replaces the file atomically with what it holds now, unless nothing changed. A file that
    // could not be read whole is never replaced, as its other lines would be lost.
    bool Save(QString* error = nullptr);

private:
    QString path_;
    QByteArray data_;
    QString readError_; // why the file could not be read; empty when it could (or is missing)
    bool changed_ = false;
};

} // namespace platform
