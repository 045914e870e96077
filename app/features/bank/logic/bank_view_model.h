#pragma once
// The whole state of the bank tab, without a widget: the filters and the query they make, the
// transactions shown after the client-side filters, the keyboard cursor, the multi-selection and
// its visible keys, the busy marks of matching and booking, the caches of the manual booking
// dialog, and the state of the two cards (CODA files, card statements). The widgets of the tab
// read it and call its operations; it announces every change with `changed()`.
//
// Records are never edited: after an action the register asks the service again.
#include <QDate>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "features/bank/logic/card_statements_state.h"
#include "features/bank/logic/coda_files_state.h"
#include "models/bank.h"
#include "models/bookkeeping.h"
#include "models/company.h"
#include "models/paged_result.h"
#include "models/third_party.h"
#include "services/endpoints/bank.h"
#include "util/clock.h"
#include "util/date_ranges.h"
#include "util/decimal.h"
#include "util/live_query.h"
#include "util/tone.h"

namespace kv {

class ApiClient;
class DocSelection;

using BankTransactionsPage = PagedResult<BankTransaction>;

// ---- filters and the query ------------------------------------------------------------------

// The filter values; every control changes them through `BankViewModel::setFilter`.
struct BankFilters {
    std::optional<std::int64_t> journalId;
    QString status = QStringLiteral("all"); // "all", "pending", "matched", "unmatched", "booked", "ignored"
    bool unjustifiedOnly = false;
    std::optional<DateRange> range;   // none: the whole fiscal year
    std::optional<Decimal> amountMin; // absolute values
    std::optional<Decimal> amountMax;
    QString accountPrefix;
    bool operator==(const BankFilters&) const = default;
};

// The status segments in their order.
QStringList bankStatuses();
// The service's filter for these filters, the search text and the period bounds.
BankTransactionFilter bankTransactionFilter(const BankFilters& filters, const QString& search, QDate from, QDate to);
// The rows shown from the rows of the answer: without links only when the toggle is on, with a
// proposal only for "matched"; in the service's order.
std::vector<BankTransaction> bankShownRows(const std::vector<BankTransaction>& page, const BankFilters& filters);

// What committing a typed amount does to its bound.
struct BankAmountCommit {
    enum class Kind { clear, keep, set };
    Kind kind = Kind::keep;
    Decimal value; // absolute, for `set`
};
// Trimmed, spaces removed (no-break ones too), "," read as "." (readAmount); empty clears, a
// text that does not read as an amount keeps the bound in force.
BankAmountCommit readAmountBound(const QString& text);
// "61 5" -> "615".
QString readAccountPrefix(const QString& text);

int bankActiveFilterCount(const BankFilters& filters);
// The journal's code (or "#id"), the status, the toggle, `periodText` (the caller's short label of
// the range, left out when empty), the account and the amounts: the parts the active-filters line
// joins with " · ".
QStringList bankActiveFilterSummary(const BankFilters& filters, const std::vector<Journal>& financialJournals,
                                    const QString& periodText, const QString& language);
// The label of a status segment ("common.all" for "all", else "bank.filter_<status>").
QString bankStatusLabel(const QString& status);
// The dossier's journals of type "financial", in the dossier's order.
std::vector<Journal> financialJournals(const std::vector<Journal>& journals);

// ---- rows --------------------------------------------------------------------------------------

QString bankTransactionKey(std::int64_t id); // "bank_transaction:12"
// The reason's label, empty for a reason without one.
QString bankReasonLabel(const std::optional<QString>& reason);
// "Sûr" for "high", "Probable" for any other confidence.
QString bankConfidenceLabel(const std::optional<QString>& confidence);
// The booked entry's short reference, else "#" and its id, else "".
QString bankBookedReference(const BankTransaction& transaction);
// The reconciliation cell as one text joined by " · ".
QString bankReconciliationText(const BankTransaction& transaction);
// The status word's label, the word itself when the catalogue has none.
QString bankStatusText(const QString& status);

// One link chip of the justification cell.
struct BankLinkChip {
    QString kindLabel;
    Tone tone = Tone::slate; // the same in every theme
    QString icon;            // the kit's icon name
    QString text;
    QString tooltip;
    QString fileUrl; // the document's PDF, else the link's file; empty: no eye, no preview
    bool operator==(const BankLinkChip&) const = default;
};
BankLinkChip bankLinkChip(const BankTransactionLink& link, const QString& language);

// The look of a row, first rule that applies.
enum class BankRowStyle { plain, muted, proposalHigh, proposalOther, unjustified };
BankRowStyle bankRowStyle(const BankTransaction& transaction);
// The sum of the rows' amounts.
Decimal bankRowsTotal(const std::vector<BankTransaction>& rows);

// ---- actions -----------------------------------------------------------------------------------

// The book button and the shortcut "letter": has a journal, neither booked nor ignored.
bool bankCanBook(const BankTransaction& transaction);
// What booking one transaction does: ask first (a "medium" proposal), book the proposal, or open
// the manual dialog (no proposal).
enum class BankBookChoice { confirmMedium, proposal, manual };
BankBookChoice bankBookChoice(const BankTransaction& transaction);
// The proposals with confidence "high" of the answer (before the client-side filters).
int bankHighConfidenceCount(const std::vector<BankTransaction>& page);
// The postable accounts of classes 4 to 7, in the order received.
std::vector<Account> bankBookingAccounts(const std::vector<Account>& accounts);
// "#12 · reason" for one line of the book-matched result.
QString bankSkippedLine(const SkippedBankTransaction& skipped);
// "Paiement comptabilisé : {ref}" for the booked transaction the service returned.
QString bankBookedDoneText(const BankTransaction& booked);

// The manual booking dialog's answer.
struct BankManualBooking {
    std::int64_t accountId = 0;
    QString label; // trimmed; not sent when empty
    std::optional<std::int64_t> thirdPartyId;
};

// How an action ended, for the view's message bar.
struct BankOutcome {
    bool ok = true;
    bool gone = false; // the model went away meanwhile: show nothing
    QString message;   // empty: no message
};

// ---- the model ---------------------------------------------------------------------------------

// What the model waits with and asks through; tests put fakes here. Empty members use the
// service through the API client.
struct BankViewModelDependencies {
    SleepFor sleep{}; // the search's 250 ms debounce; empty: a real timer
    Now now{};        // "today" of the export dialog; empty: the system clock
    std::function<QCoro::Task<BankTransactionsPage>(BankTransactionFilter)> fetchTransactions{};
    CodaFilesState::Loader codaFiles{};
    CardStatementsState::ListLoader cardStatements{};
    CardStatementsState::DetailLoader cardStatement{};
};

class BankViewModel : public QObject {
    Q_OBJECT
public:
    using Dependencies = BankViewModelDependencies;

    // Starts the transactions, the CODA files and the card statements at once.
    BankViewModel(ApiClient& api, Company company, FiscalYear fiscalYear, Dependencies deps = {},
                  QObject* parent = nullptr);
    ~BankViewModel() override;

    ApiClient& api() const { return m_api; }
    const Company& company() const { return m_company; }
    const FiscalYear& fiscalYear() const { return m_fiscalYear; }
    DossierToken token() const { return m_company.token(); }
    QDate today() const;

    // ---- lists and cards -----------------------------------------------------------------
    LiveQuery<BankTransactionsPage>& query() { return *m_query; }
    CodaFilesState& coda() { return *m_coda; }
    CardStatementsState& cards() { return *m_cards; }
    DocSelection& selection() { return *m_selection; }
    // The rows of the last answer after the client-side filters.
    const std::vector<BankTransaction>& rows() const { return m_rows; }
    const std::vector<Journal>& financialJournals() const { return m_financialJournals; }

    // ---- filters -------------------------------------------------------------------------
    const BankFilters& filters() const { return m_filters; }
    // Applies the change with no cursor, asks for the CODA files again when `reloadCoda`, then
    // reruns the query at once.
    void setFilter(const std::function<void(BankFilters&)>& change, bool reloadCoda = true);
    // Every filter back to none and the three typed fields emptied; the search stays.
    void resetFilters();
    QString searchText() const { return m_search; }
    // Typing: no cursor; the query reruns 250 ms after the last keystroke; the CODA files stay.
    void setSearchText(const QString& text);
    // The typed fields' texts and their commit (Enter, focus lost).
    QString amountText(bool minimum) const { return minimum ? m_amountMinText : m_amountMaxText; }
    void setAmountText(bool minimum, const QString& text);
    void commitAmount(bool minimum);
    QString accountText() const { return m_accountText; }
    void setAccountText(const QString& text);
    void commitAccount();

    // ---- derived values ------------------------------------------------------------------
    // The start and end of the chosen period, else of the fiscal year.
    QDate fromDate() const;
    QDate toDate() const;
    std::optional<BankDateSpan> chosenRange() const;
    int activeFilterCount() const { return bankActiveFilterCount(m_filters); }
    BankTransactionFilter transactionFilter() const;
    // The transaction at the cursor, if any.
    std::optional<BankTransaction> current() const;
    // The shortcut ids that have a handler now.
    QSet<QString> availableShortcuts() const;
    // The proposals with confidence "high" in the last answer; 0 before any.
    int highConfidenceCount() const;

    // ---- cursor and selection ------------------------------------------------------------
    int cursor() const { return m_cursor; }
    void setCursor(int index);
    void move(int step);
    // Publishes the visible keys: CODA files, card statements shown, then the rows, in the
    // order set below where it holds them.
    void refreshSelectable();
    // The ids of the rows in the order the grid shows them (it sorts them itself), so that a
    // Shift range runs over what the user sees; empty for the rows' own order. Rows it does
    // not name follow in their own order.
    void setShownOrder(std::vector<std::int64_t> ids);
    // The shortcut "select_all": CODA files, card statements with a file and justified rows.
    void selectAllDocuments();

    // ---- busy marks ----------------------------------------------------------------------
    bool matching() const { return m_matching; }
    bool bookingMatched() const { return m_bookingMatched; }
    std::optional<std::int64_t> busyId() const { return m_busyId; }

    // ---- actions (each reruns the query after success) ------------------------------------
    QCoro::Task<BankOutcome> match();
    QCoro::Task<BankOutcome> bookMatched(bool includeMedium, BookMatchedResult* result = nullptr);
    QCoro::Task<BankOutcome> submitBook(BankTransaction transaction, std::optional<BankManualBooking> manual);
    QCoro::Task<BankOutcome> ignore(BankTransaction transaction, bool restore);
    // Loads the booking caches once per model; false with the failure's message in `outcome`.
    QCoro::Task<BankOutcome> loadBookingLists();
    const std::optional<std::vector<Account>>& bookingAccounts() const { return m_accounts; }
    const std::optional<std::vector<ThirdParty>>& thirdParties() const { return m_thirdParties; }

    // ---- loading -------------------------------------------------------------------------
    // Transactions at once, the CODA files and the card statements again (their lines too).
    void reload();
    // Everything stops: queries disposed, no further change announced.
    void dispose();

Q_SIGNALS:
    void changed();

private:
    QDate fiscalYearStart() const;
    QDate fiscalYearEnd() const;
    void onAnswer();
    void reloadCoda();
    void notifyChanged();

    ApiClient& m_api;
    Company m_company;
    FiscalYear m_fiscalYear;
    Dependencies m_deps;
    std::vector<Journal> m_financialJournals;
    std::unique_ptr<LiveQuery<BankTransactionsPage>> m_query;
    std::unique_ptr<CodaFilesState> m_coda;
    std::unique_ptr<CardStatementsState> m_cards;
    std::unique_ptr<DocSelection> m_selection;
    BankFilters m_filters;
    QString m_search;
    QString m_amountMinText;
    QString m_amountMaxText;
    QString m_accountText;
    std::vector<BankTransaction> m_rows;
    std::vector<std::int64_t> m_shownOrder;
    int m_cursor = -1;
    bool m_matching = false;
    bool m_bookingMatched = false;
    std::optional<std::int64_t> m_busyId;
    std::optional<std::vector<Account>> m_accounts;
    std::optional<std::vector<ThirdParty>> m_thirdParties;
    bool m_disposed = false;
};

} // namespace kv
