#include <gtest/gtest.h>

#include <limits>

#include "l10n/app_locale.h"
#include "util/formats.h"
#include "util/preferences.h"
#include "util/user_time.h"

using kv::UserTime;

namespace {

QDateTime utc(int y, int mo, int d, int h, int mi) { return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC); }

QString wallText(const QString& zone, const QDateTime& t)
{
    return UserTime::wallIn(zone, t).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

class UserTimeTest : public ::testing::Test {
protected:
    void TearDown() override { kv::AppLocale::instance().code.set(QStringLiteral("fr")); }
};

TEST_F(UserTimeTest, SummerTimeBoundaries)
{
    struct C {
        const char* zone;
        QDateTime at;
        const char* wall;
    } cases[] = {
        {"Europe/Brussels", utc(2024, 3, 31, 0, 59), "2024-03-31 01:59"},
        {"Europe/Brussels", utc(2024, 3, 31, 1, 0), "2024-03-31 03:00"},
        {"Europe/Brussels", utc(2024, 10, 27, 0, 59), "2024-10-27 02:59"},
        {"Europe/Brussels", utc(2024, 10, 27, 1, 0), "2024-10-27 02:00"},
        {"Europe/London", utc(2025, 3, 30, 1, 0), "2025-03-30 02:00"}, // last Sunday of March 2025
        {"America/New_York", utc(2024, 3, 10, 6, 59), "2024-03-10 01:59"},
        {"America/New_York", utc(2024, 3, 10, 7, 0), "2024-03-10 03:00"},
        {"America/New_York", utc(2024, 11, 3, 5, 59), "2024-11-03 01:59"},
        {"America/New_York", utc(2024, 11, 3, 6, 0), "2024-11-03 01:00"},
        {"America/Los_Angeles", utc(2024, 3, 10, 10, 0), "2024-03-10 03:00"},
        {"Australia/Sydney", utc(2024, 1, 15, 20, 0), "2024-01-16 06:00"},
        {"Australia/Sydney", utc(2024, 7, 15, 20, 0), "2024-07-16 06:00"},
        {"Asia/Kolkata", utc(2024, 7, 1, 0, 0), "2024-07-01 05:30"},
        {"Europe/Moscow", utc(2024, 7, 1, 0, 0), "2024-07-01 03:00"},
        {"Not/AZone", utc(2024, 7, 1, 0, 0), "2024-07-01 02:00"}, // read as Brussels
    };
    for (const auto& c : cases)
        EXPECT_EQ(wallText(QString::fromLatin1(c.zone), c.at), QString::fromLatin1(c.wall)) << c.zone << " " << c.wall;
}

// From wall time back to the instant: the skipped spring hour moves forward by the gap, the
// repeated autumn hour takes its first (summer-time) pass, and every other time goes back
// where wallIn() would bring it.
TEST_F(UserTimeTest, InstantOfAWallTimeAroundTheClockChanges)
{
    struct C {
        const char* zone;
        QDate day;
        int minute;
        QDateTime instant;
    } cases[] = {
        {"Europe/Brussels", QDate(2025, 3, 30), 1 * 60 + 59, utc(2025, 3, 30, 0, 59)},
        {"Europe/Brussels", QDate(2025, 3, 30), 2 * 60, utc(2025, 3, 30, 1, 0)},       // shows 03:00
        {"Europe/Brussels", QDate(2025, 3, 30), 2 * 60 + 30, utc(2025, 3, 30, 1, 30)}, // shows 03:30
        {"Europe/Brussels", QDate(2025, 3, 30), 3 * 60, utc(2025, 3, 30, 1, 0)},
        {"Europe/Brussels", QDate(2025, 3, 30), 10 * 60, utc(2025, 3, 30, 8, 0)},
        {"Europe/Brussels", QDate(2025, 10, 26), 1 * 60 + 59, utc(2025, 10, 25, 23, 59)},
        {"Europe/Brussels", QDate(2025, 10, 26), 2 * 60 + 30, utc(2025, 10, 26, 0, 30)}, // first pass
        {"Europe/Brussels", QDate(2025, 10, 26), 3 * 60, utc(2025, 10, 26, 2, 0)},
        {"Europe/Brussels", QDate(2025, 10, 26), 23 * 60, utc(2025, 10, 26, 22, 0)},
        {"Europe/London", QDate(2025, 3, 30), 1 * 60 + 30, utc(2025, 3, 30, 1, 30)}, // skipped: 02:30
        {"America/New_York", QDate(2024, 11, 3), 1 * 60 + 30, utc(2024, 11, 3, 5, 30)},
        {"Asia/Kolkata", QDate(2024, 7, 1), 0, utc(2024, 6, 30, 18, 30)},
        {"Australia/Sydney", QDate(2024, 1, 16), 6 * 60, utc(2024, 1, 15, 20, 0)},
    };
    for (const auto& c : cases) {
        const QString zone = QString::fromLatin1(c.zone);
        EXPECT_EQ(UserTime::instantIn(zone, c.day, c.minute), c.instant) << c.zone << " " << c.minute;
    }
    // Outside the changes the two directions undo each other, minute by minute over both days.
    for (const QDate day : {QDate(2025, 3, 30), QDate(2025, 10, 26)})
        for (int minute = 0; minute < 1440; minute += 15) {
            if (day.month() == 3 && minute >= 120 && minute < 180)
                continue; // never shown on the clocks
            const QDateTime wall =
                UserTime::wallIn(UserTime::defaultZone(), UserTime::instantIn(UserTime::defaultZone(), day, minute));
            EXPECT_EQ(wall.date(), day);
            EXPECT_EQ(wall.time().hour() * 60 + wall.time().minute(), minute);
        }
}

TEST_F(UserTimeTest, WallTreatsLocalInstantsAsTheSameMoment)
{
    const QDateTime instant = utc(2024, 6, 1, 12, 0);
    EXPECT_EQ(UserTime::wallIn(QStringLiteral("UTC"), instant.toLocalTime()),
              UserTime::wallIn(QStringLiteral("UTC"), instant));
}

TEST_F(UserTimeTest, UnknownNamesFallBackAndRememberStoresTheFallback)
{
    kv::Preferences prefs{QString()};
    UserTime time;
    time.setPreferences(&prefs);
    EXPECT_EQ(time.configure(QStringLiteral("Mars/Olympus")), QStringLiteral("Europe/Brussels"));
    EXPECT_EQ(time.configure(std::nullopt), QStringLiteral("Europe/Brussels"));
    EXPECT_EQ(time.configure(QStringLiteral("Asia/Tokyo")), QStringLiteral("Asia/Tokyo"));
    EXPECT_FALSE(prefs.string(QStringLiteral("kestravon.user_timezone"))) << "configure stores nothing";

    time.remember(QStringLiteral("Mars/Olympus"));
    EXPECT_EQ(prefs.string(QStringLiteral("kestravon.user_timezone")), QStringLiteral("Europe/Brussels"));
    time.remember(QStringLiteral("America/Chicago"));
    time.configure(std::nullopt);
    time.restore();
    EXPECT_EQ(time.zone.value(), QStringLiteral("America/Chicago"));
}

TEST_F(UserTimeTest, AvailableIsSortedByCodeUnit)
{
    const auto& names = UserTime::available();
    ASSERT_EQ(names.size(), 45);
    EXPECT_EQ(names.front(), QStringLiteral("Africa/Abidjan"));
    EXPECT_EQ(names.back(), QStringLiteral("UTC"));
}

TEST_F(UserTimeTest, DateTimeFormatShowsTheUsersDateWhileDateFormatKeepsItsOwn)
{
    const QString brussels = QStringLiteral("Europe/Brussels");
    kv::AppLocale::instance().code.set(QStringLiteral("fr"));
    const QDateTime nearMidnight = utc(2024, 12, 31, 23, 30);
    EXPECT_EQ(kv::dateTimeFormat(brussels).format(nearMidnight), QStringLiteral("01/01/2025 00:30"));
    EXPECT_EQ(kv::timeFormat(brussels).format(nearMidnight), QStringLiteral("00:30"));
    EXPECT_EQ(kv::timeFormat(QStringLiteral("UTC")).format(nearMidnight), QStringLiteral("23:30"));
    EXPECT_EQ(kv::dateFormat().format(nearMidnight), QStringLiteral("31/12/2024"));
    EXPECT_EQ(kv::isoDateFormat().format(QDate(2024, 3, 5)), QStringLiteral("2024-03-05"));
    kv::AppLocale::instance().code.set(QStringLiteral("nl"));
    EXPECT_EQ(kv::dateFormat().format(QDate(2024, 3, 5)), QStringLiteral("05-03-2024"));
    kv::AppLocale::instance().code.set(QStringLiteral("de"));
    EXPECT_EQ(kv::dateFormat().format(QDate(2024, 3, 5)), QStringLiteral("05.03.2024"));
}

TEST(FormatAmount, FollowsTheNumberStyle)
{
    using kv::NumberFormatStyle;
    const QLocale be(QStringLiteral("fr_BE"));
    const QString beText = QStringLiteral("1") + be.groupSeparator() + QStringLiteral("234,50");
    EXPECT_EQ(kv::formatAmount(kv::Decimal::fromUnits(12345, 1), NumberFormatStyle::belgian, QStringLiteral("en")),
              beText);
    EXPECT_EQ(kv::formatAmount(QVariant(1234.5), NumberFormatStyle::anglo, QStringLiteral("fr")),
              QStringLiteral("1,234.50"));
    EXPECT_EQ(
        kv::formatAmount(QVariant(QStringLiteral("1234567.891")), NumberFormatStyle::continental, QStringLiteral("fr")),
        QStringLiteral("1.234.567,89"));
    EXPECT_EQ(kv::formatAmount(QVariant(-0.005), NumberFormatStyle::anglo, QStringLiteral("fr")),
              QStringLiteral("-0.01"));
    EXPECT_EQ(kv::formatAmount(QVariant(-999.999), NumberFormatStyle::anglo, QStringLiteral("fr")),
              QStringLiteral("-1,000.00"));
    // Unreadable input is the zero amount of the locale; zero can be blanked.
    EXPECT_EQ(kv::formatAmount(QVariant(QStringLiteral("abc")), NumberFormatStyle::belgian, QStringLiteral("fr")),
              QStringLiteral("0,00"));
    EXPECT_EQ(kv::formatAmount(QVariant(), NumberFormatStyle::anglo, QStringLiteral("fr")), QStringLiteral("0.00"));
    EXPECT_EQ(kv::formatAmount(QVariant(QStringLiteral("0.00")), NumberFormatStyle::anglo, QStringLiteral("fr"), true),
              QString());
    // The language style follows the interface language's tag.
    EXPECT_EQ(kv::formatAmount(kv::Decimal(1234), NumberFormatStyle::language, QStringLiteral("en")),
              QStringLiteral("1,234.00"));
    EXPECT_EQ(kv::amountLocaleTag(NumberFormatStyle::language, QStringLiteral("nl")), QStringLiteral("nl_BE"));
}

TEST(FormatAmount, WritesTheDigitsOfEveryMagnitude)
{
    // One format kept for many amounts writes what formatAmount writes: groups at each third
    // digit, the cent rounded half away from zero, no minus on what rounds to zero, and the
    // type's two ends written whole.
    const kv::AmountFormat anglo(kv::NumberFormatStyle::anglo, QStringLiteral("fr"));
    const struct {
        std::int64_t micros;
        const char* text;
    } cases[] = {
        {0, "0.00"},
        {-4'999, "0.00"},
        {-5'000, "-0.01"},
        {100'000'000, "100.00"},
        {999'999'994'999, "999,999.99"},
        {999'999'995'000, "1,000,000.00"},
        {-1'234'567'000, "-1,234.57"},
        {std::numeric_limits<std::int64_t>::max(), "9,223,372,036,854.78"},
        {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854.78"},
    };
    for (const auto& c : cases) {
        const kv::Decimal value = kv::Decimal::fromMicros(c.micros);
        EXPECT_EQ(anglo(value), QString::fromLatin1(c.text)) << c.micros;
        EXPECT_EQ(kv::formatAmount(value, kv::NumberFormatStyle::anglo, QStringLiteral("fr")), anglo(value));
    }
    EXPECT_EQ(anglo(kv::Decimal(), true), QString());
}

TEST(FormatAmount, WritesTheTypesEndsWithoutThrowing)
{
    using kv::NumberFormatStyle;
    // Rounding these to the cent passes the type's range; the text must still come out.
    const auto big = kv::Decimal::fromMicros(std::numeric_limits<std::int64_t>::max());
    const auto small = kv::Decimal::fromMicros(std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(kv::formatAmount(big, NumberFormatStyle::anglo, QStringLiteral("fr")),
              QStringLiteral("9,223,372,036,854.78"));
    EXPECT_EQ(kv::formatAmount(small, NumberFormatStyle::anglo, QStringLiteral("fr")),
              QStringLiteral("-9,223,372,036,854.78"));
    EXPECT_EQ(kv::formatAmount(QVariant(QStringLiteral("9223372036854.775807")), NumberFormatStyle::anglo,
                               QStringLiteral("fr")),
              QStringLiteral("9,223,372,036,854.78"));
    EXPECT_EQ(big.toString(2), QStringLiteral("9223372036854.78"));
    EXPECT_EQ(small.toString(0), QStringLiteral("-9223372036855"));
}

} // namespace
