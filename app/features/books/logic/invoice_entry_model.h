#pragma once
// The state and the rules of the invoice entry form, without widgets: the journal and its
// direction, the party and its defaults, the lines with their base and VAT, the totals against
// the paper total, the VAT summary, the retention warning, the body sent to the service and the
// draft kept in the sheet dock.
//
// Money is exact: each line's amount is read once from its text and rounded to the cent, and
// that one value is what the line shows, what the totals add up, what is taxed, balanced and
// sent. The typed paper total is never sent and stays as typed.
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

#include "l10n/strings.h"
#include "models/account_chart.h"
#include "models/bookkeeping.h"
#include "models/company.h"
#include "models/json_read.h"
#include "models/third_party.h"
#include "util/decimal.h"

namespace kv {

struct InvoiceLine {
    std::optional<Account> account;
    std::optional<VatCode> vatCode;
    bool vatForced = false; // the VAT code was chosen by hand
    QString amountText;
    QString label;
};

// How a line's amount text reads.
enum class AmountReading { empty, ok, unreadable };

struct InvoiceVatGroup {
    std::optional<VatCode> vatCode;
    Decimal base;
    Decimal vat;
};

struct RetainmentRates {
    std::int64_t social = 0;
    std::int64_t fiscal = 0;
};

// What a save attempt gives: a message key that stops it, or the body to post.
struct InvoiceSaveRequest {
    QString errorKey; // empty when the body can be sent
    StringArgs errorArgs;
    Json body;
};

class InvoiceEntryModel {
public:
    // Amounts beyond this (either sign) do not read: a form this large is a typing slip, and
    // totals of hundreds of such lines still fit the decimal type.
    static inline const Decimal kAmountLimit = Decimal(10'000'000'000LL);

    // `now` is the entry date (local time); the due date follows 30 calendar days later.
    InvoiceEntryModel(Company company, QDateTime now);

    // ---- loaded lists ----
    void setLoaded(std::vector<Account> accounts, std::vector<VatCode> vatCodes, std::vector<ThirdParty> parties);
    const std::vector<Account>& accounts() const { return m_accounts.accounts(); }
    const std::vector<VatCode>& vatCodes() const { return m_vatCodes; }
    const std::vector<ThirdParty>& thirdParties() const { return m_parties; }
    const Company& company() const { return m_company; }

    // ---- direction ----
    static bool isInvoiceJournal(const Journal& journal);
    static std::optional<Journal> defaultJournal(const Company& company);
    std::vector<Journal> invoiceJournals() const;
    const std::optional<Journal>& journal() const { return m_journal; }
    bool isPurchase() const;
    bool linesDebit() const;
    QString thirdPartyType() const;
    QString sideNoteKey() const;
    // The journal's code, a blank and its next number padded to 6 digits; `autoText` stands for
    // a number the journal does not give (so without journal only `autoText`).
    QString documentNumber(const QString& autoText) const;
    void chooseJournal(const Journal& journal);
    // The dossier's journals as the service lists them now (their next numbers move with every
    // entry booked, here or elsewhere): the chosen journal stays chosen with its fresh record.
    void updateJournals(std::vector<Journal> journals);

    // ---- third party ----
    const std::optional<ThirdParty>& thirdParty() const { return m_party; }
    std::vector<ThirdParty> partySuggestions(const QString& text) const;
    void chooseThirdParty(const ThirdParty& party);
    // A party just created on the service: joins the list, is chosen, lends its defaults.
    void addThirdParty(const ThirdParty& party);
    std::optional<RetainmentRates> retainmentWarning() const;

    // ---- dates and header texts ----
    const QDateTime& entryDate() const { return m_entryDate; }
    const std::optional<QDateTime>& dueDate() const { return m_dueDate; }
    void setEntryDate(QDate date);
    void setDueDate(QDate date);
    static QDateTime dueDateFor(const QDateTime& entry);
    QString reference;
    QString communication;
    QString label;
    QString totalText;

    // ---- lines ----
    const std::vector<InvoiceLine>& lines() const { return m_lines; }
    // The accounts a line of this direction books on, shared by every line's picker.
    const AccountChart& accountsForDirection() const { return isPurchase() ? m_purchaseAccounts : m_saleAccounts; }
    std::vector<VatCode> vatCodesForDirection() const;
    void addLine();
    void removeLine(int index);
    void pickAccount(int index, const Account& account);
    // None is "(sans TVA)"; choosing the current code again changes nothing.
    void chooseVatCode(int index, const std::optional<VatCode>& code);
    void setAmountText(int index, const QString& text);
    void setLineLabel(int index, const QString& text);

    // ---- computed ----
    AmountReading amountReading(int index) const;
    // The line's base rounded to the cent; 0 when empty or unreadable.
    Decimal lineBase(int index) const;
    Decimal lineVat(int index) const;
    Decimal totalBase() const;
    Decimal totalVat() const;
    Decimal totalInclusive() const { return totalBase() + totalVat(); }
    // The typed total as typed; none when empty or unreadable.
    std::optional<Decimal> enteredTotal() const;
    // Typed total minus the total including VAT, to the cent; none without a typed total.
    std::optional<Decimal> remaining() const;
    bool isBalanced() const
    {
        const auto r = remaining();
        return r && r->isZero();
    }
    std::vector<InvoiceVatGroup> vatSummary() const;

    // ---- saving ----
    InvoiceSaveRequest saveRequest() const;
    bool saving = false;
    bool finished = false;
    QString errorText;
    // Clearing: the journal and both dates stay.
    void reset();

    // ---- the sheet dock ----
    QString dockId() const;
    QString dockTitle() const;
    bool dockDirty() const;
    Json dockData() const;
    void applyDraft(const Json& data);

private:
    std::optional<VatCode> vatCodeById(std::int64_t id) const;
    std::optional<Account> accountById(std::int64_t id) const;
    std::optional<Decimal> readLine(int index) const;
    bool validIndex(int index) const { return index >= 0 && index < static_cast<int>(m_lines.size()); }

    Company m_company;
    AccountChart m_accounts;
    AccountChart m_purchaseAccounts; // classes 6, 2, 4 and 3
    AccountChart m_saleAccounts;     // classes 7 and 4
    std::vector<VatCode> m_vatCodes;
    std::vector<ThirdParty> m_parties;
    std::optional<Journal> m_journal;
    std::optional<ThirdParty> m_party;
    QDateTime m_entryDate;
    std::optional<QDateTime> m_dueDate;
    std::vector<InvoiceLine> m_lines{InvoiceLine{}};
};

// The amount as the form reads it: exact, within the limit, else none.
std::optional<Decimal> readInvoiceAmount(const QString& text);
// "2025-03-14T09:30:00.000", the draft's date form.
QString invoiceDraftTime(const QDateTime& time);

} // namespace kv
