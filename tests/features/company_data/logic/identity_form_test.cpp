// The identity card's rules: what it shows of a dossier, what a sheet fills in, what it sends.
#include <gtest/gtest.h>

#include <QTimeZone>

#include "features/company_data/logic/fiscal_year_rows.h"
#include "features/company_data/logic/identity_form.h"
#include "l10n/app_locale.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

Company dossier(const char* json) { return Company::fromJson(Json::parse(json)); }

TEST(IdentityFill, FromTheDossier)
{
    const struct {
        const char* json;
        QString street;
        QString locale;
        QString regime;
        QString country;
        QStringList classifications;
    } cases[] = {
        // Only a one-line address: it shows in the street field.
        {R"({"name": "A", "address": "Rue Haute 1, 1000 Bruxelles", "locale": "it", "vat_regime": "yearly"})",
         u"Rue Haute 1, 1000 Bruxelles"_s,
         u"fr"_s,
         u"quarterly"_s,
         u"BE"_s,
         {}},
        {R"({"name": "A", "address": "x", "street": "Markt", "city": "Gent", "locale": "nl", "country": "NL",
            "country_pack": "BE", "vat_regime": "exempt"})",
         u"Markt"_s,
         u"nl"_s,
         u"exempt"_s,
         u"NL"_s,
         {}},
        // No MAIN: the named main code becomes it.
        {R"({"name": "A", "main_nace_code": "2", "nace_codes": [{"code": "1", "classification": "SECO"},
            {"code": "2", "classification": "ANCI"}]})",
         u""_s,
         u"fr"_s,
         u"quarterly"_s,
         u"BE"_s,
         {u"SECO"_s, u"MAIN"_s}},
        // No MAIN and no main code: the first.
        {R"({"name": "A", "nace_codes": [{"code": "1", "classification": "SECO"}, {"code": "2", "classification": "SECO"}]})",
         u""_s,
         u"fr"_s,
         u"quarterly"_s,
         u"BE"_s,
         {u"MAIN"_s, u"SECO"_s}},
        // A main code naming no entry leaves none main.
        {R"({"name": "A", "main_nace_code": "9", "nace_codes": [{"code": "1", "classification": "SECO"}]})",
         u""_s,
         u"fr"_s,
         u"quarterly"_s,
         u"BE"_s,
         {u"SECO"_s}},
    };
    for (const auto& c : cases) {
        const IdentityForm f = identityFromCompany(dossier(c.json));
        EXPECT_EQ(f.text(u"street"_s), c.street) << c.json;
        EXPECT_EQ(f.locale, c.locale) << c.json;
        EXPECT_EQ(f.vatRegime, c.regime) << c.json;
        EXPECT_EQ(f.country, c.country) << c.json;
        QStringList classes;
        for (const CompanyNace& n : f.nace)
            classes << n.classification;
        EXPECT_EQ(classes, c.classifications) << c.json;
    }
}

TEST(IdentityBody, AddressLinesAndBlanks)
{
    const struct {
        std::map<QString, QString> texts;
        Json address;
    } cases[] = {
        {{{u"street"_s, u"Rue Haute"_s},
          {u"house_number"_s, u"12"_s},
          {u"box"_s, u"3"_s},
          {u"postal_code"_s, u"1000"_s},
          {u"city"_s, u"Bruxelles"_s}},
         "Rue Haute 12 bte 3, 1000 Bruxelles"},
        {{{u"street"_s, u" Rue Haute "_s},
          {u"house_number"_s, u"12"_s},
          {u"postal_code"_s, u"1000"_s},
          {u"city"_s, u"Bruxelles"_s}},
         "Rue Haute 12, 1000 Bruxelles"},
        {{{u"postal_code"_s, u"1000"_s}, {u"city"_s, u"Bruxelles"_s}}, "1000 Bruxelles"},
        {{{u"street"_s, u"  "_s}}, nullptr},
    };
    for (const auto& c : cases) {
        IdentityForm f;
        f.texts = c.texts;
        EXPECT_EQ(identityBody(f, std::nullopt, std::nullopt)["address"], c.address) << c.address.dump();
    }
}

TEST(IdentityBody, NamesNumbersActivitiesInTheServiceOrder)
{
    IdentityForm f = identityFromCompany(dossier(R"({"name": "Acme", "enterprise_number": "0123456749",
        "nace_codes": [{"code": "62010", "classification": "seco"}, {"code": "70220", "classification": "SECO"}],
        "main_nace_code": "99"})"));
    f.texts[u"name"_s] = u"  "_s;
    f.texts[u"enterprise_number"_s] = u" "_s;
    f.texts[u"vat_number"_s] = u"123 456 749"_s;
    const Json body = identityBody(f, u"SRL"_s, u"014"_s);
    std::vector<std::string> keys;
    for (auto it = body.begin(); it != body.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "enterprise_number", "vat_number", "street", "house_number",
                                              "box", "postal_code", "city", "legal_form", "legal_form_code", "country",
                                              "address", "nace_codes", "main_nace_code", "locale", "vat_regime"}));
    EXPECT_EQ(body["name"], Json(""));                // a blank name is sent empty, not left out
    EXPECT_TRUE(body["enterprise_number"].is_null()); // an emptied number is sent as null
    EXPECT_EQ(body["vat_number"], Json("BE0123456749"));
    EXPECT_EQ(body["legal_form"], Json("SRL"));
    EXPECT_EQ(body["nace_codes"][0]["classification"], Json("SECO"));
    // Nothing main: the first code is the main one.
    EXPECT_EQ(body["main_nace_code"], Json("62010"));
    EXPECT_EQ(body["locale"], Json("fr"));
    EXPECT_EQ(body["vat_regime"], Json("quarterly"));
}

// The save sends codes alone: the answer's activities without a label keep the one the card
// showed, a label the service gives wins, and a code the card did not show stays as answered.
TEST(IdentityBody, TheSavedActivitiesKeepTheirLabels)
{
    const std::vector<CompanyNace> shown = identityFromCompany(dossier(R"({"nace_codes": [
        {"code": "62010", "classification": "MAIN", "label": "Programmation informatique"},
        {"code": "70220", "classification": "SECO", "label": "Conseil"}]})")).nace;
    const Company kept = keepNaceLabels(dossier(R"({"nace_codes": [
        {"code": "62010", "classification": "MAIN", "label": null},
        {"code": "70220", "classification": "SECO", "label": "Conseil de gestion"},
        {"code": "47110", "classification": "SECO"}]})"), shown);
    ASSERT_EQ(kept.naceCodes.size(), 3u);
    EXPECT_EQ(kept.naceCodes[0].label, std::optional(u"Programmation informatique"_s));
    EXPECT_EQ(kept.naceCodes[1].label, std::optional(u"Conseil de gestion"_s));
    EXPECT_FALSE(kept.naceCodes[2].label.has_value());
}

// A refused VAT number reads in the user's language, whatever the service wrote; other fields
// keep the service's messages.
TEST(IdentityBody, RefusalsUnderTheFields)
{
    const FieldErrors errors{{u"vat_number"_s, {u"This VAT number does not exist (check digits)."_s}},
                             {u"name"_s, {u"Le nom est requis."_s, u"Trop court."_s}}};
    kv::AppLocale::instance().set(u"nl"_s);
    EXPECT_EQ(identityRefusal(errors, u"vat_number"_s), std::optional(u"Dit btw-nummer bestaat niet: controleer de controlecijfers."_s));
    kv::AppLocale::instance().set(u"fr"_s);
    EXPECT_EQ(identityRefusal(errors, u"vat_number"_s),
              std::optional(u"Ce numéro de TVA n'existe pas : vérifiez les chiffres de contrôle."_s));
    EXPECT_EQ(identityRefusal(errors, u"name"_s), std::optional(u"Le nom est requis.\nTrop court."_s));
    EXPECT_EQ(identityRefusal(errors, u"city"_s), std::nullopt);
}

TEST(IdentitySheet, FillsOnlyWhatTheSheetHas)
{
    IdentityForm f = identityFromCompany(dossier(R"({"name": "Typed", "city": "Namur", "locale": "de"})"));
    const CompanySheet sheet = CompanySheet::fromJson(Json::parse(R"({"name": "ACME SA", "enterprise_number": "",
        "vat_number": "BE0123456749", "vat_number_formatted": "BE 0123.456.749", "legal_form_code": "014",
        "address": {"street": "Rue Haute", "postal_code": "1000", "city": ""},
        "main_nace_code": "70220",
        "nace_codes": [{"code": "62010", "classification": "MAIN"}, {"code": "70220", "label": "Consulting"}]})"));
    EXPECT_TRUE(fillFromSheet(f, sheet));
    EXPECT_EQ(f.text(u"name"_s), u"ACME SA");
    EXPECT_EQ(f.text(u"vat_number"_s), u"BE0123456749"); // the plain number
    EXPECT_EQ(f.text(u"street"_s), u"Rue Haute");
    EXPECT_EQ(f.text(u"city"_s), u"Namur"); // an empty city keeps what was there
    EXPECT_EQ(f.legalFormCode, u"014");
    ASSERT_EQ(f.nace.size(), 2u);
    EXPECT_EQ(f.nace[0].classification, u"SECO"); // the main code wins over the MAIN mark
    EXPECT_EQ(f.nace[1].classification, u"MAIN");
    EXPECT_EQ(f.nace[1].label, u"Consulting");
    EXPECT_EQ(f.locale, u"de"); // language, regime and country are the dossier's

    IdentityForm g;
    EXPECT_FALSE(
        fillFromSheet(g, CompanySheet::fromJson(Json::parse(R"({"nace_codes": [{"code": "1"}, {"code": "2"}]})"))));
    EXPECT_EQ(g.nace.front().classification, u"MAIN"); // none main: the first
}

TEST(IdentitySheet, RefreshAsksWithTheSavedNumberFirst)
{
    IdentityForm typed;
    typed.texts[u"enterprise_number"_s] = u"0999999999"_s;
    typed.texts[u"vat_number"_s] = u"BE0888888888"_s;
    EXPECT_EQ(refreshIdentifier(dossier(R"({"vat_number": "BE0123456749"})"), typed), u"BE0123456749");
    EXPECT_EQ(refreshIdentifier(dossier("{}"), typed), u"0999999999");
    typed.texts[u"enterprise_number"_s] = u" "_s;
    EXPECT_EQ(refreshIdentifier(dossier("{}"), typed), u"BE0888888888");
    EXPECT_FALSE(refreshIdentifier(dossier("{}"), IdentityForm{}).has_value());
}

TEST(FiscalYearRows, LatestFirstWithStatusAndNote)
{
    AppLocale::instance().set(u"en"_s);
    const Company c = dossier(R"({"fiscal_years": [
        {"id": 1, "code": "2024", "starts_on": "2024-01-01", "ends_on": "2024-12-31", "is_closed": true,
         "closed_at": "2025-03-31T23:30:00Z", "periods": [{"id": 1, "starts_on": "2024-01-01", "ends_on": "2024-03-31"}, {"id": 2, "starts_on": "2024-01-01", "ends_on": "2024-03-31"}]},
        {"id": 2, "code": "2025", "starts_on": "2025-01-01", "ends_on": "2025-12-31",
         "periods": [{"id": 3, "is_locked": true, "starts_on": "2024-01-01", "ends_on": "2024-03-31"}, {"id": 4, "is_locked": 1, "starts_on": "2024-01-01", "ends_on": "2024-03-31"}, {"id": 5, "is_locked": "1", "starts_on": "2024-01-01", "ends_on": "2024-03-31"}, {"id": 6, "starts_on": "2024-01-01", "ends_on": "2024-03-31"}]},
        {"id": 3, "code": "2023", "starts_on": "2023-01-01", "ends_on": "2023-12-31", "is_closed": true},
        {"id": 4, "code": "2026", "starts_on": "2026-01-01", "ends_on": "2026-12-31"}]})");
    const std::vector<FiscalYearRow> rows = fiscalYearRows(c.fiscalYears, u"dd/MM/yyyy"_s, u"Europe/Brussels"_s);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].year.code, u"2026");
    EXPECT_TRUE(rows[0].note.isEmpty()); // open, nothing locked: the pill alone
    EXPECT_EQ(rows[1].year.code, u"2025");
    EXPECT_EQ(rows[1].statusKey, u"settings.fy_open");
    EXPECT_TRUE(rows[1].note.contains(u'3')) << rows[1].note.toStdString();
    EXPECT_EQ(rows[2].range, u"01/01/2024  →  31/12/2024");
    EXPECT_EQ(rows[2].statusKey, u"settings.fy_closed");
    EXPECT_EQ(rows[2].tone, Tone::slate);
    // Closed at 23:30 UTC on the 31st is the 1st of April in Brussels.
    EXPECT_TRUE(rows[2].note.contains(u"01/04/2025"_s)) << rows[2].note.toStdString();
    EXPECT_TRUE(rows[3].note.isEmpty()); // closed without a closing instant: no note
    EXPECT_TRUE(fiscalYearRows({}, u"dd/MM/yyyy"_s, u"UTC"_s).empty());
}

// A country pack reads by its name; one the catalogue does not name yet, by its own code.
TEST(FiscalYearRows, CountryPackByNameOrItsCode)
{
    AppLocale::instance().set(u"fr"_s);
    const struct {
        QString pack, shown;
    } cases[] = {{u"BE"_s, u"Belgique"_s}, {u"ZZ"_s, u"ZZ"_s}, {u""_s, u""_s}};
    for (const auto& c : cases)
        EXPECT_EQ(countryPackName(c.pack), c.shown) << c.pack.toStdString();
}

} // namespace
