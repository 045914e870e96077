#pragma once
// The recurring entries dialog without its widgets: which template an operation is working on,
// whether the generation of every due template runs, whether a generation created entries, which
// row is expanded, and the texts a row and a generation's outcome show.
//
// Operations overlap (a switch while every template is being generated, a generation of one
// template during another's deletion), so each takes a ticket and its end clears only the marks
// that ticket set and that no later operation took over: generating one template never ends the
// generation of all of them.
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "models/bookkeeping.h"
#include "models/recurring_entry.h"

namespace kv {

class RecurringEntriesState {
public:
    using Ticket = std::uint64_t;

    // A switch, a deletion or the generation of one template: that template becomes the one
    // being worked on (taking the mark over from another).
    Ticket beginTemplate(std::int64_t id);
    // The generation of every due template; none when one already runs (the caller does nothing).
    std::optional<Ticket> beginGenerateAll();
    // Ends the operation of `ticket`, whatever its outcome.
    void end(Ticket ticket);

    std::optional<std::int64_t> workingId() const { return m_working; }
    bool isWorking(std::int64_t id) const { return m_working == id; }
    bool generatingAll() const { return m_allTicket != 0; }

    // A generation's count of created entries: the generated flag is set once it is above 0 and
    // never cleared.
    void noteGenerated(std::int64_t created);
    bool generated() const { return m_generated; }

    // Expands the row, collapsing any other, or collapses it when it is the expanded one. The id
    // outlives reloads: the same template stays expanded while it is listed.
    void toggleExpanded(std::int64_t id);
    std::optional<std::int64_t> expandedId() const { return m_expanded; }

private:
    Ticket m_next = 1;
    std::optional<std::int64_t> m_working;
    Ticket m_workingTicket = 0;
    Ticket m_allTicket = 0;
    bool m_generated = false;
    std::optional<std::int64_t> m_expanded;
};

// The journal a row's chip names: the template's own code, else the code of the dossier journal
// with the template's journal id, else an empty code; the type (for the colour) is that dossier
// journal's, empty when the journal is not among them.
struct RecurringJournalLook {
    QString code;
    QString type;
};
RecurringJournalLook recurringJournalLook(const RecurringEntry& entry, const std::vector<Journal>& journals);

// The reference and the third party's name, those present, joined by " · ".
QString recurringSubtitle(const RecurringEntry& entry);

// "recurring.frequency." and the frequency; an unknown one shows the bare key, as the catalogue
// gives it back.
QString recurringFrequencyText(const QString& frequency);

// A template line's account: its number, else "#" and the account id.
QString recurringLineAccount(const RecurringLine& line);

// The snack after a generation: "recurring.generated_done" with the count and the references of
// the first five returned entries, or "recurring.generated_none" when nothing was created.
QString recurringGeneratedMessage(const GenerateResult& result);

// Due on the injected present: active and the next date (midnight) not after it, so a next date
// of today is due and tomorrow's is not.
bool recurringIsDue(const RecurringEntry& entry, const QDateTime& now);

} // namespace kv
