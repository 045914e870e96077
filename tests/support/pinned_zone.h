#pragma once
// Pins the device's time zone for one test (the conversions to and from local time read TZ)
// and gives back the zone it found when the test ends.
#include <QByteArray>

#include <ctime>

#include <gtest/gtest.h>

namespace kvtest {

class PinnedZoneTest : public ::testing::Test {
protected:
    explicit PinnedZoneTest(const char* zone = "Europe/Brussels") : m_wanted(zone) {}
    void SetUp() override
    {
        m_zone = qgetenv("TZ");
        qputenv("TZ", m_wanted);
        tzset();
    }
    void TearDown() override
    {
        if (m_zone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_zone);
        tzset();
    }

private:
    QByteArray m_wanted;
    QByteArray m_zone;
};

} // namespace kvtest
