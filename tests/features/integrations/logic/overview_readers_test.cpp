/*
 * Checks how loosely typed JSON from the service becomes numbers, lists, dates and job progress
 * without an error: a value that cannot be used gives zero, an empty result or its own text. The
 * last case drives the object that follows a running job. There, tick hands out a request, answer
 * gives its result back, and start moves on to another job, so the order of the calls is what is
 * tested.
 */
#include <gtest/gtest.h>

#include "features/integrations/logic/overview_readers.h"
#include "integration_fixture.h"

using namespace Qt::StringLiterals;
using namespace kv;
using namespace kv::integrations;

TEST(OverviewReaders, IntegersFromAnyValue)
{
    // Fractions are cut toward zero, so "-12.7" gives -12. A value outside 64 signed bits gives 0
    // and is not clamped; converting such a double directly would be undefined. The largest value
    // must come back exact, which a detour through double would break by rounding it up to 2^63.
    const std::pair<const char*, std::int64_t> cases[] = {
        {R"("7")", 7},   {"7", 7},           {"7.9", 7},         {R"("7.9")", 7}, {R"("7,9")", 0}, {"null", 0},
        {R"("")", 0},    {R"("-12.7")", -12}, {"true", 0},        {R"("word")", 0}, {"1e30", 0},
        {"-1e30", 0},    {R"("9223372036854775808")", 0},        {"18446744073709551615", 0},
        {"9223372036854775807", 9223372036854775807LL},          {"[]", 0},
    };
    for (const auto& [json, expected] : cases) {
        const Json value = Json::parse(json);
        EXPECT_EQ(integerOf(&value), expected) << json;
    }
    // A null pointer stands for an absent field and reads as zero, like a JSON null.
    EXPECT_EQ(integerOf(nullptr), 0);
    const Json text = "37.5";
    EXPECT_DOUBLE_EQ(realOf(&text), 37.5);
}

TEST(OverviewReaders, ListsKeepObjectsOnly)
{
    const Json mixed = Json::parse(R"([{"a":1}, 2, "x", {"b":2}, null])");
    EXPECT_EQ(objectsOf(&mixed).size(), 2u);
    const Json object = Json::parse(R"({"a":1})");
    // An object is not taken as a list of one, nor an array as a map: the wrong kind gives an
    // empty result.
    EXPECT_TRUE(objectsOf(&object).empty());
    EXPECT_TRUE(mapOf(&mixed).empty());
    EXPECT_EQ(mapOf(&object), object);
}

TEST(OverviewReaders, DatesShowTheirOwnDayAndInstantsTheUsersTime)
{
    const kvtest::InterfaceLanguage french(u"fr"_s);
    const QString brussels = u"Europe/Brussels"_s;
    const QString newYork = u"America/New_York"_s;
    struct Case {
        const char* json;
        QString date;
        QString inBrussels;
        QString inNewYork;
    };
    // 23:30 UTC is 00:30 the next day in Brussels (+1) and 18:30 the same day in New York (-5). A
    // date without a time is not moved and shows no hour. Text that is not a full date, even
    // "2025-3-4" without its zeros, comes back unchanged.
    const Case cases[] = {
        // Late in the evening in UTC: the date stays the one written, the time moves by zone.
        {R"("2025-03-04T23:30:00Z")", u"04/03/2025"_s, u"05/03/2025 00:30"_s, u"04/03/2025 18:30"_s},
        {R"("2025-03-04")", u"04/03/2025"_s, u"04/03/2025"_s, u"04/03/2025"_s},
        {R"("hier")", u"hier"_s, u"hier"_s, u"hier"_s},
        {R"("2025-3-4")", u"2025-3-4"_s, u"2025-3-4"_s, u"2025-3-4"_s},
        {R"("")", QString(), QString(), QString()},
        {"null", QString(), QString(), QString()},
    };
    for (const Case& c : cases) {
        const Json value = Json::parse(c.json);
        EXPECT_EQ(dateText(&value), c.date) << c.json;
        EXPECT_EQ(dateTimeText(&value, brussels), c.inBrussels) << c.json;
        EXPECT_EQ(dateTimeText(&value, newYork), c.inNewYork) << c.json;
    }
}

TEST(JobProgressReading, PercentClampedAndTheLastFiveLinesNewestFirst)
{
    const std::pair<const char*, int> percents[] = {{"140", 100}, {"-5", 0}, {R"("37.9")", 37}, {"null", 0}};
    // The value is pasted into the JSON as written, so a row can hold a number, a quoted text or
    // null.
    for (const auto& [pct, expected] : percents)
        EXPECT_EQ(readProgress(Json::parse(std::string(R"({"pct":)") + pct + "}")).percent, expected) << pct;

    Json log = Json::array();
    for (int i = 1; i <= 8; ++i)
        log.push_back({{"at", "10:0" + std::to_string(i)}, {"msg", "step " + std::to_string(i)},
                       {"status", i == 6 ? "warn" : "ok"}});
    log.push_back(42); // not an object: skipped
    // The log has eight usable lines and a stray number. The number must not take one of the five
    // places, or step 4 would be lost.
    const JobProgress progress = readProgress(Json{{"state", "running"}, {"log", log}});
    ASSERT_EQ(progress.lines.size(), 5u);
    EXPECT_EQ(progress.lines[0].text, u"10:08  step 8"_s);
    EXPECT_EQ(progress.lines[4].text, u"10:04  step 4"_s);
    // Step 6 carries the warning and, counted from the newest, stands at index 2 (8 - 6).
    EXPECT_TRUE(progress.lines[2].problem);
    EXPECT_FALSE(progress.lines[1].problem);
    EXPECT_FALSE(progress.ended());
    EXPECT_FALSE(readProgress(Json{{"state", "idle"}}).ended());
    EXPECT_TRUE(readProgress(Json{{"state", "error"}}).failed());
    // An answer that is no object is an empty progress: still running, at 0.
    EXPECT_FALSE(readProgress(Json::array()).ended());
}

TEST(JobProgressFollow, OneRequestAtATimeAndNoLateAnswerEndsANewerJob)
{
    ProgressFollow follow;
    EXPECT_FALSE(follow.tick()); // nothing followed yet
    const std::uint64_t first = follow.start();
    // What tick returns identifies the request and has to be given back to answer, which uses it
    // to tell whether the job is still the current one.
    const auto asked = follow.tick();
    ASSERT_TRUE(asked);
    EXPECT_FALSE(follow.tick()) << "a tick while a request is out asks nothing";

    // A new job starts while the first job's request is out: that request stays the one out.
    const std::uint64_t second = follow.start();
    EXPECT_NE(first, second);
    EXPECT_FALSE(follow.tick());
    // The answer is ignored but still frees the place for a request: without that, the next tick
    // would stay empty and the second job would never be followed.
    EXPECT_FALSE(follow.answer(*asked, readProgress(Json{{"state", "done"}})))
        << "the first job's answer must not end the second";
    EXPECT_TRUE(follow.following());

    const auto next = follow.tick();
    ASSERT_TRUE(next);
    EXPECT_TRUE(follow.answer(*next, readProgress(Json{{"state", "running"}, {"pct", 40}})));
    EXPECT_TRUE(follow.following());
    // A failed request shows nothing; the next tick asks again.
    const auto again = follow.tick();
    ASSERT_TRUE(again);
    // A missing answer also frees the place and leaves the job followed, so one failed request
    // does not stop the progress.
    EXPECT_FALSE(follow.answer(*again, std::nullopt));
    const auto last = follow.tick();
    ASSERT_TRUE(last);
    // The final state is still shown, as the true result says, and the following ends with it.
    EXPECT_TRUE(follow.answer(*last, readProgress(Json{{"state", "done"}})));
    EXPECT_FALSE(follow.following());
    EXPECT_FALSE(follow.tick()) << "an ended job is asked no more";
}
