/*
 * Holds what the event editor edits and turns it into the body that saves it. A form starts from a
 * proposal or an existing event, the setters keep start and end consistent as fields change, and
 * saveBody() writes the result. Minutes are kept exactly, while the time lists offer quarters, so
 * the shown end can differ from the stored one. For an existing event a snapshot of the loaded
 * times lets an untouched end go back as it came.
 */
#include "features/agenda/logic/event_editor_form.h"

#include <QRegularExpression>

#include <algorithm>

#include "features/agenda/logic/agenda_requests.h"

namespace kv::agenda {

using namespace Qt::StringLiterals;

QString durationText(int minutes)
{
    if (minutes < 60)
        return QString::number(minutes) + u" min"_s;
    if (minutes % 60 == 0)
        return QString::number(minutes / 60) + u" h"_s;
    // The remainder is padded to two digits: 65 gives "1 h 05", while 45 gives "45 min" and 120
    // gives "2 h".
    return u"%1 h %2"_s.arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

namespace {

// An hour later, but never past the last quarter of the day.
int defaultEnd(int from) { return from / 60 >= 23 ? kLastQuarter : from + 60; }

} // namespace

EventEditorForm EventEditorForm::forNew(const Proposal& proposal)
{
    EventEditorForm f;
    f.date = proposal.start.date;
    // The time lists hold quarters: a start proposed at "now" (the dossier menu's, 04:13) takes
    // the next quarter, so that both times show and what is saved is what the editor showed. Past
    // the day's last quarter it is the next day, at the hour a day's proposal starts.
    int from = (proposal.start.minute + 14) / 15 * 15;
    if (from > kLastQuarter) {
        f.date = f.date.addDays(1);
        from = 0;
    }
    f.endDate = f.date;
    // Midnight, whether proposed or reached by rolling over, becomes 09:00.
    f.from = from != 0 ? from : 9 * 60;
    f.to = defaultEnd(f.from);
    f.kind = proposal.kind.value_or(u"meeting"_s);
    f.company = proposal.company;
    f.assignee = proposal.assignee;
    return f;
}

EventEditorForm EventEditorForm::forEvent(const AgendaItem& event, const std::optional<QString>& initialCompany)
{
    EventEditorForm f;
    f.isNew = false;
    f.eventId = event.id();
    f.title = event.title();
    f.location = event.location().value_or(QString());
    f.notes = event.notes().value_or(QString());
    f.kind = event.kind();
    // The initial company only fills a gap; it never replaces the event's own.
    f.company = event.companyToken() ? event.companyToken() : initialCompany;
    f.date = event.start().date;
    f.from = event.start().minute;
    if (const auto& end = event.end()) {
        f.to = end->minute;
        // An end dated before the start is raised to the start date, so the form never holds a
        // negative span of days.
        f.endDate = std::max(end->date, f.date);
    } else {
        f.to = defaultEnd(f.from);
        f.endDate = f.date;
    }
    f.allDay = event.allDay();
    // Taken after the times are filled in, because saveBody() compares the form with it. `hasEnd`
    // is kept apart since `to` holds a made-up end when the event had none.
    f.loaded = LoadedTimes{f.date, f.endDate, f.from, f.to, f.allDay, event.end().has_value()};
    if (const auto colour = json::strOrNull_(json::at(event.data(), "color")))
        f.colour = colour;
    // A number, or the text of a whole number as some records keep it ("30").
    const Json* reminder = json::at(event.data(), "reminder_minutes");
    if (!json::absent(reminder) && reminder->is_number()) {
        f.reminderMinutes = json::num_(reminder).toInt();
    } else if (!json::absent(reminder) && reminder->is_string()) {
        bool whole = false;
        const qint64 minutes = QString::fromStdString(reminder->get<std::string>()).trimmed().toLongLong(&whole);
        // Text such as "30.5" or a word fails the conversion and leaves the reminder unset.
        if (whole && minutes >= 0)
            f.reminderMinutes = minutes;
    }
    f.done = event.done();
    f.assignee = event.assigneeId();
    const Json* guests = json::at(event.data(), "attendees");
    if (guests != nullptr && guests->is_array())
        for (const Json& guest : *guests) {
            if (!guest.is_object())
                continue;
            const QString address = json::strOrNull_(json::at(guest, "email")).value_or(QString()).trimmed();
            if (address.isEmpty())
                continue;
            f.attendees << address; // as the service keeps it, capitals and repeats too
            if (const auto invited = json::strOrNull_(json::at(guest, "invited_at")))
                f.invitedAt.insert(address, *invited);
        }
    return f;
}

std::vector<int> EventEditorForm::startEntries()
{
    std::vector<int> out;
    for (int m = 0; m <= kLastQuarter; m += 15)
        out.push_back(m);
    return out;
}

std::vector<int> EventEditorForm::endEntries() const
{
    // An end on a later day may be at any time, even earlier on the clock than the start.
    if (!sameDay())
        return startEntries();
    std::vector<int> out;
    // Counted from the start, not from the hour: a start at 09:07 offers 09:22, 09:37 and so on.
    // From 23:45 the list is empty.
    for (int m = from + 15; m < kMinutesPerDay; m += 15)
        out.push_back(m);
    return out;
}

int EventEditorForm::shownEnd() const
{
    // A start at 09:00 with an end at 09:05 shows 09:15, the same end saveBody() writes.
    if (sameDay() && to < from + 15)
        return std::min(from + 15, kLastQuarter); // raised: the first entry, exact
    // Rounded down for display only: 10:50 shows as 10:45 while `to` keeps 10:50.
    return to / 15 * 15;
}

// Counts across days: 22:00 to 01:00 the next day is 1440 + (60 - 1320) = 180.
int EventEditorForm::shownDuration() const { return WallTime{endDate, shownEnd()}.minutesSince({date, from}); }

void EventEditorForm::setFrom(int minutes)
{
    const bool single = sameDay();
    // Measured before `from` changes, since the old length is what moves along.
    const int duration = to - from;
    from = std::clamp(minutes, 0, 1439);
    // Moving 09:00-10:30 to 10:00 gives 11:30. An end at or before the start counts as an hour,
    // and an end on another day stays where it is.
    if (single)
        to = std::min(minutes + (duration > 0 ? duration : 60), kLastQuarter);
}

void EventEditorForm::pickStartDate(QDate day)
{
    // Must run before `date` changes, as the shift is measured from the old start date. The event
    // keeps its length in days.
    endDate = endDate.addDays(date.daysTo(day));
    date = day;
}

void EventEditorForm::pickEndDate(QDate day) { endDate = std::max(day, date); }

namespace {

const QRegularExpression& emailPattern()
{
    // Checks only the shape: one @, no spaces, and a dot inside the domain with something on both
    // sides.
    static const QRegularExpression rx(u"^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"_s);
    return rx;
}

} // namespace

bool isEmailAddress(const QString& text) { return emailPattern().match(text).hasMatch(); }

void EventEditorForm::addAttendees(const QString& text)
{
    static const QRegularExpression separators(u"[,;\\s]+"_s);
    QString remainder;
    for (const QString& raw : text.split(separators, Qt::SkipEmptyParts)) {
        // Lower case lets a retyped address match an earlier one, so it is not added twice.
        const QString piece = raw.trimmed().toLower();
        if (piece.isEmpty())
            continue;
        if (!isEmailAddress(piece))
            remainder = piece;
        else if (!attendees.contains(piece))
            attendees << piece;
    }
    // Text that is not an address goes back into the input to be corrected; when all pieces were
    // accepted the input is cleared.
    attendeeInput = remainder;
}

// Removes one occurrence, so a repeated address stays listed once less.
void EventEditorForm::removeAttendee(const QString& address) { attendees.removeOne(address); }

void EventEditorForm::removeLastAttendee()
{
    // Does nothing while text is being typed, so a listed guest is lost only from an empty input.
    if (attendeeInput.isEmpty() && !attendees.isEmpty())
        attendees.removeLast();
}

bool EventEditorForm::hasUninvited() const
{
    return std::any_of(attendees.begin(), attendees.end(), [&](const QString& a) { return !invitedAt.contains(a); });
}

QStringList EventEditorForm::sentAttendees() const
{
    QStringList out = attendees;
    // A complete address still in the input is sent as well, without changing the form; half-typed
    // text is left out.
    const QString typed = attendeeInput.trimmed().toLower();
    if (isEmailAddress(typed))
        out << typed;
    return out;
}

Json EventEditorForm::saveBody(const QString& zone) const
{
    // An all-day event starts at midnight whatever `from` still holds.
    const WallTime start{date, allDay ? 0 : from};
    std::optional<WallTime> end;
    const bool timesAsLoaded = loaded && loaded->date == date && loaded->endDate == endDate && loaded->from == from
                               && loaded->to == to && loaded->allDay == allDay;
    // Once any of the five values has changed, the end filled in for an event without one is sent
    // as a real end.
    if (timesAsLoaded && !allDay) {
        // Untouched: the end goes back as it came (none stays none), whatever the selects show.
        if (loaded->hasEnd)
            end = WallTime{endDate, to};
    } else if (allDay) {
        // An all-day event of a single day is sent without an end; a longer one ends at 23:59 of
        // its last day.
        if (endDate > date)
            end = WallTime{endDate, 23 * 60 + 59};
    } else if (sameDay() && to < from + 15) {
        // The end select shows the first quarter after the start; that is what is saved. From
        // 23:45 on there is none, and the event ends as it starts.
        end = WallTime{date, from + 15 < kMinutesPerDay ? from + 15 : from};
    } else {
        end = WallTime{endDate, to};
    }
    // Still needed for a loaded event whose end came before its start and was left untouched.
    if (end && *end < start)
        end = start;

    const auto textOrNull = [](const QString& text) {
        // Text of nothing but spaces is sent as null, not as an empty string.
        const QString t = text.trimmed();
        return t.isEmpty() ? Json() : Json(json::toUtf8(t));
    };
    Json body = Json::object();
    body["title"] = json::toUtf8(title.trimmed());
    body["kind"] = json::toUtf8(kind);
    body["starts_at"] = json::toUtf8(utcText(zone, start));
    body["ends_at"] = end ? Json(json::toUtf8(utcText(zone, *end))) : Json();
    body["all_day"] = allDay;
    body["location"] = textOrNull(location);
    body["notes"] = textOrNull(notes);
    body["company"] = company ? Json(json::toUtf8(*company)) : Json();
    body["color"] = colour ? Json(json::toUtf8(*colour)) : Json();
    body["reminder_minutes"] = reminderMinutes ? Json(*reminderMinutes) : Json();
    body["done"] = done;
    body["assigned_to"] = assignee ? Json(*assignee) : Json();
    Json guests = Json::array();
    for (const QString& a : sentAttendees())
        guests.push_back(json::toUtf8(a));
    body["attendees"] = std::move(guests);
    body["notify"] = notify;
    return body;
}

QString attendeeInitials(const QString& text)
{
    static const QRegularExpression separators(u"[\\s@._-]+"_s);
    const QStringList parts = text.split(separators, Qt::SkipEmptyParts);
    QString out;
    // One letter from each of the first two parts: "first.last" gives "FL", a single word one
    // letter, and empty text nothing.
    for (int i = 0; i < std::min<qsizetype>(2, parts.size()); ++i)
        out += parts.at(i).left(1).toUpper();
    return out;
}

std::vector<Member> knownPeople(const std::vector<Member>& members)
{
    std::vector<Member> out;
    for (const Member& m : members) {
        if (m.email.isEmpty())
            continue;
        Member person = m;
        // People are told apart by lower-case address, so two members whose addresses differ only
        // in capitals become one entry, with the first one's id and the later one's name.
        person.email = m.email.toLower();
        const auto same =
            std::find_if(out.begin(), out.end(), [&](const Member& k) { return k.email == person.email; });
        if (same != out.end())
            same->name = person.name; // the later one names the address, in the first one's place
        else
            out.push_back(std::move(person));
    }
    return out;
}

std::vector<Member> attendeeSuggestions(const std::vector<Member>& members, const QStringList& listed,
                                        const QString& input)
{
    const QString query = input.trimmed().toLower();
    std::vector<Member> out;
    // An empty query would match everybody, as every text contains the empty text.
    if (query.isEmpty())
        return out;
    for (const Member& m : knownPeople(members)) {
        if (out.size() == 5)
            break;
        if (listed.contains(m.email))
            continue;
        // Matches anywhere in the address or name. The address is already lower case from
        // knownPeople(); the name is lowered here.
        if (m.email.contains(query) || m.name.toLower().contains(query))
            out.push_back(m);
    }
    return out;
}

} // namespace kv::agenda
