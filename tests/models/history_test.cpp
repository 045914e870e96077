/*
 * Hands small JSON texts to the history, trash and activity readers and pins how they treat odd
 * input. The first three cases call the value helpers in history_json directly; the later ones go
 * through the records' fromJson, where the same tolerance shows in the fields. A single bad value
 * falls back to a default or an empty optional, and list elements of the wrong kind are skipped,
 * but a "data" or "changes" value that is present and no list makes the read throw
 * RecordReadError. The cases share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "json_text.h"
#include "models/history.h"

using namespace kv;

namespace {

// Fractions are cut towards zero, so -2.9 gives -2 and not -3. A text must hold a whole number
// once its outer spaces are gone, which is why "2.9" as text gives nothing. 1e300 does not fit 64
// bits and also gives nothing. int_ differs only in turning nothing into 0.
TEST(HistoryReaders, IntCutsFractionsAndParsesTexts)
{
    struct Case {
        const char* json;
        std::optional<std::int64_t> orNull;
        std::int64_t value;
    } cases[] = {
        {"7", 7, 7},
        {"2.9", 2, 2},
        {"-2.9", -2, -2},
        {"\"12\"", 12, 12},
        {"\" 12 \"", 12, 12},
        {"\"2.9\"", std::nullopt, 0},
        {"\"abc\"", std::nullopt, 0},
        {"true", std::nullopt, 0},
        {"null", std::nullopt, 0},
        {"1e300", std::nullopt, 0},
        {"[1]", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        const Json v = parse(c.json);
        EXPECT_EQ(history_json::intOrNull_(&v), c.orNull) << c.json;
        EXPECT_EQ(history_json::int_(&v), c.value) << c.json;
    }
    // A null pointer is separate from the JSON null in the table, and it must not be dereferenced.
    EXPECT_EQ(history_json::intOrNull_(nullptr), std::nullopt);
}

// The accepted forms are true, the number 1, and the texts "1" and "true". Numbers compare by
// value, so 1.0 passes, but texts compare exactly, so "1.0" and "TRUE" do not.
TEST(HistoryReaders, FlagAcceptsOnlyItsFourTrueForms)
{
    struct Case {
        const char* json;
        bool value;
    } cases[] = {
        {"true", true},   {"1", true},        {"1.0", true},       {"\"1\"", true},    {"\"true\"", true},
        {"false", false}, {"0", false},       {"\"TRUE\"", false}, {"\"yes\"", false}, {"null", false},
        {"2", false},     {"\"1.0\"", false}, {"{}", false},
    };
    for (const auto& c : cases) {
        const Json v = parse(c.json);
        EXPECT_EQ(history_json::flag_(&v), c.value) << c.json;
    }
    EXPECT_FALSE(history_json::flag_(nullptr));
}

// An object without a usable name gives nothing, even when it has an id, while a bare number is
// turned into text.
TEST(HistoryReaders, PersonNameTakesAnObjectsNameOrTheValue)
{
    struct Case {
        const char* json;
        std::optional<QString> name;
    } cases[] = {
        {R"({"name": "Anne", "id": 3})", QStringLiteral("Anne")},
        {R"("Bert")", QStringLiteral("Bert")},
        {R"({"name": ""})", std::nullopt},
        {R"("")", std::nullopt},
        {R"({"id": 3})", std::nullopt},
        {R"(42)", QStringLiteral("42")},
        {R"(null)", std::nullopt},
    };
    for (const auto& c : cases) {
        const Json v = parse(c.json);
        EXPECT_EQ(history_json::personName_(&v), c.name) << c.json;
    }
}

TEST(HistoryPage, BareListIsOnePageOfOne)
{
    const auto p = HistoryPage::fromJson(parse(R"([{"id": 1}, 5, "x", {"id": 2}])"));
    // The 5 and the "x" are skipped, so positions in data count kept elements only and id 2 sits
    // at index 1.
    ASSERT_EQ(p.data.size(), 2u);
    EXPECT_EQ(p.data[1].id, 2);
    EXPECT_EQ(p.currentPage, 1);
    EXPECT_EQ(p.lastPage, 1);
}

// A "meta" object wins over the top level, so the first case gives 3 and not 9. A "meta" that is
// no object is ignored. Page 0 and unreadable text both become 1, so a page number is never below
// 1 here.
TEST(HistoryPage, PagingFromMetaElseTopLevel)
{
    struct Case {
        const char* json;
        std::int64_t current;
        std::int64_t last;
    } cases[] = {
        {R"({"data": [], "meta": {"current_page": 3, "last_page": 7}, "current_page": 9})", 3, 7},
        {R"({"data": [], "current_page": 2, "last_page": "4"})", 2, 4},
        {R"({"data": [], "meta": "x", "current_page": 2, "last_page": 4})", 2, 4},
        {R"({"data": [], "current_page": 0, "last_page": "many"})", 1, 1},
        {R"({"data": [], "meta": {"current_page": 2.9, "last_page": 3.0}})", 2, 3},
        {R"({})", 1, 1},
    };
    for (const auto& c : cases) {
        const auto p = HistoryPage::fromJson(parse(c.json));
        EXPECT_EQ(p.currentPage, c.current) << c.json;
        EXPECT_EQ(p.lastPage, c.last) << c.json;
    }
}

TEST(HistoryPage, DataThatIsNoListFailsTheRead)
{
    EXPECT_THROW(HistoryPage::fromJson(parse(R"({"data": {"id": 1}})")), RecordReadError);
    // One bad "changes" value inside a single revision fails the whole page.
    EXPECT_THROW(HistoryPage::fromJson(parse(R"({"data": [{"changes": "x"}]})")), RecordReadError);
    EXPECT_THROW(HistoryPage::fromJson(parse(R"("text")")), RecordReadError);
    // A null answer or null data counts as an empty list, not as a wrong kind.
    EXPECT_TRUE(HistoryPage::fromJson(parse(R"(null)")).data.empty());
    EXPECT_TRUE(HistoryPage::fromJson(parse(R"({"data": null})")).data.empty());
}

TEST(HistoryRevision, DefaultsAndLenientValues)
{
    const auto r = HistoryRevision::fromJson(parse(R"({"id": "5", "subject_id": "x", "version": 2.7,
        "subject_label": "", "can_revert": "TRUE", "occurred_at": "yesterday",
        "created_at": "2024-03-31T10:00:00Z"})"));
    EXPECT_EQ(r.id, 5);
    EXPECT_EQ(r.action, u"updated");
    EXPECT_EQ(r.origin, u"online");
    EXPECT_FALSE(r.isOfflineSync());
    EXPECT_EQ(r.subjectType, u"");
    EXPECT_EQ(r.subjectId, std::nullopt);
    EXPECT_EQ(r.version, 2);
    EXPECT_EQ(r.subjectLabel, std::nullopt);
    EXPECT_FALSE(r.canRevert);
    // An unreadable date stays empty; it does not borrow the valid created_at.
    EXPECT_EQ(r.occurredAt, std::nullopt);
    EXPECT_EQ(r.createdAt, QDateTime(QDate(2024, 3, 31), QTime(10, 0), Qt::UTC));
    EXPECT_TRUE(r.changes.empty());

    const auto s = HistoryRevision::fromJson(parse(R"({"action": "deleted", "origin": "offline_sync",
        "user": {"name": "Anne"}, "actor_name": 12, "operation_id": 99, "can_revert": 1})"));
    EXPECT_EQ(s.action, u"deleted");
    EXPECT_TRUE(s.isOfflineSync());
    EXPECT_EQ(s.userName, u"Anne");
    // Numbers in text fields are kept as their digits.
    EXPECT_EQ(s.actorName, u"12");
    EXPECT_EQ(s.operationId, u"99");
    EXPECT_TRUE(s.canRevert);
    EXPECT_TRUE(HistoryRevision::fromJson(parse(R"({"can_revert": "true"})")).canRevert);
}

TEST(HistoryChange, LabelElseFieldAndValuesKeepTheirKind)
{
    const auto r = HistoryRevision::fromJson(parse(R"({"changes": [
        {"label": "Amount", "field": "amount", "old": 3, "new": 3.0},
        {"label": null, "field": "paid", "old": false, "new": true},
        7,
        {"old": null, "new": {"a": 1}}]})"));
    // Four elements are given and the 7 is dropped, so the last change sits at index 2.
    ASSERT_EQ(r.changes.size(), 3u);
    EXPECT_EQ(r.changes[0].label, u"Amount");
    // The kind is tested directly because 3 and 3.0 compare equal as JSON values.
    EXPECT_TRUE(r.changes[0].oldValue->is_number_integer());
    EXPECT_TRUE(r.changes[0].newValue->is_number_float());
    EXPECT_EQ(r.changes[1].label, u"paid");
    EXPECT_EQ(*r.changes[1].oldValue, Json(false));
    EXPECT_EQ(*r.changes[1].newValue, Json(true));
    EXPECT_EQ(r.changes[2].label, u"");
    EXPECT_EQ(r.changes[2].oldValue, std::nullopt);
    EXPECT_EQ(*r.changes[2].newValue, parse(R"({"a": 1})"));
}

// Counts win over items: 3 + 2 gives 5 although one item is listed. An unreadable count adds 0, so
// "7" and "many" give 7. When counts is missing or no object, the kept items are counted instead.
TEST(TrashList, TotalFromCountsElseItems)
{
    struct Case {
        const char* json;
        std::int64_t total;
        size_t items;
    } cases[] = {
        {R"({"counts": {"entries": 3, "documents": 2}, "data": [{"id": 1}]})", 5, 1},
        {R"({"data": [{"id": 1}, {"id": 2}, {"id": 3}, {"id": 4}]})", 4, 4},
        {R"({"counts": {"entries": "7", "documents": "many"}, "data": []})", 7, 0},
        {R"({"counts": {"entries": 2.8}})", 2, 0},
        {R"({"counts": [3], "data": [{"id": 1}, "x", 4]})", 1, 1},
        {R"([{"id": 1}, {"id": 2}])", 2, 2},
    };
    for (const auto& c : cases) {
        const auto t = TrashList::fromJson(parse(c.json));
        EXPECT_EQ(t.total(), c.total) << c.json;
        EXPECT_EQ(t.data.size(), c.items) << c.json;
    }
    const auto t = TrashList::fromJson(parse(R"({"counts": {"z": 1, "a": 2}})"));
    ASSERT_EQ(t.counts.size(), 2u);
    // Counts keep the order of the answer; a sorted map would put "a" first.
    EXPECT_EQ(t.counts[0].first, u"z");
    EXPECT_THROW(TrashList::fromJson(parse(R"({"data": {"id": 1}})")), RecordReadError);
}

// Missing and null mean restorable. A value that is given follows the flag rules, so "yes" refuses
// and "1" allows.
TEST(TrashItem, RestorableUnlessSaidOtherwise)
{
    struct Case {
        const char* json;
        bool restorable;
    } cases[] = {
        {R"({})", true},
        {R"({"restorable": null})", true},
        {R"({"restorable": 0})", false},
        {R"({"restorable": false})", false},
        {R"({"restorable": "yes"})", false},
        {R"({"restorable": "1"})", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrashItem::fromJson(parse(c.json)).restorable, c.restorable) << c.json;

    const auto item = TrashItem::fromJson(parse(R"({"type": "entries", "id": "4", "label": 17,
        "deleted_by": {"name": "Anne"}, "deleted_at": "2024-01-02", "blocked_reason": ""})"));
    EXPECT_EQ(item.type, u"entries");
    EXPECT_EQ(item.id, 4);
    EXPECT_EQ(item.label, u"17");
    EXPECT_EQ(item.deletedBy, u"Anne");
    // A date without a time is read as local midnight.
    EXPECT_EQ(item.deletedAt, QDateTime(QDate(2024, 1, 2), QTime(0, 0)));
    EXPECT_EQ(item.blockedReason, std::nullopt);
}

TEST(ActivityItem, ReadsLenientlyAndFlagsOfflineSync)
{
    const auto a = ActivityItem::fromJson(parse(R"({"at": "2024-03-31T10:00:00+02:00", "user": "Bert",
        "action_label": 3, "origin": "offline_sync", "device_name": ""})"));
    // The offset is applied: 10:00 at +02:00 is 08:00 UTC.
    EXPECT_EQ(a.at, QDateTime(QDate(2024, 3, 31), QTime(8, 0), Qt::UTC));
    EXPECT_EQ(a.userName, u"Bert");
    EXPECT_EQ(a.actionLabel, u"3");
    EXPECT_TRUE(a.isOfflineSync());
    EXPECT_EQ(a.deviceName, std::nullopt);
    EXPECT_EQ(ActivityItem::fromJson(parse("{}")).origin, u"online");

    const auto u = HistoryUser::fromJson(parse(R"({"id": "8", "name": null})"));
    EXPECT_EQ(u.id, 8);
    // The name is plain text, not an optional, so null becomes an empty string.
    EXPECT_EQ(u.name, u"");
}

} // namespace
