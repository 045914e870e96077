#pragma once
// The choices of the team's three dialogs, without a widget: the member form (adding or
// editing one member), a member's dossiers with one dossier role, and a dossier's members each
// with a role of its own. Each keeps the user's choice and turns it into what the team screen
// sends; none of them talks to the service.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "models/firm.h"
#include "models/json_read.h"

namespace kv::team {

class MemberForm {
public:
    // Adding when `member` is none.
    MemberForm(const Firm& firm, std::optional<FirmMember> member);

    bool isEdit() const { return m_member.has_value(); }
    // A sibling-product account signs in there: its password is not set here.
    bool brevalundAccount() const { return m_member && m_member->authSource == QStringLiteral("brevalund"); }
    // Admins and managers work on every dossier: no dossier list is asked for.
    bool managerRole() const { return m_role == QStringLiteral("admin") || m_role == QStringLiteral("manager"); }
    bool showsChecklist() const { return !isEdit() && !managerRole() && m_hasDossiers; }
    QString passwordLabelKey() const;

    QString email;
    QString name;
    QString password; // never trimmed
    bool active = true;

    const QString& role() const { return m_role; }
    void setRole(const QString& role) { m_role = role.isEmpty() ? QStringLiteral("encoder") : role; }
    const QStringList& companies() const { return m_companies; }
    bool ticked(const QString& token) const { return m_companies.contains(token); }
    void tick(const QString& token, bool on);

    // Field -> catalogue key of its message; empty when the form may be sent.
    std::map<QString, QString> errors() const;
    // The body the team screen sends, keys in their order.
    Json result() const;

private:
    std::optional<FirmMember> m_member;
    bool m_hasDossiers = false;
    QString m_role;
    QStringList m_companies;
};

// The dossiers of one member, given one dossier role together.
class MemberCompaniesForm {
public:
    explicit MemberCompaniesForm(const FirmMember& member);
    const QString& role() const { return m_role; }
    void setRole(const QString& role) { m_role = role.isEmpty() ? QStringLiteral("encoder") : role; }
    bool ticked(const QString& token) const { return m_selected.contains(token); }
    void tick(const QString& token, bool on);
    const QStringList& tokens() const { return m_selected; }

private:
    QString m_role;
    QStringList m_selected;
};

// The members of one dossier, each with its dossier role, in the dossier's order then in the
// order they were ticked.
class CompanyMembersForm {
public:
    explicit CompanyMembersForm(const FirmCompany& company);
    bool ticked(std::int64_t id) const;
    std::optional<QString> roleOf(std::int64_t id) const;
    // Ticking adds the member as "encoder" at the end; unticking drops it.
    void tick(std::int64_t id, bool on);
    void setRole(std::int64_t id, const QString& role);

    struct Entry {
        std::int64_t userId = 0;
        QString role;
        bool operator==(const Entry&) const = default;
    };
    const std::vector<Entry>& entries() const { return m_roles; }
    Json result() const;

private:
    std::vector<Entry> m_roles;
};

// The members a dossier's dialog lists: those with every dossier (disabled rows) and the others.
struct CompanyMembersRows {
    std::vector<const FirmMember*> fullAccess;
    std::vector<const FirmMember*> assignable;
};
CompanyMembersRows companyMembersRows(const Firm& firm);

} // namespace kv::team
