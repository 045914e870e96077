/*
 * Runs small JSON texts through the fromJson readers of the third-party records and compares the
 * fields that come out, or expects RecordReadError where a value is too wrong to read. The tests
 * share no state, so they can run in whatever order. Several walk a table of JSON texts with
 * expected values and stream the text into the failure message, which shows the row that broke.
 * Together they fix which keys are read strictly, which are read leniently, and which source wins
 * when a value can come from several places. The language test is the exception: it fills a user
 * and a company by hand instead of reading JSON.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "json_text.h"
#include "models/third_party.h"

using namespace kv;

namespace {

// An absent key never fails the read here. Optional fields stay nullopt, while plain ones take a
// fixed value: 0, empty text, or a word such as "unknown".
TEST(ThirdParty, EmptyObjectGivesTheDefaults)
{
    const auto t = ThirdParty::fromJson(parse("{}"));
    EXPECT_EQ(t.id, 0);
    EXPECT_EQ(t.type, u"");
    EXPECT_EQ(t.code, u"");
    EXPECT_EQ(t.name, u"");
    EXPECT_EQ(t.country, u"BE");
    EXPECT_EQ(t.currency, u"EUR");
    EXPECT_EQ(t.vatStatus, u"subject");
    EXPECT_EQ(t.activityStatus, u"unknown");
    EXPECT_EQ(t.retainmentStatus, std::nullopt);
    EXPECT_EQ(t.vatNumber, std::nullopt);
    EXPECT_EQ(t.paymentTermsDays, std::nullopt);
    EXPECT_EQ(t.viesValid, std::nullopt);
    EXPECT_EQ(t.peppolRegistered, std::nullopt);
    EXPECT_EQ(t.peppolIdentifier, std::nullopt);
    // One check covers both optionals, because either of them being set would make the condition
    // true.
    EXPECT_FALSE(t.defaultVatCode || t.defaultAccount);
    EXPECT_EQ(t.retainmentFiscalPct, std::nullopt);
    EXPECT_EQ(t.companySheetAt, std::nullopt);
    EXPECT_FALSE(t.isNaturalPerson);
    EXPECT_FALSE(t.pendingSync);
    // True only through the default country BE, since no VAT number was given.
    EXPECT_TRUE(t.isBelgian());
    EXPECT_TRUE(t.isActivityUnknown());
    EXPECT_EQ(t.lookupIdentifier(), std::nullopt);
}

// Mixes the kinds of value a field may arrive in: ids and flags as quoted text, a flag as the
// number 1, a house number as a bare number. The last check needs the country to be FR, so that
// only the VAT number can make the party Belgian.
TEST(ThirdParty, ReadsAFullParty)
{
    const auto t = ThirdParty::fromJson(parse(R"({
        "id": "7", "type": "supplier", "code": "F001", "name": "Acme", "vat_number": "BE0123456789",
        "country": "FR", "address_line_2": "Bât. B", "form_281_50_type": "fees", "profession_281_50": "Lawyer",
        "is_natural_person": "1", "default_vat_code_id": "5", "default_vat_code": {"id": 5, "code": "21"},
        "default_account": {"id": 9, "number": "604000"}, "vies_checked_at": "2024-02-01T08:00:00Z",
        "peppol_registered": true, "pending_sync": 1, "house_number": 12, "box": "",
        "company_sheet_at": "2024-01-15", "inactive_since": "", "registry_status_label": "Actif"})"));
    EXPECT_EQ(t.id, 7);
    EXPECT_EQ(t.type, u"supplier");
    EXPECT_EQ(t.addressLine2, u"Bât. B");
    EXPECT_EQ(t.form28150Type, u"fees");
    EXPECT_EQ(t.profession28150, u"Lawyer");
    EXPECT_TRUE(t.isNaturalPerson);
    EXPECT_EQ(t.defaultVatCodeId, 5);
    ASSERT_TRUE(t.defaultVatCode);
    EXPECT_EQ(t.defaultVatCode->code, u"21");
    ASSERT_TRUE(t.defaultAccount);
    EXPECT_EQ(t.defaultAccount->number, u"604000");
    // The trailing Z makes this a UTC instant, so the expected value must name Qt::UTC. A date
    // without a time, as in company_sheet_at, is expected at local midnight instead.
    EXPECT_EQ(t.viesCheckedAt, QDateTime(QDate(2024, 2, 1), QTime(8, 0), Qt::UTC));
    EXPECT_EQ(t.peppolRegistered, true);
    EXPECT_TRUE(t.pendingSync);
    EXPECT_EQ(t.houseNumber, u"12");
    // Empty text counts as no value for an optional text field, and for an optional date such as
    // inactive_since below.
    EXPECT_EQ(t.box, std::nullopt);
    EXPECT_EQ(t.companySheetAt, QDateTime(QDate(2024, 1, 15), QTime(0, 0)));
    EXPECT_EQ(t.inactiveSince, std::nullopt);
    EXPECT_EQ(t.registryStatusLabel, u"Actif");
    EXPECT_TRUE(t.isBelgian()); // by its VAT number
}

// A single text field holding a number, flag, list or object rejects the whole party instead of
// leaving that field empty.
TEST(ThirdParty, TextFieldsOfAnotherKindFailTheRead)
{
    const char* failing[] = {
        R"({"code": 12})",          R"({"vat_number": {}})", R"({"country": 32})", R"({"name": true})",
        R"({"currency": ["EUR"]})", R"({"vies_name": 1})",   R"({"notes": 3})",
    };
    for (const char* c : failing)
        EXPECT_THROW(ThirdParty::fromJson(parse(c)), RecordReadError) << c;

    // These two keys are the tolerant ones: a bare number is turned into its digits, so 12 becomes
    // "12" where the same value under "code" throws.
    const auto t = ThirdParty::fromJson(parse(R"({"enterprise_number": 12, "peppol_identifier": 12})"));
    EXPECT_EQ(t.enterpriseNumber, u"12");
    EXPECT_EQ(t.peppolIdentifier, u"12");
}

// Null and absent both stay nullopt, but text that is no number becomes 0: "thirty" gives 0 days,
// not "no terms". Code that reads the terms therefore sees a value in that case.
TEST(ThirdParty, LenientNumbersAndFlags)
{
    struct Case {
        const char* json;
        std::optional<bool> vies;
        std::optional<std::int64_t> terms;
    } cases[] = {
        {R"({})", std::nullopt, std::nullopt},
        {R"({"vies_valid": null, "payment_terms_days": null})", std::nullopt, std::nullopt},
        {R"({"vies_valid": "0", "payment_terms_days": "30"})", false, 30},
        {R"({"vies_valid": "1", "payment_terms_days": "thirty"})", true, 0},
        {R"({"vies_valid": true, "payment_terms_days": 45})", true, 45},
    };
    for (const auto& c : cases) {
        const auto t = ThirdParty::fromJson(parse(c.json));
        EXPECT_EQ(t.viesValid, c.vies) << c.json;
        EXPECT_EQ(t.paymentTermsDays, c.terms) << c.json;
    }
}

// Matching ignores case and underscores, so "NO_OBLIGATION" and "not_in_domain" are recognised,
// but a hyphen is not ignored and "no-obligation" finds nothing. An unrecognised retention word
// gives nullopt, whereas an unrecognised activity word gives "unknown". A number as activity
// status is also "unknown" and does not fail the read.
TEST(ThirdParty, StatusWords)
{
    struct Case {
        const char* json;
        std::optional<QString> retainment;
        QString activity;
    } cases[] = {
        {R"({"retainment_status": "NO_OBLIGATION", "activity_status": "ACTIVE"})", QStringLiteral("noObligation"),
         QStringLiteral("active")},
        {R"({"retainment_status": "no-obligation", "activity_status": "Inactive"})", std::nullopt,
         QStringLiteral("inactive")},
        {R"({"retainment_status": "obligation", "activity_status": "stopped"})", QStringLiteral("obligation"),
         QStringLiteral("unknown")},
        {R"({"retainment_status": "not_in_domain", "activity_status": ""})", QStringLiteral("notInDomain"),
         QStringLiteral("unknown")},
        {R"({"retainment_status": "", "activity_status": 1})", std::nullopt, QStringLiteral("unknown")},
    };
    for (const auto& c : cases) {
        const auto t = ThirdParty::fromJson(parse(c.json));
        EXPECT_EQ(t.retainmentStatus, c.retainment) << c.json;
        EXPECT_EQ(t.activityStatus, c.activity) << c.json;
        // Ties the getter to the normalised word, so both must change together if the fallback
        // word does.
        EXPECT_EQ(t.isActivityUnknown(), c.activity == u"unknown") << c.json;
    }
}

// The choice between the flat key and the nested object is made for each field on its own, not
// once for the whole group.
TEST(ThirdParty, RetentionFromFlatKeysElseTheNestedObject)
{
    // The flat status is present but null, which counts as missing, so the nested status is used.
    const auto nested = ThirdParty::fromJson(parse(R"({"retainment_status": null,
        "retainment": {"status": "obligation", "fiscal_pct": "15", "social_pct": 35.0,
                       "expires_at": "2025-01-01", "checked_at": "2024-06-01T12:00:00Z"}})"));
    EXPECT_EQ(nested.retainmentStatus, u"obligation");
    EXPECT_EQ(nested.retainmentFiscalPct, 15);
    EXPECT_EQ(nested.retainmentSocialPct, 35);
    EXPECT_EQ(nested.retainmentExpiresAt, QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
    EXPECT_EQ(nested.retainmentCheckedAt, QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC));

    // A flat 0 is a real value and must win over the nested 15; testing for zero instead of
    // absence would break this. The social percentage has no flat key, so it still comes from the
    // nested object as 20.
    const auto flat = ThirdParty::fromJson(parse(R"({"retainment_status": "noobligation", "retainment_fiscal_pct": 0,
        "retainment": {"status": "obligation", "fiscal_pct": 15, "social_pct": 20}})"));
    EXPECT_EQ(flat.retainmentStatus, u"noObligation");
    EXPECT_EQ(flat.retainmentFiscalPct, 0);
    EXPECT_EQ(flat.retainmentSocialPct, 20);

    // A retention given as plain text is ignored without failing the read, even though the text is
    // a valid status word.
    const auto notObject = ThirdParty::fromJson(parse(R"({"retainment": "obligation"})"));
    EXPECT_EQ(notObject.retainmentStatus, std::nullopt);
}

// Either sign is enough: the country, compared without case, or the VAT number's prefix. Spaces,
// dots and hyphens are skipped before the prefix is compared, so "b-e.0123" counts as starting
// with BE.
TEST(ThirdParty, BelgianByCountryOrVatNumber)
{
    struct Case {
        const char* json;
        bool belgian;
    } cases[] = {
        {R"({"country": "be"})", true},
        {R"({"country": "FR", "vat_number": " be 0123.456-789"})", true},
        {R"({"country": "FR", "vat_number": "b-e.0123"})", true},
        {R"({"country": "FR", "vat_number": "FR12345678901"})", false},
        {R"({"country": "NL"})", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ThirdParty::fromJson(parse(c.json)).isBelgian(), c.belgian) << c.json;
}

TEST(ThirdParty, LookupIdentifierPrefersTheEnterpriseNumber)
{
    EXPECT_EQ(ThirdParty::fromJson(parse(R"({"enterprise_number": "0123456789", "vat_number": "BE0123456789"})"))
                  .lookupIdentifier(),
              u"0123456789");
    // An empty enterprise number must count as missing, or it would hide the usable VAT number.
    // When the VAT number is empty too, the result is nullopt and not an empty text.
    EXPECT_EQ(
        ThirdParty::fromJson(parse(R"({"enterprise_number": "", "vat_number": "BE0123456789"})")).lookupIdentifier(),
        u"BE0123456789");
    EXPECT_EQ(ThirdParty::fromJson(parse(R"({"vat_number": ""})")).lookupIdentifier(), std::nullopt);
}

// Two parties with the same id are equal even when their names differ, so comparing them cannot
// reveal an edited field. Equal parties must also hash alike, or QSet could keep both: here a and
// b merge, and three insertions leave two entries.
TEST(ThirdParty, EqualityAndHashFollowTheId)
{
    const auto a = ThirdParty::fromJson(parse(R"({"id": 7, "name": "Acme"})"));
    const auto b = ThirdParty::fromJson(parse(R"({"id": 7, "name": "Acme SA"})"));
    const auto c = ThirdParty::fromJson(parse(R"({"id": 8, "name": "Acme"})"));
    EXPECT_TRUE(a == b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_FALSE(a == c);
    const QSet<ThirdParty> set{a, b, c};
    EXPECT_EQ(set.size(), 2);
}

TEST(ThirdPartyBalance, ReadsLeniently)
{
    const auto b =
        ThirdPartyBalance::fromJson(parse(R"({"third_party_id": "3", "outstanding": "120.50", "open_items": 2})"));
    EXPECT_EQ(b.thirdPartyId, 3);
    EXPECT_EQ(b.outstanding, JsonNumber(120.5));
    EXPECT_EQ(b.openItems, 2);
}

// The rows may come as a bare list or under "data", and both shapes give the same result.
TEST(ThirdPartyCategory, ListFromObjectOrList)
{
    const auto list = ThirdPartyCategory::listFromJson(parse(R"({"data": [{"name": "Retail", "customers": 3}]})"));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, u"Retail");
    EXPECT_EQ(list[0].customers, 3);
    EXPECT_EQ(list[0].suppliers, 0);

    // A numeric name becomes text, a fractional count is cut and not rounded (2.7 gives 2, not 3),
    // and an empty object still yields a row with default values.
    const auto bare = ThirdPartyCategory::listFromJson(parse(R"([{"name": 12, "suppliers": 2.7}, {}])"));
    ASSERT_EQ(bare.size(), 2u);
    EXPECT_EQ(bare[0].name, u"12");
    EXPECT_EQ(bare[0].suppliers, 2);
    EXPECT_EQ(bare[1].name, u"");

    // Null, or an object without "data", means no categories and gives an empty list.
    EXPECT_TRUE(ThirdPartyCategory::listFromJson(parse("null")).empty());
    EXPECT_TRUE(ThirdPartyCategory::listFromJson(parse(R"({"items": []})")).empty());
    // Counts are strict about their kind, so a quoted "3" throws although 2.7 is accepted. One bad
    // row, a "data" that is no list, or a top-level text fails the whole list.
    const char* failing[] = {
        R"([{"name": "Retail", "customers": "3"}])",
        R"([{"name": "Retail", "suppliers": true}])",
        R"({"data": {"name": "Retail"}})",
        R"("Retail")",
        R"(["Retail"])",
    };
    for (const char* c : failing)
        EXPECT_THROW(ThirdPartyCategory::listFromJson(parse(c)), RecordReadError) << c;
}

// The list of checks is read more loosely than its container: an element that is no object is
// dropped, but a "data" that is no list throws.
TEST(ThirdPartyActivityHistory, ReadsSummaryAndChecks)
{
    const auto h = ThirdPartyActivityHistory::fromJson(parse(R"({
        "third_party": {"inactive_since": "2023-12-31", "vies_valid": 0, "registry_status_label": "Arrêté"},
        "data": [{"checked_at": "2024-01-05T10:00:00Z", "status": "INACTIVE", "previous_status": "active",
                  "changed": true, "vat_valid": "1", "error": ""},
                 "skipped",
                 {"source": "manual", "status": "weird"}],
        "documents_after_cessation": "4"})"));
    ASSERT_TRUE(h.thirdParty);
    EXPECT_EQ(h.thirdParty->inactiveSince, QDateTime(QDate(2023, 12, 31), QTime(0, 0)));
    EXPECT_EQ(h.thirdParty->viesValid, false);
    EXPECT_EQ(h.thirdParty->registryStatusLabel, u"Arrêté");
    // Three elements give two rows because the text "skipped" is left out, so index 1 below is the
    // third element of the JSON.
    ASSERT_EQ(h.data.size(), 2u);
    // The first check names no source, and "auto" is the fallback.
    EXPECT_EQ(h.data[0].source, u"auto");
    EXPECT_EQ(h.data[0].status, u"inactive");
    EXPECT_EQ(h.data[0].previousStatus, u"active");
    EXPECT_TRUE(h.data[0].changed);
    EXPECT_EQ(h.data[0].vatValid, true);
    EXPECT_EQ(h.data[0].error, std::nullopt);
    EXPECT_EQ(h.data[1].source, u"manual");
    EXPECT_EQ(h.data[1].status, u"unknown");
    EXPECT_EQ(h.data[1].vatValid, std::nullopt);
    EXPECT_EQ(h.documentsAfterCessation, 4);

    // A party summary that is no object is simply left unset, without an error.
    EXPECT_FALSE(ThirdPartyActivityHistory::fromJson(parse(R"({"third_party": "x"})")).thirdParty);
    EXPECT_THROW(ThirdPartyActivityHistory::fromJson(parse(R"({"data": {}})")), RecordReadError);
}

// Retention is looked for in a fixed order: in the party itself, flat or nested, then beside it,
// then inside "result". Without a party there is nothing to attach it to, so a retention on its
// own is lost. The party is read only from "third_party", not from "data".
TEST(ThirdPartyActivityCheckResult, FindsThePartyAndItsRetention)
{
    struct Case {
        const char* json;
        bool hasParty;
        std::optional<QString> retainment;
    } cases[] = {
        {R"({"third_party": "x", "retainment": {"status": "obligation"}})", false, std::nullopt},
        {R"({"data": {"id": 1}})", false, std::nullopt},
        {R"({"third_party": {"id": 1}})", true, std::nullopt},
        // retention beside the party
        {R"({"third_party": {"id": 1}, "retainment": {"status": "obligation"}})", true, QStringLiteral("obligation")},
        // retention inside "result"
        {R"({"third_party": {"id": 1}, "result": {"retainment": {"status": "not_in_domain"}}})", true,
         QStringLiteral("notInDomain")},
        // the answer's own retention wins over the one in "result"
        {R"({"third_party": {"id": 1}, "retainment": {"status": "obligation"},
             "result": {"retainment": {"status": "no_obligation"}}})",
         true, QStringLiteral("obligation")},
        // the party's own retention wins over the answer's
        {R"({"third_party": {"id": 1, "retainment_status": "no_obligation"}, "retainment": {"status": "obligation"}})",
         true, QStringLiteral("noObligation")},
        {R"({"third_party": {"id": 1, "retainment": {"status": "no_obligation"}}, "retainment": {"status": "obligation"}})",
         true, QStringLiteral("noObligation")},
        // a retention that is no object is not lent to the party
        {R"({"third_party": {"id": 1}, "retainment": "obligation"})", true, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto r = ThirdPartyActivityCheckResult::fromJson(parse(c.json));
        EXPECT_EQ(r.thirdParty.has_value(), c.hasParty) << c.json;
        // Rows without a party must skip this check, since reading through an empty optional is
        // undefined behaviour.
        if (r.thirdParty) {
            EXPECT_EQ(r.thirdParty->retainmentStatus, c.retainment) << c.json;
        }
    }
    // Leniency stops at the party's own fields: a numeric code inside it fails the whole answer,
    // just as it does when the party is read alone.
    EXPECT_THROW(ThirdPartyActivityCheckResult::fromJson(parse(R"({"third_party": {"code": 1}})")), RecordReadError);
}

// A locale is reduced to its lower-case language part, cut at "_" or "-", so "DE-de" gives "de". A
// user language that is not accepted does not end the search: "it" falls through to the dossier's
// "fr-BE" and gives "fr". The part must match whole, so "french" is not taken for "fr".
TEST(ThirdPartyDefaults, UserLocaleThenDossierLocale)
{
    struct Case {
        std::optional<QString> userLocale;
        std::optional<QString> companyLocale; // none: no dossier
        std::optional<QString> language;
    } cases[] = {
        {QStringLiteral("nl_BE"), QStringLiteral("fr"), QStringLiteral("nl")},
        {QStringLiteral("it"), QStringLiteral("fr-BE"), QStringLiteral("fr")},
        {QStringLiteral("es"), QStringLiteral("pt"), std::nullopt},
        {QStringLiteral("DE-de"), std::nullopt, QStringLiteral("de")},
        {std::nullopt, QStringLiteral("EN_gb"), QStringLiteral("en")},
        {QStringLiteral(""), std::nullopt, std::nullopt},
        {QStringLiteral("french"), QStringLiteral(""), std::nullopt},
    };
    for (const auto& c : cases) {
        CurrentUser user;
        user.locale = c.userLocale;
        Company company;
        // An empty locale and no dossier are separate cases: the first passes a company whose
        // locale is empty, the second passes a null pointer.
        if (c.companyLocale)
            company.locale = *c.companyLocale;
        // The company comes first in the argument list although the user's locale takes priority.
        EXPECT_EQ(ThirdPartyDefaults::language(c.companyLocale ? &company : nullptr, &user), c.language)
            << c.userLocale.value_or(QStringLiteral("-")).toStdString();
    }
    // A null user is allowed and leaves the choice to the dossier; with both null there is no
    // language.
    Company company;
    company.locale = QStringLiteral("nl-BE");
    EXPECT_EQ(ThirdPartyDefaults::language(&company, nullptr), u"nl");
    EXPECT_EQ(ThirdPartyDefaults::language(nullptr, nullptr), std::nullopt);
}

} // namespace
