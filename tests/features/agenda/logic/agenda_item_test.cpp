/*
 * Checks how one event or deadline is read from the service's JSON and what its getters then
 * answer: times, defaults, target tab, colour and the days it covers. Each table row is parsed by
 * the fixture's event() or deadline(), which pass a fixed present moment, so a fallback to now can
 * be compared exactly. The machine's clock is pinned to London, so a time read in the wrong zone
 * would be an hour off.
 */
#include <gtest/gtest.h>

#include "agenda_fixture.h"

using namespace kv::agenda;
using namespace kvtest;
using namespace Qt::StringLiterals;

namespace {

class AgendaItemTest : public LondonMachineTest {};

// Instants are shown in the user's zone, never the machine's: a 09:00 Brussels meeting
// stays at 09:00 on a machine set to London.
TEST_F(AgendaItemTest, ReadsTimesInTheUsersZone)
{
    // Wall times are a date and the minutes since midnight. 07:00Z in October is 09:00 in
    // Brussels, minute 540; in December 23:30Z is 00:30 on the next day, minute 30, so the date
    // moves as well.
    struct C {
        const char* json;
        WallTime start;
        std::optional<WallTime> end;
    } cases[] = {
        {R"({"starts_at":"2024-10-15T07:00:00.000Z","ends_at":"2024-10-15T08:30:00Z"})",
         {QDate(2024, 10, 15), 540},
         WallTime{QDate(2024, 10, 15), 630}},
        // no zone: already a Brussels wall time
        {R"({"starts_at":"2024-10-15T09:00:00"})", {QDate(2024, 10, 15), 540}, std::nullopt},
        {R"({"starts_at":"2024-10-15T09:00:00+02:00"})", {QDate(2024, 10, 15), 540}, std::nullopt},
        // winter time: one hour ahead of UTC
        {R"({"starts_at":"2024-12-02T23:30:00Z"})", {QDate(2024, 12, 3), 30}, std::nullopt},
        // missing or unreadable: now; an unreadable end is no end
        {R"({})", kNow, std::nullopt},
        {R"({"starts_at":"tomorrow","ends_at":"later"})", kNow, std::nullopt},
        {R"({"starts_at":12})", kNow, std::nullopt},
    };
    for (const auto& c : cases) {
        const AgendaItem item = event(c.json);
        EXPECT_EQ(item.start(), c.start) << c.json;
        EXPECT_EQ(item.end(), c.end) << c.json;
        EXPECT_FALSE(item.isDeadline());
    }
    // A deadline starts at minute 0 of its due day. Just the ISO form is read here; a day-first
    // date falls back to now.
    EXPECT_EQ(deadline(R"({"due_on":"2024-10-20"})").start(), (WallTime{QDate(2024, 10, 20), 0}));
    EXPECT_EQ(deadline(R"({"due_on":"20/10/2024"})").start(), kNow);
}

// A deadline opens the dossier on the tab where it is dealt with, not on the obligations
// page, which holds only those no other tab takes.
TEST_F(AgendaItemTest, ADeadlineLeadsToTheTabThatHoldsIt)
{
    // A kind that is missing or not text, such as 7, lands on the obligations tab like a kind
    // without a tab of its own.
    const struct {
        const char* json;
        QString tab;
    } cases[] = {
        {R"({"kind":"vat_return","due_on":"2025-04-20"})", u"vat"_s},
        {R"({"kind":"client_listing","due_on":"2025-03-31"})", u"vat"_s},
        {R"({"kind":"corporate_tax","due_on":"2025-03-07"})", u"annual_accounts"_s},
        {R"({"kind":"withholding_tax","due_on":"2025-03-15"})", u"obligations"_s},
        {R"({"due_on":"2025-03-15"})", u"obligations"_s},
        {R"({"kind":7,"due_on":"2025-03-15"})", u"obligations"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(deadlineTab(deadline(c.json)), c.tab) << c.json;
}

TEST_F(AgendaItemTest, GettersReadTheServiceValuesWithTheirDefaults)
{
    // A fractional id loses its fraction, so 12.7 gives 12, but the assignee's id written as text
    // is not converted although the name beside it is still read.
    const AgendaItem full = event(R"({"id":12.7,"title":"Bilan","kind":"call","notes":"n","location":"Bureau",
        "company":{"token":"acme","name":"ACME"},"assigned_to":{"id":"7","name":"Ann"},"done":true,"all_day":true})");
    EXPECT_EQ(full.id(), 12);
    EXPECT_EQ(full.title(), u"Bilan");
    EXPECT_EQ(full.kind(), u"call");
    EXPECT_EQ(full.companyToken(), u"acme");
    EXPECT_EQ(full.companyName(), u"ACME");
    EXPECT_EQ(full.assignee(), u"Ann");
    EXPECT_EQ(full.assigneeId(), std::nullopt); // an id as text is no id
    EXPECT_TRUE(full.done());
    EXPECT_TRUE(full.allDay());

    // Wrong types count as absent: a company given as plain text is no company, and 1 or "true" is
    // not the boolean true. A null kind becomes a meeting, a null title an empty one.
    const AgendaItem bare = event(R"({"title":null,"kind":null,"company":"acme","done":1,"all_day":"true"})");
    EXPECT_EQ(bare.id(), std::nullopt);
    EXPECT_EQ(bare.title(), QString());
    EXPECT_EQ(bare.kind(), u"meeting");
    EXPECT_EQ(bare.company(), std::nullopt);
    EXPECT_FALSE(bare.done());
    EXPECT_FALSE(bare.allDay());
    EXPECT_FALSE(bare.overdue());

    // The title joins label and period with a dot between them, and a numeric period is turned
    // into text; without either it is empty. Done comes from the status or from the done flag, and
    // only an overdue status changes the role from warning to error.
    struct D {
        const char* json;
        const char* title;
        bool done;
        bool overdue;
        ItemTint::Role role;
    } deadlines[] = {
        {R"({"label":"TVA"})", "TVA", false, false, ItemTint::Role::warning},
        {R"({"label":"TVA","period":"2024-T3","status":"overdue"})", "TVA · 2024-T3", false, true,
         ItemTint::Role::error},
        {R"({"label":"ISOC","period":2024,"status":"done"})", "ISOC · 2024", true, false, ItemTint::Role::warning},
        {R"({"period":null,"done":true})", "", true, false, ItemTint::Role::warning},
    };
    for (const auto& d : deadlines) {
        const AgendaItem item = deadline(d.json);
        EXPECT_EQ(item.title().toStdString(), d.title);
        EXPECT_EQ(item.done(), d.done) << d.json;
        EXPECT_EQ(item.overdue(), d.overdue) << d.json;
        EXPECT_EQ(item.tint().role, d.role) << d.json;
        EXPECT_EQ(item.kind(), u"deadline");
        EXPECT_TRUE(item.allDay());
    }
}

TEST_F(AgendaItemTest, ColourIsTheEventsOwnHexOrItsKinds)
{
    // A tint of its own carries its colour as a number; the other roles leave that at 0 and are
    // told apart by role alone.
    const ItemTint own{ItemTint::Role::own, 0x10B981};
    const ItemTint accent{ItemTint::Role::accent, 0};
    struct C {
        const char* json;
        ItemTint tint;
    } cases[] = {
        {R"({"color":"#10B981"})", own},
        {R"({"color":"#10b981","kind":"call"})", own},
        {R"({"color":"10B981"})", accent}, // six characters: the kind's
        {R"({"color":"#10B98Z"})", accent},
        {R"({"color":"#+10B98"})", accent}, // no sign a number parser would take
        {R"({"color":"x0x10B9","kind":"reminder"})", {ItemTint::Role::own, 0xDB2777}},
        {R"({"kind":"call"})", {ItemTint::Role::own, 0x0EA5E9}},
        {R"({"kind":"task"})", {ItemTint::Role::success, 0}},
        {R"({"kind":"other"})", accent},
        {R"({"kind":"webinar"})", accent},
    };
    // A colour needs the # and six hex digits, in either case. Length alone is not enough:
    // "x0x10B9" has seven characters and still falls back to the reminder's colour.
    for (const auto& c : cases)
        EXPECT_EQ(event(c.json).tint(), c.tint) << c.json;
    // An unknown kind borrows the meeting's icon as well as its accent tint.
    EXPECT_EQ(event(R"({"kind":"webinar"})").icon(), kindIcon(u"meeting"_s));
}

// The end day counts even when the item stops at its first minute: 22:00 to 00:00 covers the 15th
// and the 16th. An open event covers its start day alone, and so does a deadline.
TEST_F(AgendaItemTest, CoversTheDaysFromItsStartToItsEnd)
{
    const AgendaItem overnight = timed(u"late"_s, u"2024-10-15T22:00:00"_s, u"2024-10-16T00:00:00"_s);
    const AgendaItem open = timed(u"open"_s, u"2024-10-15T22:00:00"_s);
    const AgendaItem due = deadline(R"({"due_on":"2024-10-15"})");
    struct C {
        // Held by reference, so the items must be declared before the table and outlive it, as the
        // three locals above do.
        const AgendaItem& item;
        QDate day;
        bool covers;
    } cases[] = {
        {overnight, QDate(2024, 10, 14), false}, {overnight, QDate(2024, 10, 15), true},
        {overnight, QDate(2024, 10, 16), true},  {overnight, QDate(2024, 10, 17), false},
        {open, QDate(2024, 10, 15), true},       {open, QDate(2024, 10, 16), false},
        {due, QDate(2024, 10, 15), true},        {due, QDate(2024, 10, 16), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.item.coversDay(c.day), c.covers)
            << c.item.title().toStdString() << " " << c.day.toString().toStdString();
}

} // namespace
