#pragma once
// The seeded data by name, for tests: what a dossier's books hold ("the open fiscal year",
// "the first supplier", "the pending purchase") and the few changes tests make to the data
// ("this user must change his password"), so that a test reads and changes what it needs
// without knowing the tables. Facts are read live, at the moment they are asked for.
//
//     const auto books = service.data().books(service.seed().dossiers.at(0).publicToken);
//     client.entries(books.openYear);
//     service.data().requirePasswordChange(service.seed().admin.email);
//
// An id a dossier does not have reads 0, which no record has.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace kvts {

class DataStore;

struct DossierBooks {
    std::int64_t companyId = 0;
    std::string token; // public token
    std::string code;  // the dossier's short code ("seed-<code>" names its seeded batch)
    std::string enterpriseNumber;
    // "/v1/companies/<token>", the prefix of the dossier's routes.
    std::string path() const { return "/v1/companies/" + token; }

    // ---- fiscal years ----
    std::int64_t openYear = 0;
    std::int64_t closedYear = 0;
    std::int64_t latestYear = 0;         // the one that starts last
    std::int64_t openYearLastPeriod = 0; // the open year's twelfth period

    // ---- journals, the first of each type ----
    std::int64_t financialJournal = 0;
    std::int64_t purchaseJournal = 0;
    std::int64_t saleJournal = 0; // the lowest id of its type
    std::int64_t purchaseCreditNoteJournal = 0;
    std::int64_t saleCreditNoteJournal = 0;
    std::int64_t miscJournal = 0;

    // ---- chart of accounts, the first of a number prefix ----
    std::int64_t bankAccount = 0;          // 55
    std::int64_t payableAccount = 0;       // 44
    std::int64_t expenseAccount = 0;       // 61
    std::int64_t chargeAccount = 0;        // 6
    std::int64_t highestChargeAccount = 0; // 6, the highest number
    std::int64_t purchaseVatCode = 0;      // "A21"
    // Every VAT code by its code: "V0" "V6" "V12" "V21" "A0" "A6" "A12" "A21" in a Belgian
    // dossier, "V20" "V10" "V5.5" "V2.1" "A20" "A10" "A5.5" "A2.1" in the French one.
    std::map<std::string, std::int64_t> vatCodes;
    // A heading account ("60") that the postable list leaves out; in the first Belgian and the
    // first French dossier only, like the two suppliers below.
    std::int64_t headingAccount = 0;

    // ---- third parties ----
    std::int64_t firstThirdParty = 0;
    std::int64_t firstCustomer = 0;
    std::int64_t firstSupplier = 0;
    std::int64_t lastSupplier = 0; // of the books' own suppliers (not the two below)
    // "Constructions Lambert SRL" (BE), under the 30bis retention obligation (social 35 %,
    // fiscal 15 %), and "Schmidt Bürotechnik GmbH" (DE, VAT DE811234567) with the same status.
    std::int64_t retainedSupplier = 0;
    std::int64_t foreignSupplier = 0;
    std::int64_t firstSupplierDue = 0; // cents of the first supplier's open purchase

    // ---- journal entries ----
    std::int64_t firstEntry = 0; // the lowest id
    std::int64_t firstEntryYear = 0;
    std::int64_t firstEntryJournal = 0;
    std::int64_t saleEntry = 0; // one in a sales journal
    std::int64_t miscEntry = 0; // one in a miscellaneous journal

    // ---- documents ----
    std::vector<std::int64_t> documents; // in id order
    std::int64_t pendingPurchase = 0;    // a purchase document still to book
    std::string pendingPurchaseNumber;
    std::int64_t pendingPurchaseSupplier = 0;
    std::int64_t pendingPurchaseLine = 0;
    std::int64_t creditNote = 0;

    // ---- kept records of the document flows, in id order ----
    std::vector<std::int64_t> documentImports; // the analysed one, then the failed one
    std::vector<std::int64_t> bankTransactions;
    std::vector<std::int64_t> codaFiles;
    std::vector<std::int64_t> cardStatements;
    std::vector<std::string> draftKeys;
};

// A dossier's entries register laid out for its tests: two fiscal years of their own (2021
// closed, 2022 open with its first quarter locked) holding the given numbers of entries, and
// the particular rows the register draws apart.
struct EntriesRegisterSeed {
    std::int64_t openYear = 0;   // 2022
    std::int64_t closedYear = 0; // 2021
    std::int64_t reversed = 0;   // reversed by `reversal`
    std::int64_t reversal = 0;
    std::int64_t pending = 0;               // waiting for synchronisation
    std::int64_t unbalancedCent = 0;        // debits 0.01 above the credits
    std::int64_t unbalancedFraction = 0;    // debits 0.004 above the credits
    std::int64_t locked = 0;                // dated in the locked first quarter
    std::int64_t outOfYear = 0;             // booked in 2022, dated in 2023
    std::vector<std::int64_t> withDocument; // entries whose document has a PDF and an XML
    std::vector<std::int64_t> documents;    // those documents, same order
};

class SeedData {
public:
    explicit SeedData(DataStore& store) : m_store(store) {}

    DossierBooks books(const std::string& dossierToken);
    // The user's compliance notifications, in id order.
    std::vector<std::int64_t> complianceNotificationIds(std::int64_t userId);
    // How many accounts sign in with that e-mail address.
    std::int64_t accountsWithEmail(std::string_view email);

    // ---- changes ----
    void requirePasswordChange(std::string_view email);
    // The account's second factor becomes a text message to `phone` instead of the authenticator.
    void useTextMessages(std::string_view email, std::string_view phone);
    // Where the dossier comes from ("manual", "brevalund", ...).
    void setDossierSource(const std::string& dossierToken, std::string_view source);
    void reopenFiscalYear(std::int64_t fiscalYearId);
    // How the register answers for the dossier's sheet: "full" or "vies" (the number's validity
    // alone), with `establishments` establishments.
    void setSheetShape(const std::string& dossierToken, std::string_view shape, long long establishments = 2);
    // The dossier's settings document, replaced whole.
    void setCompanySettings(const std::string& dossierToken, const nlohmann::ordered_json& settings);
    // Lays out the entries register (see EntriesRegisterSeed); `lines` lines per plain entry.
    // The particular rows count among the open year's entries.
    EntriesRegisterSeed seedEntriesRegister(const std::string& dossierToken, int openYearEntries = 250,
                                            int closedYearEntries = 100, int lines = 2);
    // Three findings of the open year's consistency check, as a year nobody tidied shows them:
    // a sales invoice numbered one past a missing number, a rent entry of January 2026 booked
    // in the 2025 year, and a purchase of 2 April booked in period 03.
    void seedYearEndFindings(const std::string& dossierToken);
    // A closed 2023 year holding one entry whose lines give the trial balance of the dossier's
    // chart the figures of a worked case: French lines (banks 512, cash 53, customers 411,
    // suppliers 401, VAT 445) for a French or a Belgian dossier, Luxembourg ones (customers 4011
    // beside a 4012 account, banks 513 and 516, suppliers 4411, VAT 4216 and 4614) for a
    // Luxembourg dossier. Accounts the chart lacks are added. Gives the year's id.
    std::int64_t seedTrialBalanceCase(const std::string& dossierToken);
    // Books a bank payment of what the first supplier is owed (entry number 50 of the open
    // year's financial journal, 21 March 2025), so that his purchase is settled. Gives the entry.
    std::int64_t payFirstSupplier(const std::string& dossierToken);
    // A supplier no entry uses; gives its id.
    std::int64_t addSupplier(const std::string& dossierToken, std::string_view code, std::string_view name,
                             std::string_view category);
    // A pending copy of a document, dated `date` and come in from `origin`; gives its id.
    std::int64_t addPendingCopy(std::int64_t documentId, std::string_view date, std::string_view origin);
    // What a file route answers for `path` (workspace_items.h).
    void setFileAnswer(std::string_view path, std::optional<std::string> disposition, std::string content);

    // ---- sign-in without a request (signin_service.h) ----
    std::string issueSignOnToken(std::string_view email);
    std::string issueNewcomerSignOnToken(std::string_view email, std::string_view name, std::string_view firmName);
    std::string issueResetToken(std::string_view email);
    void trustDevice(std::int64_t userId, std::string_view deviceId);

private:
    DataStore& m_store;
};

} // namespace kvts
