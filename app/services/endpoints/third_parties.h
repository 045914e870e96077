#pragma once
// A dossier's customers and suppliers: lists, one party, categories and logos, balances and
// aged balances, the register activity check and its history, the party's ledger lines
// (reminders, lettering by hand or automatically, totals per period), and the writes: saving
// and deleting a party, its register sheet, the Peppol recheck of stale parties, and
// renaming or deleting a category (categories are named, not numbered).
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "models/dossier_token.h"
#include "models/lookup.h"
#include "models/peppol.h"
#include "models/third_party.h"
#include "models/third_party_ledger.h"
#include "services/api_group.h"

namespace kv {

// The filters of the party list; an empty text that is given is sent.
struct ThirdPartyQuery {
    std::optional<QString> type{}; // "customer" or "supplier"
    std::optional<QString> q{};
};

class ApiClientThirdParties : ApiGroup {
public:
    QCoro::Task<std::vector<ThirdParty>> thirdParties(DossierToken company, ThirdPartyQuery query = {});
    QCoro::Task<ThirdParty> thirdParty(DossierToken company, std::int64_t id);
    QCoro::Task<std::vector<ThirdPartyCategory>> thirdPartyCategories(DossierToken company);
    // Rows with "id", "name" and "url", as sent.
    QCoro::Task<std::vector<Json>> thirdPartyLogos(DossierToken company);
    // Tests the party again in the company register and VIES; the party as updated.
    QCoro::Task<ThirdParty> checkThirdPartyActivity(DossierToken company, std::int64_t id);
    QCoro::Task<ThirdPartyActivityHistory> thirdPartyActivityHistory(DossierToken company, std::int64_t id);
    QCoro::Task<std::vector<ThirdPartyBalance>> thirdPartyBalance(DossierToken company, QString type);
    QCoro::Task<AgedBalance> agedBalance(DossierToken company, QString type, std::optional<QDate> to = std::nullopt);
    // `lettered`: "all", "no" (open lines) or "yes"; no fiscal year means every year.
    QCoro::Task<ThirdPartyEntries> thirdPartyEntries(DossierToken company, std::int64_t id,
                                                     std::optional<std::int64_t> fiscalYearId, QString lettered);
    QCoro::Task<ThirdPartyEntryLine> remindLine(DossierToken company, std::int64_t id, std::int64_t lineId);
    QCoro::Task<LetterResult> letterLines(DossierToken company, std::int64_t id, std::vector<std::int64_t> lineIds);
    QCoro::Task<LetterResult> unletterLines(DossierToken company, std::int64_t id, std::vector<std::int64_t> lineIds);
    QCoro::Task<LetterResult> letterAuto(DossierToken company, std::int64_t id);
    // `mode`: "balance", "debit" or "credit".
    QCoro::Task<ThirdPartyTotals> thirdPartyTotals(DossierToken company, std::int64_t id, std::int64_t fiscalYearId,
                                                   QString mode);

    // ---- writes ---------------------------------------------------------------------------
    QCoro::Task<SheetResponse> thirdPartySheet(DossierToken company, std::int64_t id);
    // Replaces the party's fields with the register's; `identifier` is the enterprise number,
    // else the VAT number.
    QCoro::Task<ThirdParty> applyThirdPartySheet(DossierToken company, std::int64_t id, QString identifier,
                                                 bool refresh = false);
    QCoro::Task<ThirdParty> updateThirdParty(DossierToken company, std::int64_t id, Json fields);
    QCoro::Task<void> deleteThirdParty(DossierToken company, std::int64_t id);
    // One batch of at most 8 stale parties; the caller repeats while "remaining" is not 0.
    QCoro::Task<PeppolCheckAllResult> thirdPartiesPeppolCheckAll(DossierToken company);
    QCoro::Task<std::vector<ThirdPartyCategory>> renameThirdPartyCategory(DossierToken company, QString from, QString to);
    QCoro::Task<std::vector<ThirdPartyCategory>> deleteThirdPartyCategory(DossierToken company, QString name);

    // The party of an activity-check answer: its "third_party", else its "data" object, else
    // the answer itself (the empty object when the answer is not one).
    static ThirdParty checkedParty(const Json& answer);
    static ThirdParty checkedParty(const JsonView& answer);

private:
    // Made by the client only: it owns one of each group.
    friend class ApiClient;
    explicit ApiClientThirdParties(ApiClient& api) : ApiGroup(api) {}
};

} // namespace kv
