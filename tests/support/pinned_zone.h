#pragma once
// Pins the device's time zone for one test (the conversions to and from local time read TZ)
// and gives back the zone it found when the test ends.
#include <QByteArray>

#include <ctime>
#include <optional>

#include <gtest/gtest.h>

namespace kvtest {

// The machine's zone is `zone` while this lives, then the one it found again.
class MachineZone {
public:
    explicit MachineZone(const char* zone) : m_zone(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~MachineZone()
    {
        if (m_zone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_zone);
        tzset();
    }
    MachineZone(const MachineZone&) = delete;
    MachineZone& operator=(const MachineZone&) = delete;

private:
    QByteArray m_zone;
};

class PinnedZoneTest : public ::testing::Test {
protected:
    explicit PinnedZoneTest(const char* zone = "Europe/Brussels") : m_wanted(zone) {}
    void SetUp() override { m_pinned.emplace(m_wanted.constData()); }
    void TearDown() override { m_pinned.reset(); }

private:
    QByteArray m_wanted;
    std::optional<MachineZone> m_pinned;
};

} // namespace kvtest
