/*
 * Turns the service's documents answer into what the page shows and allows: the visible rows, the
 * counters, the selection's state and what a sending carries. Nothing of an answer is kept between
 * calls; the caller passes in the items, the filters and the set of selected keys each time.
 * visibleRows gives indexes into the items, and headerCheck and toggleVisible use them on the same
 * list, so they must be worked out anew once that list changes. Selection goes by row key instead
 * and does not depend on positions.
 */
#include "features/connector/logic/connector_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "l10n/strings.h"
#include "util/formats.h"

namespace kv::connector {

using namespace Qt::StringLiterals;

namespace {

const Json* at(const Json& object, const char* key) { return json::at(object, key); }

} // namespace

// ---- categories ---------------------------------------------------------------------------

const QStringList& filterValues()
{
    // Built once on first use, so the reference handed out stays valid. counterLayout works with
    // the same number of tiles, nine: a value added or removed here needs kTiles changed as well.
    static const QStringList values{u"all"_s,       u"pending"_s, u"sent"_s,
                                    u"imported"_s,  u"linked"_s,  u"accountant_only"_s,
                                    u"duplicate"_s, u"error"_s,   u"ignored"_s};
    return values;
}

bool isKnownCategory(const QString& category) { return filterValues().contains(category) && category != u"all"; }

Role categoryRole(const QString& category)
{
    if (category == u"all")
        return Role::ink;
    if (category == u"pending" || category == u"duplicate")
        return Role::warning;
    if (category == u"sent" || category == u"accountant_only")
        return Role::accent;
    if (category == u"imported" || category == u"linked")
        return Role::success;
    if (category == u"error")
        return Role::error;
    // "ignored" ends here on purpose of the list above, together with any category not known.
    return Role::muted;
}

QString categoryIcon(const QString& category)
{
    if (category == u"all")
        return u"list_alt"_s;
    if (category == u"pending")
        return u"schedule_send"_s;
    if (category == u"sent")
        return u"outbox"_s;
    if (category == u"imported")
        return u"download_done"_s;
    if (category == u"linked")
        return u"link"_s;
    if (category == u"accountant_only")
        return u"account_balance"_s;
    if (category == u"duplicate")
        return u"content_copy"_s;
    if (category == u"error")
        return u"error_outline"_s;
    if (category == u"ignored")
        return u"visibility_off"_s;
    return u"description"_s;
}

bool Filters::differFromStart() const
{
    // A search of blanks alone counts as none, just as visibleRows trims it before matching.
    return category != u"all" || year.has_value() || direction != u"all" || !search.trimmed().isEmpty();
}

bool isIgnored(const Json& row) { return isTrue(at(row, "ignored")); }
bool hasDuplicate(const Json& row)
{
    const Json* duplicate = at(row, "duplicate");
    return duplicate && duplicate->is_object();
}
QString rowKey(const Json& row) { return textOf(at(row, "key")); }

bool matchesCategory(const Json& row, const QString& filter)
{
    // The ignored state is settled before anything else: an ignored row shows under "ignored"
    // alone, whatever its category or duplicate says.
    if (filter == u"ignored")
        return isIgnored(row);
    if (isIgnored(row))
        return false;
    if (filter == u"all")
        return true;
    // A duplicate is told by the row's own "duplicate" object, not by its category, so one row can
    // pass both this filter and that of its category.
    if (filter == u"duplicate")
        return hasDuplicate(row);
    return textOf(at(row, "category")) == filter;
}

std::vector<std::size_t> visibleRows(const std::vector<Json>& items, const Filters& filters)
{
    const QString search = filters.search.trimmed().toLower();
    const QString year = filters.year ? QString::number(*filters.year) : QString();
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Json& row = items[i];
        if (!matchesCategory(row, filters.category))
            continue;
        // Compares the start of the raw date text, so 2024 keeps "2024-03-05"; a row without a
        // date drops out as soon as a year is chosen.
        if (filters.year && !textOf(at(row, "date")).startsWith(year))
            continue;
        if (filters.direction != u"all" && textOf(at(row, "direction")) != filters.direction)
            continue;
        if (!search.isEmpty()) {
            // The fields are joined by blanks so that the end of one and the start of the next do
            // not run into one word. The amount is searched as the service's text, not as the page
            // formats it.
            const QString haystack = (textOf(at(row, "number")) + u' ' + textOf(at(row, "party")) + u' '
                                      + textOf(at(row, "ref")) + u' ' + textOf(at(row, "amount")))
                                         .toLower();
            if (!haystack.contains(search))
                continue;
        }
        out.push_back(i);
    }
    return out;
}

std::int64_t tileCount(const QString& value, const std::vector<Json>& items, const Json& counts)
{
    if (value == u"all")
        return std::count_if(items.begin(), items.end(), [](const Json& row) { return !isIgnored(row); });
    // A category missing from the counts reads as 0.
    return integerOf(json::at(counts, json::toUtf8(value)));
}

// ---- selection ----------------------------------------------------------------------------

HeaderCheck headerCheck(const std::vector<Json>& items, const std::vector<std::size_t>& visible,
                        const QSet<QString>& selected)
{
    if (visible.empty())
        return HeaderCheck::disabled;
    // Only visible rows are counted: keys selected earlier and now filtered out do not affect the
    // header's box.
    const auto ticked = std::count_if(visible.begin(), visible.end(),
                                      [&](std::size_t i) { return selected.contains(rowKey(items[i])); });
    if (ticked == 0)
        return HeaderCheck::none;
    return std::size_t(ticked) == visible.size() ? HeaderCheck::all : HeaderCheck::some;
}

void toggleVisible(const std::vector<Json>& items, const std::vector<std::size_t>& visible, QSet<QString>& selected)
{
    // Decided before the loop, because the loop changes the set it is decided from. With two of
    // five visible rows selected this is false, so the other three join; selected keys of hidden
    // rows stay as they are.
    const bool all = headerCheck(items, visible, selected) == HeaderCheck::all;
    for (std::size_t i : visible) {
        if (all)
            selected.remove(rowKey(items[i]));
        else
            selected.insert(rowKey(items[i]));
    }
}

bool sendingPossible(const Json& connection)
{
    // A missing "deposit_allowed" does not block, only an explicit false does; the other two must
    // be explicitly true.
    return isTrue(at(connection, "send_enabled")) && !isFalse(at(connection, "deposit_allowed"))
           && isTrue(at(connection, "connected"));
}

std::vector<Json> selectedRows(const std::vector<Json>& items, const QSet<QString>& selected)
{
    std::vector<Json> out;
    for (const Json& row : items)
        if (selected.contains(rowKey(row)))
            out.push_back(row);
    return out;
}

SelectionSummary summarise(const Json& answer, const std::vector<Json>& items, const QSet<QString>& selected)
{
    SelectionSummary out;
    // Counts go by the rows found in `items`, so a selected key whose row is no longer there adds
    // nothing.
    for (const Json& row : selectedRows(items, selected)) {
        ++out.selected;
        // An ignored row can only be restored: it counts as neither ignorable nor eligible, even
        // when its "can_send" is true.
        if (isIgnored(row)) {
            ++out.restorable;
            continue;
        }
        ++out.ignorable;
        if (isTrue(at(row, "can_send")))
            ++out.eligible;
    }
    const Json connection = mapOf(at(answer, "connection"));
    out.blocked = !sendingPossible(connection);
    const std::int64_t limit = integerOf(at(answer, "send_max"));
    // A missing or unreadable "send_max" reads as 0 and takes the default of 50. Other values are
    // clamped while still 64 bits wide, so that narrowing to int cannot wrap them.
    out.limit =
        limit == 0
            ? 50
            : int(std::clamp<std::int64_t>(limit, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    return out;
}

SendPlan sendPlan(const std::vector<Json>& rows)
{
    SendPlan out;
    for (const Json& row : rows) {
        if (!isTrue(at(row, "can_send")) || isIgnored(row))
            continue;
        // A missing id reads as 0 and is skipped before the amount is added, so the total covers
        // exactly the rows whose ids are listed.
        const std::int64_t id = integerOf(at(row, "rq_id"));
        if (id < 1)
            continue;
        out.ids.push_back(id);
        // Each amount as the shortest decimal it reads as, so that 0.1 and 0.2 make 0.3.
        out.total = out.total + Decimal::fromDouble(realOf(at(row, "amount"))).value_or(Decimal());
    }
    return out;
}

QStringList ignoreKeys(const std::vector<Json>& rows, bool ignored)
{
    QStringList out;
    // With `ignored` true this gives the rows still to be ignored, with false those to be
    // restored; rows already in the wanted state are left out.
    for (const Json& row : rows)
        if (isIgnored(row) != ignored)
            out << rowKey(row);
    return out;
}

// ---- the connection -----------------------------------------------------------------------

QStringList problems(const Json& connection, const QString& zone)
{
    QStringList out;
    const auto joined = [](const QString& label, const QString& text) -> QString { return label + u" · "_s + text; };
    if (const QString text = textOf(at(connection, "auth_error")); !text.isEmpty())
        out << joined(Strings::of(u"wav.auth_error"_s), text);
    if (const QString text = textOf(at(connection, "last_error")); !text.isEmpty())
        out << joined(Strings::of(u"wav.last_error"_s), text);
    // A stop date that cannot be parsed comes back as its own text, so the box still appears.
    if (const QString date = dateTimeText(at(connection, "halted_at"), zone); !date.isEmpty())
        out << Strings::of(u"wav.halted"_s).replace(u"{date}"_s, date);
    if (isFalse(at(connection, "deposit_allowed"))) {
        const QString text = textOf(at(connection, "deposit_denied_message"));
        out << (text.isEmpty() ? Strings::of(u"wav.deposit_denied"_s) : text);
    }
    return out;
}

QuotaNumbers quota(const Json& connection)
{
    QuotaNumbers out;
    out.forFile = integerOf(at(connection, "requests_today"));
    // The overall count is never shown below this dossier's own: with 12 requests here and no
    // overall count, which reads as 0, both are 12.
    out.all = std::max(integerOf(at(connection, "requests_today_global")), out.forFile);
    out.max = integerOf(at(connection, "quota_per_day"));
    return out;
}

// ---- layouts ------------------------------------------------------------------------------

CounterLayout counterLayout(int width)
{
    constexpr int kTiles = 9;
    constexpr int kGap = 8;
    CounterLayout out;
    // A column takes 120 with its gap, and the last one needs no gap, hence the gap added to the
    // width. At 800 this gives 808 / 120 = 6 columns.
    out.columns = std::clamp((std::max(width, 0) + kGap) / 120, 2, kTiles);
    // Both divisions round up. Nine tiles in 6 columns need 2 lines, and spreading them over 2
    // lines puts 5 on the fullest, so the lines hold 5 and 4 rather than 6 and 3.
    out.lines = (kTiles + out.columns - 1) / out.columns;
    out.perLine = (kTiles + out.lines - 1) / out.lines;
    // The tiles share what the gaps leave: at 800, (800 - 4 * 8) / 5 = 153. A width too small for
    // the gaps gives 0, not a negative size.
    out.tileWidth = std::max(0, (width - (out.perLine - 1) * kGap) / out.perLine);
    return out;
}

RowLayout rowLayout(int tabWidth)
{
    // The thresholds rise, so a side panel implies the type column, and that implies the table.
    return {.table = tabWidth >= 820, .typeColumn = tabWidth >= 1000, .sidePanel = tabWidth >= 1100};
}

// ---- progress -----------------------------------------------------------------------------

bool Progress::ended() const { return state == u"done" || state == u"error" || state == u"idle"; }

Progress readProgress(const Json& answer)
{
    Progress out;
    out.state = textOf(at(answer, "state"));
    // Clamped before the narrowing to int: 130 gives 100, a missing value 0.
    out.percent = int(std::clamp<std::int64_t>(integerOf(at(answer, "pct")), 0, 100));
    out.label = textOf(at(answer, "label"));
    out.error = textOf(at(answer, "error"));
    const std::vector<Json> log = objectsOf(at(answer, "log"));
    // Walks back from the end of the log, which is taken to hold the newest entry last; of six
    // entries it takes the sixth down to the third. The unsigned index stays one above the entry
    // read, so it stops at 0 without wrapping.
    for (std::size_t i = log.size(); i > 0 && out.log.size() < 4; --i)
        out.log << textOf(at(log[i - 1], "at")) + u"  "_s + textOf(at(log[i - 1], "msg"));
    return out;
}

Progress queuedProgress()
{
    Progress out;
    // "queued" is not among the states that end a sending, so polling carries on from here.
    out.state = u"queued"_s;
    out.label = Strings::of(u"wav.queued"_s);
    return out;
}

} // namespace kv::connector
