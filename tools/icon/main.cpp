// Writes the program's icon as PNG files in the hicolor layout, for installation.
#include "app/frmAbout.h"

#include <QDir>
#include <QString>
#include <cstdio>

// zarvo-icon DIR NAME: writes DIR/<n>x<n>/apps/NAME.png for every size the program draws.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: zarvo-icon DIR NAME\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    const QString name = QString::fromLocal8Bit(argv[2]);
    for (const int size : frmAbout::ProgramIconSizes) {
        const QString folder = QStringLiteral("%1x%1/apps").arg(size);
        const QString file = root.filePath(folder + QLatin1Char('/') + name + ".png");
        if (!root.mkpath(folder) || !frmAbout::ProgramIconImage(size).save(file, "PNG")) {
            std::fprintf(stderr, "zarvo-icon: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
