// Test programs of interface folders need a QApplication (offscreen in CI).
#include <QApplication>
#include <gtest/gtest.h>

#include <ctime>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Local-time readings depend on the zone: pin the one most users of the product live in.
    qputenv("TZ", "Europe/Brussels");
    tzset();
    // Marks this process as the interface test runner: the keychain stays out of reach.
    qputenv("KESTRAVON_UI_TEST_RUNNER", "1");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
