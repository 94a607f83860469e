// Runs every registered test class; the exit code is the number of failed classes.
#include "TestRegistry.h"

#include <QApplication>
#include <QTest>
#include <cstdio>

namespace zarvo::test {
std::vector<Entry>& Registry()
{
    static std::vector<Entry> entries;
    return entries;
}
} // namespace zarvo::test

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);

    // "-only Name" runs one class; every other argument goes to Qt Test.
    QStringList args = app.arguments();
    QString only;
    int at = args.indexOf("-only");
    if (at >= 0 && at + 1 < args.size()) {
        only = args[at + 1];
        args.remove(at, 2);
    }

    int failedClasses = 0;
    for (const auto& entry : zarvo::test::Registry()) {
        if (!only.isEmpty() && only != QLatin1String(entry.name))
            continue;
        auto object = entry.make();
        if (QTest::qExec(object.get(), args) != 0)
            ++failedClasses;
    }
    std::printf("%d test classes failed\n", failedClasses);
    return failedClasses;
}
