#pragma once
// The recurring template editor without its widgets: its fields, the amounts of its lines, the
// totals and balance it shows, "balance the last line", the checks before sending and the body
// sent to create the template.
//
// Each line amount is read once, exactly, and rounded to the cent: that one value is summed,
// balanced and sent, so what the badge calls balanced is what the service receives. A typed
// amount that does not read is an error of its field, never a silent zero, and a line without
// an account counts in the badge but is not sent, so the lines sent must balance on their own.
#include <QDate>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "models/bookkeeping.h"
#include "models/json_read.h"
#include "models/third_party.h"
#include "util/balance_geometry.h"
#include "util/decimal.h"

namespace kv {

struct RecurringLineDraft {
    std::optional<Account> account;
    QString label;
    QString debit;
    QString credit;

    // The typed amount rounded to the cent; 0 for an empty text; none for a text that does not
    // read ("1.234,50", letters).
    std::optional<Decimal> debitAmount() const;
    std::optional<Decimal> creditAmount() const;
    // The amount that counts in the totals (an unreadable text counts 0 and shows in error).
    Decimal debitValue() const { return debitAmount().value_or(Decimal()); }
    Decimal creditValue() const { return creditAmount().value_or(Decimal()); }
    bool debitUnreadable() const { return !debitAmount(); }
    bool creditUnreadable() const { return !creditAmount(); }
    // Holds an account and a debit or a credit other than 0.
    bool isSendable() const;
};

// Why "Créer" sends nothing; each has its message.
enum class RecurringRefusal {
    none,
    journalAndLabel,  // "misc.journal_label_required"
    unreadableAmount, // "misc.amount_unreadable"
    twoLines,         // "misc.two_lines_required"
    sentUnbalanced,   // "misc.sent_lines_unbalanced"
};

QString recurringRefusalText(RecurringRefusal refusal);

class RecurringTemplateForm {
public:
    // The first miscellaneous journal of the dossier, else its first journal, else none.
    static std::optional<Journal> initialJournal(const std::vector<Journal>& journals);
    // The journals offered: neither purchase nor sale journals, in the dossier's order.
    static std::vector<Journal> journalChoices(const std::vector<Journal>& journals);
    static const QStringList& frequencies(); // "monthly", "quarterly", "yearly"

    RecurringTemplateForm(const std::vector<Journal>& journals, QDate today);

    std::optional<Journal> journal;
    std::optional<ThirdParty> thirdParty;
    QString frequency = QStringLiteral("monthly");
    QDate nextDate;
    std::optional<QDate> endDate;
    QString label;
    QString reference;
    std::vector<RecurringLineDraft> lines;

    Decimal totalDebit() const;
    Decimal totalCredit() const;
    // Debit minus credit, to the cent.
    Decimal difference() const;
    // The difference is 0 and the debit above 0 (every line counts, with or without account).
    bool balanced() const;
    // |difference| / total debit for the balance line.
    double gap() const;

    void addLine() { lines.emplace_back(); }
    bool canRemoveLines() const { return lines.size() > 2; }
    void removeLine(std::size_t index);
    // Writes into the last line what balances the others (or empties it when they balance).
    void balanceLastLine();

    // The lines the body carries, in order.
    std::vector<RecurringLineDraft> linesToSend() const;
    // The first reason not to send, in the order the user meets them.
    RecurringRefusal check() const;
    // The body of the creation, keys in the service's order.
    Json body() const;
};

} // namespace kv
