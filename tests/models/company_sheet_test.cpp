/*
 * Checks how CompanySheet::fromJson and CompanySettings::fromJson turn JSON text into records. The
 * sheet reader is lenient: a member of the wrong kind ends up as text, as empty or as unset, and
 * the read goes on. The settings reader forgives an ill-typed settings block but throws
 * RecordReadError for ill-typed journals. The tests build their input from literal JSON passed
 * through parse and share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "json_text.h"
#include "models/company_settings.h"
#include "models/company_sheet.h"

using namespace kv;

namespace {

// An empty object must still give a usable sheet. Scalar members are unset optionals, while the
// address and the lists are plain values that report being empty themselves.
TEST(CompanySheetRecord, EmptyObject)
{
    const CompanySheet s = CompanySheet::fromJson(parse("{}"));
    EXPECT_FALSE(s.name.has_value());
    EXPECT_FALSE(s.status.has_value());
    EXPECT_FALSE(s.statusActive.has_value());
    EXPECT_TRUE(s.otherNames.isEmpty());
    EXPECT_TRUE(s.address.isEmpty());
    EXPECT_FALSE(s.addressLine.has_value());
    EXPECT_FALSE(s.contacts.email.has_value());
    EXPECT_TRUE(s.naceCodes.empty());
    EXPECT_TRUE(s.establishments.empty());
    EXPECT_FALSE(s.peppolId.has_value());
    EXPECT_FALSE(s.peppolActive.has_value());
    EXPECT_FALSE(s.source.has_value());
}

TEST(CompanySheetRecord, NeverFailsOnOddKinds)
{
    // One document carries a wrong kind for several members at once, so an exception raised by any
    // of them would fail the test.
    const CompanySheet s = CompanySheet::fromJson(parse(R"({
        "name": ["x"], "status": 3, "address": 7, "contacts": "none", "nace_codes": {"code": "1"},
        "establishments": "x", "peppol": 12, "names": "x", "vat_number": "", "vat": "BE0123",
        "enterprise_number": 123, "source": "vies"})"));
    EXPECT_FALSE(s.name.has_value());
    // A bare number is accepted as text, so 3 becomes "3", while the list given for the name
    // leaves the name unset.
    EXPECT_EQ(s.status, u"3");
    // The number 7 fills neither the address block nor the address line. Only an object or a text
    // is shown to be a source for them.
    EXPECT_TRUE(s.address.isEmpty());
    EXPECT_FALSE(s.addressLine.has_value());
    EXPECT_TRUE(s.naceCodes.empty());
    EXPECT_TRUE(s.establishments.empty());
    // A number is none of the three forms that the Peppol test reads (object, text, boolean), so
    // both the id and the flag stay unset.
    EXPECT_FALSE(s.peppolId.has_value());
    EXPECT_FALSE(s.peppolActive.has_value());
    EXPECT_EQ(s.vatNumber, u"BE0123"); // an empty "vat_number" gives way to "vat"
    EXPECT_EQ(s.enterpriseNumber, u"123");
    EXPECT_EQ(s.source, u"vies");
}

TEST(CompanySheetRecord, OtherNamesAreDistinctAndLeaveOutTheName)
{
    // Names come from three places: commercial_name, abbreviation and the names list, whose items
    // may be objects with a name or a value, or bare scalars.
    const CompanySheet s = CompanySheet::fromJson(parse(R"({"name": "ACME",
        "commercial_name": "Acme Shop", "abbreviation": "Acme Shop",
        "names": [{"name": "ACME"}, {"value": "Acmé"}, "Acme Group", 5, null, [], {"lang": "fr"}, "Acmé"]})"));
    // Order matters here: the commercial name comes first, then the list in sent order. "ACME" is
    // dropped as equal to the main name, the second "Acme Shop" and second "Acmé" are repeats, 5
    // becomes "5", and null, the empty list and the object with only a lang give nothing.
    EXPECT_EQ(s.otherNames, (QStringList{QStringLiteral("Acme Shop"), QString::fromUtf8("Acmé"),
                                         QStringLiteral("Acme Group"), QStringLiteral("5")}));
}

TEST(CompanySheetRecord, Status)
{
    // In a status object the label wins over the code, and the code is used when there is no
    // label. The active flag is set only when the object sends one: plain text or a null flag
    // leaves it unset, which is different from false.
    const struct {
        const char* json;
        std::optional<QString> status;
        std::optional<bool> active;
    } cases[] = {
        {R"({"status": "ST"})", QStringLiteral("ST"), std::nullopt},
        {R"({"status": {"code": "ST", "label": "Stopped", "active": true}})", QStringLiteral("Stopped"), true},
        {R"({"status": {"code": "AC", "active": null}})", QStringLiteral("AC"), std::nullopt},
    };
    for (const auto& c : cases) {
        const CompanySheet s = CompanySheet::fromJson(parse(c.json));
        EXPECT_EQ(s.status, c.status) << c.json;
        EXPECT_EQ(s.statusActive, c.active) << c.json;
    }
}

TEST(CompanySheetRecord, AddressAndContacts)
{
    const CompanySheet structured = CompanySheet::fromJson(parse(R"({
        "address": {"street": "Rue Haute", "house_number": 12, "postal_code": "1000", "city": "Bruxelles"},
        "address_line": "Rue Haute 12, 1000 Bruxelles",
        "contacts": {"phone": "+32 2 000 00 00", "email": "", "website": "https://acme.test"}})"));
    // The house number was sent as the number 12 and is joined to the street as text.
    EXPECT_EQ(structured.address.line1(), u"Rue Haute 12");
    // The block and the line are read independently, so sending both fills both.
    EXPECT_EQ(structured.addressLine, u"Rue Haute 12, 1000 Bruxelles");
    EXPECT_EQ(structured.contacts.phone, u"+32 2 000 00 00");
    EXPECT_FALSE(structured.contacts.email.has_value());
    EXPECT_EQ(structured.contacts.website, u"https://acme.test");

    // A register that sends the address as one text fills the line, not the block.
    const CompanySheet text = CompanySheet::fromJson(parse(R"({"address": "Grand-Rue 1, L-1660 Luxembourg"})"));
    EXPECT_TRUE(text.address.isEmpty());
    EXPECT_EQ(text.addressLine, u"Grand-Rue 1, L-1660 Luxembourg");
}

TEST(CompanySheetRecord, NaceCodes)
{
    // This reader differs from CompanyNace::listFromJson as tested in company_test.cpp. Here a
    // bare text item is skipped and an object without a code is kept; there the text is taken as a
    // code and the object is dropped.
    const CompanySheet s = CompanySheet::fromJson(parse(R"({"main_nace_code": "62010", "nace_codes": [
        {"code": 62010, "description": "Programming"},
        "skip me",
        {"code": "70220", "label": "Consulting", "description": "x", "classification": " principal "},
        {"code": "1", "is_main": true},
        {"code": "2", "classification": "Ancillary"},
        {"code": "3", "classification": "other"},
        {"label": "no code"}
    ]})"));
    EXPECT_EQ(s.mainNaceCode, u"62010");
    // Seven items were sent and only the bare text is dropped. The check must stop the test on
    // failure, because the loop below indexes six elements.
    ASSERT_EQ(s.naceCodes.size(), 6u);
    // Rows follow the sent order. " principal " is trimmed to MAIN, is_main alone also gives MAIN,
    // and an unknown word such as "other" falls back to SECO. Code 62010 stays SECO even though
    // main_nace_code names it: that member does not change the classification of the list item.
    const struct {
        const char16_t* code;
        const char16_t* classification;
    } expected[] = {{u"62010", u"SECO"}, {u"70220", u"MAIN"}, {u"1", u"MAIN"},
                    {u"2", u"ANCI"},     {u"3", u"SECO"},     {u"", u"SECO"}};
    for (size_t n = 0; n < 6; ++n) {
        EXPECT_EQ(s.naceCodes[n].code, QString::fromUtf16(expected[n].code)) << n;
        EXPECT_EQ(s.naceCodes[n].classification, QString::fromUtf16(expected[n].classification)) << n;
    }
    // The description serves as the label when no label was sent. The next item sends both, and
    // there the label wins.
    EXPECT_EQ(s.naceCodes[0].label, u"Programming");
    EXPECT_EQ(s.naceCodes[1].label, u"Consulting");
}

TEST(CompanySheetRecord, Peppol)
{
    // The peppol member has several forms. In an object, id is preferred to identifier and "1"
    // reads as an active flag of true; a bare boolean is the flag without an id; a bare text is
    // the id without a flag.
    const struct {
        const char* json;
        std::optional<QString> id;
        std::optional<bool> active;
    } cases[] = {
        {R"({"peppol": {"identifier": "0208:0123456789"}})", QStringLiteral("0208:0123456789"), std::nullopt},
        {R"({"peppol": {"id": "a", "identifier": "b", "active": "1"}})", QStringLiteral("a"), true},
        {R"({"peppol": false})", std::nullopt, false},
        {R"({"peppol": "0208:0123456789"})", QStringLiteral("0208:0123456789"), std::nullopt},
        {R"({"peppol": null})", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const CompanySheet s = CompanySheet::fromJson(parse(c.json));
        EXPECT_EQ(s.peppolId, c.id) << c.json;
        EXPECT_EQ(s.peppolActive, c.active) << c.json;
    }
}

TEST(CompanySheetRecord, Establishments)
{
    const CompanySheet s = CompanySheet::fromJson(parse(R"({"establishments": [
        {"establishment_number": "2.123", "name": "Shop",
         "address": {"street": "Rue Haute", "house_number": "12", "postal_code": "1000", "city": "Bruxelles"},
         "start_date": "2020-01-15"},
        {"number": "2.456", "address": {}},
        {"address_line": "Grand-Rue 1", "address": {"street": "ignored"}},
        {"address": "Markt 3, 9000 Gent"},
        4
    ]})"));
    // Five items were sent; the number 4 is no establishment and is dropped, and the others keep
    // their order.
    ASSERT_EQ(s.establishments.size(), 4u);
    EXPECT_EQ(s.establishments[0].number, u"2.123");
    // No address_line was sent, so the line is put together from the block: street and number, a
    // comma, then postal code and city.
    EXPECT_EQ(s.establishments[0].addressLine, u"Rue Haute 12, 1000 Bruxelles");
    // A date without a time becomes midnight in local time, so the expected value must be built
    // with the same time spec.
    EXPECT_EQ(s.establishments[0].startDate, QDateTime(QDate(2020, 1, 15), QTime(0, 0), Qt::LocalTime));
    // An empty address object gives no line at all, not an empty text.
    EXPECT_FALSE(s.establishments[1].addressLine.has_value());
    // A line that was sent wins over one built from the block, so the street "ignored" does not
    // show up.
    EXPECT_EQ(s.establishments[2].addressLine, u"Grand-Rue 1");
    EXPECT_EQ(s.establishments[3].addressLine, u"Markt 3, 9000 Gent");
}

TEST(CompanySheetRecord, CountryDatesAndLegalForm)
{
    const CompanySheet empty = CompanySheet::fromJson(parse("{}"));
    EXPECT_EQ(empty.country, u"BE");
    // A sheet without any status counts as active; being inactive takes a status that says so.
    EXPECT_TRUE(empty.isActive());
    EXPECT_FALSE(empty.identifier().has_value());
    // An empty sheet is validity-only as well, so this getter does not prove that a verdict was
    // received.
    EXPECT_TRUE(empty.isValidityOnly());
    EXPECT_FALSE(empty.startDate.has_value());
    EXPECT_FALSE(empty.fetchedAt.has_value());

    const CompanySheet s = CompanySheet::fromJson(parse(R"({"country": "FR", "juridical_situation": "Normal",
        "legal_form_code": "014", "legal_form_label": "SRL", "start_date": "2019-03-01",
        "fetched_at": "2026-12-01T08:30:00Z", "country_pack": "x"})"));
    EXPECT_EQ(s.country, u"FR");
    EXPECT_EQ(s.juridicalSituation, u"Normal");
    EXPECT_EQ(s.legalFormCode, u"014");
    EXPECT_EQ(s.legalFormLabel, u"SRL");
    EXPECT_EQ(s.startDate->date(), QDate(2019, 3, 1));
    // The trailing Z makes this a UTC moment, so the comparison gives the same result in any time
    // zone.
    EXPECT_EQ(s.fetchedAt, QDateTime(QDate(2026, 12, 1), QTime(8, 30), Qt::UTC));
    // An empty country is no country: the sheet is Belgian.
    EXPECT_EQ(CompanySheet::fromJson(parse(R"({"country": ""})")).country, u"BE");
}

TEST(CompanySheetRecord, ActivityIdentifierAndVerdict)
{
    // An explicit active flag beats the words, so "Stopped" with active true is active. Without a
    // flag, the text "Active" or the code "AC" alone means active, while "ST" does not. The
    // identifier is the enterprise number, then the VAT number, with an empty one passed over. A
    // null or absent valid stays unset, which is not a negative verdict.
    const struct {
        const char* json;
        bool active;
        std::optional<QString> identifier;
        std::optional<bool> valid;
    } cases[] = {
        {R"({"status": "ST"})", false, std::nullopt, std::nullopt},
        {R"({"status": "Active", "valid": null})", true, std::nullopt, std::nullopt},
        {R"({"status": {"code": "ST", "label": "Stopped", "active": true}})", true, std::nullopt, std::nullopt},
        {R"({"status": {"code": "AC"}})", true, std::nullopt, std::nullopt},
        {R"({"status": {"code": "ST", "label": "Cessée"}})", false, std::nullopt, std::nullopt},
        {R"({"enterprise_number": "", "vat_number": "BE0123456749", "valid": true})", true,
         QStringLiteral("BE0123456749"), true},
        {R"({"enterprise_number": "0123456749", "vat_number": "BE0123456749", "valid": "0"})", true,
         QStringLiteral("0123456749"), false},
        // A register that answers 1 or "true" means yes as much as true does.
        {R"({"vat": "NL1", "valid": 1})", true, QStringLiteral("NL1"), true},
        {R"({"valid": "true"})", true, std::nullopt, true},
    };
    for (const auto& c : cases) {
        const CompanySheet s = CompanySheet::fromJson(parse(c.json));
        EXPECT_EQ(s.isActive(), c.active) << c.json;
        EXPECT_EQ(s.identifier(), c.identifier) << c.json;
        EXPECT_EQ(s.valid, c.valid) << c.json;
    }
    // What VIES gives back for a number alone.
    const CompanySheet vies =
        CompanySheet::fromJson(parse(R"({"vat_number": "DE123456789", "valid": true, "source": "vies"})"));
    // A VAT number, a verdict and a source do not stop a sheet from being validity-only.
    EXPECT_TRUE(vies.isValidityOnly());
    EXPECT_EQ(vies.valid, true);
}

TEST(CompanySettingsRecord, Reads)
{
    const CompanySettings s = CompanySettings::fromJson(parse(R"({
        "settings": {"vat": {"regime": "monthly"}, "auto_entries": {}},
        "journals": [{"id": 3, "code": "VNT", "type": "sale"}, {"id": 4, "code": "ACH"}]})"));
    // The settings are kept as raw JSON, nested objects and empty ones included.
    EXPECT_EQ(s.settings, parse(R"({"vat": {"regime": "monthly"}, "auto_entries": {}})"));
    ASSERT_EQ(s.journals.size(), 2u);
    EXPECT_EQ(s.journals[0].code, u"VNT");
    EXPECT_TRUE(s.journals[0].isSale());
    EXPECT_EQ(s.journals[1].id, 4);

    // A settings value that is no object is replaced by an empty one, and null journals mean no
    // journals. Neither fails the read.
    const CompanySettings empty = CompanySettings::fromJson(parse(R"({"settings": [1], "journals": null})"));
    EXPECT_EQ(empty.settings, Json::object());
    EXPECT_TRUE(empty.journals.empty());
}

TEST(CompanySettingsRecord, FailingReads)
{
    // Unlike null, a journals value that is an object, or a list holding something other than
    // objects, is an error.
    const char* failing[] = {
        R"({"journals": {"id": 1}})", R"({"journals": [3]})",
        R"({"journals": [{"code": 5}]})", // the journal's own strict read
    };
    for (const char* json : failing)
        EXPECT_THROW(CompanySettings::fromJson(parse(json)), RecordReadError) << json;
}

} // namespace
