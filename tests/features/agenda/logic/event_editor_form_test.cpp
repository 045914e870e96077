/*
 * Checks event forms from both sides: the times, lists and texts they show, and the JSON they
 * save. Dates and minutes of the day go in through forNew or forEvent, the setters and picks
 * adjust start and end together, and saveBody turns local times into UTC instants for the zone it
 * is given. Several tests write from, to or the dates directly, which skips that adjustment and is
 * how an end before the start is reached. The last tests follow attendee addresses from typed text
 * to list and suggestions, then the bodies of quick actions, which are built from an item without
 * a form.
 */
#include <gtest/gtest.h>

#include <functional>

#include "agenda_fixture.h"
#include "features/agenda/logic/agenda_requests.h"
#include "features/agenda/logic/event_editor_form.h"

using namespace kv::agenda;
using namespace kvtest;
using namespace Qt::StringLiterals;

namespace {

// Times are minutes since midnight, so hm(14, 30) is 870 and a quarter of an hour is a step of 15.
constexpr int hm(int h, int m) { return h * 60 + m; }

// The minute is a proposal, not the final start: forNew may round it up, and 0 counts as a day
// without a time. A test that needs an exact start has to set from afterwards.
EventEditorForm newOn(QDate day, int minute)
{
    return EventEditorForm::forNew({.start = {day, minute}, .assignee = {}, .company = {}, .kind = {}});
}

// Joins the keys in the order the object iterates them. The expected order is not alphabetical, so
// this also relies on kv::Json keeping insertion order.
std::string keysOf(const kv::Json& body)
{
    std::string out;
    for (const auto& [key, value] : body.items())
        out += (out.empty() ? "" : ",") + key;
    return out;
}

// A proposed time goes up to the next quarter unless it is on one, and the end is an hour later
// but no later than 23:45. So 23:10 starts at 23:15, and its end, which would be 00:15, stops at
// 23:45.
TEST(EventEditor, NewEventStartsAndEnds)
{
    const QDate day(2024, 3, 2);
    struct C {
        int proposed;
        int from;
        int to;
    } cases[] = {
        {0, hm(9, 0), hm(10, 0)}, // a day: 09:00
        {hm(14, 30), hm(14, 30), hm(15, 30)},
        {hm(23, 10), hm(23, 15), hm(23, 45)},
        // The dossier menu's "now", seconds dropped: the next quarter, both times in the lists.
        {hm(14, 37), hm(14, 45), hm(15, 45)},
        {hm(4, 13), hm(4, 15), hm(5, 15)},
        {hm(4, 1), hm(4, 15), hm(5, 15)},
    };
    for (const auto& c : cases) {
        const EventEditorForm f = newOn(day, c.proposed);
        EXPECT_EQ(f.from, c.from) << c.proposed;
        EXPECT_EQ(f.to, c.to) << c.proposed;
        EXPECT_EQ(f.endDate, day);
        EXPECT_EQ(f.kind, u"meeting");
        EXPECT_TRUE(f.isNew);
    }
    // Past the day's last quarter: the next day, at nine.
    const EventEditorForm late = newOn(day, hm(23, 53));
    // 23:53 would round up to 24:00, which is no time of this day. Both dates must move, or the
    // event would end the day before it starts.
    EXPECT_EQ(late.date, day.addDays(1));
    EXPECT_EQ(late.endDate, day.addDays(1));
    EXPECT_EQ(late.from, hm(9, 0));
    EXPECT_EQ(late.to, hm(10, 0));
    const EventEditorForm slot =
        EventEditorForm::forNew({.start = {day, hm(10, 0)}, .assignee = 12, .company = u"acme"_s, .kind = u"call"_s});
    EXPECT_EQ(slot.kind, u"call");
    EXPECT_EQ(slot.assignee, 12);
    EXPECT_EQ(slot.company, u"acme");
}

// The end list, the end it shows, the duration line, and how the end follows the start.
TEST(EventEditor, TimeRangeFollowsTheStart)
{
    EventEditorForm f = newOn(QDate(2024, 3, 2), hm(9, 0));
    // The list runs in quarters from the one after the start to 23:45: from 09:15 to 23:45 is 870
    // minutes, so 58 steps and 59 entries. ASSERT stops the test here because front and back on an
    // empty list are undefined.
    ASSERT_EQ(f.endEntries().size(), 59u);
    EXPECT_EQ(f.endEntries().front(), hm(9, 15));
    EXPECT_EQ(f.endEntries().back(), hm(23, 45));
    EXPECT_EQ(f.shownEnd(), hm(10, 0));
    EXPECT_EQ(durationText(f.shownDuration()), u"1 h");
    // Moving the start carries the length along: one hour from 11:30 gives 12:30. From 23:00 the
    // same hour would reach midnight, so the end is held at 23:45 and the event gets shorter.
    f.setFrom(hm(11, 30));
    EXPECT_EQ(f.to, hm(12, 30));
    f.setFrom(hm(23, 0));
    EXPECT_EQ(f.to, hm(23, 45));

    // An end before the start on one day shows a quarter after the start.
    f.from = hm(10, 0);
    f.to = hm(9, 0);
    EXPECT_EQ(f.shownEnd(), hm(10, 15));
    EXPECT_EQ(durationText(f.shownDuration()), u"15 min");
    // The stored end, 09:00, lies before the start and gives no length to carry. The new end is
    // therefore a full hour after the start, 11:15, and not the quarter shown before, which would
    // give 10:30.
    f.setFrom(hm(10, 15));
    EXPECT_EQ(f.to, hm(11, 15));

    // Over two days the end keeps its time and the list is the whole day.
    EventEditorForm night = newOn(QDate(2024, 3, 2), hm(22, 0));
    night.pickEndDate(QDate(2024, 3, 3));
    night.setTo(hm(2, 0));
    EXPECT_EQ(night.endEntries().size(), 96u);
    // The length counts the day between the dates: 1440 - 1320 + 120 = 240 minutes from 22:00 to
    // 02:00. Moving the start to 23:00 then shortens it to 3 h, as the end stays put.
    EXPECT_EQ(night.shownDuration(), 240);
    night.setFrom(hm(23, 0));
    EXPECT_EQ(night.to, hm(2, 0));
    EXPECT_EQ(durationText(night.shownDuration()), u"3 h");
    // an end off the quarters shows (and counts) its quarter
    night.setTo(hm(17, 40));
    // The shown end goes down to its quarter, 17:40 to 17:30, unlike a new start, which goes up.
    // The field itself keeps 17:40, and that is what a save sends.
    EXPECT_EQ(night.shownEnd(), hm(17, 30));

    // From 23:45 there is no end entry.
    EventEditorForm last = newOn(QDate(2024, 3, 2), hm(23, 45));
    EXPECT_TRUE(last.endEntries().empty());
    EXPECT_EQ(last.shownDuration(), 0);
}

// Moving the start date moves the end date by the same number of calendar days: 2 to 4 March is
// two days, so a start on the 10th ends on the 12th. Counting in hours could slip a day over 30
// March 2025, when the clocks change. An end date picked before the start becomes the start date.
TEST(EventEditor, DatesKeepTheirSpan)
{
    EventEditorForm f = newOn(QDate(2025, 3, 2), hm(9, 0));
    f.pickEndDate(QDate(2025, 3, 4));
    f.pickStartDate(QDate(2025, 3, 10));
    EXPECT_EQ(f.endDate, QDate(2025, 3, 12));
    f.pickStartDate(QDate(2025, 3, 29)); // across the change of the clocks
    EXPECT_EQ(f.endDate, QDate(2025, 3, 31));
    f.pickEndDate(QDate(2025, 3, 1));
    EXPECT_EQ(f.endDate, QDate(2025, 3, 29));
}

TEST(EventEditor, DurationText)
{
    // Minutes after an hour take two digits, so 125 is "2 h 05", and a full hour drops them. 885
    // is the span from 09:00 to 23:45, the last entry of the list checked above.
    for (const auto& [minutes, text] : std::vector<std::pair<int, const char*>>{{15, "15 min"},
                                                                                {59, "59 min"},
                                                                                {60, "1 h"},
                                                                                {90, "1 h 30"},
                                                                                {120, "2 h"},
                                                                                {125, "2 h 05"},
                                                                                {885, "14 h 45"}})
        EXPECT_EQ(durationText(minutes).toStdString(), text);
}

class EditorSaveTest : public LondonMachineTest {};

TEST_F(EditorSaveTest, BodyHoldsTheFourteenKeysInOrderInUtc)
{
    EventEditorForm f = newOn(QDate(2024, 10, 15), hm(9, 0));
    // Texts are trimmed when the body is built, and one with nothing left, like this location, is
    // sent as null rather than as an empty string.
    f.title = u"  Bilan  "_s;
    f.location = u"   "_s;
    f.notes = u" apporter les pièces "_s;
    f.company = u"acme"_s;
    f.colour = u"#10B981"_s;
    f.reminderMinutes = 30;
    f.assignee = 7;
    f.addAttendees(u"Ann@Firm.be;bob@client.be,"_s);
    // An address still in the input, not yet turned into an attendee, must be saved too. It is
    // trimmed and put in lower case like the others, and comes last in the list.
    f.attendeeInput = u" Carl@Client.be "_s;
    const kv::Json body = f.saveBody(kBrussels);
    EXPECT_EQ(keysOf(body), "title,kind,starts_at,ends_at,all_day,location,notes,company,color,reminder_minutes,done,"
                            "assigned_to,attendees,notify");
    // Comparing the whole dump also fixes the key order, the explicit nulls and the milliseconds.
    // 09:00 in Brussels on 15 October is still summer time, UTC+2, hence 07:00Z.
    EXPECT_EQ(body.dump(),
              R"({"title":"Bilan","kind":"meeting","starts_at":"2024-10-15T07:00:00.000Z",)"
              R"("ends_at":"2024-10-15T08:00:00.000Z","all_day":false,"location":null,"notes":"apporter les pièces",)"
              R"("company":"acme","color":"#10B981","reminder_minutes":30,"done":false,"assigned_to":7,)"
              R"("attendees":["ann@firm.be","bob@client.be","carl@client.be"],"notify":true})");
}

// Whole-day cases ignore from and to: the start is local midnight, 23:00Z of the day before in
// winter, and an end is sent only when the dates differ, as 23:59 local of the last day.
TEST_F(EditorSaveTest, StartAndEndOfEachKindOfRange)
{
    struct C {
        const char* name;
        QDate date;
        int from;
        QDate endDate;
        int to;
        bool allDay;
        const char* startsAt;
        const char* endsAt; // "null" for none
    } cases[] = {
        {"one day, all day", QDate(2024, 3, 3), 600, QDate(2024, 3, 3), 660, true, "2024-03-02T23:00:00.000Z", "null"},
        {"three days, all day", QDate(2024, 3, 3), 600, QDate(2024, 3, 5), 660, true, "2024-03-02T23:00:00.000Z",
         "2024-03-05T22:59:00.000Z"},
        // the end the select shows: a quarter after the start, not the start
        {"end moved before the start", QDate(2024, 3, 3), hm(10, 0), QDate(2024, 3, 3), hm(9, 0), false,
         "2024-03-03T09:00:00.000Z", "2024-03-03T09:15:00.000Z"},
        {"end before a start off the quarters", QDate(2024, 3, 3), hm(14, 37), QDate(2024, 3, 3), hm(14, 37), false,
         "2024-03-03T13:37:00.000Z", "2024-03-03T13:52:00.000Z"},
        // no later entry from 23:45: the end is the start
        {"from 23:45", QDate(2024, 3, 3), hm(23, 45), QDate(2024, 3, 3), hm(23, 45), false, "2024-03-03T22:45:00.000Z",
         "2024-03-03T22:45:00.000Z"},
        {"from 23:50", QDate(2024, 3, 3), hm(23, 50), QDate(2024, 3, 3), hm(23, 45), false, "2024-03-03T22:50:00.000Z",
         "2024-03-03T22:50:00.000Z"},
        // an exact end off the quarters is kept
        {"two days, 17:40", QDate(2024, 3, 3), hm(9, 0), QDate(2024, 3, 4), hm(17, 40), false,
         "2024-03-03T08:00:00.000Z", "2024-03-04T16:40:00.000Z"},
        // the spring gap: 02:30 does not exist and moves to 03:30; autumn's 02:30 is its first pass
        {"spring gap", QDate(2025, 3, 30), hm(2, 30), QDate(2025, 3, 30), hm(4, 0), false, "2025-03-30T01:30:00.000Z",
         "2025-03-30T02:00:00.000Z"},
        {"autumn repeat", QDate(2025, 10, 26), hm(2, 30), QDate(2025, 10, 26), hm(3, 0), false,
         "2025-10-26T00:30:00.000Z", "2025-10-26T02:00:00.000Z"},
    };
    for (const auto& c : cases) {
        EventEditorForm f = newOn(c.date, c.from);
        f.title = u"x"_s;
        // newOn has already adjusted the start, 14:37 to 14:45 and 23:50 to nine the next day. The
        // fields are written again, without the setters, so that each case holds exactly its own
        // values.
        f.date = c.date;
        f.from = c.from;
        f.endDate = c.endDate;
        f.to = c.to;
        f.allDay = c.allDay;
        const kv::Json body = f.saveBody(kBrussels);
        EXPECT_EQ(body["starts_at"].dump(), std::string("\"") + c.startsAt + "\"") << c.name;
        // dump puts quotes around a string but writes a JSON null bare, so the marker "null" must
        // be compared without quotes.
        EXPECT_EQ(body["ends_at"].dump(),
                  std::string(c.endsAt) == "null" ? "null" : std::string("\"") + c.endsAt + "\"")
            << c.name;
        EXPECT_EQ(body["all_day"], c.allDay) << c.name;
    }
    // A title is required, and one of spaces counts as none, since trimming would leave it empty.
    EXPECT_FALSE(newOn(QDate(2024, 3, 3), 0).canSave());
    EventEditorForm spaces = newOn(QDate(2024, 3, 3), 0);
    spaces.title = u"   "_s;
    EXPECT_FALSE(spaces.canSave());
}

TEST_F(EditorSaveTest, ExistingEventKeepsWhatTheFormCannotShow)
{
    // The record holds values that are awkward for a form: an end before the start, a start off
    // the quarters, and attendee entries with no address or that are no object. Reading it must
    // not fail, and what is usable must come back out on saving.
    const AgendaItem item = event(R"({"id":5,"title":"Visite","kind":"webinar","starts_at":"2024-10-15T12:10:00Z",
        "ends_at":"2024-10-14T08:00:00Z","color":"#123456","reminder_minutes":45,"company":{"token":"gone"},
        "assigned_to":{"id":99},"done":true,
        "attendees":[{"email":" Ann@Firm.be ","invited_at":"2024-10-01T10:00:00Z"},{"email":""},3,{"email":"Ann@Firm.be"}]})");
    EventEditorForm f = EventEditorForm::forEvent(item, u"other"_s);
    EXPECT_FALSE(f.isNew);
    EXPECT_EQ(f.eventId, 5);
    // 12:10Z is 14:10 local and stays there: the rounding to a quarter applies to new events, not
    // to one being edited.
    EXPECT_EQ(f.from, hm(14, 10));
    EXPECT_EQ(f.endDate, f.date); // an end date before the start is raised
    EXPECT_EQ(f.attendees, (QStringList{u"Ann@Firm.be"_s, u"Ann@Firm.be"_s}));
    EXPECT_FALSE(f.hasUninvited());
    f.kind = u"meeting"_s;
    f.kind = item.kind();
    f.done = false; // the done switch is hidden for a non-task, its value still goes
    const kv::Json body = f.saveBody(kBrussels);
    EXPECT_EQ(body["kind"], "webinar");
    EXPECT_EQ(body["color"], "#123456");
    EXPECT_EQ(body["reminder_minutes"], 45);
    EXPECT_EQ(body["company"], "gone");
    EXPECT_EQ(body["assigned_to"], 99);
    EXPECT_EQ(body["done"], false);

    EventEditorForm swatch = f;
    // Tapping a swatch sets its colour, and tapping the one already set clears it. The copy keeps
    // f as it was.
    swatch.tapSwatch(u"#10B981"_s);
    EXPECT_EQ(swatch.colour, u"#10B981");
    swatch.tapSwatch(u"#10B981"_s);
    EXPECT_EQ(swatch.colour, std::nullopt);

    const EventEditorForm noEnd = EventEditorForm::forEvent(event(R"({"starts_at":"2024-10-15T21:20:00Z"})"));
    EXPECT_EQ(noEnd.to, hm(23, 45)); // 23:20 local: as for a new event
    EXPECT_EQ(noEnd.eventId, std::nullopt);
}

// An edit changes only what the user changed: an event saved with the times it came with keeps
// them, even where the selects would show another end (a zero-length 12:00-12:00 event, an
// event without an end); a reminder kept as the text of a number keeps its minutes.
TEST_F(EditorSaveTest, AnEditSavesOnlyWhatTheUserChanged)
{
    struct Case {
        const char* what;
        const char* record;
        // Stands in for the user: it runs between forEvent and saveBody, so whatever it leaves
        // alone must come out as the record had it.
        std::function<void(EventEditorForm&)> edit;
        kv::Json endsAt;
        kv::Json reminder;
    };
    // 10:00Z is 12:00 local, where the end select would show 12:15. Saving that shown value after
    // a change of title would send 10:15Z and lengthen the event unasked.
    const char* zeroLength = R"({"id":7,"title":"Appel","starts_at":"2024-10-15T10:00:00.000Z",
        "ends_at":"2024-10-15T10:00:00.000Z","reminder_minutes":"30"})";
    const std::vector<Case> cases{
        {"only the title", zeroLength, [](EventEditorForm& f) { f.title = u"Appel client"_s; },
         "2024-10-15T10:00:00.000Z", 30},
        {"the end moved", zeroLength, [](EventEditorForm& f) { f.setTo(hm(13, 0)); }, "2024-10-15T11:00:00.000Z", 30},
        {"no end, only the title", R"({"id":8,"title":"Rappel","starts_at":"2024-10-15T10:00:00Z"})",
         [](EventEditorForm& f) { f.title = u"Rappel TVA"_s; }, kv::Json(), kv::Json()},
        {"a reminder that is no number", R"({"id":9,"title":"x","starts_at":"2024-10-15T10:00:00.000Z",
            "ends_at":"2024-10-15T11:00:00Z","reminder_minutes":"soon"})",
         [](EventEditorForm&) {}, "2024-10-15T11:00:00.000Z", kv::Json()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EventEditorForm f = EventEditorForm::forEvent(event(c.record));
        c.edit(f);
        const kv::Json body = f.saveBody(kBrussels);
        EXPECT_EQ(body["starts_at"], "2024-10-15T10:00:00.000Z");
        EXPECT_EQ(body["ends_at"], c.endsAt);
        EXPECT_EQ(body["reminder_minutes"], c.reminder);
    }
}

TEST(EventAttendees, CommitSplitsValidatesAndKeepsTheRest)
{
    struct C {
        const char* before;
        const char* typed;
        const char* list;
        const char* input;
    } cases[] = {
        {"", "ann@firm.be ", "ann@firm.be", ""},
        {"ann@firm.be", "ANN@firm.be,", "ann@firm.be", ""},
        {"", "Ann@Firm.be;Bob@Client.be,", "ann@firm.be,bob@client.be", ""},
        {"", "ann@firm.be, bob, carl", "ann@firm.be", "carl"},
        {"", "ann@firmbe", "", "ann@firmbe"},
        {"", "@firm.be", "", "@firm.be"},
        {"", "a@b@firm.be", "", "a@b@firm.be"},
        {"", "first.last@mail.firm.be", "first.last@mail.firm.be", ""},
    };
    for (const auto& c : cases) {
        EventEditorForm f;
        // Appending an empty string would make a list of one blank attendee, and the joined text
        // would then begin with a comma.
        if (*c.before)
            f.attendees << QString::fromLatin1(c.before);
        f.addAttendees(QString::fromLatin1(c.typed));
        EXPECT_EQ(f.attendees.join(u',').toStdString(), c.list) << c.typed;
        EXPECT_EQ(f.attendeeInput.toStdString(), c.input) << c.typed;
    }
}

TEST(EventAttendees, RemovalNotifyCaptionInitialsAndSuggestions)
{
    EventEditorForm f;
    f.attendees = {u"a@x.be"_s, u"b@x.be"_s, u"c@x.be"_s};
    f.removeLastAttendee();
    EXPECT_EQ(f.attendees.size(), 2);
    f.attendeeInput = u"d"_s;
    f.removeLastAttendee(); // text in the input: Backspace edits it
    EXPECT_EQ(f.attendees.size(), 2);
    EventEditorForm empty;
    empty.removeLastAttendee();
    EXPECT_TRUE(empty.attendees.isEmpty());

    f.invitedAt = {{u"a@x.be"_s, u"2024-10-01T10:00:00Z"_s}, {u"b@x.be"_s, u"2024-10-01T10:00:00Z"_s}};
    EXPECT_FALSE(f.hasUninvited());
    f.addAttendees(u"new@x.be "_s);
    EXPECT_TRUE(f.hasUninvited());

    // At most two initials, from the first two words. A dot separates words as well, so the
    // address gives JD, and an empty text gives no initials.
    for (const auto& [text, initials] : std::vector<std::pair<const char*, const char*>>{
             {"Anne Marie Dupont", "AM"}, {"jean.dupont@firm.be", "JD"}, {"x", "X"}, {"", ""}})
        EXPECT_EQ(attendeeInitials(QString::fromUtf8(text)).toStdString(), initials);

    const std::vector<Member> members{{1, u"Ann Peeters"_s, u"ann@firm.be"_s, true},
                                      {2, u"Bob"_s, u"Bob@Firm.be"_s, false},
                                      {3, u"Carl"_s, u"carl@firm.be"_s, false},
                                      {4, u"Nobody"_s, QString(), false},
                                      {5, u"Robert"_s, u"BOB@firm.be"_s, false}};
    // Writes the ids side by side, so "123" means members 1, 2 and 3 in that order. This is
    // readable only while the ids have one digit.
    const auto ids = [&](const QStringList& listed, const char* input) {
        std::string out;
        for (const Member& m : attendeeSuggestions(members, listed, QString::fromLatin1(input)))
            out += std::to_string(m.id);
        return out;
    };
    EXPECT_EQ(ids({}, "pee"), "1");
    // Addresses are known in lower case, once: Bob's capitals match, and the later member with
    // his address only renames him; a member without an address is never offered.
    EXPECT_EQ(ids({}, " FIRM "), "123");
    EXPECT_EQ(ids({u"ann@firm.be"_s, u"bob@firm.be"_s}, "firm"), "3");
    // Member 5 shares the address of member 2, so the name Robert now leads to id 2, and 5 is not
    // offered as a second entry.
    EXPECT_EQ(ids({}, "robert"), "2");
    EXPECT_EQ(ids({}, "nobody"), "");
    EXPECT_EQ(ids({}, "  "), "");
    // a listed address in capitals does not hide the member whose address differs in case
    EXPECT_EQ(ids({u"ANN@firm.be"_s}, "ann"), "1");
}

TEST_F(EditorSaveTest, QuickActionBodies)
{
    const AgendaItem allDay =
        event(R"({"id":3,"title":"Séminaire","kind":"other","starts_at":"2024-10-14T22:00:00.000Z",
        "all_day":true,"color":"10B981","reminder_minutes":"x","done":true,"company":{"token":"acme","name":"ACME"},
        "attendees":[{"email":"a@x.be"}]})");
    // A copy leaves out id, done and attendees. Colour and reminder pass through as they came,
    // even "x", where saveBody sends null for a reminder that is no number.
    EXPECT_EQ(duplicateBody(allDay, kBrussels).dump(),
              R"({"title":"Séminaire","kind":"other","starts_at":"2024-10-14T22:00:00.000Z","ends_at":null,)"
              R"("all_day":true,"location":null,"notes":null,"company":"acme","color":"10B981","assigned_to":null,)"
              R"("reminder_minutes":"x"})");
    EXPECT_EQ(toggleDoneBody(allDay).dump(), R"({"done":false})");
    // The index ties this check to the order of kSwatches: 4 is the fifth colour of the list
    // compared below.
    EXPECT_EQ(colourBody(kv::hueText(kSwatches[4])).dump(), R"({"color":"#EF4444"})");
    QStringList swatches;
    for (const kv::Hue hue : kSwatches)
        swatches << kv::hueText(hue);
    EXPECT_EQ(swatches.join(u' ').toStdString(), "#7C3AED #0EA5E9 #10B981 #F59E0B #EF4444 #DB2777 #64748B");
}

} // namespace
