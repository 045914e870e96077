/*
 * Checks the readers and small rules of Company and the records around it: fiscal years, NACE
 * codes, country packs and the signed-in user. Members fall into two groups: strict ones throw
 * RecordReadError on a wrong kind, tolerant ones turn it into text, a default or nothing. Nested
 * records are read by their own fromJson, so a strict failure deep inside ends the read of the
 * whole company. The table tests stream the JSON text into the failure message, which names the
 * failing row.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "json_text.h"
#include "models/company.h"

using namespace kv;

namespace {

// ---- Company -----------------------------------------------------------------------

TEST(Company, OnlyAPublicTokenGivesDefaults)
{
    // Members left out fall back to fixed defaults instead of failing, so id 0 and an empty name
    // are what a caller sees when the service did not send them.
    const Company c = Company::fromJson(parse(R"({"public_token": "abc"})"));
    EXPECT_EQ(c.publicToken, u"abc");
    EXPECT_EQ(c.id, 0);
    EXPECT_TRUE(c.name.isEmpty());
    EXPECT_EQ(c.countryPack, u"BE");
    EXPECT_EQ(c.vatRegime, u"quarterly");
    EXPECT_EQ(c.currency, u"EUR");
    EXPECT_EQ(c.locale, u"fr");
    EXPECT_EQ(c.source, u"manual");
    EXPECT_TRUE(c.fiscalYears.empty());
    EXPECT_TRUE(c.journals.empty());
    EXPECT_TRUE(c.naceCodes.empty());
    EXPECT_EQ(c.settings, Json::object());
    EXPECT_EQ(c.firmPublicToken, std::nullopt);
    // This follows from the default country pack, not from a country that was sent.
    EXPECT_TRUE(c.isBelgian());
    EXPECT_FALSE(c.isLinkedToBrevalund());
    EXPECT_EQ(c.effectiveCountry(), u"BE");
    EXPECT_EQ(c.lookupIdentifier(), std::nullopt);
}

TEST(Company, ReadsAFullDossier)
{
    // The document deliberately mixes kinds: the id, the entry count and the lock flag arrive as
    // text, while the legal form code and the house number arrive as numbers.
    const Company c = Company::fromJson(parse(R"({
        "id": "17", "public_token": "tok", "name": "Acme SRL", "code": "AC", "legal_form": "SRL",
        "enterprise_number": "0123456789", "vat_number": "BE0123456789", "address": "Rue 1, Liège",
        "country_pack": "be", "vat_regime": "monthly", "currency": "EUR", "locale": "nl",
        "firm": {"public_token": "firm1", "name": "Fidu"}, "journal_entries_count": "120",
        "fiscal_years": [{"id": 3, "code": "2024", "starts_on": "2024-01-01", "ends_on": "2024-12-31",
                          "periods": [{"id": 1, "number": 1, "label": "Q1", "starts_on": "2024-01-01",
                                       "ends_on": "2024-03-31", "is_locked": "1"}]}],
        "journals": [{"id": 1, "code": "VNT", "type": "sale"}],
        "source": "brevalund", "external_id": "X-1", "synced_at": "2024-01-01",
        "logo_url": "https://cdn.example/logo.png", "icon_url": "",
        "settings": {"rounding": 2}, "legal_form_code": 610, "street": "Rue", "house_number": 1,
        "box": "", "postal_code": "4000", "city": "Liège", "country": "BE",
        "nace_codes": [{"code": "62010", "classification": "MAIN", "label": "Programming"}],
        "main_nace_code": "62010", "company_sheet_at": "2024-02-01T10:00:00Z"})"));
    EXPECT_EQ(c.id, 17);
    EXPECT_EQ(c.code, QStringLiteral("AC"));
    // The token is taken from inside the firm object; there is no top-level member for it.
    EXPECT_EQ(c.firmPublicToken, QStringLiteral("firm1"));
    EXPECT_EQ(c.journalEntriesCount, 120);
    // The size checks stop the test on failure, since the lines below index into the lists.
    ASSERT_EQ(c.fiscalYears.size(), 1u);
    ASSERT_EQ(c.fiscalYears[0].periods.size(), 1u);
    EXPECT_TRUE(c.fiscalYears[0].periods[0].isLocked);
    // Only the calendar day is compared, which leaves the time of day and the time spec out of
    // this check.
    EXPECT_EQ(c.fiscalYears[0].periods[0].endsOn.date(), QDate(2024, 3, 31));
    ASSERT_EQ(c.journals.size(), 1u);
    EXPECT_EQ(c.journals[0].code, u"VNT");
    EXPECT_TRUE(c.isLinkedToBrevalund());
    EXPECT_TRUE(c.isBelgian()); // "be" in upper case
    EXPECT_EQ(c.logoUrl, QStringLiteral("https://cdn.example/logo.png"));
    // An empty URL is read as none. The logo of a firm in CurrentUser behaves differently and
    // keeps the empty text.
    EXPECT_EQ(c.iconUrl, std::nullopt);
    EXPECT_EQ(c.settings, parse(R"({"rounding": 2})"));
    // The number 610 becomes the text "610". Codes are held as text, so that one sent with a
    // leading zero can keep it.
    EXPECT_EQ(c.legalFormCode, QStringLiteral("610"));
    EXPECT_EQ(c.houseNumber, QStringLiteral("1"));
    EXPECT_EQ(c.box, std::nullopt);
    ASSERT_EQ(c.naceCodes.size(), 1u);
    EXPECT_EQ(c.naceCodes[0].label, QStringLiteral("Programming"));
    // The optional must be known to hold a value before it is dereferenced on the next line.
    ASSERT_TRUE(c.companySheetAt);
    EXPECT_EQ(c.companySheetAt->timeSpec(), Qt::UTC);
    // Both numbers were sent, and the enterprise number goes before the VAT number.
    EXPECT_EQ(c.lookupIdentifier(), QStringLiteral("0123456789"));
}

TEST(Company, EffectiveCountryAndBelgianFlag)
{
    // The two getters look at different members. The effective country is the country, or the pack
    // when the country is empty or absent, and it is returned as sent: "Be" stays "Be". The
    // Belgian flag looks at the pack alone and ignores case, so a company in FR with the pack BE
    // is still Belgian.
    struct C {
        const char* json;
        const char* effective;
        bool belgian;
    } cases[] = {
        {R"({"country": "FR", "country_pack": "BE"})", "FR", true},
        {R"({"country": "BE", "country_pack": "FR"})", "BE", false},
        {R"({"country": "", "country_pack": "LU"})", "LU", false},
        {R"({"country_pack": "Be"})", "Be", true},
    };
    for (const auto& c : cases) {
        const Company co = Company::fromJson(parse(c.json));
        EXPECT_EQ(co.effectiveCountry(), QString::fromUtf8(c.effective)) << c.json;
        EXPECT_EQ(co.isBelgian(), c.belgian) << c.json;
    }
}

TEST(Company, LookupIdentifierSkipsEmptyNumbers)
{
    // An empty number counts as absent. Without that rule the first row would return an empty text
    // instead of "BE0123", and the third row would return an empty text instead of none.
    struct C {
        const char* json;
        std::optional<QString> expected;
    } cases[] = {
        {R"({"enterprise_number": "", "vat_number": "BE0123"})", QStringLiteral("BE0123")},
        {R"({"enterprise_number": "0123", "vat_number": "BE0123"})", QStringLiteral("0123")},
        {R"({"enterprise_number": "", "vat_number": ""})", std::nullopt},
        {R"({})", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Company::fromJson(parse(c.json)).lookupIdentifier(), c.expected) << c.json;
}

TEST(Company, InitialsComeFromTheCodeWhenSentElseTheName)
{
    // The code decides as soon as it is sent, even when empty, so the third row gives no initials
    // although there is a name; only null or a missing code leads to the name. The text is
    // trimmed, cut to two characters and put in upper case. Characters are whole code points: the
    // emoji takes two UTF-16 units, and cutting after two units would lose the "A".
    struct C {
        const char* json;
        const char* expected;
    } cases[] = {
        {R"({"code": "ab12", "name": "Zed"})", "AB"},
        {R"({"name": "  x"})", "X"},
        {R"({"code": "", "name": "Zed"})", ""},
        {R"({"code": null, "name": "zed corp"})", "ZE"},
        {R"({"name": "élan"})", "ÉL"},
        {R"({"name": "😀abc"})", "😀A"},
        {R"({})", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Company::fromJson(parse(c.json)).initials(), QString::fromUtf8(c.expected)) << c.json;
}

TEST(Company, FirmTokenOnlyFromAnObject)
{
    // A bare text is not taken as the token, and an object without a token gives none. Neither
    // case fails the read, but a token of the wrong kind inside the object does.
    EXPECT_EQ(Company::fromJson(parse(R"({"firm": "firm1"})")).firmPublicToken, std::nullopt);
    EXPECT_EQ(Company::fromJson(parse(R"({"firm": {}})")).firmPublicToken, std::nullopt);
}

TEST(Company, SettingsThatAreNoObjectGiveAnEmptyMap)
{
    // Callers can rely on the settings being a JSON object, whatever was sent.
    EXPECT_EQ(Company::fromJson(parse(R"({"settings": [1]})")).settings, Json::object());
    EXPECT_EQ(Company::fromJson(parse(R"({"settings": "x"})")).settings, Json::object());
}

TEST(Company, IllTypedMembersFailTheRead)
{
    // These members are strict, so a number is not turned into text here as it is for
    // house_number. The fiscal year with only a code fails because its boundary dates are missing,
    // and the journal fails on its numeric label. Moving a member from strict to tolerant means
    // moving its row out of this table.
    const char* cases[] = {
        R"({"external_id": 12})",
        R"({"synced_at": true})",
        R"({"firm": {"name": 3}})",
        R"({"firm": {"public_token": 3}})",
        R"({"name": 1})",
        R"({"code": 12})",
        R"({"country_pack": ["BE"]})",
        R"({"logo_url": 1})",
        R"({"fiscal_years": {}})",
        R"({"fiscal_years": [1]})",
        R"({"fiscal_years": [{"code": "2024"}]})",
        R"({"journals": "VNT"})",
        R"({"journals": [{"label": 3}]})",
    };
    for (const char* text : cases)
        EXPECT_THROW(Company::fromJson(parse(text)), RecordReadError) << text;
}

TEST(Company, TolerantMembersNeverFail)
{
    // These members take the lenient path: a list or an unreadable date gives none, a text in
    // place of the code list gives an empty list, and a number is read as text.
    const Company c = Company::fromJson(parse(R"({"street": ["x"], "nace_codes": "62010",
        "company_sheet_at": "yesterday", "main_nace_code": 62010})"));
    EXPECT_EQ(c.street, std::nullopt);
    EXPECT_TRUE(c.naceCodes.empty());
    EXPECT_EQ(c.companySheetAt, std::nullopt);
    EXPECT_EQ(c.mainNaceCode, QStringLiteral("62010"));
}

// ---- FiscalYear / Period ---------------------------------------------------------

TEST(FiscalYear, BoundaryDatesAreRequired)
{
    // Both boundary dates must be present and be text in year-month-day form; "01/01/2024" is
    // refused. The later rows have valid dates and fail elsewhere: on a closed_at that is a
    // number, on a period without its end date, and on periods that are no list.
    const char* cases[] = {
        R"({"ends_on": "2024-12-31"})",
        R"({"starts_on": "2024-01-01"})",
        R"({"starts_on": 20240101, "ends_on": "2024-12-31"})",
        R"({"starts_on": "01/01/2024", "ends_on": "2024-12-31"})",
        R"({"starts_on": "2024-01-01", "ends_on": "2024-12-31", "closed_at": 1})",
        R"({"starts_on": "2024-01-01", "ends_on": "2024-12-31", "periods": [{"starts_on": "2024-01-01"}]})",
        R"({"starts_on": "2024-01-01", "ends_on": "2024-12-31", "periods": {}})",
    };
    for (const char* text : cases)
        EXPECT_THROW(FiscalYear::fromJson(parse(text)), RecordReadError) << text;
}

TEST(FiscalYear, ClosedAtThatIsNoDateIsNone)
{
    // The kind and the content of closed_at are judged separately: a number fails the read, as the
    // test above shows, while a text that is no date is just dropped. The closed flag is read from
    // its own member and stays true without a closing date.
    const FiscalYear y = FiscalYear::fromJson(parse(R"({"id": 1, "starts_on": "2024-01-01",
        "ends_on": "2024-12-31", "is_closed": true, "closed_at": "not yet"})"));
    EXPECT_TRUE(y.isClosed);
    EXPECT_EQ(y.closedAt, std::nullopt);
    EXPECT_EQ(y.startsOn, QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::LocalTime));
}

TEST(FiscalYear, EqualityAndHashFollowTheId)
{
    // a and b share an id but differ in code and dates; c has the same code and dates as a under
    // another id. Equality that looked at the content would give the opposite answers.
    const FiscalYear a =
        FiscalYear::fromJson(parse(R"({"id": 1, "code": "2023", "starts_on": "2023-01-01", "ends_on": "2023-12-31"})"));
    const FiscalYear b =
        FiscalYear::fromJson(parse(R"({"id": 1, "code": "2024", "starts_on": "2024-01-01", "ends_on": "2024-12-31"})"));
    const FiscalYear c =
        FiscalYear::fromJson(parse(R"({"id": 2, "code": "2023", "starts_on": "2023-01-01", "ends_on": "2023-12-31"})"));
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
    // Three values give a set of two, because a and b are one element. This needs the hash to
    // follow the id as well: equal values with different hashes could both end up in the set.
    EXPECT_EQ((QSet<FiscalYear>{a, b, c}.size()), 2);
}

// ---- CompanyNace -----------------------------------------------------------------------

TEST(CompanyNace, NormalizesClassificationWords)
{
    // A recognised word decides, whatever its case and the spaces around it, and it overrides the
    // flag: "Ancillary" with isMain true stays ANCI. The flag counts only when the value is empty
    // or absent, giving MAIN when true and SECO when false.
    struct C {
        std::optional<QString> value;
        bool isMain;
        const char* expected;
    } cases[] = {
        {QStringLiteral(" main "), false, "MAIN"},
        {QStringLiteral("principal"), false, "MAIN"},
        {QStringLiteral("anci"), false, "ANCI"},
        {QStringLiteral("Ancillary"), true, "ANCI"},
        {QStringLiteral("secondary"), true, "SECO"},
        {QStringLiteral("SECO"), false, "SECO"},
        {QString(), true, "MAIN"},
        {QStringLiteral("  "), false, "SECO"},
        {std::nullopt, false, "SECO"},
        {std::nullopt, true, "MAIN"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompanyNace::normalizeClassification(c.value, c.isMain), QString::fromUtf8(c.expected))
            << c.value.value_or(QStringLiteral("<none>")).toStdString();
}

TEST(CompanyNace, ListFromJsonReadsObjectsAndPlainCodes)
{
    // The list may mix objects with plain codes, sent as text or as numbers. An item that yields
    // no code is left out.
    const auto list = CompanyNace::listFromJson(parse(R"([
        "62010",
        {"code": "70220", "classification": "principal", "label": "Consulting"},
        {"classification": "MAIN"},
        {"code": 47110, "is_main": "1"},
        {"code": "", "classification": "MAIN"},
        "",
        null,
        73110,
        {"code": "85592", "classification": "ancillary", "label": ""}])"));
    // Nine items give five: the object without a code, the one with an empty code, the empty text
    // and the null are dropped. The indexes below therefore count the kept items, not the sent
    // ones.
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0].code, u"62010");
    // A plain code carries no classification and so gets the fallback SECO.
    EXPECT_EQ(list[0].classification, u"SECO");
    EXPECT_EQ(list[0].label, std::nullopt);
    EXPECT_EQ(list[1].code, u"70220");
    EXPECT_EQ(list[1].classification, u"MAIN");
    EXPECT_EQ(list[1].label, QStringLiteral("Consulting"));
    EXPECT_EQ(list[2].code, u"47110");
    // This item has no classification word, so its is_main flag of "1" decides.
    EXPECT_EQ(list[2].classification, u"MAIN");
    EXPECT_EQ(list[3].code, u"73110");
    EXPECT_EQ(list[3].classification, u"SECO");
    EXPECT_EQ(list[4].classification, u"ANCI");
    EXPECT_EQ(list[4].label, std::nullopt);

    // A single object is not treated as a list of one; like null, it gives an empty list without
    // failing.
    EXPECT_TRUE(CompanyNace::listFromJson(parse(R"({"code": "62010"})")).empty());
    EXPECT_TRUE(CompanyNace::listFromJson(Json()).empty());
}

TEST(CompanyNace, ToJsonWritesCodeAndNormalizedClassification)
{
    // Filling the members directly bypasses the reader, so the record really holds "principal"
    // until toJson normalizes it.
    const CompanyNace n{QStringLiteral("62010"), QStringLiteral("principal"), QStringLiteral("Programming")};
    // Comparing the dumped text also fixes the key order and shows that the label is not written.
    EXPECT_EQ(n.toJson().dump(), R"({"code":"62010","classification":"MAIN"})");
    const CompanyNace empty{QStringLiteral("1"), QString(), std::nullopt};
    EXPECT_EQ(empty.toJson().dump(), R"({"code":"1","classification":"SECO"})");
}

TEST(CompanyNace, CopyWithReplacesOnlyTheClassification)
{
    const CompanyNace n{QStringLiteral("62010"), QStringLiteral("SECO"), QStringLiteral("Programming")};
    const CompanyNace m = n.copyWith({QStringLiteral("MAIN")});
    EXPECT_EQ(m.code, u"62010");
    EXPECT_EQ(m.classification, u"MAIN");
    EXPECT_EQ(m.label, QStringLiteral("Programming"));
    // With no classification given, the copy keeps the old one.
    EXPECT_EQ(n.copyWith({}).classification, u"SECO");
}

// ---- CountryPack ----------------------------------------------------------------------

TEST(CountryPack, VatRegimes)
{
    // The default regimes stand in only for an absent list.
    const CountryPack be = CountryPack::fromJson(Json::object());
    EXPECT_EQ(be.code, u"BE");
    EXPECT_EQ(be.vatRegimes, (QStringList{QStringLiteral("monthly"), QStringLiteral("quarterly")}));

    const CountryPack fr =
        CountryPack::fromJson(parse(R"({"code": "FR", "currency": "EUR", "vat_regimes": ["monthly"]})"));
    EXPECT_EQ(fr.vatRegimes, QStringList{QStringLiteral("monthly")});
    // An empty list that was sent is respected and does not bring the defaults back.
    EXPECT_TRUE(CountryPack::fromJson(parse(R"({"vat_regimes": []})")).vatRegimes.isEmpty());

    // One ill-typed item is enough to fail the read: "monthly" is fine in the second row, but the
    // 4 after it is not.
    for (const char* text : {R"({"vat_regimes": "monthly"})", R"({"vat_regimes": ["monthly", 4]})",
                             R"({"currency": 978})", R"({"code": 33})"})
        EXPECT_THROW(CountryPack::fromJson(parse(text)), RecordReadError) << text;
}

// ---- CurrentUser / FirmRef ---------------------------------------------------------------

TEST(CurrentUser, ReadsTheSignedInUser)
{
    // The flags are sent as "1", 0, true, "true" and 1 to show that the boolean reader accepts
    // numbers and text as well as real booleans.
    const CurrentUser u = CurrentUser::fromJson(parse(R"({
        "id": 5, "name": "Ann", "email": "ann@example.test", "locale": "nl",
        "is_platform_admin": "1", "is_demo": 0, "totp_enabled": true, "sms_2fa_enabled": "true",
        "sms_2fa_phone": "+32470000000", "sms_2fa_available": 1, "must_change_password": false,
        "phone": " +32 470 ", "phone_country": "BE", "country_code": "BE",
        "firms": [{"public_token": "f1", "name": "Fidu", "role": "admin", "logo_url": ""}],
        "managed_firms": [{"public_token": "f1", "name": "Fidu"}]})"));
    EXPECT_EQ(u.id, 5);
    EXPECT_TRUE(u.isPlatformAdmin);
    EXPECT_FALSE(u.isDemo);
    EXPECT_TRUE(u.totpEnabled);
    EXPECT_TRUE(u.sms2faEnabled);
    EXPECT_TRUE(u.sms2faAvailable);
    EXPECT_EQ(u.phone, QStringLiteral(" +32 470 ")); // kept untrimmed
    ASSERT_EQ(u.firms.size(), 1u);
    EXPECT_EQ(u.firms[0].role, QStringLiteral("admin"));
    EXPECT_EQ(u.firms[0].logoUrl, QString()); // text or none keeps the empty text
    ASSERT_EQ(u.managedFirms.size(), 1u);
    EXPECT_EQ(u.managedFirms[0].role, std::nullopt);
}

TEST(CurrentUser, BlankPhoneAndMissingFirms)
{
    // A phone made only of spaces counts as none, yet a phone with content keeps its outer spaces:
    // trimming serves the test for blankness and does not change the stored value.
    const CurrentUser u = CurrentUser::fromJson(parse(R"({"phone": "   "})"));
    EXPECT_EQ(u.phone, std::nullopt);
    EXPECT_TRUE(u.firms.empty());
    EXPECT_TRUE(u.managedFirms.empty());
    EXPECT_EQ(CurrentUser::fromJson(parse(R"({"phone": ""})")).phone, std::nullopt);
}

TEST(CurrentUser, IllTypedMembersFailTheRead)
{
    // A phone sent as a number fails instead of becoming text. The firm lists are strict down to
    // their items: each must be an object, and a numeric role inside one ends the read of the
    // whole user.
    for (const char* text : {R"({"phone": 32470})", R"({"email": null, "name": 1})", R"({"firms": {}})",
                             R"({"managed_firms": ["f1"]})", R"({"firms": [{"role": 1}]})", R"({"locale": false})"})
        EXPECT_THROW(CurrentUser::fromJson(parse(text)), RecordReadError) << text;
}

} // namespace
