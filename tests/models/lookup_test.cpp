/*
 * Feeds short JSON answers to the readers of the lookup records and checks the fields and derived
 * texts that come out. The cases centre on loose input: numbers in place of texts, empty texts,
 * absent members, alternative member names and nested values of the wrong type. Apart from the
 * capabilities made from a country code, a record is built by parse followed by fromJson, and its
 * methods are then called on the result. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "json_text.h"
#include "models/lookup.h"

using namespace kv;

namespace {

// The default label is "label" if it holds text, otherwise "label_fr"; an empty text counts as
// absent. A code sent as a number is kept as text, so 610 becomes "610".
TEST(LegalFormRecord, DefaultLabelFallsBackToFrench)
{
    EXPECT_EQ(LegalForm::fromJson(parse(R"({"code": "SRL", "label_fr": "Société"})")).label, u"Société");
    EXPECT_EQ(LegalForm::fromJson(parse(R"({"code": "SRL", "label": "", "label_fr": "Société"})")).label, u"Société");
    // QString treats a null and an empty string as equal, so this checks for an empty label, not
    // for a null one.
    EXPECT_EQ(LegalForm::fromJson(parse(R"({"code": "SRL"})")).label, QString());
    EXPECT_EQ(LegalForm::fromJson(parse(R"({"code": 610})")).code, u"610");
}

// A language's own label is used only if it holds text, otherwise the default label: label_nl is
// "" here, so "nl" gives "Default". Language codes match exactly, so "FR" falls back just like the
// unknown "it".
TEST(LegalFormRecord, LocalizedAndShortLabels)
{
    const LegalForm f = LegalForm::fromJson(parse(R"({"code": "SRL", "label": "Default",
        "label_fr": "Société à responsabilité limitée", "label_nl": "", "label_de": "GmbH-artig",
        "label_en": "Private limited company", "is_common": 1})"));
    EXPECT_TRUE(f.isCommon);
    const struct {
        const char16_t* language;
        const char16_t* expected;
    } cases[] = {
        {u"fr", u"Société à responsabilité limitée"}, {u"nl", u"Default"}, {u"de", u"GmbH-artig"},
        {u"en", u"Private limited company"},          {u"it", u"Default"}, {u"FR", u"Default"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(f.localizedLabel(QString::fromUtf16(c.language)), QString::fromUtf16(c.expected));
        // Without an abbreviation the short form is the label of the language.
        EXPECT_EQ(f.short_(QString::fromUtf16(c.language)), QString::fromUtf16(c.expected));
    }
    // An abbreviation takes precedence over the label of the language. An empty one counts as
    // absent, and the short form goes back to the label "x".
    const LegalForm abbreviated = LegalForm::fromJson(parse(R"({"code": "SRL", "label": "x", "abbreviation": "SRL"})"));
    EXPECT_EQ(abbreviated.short_(QStringLiteral("nl")), u"SRL");
    const LegalForm emptyAbbreviation =
        LegalForm::fromJson(parse(R"({"code": "SRL", "label": "x", "abbreviation": ""})"));
    EXPECT_EQ(emptyAbbreviation.short_(QStringLiteral("nl")), u"x");
}

// Only the code decides equality: a and b differ in their labels and are still equal, while a and
// c share a label and are not.
TEST(LegalFormRecord, EqualityByCode)
{
    const LegalForm a = LegalForm::fromJson(parse(R"({"code": "SA", "label": "One"})"));
    const LegalForm b = LegalForm::fromJson(parse(R"({"code": "SA", "label": "Other"})"));
    const LegalForm c = LegalForm::fromJson(parse(R"({"code": "SRL", "label": "One"})"));
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // Equal records must have equal hashes, because QSet looks for an equal entry only among those
    // with the same hash; otherwise a and b could both end up in the set.
    EXPECT_EQ(qHash(a), qHash(b));
    // One entry remains for SA and one for SRL. The outer parentheses keep the commas of the
    // braced list from being read as separate macro arguments.
    EXPECT_EQ((QSet<LegalForm>{a, b, c}).size(), 2);
}

// Without a "label", label_fr becomes the default, and "en" falls back to it. The level may arrive
// as a text. The number 62010 and the text "62010" make equal records with equal hashes, although
// the second has neither label nor level.
TEST(NaceCodeRecord, ReadsAndComparesByCode)
{
    const NaceCode n = NaceCode::fromJson(parse(R"({"code": 62010, "label_fr": "Programmation",
        "label_nl": "Programmeren", "level": "5", "edition": 2008})"));
    EXPECT_EQ(n.code, u"62010");
    EXPECT_EQ(n.label, u"Programmation");
    EXPECT_EQ(n.localizedLabel(QStringLiteral("nl")), u"Programmeren");
    EXPECT_EQ(n.localizedLabel(QStringLiteral("en")), u"Programmation");
    EXPECT_EQ(n.level, 5);
    // An absent level stays without a value and does not become 0.
    EXPECT_FALSE(NaceCode::fromJson(parse(R"({"code": "01"})")).level.has_value());
    EXPECT_EQ(n, NaceCode::fromJson(parse(R"({"code": "62010"})")));
    EXPECT_EQ(qHash(n), qHash(NaceCode::fromJson(parse(R"({"code": "62010"})"))));
}

// The capabilities follow from the country code alone, and lower-case "be" is accepted. Belgium
// gets company, city and street search, France company search only; Luxembourg and an empty code
// get none and the source "vies".
TEST(LookupCapabilitiesRecord, FallbackByCountry)
{
    const struct {
        const char16_t* country;
        bool search, cities, streets;
        const char16_t* source;
    } cases[] = {
        {u"be", true, true, true, u"companysearch"},
        {u"FR", true, false, false, u"companysearch"},
        {u"LU", false, false, false, u"vies"},
        {u"", false, false, false, u"vies"},
    };
    for (const auto& c : cases) {
        const auto caps = LookupCapabilities::fallback(QString::fromUtf16(c.country));
        EXPECT_EQ(caps.search, c.search);
        EXPECT_EQ(caps.cities, c.cities);
        EXPECT_EQ(caps.streets, c.streets);
        EXPECT_EQ(caps.source, QString::fromUtf16(c.source));
        // In the rows above the source is "companysearch" exactly where search is true, so
        // c.search is the expected value here as well.
        EXPECT_EQ(caps.isCompanySearch(), c.search);
        EXPECT_TRUE(caps.providerConfigured);
    }
}

// These flags read loosely: true and "1" are true, 0 is false. An empty answer gives the same
// values as the fallback for an empty country: no search, source "vies", provider configured.
TEST(LookupCapabilitiesRecord, Reads)
{
    const auto empty = LookupCapabilities::fromJson(parse("{}"));
    EXPECT_FALSE(empty.search);
    EXPECT_FALSE(empty.cities);
    EXPECT_FALSE(empty.streets);
    EXPECT_EQ(empty.source, u"vies");
    EXPECT_FALSE(empty.isCompanySearch());
    EXPECT_TRUE(empty.providerConfigured);

    const auto full = LookupCapabilities::fromJson(parse(R"({"search": true, "cities": "1", "streets": 0,
        "source": "companysearch", "provider_configured": "no", "country": "BE"})"));
    EXPECT_TRUE(full.search);
    EXPECT_TRUE(full.cities);
    EXPECT_FALSE(full.streets);
    EXPECT_TRUE(full.isCompanySearch());
    EXPECT_FALSE(full.providerConfigured); // the fallback is only for an absent value
}

// "data" counts only as a list, and entries that are no objects are dropped, so [{...}, 3] leaves
// one hit. Both flags are true when absent; an explicit false or 0 turns them off.
TEST(CompanyLookupResultRecord, ToleratesOddData)
{
    const auto objectData = CompanyLookupResult::fromJson(parse(R"({"data": {"name": "x"}})"));
    EXPECT_TRUE(objectData.data.empty());
    EXPECT_TRUE(objectData.providerConfigured);
    EXPECT_TRUE(objectData.searchSupported);

    const auto mixed = CompanyLookupResult::fromJson(parse(R"({"data": [{"name": "Acme"}, 3],
        "provider_configured": false, "search_supported": 0})"));
    // Stops the test on a wrong size, since data[0] would be out of range in an empty list.
    ASSERT_EQ(mixed.data.size(), 1u);
    EXPECT_EQ(mixed.data[0].name, u"Acme");
    EXPECT_FALSE(mixed.providerConfigured);
    EXPECT_FALSE(mixed.searchSupported);
}

// These flags have three states and accept only JSON booleans: the text "true" and the number 0
// leave them without a value, unlike the loose flags of the capabilities. No value means not
// known, which callers must keep apart from false.
TEST(CompanyLookupHitRecord, Flags)
{
    const auto h = CompanyLookupHit::fromJson(parse(R"({"peppol_registered": "true", "vies_valid": true,
        "registry_active": 0})"));
    EXPECT_FALSE(h.peppolRegistered.has_value());
    // An empty optional is not equal to true, so this checks both that there is a value and what
    // it is.
    EXPECT_EQ(h.viesValid, true);
    EXPECT_FALSE(h.registryActive.has_value());
}

// Without a status a company counts as active. A text decides by its word; in an object "active"
// decides if present, even against the code ST, and without it ST means inactive. The status kept
// is the text itself or the object's label, with the code in place of a missing label: {"code":
// "AC", "active": 0} gives "AC".
TEST(CompanyLookupHitRecord, IsActive)
{
    const struct {
        const char* json;
        bool active;
        std::optional<QString> status;
    } cases[] = {
        {R"({})", true, std::nullopt},
        {R"({"status": "stopped"})", false, QStringLiteral("stopped")},
        {R"({"status": "Actief"})", true, QStringLiteral("Actief")},
        {R"({"status": {"code": "ST", "label": "Stopped", "active": true}})", true, QStringLiteral("Stopped")},
        {R"({"status": {"code": "AC", "active": 0}})", false, QStringLiteral("AC")},
        {R"({"status": {"code": "ST"}})", false, QStringLiteral("ST")},
    };
    for (const auto& c : cases) {
        const auto h = CompanyLookupHit::fromJson(parse(c.json));
        EXPECT_EQ(h.isActive(), c.active) << c.json;
        EXPECT_EQ(h.status, c.status) << c.json;
    }
}

// An address object comes first for country, postal code and city; the same members beside it are
// then passed over, so 75001 wins over 1000. For the VAT number, "vat_number" goes before "vat".
TEST(CompanyLookupHitRecord, FallbackChains)
{
    const auto fromAddress = CompanyLookupHit::fromJson(parse(R"({
        "address": {"country": "FR", "postal_code": "75001", "city": "Paris"},
        "postal_code": "1000", "city": "Bruxelles", "vat_number": "BE0123", "vat": "x"})"));
    EXPECT_EQ(fromAddress.country, u"FR");
    EXPECT_EQ(fromAddress.postalCode, u"75001");
    EXPECT_EQ(fromAddress.city, u"Paris");
    EXPECT_EQ(fromAddress.vatNumber, u"BE0123");

    // Here the address is a text, so the fields are read from the answer itself, under the other
    // names "zipcode" and "municipality". The empty vat_number_formatted does not end up as the
    // VAT number, which comes from "vat".
    const auto flat = CompanyLookupHit::fromJson(parse(R"({"address": "Rue Haute 1",
        "zipcode": 1000, "municipality": "Bruxelles", "vat": "BE0456",
        "vat_number_formatted": "", "country": "LU"})"));
    EXPECT_EQ(flat.country, u"LU");
    EXPECT_EQ(flat.postalCode, u"1000");
    EXPECT_EQ(flat.city, u"Bruxelles");
    EXPECT_EQ(flat.vatNumber, u"BE0456");

    // Without a country in the answer, Belgium is assumed.
    EXPECT_EQ(CompanyLookupHit::fromJson(parse("{}")).country, u"BE");
}

// The first text that is not empty wins, in the order identifier, enterprise number, VAT number.
// The name is no substitute: the first case has one and still gives an empty identifier.
TEST(CompanyLookupHitRecord, Identifier)
{
    const struct {
        const char* json;
        const char16_t* expected;
    } cases[] = {
        {R"({"identifier": "", "name": "x"})", u""},
        {R"({"identifier": "ID1", "enterprise_number": "0123"})", u"ID1"},
        {R"({"identifier": "", "enterprise_number": "0123", "vat_number": "BE0123"})", u"0123"},
        {R"({"vat_number": "BE0123"})", u"BE0123"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompanyLookupHit::fromJson(parse(c.json)).identifier(), QString::fromUtf16(c.expected)) << c.json;
}

// Several words give the first letters of the first two, a single word its first two letters, and
// a missing name "?". Blanks at the ends or doubled make no empty words: " acme  bakery co " gives
// "AB".
TEST(CompanyLookupHitRecord, Initials)
{
    EXPECT_EQ(CompanyLookupHit::fromJson(parse("{}")).initials(), u"?");
    EXPECT_EQ(CompanyLookupHit::fromJson(parse(R"({"name": "acme"})")).initials(), u"AC");
    EXPECT_EQ(CompanyLookupHit::fromJson(parse(R"({"name": "x"})")).initials(), u"X");
    EXPECT_EQ(CompanyLookupHit::fromJson(parse(R"({"name": " acme  bakery co "})")).initials(), u"AB");
}

// The members are read from "data" if it is an object, otherwise from the answer itself, and the
// two are not mixed: peppol_registered beside a "data" object stays unread. The list [1] is no
// object, so the second answer is read flat. The text "1" is no boolean and leaves registryActive
// without a value.
TEST(QuickVerifyResultRecord, ReadsFromDataOrAnswer)
{
    const auto nested =
        QuickVerifyResult::fromJson(parse(R"({"data": {"vies_valid": false}, "peppol_registered": true})"));
    EXPECT_EQ(nested.viesValid, false);
    EXPECT_FALSE(nested.peppolRegistered.has_value());

    const auto flat = QuickVerifyResult::fromJson(parse(R"({"data": [1], "peppol_registered": true,
        "registry_active": "1", "activity_status": "AC"})"));
    EXPECT_EQ(flat.peppolRegistered, true);
    EXPECT_FALSE(flat.registryActive.has_value());
}

// A name missing in the asked language is replaced by one that exists, in either direction: a
// Dutch name answers for "fr" and "de", a French one for "nl". With no name at all the result is
// empty.
TEST(StreetHitRecord, NamesByLanguage)
{
    const auto dutchOnly = StreetHit::fromJson(parse(R"({"street_nl": "Hoogstraat", "city_nl": "Brussel"})"));
    EXPECT_EQ(dutchOnly.street(QStringLiteral("de")), u"Hoogstraat");
    EXPECT_EQ(dutchOnly.street(QStringLiteral("fr")), u"Hoogstraat");
    EXPECT_EQ(dutchOnly.municipality(QStringLiteral("en")), u"Brussel");

    // The plain "street" serves as the French name and also answers for "en". "municipality_fr"
    // goes before "city", and the postal code is taken from "zipcode".
    const auto both = StreetHit::fromJson(parse(R"({"street": "Rue Haute", "street_nl": "Hoogstraat",
        "zipcode": "1000", "municipality_fr": "Bruxelles", "city": "Ignored", "municipality_nl": "Brussel"})"));
    EXPECT_EQ(both.street(QStringLiteral("nl")), u"Hoogstraat");
    EXPECT_EQ(both.street(QStringLiteral("fr")), u"Rue Haute");
    EXPECT_EQ(both.street(QStringLiteral("en")), u"Rue Haute");
    EXPECT_EQ(both.municipality(QStringLiteral("fr")), u"Bruxelles");
    EXPECT_EQ(both.municipality(QStringLiteral("nl")), u"Brussel");
    EXPECT_EQ(both.postalCode, u"1000");

    const auto frenchOnly = StreetHit::fromJson(parse(R"({"street_fr": "Rue Haute"})"));
    EXPECT_EQ(frenchOnly.street(QStringLiteral("nl")), u"Rue Haute");
    EXPECT_EQ(StreetHit::fromJson(parse("{}")).street(QStringLiteral("fr")), QString());
}

// The postal code may be a number under "postal_code" or a text under "zipcode"; both end up as
// text. A plain name, "municipality" or "city", answers for "fr", and for "nl" only where no Dutch
// name is given.
TEST(CityHitRecord, Reads)
{
    const auto numeric = CityHit::fromJson(parse(R"({"postal_code": 1000, "municipality": "Bruxelles"})"));
    EXPECT_EQ(numeric.postalCode, u"1000");
    EXPECT_EQ(numeric.municipality(QStringLiteral("nl")), u"Bruxelles");

    const auto zip = CityHit::fromJson(parse(R"({"zipcode": "9000", "city_nl": "Gent", "city": "Gand"})"));
    EXPECT_EQ(zip.postalCode, u"9000");
    EXPECT_EQ(zip.municipality(QStringLiteral("fr")), u"Gand");
    EXPECT_EQ(zip.municipality(QStringLiteral("nl")), u"Gent");
    EXPECT_EQ(CityHit::fromJson(parse("{}")).postalCode, QString());
}

// The number 1 makes the result valid, the word "yes" does not. An empty message is kept as no
// value, so has_value() tells whether there is a text to show.
TEST(VatCheckResultRecord, Reads)
{
    const auto v = VatCheckResult::fromJson(parse(R"({"valid": 1, "message": "", "name": "ACME SA", "number": "x"})"));
    EXPECT_TRUE(v.valid);
    EXPECT_FALSE(v.message.has_value());
    EXPECT_EQ(v.name, u"ACME SA");
    EXPECT_FALSE(VatCheckResult::fromJson(parse(R"({"valid": "yes"})")).valid);
}

// Missing or empty parts are left out together with their separators: without a house number and
// box the first line is just "Rue Haute". oneLine puts the comma only between two lines that both
// have text, so a city alone gives "Liège".
TEST(CompanySheetAddressRecord, Lines)
{
    const auto full = CompanySheetAddress::fromJson(parse(R"({"street": "Rue Haute", "house_number": "12",
        "box": "3", "postal_code": "1000", "city": "Bruxelles", "country": "BE"})"));
    EXPECT_EQ(full.line1(), u"Rue Haute 12 bte 3");
    EXPECT_EQ(full.line2(), u"1000 Bruxelles");
    EXPECT_EQ(full.oneLine(), u"Rue Haute 12 bte 3, 1000 Bruxelles");
    EXPECT_FALSE(full.isEmpty());

    const auto noBox = CompanySheetAddress::fromJson(parse(R"({"street": "Rue Haute", "box": "",
        "zipcode": 1000, "municipality": "Bruxelles"})"));
    EXPECT_EQ(noBox.line1(), u"Rue Haute");
    EXPECT_EQ(noBox.postalCode, u"1000");
    EXPECT_EQ(noBox.oneLine(), u"Rue Haute, 1000 Bruxelles");

    const auto cityOnly = CompanySheetAddress::fromJson(parse(R"({"city": "Liège"})"));
    EXPECT_EQ(cityOnly.oneLine(), u"Liège");

    // The country appears in neither line, so an address that has nothing else counts as empty.
    const auto countryOnly = CompanySheetAddress::fromJson(parse(R"({"country": "BE", "street": ""})"));
    EXPECT_TRUE(countryOnly.isEmpty());
    EXPECT_EQ(countryOnly.oneLine(), QString());
}

// An empty object and a value of another type both leave the sheet without a value, so callers
// need a single check before they read it.
TEST(SheetResponseRecord, SheetOnlyWhenNonEmptyObject)
{
    EXPECT_FALSE(SheetResponse::fromJson(parse(R"({"sheet": {}})")).sheet.has_value());
    EXPECT_FALSE(SheetResponse::fromJson(parse(R"({"sheet": "x"})")).sheet.has_value());
    const auto r = SheetResponse::fromJson(parse(R"({"sheet": {"name": "ACME"}})"));
    ASSERT_TRUE(r.sheet.has_value());
    EXPECT_EQ(r.sheet->name, u"ACME");
}

// A date in the answer itself goes before the one inside the sheet: 2024-02-01 wins over
// 2023-01-01. An empty sheet_at counts as absent, and the sheet's fetched_at is then used. The map
// is looked for in the same order.
TEST(SheetResponseRecord, DateAndMapFallBack)
{
    const auto fetched = SheetResponse::fromJson(parse(R"({"fetched_at": "2024-02-01T09:00:00Z",
        "sheet": {"fetched_at": "2023-01-01"}})"));
    EXPECT_EQ(fetched.sheetAt, QDateTime(QDate(2024, 2, 1), QTime(9, 0), Qt::UTC));

    const auto fromSheet = SheetResponse::fromJson(parse(R"({"sheet_at": "", "sheet": {
        "fetched_at": "2023-01-01T00:00:00Z", "map": {"query": "Rue Haute 12", "static_url": "https://m.test/x.png"}}})"));
    EXPECT_EQ(fromSheet.sheetAt, QDateTime(QDate(2023, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(fromSheet.map.query, u"Rue Haute 12");
    EXPECT_EQ(fromSheet.map.staticUrl, u"https://m.test/x.png");

    // A map beside the sheet replaces the sheet's map as a whole. Its missing query is not filled
    // in from the inner map, so the query stays without a value.
    const auto top =
        SheetResponse::fromJson(parse(R"({"sheet_at": "2024-03-01", "map": {"google_url": "https://g.test"},
        "sheet": {"map": {"query": "ignored"}}})"));
    // A date without time and zone is read as midnight in local time, whereas the texts ending in
    // Z above are UTC.
    EXPECT_EQ(top.sheetAt, QDateTime(QDate(2024, 3, 1), QTime(0, 0), Qt::LocalTime));
    EXPECT_EQ(top.map.googleUrl, u"https://g.test");
    EXPECT_FALSE(top.map.query.has_value());

    // A map of the wrong type is read as one without values, and a missing date stays without a
    // value too.
    const auto none = SheetResponse::fromJson(parse(R"({"map": "x"})"));
    EXPECT_FALSE(none.sheetAt.has_value());
    EXPECT_FALSE(none.map.query.has_value());
}

} // namespace
