// Test programs of headless folders run inside a QCoreApplication so that timers,
// network replies and coroutines have an event loop.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include <ctime>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Local-time readings depend on the zone: pin the one most users of the product live in.
    qputenv("TZ", "Europe/Brussels");
    tzset();
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
