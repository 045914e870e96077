/*
 * Feeds short JSON answers to the `fromJson` of the Peppol records and compares the fields and
 * derived getters with fixed expectations. The status tests settle which part of the answer wins
 * when the top level and the nested identity both speak, and what an absent part leaves behind.
 * The others pin how loosely values are read: numbers and texts taken as booleans, unusable list
 * items dropped, bad dates left empty. Only the last test expects a read to fail. No test shares
 * state with another, so they run in any order.
 */
#include <gtest/gtest.h>

#include "json_text.h"
#include "models/peppol.h"

using namespace kv;

namespace {

TEST(PeppolStatus, EmptyAnswerIsUnregisteredButConfigured)
{
    const auto s = PeppolStatus::fromJson(parse("{}"));
    EXPECT_EQ(s.effectiveStatus(), QStringLiteral("none"));
    EXPECT_FALSE(s.isActive());
    EXPECT_FALSE(s.isExternal());
    EXPECT_FALSE(s.hasIdentity());
    EXPECT_FALSE(s.published);
    // The one flag here that is true by default: only an answer that says `false` marks the
    // provider as not configured, not one that leaves the key out.
    EXPECT_TRUE(s.providerConfigured);
    EXPECT_TRUE(s.supportedDocuments.empty());
    EXPECT_EQ(s.effectiveParticipantId(), std::nullopt);
}

// A non-empty top-level status wins, then the identity's own; an identity object without a status
// key counts as "pending", and no identity object as "none". `hasIdentity` looks at the identity
// alone: with "error" above an active identity the status is "error" and not active, yet the
// identity still counts. A "deleted" or empty identity status makes it false.
TEST(PeppolStatus, EffectiveStatusFallsBackOnTheIdentity)
{
    struct C {
        const char* json;
        const char16_t* status;
        bool active;
        bool hasIdentity;
    } cases[] = {
        {R"({"identity": {"status": "active"}})", u"active", true, true},
        {R"({"identity": {"status": "deleted"}})", u"deleted", false, false},
        {R"({"identity": {}})", u"pending", false, true},
        // The empty top-level status counts as missing; the empty identity status as none.
        {R"({"status": "", "identity": {"status": "active"}})", u"active", true, true},
        {R"({"identity": {"status": ""}})", u"none", false, false},
        {R"({"status": "error", "identity": {"status": "active"}})", u"error", false, true},
        {R"({"status": "active"})", u"active", true, false},
        {R"({"identity": "active"})", u"none", false, false},
    };
    for (const auto& c : cases) {
        const auto s = PeppolStatus::fromJson(parse(c.json));
        // Streaming the JSON names the failing row, and EXPECT rather than ASSERT lets the
        // remaining rows run.
        EXPECT_EQ(s.effectiveStatus(), QString::fromUtf16(c.status)) << c.json;
        EXPECT_EQ(s.isActive(), c.active) << c.json;
        EXPECT_EQ(s.hasIdentity(), c.hasIdentity) << c.json;
    }
}

// Either sign is enough: the status "external", or the flag even beside an "active" status. The
// flag may be the text "1", while "yes" is not taken as true.
TEST(PeppolStatus, ExternalWhenManagedElsewhere)
{
    EXPECT_TRUE(PeppolStatus::fromJson(parse(R"({"status": "external"})")).isExternal());
    EXPECT_TRUE(PeppolStatus::fromJson(parse(R"({"status": "active", "managed_by_brevalund": true})")).isExternal());
    EXPECT_TRUE(PeppolStatus::fromJson(parse(R"({"managed_by_brevalund": "1"})")).isExternal());
    EXPECT_FALSE(PeppolStatus::fromJson(parse(R"({"status": "active", "managed_by_brevalund": "yes"})")).isExternal());
}

TEST(PeppolStatus, ReadsDirectoryEntryDocumentsAndBlockers)
{
    const auto s = PeppolStatus::fromJson(parse(R"({
        "smp": {"published": 1, "checked_at": "2025-02-01T10:00:00Z"},
        "identity": {"full_id": "0208:0123456789", "status": "active", "b2br_account_id": "12"},
        "account": {"id": 3, "name": "Main", "archived": "true"},
        "transport": {"enabled": true, "credit_note": 1, "standard_documents": ["invoice", {"id": "cn"}]},
        "access_point": {"provider_name": "AP", "endpoint_url": "https://ap.example/as4"},
        "source": "directory",
        "supported_documents": ["plain text", {"id": "inv", "name": "Invoice"}, 7, {"id": "cn"}, {"id": "inv"}],
        "can_register": false,
        "blockers": ["Address missing", ""], "blocker_codes": ["address_missing"],
        "external_provider": 42, "provider_configured": false
    })"));
    EXPECT_TRUE(s.published);
    EXPECT_EQ(s.checkedAt, QDateTime(QDate(2025, 2, 1), QTime(10, 0), Qt::UTC));
    // The answer has no `participant_id`, so the id comes from the identity's `full_id`.
    EXPECT_EQ(s.effectiveParticipantId(), QStringLiteral("0208:0123456789"));
    // An ASSERT leaves the test at once, which keeps the next line from dereferencing an empty
    // optional.
    ASSERT_TRUE(s.identity.has_value());
    EXPECT_EQ(s.identity->b2brAccountId, 12);
    ASSERT_TRUE(s.account.has_value());
    EXPECT_TRUE(s.account->archived);
    ASSERT_TRUE(s.transport.has_value());
    // This list takes plain texts and objects alike, an object giving its id;
    // `supported_documents` below keeps objects only.
    EXPECT_EQ(s.transport->standardDocuments, (QStringList{QStringLiteral("invoice"), QStringLiteral("cn")}));
    ASSERT_TRUE(s.accessPoint.has_value());
    EXPECT_EQ(s.accessPoint->endpointUrl, QStringLiteral("https://ap.example/as4"));
    // Of five items the text and the 7 are dropped, leaving inv, cn, inv. The repeat stays in this
    // list, and `supportedIds` is what removes it, keeping the first occurrence's place.
    ASSERT_EQ(s.supportedDocuments.size(), 3u);
    EXPECT_EQ(s.supportedDocuments[1].name, QStringLiteral("cn")); // no name: the id
    EXPECT_EQ(s.supportedIds(), (QStringList{QStringLiteral("inv"), QStringLiteral("cn")}));
    // The empty second blocker is dropped, so no blank reason is left in the list.
    EXPECT_EQ(s.blockers, QStringList{QStringLiteral("Address missing")});
    EXPECT_EQ(s.blockerCodes, QStringList{QStringLiteral("address_missing")});
    EXPECT_EQ(s.externalProvider, QStringLiteral("42"));
    EXPECT_FALSE(s.providerConfigured);
}

TEST(PeppolStatus, ParticipantIdPrefersTheTopLevelOne)
{
    EXPECT_EQ(PeppolStatus::fromJson(parse(R"({"participant_id": "9925:BE1", "identity": {"full_id": "x"}})"))
                  .effectiveParticipantId(),
              QStringLiteral("9925:BE1"));
    // An empty id counts as missing, and with no `full_id` to fall back on the result is no value
    // rather than an empty text.
    EXPECT_EQ(PeppolStatus::fromJson(parse(R"({"participant_id": "", "identity": {}})")).effectiveParticipantId(),
              std::nullopt);
}

// `flag` answers to the keys of the JSON, not to member spellings: "credit_note" is true while
// "creditNote" is unknown, and an unknown or empty name gives false instead of failing.
TEST(PeppolTransport, FlagByKey)
{
    const auto t = PeppolTransport::fromJson(parse(R"({
        "enabled": true, "reception": "1", "invoice": 1, "credit_note": "true",
        "self_billing": false, "order": 1.0, "application_response": "yes"
    })"));
    struct C {
        const char16_t* name;
        bool expected;
    } cases[] = {
        {u"enabled", true},
        {u"reception", true},
        {u"invoice", true},
        {u"credit_note", true},
        {u"self_billing", false},
        {u"order", true},
        {u"application_response", false},
        {u"creditNote", false},
        {u"anything", false},
        {u"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(t.flag(QString::fromUtf16(c.name)), c.expected) << QString::fromUtf16(c.name).toStdString();
}

TEST(PeppolApiLog, MethodIsUpperCasedAndDefaultsToGet)
{
    EXPECT_EQ(PeppolApiLog::fromJson(parse(R"({"method": "post"})")).method, QStringLiteral("POST"));
    // No method in this answer, so it reads as GET, while the text "404" still becomes a number.
    const auto l = PeppolApiLog::fromJson(parse(R"({"uri": "/participants", "status": "404", "duration_ms": 12.6})"));
    EXPECT_EQ(l.method, QStringLiteral("GET"));
    EXPECT_EQ(l.uri, QStringLiteral("/participants"));
    EXPECT_EQ(l.status, 404);
    EXPECT_EQ(l.durationMs, 0); // _int refuses fractions
    EXPECT_EQ(l.createdAt, std::nullopt);
}

// An empty list in place of the access point object means there is none, and an unreadable date
// leaves the time empty; neither fails the read.
TEST(PeppolLookupResult, ReadsLooseValues)
{
    const auto r = PeppolLookupResult::fromJson(parse(R"({
        "identifier": "0208:0123", "registered": "1", "access_point": [],
        "document_types": ["a", "", {"id": "b"}], "checked_at": "nope", "stale": 1
    })"));
    EXPECT_EQ(r.identifier, QStringLiteral("0208:0123"));
    EXPECT_TRUE(r.registered);
    EXPECT_EQ(r.accessPoint.has_value(), false);
    EXPECT_EQ(r.documentTypes, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(r.checkedAt, std::nullopt);
    EXPECT_TRUE(r.stale);
}

// A list counts by its length whatever its items are, so the text "x" makes three; a number may
// come as text; an object counts as zero.
TEST(PeppolCheckAllResult, CountsErrorsOfAListOrANumber)
{
    struct C {
        const char* json;
        std::int64_t errors;
    } cases[] = {
        {R"({"errors": [{"id": 1}, {"id": 2}, "x"]})", 3},
        {R"({"errors": "2"})", 2},
        {R"({"errors": {"a": 1}})", 0},
        {R"({})", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PeppolCheckAllResult::fromJson(parse(c.json)).errors, c.errors) << c.json;
}

TEST(PeppolCheckAllResult, ResultsSkipNonObjectsAndKeepOnlyRealBooleans)
{
    const auto r = PeppolCheckAllResult::fromJson(parse(R"({
        "checked": 4, "registered": "1", "skipped": "x", "remaining": 10,
        "results": [{"id": 1, "registered": true}, 5, {"id": "2", "registered": "true", "checked_at": 3},
                    {"id": 3, "registered": false, "error": "timeout"}]
    })"));
    EXPECT_EQ(r.checked, 4);
    EXPECT_EQ(r.registered, 1);
    EXPECT_EQ(r.remaining, 10);
    // Four items came in and the bare 5 is dropped, so index 1 below is the record with id "2".
    ASSERT_EQ(r.results.size(), 3u);
    EXPECT_EQ(r.results[0].registered, true);
    EXPECT_EQ(r.results[1].id, 2);
    // Stricter than the top-level count, which accepts "1": the text "true" is neither yes nor no
    // here. An empty optional differs from `false`, so the next line proves a real `false` is
    // kept.
    EXPECT_EQ(r.results[1].registered, std::nullopt);
    EXPECT_EQ(r.results[2].registered, false);
}

// Unlike `errors`, where an object just counts as zero, a wrong type here throws. Null passes, as
// a missing list does in the tests above.
TEST(PeppolCheckAllResult, ResultsThatAreNotAListFailTheRead)
{
    EXPECT_THROW(PeppolCheckAllResult::fromJson(parse(R"({"results": {"id": 1}})")), RecordReadError);
    EXPECT_THROW(PeppolCheckAllResult::fromJson(parse(R"({"results": "none"})")), RecordReadError);
    EXPECT_NO_THROW(PeppolCheckAllResult::fromJson(parse(R"({"results": null})")));
}

} // namespace
