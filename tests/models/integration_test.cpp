/*
 * Feeds small JSON payloads to the fromJson functions of the integration, connection, run and sync
 * records and compares the resulting fields with expected ones. The payloads mix right and wrong
 * kinds, because the records are tolerant: a value of the wrong kind becomes text, a default, an
 * empty list or an empty optional, and the read goes on. Several checks turn on the difference
 * between a value that was sent as zero or false and one that was not sent. The tests share no
 * state and can run in any order.
 */
#include <gtest/gtest.h>

#include "json_text.h"
#include "models/integration.h"

using namespace kv;

namespace {

// A slug is enough for a usable record: the name copies it, and category and status take their
// defaults. The defaulted status is coming_soon, and isComingSoon agrees with it.
TEST(IntegrationRecord, SlugOnlyReadsWithDefaults)
{
    const Integration i = Integration::fromJson(parse(R"({"slug": "crm"})"));
    EXPECT_EQ(i.slug, u"crm");
    EXPECT_EQ(i.name, u"crm");
    EXPECT_EQ(i.category, u"api");
    EXPECT_EQ(i.status, u"coming_soon");
    // Qt treats a null and an empty QString as equal, so this accepts either.
    EXPECT_EQ(i.description, QString());
    EXPECT_TRUE(i.configSchema.empty());
    EXPECT_FALSE(i.connection.has_value());
    EXPECT_TRUE(i.actions.isEmpty());
    EXPECT_TRUE(i.isComingSoon());
    EXPECT_FALSE(i.can(QStringLiteral("sync")));
    EXPECT_FALSE(i.isFileImport());
}

// Each field here except status has an unexpected kind. Numbers and booleans turn into their text,
// while a list given for a text field leaves it empty.
TEST(IntegrationRecord, NeverFailsOnOddKinds)
{
    const Integration i = Integration::fromJson(parse(R"({
        "slug": 7, "name": 42, "category": true, "description": ["x"], "status": "available",
        "capabilities": "all", "config_schema": {"key": "a"}, "connection": "yes",
        "actions": ["sync", {"id": "configure"}, 3]})"));
    EXPECT_EQ(i.slug, u"7");
    EXPECT_EQ(i.name, u"42");
    EXPECT_EQ(i.category, u"true");
    EXPECT_EQ(i.description, QString());
    EXPECT_FALSE(i.isComingSoon());
    // A bare text is not taken as a list of one, so capabilities stays empty; the object given for
    // config_schema is dropped in the same way.
    EXPECT_TRUE(i.capabilities.isEmpty());
    EXPECT_TRUE(i.configSchema.empty());
    EXPECT_FALSE(i.connection.has_value());
    // The actions list mixes a bare text, an object with an id and a number. can() has to find an
    // action written in either of the first two forms.
    EXPECT_TRUE(i.can(QStringLiteral("sync")));
    EXPECT_TRUE(i.can(QStringLiteral("configure")));
    EXPECT_FALSE(i.can(QStringLiteral("activate")));
    EXPECT_TRUE(Integration::fromJson(parse(R"({"slug": "file_import"})")).isFileImport());
}

// Two or more words give the first character of the first two, a single word gives its first two
// characters, and both are upper-cased. A blank name gives a question mark.
TEST(IntegrationRecord, Initials)
{
    const struct {
        const char* name;
        const char16_t* expected;
    } cases[] = {
        {"Bank Link Pro", u"BL"},
        {"Ledger", u"LE"},
        {"Q", u"Q"},
        {"", u"?"},
        {"  \t  ", u"?"},
        {" ab\t\ncd ", u"AC"},
        {"\xc3\xa9tude", u"\u00c9T"},
        // A character outside the basic plane counts as one character.
        {"\xf0\x9f\x98\x80x", u"\U0001F600X"},
    };
    for (const auto& c : cases) {
        Json j = Json::object();
        j["name"] = c.name;
        // The expected texts are UTF-16, so the emoji is a surrogate pair there; cutting by code
        // units would split it and lose the X.
        EXPECT_EQ(Integration::fromJson(j).initials(), QString::fromUtf16(c.expected)) << c.name;
    }
    // No name: the slug stands in, and without a slug the name is empty.
    EXPECT_EQ(Integration::fromJson(parse("{}")).initials(), u"?");
}

// Four entries go in and three fields come out: the bare text is skipped, so later fields move up
// and "period", third in the JSON, is found at index 1.
TEST(IntegrationRecord, ConfigFieldsAndOptions)
{
    const Integration i = Integration::fromJson(parse(R"({"slug": "x", "config_schema": [
        {"key": "api_key", "type": "secret", "required": "1"},
        "not a field",
        {"key": "period", "label": "Period", "type": "select",
         "options": ["monthly", {"value": "q", "label": "Quarterly"}, {"value": "y"}, {"label": "L"}, 3, null]},
        {"key": "bad", "options": {"a": 1}}
    ]})"));
    // Fatal on purpose of the indexing below, which would run past the end of a shorter list.
    ASSERT_EQ(i.configSchema.size(), 3u);
    const auto& key = i.configSchema[0];
    EXPECT_EQ(key.label, u"api_key");
    EXPECT_EQ(key.type, u"secret");
    EXPECT_TRUE(key.required);

    const auto& period = i.configSchema[1];
    ASSERT_EQ(period.options.size(), 6u);
    // A bare option serves as both value and label, and an object without a label shows its value.
    // An object with only a label keeps an empty value, and null becomes the text "null" where a
    // field entry of the wrong kind would be dropped.
    const std::pair<const char16_t*, const char16_t*> expected[] = {
        {u"monthly", u"monthly"}, {u"q", u"Quarterly"}, {u"y", u"y"}, {u"", u"L"}, {u"3", u"3"}, {u"null", u"null"},
    };
    for (size_t n = 0; n < 6; ++n) {
        EXPECT_EQ(period.options[n].value, QString::fromUtf16(expected[n].first)) << n;
        EXPECT_EQ(period.options[n].label, QString::fromUtf16(expected[n].second)) << n;
    }
    // Options sent as an object count as none, and the field itself survives with type "text" and
    // not required.
    EXPECT_TRUE(i.configSchema[2].options.empty());
    EXPECT_EQ(i.configSchema[2].type, u"text");
    EXPECT_FALSE(i.configSchema[2].required);
}

TEST(IntegrationRecord, Connection)
{
    const Integration i = Integration::fromJson(parse(R"({"slug": "x", "connection": {
        "is_active": 1, "config_masked": {"api_key": null, "user": "bo***", "port": 8080},
        "last_sync_at": "2024-03-31T10:00:00Z", "last_result": "done",
        "consent": {"given_at": "2024-01-02", "by": 12, "channel": "web"}}})"));
    ASSERT_TRUE(i.connection.has_value());
    const IntegrationConnection& c = *i.connection;
    EXPECT_TRUE(c.isActive);
    EXPECT_EQ(c.status, u"disconnected");
    // value() returns an empty QString for a missing key too, so only contains() proves that a
    // null setting keeps its key.
    ASSERT_TRUE(c.configMasked.contains(QStringLiteral("api_key")));
    EXPECT_EQ(c.configMasked.value(QStringLiteral("api_key")), QString());
    EXPECT_EQ(c.configMasked.value(QStringLiteral("user")), u"bo***");
    EXPECT_EQ(c.configMasked.value(QStringLiteral("port")), u"8080");
    EXPECT_EQ(c.lastSyncAt, QDateTime(QDate(2024, 3, 31), QTime(10, 0), Qt::UTC));
    EXPECT_FALSE(c.lastResult.has_value()); // nested only when an object
    ASSERT_TRUE(c.consent.has_value());
    // A day without a time is midnight in local time, whereas last_sync_at above carries a Z and
    // is compared in UTC.
    EXPECT_EQ(c.consent->givenAt, QDateTime(QDate(2024, 1, 2), QTime(0, 0), Qt::LocalTime));
    EXPECT_EQ(c.consent->by, u"12");

    // A list in place of the masked settings gives an empty map, and the flags fall back to false
    // and absent.
    const IntegrationConnection bare = IntegrationConnection::fromJson(parse(R"({"config_masked": [1]})"));
    EXPECT_TRUE(bare.configMasked.isEmpty());
    EXPECT_FALSE(bare.isActive);
    EXPECT_FALSE(bare.consent.has_value());
}

TEST(IntegrationSyncSummaryRecord, CountersStayAbsentWhenNotSent)
{
    const auto s = IntegrationSyncSummary::fromJson(parse(R"({
        "documents": 0, "booked": "4", "to_book": "x", "addresses": [3, "a@b.be", null],
        "missing_items": [{"ref": 1}, "skip", 2], "booking_errors": {"a": 1},
        "connected": "0", "message": 5, "folder": "/in"})"));
    // An optional without a value never equals 0, so this fails if a sent zero were treated as
    // absent. bankTransactions shows the other side.
    EXPECT_EQ(s.documents, 0);
    EXPECT_FALSE(s.bankTransactions.has_value());
    EXPECT_EQ(s.booked, 4);
    EXPECT_EQ(s.toBook, 0); // a value that is not a number reads as 0, not as none
    EXPECT_EQ(s.addresses, (QStringList{QStringLiteral("3"), QStringLiteral("a@b.be"), QStringLiteral("null")}));
    // Only objects are kept among the missing items: the text and the number go, leaving one of
    // three. The addresses above keep all their entries by turning them into text.
    ASSERT_EQ(s.missingItems.size(), 1u);
    EXPECT_EQ(s.missingItems[0], parse(R"({"ref": 1})"));
    EXPECT_TRUE(s.bookingErrors.empty());
    // The text "0" is a sent false, which differs from the absent flag of the empty object below.
    EXPECT_EQ(s.connected, false);
    EXPECT_EQ(s.message, u"5");
    EXPECT_EQ(s.folder, u"/in");
    EXPECT_FALSE(s.authorizeUrl.has_value());

    EXPECT_FALSE(IntegrationSyncSummary::fromJson(parse("{}")).connected.has_value());
}

// A payload that is a plain text or number has no fields to read, so its text becomes the message.
// Null leaves the message absent instead of giving the text "null".
TEST(IntegrationSyncSummaryRecord, BareValueBecomesTheMessage)
{
    const auto text = IntegrationSyncSummary::fromJson(parse(R"("nothing to do")"));
    EXPECT_EQ(text.message, u"nothing to do");
    EXPECT_FALSE(text.documents.has_value());
    EXPECT_EQ(IntegrationSyncSummary::fromJson(parse("12")).message, u"12");
    EXPECT_FALSE(IntegrationSyncSummary::fromJson(parse("null")).message.has_value());
    EXPECT_FALSE(IntegrationSyncSummary::fromJson(nullptr).message.has_value());
}

// The summary is taken from "result" when that is an object, and otherwise from the run. With both
// sent, 9 from the result wins over 3 from the run.
TEST(IntegrationSyncResultRecord, SummaryComesFromResultThenRun)
{
    const auto fromRun = IntegrationSyncResult::fromJson(parse(R"({
        "run": {"status": "running", "started_at": "2024-05-01T08:00:00Z", "summary": {"documents": 3}}})"));
    EXPECT_EQ(fromRun.run.status, u"running");
    EXPECT_EQ(fromRun.summary.documents, 3);

    const auto fromResult = IntegrationSyncResult::fromJson(parse(R"({
        "result": {"documents": 9}, "run": {"summary": {"documents": 3}}})"));
    EXPECT_EQ(fromResult.summary.documents, 9);

    const auto empty = IntegrationSyncResult::fromJson(parse(R"({"run": "x", "result": "done"})"));
    EXPECT_EQ(empty.run.status, u"success");
    EXPECT_FALSE(empty.run.startedAt.has_value());
    EXPECT_FALSE(empty.run.summary.has_value());
    // The text "done" does not become a message here, unlike a bare value given directly to
    // IntegrationSyncSummary.
    EXPECT_FALSE(empty.summary.message.has_value());
    EXPECT_FALSE(empty.summary.documents.has_value());
}

TEST(IntegrationRunRecord, Reads)
{
    const auto r = IntegrationRun::fromJson(parse(R"({"id": 4, "started_at": "2024-05-01T08:00:00+02:00",
        "finished_at": "", "status": "error", "message": ""})"));
    // The offset is taken off to reach UTC: 08:00 at +02:00 is 06:00.
    EXPECT_EQ(r.startedAt, QDateTime(QDate(2024, 5, 1), QTime(6, 0), Qt::UTC));
    // Empty texts count as absent for both the finish time and the message.
    EXPECT_FALSE(r.finishedAt.has_value());
    EXPECT_EQ(r.status, u"error");
    EXPECT_FALSE(r.message.has_value());
}

TEST(IntegrationTestResultRecord, Reads)
{
    const auto t = IntegrationTestResult::fromJson(parse(R"({"ok": "true", "authorize_url": "https://x.test/a"})"));
    EXPECT_TRUE(t.ok);
    EXPECT_EQ(t.message, QString());
    EXPECT_EQ(t.authorizeUrl, u"https://x.test/a");
    // Without an "ok" the test counts as failed.
    EXPECT_FALSE(IntegrationTestResult::fromJson(parse("{}")).ok);
}

// A text in "coalesced" is taken as it is. A true flag or no flag falls back on the status, but
// only in_progress counts: "done" leaves it absent.
TEST(SyncResultRecord, Coalesced)
{
    const struct {
        const char* json;
        std::optional<QString> coalesced;
        std::optional<std::int64_t> age;
    } cases[] = {
        {R"({"coalesced": "recent", "coalesced_age": 12})", QStringLiteral("recent"), 12},
        {R"({"coalesced": true, "status": "in_progress"})", QStringLiteral("in_progress"), std::nullopt},
        {R"({"coalesced": true})", std::nullopt, std::nullopt},
        {R"({"status": "in_progress"})", QStringLiteral("in_progress"), std::nullopt},
        {R"({"status": "done", "documents": "3"})", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const SyncResult r = SyncResult::fromJson(parse(c.json));
        EXPECT_EQ(r.coalesced, c.coalesced) << c.json;
        EXPECT_EQ(r.coalescedAge, c.age) << c.json;
    }
    const SyncResult counts = SyncResult::fromJson(parse(R"({"documents": "3", "bank_transactions": 2})"));
    EXPECT_EQ(counts.documents, 3);
    EXPECT_EQ(counts.bankTransactions, 2);
    // Counters are plain zeros here when not sent, not absent as in IntegrationSyncSummary.
    EXPECT_EQ(counts.fixedAssets, 0);
}

} // namespace
