/*
 * Checks how a firm, its members and its companies are read from JSON, and how a generated member
 * password is read. The nesting runs both ways: members list their companies and companies list
 * their members. Absent keys take defaults and wrongly typed text or lists raise RecordReadError,
 * while dates and the password blocks are read leniently. Initials are derived after reading, by a
 * different rule for each of the three record types.
 */
#include <gtest/gtest.h>

#include "json_text.h"
#include "models/firm.h"

using namespace kv;

namespace {

TEST(Firm, OnlyAPublicTokenGivesDefaults)
{
    const Firm f = Firm::fromJson(parse(R"({"public_token": "f1"})"));
    EXPECT_EQ(f.publicToken, u"f1");
    EXPECT_EQ(f.countryCode, u"BE");
    EXPECT_EQ(f.locale, u"fr");
    EXPECT_EQ(f.source, u"local");
    EXPECT_EQ(f.logoUrl, std::nullopt);
    EXPECT_FALSE(f.isPartner);
    EXPECT_FALSE(f.canManage);
    EXPECT_TRUE(f.members.empty());
    EXPECT_TRUE(f.companies.empty());
    EXPECT_FALSE(f.isLinkedToBrevalund());
    EXPECT_FALSE(f.itaaFound());
    EXPECT_EQ(f.syncedAt, std::nullopt);
}

TEST(Firm, ReadsAFullFirm)
{
    // Flags arrive in several shapes: "1" and true both count as true, and 0 as false.
    const Firm f = Firm::fromJson(parse(R"({
        "public_token": "f1", "name": "Fidu Alpha", "enterprise_number": "0123", "vat_number": "BE0123",
        "country_code": "LU", "locale": "de", "email": "office@fidu.test", "phone": "+352",
        "itaa_number": "12345", "itaa_status": "found", "itaa_quality": "accountant",
        "address": "Rue 1", "postal_code": "1000", "city": "Bruxelles", "website": "https://fidu.test",
        "logo_url": "", "is_partner": "1", "source": "brevalund", "synced_at": "2024-03-01T08:00:00Z",
        "can_manage": true,
        "members": [{"id": 3, "name": "Ann Lee", "email": "ann@fidu.test", "role": "admin",
                     "companies": [{"public_token": "c1", "name": "Acme", "code": "AC", "role": "manager"}]}],
        "companies": [{"public_token": "c1", "name": "Acme", "code": "AC", "icon_url": "",
                       "members": [{"id": 3, "name": "Ann Lee", "email": "ann@fidu.test", "role": "manager",
                                    "is_active": 0}]}]})"));
    EXPECT_EQ(f.countryCode, u"LU");
    // An empty URL is treated as absent, so testing the optional is enough to know whether there
    // is a logo. The company icon follows the same rule.
    EXPECT_EQ(f.logoUrl, std::nullopt);
    EXPECT_TRUE(f.isPartner);
    EXPECT_TRUE(f.isLinkedToBrevalund());
    EXPECT_TRUE(f.itaaFound());
    ASSERT_TRUE(f.syncedAt);
    // The trailing Z must survive as UTC; read as local time, the instant would shift with the
    // machine's zone.
    EXPECT_EQ(f.syncedAt->timeSpec(), Qt::UTC);
    EXPECT_TRUE(f.canManage);
    ASSERT_EQ(f.members.size(), 1u);
    EXPECT_EQ(f.members[0].role, u"admin");
    ASSERT_EQ(f.members[0].companies.size(), 1u);
    EXPECT_EQ(f.members[0].companies[0].role, u"manager");
    ASSERT_EQ(f.companies.size(), 1u);
    EXPECT_EQ(f.companies[0].iconUrl, std::nullopt);
    ASSERT_EQ(f.companies[0].members.size(), 1u);
    EXPECT_FALSE(f.companies[0].members[0].isActive);
}

TEST(Firm, InitialsOfTheFirstTwoWords)
{
    // The first letters of the first two words are uppercased, so "Alpha Beta Gamma" gives "AB".
    // Tabs and newlines separate words too, a name without words gives "?", and "é" must become
    // "É", hence the UTF-8 conversion.
    struct C {
        const char* name;
        const char* expected;
    } cases[] = {
        {"Alpha Beta Gamma", "AB"}, {"Fidu", "F"},        {"   ", "?"}, {"", "?"},
        {"  alpha\t\nbeta ", "AB"}, {"émile zola", "ÉZ"},
    };
    for (const auto& c : cases) {
        // The name is set on a Json object because some cases hold raw tabs and newlines, which
        // JSON text does not allow unescaped inside a string.
        Json json = Json::object();
        json["name"] = c.name;
        EXPECT_EQ(Firm::fromJson(json).initials(), QString::fromUtf8(c.expected)) << c.name;
    }
    EXPECT_EQ(Firm::fromJson(Json::object()).initials(), u"?");
}

TEST(Firm, IllTypedMembersFailTheRead)
{
    // A wrong type fails the whole firm however deep it sits, as with the number 5 in members,
    // then companies, then code.
    const char* cases[] = {
        R"({"name": 1})",
        R"({"itaa_status": true})",
        R"({"logo_url": {}})",
        R"({"members": {}})",
        R"({"members": [1]})",
        R"({"companies": "c1"})",
        R"({"companies": [{"members": [{"email": 3}]}]})",
        R"({"members": [{"locale": 3}]})",
        R"({"members": [{"companies": [{"code": 5}]}]})",
        R"({"members": [{"password_reset": {"reason": 1}}]})",
    };
    for (const char* text : cases)
        EXPECT_THROW(Firm::fromJson(parse(text)), RecordReadError) << text;
}

TEST(Firm, LenientSyncDateNeverFails)
{
    // Neither a number nor unreadable text throws here, unlike the text fields above; the date is
    // simply left empty.
    EXPECT_EQ(Firm::fromJson(parse(R"({"synced_at": 5})")).syncedAt, std::nullopt);
    EXPECT_EQ(Firm::fromJson(parse(R"({"synced_at": "never"})")).syncedAt, std::nullopt);
}

TEST(FirmCompany, InitialsComeFromTheCodeWhenSentElseTheName)
{
    // A code that was sent gives its first two characters, so "ab12" becomes "AB"; otherwise the
    // words of the name are used. An empty code still counts as sent and hides the name, so the
    // third case gives an empty text and not "Z".
    struct C {
        const char* json;
        const char* expected;
    } cases[] = {
        {R"({"code": "ab12", "name": "Zed"})", "AB"},
        {R"({"name": "  x"})", "X"},
        {R"({"code": "", "name": "Zed"})", ""},
        {R"({"name": "acme corp"})", "AC"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FirmCompany::fromJson(parse(c.json)).initials(), QString::fromUtf8(c.expected)) << c.json;
}

TEST(FirmMember, Initials)
{
    // A member uses the first and last words, so "Alpha Beta Gamma" gives "AG" where a firm gives
    // "AB". A single word gives up to two letters, and a blank name falls back to the email. With
    // neither, the result is empty, not "?".
    struct C {
        const char* json;
        const char* expected;
    } cases[] = {
        {R"({"name": "Alpha Beta Gamma", "email": "x@y"})", "AG"},
        {R"({"name": "Alpha", "email": "x@y"})", "AL"},
        {R"({"name": "", "email": "jo@fidu.test"})", "JO"},
        {R"({"name": "  ", "email": "j"})", "J"},
        {R"({})", ""},
        {R"({"name": "A"})", "A"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FirmMember::fromJson(parse(c.json)).initials(), QString::fromUtf8(c.expected)) << c.json;
}

TEST(FirmMember, DefaultsAndActivity)
{
    // An empty object is a valid member, active by default.
    const FirmMember m = FirmMember::fromJson(Json::object());
    EXPECT_TRUE(m.isActive);
    EXPECT_EQ(m.role, u"encoder");
    EXPECT_EQ(m.authSource, u"local");
    EXPECT_FALSE(m.isBrevalund());
    EXPECT_FALSE(m.allCompanies);
    EXPECT_FALSE(m.passwordResetAllowed);
    EXPECT_EQ(m.passwordResetReason, std::nullopt);
    EXPECT_EQ(m.tempPasswordExpiresAt, std::nullopt);
    EXPECT_FALSE(m.tempPasswordExpired);

    // Only a value that was really sent can deactivate a member: 0 and "no" do, while null counts
    // as absent and keeps the default of true.
    EXPECT_FALSE(FirmMember::fromJson(parse(R"({"is_active": 0})")).isActive);
    EXPECT_FALSE(FirmMember::fromJson(parse(R"({"is_active": "no"})")).isActive);
    EXPECT_TRUE(FirmMember::fromJson(parse(R"({"is_active": null})")).isActive);
    EXPECT_TRUE(FirmMember::fromJson(parse(R"({"auth_source": "brevalund"})")).isBrevalund());
}

TEST(FirmMember, PasswordResetAndTemporaryPassword)
{
    // A block that is not an object is ignored without an error. Inside a real object the types
    // matter again: a numeric "reason" is among the failing reads above.
    const FirmMember notObject = FirmMember::fromJson(parse(R"({"password_reset": true, "temp_password": "x"})"));
    EXPECT_FALSE(notObject.passwordResetAllowed);
    EXPECT_EQ(notObject.passwordResetReason, std::nullopt);
    EXPECT_EQ(notObject.tempPasswordExpiresAt, std::nullopt);
    EXPECT_FALSE(notObject.tempPasswordExpired);

    // A temporary password without an expiry date is not taken as expired.
    const FirmMember noExpiry = FirmMember::fromJson(parse(R"({"temp_password": {}})"));
    EXPECT_EQ(noExpiry.tempPasswordExpiresAt, std::nullopt);
    EXPECT_FALSE(noExpiry.tempPasswordExpired);

    const FirmMember full = FirmMember::fromJson(parse(R"({
        "password_reset": {"allowed": "1", "reason": "self"},
        "temp_password": {"expires_at": "2024-06-01T12:00:00+02:00", "expired": true}})"));
    EXPECT_TRUE(full.passwordResetAllowed);
    EXPECT_EQ(full.passwordResetReason, QStringLiteral("self"));
    ASSERT_TRUE(full.tempPasswordExpiresAt);
    // The offset is applied: 12:00 at +02:00 is 10:00 UTC.
    EXPECT_EQ(*full.tempPasswordExpiresAt, QDateTime(QDate(2024, 6, 1), QTime(10, 0), Qt::UTC));
    EXPECT_TRUE(full.tempPasswordExpired);

    EXPECT_EQ(FirmMember::fromJson(parse(R"({"temp_password": {"expires_at": 12}})")).tempPasswordExpiresAt,
              std::nullopt);
}

TEST(GeneratedMemberPassword, RequiresTheMember)
{
    // The member must be an object that reads without error. FirmMember accepts an empty object,
    // so the last two cases fail on the types of "delivery" and "password".
    const char* cases[] = {
        R"({"email_sent": true})",
        R"({"member": "m1"})",
        R"({"member": null})",
        R"({"member": {"name": 1}})",
        R"({"member": {}, "delivery": 1})",
        R"({"member": {}, "password": 1234})",
    };
    for (const char* text : cases)
        EXPECT_THROW(GeneratedMemberPassword::fromJson(parse(text)), RecordReadError) << text;
}

TEST(GeneratedMemberPassword, ReadsTheAnswer)
{
    // When the password went out by email the answer holds none, so the optional stays empty.
    const GeneratedMemberPassword mailed = GeneratedMemberPassword::fromJson(parse(R"({"email_sent": true,
        "delivery": "email", "member": {"id": 3}})"));
    EXPECT_TRUE(mailed.emailSent);
    EXPECT_EQ(mailed.password, std::nullopt);
    EXPECT_EQ(mailed.expiresAt, std::nullopt);

    // Without "email_sent" the flag is false, and the password itself is in the answer.
    const GeneratedMemberPassword shown = GeneratedMemberPassword::fromJson(parse(R"({"password": "Tmp-123",
        "expires_at": "2024-06-01", "member": {"id": 3}})"));
    EXPECT_FALSE(shown.emailSent);
    EXPECT_EQ(shown.password, QStringLiteral("Tmp-123"));
    ASSERT_TRUE(shown.expiresAt);
    EXPECT_EQ(shown.expiresAt->date(), QDate(2024, 6, 1));
}

} // namespace
