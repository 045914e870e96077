#pragma once
// One entry of the firm agenda: an event of the team or a dossier's filing deadline, kept as
// the service sent it. Every time here is a wall time of the user's zone (a day and the
// minutes of that day): the agenda places, compares and steps by what the clocks show, so
// a day always runs from its midnight to the next, 1440 minutes, whatever the clocks do.
// Instants (UTC) appear only where the service's text is read or a body is written.
#include <QDate>
#include <QDateTime>
#include <QString>

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>

#include "models/json_read.h"

namespace kv::agenda {

inline constexpr int kMinutesPerDay = 1440;

struct WallTime {
    QDate date;
    int minute = 0; // of the day, 0 to 1439

    // Wall-clock minutes from `earlier` to this: a day counts 1440 of them, always.
    int minutesSince(const WallTime& earlier) const
    {
        return int(earlier.date.daysTo(date)) * kMinutesPerDay + (minute - earlier.minute);
    }
    WallTime plusMinutes(int minutes) const;

    auto operator<=>(const WallTime& o) const
    {
        if (const auto byDate = date.toJulianDay() <=> o.date.toJulianDay(); byDate != 0)
            return byDate;
        return minute <=> o.minute;
    }
    bool operator==(const WallTime&) const = default;
};

// The wall time of an instant in a zone.
WallTime wallTimeOf(const QString& zone, const QDateTime& instant);

// How an item is coloured: its own opaque colour, or a role of the theme's palette, which
// the screens resolve (the logic knows no palette).
struct ItemTint {
    enum class Role { own, accent, success, warning, error };
    Role role = Role::accent;
    std::uint32_t rgb = 0; // 0xRRGGBB, only for Role::own

    bool operator==(const ItemTint&) const = default;
};

// The five kinds an event is made with, in the order the menus and the sidebar list them.
inline constexpr const char16_t* kEventKinds[] = {u"meeting", u"call", u"task", u"reminder", u"other"};

// The icon name of a kind ("deadline" included); any other text reads as a meeting.
QStringView kindIcon(const QString& kind);
// The colour of an event of that kind without a colour of its own.
ItemTint kindTint(const QString& kind);
// An "#RRGGBB" text as an opaque colour; anything else is none.
std::optional<std::uint32_t> parseHexColour(const QString& text);

class AgendaItem {
public:
    // `zone` is the user's; `now` stands in for a start that is missing or unreadable.
    static AgendaItem event(Json json, const QString& zone, const WallTime& now);
    static AgendaItem deadline(Json json, const WallTime& now);

    const Json& data() const { return m_data ? *m_data : emptyData(); }
    bool isDeadline() const { return m_deadline; }
    const WallTime& start() const { return m_start; }
    const std::optional<WallTime>& end() const { return m_end; }
    // The instants the service gave (an event's), for the bodies that send them back.
    const std::optional<QDateTime>& startInstant() const { return m_startInstant; }
    const std::optional<QDateTime>& endInstant() const { return m_endInstant; }

    std::optional<std::int64_t> id() const;
    QString title() const;
    QString kind() const;
    std::optional<QString> notes() const;
    std::optional<QString> location() const;
    std::optional<Json> company() const;
    std::optional<QString> companyToken() const;
    std::optional<QString> companyName() const;
    std::optional<QString> assignee() const;
    std::optional<std::int64_t> assigneeId() const;
    bool done() const;
    bool allDay() const;
    bool overdue() const;
    QString icon() const { return kindIcon(kind()).toString(); }
    ItemTint tint() const;

    // Whether the item shows on `day`: from its start date to its end date, both included
    // (an event ending at midnight still covers the day it ends on).
    bool coversDay(QDate day) const;
    // Whether its start (an event's "starts_at", a deadline's "due_on") could be read; one that
    // could not stands at the time it was read, and a calendar leaves it out.
    bool startRead() const { return m_startRead; }

private:
    static const Json& emptyData();

    // Shared: the views copy items for every day they cover, and the map never changes once read.
    std::shared_ptr<const Json> m_data;
    bool m_deadline = false;
    bool m_allDay = false; // read once: the order and every view ask it
    bool m_startRead = true;
    WallTime m_start;
    std::optional<WallTime> m_end;
    std::optional<QDateTime> m_startInstant;
    std::optional<QDateTime> m_endInstant;
};

// The dossier tab that holds a deadline, by its "kind": a VAT return and the customer listing
// are filed from the VAT tab, the corporate tax is prepared beside the annual accounts; any
// other deadline is one of the dossier's obligations.
QString deadlineTab(const AgendaItem& item);

} // namespace kv::agenda
