/*
 * Keeps track of the running work on recurring templates and builds the texts their rows and
 * messages show. Each start hands out a ticket from one shared counter, and end frees only the
 * slot that still holds that ticket, so a late answer cannot release newer work. The text
 * functions keep no state and work from their arguments and the catalogue.
 */
#include "features/books/logic/recurring_entries_state.h"

#include <QStringList>

#include "l10n/strings.h"

using namespace Qt::StringLiterals;

namespace kv {

RecurringEntriesState::Ticket RecurringEntriesState::beginTemplate(std::int64_t id)
{
    const Ticket ticket = m_next++;
    // A later start takes the mark over: after tickets 4 and 5, ending 4 changes nothing and
    // ending 5 clears it.
    m_working = id;
    m_workingTicket = ticket;
    return ticket;
}

std::optional<RecurringEntriesState::Ticket> RecurringEntriesState::beginGenerateAll()
{
    // One run at a time; a caller that gets none has no ticket to end.
    if (m_allTicket != 0)
        return std::nullopt;
    m_allTicket = m_next++;
    return m_allTicket;
}

void RecurringEntriesState::end(Ticket ticket)
{
    // 0 marks an idle slot, so it must not match as a ticket.
    if (ticket == 0)
        return;
    if (ticket == m_allTicket)
        m_allTicket = 0;
    if (ticket == m_workingTicket) {
        m_working.reset();
        m_workingTicket = 0;
    }
}

void RecurringEntriesState::noteGenerated(std::int64_t created)
{
    if (created > 0)
        m_generated = true;
}

void RecurringEntriesState::toggleExpanded(std::int64_t id)
{
    if (m_expanded == id)
        m_expanded.reset();
    else
        m_expanded = id;
}

RecurringJournalLook recurringJournalLook(const RecurringEntry& entry, const std::vector<Journal>& journals)
{
    RecurringJournalLook look;
    const Journal* own = nullptr;
    for (const Journal& journal : journals)
        if (journal.id == entry.journalId) {
            own = &journal;
            break;
        }
    // The entry's own code wins over the journal's, so a code can appear without a type when the
    // journal is not in the list.
    if (entry.journalCode)
        look.code = *entry.journalCode;
    else if (own)
        look.code = own->code;
    if (own)
        look.type = own->type;
    return look;
}

QString recurringSubtitle(const RecurringEntry& entry)
{
    QStringList parts;
    if (entry.reference && !entry.reference->isEmpty())
        parts << *entry.reference;
    if (entry.thirdPartyName && !entry.thirdPartyName->isEmpty())
        parts << *entry.thirdPartyName;
    return parts.join(u" · "_s);
}

QString recurringFrequencyText(const QString& frequency) { return Strings::of(u"recurring.frequency."_s + frequency); }

QString recurringLineAccount(const RecurringLine& line)
{
    if (line.accountNumber && !line.accountNumber->isEmpty())
        return *line.accountNumber;
    // Without a number the id stands in, as in "#42".
    return u"#"_s + QString::number(line.accountId);
}

QString recurringGeneratedMessage(const GenerateResult& result)
{
    if (result.generated == 0)
        return Strings::of(u"recurring.generated_none"_s);
    QStringList refs;
    for (const EntryRef& ref : result.entries) {
        // Only the references are cut at five; the count in the message stays the full number.
        if (refs.size() == 5)
            break;
        refs << ref.reference;
    }
    return Strings::plural(u"recurring.generated_done"_s, result.generated,
                           {{u"n"_s, QString::number(result.generated)}, {u"refs"_s, refs.join(u", "_s)}});
}

bool recurringIsDue(const RecurringEntry& entry, const QDateTime& now) { return entry.isDue(now); }

} // namespace kv
