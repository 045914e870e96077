/*
 * Turns one element of the service's answer into an agenda item and answers questions about it.
 * The factories read the times once, convert them to wall times of the user's zone, then move the
 * JSON into shared, constant storage. The other accessors look their values up in that JSON on
 * each call, so a missing or oddly typed field shows up as an empty result or a default and not as
 * an error. Deadlines and events share one type, and a flag set by the factory decides which
 * fields count.
 */
#include "features/agenda/logic/agenda_item.h"

#include "features/workspace/logic/workspace_rules.h"

#include "util/hue.h"
#include "util/user_time.h"

namespace kv::agenda {

using namespace Qt::StringLiterals;

WallTime WallTime::plusMinutes(int minutes) const
{
    // The division rounds towards the earlier day, so the minute stays within 0 to 1439 for
    // negative totals too. 00:10 minus 20 gives total -10, days -1 and minute 1430, which is 23:50
    // the day before; a total of exactly -1440 gives days -1 and minute 0.
    const int total = minute + minutes;
    const int days = total >= 0 ? total / kMinutesPerDay : -((-total + kMinutesPerDay - 1) / kMinutesPerDay);
    return {date.addDays(days), total - days * kMinutesPerDay};
}

WallTime wallTimeOf(const QString& zone, const QDateTime& instant)
{
    const QDateTime wall = UserTime::wallIn(zone, instant);
    // Seconds are dropped here, which is why an event also keeps its instants.
    return {wall.date(), wall.time().hour() * 60 + wall.time().minute()};
}

namespace {

// A text without a zone is already a wall time of the user's zone; one with a zone is an
// instant.
struct ReadTime {
    WallTime wall;
    QDateTime instant;
};

std::optional<ReadTime> readTime(const Json& data, std::string_view key, const QString& zone)
{
    const auto text = json::strOrNull_(json::at(data, key));
    if (!text)
        return std::nullopt;
    // A missing, unparsable or invalid text gives no time at all; the caller decides what stands
    // in for it.
    const auto parsed = json::parseIsoDate(*text);
    if (!parsed || !parsed->isValid())
        return std::nullopt;
    // Local time is how a text without a zone comes out of the parser. Its digits are kept as the
    // wall time and only the instant is worked out through the user's zone, not the computer's.
    if (parsed->timeSpec() == Qt::LocalTime) {
        const WallTime wall{parsed->date(), parsed->time().hour() * 60 + parsed->time().minute()};
        return ReadTime{wall, UserTime::instantIn(zone, wall.date, wall.minute)};
    }
    const QDateTime utc = parsed->toUTC();
    return ReadTime{wallTimeOf(zone, utc), utc};
}

std::optional<QString> textAt(const Json& data, std::string_view key)
{
    const Json* v = json::at(data, key);
    if (json::absent(v))
        return std::nullopt;
    // Values that are not strings are turned into text, so a number sent where a text is expected
    // still shows.
    return v->is_string() ? json::fromUtf8(v->get<std::string>()) : json::textOf(v);
}

std::optional<std::int64_t> integerAt(const Json* v)
{
    if (json::absent(v) || !v->is_number())
        return std::nullopt;
    return json::num_(v).toInt(); // a fraction is truncated
}

} // namespace

QStringView kindIcon(const QString& kind)
{
    if (kind == u"deadline")
        return u"event_note";
    if (kind == u"call")
        return u"phone";
    if (kind == u"task")
        return u"check_circle_outline";
    if (kind == u"reminder")
        return u"notifications_none";
    if (kind == u"other")
        return u"label_outline";
    return u"groups";
}

ItemTint kindTint(const QString& kind)
{
    if (kind == u"call")
        return {ItemTint::Role::own, hueRgb(Hue::sky)};
    if (kind == u"task")
        return {ItemTint::Role::success, 0};
    if (kind == u"reminder")
        return {ItemTint::Role::own, hueRgb(Hue::pink)};
    // Meetings, "other" and unknown kinds end here.
    return {ItemTint::Role::accent, 0};
}

std::optional<std::uint32_t> parseHexColour(const QString& text)
{
    if (text.size() != 7)
        return std::nullopt;
    std::uint32_t value = 0;
    for (const QChar c : QStringView(text).mid(1)) {
        const int digit = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
        if (digit < 0)
            return std::nullopt; // also refuses the signs and "0x" a number parser would take
        // Six digits fill at most 24 bits, so the value cannot overflow. Each digit shifts the
        // earlier ones by four bits: a text ending in 0000ff gives 15 * 16 + 15 = 255.
        value = value * 16 + std::uint32_t(digit);
    }
    return value;
}

const Json& AgendaItem::emptyData()
{
    static const Json empty = Json::object();
    return empty;
}

AgendaItem AgendaItem::event(Json json, const QString& zone, const WallTime& now)
{
    AgendaItem item;
    // The instant is set only when the text could be read. Otherwise the item stands at `now` with
    // its start marked as unread, and readCalendar drops it.
    if (const auto start = readTime(json, "starts_at", zone)) {
        item.m_start = start->wall;
        item.m_startInstant = start->instant;
    } else {
        item.m_start = now;
        item.m_startRead = false;
    }
    // An unreadable end counts as no end; the event is kept.
    if (const auto end = readTime(json, "ends_at", zone)) {
        item.m_end = end->wall;
        item.m_endInstant = end->instant;
    }
    const Json* allDay = json::at(json, "all_day");
    // Only a real boolean true makes the event all-day; a text or a number does not.
    item.m_allDay = allDay != nullptr && allDay->is_boolean() && allDay->get<bool>();
    // Read first, then moved into the item: the answer's map is not copied.
    item.m_data = std::make_shared<const Json>(std::move(json));
    return item;
}

AgendaItem AgendaItem::deadline(Json json, const WallTime& now)
{
    AgendaItem item;
    item.m_deadline = true;
    item.m_allDay = true;
    // A due date is a plain day, so no zone is involved and the item sits at that day's midnight.
    // It gets no end and no instants, so it covers the due day alone.
    const auto text = json::strOrNull_(json::at(json, "due_on"));
    const QDate due = text ? QDate::fromString(*text, Qt::ISODate) : QDate();
    item.m_start = due.isValid() ? WallTime{due, 0} : now;
    item.m_startRead = due.isValid();
    item.m_data = std::make_shared<const Json>(std::move(json));
    return item;
}

QString deadlineTab(const AgendaItem& item)
{
    // Read from the raw data because kind() answers "deadline" for every deadline.
    const QString kind = textAt(item.data(), "kind").value_or(QString());
    if (kind == u"vat_return" || kind == u"client_listing")
        return u"vat"_s;
    if (kind == u"corporate_tax")
        return u"annual_accounts"_s;
    return workspace::tab_id::obligations.toString();
}

std::optional<std::int64_t> AgendaItem::id() const { return integerAt(json::at(data(), "id")); }

QString AgendaItem::title() const
{
    if (!m_deadline)
        return textAt(data(), "title").value_or(QString());
    QString out = textAt(data(), "label").value_or(QString());
    // The separator appears only with a period: label "X" and period "Q1" give "X · Q1", and
    // without a period the label stands alone.
    if (const auto period = textAt(data(), "period"))
        out += u" · "_s + *period;
    return out;
}

QString AgendaItem::kind() const
{
    if (m_deadline)
        return u"deadline"_s;
    // An event without a kind reads as a meeting, matching the fallback icon and tint.
    return textAt(data(), "kind").value_or(u"meeting"_s);
}

std::optional<QString> AgendaItem::notes() const { return textAt(data(), "notes"); }
std::optional<QString> AgendaItem::location() const { return textAt(data(), "location"); }

std::optional<Json> AgendaItem::company() const
{
    const Json* v = json::at(data(), "company");
    if (v == nullptr || !v->is_object())
        return std::nullopt;
    // Returns a copy, so the result does not depend on the item staying alive.
    return *v;
}

std::optional<QString> AgendaItem::companyToken() const
{
    const auto c = company();
    return c ? textAt(*c, "token") : std::nullopt;
}

std::optional<QString> AgendaItem::companyName() const
{
    const auto c = company();
    return c ? textAt(*c, "name") : std::nullopt;
}

std::optional<QString> AgendaItem::assignee() const
{
    const Json* v = json::at(data(), "assigned_to");
    return (v != nullptr && v->is_object()) ? textAt(*v, "name") : std::nullopt;
}

std::optional<std::int64_t> AgendaItem::assigneeId() const
{
    const Json* v = json::at(data(), "assigned_to");
    return (v != nullptr && v->is_object()) ? integerAt(json::at(*v, "id")) : std::nullopt;
}

bool AgendaItem::done() const
{
    const Json* v = json::at(data(), "done");
    if (v != nullptr && v->is_boolean() && v->get<bool>())
        return true;
    // A deadline may also be marked done by its status. A missing status compares unequal to the
    // text, so it reads as not done.
    return m_deadline && textAt(data(), "status") == u"done"_s;
}

bool AgendaItem::allDay() const { return m_allDay; }

bool AgendaItem::overdue() const { return m_deadline && textAt(data(), "status") == u"overdue"_s; }

ItemTint AgendaItem::tint() const
{
    // A deadline's tint depends on its status alone; a "color" in its data is ignored.
    if (m_deadline)
        return {overdue() ? ItemTint::Role::error : ItemTint::Role::warning, 0};
    const Json* v = json::at(data(), "color");
    // A colour that does not parse falls through to the tint of the kind.
    if (v != nullptr && v->is_string())
        if (const auto own = parseHexColour(json::fromUtf8(v->get<std::string>())))
            return {ItemTint::Role::own, *own};
    return kindTint(kind());
}

bool AgendaItem::coversDay(QDate day) const
{
    // Without an end the item covers its start date only. An end dated before the start leaves no
    // day that satisfies both comparisons, so such an item shows nowhere.
    const QDate last = m_end ? m_end->date : m_start.date;
    return day >= m_start.date && day <= last;
}

} // namespace kv::agenda
