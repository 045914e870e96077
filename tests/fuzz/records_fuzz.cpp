// libFuzzer driver for the records: every input that parses as JSON is handed to the
// reader of every record (and, for a list, to every reader again per object element).
// A reader may build its record or refuse the answer with RecordReadError; any other
// exception, a crash or a sanitizer report is a fault in the records.
//
// Every reader sees every input, rather than one picked by a leading byte, so that the
// seed corpus can hold the service's answers exactly as the service sends them.
#include <QDateTime>

#include <cstddef>
#include <cstdint>

#include "models/bank.h"
#include "models/bookkeeping.h"
#include "models/card_statement.h"
#include "models/company.h"
#include "models/company_settings.h"
#include "models/company_sheet.h"
#include "models/data_quality.h"
#include "models/document.h"
#include "models/document_import.h"
#include "models/duplicate.h"
#include "models/export_catalogue.h"
#include "models/firm.h"
#include "models/fixed_asset.h"
#include "models/history.h"
#include "models/integration.h"
#include "models/lookup.h"
#include "models/paged_result.h"
#include "models/peppol.h"
#include "models/recurring_entry.h"
#include "models/report.h"
#include "models/third_party.h"
#include "models/third_party_ledger.h"
#include "models/vat.h"

using namespace kv;

namespace {

using Reader = void (*)(const Json&);

template <typename R>
void read(const Json& j)
{
    (void)R::fromJson(j);
}
template <typename R>
void readList(const Json& j)
{
    (void)R::listFromJson(j);
}
template <typename R>
void readPage(const Json& j)
{
    (void)PagedResult<R>::fromJson(j);
}

void readRecurringEntry(const Json& j)
{
    static const QDateTime now(QDate(2024, 12, 1), QTime(12, 0), Qt::UTC);
    (void)RecurringEntry::fromJson(j, now);
}
void readThirdPartyWarning(const Json& j) { (void)ThirdPartyWarning::fromJsonOrNull(j); }
void readIntegrationSyncSummary(const Json& j) { (void)IntegrationSyncSummary::fromJson(&j); }

const Reader kReaders[] = {
    // company, firm
    read<Period>,
    read<FiscalYear>,
    readList<CompanyNace>,
    read<Company>,
    read<CountryPack>,
    read<FirmRef>,
    read<CurrentUser>,
    read<FirmCompanyMember>,
    read<FirmCompany>,
    read<FirmMemberCompany>,
    read<FirmMember>,
    read<Firm>,
    read<GeneratedMemberPassword>,
    // lookup, company sheet, company settings
    read<LegalForm>,
    read<NaceCode>,
    read<LookupCapabilities>,
    read<CompanyLookupHit>,
    read<CompanyLookupResult>,
    read<QuickVerifyResult>,
    read<StreetHit>,
    read<CityHit>,
    read<VatCheckResult>,
    read<SheetMap>,
    read<SheetResponse>,
    read<CompanySheetAddress>,
    read<CompanySheetContacts>,
    read<CompanySheetNace>,
    read<CompanySheetEstablishment>,
    read<CompanySheet>,
    read<CompanySettings>,
    // integrations
    readIntegrationSyncSummary,
    read<IntegrationConsent>,
    read<IntegrationConnection>,
    read<IntegrationConfigOption>,
    read<IntegrationConfigField>,
    read<Integration>,
    read<IntegrationRun>,
    read<IntegrationSyncResult>,
    read<IntegrationTestResult>,
    read<SyncResult>,
    // documents, imports, duplicates
    read<ImportedDocumentLine>,
    read<DocumentFile>,
    read<DocumentLink>,
    read<AccountantSend>,
    read<AccountingSoftwareRef>,
    readThirdPartyWarning,
    read<ImportedDocument>,
    readPage<ImportedDocument>,
    read<SkippedDocument>,
    read<BookAllResult>,
    read<ExtractedCounterparty>,
    read<ExtractedLine>,
    read<ExtractedVatBreakdown>,
    read<ExtractedTotals>,
    read<ExtractedDocument>,
    read<DocumentImport>,
    readPage<DocumentImport>,
    read<DocumentImportBatch>,
    read<ImportEngine>,
    read<ImportBrevalundResult>,
    read<ImportValidationResult>,
    read<DuplicateCounterparty>,
    read<DuplicateCandidate>,
    readList<DuplicateCandidate>,
    read<MergeOption>,
    readList<MergeOption>,
    read<DuplicatesResponse>,
    read<MergeResult>,
    // bookkeeping, recurring entries
    read<VatCode>,
    read<Account>,
    read<AccountRef>,
    read<Journal>,
    read<EntryRef>,
    read<EntryLine>,
    read<EntryDocument>,
    read<JournalEntry>,
    readPage<JournalEntry>,
    read<DocumentSeries>,
    read<JournalRule>,
    read<RecurringLine>,
    readRecurringEntry,
    read<GenerateResult>,
    // bank, card statements
    read<MatchedEntryRef>,
    read<LinkedDocumentRef>,
    read<BankTransactionLink>,
    read<BankTransaction>,
    readPage<BankTransaction>,
    read<SkippedBankTransaction>,
    read<BookMatchedResult>,
    read<CodaFile>,
    readPage<CodaFile>,
    read<CardStatementCard>,
    read<CardStatementLineDocument>,
    read<CardStatementLineSupporting>,
    read<CardStatementBankTransaction>,
    read<CardStatementLine>,
    readList<CardStatementLine>,
    read<CardStatement>,
    readList<CardStatement>,
    read<CardStatementsResult>,
    // VAT, Peppol
    read<VatDeclaration>,
    read<VatPreview>,
    read<VatPeriodCard>,
    read<VatYear>,
    read<VatGridMovement>,
    read<VatGridDetail>,
    read<ClientListingRow>,
    read<ClientListing>,
    read<PeppolIdentity>,
    read<PeppolAccount>,
    read<PeppolTransport>,
    read<PeppolAccessPoint>,
    read<PeppolDocumentType>,
    read<PeppolStatus>,
    read<PeppolApiLog>,
    read<PeppolLookupResult>,
    read<PeppolCheckItem>,
    read<PeppolCheckAllResult>,
    // exports, data quality
    read<ExportParam>,
    read<ExportDefinition>,
    read<ExportCatalog>,
    read<QualityCheck>,
    read<QualityReport>,
    read<DuplicatePair>,
    // third parties and their ledger
    read<ThirdParty>,
    read<ThirdPartyBalance>,
    readList<ThirdPartyCategory>,
    read<ThirdPartyActivitySummary>,
    read<ThirdPartyStatusCheck>,
    read<ThirdPartyActivityHistory>,
    read<ThirdPartyActivityCheckResult>,
    read<ThirdPartyEntryLine>,
    read<ThirdPartyEntries>,
    read<LetterResult>,
    read<AgedBalanceRow>,
    read<AgedBalance>,
    read<ThirdPartyTotals>,
    read<PeriodBucket>,
    readList<PeriodBucket>,
    // reports, fixed assets
    read<TrialBalanceLine>,
    read<TrialBalance>,
    read<StatementLine>,
    read<FinancialStatements>,
    read<PeriodBalanceRow>,
    read<PeriodBalance>,
    read<NumberingGap>,
    read<PeriodMismatch>,
    read<ConsistencyReport>,
    read<YearEndResult>,
    read<DepreciationLine>,
    read<FixedAsset>,
    read<DisposalResult>,
    read<PeriodBookingResult>,
    // history, trash, activity
    read<HistoryChange>,
    read<HistoryRevision>,
    read<HistoryPage>,
    read<HistoryUser>,
    read<TrashItem>,
    read<TrashList>,
    read<ActivityItem>,
};

void readAll(const Json& value)
{
    for (Reader reader : kReaders) {
        try {
            reader(value);
        } catch (const RecordReadError&) {
            // The one refusal a reader may give.
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Json value = Json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded())
        return 0;
    readAll(value);
    // List answers: the service's bare arrays of records.
    if (value.is_array())
        for (const Json& element : value)
            if (element.is_object())
                readAll(element);
    return 0;
}
