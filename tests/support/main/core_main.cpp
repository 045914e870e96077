// Test programs of headless folders run inside a QCoreApplication so that timers,
// network replies and coroutines have an event loop.
#include <QCoreApplication>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <ctime>

// The leak check of the sanitizer builds (absent elsewhere: the symbol is weak).
extern "C" void __lsan_do_leak_check() __attribute__((weak));

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Local-time readings depend on the zone: pin the one most users of the product live in.
    qputenv("TZ", "Europe/Brussels");
    tzset();
    QCoreApplication app(argc, argv);
    const int failed = RUN_ALL_TESTS();
    QThreadPool::globalInstance()->waitForDone();
    // The leaks are looked for now, while Qt's own threads (the D-Bus connection's, the pool's)
    // still run: at exit one of them may be ending as the check runs, and the thread data it
    // is giving back then reads as lost (a report in no code of ours, now and then under load).
    if (__lsan_do_leak_check)
        __lsan_do_leak_check();
    return failed;
}
