#pragma once
// A dossier's books on the service: journal entries, journals and their assignment rules,
// document numbering series, accounts, VAT codes, recurring entry models, and the writes
// outside the document flow (depreciation bookings, invoice entries, closing a fiscal year,
// locking a period). Every call goes through the offline hook like any ordinary request.
#include <QDate>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "models/dossier_token.h"
#include "models/bookkeeping.h"
#include "models/company.h"
#include "models/fixed_asset.h"
#include "models/recurring_entry.h"
#include "services/api_group.h"
#include "util/clock.h"
#include "util/decimal.h"

namespace kv {

// The optional filters of one page of the entry register.
struct EntryFilter {
    std::optional<QString> account{};
    std::optional<Decimal> amountMax{};
    std::optional<Decimal> amountMin{};
    std::optional<QDate> from{};
    std::optional<std::int64_t> journalId{};
    int page = 1;
    std::optional<std::int64_t> thirdPartyId{};
    std::optional<QDate> to{};
};

class ApiClientBookkeeping : ApiGroup {
public:
    // One page of 100 entries; the register asks for the next page itself.
    QCoro::Task<std::vector<JournalEntry>> entries(DossierToken company, bool ascending, std::int64_t fiscalYearId,
                                                   std::optional<QString> sort, EntryFilter filter = {});
    QCoro::Task<JournalEntry> entry(DossierToken company, std::int64_t entryId);
    // The reversing entry.
    QCoro::Task<JournalEntry> reverseEntry(DossierToken company, std::int64_t entryId);
    QCoro::Task<JournalEntry> recordEntry(DossierToken company, Json fields);
    QCoro::Task<std::vector<Journal>> journals(DossierToken company);
    QCoro::Task<Journal> createJournal(DossierToken company, Json fields);
    QCoro::Task<Journal> updateJournal(DossierToken company, std::int64_t journalId, Json fields);
    QCoro::Task<void> deleteJournal(DossierToken company, std::int64_t journalId);
    QCoro::Task<std::vector<JournalRule>> journalRules(DossierToken company);
    QCoro::Task<std::vector<DocumentSeries>> documentSeries(DossierToken company);
    // Only the accounts that can be posted to.
    QCoro::Task<std::vector<Account>> accounts(DossierToken company);
    QCoro::Task<std::vector<VatCode>> vatCodes(DossierToken company);
    // A template sent without a next date takes `now` (the present when none is given).
    QCoro::Task<std::vector<RecurringEntry>> recurringEntries(DossierToken company, Now now = {});

    // ---- writes --------------------------------------------------------------------------
    QCoro::Task<FixedAsset> bookDepreciation(DossierToken company, std::int64_t assetId, std::int64_t fiscalYearId);
    QCoro::Task<PeriodBookingResult> bookDepreciationPeriod(DossierToken company, std::int64_t fiscalYearId,
                                                            std::int64_t periodNumber);
    QCoro::Task<JournalRule> updateJournalRule(DossierToken company, std::int64_t ruleId, Json fields);
    QCoro::Task<void> deleteJournalRule(DossierToken company, std::int64_t ruleId);
    QCoro::Task<JournalEntry> recordInvoice(DossierToken company, Json invoice);
    QCoro::Task<RecurringEntry> updateRecurringEntry(DossierToken company, std::int64_t templateId, Json fields);
    QCoro::Task<void> deleteRecurringEntry(DossierToken company, std::int64_t templateId);
    // Every due model, or only the given one.
    QCoro::Task<GenerateResult> generateRecurringEntries(DossierToken company,
                                                         std::optional<std::int64_t> templateId = std::nullopt);
    QCoro::Task<FiscalYear> closeFiscalYear(DossierToken company, std::int64_t fiscalYearId, bool reopen = false);
    // The period is named by its id, not its number.
    QCoro::Task<Period> updatePeriod(DossierToken company, std::int64_t fiscalYearId, std::int64_t periodId, bool locked);

    static Json entriesQuery(bool ascending, std::int64_t fiscalYearId, const std::optional<QString>& sort,
                             const EntryFilter& filter);

private:
    // Made by the client only: it owns one of each group.
    friend class ApiClient;
    explicit ApiClientBookkeeping(ApiClient& api) : ApiGroup(api) {}
};

} // namespace kv
