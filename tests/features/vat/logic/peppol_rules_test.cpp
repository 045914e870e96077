// The Peppol identifier a dossier would be registered under, the contact details found in its
// settings, what the status card offers for a registration state, the dialogs' checks, the
// transport switches, document names and groups, the look-up's question and the log's tones.
#include <gtest/gtest.h>

#include "features/vat/logic/peppol_rules.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Each row gives the company fields and the identifier they should lead to, with no value where
// nothing can be registered. Belgian numbers check modulo 97: for 0417.497.106 the first eight
// digits leave 91, and 97 - 91 = 6 matches the final 06, so the same number ending in 07 is
// refused.
TEST(PlannedParticipant, BelgianEnterpriseNumberElseTheCountrysVatScheme)
{
    // Rows that leave out country_pack expect the Belgian schemes, so a row for another country
    // has to name its pack.
    struct Case {
        Json company;
        std::optional<QString> id;
    };
    // Length alone does not settle a nine-digit number. 750.282.231 gains a leading zero and
    // checks (97 - 66 = 31), while 041749710 padded the same way would need 88 at its end, not 10.
    // The bare French 552081317 gets its key from the digits: 12 + 3 × 94 = 294, which leaves 3
    // modulo 97, hence FR03.
    const Case cases[] = {
        {{{"enterprise_number", "0417.497.106"}, {"vat_number", "BE0417497106"}}, u"0208:0417497106"_s},
        {{{"enterprise_number", "0202.239.951"}}, u"0208:0202239951"_s},
        // No enterprise number at all: the VAT number's digits stand in for it.
        {{{"vat_number", "BE 0417.497.106"}}, u"0208:0417497106"_s},
        // An empty one is a given one: the VAT scheme applies.
        {{{"enterprise_number", ""}, {"vat_number", "be 0417.497.106"}}, u"9925:BE0417497106"_s},
        {{{"country_pack", "FR"}, {"vat_number", "FR 03 552 081 317"}}, u"9957:FR03552081317"_s},
        {{{"country_pack", "FR"}, {"enterprise_number", "0417497106"}}, std::nullopt}, // 0208 is Belgian
        {{{"country_pack", "ES"}, {"vat_number", "ESB12345678"}}, std::nullopt},       // no scheme known
        {{{"enterprise_number", "041749710"}}, std::nullopt},                          // nine digits, no VAT
        // Only a number that checks, in its normal form.
        {{{"enterprise_number", "750.282.231"}}, u"0208:0750282231"_s}, // the old nine-digit form
        {{{"enterprise_number", "BE (0)468.561.072"}}, u"0208:0468561072"_s},
        {{{"enterprise_number", "0417.497.107"}}, std::nullopt}, // check digits wrong
        {{{"enterprise_number", "0417.497.107"}, {"vat_number", "BE0417497106"}}, u"9925:BE0417497106"_s},
        {{{"country_pack", "LU"}, {"vat_number", "LU-1502-7442"}}, u"9938:LU15027442"_s},
        {{{"country_pack", "LU"}, {"vat_number", "LU 1502 7443"}}, std::nullopt},
        {{{"country_pack", "FR"}, {"vat_number", "FR-03-552-081-317"}}, u"9957:FR03552081317"_s},
        {{{"country_pack", "FR"}, {"vat_number", "552081317"}}, u"9957:FR03552081317"_s},
        {{{"country_pack", "FR"}, {"vat_number", "552081318"}}, std::nullopt},
    };
    for (const Case& c : cases) {
        // The id, token and name are the same for every row. The row's fields are laid over them,
        // so a key left out of a row is truly absent, which is not the same as an empty one.
        Json j = {{"id", 1}, {"public_token", "tok"}, {"name", "Dossier"}};
        for (auto it = c.company.begin(); it != c.company.end(); ++it)
            j[it.key()] = it.value();
        EXPECT_EQ(plannedParticipantId(Company::fromJson(j)), c.id) << c.company.dump();
    }
}

TEST(PeppolSettings, OwnEntryFirstThenDepthFirstSkippingBlanksAndLists)
{
    // The top-level email is blank and billing's own is a number, so neither counts and the search
    // goes down to billing.contact before it reaches "other". The keys stand in alphabetical order
    // too, so the result does not depend on whether the JSON object keeps the written order.
    const Json settings = Json::parse(R"({
        "email": "   ",
        "billing": {"contact": {"email": " first@example.be "}, "email": 3},
        "lists": [{"email": "never@example.be"}],
        "other": {"email": "second@example.be"}
    })");
    EXPECT_EQ(findSetting(settings, "email"), u"first@example.be"_s);
    // The entry at the top wins over the nested "03", and the value comes back trimmed.
    EXPECT_EQ(findSetting(Json::parse(R"({"phone": " 02 ", "x": {"phone": "03"}})"), "phone"), u"02"_s);
    // A list is not entered even when it holds the only match; null settings, below, give no value
    // instead of an error.
    EXPECT_EQ(findSetting(Json::parse(R"({"x": [{"phone": "03"}]})"), "phone"), std::nullopt);
    EXPECT_EQ(findSetting(Json(nullptr), "phone"), std::nullopt);
}

// Malformed JSON makes the parse throw, so a typing slip in a fixture fails its test instead of
// passing as an empty status.
PeppolStatus statusOf(const char* json) { return PeppolStatus::fromJson(Json::parse(json)); }

TEST(PeppolStatusCard, WhatEachStateOffers)
{
    struct Case {
        const char* state;
        // Passed as the card's second argument. In the rows where it is true, the sibling's
        // requests are offered and the provider is not named, even when the status gives "Other
        // AP".
        bool linked;
        // The rows fill these by position and all are bool, so a field added or moved here must be
        // moved in every row as well; the compiler would not notice a swap.
        bool reg, del, sibling, banner, names;
    };
    // Registration follows can_register until the state is external, which refuses it even when
    // the flag is true. Deletion needs an identity and a status that is neither deleted nor
    // external; it does not depend on can_register, as the fifth row shows.
    const Case cases[] = {
        {R"({"can_register": true})", false, true, false, false, false, false},
        // An identity without a status counts as pending: it can go.
        {R"({"can_register": true, "identity": {"full_id": "0208:0417497106"}})", false, true, true, false, false, false},
        {R"({"status": "active", "can_register": true, "identity": {}})", false, true, true, false, false, false},
        {R"({"status": "deleted", "can_register": true, "identity": {}})", false, true, false, false, false, false},
        {R"({"status": "active", "can_register": false, "identity": {}})", false, false, true, false, false, false},
        // Managed by the sibling product: external whatever the status says.
        {R"({"status": "active", "managed_by_brevalund": true, "can_register": true, "identity": {},
             "external_provider": "Other AP"})",
         true, false, false, true, true, false},
        {R"({"status": "external", "external_provider": "Other AP", "identity": {}})", false, false, false, false, true,
         true},
        {R"({"status": "external"})", true, false, false, true, true, false},
    };
    for (const Case& c : cases) {
        const PeppolStatusCard card = peppolStatusCard(statusOf(c.state), c.linked);
        EXPECT_EQ(card.canRegister, c.reg) << c.state;
        EXPECT_EQ(card.canDelete, c.del) << c.state;
        EXPECT_EQ(card.siblingRequests, c.sibling) << c.state;
        EXPECT_EQ(card.externalBanner, c.banner) << c.state;
        EXPECT_EQ(card.namesProvider, c.names) << c.state;
    }
}

TEST(PeppolStatusCard, BlockersAndTheProviderBanner)
{
    // Texts and codes pair up by position. With two texts and one code, index 0 gets a translation
    // key built from its code and index 1 has none.
    const PeppolStatus two = statusOf(R"({"blockers": ["Adresse ?", "Pas de fournisseur"],
                                          "blocker_codes": ["address_missing"]})");
    EXPECT_EQ(peppolBlockerKey(two, 0), u"peppol.blocker.address_missing"_s);
    EXPECT_EQ(peppolBlockerKey(two, 1), std::nullopt); // no code there: the server's text
    // A missing address is something the settings can cure, so they are offered. When the provider
    // is the sole blocker, as in the next status, they are not.
    EXPECT_TRUE(peppolStatusCard(two, false).offersSettings);

    const PeppolStatus providerOnly =
        statusOf(R"({"blockers": ["x"], "blocker_codes": ["provider_not_configured"], "provider_configured": false})");
    const PeppolStatusCard card = peppolStatusCard(providerOnly, false);
    // The blocker list and the provider banner appear together here; the banner does not replace
    // the list.
    EXPECT_TRUE(card.showsBlockers);
    EXPECT_FALSE(card.offersSettings);
    EXPECT_TRUE(card.providerMissing);
    // Without codes the texts stand for them.
    EXPECT_FALSE(peppolStatusCard(statusOf(R"({"blockers": ["provider_not_configured"]})"), false).offersSettings);
    // Hidden, with the provider banner, for a registration held elsewhere.
    const PeppolStatusCard external = peppolStatusCard(
        statusOf(R"({"status": "external", "blockers": ["x"], "blocker_codes": ["address_missing"],
                     "provider_configured": false})"),
        false);
    // The same kinds of blocker as above, but the external status outweighs them: nothing here is
    // left to put right, so all three flags are off.
    EXPECT_FALSE(external.showsBlockers);
    EXPECT_FALSE(external.offersSettings);
    EXPECT_FALSE(external.providerMissing);
}

TEST(PeppolStatusCard, BadgeToneAndIcon)
{
    // The last row is a status nobody defined. It must fall back on slate, like "none", and not
    // fail.
    const std::pair<const char*, Tone> tones[] = {{"active", Tone::green},   {"pending", Tone::amber},
                                                  {"inactive", Tone::amber}, {"error", Tone::red},
                                                  {"external", Tone::violet}, {"deleted", Tone::slate},
                                                  {"none", Tone::slate},     {"surprise", Tone::slate}};
    for (const auto& [status, tone] : tones)
        EXPECT_EQ(peppolStatusTone(QString::fromLatin1(status)), tone) << status;
    EXPECT_EQ(peppolStatusIcon(u"surprise"_s), peppolStatusIcon(u"none"_s));
    // Deleted and none share the slate tone, so the icon is what tells them apart.
    EXPECT_NE(peppolStatusIcon(u"deleted"_s), peppolStatusIcon(u"none"_s));
}

TEST(PeppolStatusCard, AccountText)
{
    // An account object wins over the identity's number, even without a name: id 12 gives "#12",
    // not 7. A missing id leaves the bare "#", and a missing name leaves no trailing space. The
    // identity's number stands alone, without "#".
    const std::pair<const char*, QString> cases[] = {
        {R"({"account": {"id": 12, "name": "Martin"}})", u"#12 Martin"_s},
        {R"({"account": {"name": "Martin"}})", u"# Martin"_s},
        {R"({"account": {"id": 12}, "identity": {"b2br_account_id": 7}})", u"#12"_s},
        {R"({"identity": {"b2br_account_id": 7}})", u"7"_s},
        {R"({})", QString()},
    };
    for (const auto& [json, text] : cases)
        EXPECT_EQ(peppolAccountText(statusOf(json)), text) << json;
}

TEST(PeppolDialogs, RegistrationWantsAnEmailAndSendsEveryOption)
{
    EXPECT_FALSE(acceptRegistration(u"   "_s, {}, Json::object()));
    // An address without "@" is refused; "a@b" further down shows that little more is asked of it.
    EXPECT_FALSE(acceptRegistration(u"compta.martin.be"_s, {}, Json::object()));
    const auto input = acceptRegistration(u"  compta@martin.be "_s, u"   "_s, Json{{"apply_taxes_per_line", true}});
    // The checks below read through the optional, so the test has to stop here if the input was
    // refused.
    ASSERT_TRUE(input);
    EXPECT_EQ(input->email, u"compta@martin.be"_s);
    EXPECT_EQ(input->phone, std::nullopt);
    // All three options are sent even though one was given: those left out go as false, and the
    // given true is kept.
    EXPECT_EQ(input->options, (Json{{"round_before_sum", false},
                                    {"apply_taxes_per_line", true},
                                    {"registered_for_empl_tax", false}}));
    // Trimming touches the ends alone; the spaces inside the phone number stay as typed.
    EXPECT_EQ(acceptRegistration(u"a@b"_s, u" +32 81 22 33 44 "_s, Json::object())->phone, u"+32 81 22 33 44"_s);
}

TEST(PeppolDialogs, DeletionWantsAReasonAndTextForOther)
{
    struct Case {
        std::optional<QString> reason;
        QString custom;
        // No type means that the dialog's input is refused as a whole.
        std::optional<QString> type;
        std::optional<QString> text;
    };
    // A text is required and kept for "other" alone: blank refuses, and a real one is trimmed.
    // With another known reason the typed text is dropped, and an unknown reason such as "bored"
    // is refused.
    const Case cases[] = {
        {std::nullopt, u"why"_s, std::nullopt, std::nullopt},
        {u"other"_s, u"   "_s, std::nullopt, std::nullopt},
        {u"other"_s, u" Cessation d'activité "_s, u"other"_s, u"Cessation d'activité"_s},
        {u"expensive"_s, u"ignored"_s, u"expensive"_s, std::nullopt},
        {u"accountant"_s, {}, u"accountant"_s, std::nullopt},
        {u"bored"_s, {}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto input = acceptDeletion(c.reason, c.custom);
        // Refusal and acceptance go through one comparison: a refused input becomes an empty
        // optional, which must equal the row's missing type.
        EXPECT_EQ(input ? std::optional<QString>(input->reasonType) : std::nullopt, c.type);
        if (input) {
            EXPECT_EQ(input->customReason, c.text);
        }
    }
}

TEST(PeppolTransport, OnlyAnActiveRegistrationHeldHereWithSwitchesIsEditable)
{
    // The first row meets every condition: active, not managed by the sibling product, and with a
    // transport entry. Each later row breaks at least one. The last is active by its status, yet
    // being managed elsewhere makes it external.
    const std::pair<const char*, bool> cases[] = {
        {R"({"status": "active", "transport": {"invoice": true}})", true},
        {R"({"status": "active"})", false},
        {R"({"status": "pending", "transport": {}})", false},
        {R"({"status": "none", "transport": {}})", false},
        {R"({"status": "active", "managed_by_brevalund": true, "transport": {}})", false},
    };
    for (const auto& [json, editable] : cases)
        EXPECT_EQ(peppolTransportEditable(statusOf(json)), editable) << json;
}

TEST(PeppolDocuments, ShortLabel)
{
    // The cut at "##" has to come before the one at "::". The first identifier becomes
    // "urn:x::Invoice" and then "Invoice"; taking the last "::" first would give "2.1". As
    // "::Lead" shows, a "::" at the very start does not shorten.
    const std::pair<QString, QString> cases[] = {
        {u"urn:x::Invoice##urn:cen.eu::2.1"_s, u"Invoice"_s},
        {u"invoice"_s, u"invoice"_s},
        // "##" at the start is no cut point; "::" still shortens.
        {u"##a::Order"_s, u"Order"_s},
        // What is kept before "##" ends with "::": nothing is left, so the whole identifier.
        {u"urn:x::##tail"_s, u"urn:x::##tail"_s},
        {u"::Lead"_s, u"::Lead"_s},
    };
    for (const auto& [id, label] : cases)
        EXPECT_EQ(peppolDocumentShortLabel(id), label) << id.toStdString();
}

TEST(PeppolDocuments, GroupsKeepFirstOccurrenceAndCountSupported)
{
    // The family is passed as JSON so that a row can give a real null as well as a string.
    const auto type = [](const char* id, Json family) {
        return PeppolDocumentType::fromJson(Json{{"id", id}, {"family", family}});
    };
    // The second "Billing" comes last, away from the first, to show that grouping gathers types
    // across the list and does not just join neighbours. Expected order: Billing (a, e), no family
    // (b, d), Order (c).
    const std::vector<PeppolDocumentType> types = {type("a", "Billing"), type("b", nullptr), type("c", "Order"),
                                                   type("d", ""), type("e", "Billing")};
    const auto groups = groupPeppolDocuments(types);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].family, u"Billing"_s);
    ASSERT_EQ(groups[0].types.size(), 2u);
    EXPECT_EQ(groups[0].types[1].id, u"e"_s);
    EXPECT_EQ(groups[1].family, QString()); // missing and empty together
    EXPECT_EQ(groups[1].types.size(), 2u);
    // Types are counted, not the supported identifiers: "zz" matches no type and adds nothing, so
    // the result is 1.
    EXPECT_EQ(countSupported(types, {u"c"_s, u"zz"_s}), 1);
    EXPECT_EQ(countSupported(types, {}), 0);
}

TEST(PeppolLookup, TheQuestionForATypedText)
{
    EXPECT_FALSE(peppolLookupQuery(PeppolLookupMode::identifier, u"   "_s, u"BE"_s));
    EXPECT_FALSE(peppolLookupQuery(PeppolLookupMode::vat, u"\t"_s, u"BE"_s));
    // A VAT number is upper-cased and loses its spaces and points. The country is the one passed
    // in, LU, even though the text begins with "be".
    const auto byVat = peppolLookupQuery(PeppolLookupMode::vat, u"  be 0123.456.789 "_s, u"LU"_s);
    ASSERT_TRUE(byVat);
    EXPECT_EQ(byVat->vat, u"BE0123456789"_s);
    EXPECT_EQ(byVat->country, u"LU"_s);
    EXPECT_EQ(byVat->identifier, std::nullopt);
    // An identifier is only trimmed: its inner point and space stay, and the country is left out
    // of the question.
    const auto byId = peppolLookupQuery(PeppolLookupMode::identifier, u" 0208:0123.456 789 "_s, u"LU"_s);
    ASSERT_TRUE(byId);
    EXPECT_EQ(byId->identifier, u"0208:0123.456 789"_s);
    EXPECT_EQ(byId->vat, std::nullopt);
    EXPECT_EQ(byId->country, std::nullopt);

    EXPECT_EQ(peppolLookupCountryFor(u"NL"_s), u"NL"_s);
    // A country that the look-up does not offer falls back on BE.
    EXPECT_EQ(peppolLookupCountryFor(u"ES"_s), u"BE"_s);
}

TEST(PeppolLog, StatusTone)
{
    // The rows sit on the edges of the bands: 299 is the last green, 300 to 499 is amber, and 500
    // turns red. A call without any status is red too.
    const std::pair<std::optional<std::int64_t>, Tone> cases[] = {
        {std::nullopt, Tone::red}, {200, Tone::green}, {299, Tone::green}, {300, Tone::amber},
        {499, Tone::amber},        {500, Tone::red},
    };
    for (const auto& [status, tone] : cases)
        EXPECT_EQ(peppolLogTone(status), tone) << status.value_or(-1);
}

} // namespace
