// Runs every registered test class; the exit code is the number of failed classes.
#include "TestRegistry.h"

#include <QApplication>
#include <QTest>
#include <array>
#include <csignal>
#include <cstdio>

namespace zarvo::test {
std::vector<Entry>& Registry()
{
    static std::vector<Entry> entries;
    return entries;
}
} // namespace zarvo::test

namespace {

// Qt Test's crash handler prints a stack trace and then hands the signal to the handler that
// was there before it. Qt 6.4 leaves its handler in place after a test class where the one
// before was the default, so the next class's handler hands the signal to that one, which hands
// it back: a test killed in the second class or later printed its trace without end. Putting
// back what the process started with after each class keeps one trace per signal.
class SignalDispositions {
public:
    SignalDispositions()
    {
        for (std::size_t i = 0; i < Signals.size(); ++i)
            sigaction(Signals[i], nullptr, &saved_[i]);
    }
    void Restore() const
    {
        for (std::size_t i = 0; i < Signals.size(); ++i)
            sigaction(Signals[i], &saved_[i], nullptr);
    }

private:
    static constexpr std::array Signals{SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP,
                                        SIGABRT, SIGBUS,  SIGFPE,  SIGSEGV, SIGPIPE,
                                        SIGTERM, SIGXCPU, SIGXFSZ, SIGSYS};
    std::array<struct sigaction, Signals.size()> saved_{};
};

} // namespace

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

    const SignalDispositions dispositions;
    int failedClasses = 0;
    for (const auto& entry : zarvo::test::Registry()) {
        if (!only.isEmpty() && only != QLatin1String(entry.name))
            continue;
        auto object = entry.make();
        if (QTest::qExec(object.get(), args) != 0)
            ++failedClasses;
        dispositions.Restore();
    }
    std::printf("%d test classes failed\n", failedClasses);
    return failedClasses;
}
