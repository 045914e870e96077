#pragma once
// The miscellaneous entry form without widgets: its journal, date, texts and lines, what the
// lines add up to, whether the entry balances, the last line that balances the others, the body
// a save sends (or the reason it stops), and the draft the sheet dock keeps.
//
// Each line's amount is read once, when its text changes, and rounded to the cent; that one
// value is what the totals add, what the badge compares and what a save sends, so what the form
// shows is what the books receive.
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "models/account_chart.h"
#include "models/bookkeeping.h"
#include "models/json_read.h"
#include "models/third_party.h"
#include "util/balance_geometry.h"
#include "util/decimal.h"

namespace kv::misc {

// One typed amount: its text as it stands and what it reads as.
struct AmountText {
    QString text;
    // The amount rounded to the cent; 0 for an empty or unreadable text.
    Decimal value;
    // A non-empty text that does not read as an amount ("1.234,50", "abc", "1e400").
    bool unreadable = false;

    static AmountText read(const QString& text);
    bool isEmpty() const { return text.isEmpty(); }
};

struct MiscLine {
    // Stays with the line for its whole life, so a view keeps one row per line.
    std::uint64_t key = 0;
    std::optional<Account> account;
    std::optional<ThirdParty> thirdParty;
    QString label;
    AmountText debit;
    AmountText credit;

    bool hasAmount() const { return !debit.value.isZero() || !credit.value.isZero(); }
    bool hasUnreadable() const { return debit.unreadable || credit.unreadable; }
};

struct MiscTotals {
    Decimal debit;
    Decimal credit;
    // debit - credit, both already in cents.
    Decimal difference;
    // The sums went past what the money type holds; such an entry never balances.
    bool overflow = false;

    // The difference is 0 and the debits are above 0.
    bool balanced() const { return !overflow && difference.isZero() && debit > Decimal(); }
};

// The journals the select offers: every one that is not a sale or purchase journal (or their
// credit notes), in the dossier's order.
std::vector<Journal> offeredJournals(const std::vector<Journal>& journals);
// The first miscellaneous journal, else the first offered one, else none.
std::optional<Journal> defaultJournal(const std::vector<Journal>& journals);

// Totals over any lines; overflow is caught, not thrown.
MiscTotals totalsOf(const std::vector<MiscLine>& lines);

class MiscEntryModel {
public:
    MiscEntryModel(DossierToken companyToken, std::vector<Journal> journals, QDateTime now);

    // ---- loaded lists --------------------------------------------------------------------------
    void setAccounts(AccountChart accounts) { m_accounts = std::move(accounts); }
    void setThirdParties(std::vector<ThirdParty> parties) { m_thirdParties = std::move(parties); }
    // Shared by every line's picker.
    const AccountChart& accounts() const { return m_accounts; }
    const std::vector<ThirdParty>& thirdParties() const { return m_thirdParties; }
    const std::vector<Journal>& journals() const { return m_journals; }

    // ---- header --------------------------------------------------------------------------------
    const std::optional<Journal>& journal() const { return m_journal; }
    void setJournal(std::optional<Journal> journal) { m_journal = std::move(journal); }
    // Chooses the dossier's journal with this id; an unknown id changes nothing.
    void chooseJournal(std::int64_t id);
    const QDateTime& date() const { return m_date; }
    void setDate(QDateTime date) { m_date = std::move(date); }
    const QString& label() const { return m_label; }
    void setLabel(QString text) { m_label = std::move(text); }
    const QString& reference() const { return m_reference; }
    void setReference(QString text) { m_reference = std::move(text); }

    // ---- lines ---------------------------------------------------------------------------------
    const std::vector<MiscLine>& lines() const { return m_lines; }
    int lineCount() const { return int(m_lines.size()); }
    // The position of the line with this key, or -1.
    int indexOf(std::uint64_t key) const;
    void addLine();
    bool canRemoveLines() const { return m_lines.size() > 2; }
    // Ignored at two lines: the form never has fewer.
    void removeLine(int index);
    void setAccount(int index, std::optional<Account> account);
    void setThirdParty(int index, std::optional<ThirdParty> party);
    // Picks by id among the loaded ones (none for an unknown id).
    void chooseThirdParty(int index, std::optional<std::int64_t> id);
    void setLineLabel(int index, QString text);
    void setDebit(int index, const QString& text);
    void setCredit(int index, const QString& text);
    // Fills the last line with what balances the others: the credit when they lean to the debit,
    // the debit when they lean to the credit, both empty when they balance.
    void balanceLastLine();

    // ---- totals --------------------------------------------------------------------------------
    const MiscTotals& totals() const { return m_totals; }
    bool balanced() const { return m_totals.balanced(); }
    BalanceState balanceState() const;
    // 0 without amounts, else |difference| / (debit + credit) within 0.04 .. 0.6.
    double balanceValue() const;

    // ---- saving --------------------------------------------------------------------------------
    bool saving() const { return m_saving; }
    void setSaving(bool saving) { m_saving = saving; }
    bool finished() const { return m_finished; }
    void setFinished() { m_finished = true; }
    const std::optional<QString>& error() const { return m_error; }
    void setError(std::optional<QString> text) { m_error = std::move(text); }
    bool canSave() const { return !m_saving && balanced(); }

    // The lines a save sends: those with an account and an amount, in order.
    std::vector<const MiscLine*> linesToSend() const;
    // The body of POST entries, or the catalogue key of the reason the save stops.
    struct SaveCheck {
        std::optional<QString> errorKey;
        Json body;
    };
    SaveCheck checkSave() const;

    // Empties the texts and the error and leaves two new empty lines; journal and date stay.
    void reset();

    // ---- the sheet dock ------------------------------------------------------------------------
    QString dockId() const;
    QString dockTitle() const;
    bool dockDirty() const;
    Json dockData() const;
    // Restores a draft over the loaded lists; see the .cpp for the order of the steps.
    void applyDraft(const Json& data);

private:
    MiscLine newLine();
    void recompute();

    DossierToken m_companyToken;
    std::vector<Journal> m_journals;
    AccountChart m_accounts;
    std::vector<ThirdParty> m_thirdParties;
    std::optional<Journal> m_journal;
    QDateTime m_date;
    QString m_label;
    QString m_reference;
    std::vector<MiscLine> m_lines;
    MiscTotals m_totals;
    std::uint64_t m_nextKey = 1;
    bool m_saving = false;
    bool m_finished = false;
    std::optional<QString> m_error;
};

// The ISO text of the draft's date: 2025-03-14T09:30:00.000, local, without zone.
QString draftDateText(const QDateTime& date);

} // namespace kv::misc
