/*
 * Turns a firm, its members and the running action into plain display values: labels, tones, chips
 * and per-row switches. The functions keep no state of their own; the busy marker is passed in by
 * the caller. Colours take two steps, a seed to an index and the index to a shade, and roles
 * likewise go through a TeamTone before becoming a Tone.
 */
#include "features/firm_admin/logic/team_rules.h"

#include "l10n/strings.h"

namespace kv::team {

using namespace Qt::StringLiterals;

int entranceDelayMs(int index, int rowsFirstShown)
{
    // With five rows first shown, rows 0 to 4 wait 0, 20, 40, 60 and 80 ms; row 5 and a negative
    // index wait 0.
    if (index < 0 || index >= rowsFirstShown)
        return 0;
    return index * kEntranceStepMs;
}

QString countLabel(qsizetype n, const QString& oneKey, const QString& manyKey)
{
    if (n == 1)
        return Strings::of(oneKey);
    return Strings::of(manyKey, {{u"n"_s, QString::number(n)}});
}

Tone toneOf(TeamTone tone)
{
    // There is no default label, so a compiler can warn when a new tone is not handled here.
    switch (tone) {
    case TeamTone::violet:
        return Tone::violet;
    case TeamTone::sky:
        return Tone::blue;
    case TeamTone::green:
        return Tone::green;
    case TeamTone::amber:
        return Tone::amber;
    case TeamTone::red:
        return Tone::red;
    case TeamTone::slate:
        break;
    }
    return Tone::slate;
}

const QStringList& firmRoles()
{
    // Built once on the first call and kept until the program ends, so the returned reference
    // stays valid.
    static const QStringList roles = {u"admin"_s, u"manager"_s, u"encoder"_s, u"reviewer"_s};
    return roles;
}

const QStringList& dossierRoles()
{
    static const QStringList roles = {u"manager"_s, u"encoder"_s, u"reviewer"_s};
    return roles;
}

RoleLook roleLook(const QString& role)
{
    const QString key = u"team.role."_s + role;
    if (role == u"admin"_s)
        return {key, u"shield"_s, TeamTone::violet};
    if (role == u"manager"_s)
        return {key, u"manage_accounts"_s, TeamTone::sky};
    if (role == u"reviewer"_s)
        return {key, u"fact_check"_s, TeamTone::amber};
    return {key, u"edit_note"_s, TeamTone::green};
}

int avatarIndex(const QString& seed)
{
    // Trimming and lower-casing give "Anna " and "anna" the same colour.
    const QString text = seed.trimmed().toLower();
    std::uint32_t h = 2166136261u;
    for (const QChar c : text) {
        h ^= std::uint32_t(c.unicode());
        h *= 16777619u;
    }
    // The upper half is mixed into the lower before the remainder is taken, and unsigned
    // arithmetic keeps the result in 0 to 7. An empty seed gives 1.
    return int((h ^ (h >> 16)) % 8u);
}

AvatarShade avatarShade(int index)
{
    // The mask brings any index into range: 8 becomes 0 and -1 becomes 7. Exactly one of tone and
    // hue is set in each result.
    switch (index & 7) {
    case 0:
        return {Tone::violet, {}};
    case 1:
        return {Tone::blue, {}};
    case 2:
        return {Tone::teal, {}};
    case 3:
        return {Tone::amber, {}};
    case 4:
        return {{}, Hue::pink};
    case 5:
        return {{}, Hue::indigo};
    case 6:
        return {Tone::green, {}};
    default:
        return {{}, Hue::signal};
    }
}

QString memberSeed(const FirmMember& member) { return member.name.trimmed().isEmpty() ? member.email : member.name; }

QString firmSeed(const Firm& firm) { return firm.name.isEmpty() ? firm.publicToken : firm.name; }

QString digitsOf(const QString& text)
{
    QString out;
    // Only ASCII digits count, so "BE 0123.456.789" gives "0123456789".
    for (const QChar c : text)
        if (c >= u'0' && c <= u'9')
            out.append(c);
    return out;
}

std::vector<FirmDetail> firmDetails(const Firm& firm)
{
    std::vector<FirmDetail> out;
    const QString enterprise = firm.enterpriseNumber.value_or(QString()).trimmed();
    const QString vat = firm.vatNumber.value_or(QString()).trimmed();
    const bool showEnterprise = !enterprise.isEmpty();
    // A VAT number with the same digits as the enterprise number is not repeated: "BE
    // 0123.456.789" is dropped beside "0123.456.789".
    const bool showVat = !vat.isEmpty() && digitsOf(vat) != digitsOf(firm.enterpriseNumber.value_or(QString()));
    if (showEnterprise)
        out.push_back({FirmDetail::Kind::enterpriseNumber, u"team.enterprise_number"_s, *firm.enterpriseNumber});
    if (showVat)
        out.push_back({FirmDetail::Kind::vatNumber, u"team.vat_number"_s, *firm.vatNumber});
    if (firm.email)
        out.push_back({FirmDetail::Kind::email, u"team.email"_s, *firm.email});
    // The country stands in when neither number is shown; an e-mail alone does not replace it.
    if (!showEnterprise && !showVat)
        out.push_back({FirmDetail::Kind::country, u"team.country"_s, firm.countryCode.toUpper()});
    return out;
}

MemberRowRules memberRowRules(const Firm& firm, const FirmMember& member, const BusyMarker& busy)
{
    MemberRowRules r;
    const bool manage = firm.canManage;
    // With member 7 busy, row 7 shows the spinner and loses its switch, key and assign button. Row
    // 8 keeps those, but its role menu is disabled, as any marker disables it.
    const bool thisRow = busy == BusyMarker::member(member.id);
    r.roleMenu = manage;
    r.roleMenuEnabled = manage && busy.isNone();
    r.activationSwitch = manage && !thisRow;
    r.actions = manage;
    r.spinner = manage && thisRow;
    const bool refused = !member.passwordResetAllowed && member.passwordResetReason.has_value();
    // Without permission to reset and without a reason, there is nothing to explain and the key is
    // not offered.
    r.keyButton = manage && !thisRow && (member.passwordResetAllowed || member.passwordResetReason.has_value());
    r.keyRefused = refused;
    if (refused)
        r.reasonKey = u"mpw.reason."_s + *member.passwordResetReason;
    r.assignButton = manage && !thisRow && !member.allCompanies;
    // The expired flag counts only when an expiry date is present.
    if (member.tempPasswordExpiresAt)
        r.tempPassword = member.tempPasswordExpired ? TempPasswordBadge::expired : TempPasswordBadge::pending;
    const bool brevalund = member.authSource == u"brevalund"_s;
    r.sourceKey = u"team.source."_s + (brevalund ? u"brevalund"_s : u"local"_s);
    r.sourceTone = brevalund ? TeamTone::sky : TeamTone::slate;
    return r;
}

std::vector<Chip> memberChips(const FirmMember& member)
{
    if (member.allCompanies)
        return {{Strings::of(u"team.all_companies"_s), true}};
    std::vector<Chip> out;
    for (const FirmMemberCompany& c : member.companies)
        out.push_back({c.name + u" · "_s + Strings::of(u"team.company_role."_s + c.role), false});
    return out;
}

std::vector<Chip> dossierChips(const Firm& firm, const FirmCompany& company)
{
    std::vector<Chip> out;
    const QString fullAccess = Strings::of(u"team.full_access"_s);
    // Inactive members with full access are left out here, whereas inactive entries of the dossier
    // itself stay, muted.
    for (const FirmMember& m : firm.members)
        if (m.allCompanies && m.isActive)
            out.push_back({m.name + u" · "_s + fullAccess, false});
    for (const FirmCompanyMember& m : company.members)
        out.push_back({m.name + u" · "_s + Strings::of(u"team.company_role."_s + m.role), m.isActive});
    return out;
}

// With no status the comparison is false, so such a failure is told in a snack.
ErrorShown errorShownFor(std::optional<int> status) { return status == 422 ? ErrorShown::dialog : ErrorShown::snack; }

} // namespace kv::team
