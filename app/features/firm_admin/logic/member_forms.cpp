/*
 * Holds the user's choices in the team dialogs and turns them into what is sent. The forms are
 * filled from a firm, member or dossier, changed through tick() and setRole(), then read back
 * through result() or the getters. An empty role becomes "encoder" in every form, and ticking
 * keeps each token or id at most once.
 */
#include "features/firm_admin/logic/member_forms.h"

#include <QRegularExpression>

#include <algorithm>

namespace kv::team {

using namespace Qt::StringLiterals;
using namespace kv::json;

// The body reads m_member, since the parameter has been moved from.
MemberForm::MemberForm(const Firm& firm, std::optional<FirmMember> member)
    : m_member(std::move(member)), m_hasDossiers(!firm.companies.empty())
{
    if (m_member) {
        email = m_member->email;
        name = m_member->name;
        active = m_member->isActive;
        setRole(m_member->role);
    } else {
        setRole(u"encoder"_s);
    }
}

QString MemberForm::passwordLabelKey() const
{
    // This test comes first because such an account also counts as an edit and would otherwise get
    // the "new password" label.
    if (brevalundAccount())
        return u"team.password_brevalund"_s;
    return isEdit() ? u"team.password_new"_s : u"team.password"_s;
}

void MemberForm::tick(const QString& token, bool on)
{
    // Removing first prevents duplicates; ticking a ticked token moves it to the end.
    m_companies.removeAll(token);
    if (on)
        m_companies.append(token);
}

std::map<QString, QString> MemberForm::errors() const
{
    std::map<QString, QString> out;
    if (!isEdit()) {
        static const QRegularExpression mail(u"^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"_s);
        if (!mail.match(email.trimmed()).hasMatch())
            out[u"email"_s] = u"team.email_invalid"_s;
        if (name.trimmed().isEmpty())
            out[u"name"_s] = u"common.required"_s;
    }
    // An empty password passes because result() then leaves it out; seven characters fail, eight
    // pass.
    if (!brevalundAccount() && !password.isEmpty() && password.size() < 8)
        out[u"password"_s] = u"team.password_short"_s;
    return out;
}

Json MemberForm::result() const
{
    Json body = Json::object();
    const bool sendsPassword = !password.isEmpty() && !brevalundAccount();
    if (!isEdit()) {
        body["email"] = toUtf8(email.trimmed());
        body["name"] = toUtf8(name.trimmed());
        body["role"] = toUtf8(m_role);
        if (sendsPassword)
            body["password"] = toUtf8(password);
        // An encoder with nothing ticked still sends an empty array; for admins and managers the
        // key is absent.
        if (!managerRole()) {
            Json tokens = Json::array();
            for (const QString& t : m_companies)
                tokens.push_back(toUtf8(t));
            body["company_tokens"] = std::move(tokens);
        }
        return body;
    }
    body["name"] = toUtf8(name.trimmed());
    body["role"] = toUtf8(m_role);
    body["is_active"] = active;
    if (sendsPassword)
        body["password"] = toUtf8(password);
    return body;
}

MemberCompaniesForm::MemberCompaniesForm(const FirmMember& member)
{
    for (const FirmMemberCompany& c : member.companies)
        if (!m_selected.contains(c.publicToken))
            m_selected.append(c.publicToken);
    // The first dossier's role stands for all: manager then reviewer opens as manager.
    setRole(member.companies.empty() ? QString() : member.companies.front().role);
}

void MemberCompaniesForm::tick(const QString& token, bool on)
{
    m_selected.removeAll(token);
    if (on)
        m_selected.append(token);
}

CompanyMembersForm::CompanyMembersForm(const FirmCompany& company)
{
    // On a repeated id the first entry wins, so roleOf() has one answer per member.
    for (const FirmCompanyMember& m : company.members)
        if (!ticked(m.id))
            m_roles.push_back({m.id, m.role});
}

bool CompanyMembersForm::ticked(std::int64_t id) const
{
    return std::any_of(m_roles.begin(), m_roles.end(), [id](const Entry& e) { return e.userId == id; });
}

std::optional<QString> CompanyMembersForm::roleOf(std::int64_t id) const
{
    for (const Entry& e : m_roles)
        if (e.userId == id)
            return e.role;
    return std::nullopt;
}

void CompanyMembersForm::tick(std::int64_t id, bool on)
{
    // Ticking a member again erases the old entry, so a chosen "reviewer" returns to "encoder".
    std::erase_if(m_roles, [id](const Entry& e) { return e.userId == id; });
    if (on)
        m_roles.push_back({id, u"encoder"_s});
}

void CompanyMembersForm::setRole(std::int64_t id, const QString& role)
{
    for (Entry& e : m_roles)
        if (e.userId == id)
            e.role = role.isEmpty() ? u"encoder"_s : role;
}

Json CompanyMembersForm::result() const
{
    Json list = Json::array();
    for (const Entry& e : m_roles)
        list.push_back(Json{{"user_id", e.userId}, {"role", toUtf8(e.role)}});
    return list;
}

CompanyMembersRows companyMembersRows(const Firm& firm)
{
    CompanyMembersRows rows;
    // The rows point into firm.members, so they hold only while that list lives unchanged.
    for (const FirmMember& m : firm.members)
        (m.allCompanies ? rows.fullAccess : rows.assignable).push_back(&m);
    return rows;
}

} // namespace kv::team
