#pragma once
// The event editor's form: its starting values for a new or an existing event, the rules of
// its time range (quarter-hour lists, an end that follows the start), its guests and the
// body it saves. Times are wall times of the user's zone until the body is written.
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "features/agenda/logic/agenda_geometry.h"
#include "features/agenda/logic/agenda_item.h"

namespace kv::agenda {

inline constexpr int kLastQuarter = 1425; // 23:45

// "15 min", "2 h", "1 h 30": the same in every language.
QString durationText(int minutes);

struct EventEditorForm {
    // What the editor is opened with for a new event.
    struct Proposal {
        WallTime start;
        std::optional<std::int64_t> assignee;
        std::optional<QString> company;
        std::optional<QString> kind;
    };

    static EventEditorForm forNew(const Proposal& proposal);
    // `initialCompany` stands in when the event names no dossier.
    static EventEditorForm forEvent(const AgendaItem& event, const std::optional<QString>& initialCompany = {});

    bool isNew = true;
    std::optional<std::int64_t> eventId;

    QString title;
    QString location;
    QString notes;
    QString kind = QStringLiteral("meeting");
    std::optional<QString> company;
    QDate date;
    QDate endDate;
    int from = 9 * 60; // minutes of the day
    int to = 10 * 60;
    bool allDay = false;
    std::optional<QString> colour;
    std::optional<std::int64_t> reminderMinutes;
    bool done = false;
    std::optional<std::int64_t> assignee;

    // An existing event's times as the service gave them: saved unchanged while the user leaves
    // the date, times and all-day switch as they were loaded (a 12:00-12:00 event stays so).
    struct LoadedTimes {
        QDate date, endDate;
        int from = 0, to = 0;
        bool allDay = false;
        bool hasEnd = false;
    };
    std::optional<LoadedTimes> loaded;

    QStringList attendees;
    QHash<QString, QString> invitedAt; // address -> when the service sent the invitation
    QString attendeeInput;
    bool notify = true;

    // ---- time range ----------------------------------------------------------------
    bool sameDay() const { return date == endDate; }
    static std::vector<int> startEntries();
    // The end list: on the start day the quarter hours after the start, else the whole day.
    std::vector<int> endEntries() const;
    // The end the end select shows: on the start day never less than a quarter after the
    // start (nor past 23:45), otherwise the end rounded down to its quarter.
    int shownEnd() const;
    // Wall minutes from the start to the shown end.
    int shownDuration() const;
    void setFrom(int minutes);
    void setTo(int minutes) { to = std::clamp(minutes, 0, 1439); }
    void pickStartDate(QDate day);
    void pickEndDate(QDate day);
    // Tapping the chosen swatch clears the colour.
    void tapSwatch(const QString& swatch) { colour = colour == swatch ? std::nullopt : std::optional(swatch); }

    // ---- guests --------------------------------------------------------------------
    // Commits typed text: valid addresses join the list (lower case, once), the last piece
    // that is not one stays in the input.
    void addAttendees(const QString& text);
    void removeAttendee(const QString& address);
    // Backspace in an empty input.
    void removeLastAttendee();
    // Whether the notify switch's caption speaks of new guests (someone is not invited yet).
    bool hasUninvited() const;
    // The list the save sends: the chips, then a valid address still in the input.
    QStringList sentAttendees() const;

    // ---- save ----------------------------------------------------------------------
    bool canSave() const { return !title.trimmed().isEmpty(); }
    // The fourteen keys in the service's order.
    Json saveBody(const QString& zone) const;
};

bool isEmailAddress(const QString& text);
// Up to two capitals for an avatar: the first letters of the first two words of a name or
// of an address's parts.
QString attendeeInitials(const QString& text);
// The members with an address, once per address in lower case (a later member with the same
// address gives its name, in the first one's place): the people the guest field knows.
std::vector<Member> knownPeople(const std::vector<Member>& members);
// Known people to propose for `input`: not yet listed, address or lower-cased name containing
// the trimmed, lower-cased input; at most five.
std::vector<Member> attendeeSuggestions(const std::vector<Member>& members, const QStringList& listed,
                                        const QString& input);

} // namespace kv::agenda
