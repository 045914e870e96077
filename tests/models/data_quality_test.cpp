/*
 * Checks the readers for quality reports and for pairs of suspected duplicate documents. Numbers
 * are read leniently, with unreadable ones becoming 0, and so is the report's date, while the
 * lists and the text members inside their items are strict and throw RecordReadError. The tests go
 * from defaults through a full record to failing input, and share no state.
 */
#include <gtest/gtest.h>

#include "json_text.h"
#include "models/data_quality.h"

using namespace kv;

namespace {

TEST(QualityReportRecord, EmptyReport)
{
    const QualityReport r = QualityReport::fromJson(parse("{}"));
    EXPECT_FALSE(r.checkedAt.has_value());
    EXPECT_EQ(r.score, 0);
    EXPECT_EQ(r.total, 0);
    EXPECT_TRUE(r.checks.empty());
}

TEST(QualityReportRecord, ReadsChecksInOrder)
{
    // Besides the order, the input covers a complete check, one with only a code, and one with an
    // unknown code and ill-typed members.
    const QualityReport r = QualityReport::fromJson(parse(R"({
        "checked_at": "2024-06-01T07:30:00Z", "score": "21", "total": 23,
        "checks": [
            {"code": "unbalanced_entries", "severity": "warning", "count": 2,
             "detail": {"sample": [{"id": 1}], "fiscal_year": {"code": "2024"}}},
            {"code": "bank_pending"},
            {"code": "something_new", "severity": "info", "count": "x", "detail": ["not", "a", "map"]}
        ]})"));
    EXPECT_EQ(r.checkedAt, QDateTime(QDate(2024, 6, 1), QTime(7, 30), Qt::UTC));
    EXPECT_EQ(r.score, 21);
    EXPECT_EQ(r.total, 23);
    ASSERT_EQ(r.checks.size(), 3u);
    EXPECT_FALSE(r.checks[0].isOk());
    EXPECT_EQ(r.checks[0].count, 2);
    EXPECT_EQ(r.checks[0].detail, parse(R"({"sample": [{"id": 1}], "fiscal_year": {"code": "2024"}})"));
    EXPECT_TRUE(r.checks[1].isOk()); // no severity
    // A missing detail becomes an empty object, and so does the list sent for the third check, so
    // a caller can look up keys without testing the kind first.
    EXPECT_EQ(r.checks[1].detail, Json::object());
    EXPECT_EQ(r.checks[2].code, u"something_new");
    // The severity "info" already makes a check not ok. The code has no part in it, since an
    // unknown code is kept as sent.
    EXPECT_FALSE(r.checks[2].isOk());
    // The count "x" cannot be read as a number and becomes 0, which by itself therefore does not
    // mean that nothing was found.
    EXPECT_EQ(r.checks[2].count, 0);
    EXPECT_EQ(r.checks[2].detail, Json::object());
}

TEST(QualityReportRecord, FailingReads)
{
    // Each row breaks one level: the list itself, the kind of an item, then the code and the
    // severity inside an item.
    const char* failing[] = {
        R"({"checks": {"code": "x"}})",
        R"({"checks": ["bank_pending"]})",
        R"({"checks": [{"code": 3}]})",
        R"({"checks": [{"severity": false}]})",
    };
    for (const char* json : failing)
        EXPECT_THROW(QualityReport::fromJson(parse(json)), RecordReadError) << json;
    // A moment that is not a date text is no failure: the report has no date, its checks stay.
    for (const char* json : {R"({"checked_at": "yesterday", "checks": [{"code": "bank_pending"}]})",
                             R"({"checked_at": 20240601, "checks": [{"code": "bank_pending"}]})",
                             R"({"checked_at": {"at": "2024-06-01"}, "checks": [{"code": "bank_pending"}]})",
                             R"({"checked_at": true, "checks": [{"code": "bank_pending"}]})"}) {
        const QualityReport r = QualityReport::fromJson(parse(json));
        EXPECT_FALSE(r.checkedAt.has_value()) << json;
        // The test must stop here if the list is empty, because the next line reads its first
        // element.
        ASSERT_EQ(r.checks.size(), 1u) << json;
        EXPECT_EQ(r.checks[0].code, u"bank_pending") << json;
    }
}

TEST(DuplicatePairRecord, ScoreIsClampedToPercent)
{
    // The score is held as raw JSON source, so a row can be a number, a quoted text or null.
    // Values are then clamped to 0 to 100: 140 gives 100, -5 gives 0, and "abc" is first read as
    // 0.
    const struct {
        const char* score;
        std::int64_t expected;
    } cases[] = {{"140", 100}, {"-5", 0}, {"\"87\"", 87}, {"null", 0}, {"100", 100}, {"\"abc\"", 0}};
    for (const auto& c : cases) {
        const std::string json = std::string(R"({"score": )") + c.score + "}";
        EXPECT_EQ(DuplicatePair::fromJson(Json::parse(json)).score, c.expected) << c.score;
    }
}

TEST(DuplicatePairRecord, ReadsBothDocumentsAndReasons)
{
    const DuplicatePair p = DuplicatePair::fromJson(parse(R"({
        "a": {"id": 11, "number": "F-1"}, "b": {"id": 12},
        "score": 93, "reasons": [3, "", "same_amount", null]})"));
    EXPECT_EQ(p.a.id, 11);
    EXPECT_EQ(p.a.number, u"F-1");
    EXPECT_EQ(p.b.id, 12);
    // The number 3 is turned into text and the empty reason is dropped, but null is kept as the
    // text "null". A caller that shows the reasons has to expect that word.
    EXPECT_EQ(p.reasons, (QStringList{QStringLiteral("3"), QStringLiteral("same_amount"), QStringLiteral("null")}));
}

TEST(DuplicatePairRecord, MissingSideIsABlankDocument)
{
    // One side is a text and the other is absent; both give a document with id 0 instead of a
    // failure. Id 0 is thus the sign that a side was not sent as an object.
    const DuplicatePair p = DuplicatePair::fromJson(parse(R"({"a": "12", "score": 50})"));
    EXPECT_EQ(p.a.id, 0);
    EXPECT_EQ(p.b.id, 0);
    EXPECT_TRUE(p.reasons.isEmpty());
}

TEST(DuplicatePairRecord, FailingReads)
{
    // A single text is not accepted as a list of one reason.
    EXPECT_THROW(DuplicatePair::fromJson(parse(R"({"reasons": "same_amount"})")), RecordReadError);
    // The document reader's own failures end the read too.
    EXPECT_THROW(DuplicatePair::fromJson(parse(R"({"a": {"number": 5}})")), RecordReadError);
}

} // namespace
