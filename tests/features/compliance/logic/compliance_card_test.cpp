// How a dossier's official-status card reads the service's answer: each status case, partial
// answers, and the width at which the groups stand in two columns.
#include <gtest/gtest.h>

#include "features/compliance/logic/compliance_card.h"
#include "l10n/strings.h"

using namespace Qt::StringLiterals;
using kv::ComplianceCard;
using kv::CpTone;
using kv::Json;
using kv::Strings;

namespace {

// Times arrive in UTC and are shown as days in this zone, so the expected dates below depend on
// it.
const QString kZone = u"Europe/Brussels"_s;

// "Dossier" is the name the caller already has; it heads the card only when the answer brings no
// better one.
ComplianceCard card(const char* json) { return kv::readComplianceCard(Json::parse(json), u"Dossier"_s, kZone); }

// Expected labels are looked up by kind and status word, so the tests pin which status the card
// picks and not how the catalogue words it.
QString status(const char* kind, const char* word)
{
    return kv::cpStatusLabel(QString::fromLatin1(kind), QString::fromLatin1(word));
}

TEST(ComplianceCardTest, AnEmptyAnswerShowsDefaultStatuses)
{
    // The second answer gives every section the wrong type: a number, a list, a null, a text, and
    // an object where the alerts list belongs. Each must read like a missing section, without
    // throwing, so both answers share one set of expectations.
    for (const char* json : {"{}", R"({"bce": 3, "vat": [], "retainment": null, "peppol": "x", "alerts": {}})"}) {
        const ComplianceCard c = card(json);
        EXPECT_EQ(c.heading, u"Dossier"_s);
        EXPECT_EQ(c.bce.pills, (std::vector<kv::CpPillText>{{status("bce", "unknown"), CpTone::neutral}}));
        EXPECT_EQ(c.vat.pills, (std::vector<kv::CpPillText>{{status("vat", "unknown"), CpTone::neutral}}));
        EXPECT_EQ(c.retention.pills, (std::vector<kv::CpPillText>{{status("ret", "unchecked"), CpTone::neutral}}));
        EXPECT_EQ(c.peppol.pills, (std::vector<kv::CpPillText>{{status("pp", "unknown"), CpTone::neutral}}));
        EXPECT_TRUE(c.offersRetentionCheck);
        // Without a check page in the answer the button still needs a target, and the official
        // page is used.
        EXPECT_EQ(c.retentionCheckUrl, ComplianceCard::officialRetentionCheckPage());
        EXPECT_TRUE(c.retention.sub.contains(Strings::of(u"cp.ret.service_off"_s)));
        EXPECT_EQ(c.checkLine, Strings::of(u"cp.never_checked"_s));
        // No alerts gives one reassuring row with an ok pill, not an empty list. The size is
        // asserted first because front() on an empty vector is undefined.
        ASSERT_EQ(c.alerts.size(), 1u);
        EXPECT_EQ(c.alerts.front().label, Strings::of(u"cp.no_alert"_s));
        EXPECT_EQ(c.alerts.front().pills.front().tone, CpTone::ok);
        EXPECT_FALSE(c.showsDocumentTypes);
        EXPECT_TRUE(c.kboUrl.isEmpty());
    }
}

TEST(ComplianceCardTest, StatusCases)
{
    // Each case carries its own checks, since the statuses touch different parts of the card and
    // no common set of expected values would fit them.
    struct C {
        const char* name;
        const char* json;
        std::function<void(const ComplianceCard&)> check;
    } cases[] = {
        {"franchise with an invalid number is neutral",
         R"({"vat": {"status": "invalid", "franchise": true, "number": "BE0123"}})",
         [](const ComplianceCard& c) {
             // The invalid number would be bad on its own, as the next case shows. Under the
             // franchise scheme it turns neutral, and the franchise pill comes first.
             EXPECT_EQ(c.vat.pills, (std::vector<kv::CpPillText>{{Strings::of(u"cp.vat.franchise"_s), CpTone::neutral},
                                                                 {status("vat", "invalid"), CpTone::neutral}}));
             EXPECT_TRUE(c.vat.sub.startsWith(Strings::of(u"cp.vat.franchise_note"_s)));
             EXPECT_EQ(c.numbers, u"BE0123"_s);
         }},
        {"an invalid number without franchise is bad", R"({"vat": {"status": "invalid"}})",
         [](const ComplianceCard& c) { EXPECT_EQ(c.vat.pills.back().tone, CpTone::bad); }},
        {"debts: social at 35 %, tax clear, no certificate",
         R"({"retainment": {"status": "debt", "social": {"status": "debt", "pct": 35},
             "fiscal": {"status": "clear", "pct": 0}, "expires_at": "2025-01-01"}})",
         [](const ComplianceCard& c) {
             // The percentage is added in brackets only to the part that has a debt: social reads
             // 35, while the clear tax part, sent with 0, has no brackets.
             const QString social = Strings::of(u"cp.ret.line"_s, {{u"label"_s, Strings::of(u"cp.ret.social"_s)},
                                                                   {u"value"_s, status("ret", "debt")}})
                                    + u" ("_s + Strings::of(u"cp.ret.pct"_s, {{u"pct"_s, u"35"_s}}) + u')';
             const QString fiscal = Strings::of(u"cp.ret.line"_s, {{u"label"_s, Strings::of(u"cp.ret.fiscal"_s)},
                                                                   {u"value"_s, status("ret", "clear")}});
             // Comparing the whole text also proves that the expiry date sent with a debt is not
             // shown: a validity line belongs to the clear status only.
             EXPECT_EQ(c.retention.sub, social + u'\n' + fiscal);
             EXPECT_EQ(c.retention.pills.front().tone, CpTone::bad);
             EXPECT_FALSE(c.offersRetentionCheck);
         }},
        {"clear with a certificate: its day as sent, no check button",
         R"({"retainment": {"status": "clear", "expires_at": "2025-03-31", "checked_at": "2025-01-10T10:00:00Z"}})",
         [](const ComplianceCard& c) {
             // The two dates take different paths. The check is a moment, converted to the zone
             // (10:00 UTC is 11:00 in Brussels, still 10 January); the expiry is a plain day, only
             // put in another format, so no zone can shift it.
             EXPECT_EQ(c.retention.sub, Strings::of(u"cp.checked_on"_s, {{u"date"_s, u"10/01/2025"_s}}) + u'\n'
                                            + Strings::of(u"cp.ret.valid_until"_s, {{u"date"_s, u"31/03/2025"_s}}));
             EXPECT_FALSE(c.offersRetentionCheck);
         }},
        {"unchecked with the service on: no note, its own check page",
         R"({"retainment": {"status": "unchecked", "service_enabled": true, "check_url": "https://check.example/30bis"}})",
         [](const ComplianceCard& c) {
             // The "service off" note from the empty answer must be gone once the service is
             // enabled, while the check itself is still offered.
             EXPECT_TRUE(c.retention.sub.isEmpty());
             EXPECT_TRUE(c.offersRetentionCheck);
             EXPECT_EQ(c.retentionCheckUrl, u"https://check.example/30bis"_s);
         }},
        {"ceased since a day",
         R"({"bce": {"status": "ceased", "since": "2024-03-05", "enterprise_number": "0123.456.789",
                     "official_name": "Official SA", "kbo_url": "https://kbo.example"},
             "company": {"name": "Answer name"}})",
         [](const ComplianceCard& c) {
             EXPECT_EQ(c.bce.sub, Strings::of(u"cp.bce.ceased_since"_s, {{u"date"_s, u"05/03/2024"_s}}));
             EXPECT_EQ(c.bce.pills.front().tone, CpTone::bad);
             // The register's official name beats the company name in the answer, which in turn
             // beats the caller's name, as the next case shows.
             EXPECT_EQ(c.heading, u"Official SA"_s);
             EXPECT_EQ(c.numbers, Strings::of(u"cp.bce.number"_s, {{u"number"_s, u"0123.456.789"_s}}));
             EXPECT_EQ(c.kboUrl, u"https://kbo.example"_s);
         }},
        {"unknown register status shows the register's own words",
         R"({"bce": {"label": "En liquidation"}, "company": {"name": "Answer name"}, "demo": true})",
         [](const ComplianceCard& c) {
             // No status was sent here, only a label; the register's wording is then shown under
             // the pill instead of being lost.
             EXPECT_EQ(c.bce.sub, u"En liquidation"_s);
             EXPECT_EQ(c.heading, u"Answer name"_s);
             EXPECT_TRUE(c.demo);
         }},
        {"registered Peppol without document types",
         R"({"peppol": {"status": "registered", "document_types": [], "identifier": "0208:0123456789",
                        "error": "timeout", "checked_at": "2025-02-01T09:00:00Z"}})",
         [](const ComplianceCard& c) {
             EXPECT_TRUE(c.peppolRegistered);
             // The row depends on the registration, not on the list: a registered company with no
             // types still gets it, empty.
             EXPECT_TRUE(c.showsDocumentTypes);
             EXPECT_TRUE(c.documentTypes.isEmpty());
             EXPECT_EQ(c.peppolIdentifier, u"0208:0123456789"_s);
             // No access point was in the answer, so the field stays unset.
             EXPECT_FALSE(c.peppolAccessPoint);
             // A failed check does not undo the known registration; its note goes last, after
             // whatever else the text holds.
             EXPECT_TRUE(c.peppol.sub.endsWith(Strings::of(u"cp.pp.check_error"_s)));
         }},
        {"document types: catalogue text, else name, else id; non-objects skipped",
         R"({"peppol": {"status": "registered", "document_types": [{"id": "bis_billing_invoice", "name": "x"},
             {"id": "odd", "name": "Odd type"}, {"id": "bare"}, 7]}})",
         [](const ComplianceCard& c) {
             // "bis_billing_invoice" has a catalogue text, which beats the name "x" sent with it.
             // "odd" has none and falls back to its name, "bare" has no name and shows its id, and
             // the 7 is skipped: three entries from four.
             EXPECT_EQ(c.documentTypes,
                       (QStringList{Strings::of(u"cp.doc.bis_billing_invoice"_s), u"Odd type"_s, u"bare"_s}));
         }},
        {"unregistered Peppol has no document-type row",
         R"({"peppol": {"status": "unregistered", "document_types": [{"id": "cii_invoice"}]}})",
         [](const ComplianceCard& c) {
             // The type sent with an unregistered status is ignored; the row would suggest that
             // documents can be received.
             EXPECT_FALSE(c.showsDocumentTypes);
             EXPECT_FALSE(c.peppolRegistered);
             EXPECT_EQ(c.peppol.pills.front().tone, CpTone::warn);
         }},
        {"alerts in the order sent, with their level",
         R"({"alerts": [{"code": "vat_invalid", "level": "critical"}, "junk", {"code": "peppol_unregistered", "level": "warning"}],
             "checked_at": "2024-01-31T23:30:00Z"})",
         [](const ComplianceCard& c) {
             // The "junk" text between the two alerts is skipped without leaving a gap, so the
             // warning lands at index 1.
             ASSERT_EQ(c.alerts.size(), 2u);
             EXPECT_EQ(c.alerts[0].label, Strings::of(u"cp.alert.vat_invalid"_s));
             EXPECT_EQ(c.alerts[0].sub, Strings::of(u"cp.hint.vat_invalid"_s));
             EXPECT_EQ(c.alerts[0].pills,
                       (std::vector<kv::CpPillText>{{Strings::of(u"cp.lvl.critical"_s), CpTone::bad, true}}));
             EXPECT_EQ(c.alerts[1].pills.front().tone, CpTone::warn);
             // 23:30 UTC on 31 January is 00:30 on 1 February in Brussels. Formatting the UTC day
             // would show 31/01/2024 and fail.
             EXPECT_EQ(c.checkLine, Strings::of(u"cp.last_check"_s, {{u"date"_s, u"01/02/2024"_s}}));
         }},
    };
    for (const auto& c : cases) {
        // The checks run inside lambdas shared by one loop, so a failure would not say which case
        // it came from; the trace adds the case's name. A failed ASSERT leaves only its lambda,
        // and the next case still runs.
        SCOPED_TRACE(c.name);
        c.check(card(c.json));
    }
}

// The answer's lists are the service's to fill: a row per alert and a pill per document type
// up to a bound, then one more that counts the rest.
TEST(ComplianceCardTest, ThousandsOfAlertsAndDocumentTypesAreListedInPart)
{
    Json alerts = Json::array();
    Json types = Json::array();
    for (int i = 0; i < 3000; ++i) {
        // The alerts are identical on purpose: repeated codes are not merged, and each takes a row
        // until the bound is reached.
        alerts.push_back(Json{{"code", "ceased"}, {"level", "critical"}});
        types.push_back(Json{{"id", "t" + std::to_string(i)}, {"name", "Type " + std::to_string(i)}});
    }
    const Json answer{{"alerts", alerts}, {"peppol", Json{{"status", "registered"}, {"document_types", types}}}};
    const ComplianceCard c = kv::readComplianceCard(answer, u"Dossier"_s, kZone);
    // The extra row counts what is left out: 3000 alerts less the 20 shown gives 2980. It has no
    // pill because it stands for alerts of any level.
    ASSERT_EQ(c.alerts.size(), ComplianceCard::kMostAlerts + 1);
    EXPECT_EQ(c.alerts[ComplianceCard::kMostAlerts - 1].label, Strings::of(u"cp.alert.ceased"_s));
    EXPECT_EQ(c.alerts.back().label, u"… et 2980 autres alertes"_s);
    EXPECT_TRUE(c.alerts.back().pills.empty());
    ASSERT_EQ(c.documentTypes.size(), ComplianceCard::kMostDocumentTypes + 1);
    // Types are numbered from 0, so "Type 29" is the thirtieth and last one listed, and 3000 less
    // 30 leaves the "+2970".
    EXPECT_EQ(c.documentTypes[ComplianceCard::kMostDocumentTypes - 1], u"Type 29"_s);
    EXPECT_EQ(c.documentTypes.back(), u"+2970"_s);
}

TEST(ComplianceCardTest, TwoColumnsFrom980)
{
    // The bound is inclusive: 980 already gives two columns, and one less gives a single column.
    EXPECT_FALSE(ComplianceCard::twoColumns(979));
    EXPECT_TRUE(ComplianceCard::twoColumns(980));
}

} // namespace
