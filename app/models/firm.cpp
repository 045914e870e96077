/*
 * Reads an accounting firm, its members and its dossiers from JSON, and derives the initials shown
 * for them. Reading a Firm reads the whole tree: its two lists go through FirmMember and
 * FirmCompany, which read their own nested lists in turn. A generated password's answer is checked
 * with the FirmMember reader as well. Some keys are read and thrown away, purely so that a value
 * of the wrong kind still fails. The initials methods share the two text helpers at the top.
 */
#include "models/firm.h"

#include <QStringList>

namespace kv {

namespace {

// The first `count` characters of `text`, never cutting a surrogate pair in half.
QString firstChars(const QString& text, int count)
{
    // `end` counts UTF-16 units while `taken` counts characters, so a surrogate pair moves `end`
    // by 2 in one turn. For an emoji followed by "ab" and a count of 2, `end` goes 0, 2, 3. A high
    // surrogate in last place moves it by 1, so `end` cannot pass the size; a text shorter than
    // `count` comes back whole.
    qsizetype end = 0;
    for (int taken = 0; taken < count && end < text.size(); ++taken)
        end += (text.at(end).isHighSurrogate() && end + 1 < text.size()) ? 2 : 1;
    return text.left(end);
}

// simplified() trims the text and turns each run of whitespace, tabs and line breaks included,
// into one space. Skipping empty parts makes a blank text give no words at all instead of one
// empty word, which the callers' size tests rely on.
QStringList words(const QString& text) { return text.simplified().split(u' ', Qt::SkipEmptyParts); }

// The value's text form (the empty text when absent) as an ISO 8601 date, none when it does not parse.
template <typename V>
std::optional<QDateTime> textFormDate(const V& obj, std::string_view key)
{
    return json::parseIsoDate(json::textForm(obj, key));
}

} // namespace

// ---- FirmCompanyMember / FirmCompany ------------------------------------------------

namespace {

// The parameter shares its name with the namespace. Before `::` the compiler looks up only
// namespaces and types, so json::textOr still means the function. The same holds for the other
// readers here.
template <typename V>
FirmCompanyMember readFirmCompanyMember(const V& json)
{
    return json::readRecord("FirmCompanyMember", [&] {
        FirmCompanyMember r;
        r.id = json::int_(json::at(json, "id"));
        r.name = json::textOr(json, "name");
        (void)json::textOr(json, "email"); // not kept, but a wrong kind still fails
        // This fallback repeats the initialiser in the struct. Change both together, or a
        // default-constructed member and one read without a role would differ.
        r.role = json::textOr(json, "role", QStringLiteral("encoder"));
        // A member sent without the flag counts as active.
        r.isActive = json::bool_(json::at(json, "is_active"), true);
        return r;
    });
}

} // namespace

FirmCompanyMember FirmCompanyMember::fromJson(const Json& json) { return readFirmCompanyMember(json); }
FirmCompanyMember FirmCompanyMember::fromJson(const JsonView& json) { return readFirmCompanyMember(json); }

namespace {

template <typename V>
FirmCompany readFirmCompany(const V& json)
{
    return json::readRecord("FirmCompany", [&] {
        FirmCompany r;
        r.publicToken = json::textOr(json, "public_token");
        r.name = json::textOr(json, "name");
        // The code may be set and empty, and initials() tells that apart from no code at all. The
        // two image addresses below are read so that an empty one counts as none.
        r.code = json::textOrNone(json, "code");
        r.iconUrl = json::nonEmptyTextOrNone(json, "icon_url");
        r.logoUrl = json::nonEmptyTextOrNone(json, "logo_url");
        r.members = json::objectList<FirmCompanyMember>(json, "members");
        return r;
    });
}

} // namespace

FirmCompany FirmCompany::fromJson(const Json& json) { return readFirmCompany(json); }
FirmCompany FirmCompany::fromJson(const JsonView& json) { return readFirmCompany(json); }

// A code that is set wins even when blank, and then the initials are empty; the name is used only
// when there is no code. Trimming comes first so that leading spaces do not use up the two
// characters. Upper-casing comes last and may lengthen the text, as "ß" becomes "SS".
QString FirmCompany::initials() const { return firstChars((code ? *code : name).trimmed(), 2).toUpper(); }

// ---- FirmMemberCompany / FirmMember ---------------------------------------------------

namespace {

template <typename V>
FirmMemberCompany readFirmMemberCompany(const V& json)
{
    return json::readRecord("FirmMemberCompany", [&] {
        FirmMemberCompany r;
        r.publicToken = json::textOr(json, "public_token");
        r.name = json::textOr(json, "name");
        (void)json::textOrNone(json, "code"); // not kept
        r.role = json::textOr(json, "role", QStringLiteral("encoder"));
        return r;
    });
}

} // namespace

FirmMemberCompany FirmMemberCompany::fromJson(const Json& json) { return readFirmMemberCompany(json); }
FirmMemberCompany FirmMemberCompany::fromJson(const JsonView& json) { return readFirmMemberCompany(json); }

namespace {

template <typename V>
FirmMember readFirmMember(const V& json)
{
    return json::readRecord("FirmMember", [&] {
        FirmMember r;
        r.id = json::int_(json::at(json, "id"));
        r.name = json::textOr(json, "name");
        r.email = json::textOr(json, "email");
        (void)json::textOrNone(json, "locale"); // not kept
        r.authSource = json::textOr(json, "auth_source", QStringLiteral("local"));
        r.role = json::textOr(json, "role", QStringLiteral("encoder"));
        r.isActive = json::bool_(json::at(json, "is_active"), true);
        r.allCompanies = json::bool_(json::at(json, "all_companies"));
        r.companies = json::objectList<FirmMemberCompany>(json, "companies");
        // Without a "password_reset" object the struct's defaults stand: a reset is not allowed
        // and no reason is given.
        if (const auto reset = json::at(json, "password_reset"); reset && reset->is_object()) {
            r.passwordResetAllowed = json::bool_(json::at(*reset, "allowed"));
            r.passwordResetReason = json::textOrNone(*reset, "reason");
        }
        // Without a "temp_password" object there is no expiry date and the password is not marked
        // expired. The two fields are read independently: a date that does not parse leaves the
        // expiry unset, while "expired" still counts.
        if (const auto temp = json::at(json, "temp_password"); temp && temp->is_object()) {
            r.tempPasswordExpiresAt = textFormDate(*temp, "expires_at");
            r.tempPasswordExpired = json::bool_(json::at(*temp, "expired"));
        }
        return r;
    });
}

} // namespace

FirmMember FirmMember::fromJson(const Json& json) { return readFirmMember(json); }
FirmMember FirmMember::fromJson(const JsonView& json) { return readFirmMember(json); }

// Takes the last word, not the second: "ab cd ef" gives "AE", where Firm::initials gives "AC" for
// the same text. A single word "abcd" gives "AB".
QString FirmMember::initials() const
{
    const QStringList parts = words(name);
    if (parts.size() >= 2)
        return (firstChars(parts.front(), 1) + firstChars(parts.back(), 1)).toUpper();
    if (parts.size() == 1)
        return firstChars(parts.front(), 2).toUpper();
    // Reached when the name is empty or blank. If the address is empty too, so is the result.
    return firstChars(email, 2).toUpper();
}

// Looks at the member's own auth_source, by exact case. The firm's link is a separate field,
// tested by Firm::isLinkedToBrevalund, and neither implies the other.
bool FirmMember::isBrevalund() const { return authSource == u"brevalund"; }

// ---- Firm ---------------------------------------------------------------------------

namespace {

template <typename V>
Firm readFirm(const V& json)
{
    return json::readRecord("Firm", [&] {
        Firm r;
        r.publicToken = json::textOr(json, "public_token");
        r.name = json::textOr(json, "name");
        r.enterpriseNumber = json::textOrNone(json, "enterprise_number");
        r.vatNumber = json::textOrNone(json, "vat_number");
        // "BE" and "fr" repeat the initialisers in the struct and must stay in step with them.
        r.countryCode = json::textOr(json, "country_code", QStringLiteral("BE"));
        r.locale = json::textOr(json, "locale", QStringLiteral("fr"));
        r.email = json::textOrNone(json, "email");
        r.phone = json::textOrNone(json, "phone");
        r.itaaNumber = json::textOrNone(json, "itaa_number");
        r.itaaStatus = json::textOrNone(json, "itaa_status");
        r.itaaQuality = json::textOrNone(json, "itaa_quality");
        r.address = json::textOrNone(json, "address");
        r.postalCode = json::textOrNone(json, "postal_code");
        r.city = json::textOrNone(json, "city");
        r.website = json::textOrNone(json, "website");
        r.logoUrl = json::nonEmptyTextOrNone(json, "logo_url");
        r.isPartner = json::bool_(json::at(json, "is_partner"));
        r.source = json::textOr(json, "source", QStringLiteral("local"));
        r.syncedAt = json::lenientDate(json, "synced_at");
        r.canManage = json::bool_(json::at(json, "can_manage"));
        // The two lists overlap but are not linked: a member holds short records of its dossiers,
        // and a dossier holds short records of its members. Changing one side in memory leaves the
        // other as it was.
        r.members = json::objectList<FirmMember>(json, "members");
        r.companies = json::objectList<FirmCompany>(json, "companies");
        return r;
    });
}

} // namespace

Firm Firm::fromJson(const Json& json) { return readFirm(json); }
Firm Firm::fromJson(const JsonView& json) { return readFirm(json); }

QString Firm::initials() const
{
    const QStringList parts = words(name);
    // The size test below already copes with no words; this return is what puts "?" in place of an
    // empty text.
    if (parts.isEmpty())
        return QStringLiteral("?");
    QString out;
    // Stops at the second word or at the last one, whichever comes first. A one-word name gives
    // one letter, unlike FirmMember::initials, which then takes two.
    for (qsizetype i = 0; i < parts.size() && i < 2; ++i)
        out += firstChars(parts.at(i), 1);
    return out.toUpper();
}

bool Firm::isLinkedToBrevalund() const { return source == u"brevalund"; }

// An empty optional compares unequal to any text, so a firm without a status gives false and needs
// no separate test.
bool Firm::itaaFound() const { return itaaStatus == QStringLiteral("found"); }

// ---- GeneratedMemberPassword ------------------------------------------------------------

namespace {

template <typename V>
GeneratedMemberPassword readGeneratedMemberPassword(const V& json)
{
    return json::readRecord("GeneratedMemberPassword", [&] {
        GeneratedMemberPassword r;
        r.emailSent = json::bool_(json::at(json, "email_sent"));
        // Stays unset when the answer carries no password; a caller must test it before showing
        // anything.
        r.password = json::textOrNone(json, "password");
        r.expiresAt = textFormDate(json, "expires_at");
        (void)json::textOr(json, "delivery", QStringLiteral("show")); // not kept
        // The member the password was made for must come along; it is read, not kept.
        const auto member = json::at(json, "member");
        // The dereference that follows relies on fail not returning. A member that FirmMember
        // cannot read fails the whole answer, although nothing of it is stored.
        if (!member || !member->is_object())
            json::fail("member", "an object");
        (void)FirmMember::fromJson(*member);
        return r;
    });
}

} // namespace

GeneratedMemberPassword GeneratedMemberPassword::fromJson(const Json& json) { return readGeneratedMemberPassword(json); }
GeneratedMemberPassword GeneratedMemberPassword::fromJson(const JsonView& json) { return readGeneratedMemberPassword(json); }

} // namespace kv
