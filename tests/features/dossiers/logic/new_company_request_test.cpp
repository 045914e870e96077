/*
 * Checks how the form for a new dossier becomes a request body, and the helpers that fill that
 * form: the address line, the code proposed from a name, the activity codes, and the defaults per
 * country, year and firm. The body tests start from one minimal form, change a few fields and
 * compare both the values and the order of the keys. The activity code tests cover a manual choice
 * and a company sheet, and in both the result must carry its main activity as "MAIN". Helpers with
 * many input shapes are run from tables whose failure message names the row.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "features/dossiers/logic/new_company_request.h"

using namespace kv;
using namespace kv::newcompany;

namespace {

// The outer spaces and the lower-case code are deliberate: the body must hold "ACME" and "Acme
// SRL". Country and VAT regime are not set here, so the "BE" and "quarterly" expected later come
// from the form's own defaults.
NewCompanyForm minimalForm()
{
    NewCompanyForm f;
    f.code = QStringLiteral(" acme ");
    f.name = QStringLiteral(" Acme SRL ");
    f.legalFormCode = QStringLiteral("610");
    f.fiscalYear = 2025;
    f.bankLabel = QStringLiteral("Banque");
    return f;
}

// Returns the keys in iteration order. The expected lists are not alphabetical, so the comparison
// holds only while Json keeps insertion order; an object type that sorts its keys would fail with
// the same content.
std::vector<std::string> keysOf(const Json& j)
{
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

CompanyNace nace(const char* code, const char* cls, std::optional<QString> label = std::nullopt)
{
    return CompanyNace{QString::fromLatin1(code), QString::fromLatin1(cls), std::move(label)};
}

// ---- Request body -------------------------------------------------------------------

TEST(NewCompanyBody, MinimalFormKeysInOrderWithNulls)
{
    const Json body = newCompanyBody(minimalForm());
    // Fifteen keys are present even for a minimal form, the unset ones among them as null.
    // "address", "nace_codes", "main_nace_code", "firm" and "banks" are left out altogether
    // instead.
    const std::vector<std::string> expected{
        "code",        "name",         "enterprise_number", "vat_number", "legal_form",   "legal_form_code",
        "vat_regime",  "country_pack", "country",           "street",     "house_number", "box",
        "postal_code", "city",         "fiscal_year"};
    EXPECT_EQ(keysOf(body), expected);
    EXPECT_EQ(body.at("code"), "ACME");
    EXPECT_EQ(body.at("name"), "Acme SRL");
    EXPECT_TRUE(body.at("enterprise_number").is_null());
    EXPECT_TRUE(body.at("vat_number").is_null());
    EXPECT_TRUE(body.at("legal_form").is_null());
    EXPECT_EQ(body.at("legal_form_code"), "610");
    EXPECT_EQ(body.at("vat_regime"), "quarterly");
    EXPECT_EQ(body.at("country_pack"), "BE");
    EXPECT_EQ(body.at("country"), "BE");
    for (const char* key : {"street", "house_number", "box", "postal_code", "city"})
        EXPECT_TRUE(body.at(key).is_null()) << key;
    // Comparing the dumped text also fixes the order of the inner keys. The code and both dates
    // derive from the single number 2025.
    EXPECT_EQ(body.at("fiscal_year").dump(), R"({"code":"2025","starts_on":"2025-01-01","ends_on":"2025-12-31"})");
}

TEST(NewCompanyBody, FullFormKeysInOrder)
{
    NewCompanyForm f = minimalForm();
    f.enterpriseNumber = QStringLiteral(" 0123.456.749 ");
    f.vatNumber = QStringLiteral("be 0123.456.749");
    f.legalFormName = QStringLiteral("SRL");
    f.street = QStringLiteral("Rue X");
    f.houseNumber = QStringLiteral("12");
    f.box = QStringLiteral("3");
    f.postalCode = QStringLiteral("1000");
    f.city = QStringLiteral("Bruxelles");
    f.naceCodes = {nace("62010", "SECO"), nace("62020", "MAIN", QStringLiteral("Conseil"))};
    f.firmToken = QStringLiteral("firm1");
    f.iban = QStringLiteral("  BE68 5390 0754 7034 ");
    f.fiscalYear = 2024;
    const Json body = newCompanyBody(f);
    // The optional keys have fixed places: "address" to "firm" go between "city" and
    // "fiscal_year", and "banks" comes last.
    const std::vector<std::string> expected{
        "code",        "name",         "enterprise_number", "vat_number", "legal_form",     "legal_form_code",
        "vat_regime",  "country_pack", "country",           "street",     "house_number",   "box",
        "postal_code", "city",         "address",           "nace_codes", "main_nace_code", "firm",
        "fiscal_year", "banks"};
    EXPECT_EQ(keysOf(body), expected);
    // The two numbers are treated differently. The enterprise number is only trimmed and keeps its
    // dots, while the VAT number also loses inner spaces and dots and is put in upper case. Its
    // "be" already names the country, so no second prefix is added.
    EXPECT_EQ(body.at("enterprise_number"), "0123.456.749");
    EXPECT_EQ(body.at("vat_number"), "BE0123456749");
    EXPECT_EQ(body.at("legal_form"), "SRL");
    EXPECT_EQ(body.at("address"), "Rue X 12 bte 3, 1000 Bruxelles");
    // The label "Conseil" of the second code is not sent; an entry carries just its code and
    // classification.
    EXPECT_EQ(body.at("nace_codes").dump(),
              R"([{"code":"62010","classification":"SECO"},{"code":"62020","classification":"MAIN"}])");
    EXPECT_EQ(body.at("main_nace_code"), "62020"); // the MAIN entry, not the first one
    EXPECT_EQ(body.at("firm"), "firm1");
    EXPECT_EQ(body.at("fiscal_year").at("starts_on"), "2024-01-01");
    EXPECT_EQ(body.at("fiscal_year").at("ends_on"), "2024-12-31");
    // inner spaces of the IBAN are kept, the outer ones trimmed
    EXPECT_EQ(body.at("banks").dump(), R"([{"code":"BQ1","label":"Banque","iban":"BE68 5390 0754 7034"}])");
}

TEST(NewCompanyBody, NaceWithoutMainSendsTheFirstAndNormalises)
{
    NewCompanyForm f = minimalForm();
    // Classifications written as words are turned into the short codes: "principal" becomes "MAIN"
    // and "ancillary" becomes "ANCI".
    f.naceCodes = {nace("01110", "principal"), nace("01120", "ancillary")};
    Json body = newCompanyBody(f);
    EXPECT_EQ(body.at("nace_codes").at(0).at("classification"), "MAIN");
    EXPECT_EQ(body.at("nace_codes").at(1).at("classification"), "ANCI");
    EXPECT_EQ(body.at("main_nace_code"), "01110"); // no entry literally "MAIN": the first
    // Above, the first entry is also the one that becomes "MAIN", so position and classification
    // agree. With two "SECO" entries only the position is left to decide.
    f.naceCodes = {nace("01110", "SECO"), nace("01120", "SECO")};
    body = newCompanyBody(f);
    EXPECT_EQ(body.at("main_nace_code"), "01110");
}

TEST(NewCompanyBody, BlankIbanAndFirmLeaveTheirKeysOut)
{
    NewCompanyForm f = minimalForm();
    // Three spaces count as no IBAN. The key is then missing rather than null, unlike an empty
    // street or city.
    f.iban = QStringLiteral("   ");
    f.firmToken = std::nullopt;
    const Json body = newCompanyBody(f);
    EXPECT_FALSE(body.contains("banks"));
    EXPECT_FALSE(body.contains("firm"));
    EXPECT_FALSE(body.contains("nace_codes"));
    EXPECT_FALSE(body.contains("main_nace_code"));
}

TEST(NewCompanyBody, CountryGoesToBothKeys)
{
    NewCompanyForm f = minimalForm();
    f.country = QStringLiteral("FR");
    // A number typed without a prefix gets the one of the form's country, here "FR", once its
    // spaces are removed.
    f.vatNumber = QStringLiteral("40 303 265 045");
    const Json body = newCompanyBody(f);
    EXPECT_EQ(body.at("country_pack"), "FR");
    EXPECT_EQ(body.at("country"), "FR");
    EXPECT_EQ(body.at("vat_number"), "FR40303265045");
}

// ---- Address line -------------------------------------------------------------------

TEST(NewCompanyAddress, Table)
{
    // The line has two halves, street with house number and box, then postal code with city. The
    // comma appears only when both halves hold something. Each part is trimmed first, so in the
    // last row the blank house number and box vanish, and no "bte" is left without a number.
    const struct {
        const char *street, *house, *box, *postal, *city, *expected;
    } cases[] = {
        {"Rue X", "12", "3", "", "", "Rue X 12 bte 3"},
        {"", "", "", "1000", "Bruxelles", "1000 Bruxelles"},
        {"", "", "", "", "", ""},
        {"Rue X", "", "", "", "Liège", "Rue X, Liège"},
        {"", "", "4", "", "", "bte 4"},
        {" Rue X ", " ", " ", "1000", "", "Rue X, 1000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(addressText(QString::fromUtf8(c.street), QString::fromUtf8(c.house), QString::fromUtf8(c.box),
                              QString::fromUtf8(c.postal), QString::fromUtf8(c.city)),
                  QString::fromUtf8(c.expected))
            << c.expected;
}

// ---- Code from a name ---------------------------------------------------------------

TEST(NewCompanyCode, FromName)
{
    // Only unaccented letters and digits are kept, in upper case, and the result stops at six
    // characters. "A.B.C. 12" gives "ABC12", and "ab cd ef gh" is cut to "ABCDEF". An accented
    // letter is dropped, not folded, so "Élan" gives "LAN"; a name without usable characters gives
    // an empty code.
    const struct {
        const char *name, *code;
    } cases[] = {
        {"Bureau d'Études 2000", "BUREAU"}, {"A.B.C. 12", "ABC12"}, {"Élan", "LAN"}, {"x", "X"}, {"---", ""},
        {"ab cd ef gh", "ABCDEF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(codeFromName(QString::fromUtf8(c.name)), QString::fromLatin1(c.code)) << c.name;
}

// ---- Activity codes -----------------------------------------------------------------

TEST(NewCompanyNace, ChoiceGoesFirstAsMainAndDropsTheOldMainAndDuplicates)
{
    // Choosing 30 removes 10 because it was the main activity, and removes the old entry for 30
    // because it would be there twice. 20 and 40 follow the choice in their former order, which
    // leaves three entries.
    const std::vector<CompanyNace> current{nace("10", "MAIN"), nace("20", "SECO"), nace("30", "SECO"),
                                           nace("40", "ANCI")};
    const auto got = naceAfterChoice(current, nace("30", "SECO", QStringLiteral("Trente")));
    // Stops the test here on a wrong size, since the lines below index the first three entries.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].code, u"30");
    EXPECT_EQ(got[0].classification, u"MAIN");
    // The label can only come from the chosen entry, as the one already in the list had none.
    EXPECT_EQ(got[0].label, QStringLiteral("Trente"));
    EXPECT_EQ(got[1].code, u"20");
    EXPECT_EQ(got[2].code, u"40");
    EXPECT_EQ(mainNace(got)->code, u"30");
    EXPECT_EQ(mainNace({}), std::nullopt);
}

CompanySheet sheetWith(std::vector<CompanySheetNace> codes, std::optional<QString> main)
{
    CompanySheet s;
    s.naceCodes = std::move(codes);
    s.mainNaceCode = std::move(main);
    return s;
}

// "10 MAIN A, 30 SECO -": code, classification and label (or "-") of each entry.
std::string describe(const std::vector<CompanyNace>& codes)
{
    // A missing label is written as "-", so the tables can tell it from a label that is there.
    QStringList parts;
    for (const CompanyNace& n : codes)
        parts << n.code + u' ' + n.classification + u' ' + n.label.value_or(QStringLiteral("-"));
    return parts.join(QStringLiteral(", ")).toStdString();
}

TEST(NewCompanyNace, FromSheetKeepsExactlyTheSheetsMainActivityAsMain)
{
    // Mind the field order: a sheet entry is code, label, classification, while CompanyNace is
    // code, classification, label. Two entries are "MAIN" so that the rows can test which of them
    // wins, and one has no label.
    const CompanySheetNace a{QStringLiteral("10"), QStringLiteral("A"), QStringLiteral("MAIN")};
    const CompanySheetNace b{QStringLiteral("20"), QStringLiteral("B"), QStringLiteral("SECO")};
    const CompanySheetNace c{QStringLiteral("30"), std::nullopt, QStringLiteral("ANCI")};
    const CompanySheetNace d{QStringLiteral("40"), QStringLiteral("D"), QStringLiteral("MAIN")};
    // This code shows up in a result only when the sheet gives neither entries nor a usable main
    // code.
    const std::vector<CompanyNace> current{nace("99", "MAIN")};
    // The rows follow an order of precedence: a main code that names an entry, then the first
    // "MAIN" entry, then the first entry of the list. Entries keep their places whichever wins. A
    // "MAIN" entry that loses becomes "SECO", while "ANCI" stays as it is.
    const struct {
        const char* what;
        std::vector<CompanySheetNace> entries;
        std::optional<QString> mainCode;
        const char* expected;
    } cases[] = {
        {"the main code decides over the entries' own classification",
         {a, b, c},
         QStringLiteral("20"),
         "10 SECO A, 20 MAIN B, 30 SECO -"},
        {"no main code: the MAIN entry", {b, a}, std::nullopt, "20 SECO B, 10 MAIN A"},
        {"an empty main code counts as none", {b, a}, QString(), "20 SECO B, 10 MAIN A"},
        {"a main code naming no entry falls back to the MAIN entry",
         {b, a},
         QStringLiteral("77"),
         "20 SECO B, 10 MAIN A"},
        {"a main code naming no entry, several MAIN entries: the first of them",
         {b, a, d},
         QStringLiteral("77"),
         "20 SECO B, 10 MAIN A, 40 SECO D"},
        {"no main code, several MAIN entries: the first of them", {a, d}, std::nullopt, "10 MAIN A, 40 SECO D"},
        {"a main code naming the second MAIN entry", {a, d}, QStringLiteral("40"), "10 SECO A, 40 MAIN D"},
        {"no main activity at all: the first entry", {b, c}, QStringLiteral("77"), "20 MAIN B, 30 SECO -"},
        {"only a main code: that code, without label", {}, QStringLiteral("62010"), "62010 MAIN -"},
        {"nothing: the current codes", {}, std::nullopt, "99 MAIN -"},
        {"nothing but an empty main code: the current codes", {}, QString(), "99 MAIN -"},
    };
    for (const auto& t : cases) {
        const auto got = naceFromSheet(sheetWith(t.entries, t.mainCode), current);
        EXPECT_EQ(describe(got), t.expected) << t.what;
        // Counted apart from the text comparison, so that a row added with a wrong expected string
        // still cannot accept two main activities or none.
        EXPECT_EQ(
            std::count_if(got.begin(), got.end(), [](const CompanyNace& n) { return n.classification == u"MAIN"; }), 1)
            << t.what;
    }
}

// ---- Country, regimes, years, firm --------------------------------------------------

TEST(NewCompanyCountry, Defaults)
{
    // The two kinds of default fall back separately. NL and DE have a legal form of their own but
    // share the Belgian label and hint, while IT has no default legal form at all.
    const struct {
        const char* country;
        std::optional<QString> legalForm;
        const char* labelKey;
        const char* hint;
    } cases[] = {
        {"BE", QStringLiteral("610"), "new_company.enterprise_number.BE", "0123.456.789"},
        {"FR", QStringLiteral("SAS"), "new_company.enterprise_number.FR", "123 456 789"},
        {"LU", QStringLiteral("SARL"), "new_company.enterprise_number.LU", "B123456"},
        {"NL", QStringLiteral("BV"), "new_company.enterprise_number.BE", "0123.456.789"},
        {"DE", QStringLiteral("GmbH"), "new_company.enterprise_number.BE", "0123.456.789"},
        {"IT", std::nullopt, "new_company.enterprise_number.BE", "0123.456.789"},
    };
    for (const auto& c : cases) {
        const QString country = QString::fromLatin1(c.country);
        EXPECT_EQ(defaultLegalFormCode(country), c.legalForm) << c.country;
        EXPECT_EQ(enterpriseNumberLabelKey(country), QString::fromLatin1(c.labelKey)) << c.country;
        EXPECT_EQ(enterpriseNumberHint(country), QString::fromLatin1(c.hint)) << c.country;
    }
}

TEST(NewCompanyCountry, RegimesFromPacksElseDefault)
{
    const QStringList fallback{QStringLiteral("monthly"), QStringLiteral("quarterly"), QStringLiteral("franchise"),
                               QStringLiteral("exempt")};
    // The fallback serves when no packs are loaded, and equally, further down, when the loaded
    // packs do not include the country asked for.
    EXPECT_EQ(vatRegimesFor({}, QStringLiteral("BE")), fallback);
    CountryPack fr;
    fr.code = QStringLiteral("FR");
    fr.vatRegimes = {QStringLiteral("monthly"), QStringLiteral("annual")};
    EXPECT_EQ(vatRegimesFor({fr}, QStringLiteral("FR")), fr.vatRegimes);
    EXPECT_EQ(vatRegimesFor({fr}, QStringLiteral("BE")), fallback);
    // A regime that the new country also offers is kept. "quarterly" is not among the French ones
    // of this pack, so the first of them, "monthly", replaces it.
    EXPECT_EQ(regimeAfterCountryChange(QStringLiteral("monthly"), fr.vatRegimes), u"monthly");
    EXPECT_EQ(regimeAfterCountryChange(QStringLiteral("quarterly"), fr.vatRegimes), u"monthly");
}

TEST(NewCompanyYears, FourChoicesAroundTheCurrentYear)
{
    // The range runs from two years back to one year ahead, in ascending order.
    EXPECT_EQ(fiscalYearChoices(2025), (std::vector<int>{2023, 2024, 2025, 2026}));
}

TEST(NewCompanyFirm, OnlyASingleManagedFirmIsPreselected)
{
    // Only managedFirms is filled; the user's firms list stays empty throughout, so the
    // preselection cannot depend on it. With none or two managed firms there is no single answer,
    // and nothing is preselected.
    CurrentUser u;
    EXPECT_EQ(initialFirmToken(u), std::nullopt);
    u.managedFirms.push_back(FirmRef{QStringLiteral("f1"), QStringLiteral("One"), {}, {}});
    EXPECT_EQ(initialFirmToken(u), QStringLiteral("f1"));
    u.managedFirms.push_back(FirmRef{QStringLiteral("f2"), QStringLiteral("Two"), {}, {}});
    EXPECT_EQ(initialFirmToken(u), std::nullopt);
}

} // namespace
