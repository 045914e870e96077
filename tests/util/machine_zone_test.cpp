/*
 * Checks that readMachineZoneOnce keeps a TZ that is set and points an unset one at /etc/localtime
 * without changing the local zone. TZ belongs to the whole process, so a guard object restores it
 * when the test ends, also when it is skipped.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDateTime>
#include <QTimeZone>

#include <cstdlib>
#include <ctime>
#include <unistd.h>

#include "util/machine_zone.h"

using namespace kv;

namespace {

// Puts TZ back as the case found it.
class KeptZone {
public:
    // Whether TZ existed is kept apart from its value, because qgetenv gives an empty array both
    // for an unset and for an empty variable.
    KeptZone() : m_had(std::getenv("TZ") != nullptr), m_value(qgetenv("TZ")) {}
    ~KeptZone()
    {
        if (m_had)
            qputenv("TZ", m_value);
        else
            qunsetenv("TZ");
        // Makes the C library take up the restored value.
        tzset();
    }

private:
    bool m_had;
    QByteArray m_value;
};

TEST(MachineZone, AZoneTheUserSetIsKeptAndAnUnsetOneNamesTheMachinesOwnFile)
{
    KeptZone kept;
    // The empty string counts as set and must stay empty.
    for (const char* set : {"Europe/Brussels", ""}) {
        qputenv("TZ", set);
        readMachineZoneOnce();
        EXPECT_EQ(qgetenv("TZ"), QByteArray(set));
    }

    if (::access("/etc/localtime", R_OK) != 0)
        GTEST_SKIP() << "this machine has no /etc/localtime";
    qunsetenv("TZ");
    // Without this the values read next could still follow the empty TZ of the loop above.
    tzset();
    const QByteArray zoneBefore = QTimeZone::systemTimeZoneId();
    // In much of Europe the clocks change on this day, so its midnight has another offset than its
    // evening.
    const QDateTime dayBefore(QDate(2024, 3, 31), QTime(0, 0), Qt::LocalTime);
    readMachineZoneOnce();
    EXPECT_EQ(qgetenv("TZ"), QByteArray(":/etc/localtime"));
    // The same zone, by name and by what a local day is.
    EXPECT_EQ(QTimeZone::systemTimeZoneId(), zoneBefore);
    EXPECT_EQ(QDateTime(QDate(2024, 3, 31), QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch(),
              dayBefore.toMSecsSinceEpoch());
}

} // namespace
