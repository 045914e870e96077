// The obligations' and the firm screen's rules: the years and windows offered, a deadline row's
// cells (its day kept west of the machine, its tone, the uncertain marker, a code the
// catalogues lack), and the bodies of the forms, where a typed number either reads exactly or
// refuses the request instead of leaving the field out or sending null over the stored value.
#include <gtest/gtest.h>

#include "features/fiduciary/logic/obligations_rules.h"
#include "l10n/app_locale.h"
#include "support/pinned_zone.h"
#include "util/json_text.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Status labels and fee types are compared in French ("Faite", "Honoraires"), and the language
// sits in one shared AppLocale instance. Setting it before each test keeps the results free of
// whatever language an earlier test left there.
class ObligationsRules : public ::testing::Test {
protected:
    void SetUp() override { AppLocale::instance().code.set(u"fr"_s); }
};

Json parsed(const char* text) { return parseJson(std::string_view(text)); }

TEST_F(ObligationsRules, YearsAndWindowsOffered)
{
    // The expected lists run without a gap from the earlier of last year and the fiscal year's end
    // to the later of next year and that end. With today in 2025, an end in 2023 stretches the
    // list down to 2023, one in 2025 leaves 2024 to 2026, and one in 2027 stretches it up to 2027.
    struct Case {
        QDate today;
        int fiscalYearEnd;
        QList<int> years;
    };
    for (const Case& c :
         {Case{QDate(2025, 6, 1), 2023, {2023, 2024, 2025, 2026}}, Case{QDate(2025, 6, 1), 2025, {2024, 2025, 2026}},
          Case{QDate(2025, 1, 1), 2027, {2024, 2025, 2026, 2027}}})
        EXPECT_EQ(deadlineYearChoices(c.today, c.fiscalYearEnd), c.years) << c.fiscalYearEnd;
    EXPECT_EQ(firmDeadlineWindows(), (QList<int>{30, 60, 90, 180}));
    // The list is last year, this year and next year, cut off below 2026. In 2025 only 2026 is
    // left of 2024 to 2026, so the default moves up to it; in 2027 nothing is cut and the default
    // is the current year.
    EXPECT_EQ(belcotaxYears(QDate(2025, 3, 1)), (QList<int>{2026}));
    EXPECT_EQ(belcotaxDefaultYear(QDate(2025, 3, 1)), 2026);
    EXPECT_EQ(belcotaxYears(QDate(2027, 3, 1)), (QList<int>{2026, 2027, 2028}));
    EXPECT_EQ(belcotaxDefaultYear(QDate(2027, 3, 1)), 2027);
}

TEST_F(ObligationsRules, ADueDayIsItsOwnDayForAUserWestOfTheMachine)
{
    // The machine's zone is pinned because the fault to catch shows only between two zones:
    // midnight of 20 April in Brussels is 18:00 on 19 April in New York, so a day treated as an
    // instant would print as 19/04/2025.
    kvtest::MachineZone brussels("Europe/Brussels");
    const DeadlineCells cells =
        deadlineCells(parsed(R"({"due_on": "2025-04-20", "label": "TVA T1"})"), u"fr"_s, u"America/New_York"_s);
    EXPECT_EQ(cells.due, u"20/04/2025"_s);
    // The language argument decides the date's pattern, dashes for nl and slashes for fr, even
    // though the fixture's own language stays French.
    EXPECT_EQ(deadlineCells(parsed(R"({"due_on": "2025-04-20"})"), u"nl"_s, u"America/New_York"_s).due,
              u"20-04-2025"_s);
}

TEST_F(ObligationsRules, DeadlineCells)
{
    struct Case {
        const char* row;
        QString due, company, token, obligation, status;
        Tone tone;
        bool certain;
    };
    // The rows cover the fallbacks one by one. An unreadable or absent day shows "-", as does an
    // absent company, whose token stays empty rather than dashed. Without a label the obligation
    // shows the type code, and without either it is empty. Only a JSON false makes a row
    // uncertain: the text "false" and a missing key both leave it certain.
    const Case cases[] = {
        {R"({"due_on": "2025-07-31", "label": "Comptes annuels", "type": "nbb", "status": "done",
             "company": {"name": "Atelier Verhaegen", "public_token": "c1"}})",
         u"31/07/2025"_s, u"Atelier Verhaegen"_s, u"c1"_s, u"Comptes annuels"_s, u"Faite"_s, Tone::green, true},
        {R"({"due_on": "not a day", "type": "vat_return", "status": "ready", "certain": false})", u"-"_s, u"-"_s,
         QString(), u"vat_return"_s, u"Prête"_s, Tone::blue, false},
        {R"({"status": "overdue", "certain": "false", "company": {"name": "Boulangerie Lenoir"}})", u"-"_s,
         u"Boulangerie Lenoir"_s, QString(), QString(), u"En retard"_s, Tone::red, true},
        {R"({"status": "todo", "certain": true})", u"-"_s, u"-"_s, QString(), QString(), u"À faire"_s, Tone::slate,
         true},
        // A status the catalogues do not know reads as sent, in the muted tone.
        {R"({"status": "suspended"})", u"-"_s, u"-"_s, QString(), QString(), u"suspended"_s, Tone::slate, true},
    };
    for (const Case& c : cases) {
        const DeadlineCells cells = deadlineCells(parsed(c.row), u"fr"_s, u"Europe/Brussels"_s);
        EXPECT_EQ(cells.due, c.due) << c.row;
        EXPECT_EQ(cells.company, c.company) << c.row;
        EXPECT_EQ(cells.companyToken, c.token) << c.row;
        EXPECT_EQ(cells.obligation, c.obligation) << c.row;
        EXPECT_EQ(cells.statusLabel, c.status) << c.row;
        EXPECT_EQ(cells.tone, c.tone) << c.row;
        EXPECT_EQ(cells.certain, c.certain) << c.row;
    }
    // The source is passed on word for word, here from a row with no other key and with an empty
    // zone name.
    EXPECT_EQ(deadlineCells(parsed(R"({"source": "AR 1/1992 art. 18"})"), u"fr"_s, {}).source, u"AR 1/1992 art. 18"_s);
}

TEST_F(ObligationsRules, TypedNumbersReadExactlyOrAreRefused)
{
    // A typed text has three outcomes: blank (no value, not unreadable), read (a value), or
    // refused (no value, unreadable). Callers need the flag to tell the first from the last, as
    // the value is missing in both.
    struct Case {
        QString text;
        bool dropBlanks;
        std::optional<QString> value; // none: empty when `unreadable` is false
        bool unreadable;
    };
    // A decimal comma becomes a point and closing zeros go, so "1000,50" reads as 1000.5. Inner
    // blanks pass only with dropBlanks: "1 234,5" then gives 1234.5, while "1 000" without it is
    // refused. A point together with a comma is refused in both modes instead of being guessed at.
    // The exponent form "1e3" is refused too, and so are seven decimals, which are not rounded
    // away.
    const Case cases[] = {
        {u""_s, false, std::nullopt, false},
        {u"   "_s, false, std::nullopt, false},
        {u" 12500,75 "_s, false, u"12500.75"_s, false},
        {u"1000,50"_s, false, u"1000.5"_s, false},
        {u"-200"_s, false, u"-200"_s, false},
        {u"1 000"_s, false, std::nullopt, true},
        {u"1 234,5"_s, true, u"1234.5"_s, false},
        {u"1.234,56"_s, true, std::nullopt, true},
        {u"1.234,50"_s, false, std::nullopt, true},
        {u"abc"_s, false, std::nullopt, true},
        {u"1e3"_s, false, std::nullopt, true},
        {u"0,0000001"_s, false, std::nullopt, true},
    };
    for (const Case& c : cases) {
        const TypedNumber typed = readTypedNumber(c.text, c.dropBlanks);
        EXPECT_EQ(typed.unreadable, c.unreadable) << c.text.toStdString();
        EXPECT_EQ(typed.value.has_value(), c.value.has_value()) << c.text.toStdString();
        // The presence check above does not stop the test, so both optionals are tested again
        // before they are dereferenced.
        if (typed.value && c.value) {
            EXPECT_EQ(typed.value->toString(), *c.value) << c.text.toStdString();
        }
    }
    // The decimal goes out as a JSON number and not as a text, and a whole value carries no
    // decimal part.
    EXPECT_EQ(dumpJson(jsonNumber(*Decimal::parse(u"12.5"_s))), "12.5");
    EXPECT_EQ(dumpJson(jsonNumber(*Decimal::parse(u"2000"_s))), "2000");
}

TEST_F(ObligationsRules, ExtraRubricsOfTheAnnualAccounts)
{
    struct Case {
        QString r8912, r8913;
        const char* body;
        QStringList invalid;
    };
    // The two rubrics are read apart from each other, with inner blanks dropped. A blank field
    // leaves its key out, whereas a typed 0 is sent as 0. A refused field is named in the invalid
    // list while the other one stays in the body: "1.234,56" with "7" still yields 8913. The body
    // alone therefore does not show that something was refused.
    const Case cases[] = {
        {u""_s, u" "_s, "{}", {}},
        {u""_s, u"12,5"_s, R"({"8913":{"current":12.5}})", {}},
        {u"1 234,5"_s, u"0"_s, R"({"8912":{"current":1234.5},"8913":{"current":0}})", {}},
        {u"1.234,56"_s, u"7"_s, R"({"8913":{"current":7}})", {u"8912"_s}},
        {u"douze"_s, u"1.234,56"_s, "{}", {u"8912"_s, u"8913"_s}},
    };
    for (const Case& c : cases) {
        const FormBody rubrics = xbrlExtraRubrics(c.r8912, c.r8913);
        EXPECT_EQ(dumpJson(rubrics.body), c.body) << c.r8912.toStdString() << " / " << c.r8913.toStdString();
        EXPECT_EQ(rubrics.invalid, c.invalid);
    }
}

TEST_F(ObligationsRules, SettingsBodyFromTheStoredDossier)
{
    // No settings at all: every text and number null, booleans false, no tolerance.
    const FormBody blank = fiduSettingsBody(fiduSettingsForm(parsed(R"({"name": "X"})")));
    ASSERT_TRUE(blank.ok());
    // The whole text is compared, so the order of the keys counts too, and the tolerance is shown
    // to be absent where the other blank numbers are sent as null.
    EXPECT_EQ(
        dumpJson(blank.body),
        R"({"annual_accounts":{"commercial_court":null,"articles_filing_date":null,"general_meeting_date":null,)"
        R"("contact_email":null,"in_liquidation":false,"language":null,"previous_identical":null,"employees":null},)"
        R"("contact_email":null,"contact_phone":null,"vat_prorata":{"provisional_pct":null,"year":null,"pct":null},)"
        R"("corporate_tax":{"car_non_deductible_pct":null,"reduced_rate_eligible":false}})");

    // A language the select lacks goes back as stored; a text "true" is no answer.
    const FiduSettingsForm stored = fiduSettingsForm(parsed(
        R"({"settings": {"annual_accounts": {"language": "en", "previous_identical": "true", "employees": 3,
             "in_liquidation": true}, "vat_rounding_tolerance_cents": 5, "corporate_tax": {"car_non_deductible_pct": 32.5}}})"));
    EXPECT_EQ(stored.language, u"en"_s);
    EXPECT_FALSE(stored.previousIdentical.has_value());
    // Stored numbers become the texts of the form's fields, with a decimal point as in the JSON.
    // These texts have to read back through fiduSettingsBody, since a save sends untouched fields
    // as well.
    EXPECT_EQ(stored.texts.value(u"employees"_s), u"3"_s);
    EXPECT_EQ(stored.texts.value(u"tolerance"_s), u"5"_s);
    EXPECT_EQ(stored.texts.value(u"car_pct"_s), u"32.5"_s);
    const FormBody back = fiduSettingsBody(stored);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.body["annual_accounts"]["language"], "en");
    EXPECT_EQ(back.body["annual_accounts"]["in_liquidation"], true);
    // The tolerance went from the number 5 to the text "5" and comes back as a number, so saving
    // an unedited form does not change its type.
    EXPECT_EQ(back.body["vat_rounding_tolerance_cents"], 5);

    struct Case {
        QString key, text;
        const char* path; // JSON pointer of the value sent
        const char* sent; // none: refused
    };
    // The kind of field decides what happens to decimals: the tolerance is a whole number, so
    // "2,5" is sent as 2, and the year "2024,0" as 2024, while the car percentage keeps 21.5.
    // Words are refused, and an emptied percentage is sent as null.
    const Case cases[] = {
        {u"tolerance"_s, u"2,5"_s, "/vat_rounding_tolerance_cents", "2"},
        {u"tolerance"_s, u"abc"_s, "/vat_rounding_tolerance_cents", nullptr},
        {u"prorata_year"_s, u"2024,0"_s, "/vat_prorata/year", "2024"},
        {u"car_pct"_s, u"21,5"_s, "/corporate_tax/car_non_deductible_pct", "21.5"},
        {u"employees"_s, u"12"_s, "/annual_accounts/employees", "12"},
        {u"employees"_s, u"douze"_s, "/annual_accounts/employees", nullptr},
        {u"prorata_pct"_s, u""_s, "/vat_prorata/pct", "null"},
    };
    for (const Case& c : cases) {
        // Each case edits one field of a fresh copy of the stored form, so the invalid list can
        // hold that key and no other.
        FiduSettingsForm form = stored;
        form.texts[c.key] = c.text;
        const FormBody body = fiduSettingsBody(form);
        // A refused value has no place in the body to look up, so the case ends after the check of
        // the invalid list.
        if (!c.sent) {
            EXPECT_EQ(body.invalid, QStringList{c.key}) << c.text.toStdString();
            continue;
        }
        ASSERT_TRUE(body.ok()) << c.text.toStdString();
        // Looking the value up with at() throws when the path is missing, so a key left out cannot
        // pass for the null that the emptied percentage must send.
        EXPECT_EQ(dumpJson(body.body.at(Json::json_pointer(c.path))), c.sent) << c.text.toStdString();
    }
    // An empty tolerance leaves the stored one alone.
    FiduSettingsForm noTolerance = stored;
    noTolerance.texts[u"tolerance"_s].clear();
    // The check is on the key itself: a null sent under it would still be contained and would fail
    // here.
    EXPECT_FALSE(fiduSettingsBody(noTolerance).body.contains("vat_rounding_tolerance_cents"));
}

TEST_F(ObligationsRules, AppropriationAndSimulationInputs)
{
    struct Case {
        QHash<QString, QString> typed;
        const char* body;
        QStringList invalid;
    };
    // The typed values come in a QHash, which has no order, yet the body's keys follow a fixed
    // one. Unlike the extra rubrics, these fields do not drop inner blanks: "1 000" is refused and
    // named, and the 250 for directors still goes into the body. Negative amounts are accepted, as
    // -200 shows.
    const Case cases[] = {
        {{}, "{}", {}},
        {{{u"legal_reserve"_s, u"500"_s}, {u"dividends"_s, u"1000,50"_s}, {u"from_reserves"_s, u"-200"_s}},
         R"({"legal_reserve":500,"dividends":1000.5,"from_reserves":-200})",
         {}},
        {{{u"dividends"_s, u"1 000"_s}, {u"directors"_s, u"250"_s}}, R"({"directors":250})", {u"dividends"_s}},
    };
    for (const Case& c : cases) {
        const FormBody body = appropriationBody(c.typed);
        EXPECT_EQ(dumpJson(body.body), c.body);
        EXPECT_EQ(body.invalid, c.invalid);
    }
    EXPECT_EQ(legalReservePrefill(parsed(R"({"legal_reserve_suggested": 1250.5})")), u"1250.5"_s);
    // Zero, null, a text that is no number and a missing key all leave the field empty, so no
    // suggestion of 0 is ever filled in.
    for (const char* none : {R"({"legal_reserve_suggested": 0})", R"({"legal_reserve_suggested": null})",
                             R"({"legal_reserve_suggested": "n/a"})", "{}"})
        EXPECT_EQ(legalReservePrefill(parsed(none)), QString()) << none;
    // Outer and inner blanks are dropped and the comma becomes a point, so the result is plain
    // number text.
    EXPECT_EQ(advancePaymentTax(u" 12 345,67 "_s), u"12345.67"_s);
    // Blank parts of the contact are left out here, not sent as null. The others lose their outer
    // blanks only: the phone number keeps its inner ones.
    EXPECT_EQ(dumpJson(belcotaxContact(u"  Lenoir "_s, u""_s, u"  "_s, u"+32 2 555 01 02"_s)),
              R"({"last_name":"Lenoir","phone":"+32 2 555 01 02"})");
}

TEST_F(ObligationsRules, BeneficiariesOfTheFeeForms)
{
    const BeneficiaryCells fees = beneficiaryCells(parsed(
        R"({"name": "Cabinet Lemaire", "type": "fees", "zones": {"2060": 4200, "2061": null, "2062": "350.5"},
            "paid": 4550, "warnings": ["Numéro national manquant.", "Adresse incomplète."]})"));
    EXPECT_EQ(fees.type, u"Honoraires"_s);
    // The zones sit at fixed places: index 0 holds 2060, 1 holds 2061 and 2 holds 2062. An amount
    // reads the same from a number or from a text, and a null stays without a value instead of
    // becoming zero.
    EXPECT_EQ(fees.zones[0]->toString(), u"4200"_s);
    EXPECT_FALSE(fees.zones[1].has_value());
    EXPECT_EQ(fees.zones[2]->toString(), u"350.5"_s);
    EXPECT_EQ(fees.warnings, u"Numéro national manquant. Adresse incomplète."_s);
    // An empty text and a missing key must both give no paid amount, since a zero would claim that
    // nothing was paid.
    for (const char* row : {R"({"type": "commissions", "paid": ""})", R"({"type": "commissions"})"}) {
        const BeneficiaryCells none = beneficiaryCells(parsed(row));
        EXPECT_EQ(none.type, u"Commissions"_s);
        EXPECT_FALSE(none.paid.has_value()) << row;
        // An optional tests true as soon as it holds a value, even zero, so this also fails if an
        // absent zone is filled with 0.
        EXPECT_FALSE(none.zones[0] || none.zones[1] || none.zones[2]) << row;
        EXPECT_TRUE(none.warnings.isEmpty());
    }
}

TEST_F(ObligationsRules, LetterTemplateBlankGoesBackToTheDefault)
{
    // Blanks, line ends and tabs alone count as no template; the key is still sent, as null, so
    // that the stored text is replaced.
    EXPECT_EQ(dumpJson(letterTemplateBody(u" \n\t "_s)), R"({"engagement_letter":{"template":null}})");
    // A template with any text in it goes out untouched, outer blanks and placeholder included:
    // the trimming serves only to decide whether it is blank.
    EXPECT_EQ(dumpJson(letterTemplateBody(u"  Madame, {client_name}  "_s)),
              R"({"engagement_letter":{"template":"  Madame, {client_name}  "}})");
}

TEST_F(ObligationsRules, FirmAmlSettingsAndAnAtypicalOperation)
{
    // No stored counts: 12 months and 10 years.
    FirmAmlForm form = firmAmlForm(parsed(R"({"compliance_settings": {"aml": {"amlco_user_ids": [4, 7.0]}}})"));
    // An id written as 7.0 in the JSON is read as the whole number 7 and goes back as 7.
    EXPECT_EQ(form.amlco, (QList<qint64>{4, 7}));
    EXPECT_EQ(form.uboMonths, u"12"_s);
    EXPECT_EQ(form.retentionYears, u"10"_s);
    EXPECT_EQ(dumpJson(firmAmlBody(form).body),
              R"({"aml":{"amlco_user_ids":[4,7],"ubo_proof_months":12,"retention_years":10}})");
    struct Case {
        QString months, years;
        const char* body;
        QStringList invalid;
    };
    // Both counts must be whole: "12,5" is refused, where the settings' tolerance sends 2 for
    // "2,5", and "0x10" is not read as hexadecimal. Outer blanks are trimmed. A blank count leaves
    // its key out, while an empty list of ids is sent as []. The invalid list names the form's
    // field, ubo_months, and not the body's key, ubo_proof_months.
    const Case cases[] = {
        {u" 24 "_s, u""_s, R"({"aml":{"amlco_user_ids":[],"ubo_proof_months":24}})", {}},
        {u"12,5"_s, u"7"_s, R"({"aml":{"amlco_user_ids":[],"retention_years":7}})", {u"ubo_months"_s}},
        {u"abc"_s, u"0x10"_s, R"({"aml":{"amlco_user_ids":[]}})", {u"ubo_months"_s, u"retention_years"_s}},
    };
    for (const Case& c : cases) {
        // The form is built directly, without firmAmlForm, so the defaults of 12 and 10 do not
        // fill in for a blank count.
        const FormBody body = firmAmlBody({.amlco = {}, .uboMonths = c.months, .retentionYears = c.years});
        EXPECT_EQ(dumpJson(body.body), c.body) << c.months.toStdString();
        EXPECT_EQ(body.invalid, c.invalid) << c.months.toStdString();
    }
    // Without a description there is no body at all, even though the other inputs are filled in.
    EXPECT_FALSE(atypicalBody(u"  "_s, u"x"_s, u"pending"_s, {}).has_value());
    EXPECT_EQ(
        dumpJson(*atypicalBody(u" Dépôt en espèces de 9 500 EUR "_s, u" "_s, u"no_report"_s, u" CTIF-2025-12 "_s)),
        R"({"description":"Dépôt en espèces de 9 500 EUR","decision":"no_report","ctif_reference":"CTIF-2025-12"})");
}

} // namespace
