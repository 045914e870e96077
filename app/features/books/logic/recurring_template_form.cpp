/*
 * Turns what is typed in a recurring template into exact amounts, a verdict and the JSON that
 * creates it. Line texts go through recurringCents, and the totals, the balance, the filter for
 * lines to send and the body read those same rounded values. Nothing is cached: totals are worked
 * out from the texts at each call, so fields may be edited freely between calls. body() does not
 * run check() itself, so a caller asks check() first and sends when it answers none.
 */
#include "features/books/logic/recurring_template_form.h"

#include "l10n/strings.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// Rounding happens per field, before summing. Two debits of 0.004 count 0.00 each and total 0.00,
// whereas summing first would give 0.008 and show 0.01, an amount that no sent line carries.
std::optional<Decimal> recurringCents(const QString& text)
{
    // Blank is settled before reading, so an untouched field is a zero and not an unreadable
    // amount, which check() would refuse.
    if (text.trimmed().isEmpty())
        return Decimal();
    const std::optional<Decimal> read = readAmount(text);
    if (!read)
        return std::nullopt;
    return read->rounded(2);
}

// Optional texts go out as JSON null when blank, so spaces alone are never sent as a value.
Json recurringText(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? Json(nullptr) : Json(trimmed.toStdString());
}

} // namespace

std::optional<Decimal> RecurringLineDraft::debitAmount() const { return recurringCents(debit); }
std::optional<Decimal> RecurringLineDraft::creditAmount() const { return recurringCents(credit); }

// Works on the rounded amounts: an account with a debit of 0.004 holds 0.00 and is dropped like an
// empty line.
bool RecurringLineDraft::isSendable() const
{
    return account && (debitValue() != Decimal() || creditValue() != Decimal());
}

QString recurringRefusalText(RecurringRefusal refusal)
{
    switch (refusal) {
    case RecurringRefusal::none:
        return {};
    case RecurringRefusal::journalAndLabel:
        return Strings::of(u"misc.journal_label_required"_s);
    case RecurringRefusal::unreadableAmount:
        return Strings::of(u"misc.amount_unreadable"_s);
    case RecurringRefusal::twoLines:
        return Strings::of(u"misc.two_lines_required"_s);
    case RecurringRefusal::sentUnbalanced:
        return Strings::of(u"misc.sent_lines_unbalanced"_s);
    }
    // Reached for a value outside the enumerators; the switch has no default, so a compiler can
    // point out a newly added refusal that lacks its text.
    return {};
}

std::optional<Journal> RecurringTemplateForm::initialJournal(const std::vector<Journal>& journals)
{
    for (const Journal& journal : journals)
        if (journal.type == u"miscellaneous"_s)
            return journal;
    if (journals.empty())
        return std::nullopt;
    return journals.front();
}

std::vector<Journal> RecurringTemplateForm::journalChoices(const std::vector<Journal>& journals)
{
    std::vector<Journal> choices;
    for (const Journal& journal : journals)
        if (!journal.isPurchase() && !journal.isSale())
            choices.push_back(journal);
    return choices;
}

const QStringList& RecurringTemplateForm::frequencies()
{
    static const QStringList all{u"monthly"_s, u"quarterly"_s, u"yearly"_s};
    return all;
}

// Starts with two blank lines, the number below which canRemoveLines() refuses a removal and the
// fewest check() accepts.
RecurringTemplateForm::RecurringTemplateForm(const std::vector<Journal>& journals, QDate today)
    : journal(initialJournal(journals)), nextDate(today), lines(2)
{}

Decimal RecurringTemplateForm::totalDebit() const
{
    Decimal sum;
    for (const RecurringLineDraft& line : lines)
        sum += line.debitValue();
    return sum;
}

Decimal RecurringTemplateForm::totalCredit() const
{
    Decimal sum;
    for (const RecurringLineDraft& line : lines)
        sum += line.creditValue();
    return sum;
}

Decimal RecurringTemplateForm::difference() const { return (totalDebit() - totalCredit()).rounded(2); }

// Both conditions are needed: a blank form has a difference of 0, and the debit test keeps it from
// showing as balanced.
bool RecurringTemplateForm::balanced() const { return difference() == Decimal() && totalDebit() > Decimal(); }

double RecurringTemplateForm::gap() const { return balanceGap(difference(), totalDebit()); }

void RecurringTemplateForm::removeLine(std::size_t index)
{
    // An index past the end is ignored, as is a removal that would leave fewer than two lines.
    if (canRemoveLines() && index < lines.size())
        lines.erase(lines.begin() + std::ptrdiff_t(index));
}

void RecurringTemplateForm::balanceLastLine()
{
    if (lines.empty())
        return;
    RecurringLineDraft& last = lines.back();
    // The last line's own amounts are taken out first, so repeated calls give the same result.
    // With 100.00 debit and 30.00 credit on the other lines, others is 70.00 and the last line
    // gets a credit of 70.00; with the sides swapped it is -70.00 and becomes a debit of 70.00.
    // The opposite side is cleared, or it would upset the balance again.
    const Decimal others = (totalDebit() - last.debitValue()) - (totalCredit() - last.creditValue());
    if (others < Decimal()) {
        last.debit = (-others).toString(2);
        last.credit.clear();
    } else if (others > Decimal()) {
        last.credit = others.toString(2);
        last.debit.clear();
    } else {
        last.debit.clear();
        last.credit.clear();
    }
}

std::vector<RecurringLineDraft> RecurringTemplateForm::linesToSend() const
{
    std::vector<RecurringLineDraft> kept;
    for (const RecurringLineDraft& line : lines)
        if (line.isSendable())
            kept.push_back(line);
    return kept;
}

RecurringRefusal RecurringTemplateForm::check() const
{
    if (!journal || label.trimmed().isEmpty())
        return RecurringRefusal::journalAndLabel;
    // Unreadable text counts as 0 in the sums, so it must be refused before they are compared.
    // Lines without an account are passed over because they are not sent.
    for (const RecurringLineDraft& line : lines)
        if (line.account && (line.debitUnreadable() || line.creditUnreadable()))
            return RecurringRefusal::unreadableAmount;
    const std::vector<RecurringLineDraft> kept = linesToSend();
    if (kept.size() < 2)
        return RecurringRefusal::twoLines;
    // balanced() cannot stand in for this sum, as it also counts lines without an account. A debit
    // of 100 and a credit of 60 with accounts, plus a credit of 40 without one, look balanced, but
    // the lines kept are 100 against 60.
    Decimal debit, credit;
    for (const RecurringLineDraft& line : kept) {
        debit += line.debitValue();
        credit += line.creditValue();
    }
    if (debit != credit)
        return RecurringRefusal::sentUnbalanced;
    return RecurringRefusal::none;
}

Json RecurringTemplateForm::body() const
{
    const Json party = thirdParty ? Json(thirdParty->id) : Json(nullptr);
    Json sent = Json::array();
    for (const RecurringLineDraft& line : linesToSend()) {
        Json one = Json::object();
        // The account is dereferenced without a test because linesToSend() keeps no line lacking
        // one.
        one["account_id"] = line.account->id;
        // The template's third party is repeated on the lines, which have none of their own.
        one["third_party_id"] = party;
        one["label"] = recurringText(line.label);
        one["debit"] = line.debitValue().toString(2).toStdString();
        one["credit"] = line.creditValue().toString(2).toStdString();
        sent.push_back(std::move(one));
    }
    Json body = Json::object();
    body["journal_id"] = journal ? Json(journal->id) : Json(nullptr);
    body["label"] = label.trimmed().toStdString();
    body["reference"] = recurringText(reference);
    body["third_party_id"] = party;
    body["frequency"] = frequency.toStdString();
    body["next_date"] = nextDate.toString(u"yyyy-MM-dd"_s).toStdString();
    body["end_date"] = endDate ? Json(endDate->toString(u"yyyy-MM-dd"_s).toStdString()) : Json(nullptr);
    body["is_active"] = true;
    body["lines"] = std::move(sent);
    return body;
}

} // namespace kv
