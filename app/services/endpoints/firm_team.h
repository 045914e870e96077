#pragma once
// The accounting firm's own administration: its profile and synchronisation with the sibling
// product, its team (members, firm roles, dossier access, one-time passwords), the members of
// one dossier, and the prospects ("leads") the sibling product hands over.
#include <QString>
#include <QStringList>

#include <vector>

#include "models/dossier_token.h"
#include "models/firm.h"
#include "services/api_group.h"

namespace kv {

class ApiClientFirmTeam : ApiGroup {
public:
    struct AddedMember {
        bool created = false; // a new account was made (201); false: an existing one was attached
        FirmMember member;
    };

    struct CompanyMember {
        std::int64_t userId = 0;
        QString role; // "manager", "encoder", "reviewer"
    };

    QCoro::Task<Firm> updateFirm(QString firm, Json fields);
    // Fails with code "sync_in_progress" (status 202) when the service merged the request
    // into a synchronisation that is already running.
    QCoro::Task<Firm> syncFirm(QString firm);
    QCoro::Task<AddedMember> addFirmMember(QString firm, Json fields);
    QCoro::Task<FirmMember> updateFirmMember(QString firm, std::int64_t memberId, Json fields);
    QCoro::Task<void> removeFirmMember(QString firm, std::int64_t memberId);
    // delivery: "email" (the service mails it) or "show" (the service returns it once).
    QCoro::Task<GeneratedMemberPassword> generateFirmMemberPassword(QString firm, std::int64_t memberId,
                                                                    QString delivery);
    QCoro::Task<FirmMember> setFirmMemberCompanies(QString firm, std::int64_t memberId, QStringList companyTokens,
                                                   QString role);
    QCoro::Task<Firm> setFirmCompanyMembers(QString firm, DossierToken company, std::vector<CompanyMember> members);
    // The answer object; its "found" tells whether the code is known.
    QCoro::Task<Json> brevalundLead(QString firm, QString code);
    // The answer object, or the service's refusal object when the refusal carries a "status"
    // ("linked", "invited", "email_required", "email_in_use", "phone_in_use", ...): the claim
    // dialog needs it, so such a refusal is a result, not a failure.
    QCoro::Task<Json> claimBrevalundLead(QString firm, QString code, QString email);

    // A synchronisation answer {"coalesced": "in_progress"} becomes the sync-in-progress failure.
    static void throwIfSyncInProgress(const Json& body);
    static void throwIfSyncInProgress(const JsonView& body);

private:
    // Made by the client only: it owns one of each group.
    friend class ApiClient;
    explicit ApiClientFirmTeam(ApiClient& api) : ApiGroup(api) {}
};

} // namespace kv
