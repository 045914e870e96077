/*
 * Fixes how loosely typed JSON values become integers, numbers, booleans, texts, dates, lists and
 * pages, for the tolerant readers that fall back and the strict ones that throw RecordReadError.
 * Most tests walk a table of inputs and expected results. Two others use seeded random input: one
 * compares the date parser with a regular expression of the same grammar, the other compares key
 * lookup with a plain find(). Dates are often compared through described(), which spells out wall
 * clock, zone kind and offset; its local cases expect the Brussels zone, except where a test sets
 * the zone itself.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTimeZone>

#include <cstdio>
#include <iterator>
#include <limits>
#include <random>
#include <string>

#include "json_text.h"
#include "models/json_read.h"
#include "models/paged_result.h"
#include "support/pinned_zone.h"

using namespace kv;
using namespace kv::json;

namespace {

struct IntCase {
    const char* json;
    std::int64_t expected;
};

// Integers and texts holding an integer are read, hexadecimal and outer blanks included; the rest
// gives 0. The JSON number 3.0 is a floating one and gives 0 despite being whole, and 2^64 - 1
// gives 0 instead of wrapping to -1.
TEST(JsonReadInt, ReadsIntegersAndIntegerTexts)
{
    const IntCase cases[] = {
        {"42", 42},
        {"\"42\"", 42},
        {"\" 42 \"", 42},
        {"\"0x1F\"", 31},
        {"\"-0x1F\"", -31},
        {"\"4.5\"", 0},
        {"3.0", 0},
        {"true", 0},
        {"null", 0},
        {"\"\"", 0},
        {"\"+7\"", 7},
        {"\"9223372036854775807\"", 9223372036854775807LL},
        {"\"9223372036854775808\"", 0},
        {"18446744073709551615", 0},
        {"[1]", 0},
    };
    for (const auto& c : cases) {
        const Json v = parse(c.json);
        EXPECT_EQ(int_(v), c.expected) << c.json;
    }
    // A null pointer stands for a missing key, which is what at() returns for one.
    EXPECT_EQ(int_(nullptr), 0);
    // The smallest value has a magnitude one above the largest, so a reader that parses the digits
    // first and then negates them would lose it. The same digits without the sign are 0 in the
    // table.
    EXPECT_EQ(int_(parse("\"-9223372036854775808\"")), std::numeric_limits<std::int64_t>::min());
}

// Differs from int_ in two ways: decimals and exponents are accepted and rounded, and what is no
// number gives nullopt, so callers can tell it from a real 0. Rounding to even would give 2 and -2
// for the halves. Finite values beyond 64 bits, such as 1e300, are refused too.
TEST(JsonReadInt, IntOrNullRoundsHalvesAwayFromZero)
{
    struct C {
        const char* json;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {"\"3.0\"", 3},
        {"2.5", 3},
        {"-2.5", -3},
        {"\"abc\"", std::nullopt},
        {"null", std::nullopt},
        {"7", 7},
        {"\"1e3\"", 1000},
        {"\"NaN\"", std::nullopt},
        {"\"Infinity\"", std::nullopt},
        {"1e300", std::nullopt},
        {"18446744073709551615", std::nullopt},
        {"\" 12 \"", 12},
    };
    for (const auto& c : cases)
        EXPECT_EQ(intOrNull_(parse(c.json)), c.expected) << c.json;
    EXPECT_EQ(intOrNull_(nullptr), std::nullopt);
}

// A JsonNumber remembers whether it was an integer or a floating number. What cannot be read
// becomes an integer zero, not a floating one.
TEST(JsonReadNum, KeepsTheKindOfNumber)
{
    EXPECT_EQ(num_(parse("\"12,5\"")), JsonNumber(std::int64_t(0)));
    // An exponent makes the number floating even when its value is whole.
    EXPECT_EQ(num_(parse("\"1e3\"")), JsonNumber(1000.0));
    EXPECT_TRUE(num_(parse("7")).isInteger());
    EXPECT_FALSE(num_(parse("3.0")).isInteger());
    EXPECT_EQ(num_(parse("\" 2.25 \"")), JsonNumber(2.25));
    EXPECT_EQ(num_(parse("\"0x10\"")), JsonNumber(std::int64_t(16)));
    EXPECT_EQ(num_(nullptr), JsonNumber(std::int64_t(0)));
    EXPECT_EQ(num_(parse("true")), JsonNumber(std::int64_t(0)));
    // The decimal comes out as the short text 0.1, not as the long binary expansion of the double.
    EXPECT_EQ(num_(parse("0.1")).toDecimal().toString(), QStringLiteral("0.1"));
    EXPECT_EQ(num_(parse("\"12\"")).toDecimal(), Decimal(12));
    // The one is widened before the shift, since shifting a 32-bit int by 62 is undefined. The
    // result still fits 64 bits, so it is the decimal that cannot hold it, and an empty decimal
    // comes back.
    EXPECT_EQ(JsonNumber(std::int64_t(1) << 62).toDecimal(), Decimal()); // beyond the decimal range
}

// A point needs a digit on at least one side and an exponent needs digits of its own. A comma, a
// second sign or trailing text refuses the whole text; no leading part is kept.
TEST(JsonReadNum, DecimalTextsInTheServicesFormOnly)
{
    struct C {
        const char* text;
        std::optional<double> expected;
    } cases[] = {
        {"1.", 1.0},       {".5", 0.5},          {"-.5", -0.5},        {"+1.5e3", 1500.0}, {"2E-2", 0.02},
        {" -3.25 ", -3.25}, {"1e+2", 100.0},     {"1e", std::nullopt}, {"e5", std::nullopt},
        {".", std::nullopt}, {"+", std::nullopt}, {"1.2.3", std::nullopt}, {"1.5e", std::nullopt},
        {"1.5e+", std::nullopt}, {"--1.5", std::nullopt}, {"1,5", std::nullopt}, {"1.5 x", std::nullopt},
        // Digits of other scripts are not the service's.
        {"\u0663.5", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto n = parseNumber(QString::fromUtf8(c.text));
        // Refused texts end their round here, because the assertion below would abort the test on
        // an empty optional.
        if (!c.expected) {
            EXPECT_EQ(n, std::nullopt) << c.text;
            continue;
        }
        ASSERT_TRUE(n) << c.text;
        // Each accepted text in the table has a point or an exponent, so none may come back as an
        // integer, not even "1.".
        EXPECT_FALSE(n->isInteger()) << c.text;
        EXPECT_DOUBLE_EQ(n->toDouble(), *c.expected) << c.text;
    }
}

// The number one in any spelling and the exact lower-case word are true. Other numbers, other
// words, another case and lists are false, so 2 is not true here.
TEST(JsonReadBool, AcceptsOneAndTrueOnly)
{
    struct C {
        const char* json;
        bool expected;
    } cases[] = {
        {"\"true\"", true}, {"\"TRUE\"", false}, {"\"yes\"", false}, {"1", true},      {"1.0", true}, {"0", false},
        {"\"0\"", false},   {"\"1\"", true},     {"true", true},     {"false", false}, {"2", false},  {"[]", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bool_(parse(c.json)), c.expected) << c.json;
    // Both a missing value and a JSON null give way to the fallback.
    EXPECT_TRUE(bool_(nullptr, true));
    EXPECT_TRUE(bool_(parse("null"), true));
    EXPECT_FALSE(bool_(parse("\"no\""), true)); // the fallback is only for an absent value
}

// An empty text counts as absent, but blanks are kept untrimmed. Numbers and booleans give their
// JSON spelling, so 3.0 stays "3.0" and 0 is a text, not an absence. Lists and objects have no
// text.
TEST(JsonReadText, StrOrNullGivesTheServicesText)
{
    EXPECT_EQ(strOrNull_(parse("\"\"")), std::nullopt);
    EXPECT_EQ(strOrNull_(parse("\"  \"")), QStringLiteral("  "));
    EXPECT_EQ(strOrNull_(parse("[\"a\"]")), std::nullopt);
    EXPECT_EQ(strOrNull_(parse("{}")), std::nullopt);
    EXPECT_EQ(strOrNull_(parse("0")), QStringLiteral("0"));
    EXPECT_EQ(strOrNull_(parse("12")), QStringLiteral("12"));
    EXPECT_EQ(strOrNull_(parse("3.0")), QStringLiteral("3.0"));
    EXPECT_EQ(strOrNull_(parse("0.1")), QStringLiteral("0.1"));
    EXPECT_EQ(strOrNull_(parse("true")), QStringLiteral("true"));
}

TEST(JsonReadDate, ParsesIsoDatesWithAndWithoutZone)
{
    const auto localMidnight = dateOrNull_(parse("\"2024-03-31\""));
    ASSERT_TRUE(localMidnight);
    // The kind of time is checked apart from the value, since QDateTime equality compares moments
    // and would accept the same moment in another zone.
    EXPECT_EQ(localMidnight->timeSpec(), Qt::LocalTime);
    EXPECT_EQ(localMidnight->date(), QDate(2024, 3, 31));
    EXPECT_EQ(localMidnight->time(), QTime(0, 0));

    const auto utc = dateOrNull_(parse("\"2024-03-31T10:00:00Z\""));
    ASSERT_TRUE(utc);
    EXPECT_EQ(utc->timeSpec(), Qt::UTC);
    EXPECT_EQ(*utc, QDateTime(QDate(2024, 3, 31), QTime(10, 0), QTimeZone::utc()));

    const auto offset = dateOrNull_(parse("\"2024-03-31T10:00:00+02:00\""));
    ASSERT_TRUE(offset);
    // An offset is not kept: the moment is converted, so 10:00 at +02:00 is stored as 08:00 UTC.
    EXPECT_EQ(offset->timeSpec(), Qt::UTC);
    EXPECT_EQ(offset->toUTC().time(), QTime(8, 0));

    EXPECT_EQ(dateOrNull_(parse("\"\"")), std::nullopt);
    // Day-first dates are refused instead of being guessed at.
    EXPECT_EQ(dateOrNull_(parse("\"31/03/2024\"")), std::nullopt);
    EXPECT_EQ(dateOrNull_(nullptr), std::nullopt);
}

// Compact, spaced and expanded-year spellings are read, and parts out of range roll over: 30
// February 2023 is 2 March, and month 0 of 2024 is December 2023. A negative offset is added to
// reach UTC, so 08:15:30,5 at -0130 becomes 09:45:30.500.
TEST(JsonReadDate, AcceptsTheOtherIsoForms)
{
    struct C {
        const char* text;
        QDateTime expected;
    } cases[] = {
        {"20240331", QDateTime(QDate(2024, 3, 31), QTime(0, 0))},
        // 31 March 2024 is a daylight-saving day in Brussels: wall-clock times read as written.
        {"2024-03-31 08:15", QDateTime(QDate(2024, 3, 31), QTime(8, 15))},
        {"2024-03-31T081530", QDateTime(QDate(2024, 3, 31), QTime(8, 15, 30))},
        {"2024-03-31T08:15:30.1234567Z", QDateTime(QDate(2024, 3, 31), QTime(8, 15, 30, 123), QTimeZone::utc())},
        {"2024-03-31T08:15:30,5-0130", QDateTime(QDate(2024, 3, 31), QTime(9, 45, 30, 500), QTimeZone::utc())},
        {"2023-02-30", QDateTime(QDate(2023, 3, 2), QTime(0, 0))},
        {"2023-13-01", QDateTime(QDate(2024, 1, 1), QTime(0, 0))},
        {"2024-01-01T24:00:00Z", QDateTime(QDate(2024, 1, 2), QTime(0, 0), QTimeZone::utc())},
        {"+002024-01-01", QDateTime(QDate(2024, 1, 1), QTime(0, 0))},
        // The service's own form, read apart from the others, and the same form out of range.
        {"2024-03-31T08:15:30.250Z", QDateTime(QDate(2024, 3, 31), QTime(8, 15, 30, 250), QTimeZone::utc())},
        {"2024-03-31T00:15:00-01:30", QDateTime(QDate(2024, 3, 31), QTime(1, 45), QTimeZone::utc())},
        {"2024-03-31T00:15:00.000+01:00", QDateTime(QDate(2024, 3, 30), QTime(23, 15), QTimeZone::utc())},
        {"2023-02-29T10:00:00.000Z", QDateTime(QDate(2023, 3, 1), QTime(10, 0), QTimeZone::utc())},
        {"2024-01-01T23:60:00Z", QDateTime(QDate(2024, 1, 2), QTime(0, 0), QTimeZone::utc())},
        // Days and local times as documents and entries write them, and the same out of range.
        {"2024-02-29", QDateTime(QDate(2024, 2, 29), QTime(0, 0))},
        {"2024-03-31T08:15:30", QDateTime(QDate(2024, 3, 31), QTime(8, 15, 30))},
        {"2024-03-31T02:30:00", QDateTime(QDate(2024, 3, 31), QTime(2, 30))},
        {"2023-02-29", QDateTime(QDate(2023, 3, 1), QTime(0, 0))},
        {"2024-03-31T24:00:00", QDateTime(QDate(2024, 4, 1), QTime(0, 0))},
        {"2024-00-10", QDateTime(QDate(2023, 12, 10), QTime(0, 0))},
    };
    for (const auto& c : cases) {
        const auto d = parseIsoDate(QString::fromUtf8(c.text));
        // Guards the dereference on the next line.
        ASSERT_TRUE(d) << c.text;
        EXPECT_EQ(*d, c.expected) << c.text;
    }
    // Rolling over applies to values, not to shapes: parts with a missing digit, words, stray
    // letters and the year 0 are refused.
    for (const char* bad : {"2024-3-31", "2024-03-31T8:00", "yesterday", "2024-03-31Tnoon", "2024-03-31T10:00:00+2",
                            "2024-03-31T10:00:00.00xZ", "2024-03-31T10:00:00Zz", "0000-01-01",
                            "2024-03-31T08:15:3x", "2024-03-3a"})
        EXPECT_EQ(parseIsoDate(QString::fromUtf8(bad)), std::nullopt) << bad;
}

// Order is kept, numbers become text, and an object contributes its id or its name. Empty texts
// and objects with neither are dropped.
TEST(JsonReadLists, StringListDropsEmptyTexts)
{
    EXPECT_EQ(stringList_(parse(R"(["a", "", 3, {"id": 7}, {"name": "x"}, {}])")),
              (QStringList{QStringLiteral("a"), QStringLiteral("3"), QStringLiteral("7"), QStringLiteral("x")}));
    EXPECT_TRUE(stringList_(parse(R"({"a": 1})")).isEmpty());
    // A null entry is not dropped: it becomes the text "null".
    EXPECT_EQ(stringList_(parse("[null]")), QStringList{QStringLiteral("null")});
}

// The label is used for an unknown language and also for a known one whose translation is absent
// or empty; nl holds an empty text and en holds nothing, to cover both. Codes match in lower case
// only, so "FR" gets the label.
TEST(JsonReadLabels, LocalizedFallsBackToTheDefault)
{
    const auto fr = std::optional<QString>(QStringLiteral("Banque"));
    const auto nl = std::optional<QString>(QString());
    const auto de = std::optional<QString>(QStringLiteral("Bank (de)"));
    const std::optional<QString> en;
    const QString label = QStringLiteral("Bank");
    EXPECT_EQ(localized_(QStringLiteral("it"), label, fr, nl, de, en), label);
    EXPECT_EQ(localized_(QStringLiteral("nl"), label, fr, nl, de, en), label);
    EXPECT_EQ(localized_(QStringLiteral("fr"), label, fr, nl, de, en), QStringLiteral("Banque"));
    EXPECT_EQ(localized_(QStringLiteral("de"), label, fr, nl, de, en), QStringLiteral("Bank (de)"));
    EXPECT_EQ(localized_(QStringLiteral("en"), label, fr, nl, de, en), label);
    EXPECT_EQ(localized_(QStringLiteral("FR"), label, fr, nl, de, en), label);
}

// A bare text serves as code and label at once. In an object the parts stay apart, so a missing
// label is left absent and not filled from the code.
TEST(JsonReadStatus, LookupStatusAndActiveFlag)
{
    const auto plain = lookupStatus_(parse("\"active\""));
    EXPECT_EQ(plain.code, QStringLiteral("active"));
    EXPECT_EQ(plain.label, QStringLiteral("active"));
    EXPECT_EQ(plain.active, std::nullopt);

    const auto obj = lookupStatus_(parse(R"({"code": "ST", "active": 0})"));
    EXPECT_EQ(obj.code, QStringLiteral("ST"));
    EXPECT_EQ(obj.label, std::nullopt);
    EXPECT_EQ(obj.active, false);

    // A sent flag decides by itself: false wins over the text "active". Without a flag, a missing
    // or empty text counts as active, and "stopped" does not.
    EXPECT_TRUE(statusActive_(std::nullopt, std::nullopt));
    EXPECT_TRUE(statusActive_(std::nullopt, QStringLiteral("Actief")));
    EXPECT_FALSE(statusActive_(std::nullopt, QStringLiteral("stopped")));
    EXPECT_FALSE(statusActive_(false, QStringLiteral("active")));
    EXPECT_TRUE(statusActive_(std::nullopt, QString()));
}

// Separates a missing key, which gives a default or nothing, from a value of the wrong kind, which
// most strict readers answer by throwing. textForm is the reader that accepts a number as text.
TEST(JsonReadRules, StrictRulesFailTheReadOnAWrongKind)
{
    const Json obj = parse(R"({"t": "x", "n": 5, "d": "2024-01-02", "bad": "soon", "l": {}, "b": "true"})");
    EXPECT_EQ(textOr(obj, "missing", QStringLiteral("dflt")), QStringLiteral("dflt"));
    EXPECT_THROW(textOr(obj, "n"), RecordReadError);
    EXPECT_THROW(textOrNone(obj, "n"), RecordReadError);
    EXPECT_EQ(textForm(obj, "n"), QStringLiteral("5"));
    // A text that is no date is merely absent for strictDate, but a number throws. requiredDate
    // throws for an unreadable or missing date, and lenientDate accepts the wrong kind as absent.
    EXPECT_EQ(strictDate(obj, "bad"), std::nullopt);
    EXPECT_THROW(strictDate(obj, "n"), RecordReadError);
    EXPECT_THROW(requiredDate(obj, "bad"), RecordReadError);
    EXPECT_THROW(requiredDate(obj, "missing"), RecordReadError);
    EXPECT_EQ(lenientDate(obj, "n"), std::nullopt);
    // The text "true" is not a boolean for this reader, and it gives none without throwing.
    EXPECT_EQ(strictBoolOrNone(obj, "b"), std::nullopt);
    // An id that is present but unreadable is 0, which keeps it distinct from a missing one.
    EXPECT_EQ(idOrNone(obj, "t"), 0);
    EXPECT_EQ(idOrNone(obj, "missing"), std::nullopt);
    EXPECT_THROW(listOrNone(obj, "l"), RecordReadError);
}

// A minimal record for the page template. Its name is read with a strict rule, so an element with
// a name of the wrong kind makes the read throw.
struct Item {
    QString name;
    static Item fromJson(const Json& j) { return {textOr(j, "name")}; }
};

// Counters sent as texts are read like numbers, both for the page totals and inside the counts
// map.
TEST(PagedResultRead, ReadsAPageAndItsCounters)
{
    const auto page =
        PagedResult<Item>::fromJson(parse(R"({"data": [{"name": "a"}, {"name": "b"}], "total": "12", "current_page": 2,
                  "last_page": 3, "counts": {"pending": "4", "booked": 1}})"));
    ASSERT_EQ(page.data.size(), 2u);
    EXPECT_EQ(page.data[1].name, QStringLiteral("b"));
    EXPECT_EQ(page.total, 12);
    EXPECT_EQ(page.currentPage, 2);
    EXPECT_EQ(page.lastPage, 3);
    EXPECT_EQ(page.counts.value(QStringLiteral("pending")), 4);
    EXPECT_EQ(page.counts.value(QStringLiteral("booked")), 1);
}

// Missing parts give an empty page whose page numbers are 0, not 1. Counts of the wrong kind are
// ignored, but data is strict: a value that is no list, an element that is no object, or an error
// inside one element fails the whole page.
TEST(PagedResultRead, DefaultsAndFailures)
{
    const auto empty = PagedResult<Item>::fromJson(parse("{}"));
    EXPECT_TRUE(empty.data.empty());
    EXPECT_TRUE(empty.counts.isEmpty());
    EXPECT_EQ(empty.total, 0);
    EXPECT_EQ(empty.currentPage, 0);
    EXPECT_EQ(empty.lastPage, 0);
    EXPECT_TRUE(PagedResult<Item>::fromJson(parse(R"({"counts": [1]})")).counts.isEmpty());
    EXPECT_THROW(PagedResult<Item>::fromJson(parse(R"({"data": {}})")), RecordReadError);
    EXPECT_THROW(PagedResult<Item>::fromJson(parse(R"({"data": [1]})")), RecordReadError);
    EXPECT_THROW(PagedResult<Item>::fromJson(parse(R"({"data": [{"name": 3}]})")), RecordReadError);
}

} // namespace

namespace {

// A read date as the records keep it: its wall clock, whether it is local or UTC, and the
// offset it stands at (the tests' zone is Brussels), or "none".
std::string described(const std::optional<QDateTime>& d)
{
    if (!d)
        return "none";
    // The parts are taken as they stand, with no conversion, so a date moved to another zone gives
    // another text even when the moment is the same.
    const QDate day = d->date();
    const QTime time = d->time();
    // "other" covers a fixed offset or a named zone, which no expected text contains, so a reader
    // returning such a date is caught.
    const char* clock = d->timeSpec() == Qt::LocalTime ? "local" : d->timeSpec() == Qt::UTC ? "utc" : "other";
    char text[96];
    // The plus flag prints a sign even for zero, giving "utc+0". The year has no fixed width, so
    // 12345 and -1 appear in full. An invalid date still shows the wall clock it was given.
    std::snprintf(text, sizeof text, "%d-%02d-%02d %02d:%02d:%02d.%03d %s%+d%s", day.year(), day.month(), day.day(),
                  time.hour(), time.minute(), time.second(), time.msec(), clock, d->offsetFromUtc(),
                  d->isValid() ? "" : " invalid");
    return text;
}

} // namespace

// Comparing texts checks the kind of time, the offset and the validity along with the wall clock.
// As an example of rolling over, 99:99:99 is 362439 seconds, or four days and 04:40:39, which
// takes 31 March to 4 April. An offset of +99:99 is 6039 minutes, and taking it off 08:15 lands on
// 27 March at 03:36.
TEST(JsonReadDate, EveryFormKeepsItsWallClockZoneAndRefusals)
{
    struct C {
        const char* text;
        const char* expected;
    } cases[] = {
        // Days: local midnight, on either side of the changes of hour.
        {"2024-03-31", "2024-03-31 00:00:00.000 local+3600"},
        {"2024-10-27", "2024-10-27 00:00:00.000 local+7200"},
        {"2024-07-01", "2024-07-01 00:00:00.000 local+7200"},
        {"2024-02-29", "2024-02-29 00:00:00.000 local+3600"},
        {"2024-02-30", "2024-03-01 00:00:00.000 local+3600"},
        {"2023-02-29", "2023-03-01 00:00:00.000 local+3600"},
        {"20240331", "2024-03-31 00:00:00.000 local+3600"},
        {"2024-0331", "2024-03-31 00:00:00.000 local+3600"},
        {"202403-31", "2024-03-31 00:00:00.000 local+3600"},
        {"+002024-01-01", "2024-01-01 00:00:00.000 local+3600"},
        // The longest year that leaves a month and a day is taken first.
        {"2024033112T00Z", "202405-07-12 00:00:00.000 utc+0"},
        {"12345-01-01T00:00Z", "12345-01-01 00:00:00.000 utc+0"},
        {"-0001-06-15T12:00Z", "-1-06-15 12:00:00.000 utc+0"},
        // Parts out of range roll over into the next unit.
        {"2024-13-01", "2025-01-01 00:00:00.000 local+3600"},
        {"2024-00-00", "2023-11-30 00:00:00.000 local+3600"},
        {"2024-99-99", "2032-06-07 00:00:00.000 local+7200"},
        {"2024-03-31T24:00:00", "2024-04-01 00:00:00.000 local+7200"},
        {"2024-03-31T99:99:99", "2024-04-04 04:40:39.000 local+7200"},
        {"2016-12-31T23:59:60Z", "2017-01-01 00:00:00.000 utc+0"},
        {"2024-03-31T08:15+99:99", "2024-03-27 03:36:00.000 utc+0"},
        // Local wall-clock times, in every spelling.
        {"2024-03-31 08:15", "2024-03-31 08:15:00.000 local+7200"},
        {"2024-03-31T0815", "2024-03-31 08:15:00.000 local+7200"},
        {"2024-03-31T08", "2024-03-31 08:00:00.000 local+7200"},
        {"2024-03-31T081530.5", "2024-03-31 08:15:30.500 local+7200"},
        {"2024-03-31T01:59:59", "2024-03-31 01:59:59.000 local+3600"},
        // A time the change of hour skips is kept as written, and invalid; one it repeats is
        // taken in winter time.
        {"2024-03-31T02:30:00", "2024-03-31 02:30:00.000 local+0 invalid"},
        {"2024-10-27T02:30:00", "2024-10-27 02:30:00.000 local+3600"},
        {"2024-10-27T03:30", "2024-10-27 03:30:00.000 local+3600"},
        // Zones: UTC, offsets with and without their colon, a blank before them.
        {"2024-03-31T08:15:30Z", "2024-03-31 08:15:30.000 utc+0"},
        {"2024-03-31T08:15:30z", "2024-03-31 08:15:30.000 utc+0"},
        {"2024-03-31T08:15:30 Z", "2024-03-31 08:15:30.000 utc+0"},
        {"2024-03-31T08:15:30+01:00", "2024-03-31 07:15:30.000 utc+0"},
        {"2024-03-31T08:15:30+0100", "2024-03-31 07:15:30.000 utc+0"},
        {"2024-03-31T08:15:30+01", "2024-03-31 07:15:30.000 utc+0"},
        {"2024-03-31T08:15:30 -0130", "2024-03-31 09:45:30.000 utc+0"},
        {"2024-03-31T08:15+14:00", "2024-03-30 18:15:00.000 utc+0"},
        {"2024-03-31T08Z", "2024-03-31 08:00:00.000 utc+0"},
        // Fractions: cut to the millisecond, never rounded; a comma as well as a point.
        {"2024-03-31T08:15:30.1Z", "2024-03-31 08:15:30.100 utc+0"},
        {"2024-03-31T08:15:30.12Z", "2024-03-31 08:15:30.120 utc+0"},
        {"2024-03-31T08:15:30.1239Z", "2024-03-31 08:15:30.123 utc+0"},
        {"2024-03-31T08:15:30,5Z", "2024-03-31 08:15:30.500 utc+0"},
        {"2024-03-31T08:15:30.999999+01:00", "2024-03-31 07:15:30.999 utc+0"},
        // Refused: no year 0, too few or too many digits, other scripts, junk around the text.
        {"0000-01-01", "none"},
        {"0000-12-31", "none"},
        {"0001-00-01", "none"},
        {"-0001-13-01", "none"},
        {"1234567-01-01", "none"},
        {"123-01-01", "none"},
        {"2024-3-31", "none"},
        {"2024-0\xd9\xa3-31", "none"},
        {"2024-03-31T08:15:30.1\xd9\xa3Z", "none"},
        {"", "none"},
        {" 2024-03-31", "none"},
        {"2024-03-31 ", "none"},
        {"2024-03-31T", "none"},
        {"2024-03-31TT08", "none"},
        {"2024-03-31T08:", "none"},
        {"2024-03-31T08:15:", "none"},
        {"2024-03-31T08:15.5Z", "none"},
        {"2024-03-31T08:15:30.Z", "none"},
        {"2024-03-31T08:15:30Z ", "none"},
        {"2024-03-31T08:15:30ZZ", "none"},
        {"2024-03-31T08:15:30+1", "none"},
        {"2024-03-31T08:15:30+01:", "none"},
        {"2024-03-31T08:15:30+01:00Z", "none"},
        {"2024/03/31", "none"},
        {"2024-03-31\n", "2024-03-31 00:00:00.000 local+3600"},
        {"2024-03-31T08:15:30Z\n", "2024-03-31 08:15:30.000 utc+0"},
        {"2024-03-31\n\n", "none"},
        {"2024-03-31\nZ", "none"},
        {"\n", "none"},
        {"2024-03-31x", "none"},
        {"2024-03-31T08h15", "none"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(described(parseIsoDate(QString::fromUtf8(c.text))), c.expected) << c.text;
}

// The kind is part of the result: "3" is an integer and "3." is not. Too large an integer text
// turns into a double, while a hexadecimal one past 64 bits is refused, and overflowing exponents
// give infinity although the word "Infinity" is no number.
TEST(JsonReadNum, NumberTextsKeepTheirKindSignAndRange)
{
    // These helpers force the argument to 64-bit integer or double, so the table states the kind
    // of each number and not just its value.
    const auto i = [](std::int64_t v) { return std::optional<JsonNumber>(JsonNumber(v)); };
    const auto d = [](double v) { return std::optional<JsonNumber>(JsonNumber(v)); };
    const std::optional<JsonNumber> none;
    constexpr double inf = std::numeric_limits<double>::infinity();
    // In the cases with escaped bytes the literal is split before the digit, because a hexadecimal
    // escape takes in all the hexadecimal digits that follow it.
    struct C {
        const char* text;
        std::optional<JsonNumber> expected;
    } cases[] = {
        {"3", i(3)},
        {"3.0", d(3.0)},
        {"3.", d(3.0)},
        {"-3", i(-3)},
        {"+3", i(3)},
        {"-0", i(0)},
        {"00012", i(12)},
        {" 3 ", i(3)},
        {"\t3\n", i(3)},
        {"1e3", d(1000.0)},
        {"1E+3", d(1000.0)},
        {"-1.5e-3", d(-0.0015)},
        {"+.5", d(0.5)},
        {"9223372036854775807", i(std::numeric_limits<std::int64_t>::max())},
        {"-9223372036854775808", i(std::numeric_limits<std::int64_t>::min())},
        // Past 64 bits an integer text reads as the nearest double, not as a wrapped integer.
        {"9223372036854775808", d(9223372036854775808.0)},
        {"-9223372036854775809", d(-9223372036854775808.0)},
        {"1e400", d(inf)},
        {"-1e400", d(-inf)},
        {"1e-400", d(0.0)},
        {"0x1F", i(31)},
        {"0X10", i(16)},
        {"-0x10", i(-16)},
        {"-0x8000000000000000", i(std::numeric_limits<std::int64_t>::min())},
        {"0x8000000000000000", none},
        {"0x", none},
        {"0x1g", none},
        {"1,5", none},
        {"1 5", none},
        {"1_000", none},
        {"--3", none},
        {"", none},
        {" ", none},
        {"Infinity", none},
        {"NaN", none},
        {"\xd9\xa3", none},
        // Blanks of other scripts around the number are cut as well.
        {"\xc2\xa0" "3", i(3)},
        {"2.5\xe2\x80\x83", d(2.5)},
        {"3\xc2\xa0" "0", none},
        // Texts longer than any number the service writes.
        {"0.0000000000000000000000000000000000000000000000000000000000000000000001", d(1e-70)},
        {"1000000000000000000000000000000000000000000000000000000000000000000000", d(1e69)},
    };
    for (const auto& c : cases) {
        const auto n = parseNumber(QString::fromUtf8(c.text));
        // Non-fatal, so the remaining cases still run; the next condition keeps either empty
        // optional from being dereferenced.
        EXPECT_EQ(n.has_value(), c.expected.has_value()) << c.text;
        if (n && c.expected) {
            EXPECT_EQ(n->isInteger(), c.expected->isInteger()) << c.text;
            EXPECT_EQ(*n, *c.expected) << c.text;
        }
        // The tolerant readers read a JSON text the same way, zero for what is no number.
        const Json text(c.text);
        const JsonNumber read = num_(text);
        // A refused text must come back as the integer zero, so the kind is compared as well as
        // the value.
        const JsonNumber wanted = c.expected.value_or(JsonNumber(std::int64_t(0)));
        EXPECT_EQ(read.isInteger(), wanted.isInteger()) << c.text;
        EXPECT_EQ(read, wanted) << c.text;
        // int_ gives a value only for integer texts: "3" is 3, but "3.0" is 0 even though num_
        // reads it as a number.
        EXPECT_EQ(int_(text), c.expected && c.expected->isInteger() ? c.expected->toInt() : 0) << c.text;
    }
}

// The day a record reads is local midnight in the zone of the moment it is read, however
// often the same day was read before in another zone: in São Paulo the clocks went from
// midnight to one on 4 November 2018, so that midnight did not exist there.
TEST(JsonReadDate, LocalDaysFollowAChangeOfZone)
{
    // The order of the steps matters: 4 November 2018 is read in Brussels, then in two other
    // zones, then in Brussels again, so a result carried over from an earlier zone shows up as a
    // wrong offset.
    struct C {
        const char* zone;
        const char* day;
        const char* expected;
    } steps[] = {
        {"Europe/Brussels", "2018-11-04", "2018-11-04 00:00:00.000 local+3600"},
        {"Europe/Brussels", "2024-07-01", "2024-07-01 00:00:00.000 local+7200"},
        {"America/Sao_Paulo", "2018-11-04", "2018-11-04 00:00:00.000 local+0 invalid"},
        {"America/Sao_Paulo", "2018-11-05", "2018-11-05 00:00:00.000 local-7200"},
        {"America/New_York", "2024-07-01", "2024-07-01 00:00:00.000 local-14400"},
        {"America/New_York", "2018-11-04", "2018-11-04 00:00:00.000 local-14400"},
        {"Europe/Brussels", "2018-11-04", "2018-11-04 00:00:00.000 local+3600"},
    };
    for (const auto& c : steps) {
        // Named so that it lives until the end of the step and covers all four reads.
        kvtest::MachineZone zone(c.zone);
        const Json record = {{"day", c.day}};
        // Twice: the second read finds the day the first one made.
        for (int round = 0; round < 2; ++round) {
            // The strict and the tolerant reader must agree on the same day.
            EXPECT_EQ(described(strictDate(record, "day")), c.expected) << c.zone << " " << c.day;
            EXPECT_EQ(described(dateOrNull_(at(record, "day"))), c.expected) << c.zone << " " << c.day;
        }
    }
}

namespace {

// The grammar of the ISO dates as one regular expression, and what its parts make: the
// reading the hand-written one must match text for text.
std::optional<QDateTime> readByExpression(const QString& text)
{
    // Static, so the pattern is compiled once for the thousands of calls. Groups 1 to 3 are the
    // date, 4 to 6 the time, 7 the fraction, 8 the whole zone, and 9 to 11 its sign, hours and
    // minutes. \d matches ASCII digits only, and the final $ also matches before one closing
    // newline, which is why a single trailing newline is accepted and two are not.
    static const QRegularExpression re(
        QStringLiteral("^([+-]?\\d{4,6})-?(\\d\\d)-?(\\d\\d)"
                       "(?:[ T](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,](\\d+))?)?)?"
                       "( ?[zZ]| ?([-+])(\\d\\d)(?::?(\\d\\d))?)?)?$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // Optional groups that did not take part are empty and count as 0, so "T08" means 08:00:00.
    const auto part = [&](int i) { return m.captured(i).isEmpty() ? 0 : m.captured(i).toLongLong(); };
    // Months are counted from zero across years, which lets a month out of range carry into the
    // year: 2024-13 is 24300, exactly 2025 times 12, so January 2025.
    const qint64 monthIndex = part(1) * 12 + (part(2) - 1);
    // Integer division cuts towards zero, so negative counts need rounding down by hand. June of
    // year -1 is -7, which gives year -1 and month index 5.
    const qint64 year = monthIndex >= 0 ? monthIndex / 12 : -((-monthIndex + 11) / 12);
    const QDate first(static_cast<int>(year), static_cast<int>(monthIndex - year * 12) + 1, 1);
    // QDate has no year 0, so a text that names it or rolls into it ends here, such as 0001-00-01
    // or -0001-13-01.
    if (!first.isValid())
        return std::nullopt;
    // Cuts to three digits, then pads on the right: "5" is 500 milliseconds and "1239" is 123.
    const qint64 millis = m.captured(7).isEmpty() ? 0 : m.captured(7).left(3).leftJustified(3, u'0').toLongLong();
    const qint64 ms = ((part(4) * 60 + part(5)) * 60 + part(6)) * 1000 + millis;
    const qint64 dayMs = 24LL * 3600 * 1000;
    // The first of the month is already day 1, hence the minus one; day 00 steps back to the end
    // of the previous month. Hours past 23 add whole days here, and the remainder becomes the time
    // below.
    const QDate date = first.addDays(part(3) - 1 + ms / dayMs);
    const QTime time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms % dayMs));
    // Group 8 tells a local time from a zoned one. It must be tested before the offset is
    // computed, because a Z leaves groups 9 to 11 empty and so yields an offset of 0.
    if (m.captured(8).isEmpty())
        return QDateTime(date, time, Qt::LocalTime);
    const qint64 zone = (m.captured(9) == u"-" ? -1 : 1) * (part(10) * 60 + part(11));
    // Subtracting the offset gives UTC: +01:00 is 60 minutes taken off, and -01:30 is 90 minutes
    // added.
    return QDateTime(date, time, Qt::UTC).addSecs(-zone * 60);
}

} // namespace

// Texts near the forms the service writes, changed a few characters at a time from the
// characters the forms are made of, read both ways: the same dates and the same refusals.
TEST(JsonReadDate, ReadsEveryTextAsTheGrammarDoes)
{
    const char* const seeds[] = {"2024-03-31T08:15:30.123+01:00", "2024-03-31", "20240331T081530Z",
                                 "+002024-02-29 23:59:59,5 -0130", "2024-10-27T02:30", "2023-12-31T24:00:00Z"};
    const std::string alphabet = "0123456789-+:.,TZz 9\n\r\t";
    // The generator's sequence is fixed by the C++ standard for a given seed, and the draws use
    // plain remainders, so each run tests the same texts.
    std::mt19937 random(20240331u);
    int accepted = 0;
    for (int n = 0; n < 20000; ++n) {
        std::string text = seeds[random() % std::size(seeds)];
        // One to four edits keep a text close enough to its seed that a fair share stays readable.
        for (unsigned edits = 1 + random() % 4; edits > 0; --edits) {
            // The position may equal the length, so an insertion can append. Erasing and replacing
            // do nothing there, hence their bounds checks. The name hides the at() lookup inside
            // this loop.
            const std::size_t at = text.empty() ? 0 : random() % (text.size() + 1);
            const char c = alphabet[random() % alphabet.size()];
            switch (random() % 3) {
            case 0:
                text.insert(at, 1, c);
                break;
            case 1:
                if (at < text.size())
                    text.erase(at, 1);
                break;
            default:
                if (at < text.size())
                    text[at] = c;
            }
        }
        const QString qtext = QString::fromStdString(text);
        const auto expected = readByExpression(qtext);
        accepted += expected.has_value();
        // Compared as descriptions, so zone kind, offset and validity must agree too. The first
        // difference ends the test and prints the text that caused it.
        ASSERT_EQ(described(parseIsoDate(qtext)), described(expected)) << text;
        ASSERT_EQ(described(dateOrNull_(Json(text))), text.empty() ? "none" : described(expected)) << text;
    }
    // The changes keep enough texts readable for both sides of the comparison to count.
    EXPECT_GT(accepted, 2000);
}

// Keys asked for in any order, across nested objects and objects changed between two
// questions, are found as a search from the start finds them; null and missing are absent.
TEST(JsonReadAccess, FindsEveryKeyInAnyOrder)
{
    Json page = parse(R"({"data": [
        {"id": 1, "type": "invoices", "note": null, "lines": [{"id": 10, "type": "line"}], "total": 3.0},
        {"total": 4, "id": 2, "lines": [], "type": "purchases"},
        {}
    ], "id": 99, "type": "page"})");
    const char* const keys[] = {"id", "type", "note", "lines", "total", "missing", "data", ""};
    // The reference answer is a plain find() that treats null as missing. It returns the address
    // of the value inside the object, so the comparison below demands the very same element and
    // not just an equal one.
    const auto expected = [](const Json& obj, const char* key) -> const Json* {
        const auto it = obj.find(key);
        return it == obj.end() || it->is_null() ? nullptr : &*it;
    };
    // Holds pointers into page, so page must not be changed until the random loop is over. It
    // collects five objects: the page, its three records and the single line of the first record.
    std::vector<const Json*> objects{&page};
    for (const Json& record : page["data"]) {
        objects.push_back(&record);
        // The empty record has no lines, so the key is checked before its elements are walked.
        if (const auto lines = record.find("lines"); lines != record.end())
            for (const Json& line : *lines)
                objects.push_back(&line);
    }
    std::mt19937 random(7u);
    for (int n = 0; n < 4000; ++n) {
        // Jumping between objects and keys at random means a lookup rarely follows on from the one
        // before it in the same object.
        const Json& obj = *objects[random() % objects.size()];
        const char* key = keys[random() % std::size(keys)];
        ASSERT_EQ(at(obj, key), expected(obj, key)) << obj.dump() << " " << key;
    }
    // The same object with a key taken out and one put back at its end.
    Json& first = page["data"][0];
    // This lookup runs before the erase, so the following ones meet an object whose members have
    // moved since the last question.
    EXPECT_EQ(textOf(at(first, "type")), QStringLiteral("invoices"));
    first.erase("id");
    EXPECT_EQ(at(first, "id"), nullptr);
    // A list read as text gives its compact JSON, with the members of its objects in the order
    // they were written.
    EXPECT_EQ(textOf(at(first, "lines")), QStringLiteral(R"([{"id":10,"type":"line"}])"));
    first["id"] = 5;
    EXPECT_EQ(int_(at(first, "id")), 5);
    EXPECT_EQ(textOf(at(first, "type")), QStringLiteral("invoices"));
    // A value that is not an object has no keys, and asking it for one gives null without
    // throwing.
    EXPECT_EQ(at(parse("[1]"), "id"), nullptr);
    EXPECT_EQ(at(parse("{}"), "id"), nullptr);
}
