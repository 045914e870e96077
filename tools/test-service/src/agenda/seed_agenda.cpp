// The firm agenda's demo data, all in March 2025 unless said otherwise (times in UTC; Brussels
// is one hour ahead until 30 March, two after):
//   - Tuesday 11 March: four events that overlap, 09:00-10:00, 09:30-10:30, 10:00-11:00 and
//     11:00-11:30 in Brussels, for the time grid's columns;
//   - an event from 23:30 on 12 March to 01:00 on 13 March, and a seminar all day from 12 to
//     14 March;
//   - 10:00 on 30 March and on 26 October, the days the clocks change;
//   - an unassigned event, one held by a member who has left the firm, one in a colour outside
//     the swatches, one of the kind "webinar", one with a guest whose address has capitals;
//   - two stored deadlines beside the computed VAT returns: one overdue, one done.
#include "agenda/seed_agenda.h"

#include "core/database.h"
#include "core/seed.h"
#include "workspace/workspace_items.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace kvts {

using namespace workspace;

namespace {

// Builds an event with all the fields set, the optional ones at null, false or an empty list, so a
// caller names only what differs through with(). The end is taken as Json rather than text so that
// nullptr can be passed for an event with no end, as the one in June does.
Json event(const char* title, const char* kind, const char* startsAt, const Json& endsAt)
{
    // The braces become a JSON object only because each inner list is a pair that starts with a
    // text; one entry of another shape would turn the whole value into an array. Attendees needs
    // Json::array(), since empty braces would give null and not an empty list.
    return {{"title", title},
            {"kind", kind},
            {"starts_at", startsAt},
            {"ends_at", endsAt},
            {"all_day", false},
            {"done", false},
            {"company", nullptr},
            {"location", nullptr},
            {"notes", nullptr},
            {"color", nullptr},
            {"reminder_minutes", nullptr},
            {"assigned_to", nullptr},
            {"attendees", Json::array()}};
}

// Lays the changes over a copy of the base, so the result can be edited without touching what the
// caller holds. A nested value is replaced whole, not merged: new attendees take the place of the
// old list.
Json with(Json base, const Json& changes)
{
    // Needs an object, because key() throws for any other non-empty JSON value. A key the base
    // lacks is added, so a misspelt name makes an extra field and leaves the intended one at its
    // default.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        base[it.key()] = it.value();
    return base;
}

} // namespace

// Dossiers are referred to by their public token and people by their numeric id. The facts must
// hold at least one dossier, since front() on an empty list is undefined.
void seedAgenda(Database& db, const SeedFacts& facts)
{
    const std::string firm = facts.firmToken;
    const std::string dossier = facts.dossiers.front().publicToken;
    // With a single dossier both names point to it, so the items meant for a second one are still
    // added.
    const std::string other = facts.dossiers.size() > 1 ? facts.dossiers[1].publicToken : dossier;
    const std::int64_t admin = facts.admin.id;
    const std::int64_t collaborator = facts.collaborator.id;

    // In local terms the seminar runs from 00:00 on the 12th (23:00 UTC the day before) to 23:59
    // on the 14th. The two clock-change meetings need different UTC hours, 08:00 in March and
    // 09:00 in October, to both fall at 10:00 in Brussels. The departed member is given as an
    // object with id and name, where the others are a bare id.
    const Json events[] = {
        with(event("Clôture TVA T1", "task", "2025-03-05T08:00:00.000Z", "2025-03-05T09:00:00.000Z"),
             {{"company", dossier}, {"assigned_to", collaborator}}),
        with(event("Réunion d'équipe", "meeting", "2025-03-11T08:00:00.000Z", "2025-03-11T09:00:00.000Z"),
             {{"assigned_to", admin}, {"location", "Salle 2"}}),
        with(event("Appel Boulangerie", "call", "2025-03-11T08:30:00.000Z", "2025-03-11T09:30:00.000Z"),
             {{"company", dossier}, {"assigned_to", collaborator}}),
        with(event("Revue des dossiers", "task", "2025-03-11T09:00:00.000Z", "2025-03-11T10:00:00.000Z"),
             {{"assigned_to", admin}}),
        with(event("Rappel acomptes", "reminder", "2025-03-11T10:00:00.000Z", "2025-03-11T10:30:00.000Z"),
             {{"assigned_to", admin}, {"reminder_minutes", 10}}),
        with(event("Clôture de nuit", "other", "2025-03-12T22:30:00.000Z", "2025-03-13T00:00:00.000Z"),
             {{"assigned_to", collaborator}}),
        with(event("Séminaire fiscal", "other", "2025-03-11T23:00:00.000Z", "2025-03-14T22:59:00.000Z"),
             {{"all_day", true}}),
        with(event("Permanence", "meeting", "2025-03-13T13:00:00.000Z", "2025-03-13T14:00:00.000Z"),
             {{"location", "Accueil"}}),
        with(event("Passation ancien collaborateur", "meeting", "2025-03-14T09:00:00.000Z", "2025-03-14T10:00:00.000Z"),
             {{"assigned_to", Json{{"id", 990001}, {"name", "Marc Lefèvre"}}}}),
        with(event("Bilan annuel", "meeting", "2025-03-10T13:00:00.000Z", "2025-03-10T14:30:00.000Z"),
             {{"company", other},
              {"assigned_to", admin},
              {"color", "#123456"},
              {"attendees",
               Json::array({Json{{"email", "Gerant@Boulangerie.be"}, {"invited_at", "2025-03-01T09:00:00.000Z"}}})}}),
        with(event("Webinaire e-facturation", "webinar", "2025-03-12T15:00:00.000Z", "2025-03-12T16:00:00.000Z"),
             {{"assigned_to", collaborator}}),
        with(event("Heure d'été", "meeting", "2025-03-30T08:00:00.000Z", "2025-03-30T09:00:00.000Z"),
             {{"assigned_to", admin}}),
        with(event("Heure d'hiver", "meeting", "2025-10-26T09:00:00.000Z", "2025-10-26T10:00:00.000Z"),
             {{"assigned_to", admin}}),
        with(event("Dépôt des comptes annuels", "task", "2025-06-30T07:00:00.000Z", nullptr), {{"company", dossier}}),
    };
    for (const Json& e : events)
        addItem(db, firm, "calendar_event", e);

    // The status is stored as written and not worked out from the due date here, so it stays
    // "overdue" whatever the day.
    addItem(db, firm, "calendar_deadline",
            {{"label", "ISOC"},
             {"period", "2024"},
             {"kind", "corporate_tax"},
             {"due_on", "2025-03-07"},
             {"status", "overdue"},
             {"company", dossier}});
    addItem(db, firm, "calendar_deadline",
            {{"label", "Listing clients"},
             {"period", "2024"},
             {"kind", "client_listing"},
             {"due_on", "2025-03-31"},
             {"status", "done"},
             {"company", other}});
}

void seedAgendaEvents(Database& db, const std::string& firmToken, int count, const std::string& firstDay, int days)
{
    using namespace std::chrono;
    // Reads the parts by position, so the text must be at least nine characters long with digits
    // at 0, 5 and 8; otherwise substr or stoi throws. The separators are not checked.
    const year_month_day first{year{std::stoi(firstDay.substr(0, 4))},
                               month{unsigned(std::stoi(firstDay.substr(5, 2)))},
                               day{unsigned(std::stoi(firstDay.substr(8, 2)))}};
    static const char* kinds[] = {"meeting", "call", "task", "reminder", "other"};
    for (int i = 0; i < count; ++i) {
        // Going through sys_days carries the date over month ends: 30 March plus 3 days is 2
        // April. The test on days avoids a remainder by zero and puts everything on the first day.
        const year_month_day on{sys_days{first} + std::chrono::days{days > 0 ? i % days : 0}};
        // The hour moves on once every day has had its event, and wraps after ten rounds. With 5
        // days, event 12 falls on the third day at 10:00, and event 50 shares the first day's
        // 08:00 slot with event 0.
        const int hour = 8 + (i / std::max(days, 1)) % 10;
        char starts[32];
        char ends[32];
        // The text is 24 characters plus its terminator for a four-digit year, so it fits the 32
        // bytes.
        std::snprintf(starts, sizeof starts, "%04d-%02u-%02uT%02d:00:00.000Z", int(on.year()), unsigned(on.month()),
                      unsigned(on.day()), hour);
        std::snprintf(ends, sizeof ends, "%04d-%02u-%02uT%02d:45:00.000Z", int(on.year()), unsigned(on.month()),
                      unsigned(on.day()), hour);
        // Titles count from 1 while kinds follow the index from 0, so "Rendez-vous 1" is a
        // meeting. The 5 must stay equal to the length of kinds.
        addItem(db, firmToken, "calendar_event",
                event(("Rendez-vous " + std::to_string(i + 1)).c_str(), kinds[i % 5], starts, ends));
    }
}

} // namespace kvts
