/*
 * Turns the raw JSON of transfers into yes-or-no answers, days and display lines, keeping no state
 * between calls. Most lines read their fields through text(), which gives an empty text for
 * anything but a string or a number. Dates go through dayOf(), on which dateText() and
 * arrivesLater() build, so a card, the history and the accept notice agree on the day.
 */
#include "features/company_data/logic/transfer_rules.h"

#include <QRegularExpression>

#include "l10n/strings.h"
#include "l10n/word_text.h"
#include "util/formats.h"

namespace kv::transfers {

using namespace Qt::StringLiterals;

namespace {

// "2026-12-18" and nothing else: a calendar date, not an instant at some midnight.
bool isBareDate(const QString& value)
{
    static const QRegularExpression pattern(u"^\\d{4}-\\d{2}-\\d{2}$"_s);
    return pattern.match(value).hasMatch();
}

} // namespace

QString text(const Json& item, std::string_view key)
{
    // A boolean, an object or a missing key gives the empty text, so a comparison such as status
    // == "pending" simply fails.
    const Json* v = json::at(item, key);
    return v && (v->is_string() || v->is_number()) ? json::textOf(v) : QString();
}

std::vector<Json> itemsOf(const Json& answer)
{
    return json::tolerantList<Json>(json::at(answer, "items"), [](const Json& e) { return e; });
}

bool canManage(const Json& answer)
{
    const Json* v = json::at(answer, "can_manage");
    // The type is checked before the value is taken: the number 1 or the text "true" counts as no.
    return v && v->is_boolean() && v->get<bool>();
}

bool isIncoming(const Json& item) { return text(item, "direction") == u"incoming"; }

bool isPending(const Json& item) { return isIncoming(item) && text(item, "status") == u"pending"; }

int pendingCount(const Json& answer)
{
    int count = 0;
    // Each test adds 0 or 1 to the count.
    for (const Json& item : itemsOf(answer))
        count += isPending(item);
    return count;
}

QString buttonTooltip(int pending)
{
    const QString button = Strings::of(u"tr.button"_s);
    if (pending <= 0)
        return button;
    return button + u" · "_s + Strings::of(u"tr.status.pending"_s) + u" ("_s + QString::number(pending) + u')';
}

std::optional<QDate> dayOf(const Json* value, const QString& zone)
{
    if (!value || !value->is_string())
        return std::nullopt;
    const QString raw = json::textOf(value).trimmed();
    // The bare date is taken first, so that the zone can never shift it.
    if (isBareDate(raw)) {
        // A day that does not exist ("2026-02-30") is unreadable, not the next one.
        const QDate day = QDate::fromString(raw, Qt::ISODate);
        return day.isValid() ? std::optional<QDate>(day) : std::nullopt;
    }
    const auto instant = json::parseIsoDate(raw);
    if (!instant || !instant->isValid())
        return std::nullopt;
    // In zone Europe/Brussels "2026-12-18T23:30:00Z" is 00:30 the next morning, so the day given
    // is 2026-12-19.
    return UserTime::wallIn(zone, *instant).date();
}

QString dateText(const Json* value, const QString& zone)
{
    const auto day = dayOf(value, zone);
    return day ? dateFormat().format(*day) : QString();
}

bool arrivesLater(const Json& item, QDate today, const QString& zone)
{
    const auto day = dayOf(json::at(item, "effective_on"), zone);
    // Strictly after: a dossier that moves today is announced with "tr.accepted", one that moves
    // tomorrow with "tr.accepted_later".
    return day && *day > today;
}

QString acceptedTextKey(const Json& item, QDate today, const QString& zone)
{
    return arrivesLater(item, today, zone) ? u"tr.accepted_later"_s : u"tr.accepted"_s;
}

QString vatLine(const Json& item)
{
    const QString vat = text(item, "shop_vat");
    // The key's presence decides whether there is a line, not the text read from it.
    return json::at(item, "shop_vat") ? Strings::of(u"tr.vat"_s, {{u"vat"_s, vat}}) : QString();
}

QString fromLine(const Json& item) { return Strings::of(u"tr.from"_s, {{u"firm"_s, text(item, "from_name")}}); }

QString requestedLine(const Json& item, const QString& zone)
{
    // A missing name or day takes the phrase without it, never a sentence with a hole.
    const QString who = text(item, "requested_by").trimmed();
    const QString date = dateText(json::at(item, "requested_at"), zone);
    if (who.isEmpty())
        return date.isEmpty() ? Strings::of(u"tr.requested"_s) : Strings::of(u"tr.requested_on"_s, {{u"date"_s, date}});
    if (date.isEmpty())
        return Strings::of(u"tr.requested_by_only"_s, {{u"who"_s, who}});
    return Strings::of(u"tr.requested_by"_s, {{u"who"_s, who}, {u"date"_s, date}});
}

QString plannedLine(const Json& item, const QString& zone)
{
    const Json* on = json::at(item, "effective_on");
    if (!on)
        return Strings::of(u"tr.date_now"_s);
    return Strings::of(u"tr.date"_s, {{u"date"_s, dateText(on, zone)}});
}

QString messengerLine(const Json& item)
{
    const Json* v = json::at(item, "include_messenger");
    // Without a boolean true the card says that the messenger is not included.
    const bool included = v && v->is_boolean() && v->get<bool>();
    return Strings::of(included ? u"tr.messenger_yes"_s : u"tr.messenger_no"_s);
}

QString historyFirmLine(const Json& item)
{
    if (isIncoming(item))
        return Strings::of(u"tr.in"_s, {{u"firm"_s, text(item, "from_name")}});
    return Strings::of(u"tr.out"_s, {{u"firm"_s, text(item, "to_name")}});
}

QString statusText(const Json& item) { return codeText(u"tr.status."_s, text(item, "status"), u"tr.status_unknown"_s); }

QString historyDate(const Json& item, const QString& zone)
{
    const Json* completed = json::at(item, "completed_at");
    // The completion day wins; a transfer without one is dated by its request.
    return dateText(completed ? completed : json::at(item, "requested_at"), zone);
}

} // namespace kv::transfers
