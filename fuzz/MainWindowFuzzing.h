// What the fuzzers that drive a real main window share: the application they run in, their
// start-up and the leaks they do not report. Included by the one source file of each fuzzer.
#pragma once

#include <QApplication>
#include <QTemporaryDir>
#include <QtGlobal>

namespace fuzzing {

// Made on first use and never destroyed: the window must not outlive the application at exit,
// and neither needs to be torn down for the fuzzer to end.
inline QApplication& Application(const char* name)
{
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(name), nullptr};
    static auto* app = new QApplication(argc, argv);
    return *app;
}

} // namespace fuzzing

// The font library keeps caches it never frees; anything else that leaks is a finding.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The data-protection key goes to a folder of its own, never the user's.
    static QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
    return 0;
}
