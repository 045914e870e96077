/*
 * Reads an answer about a document's events into the rows and the notice a dialog can show.
 * readHistory settles the form first and, when the answer is usable, passes its event objects in
 * their given order to historyRow, which composes the texts through the string catalogue. Missing
 * fields become empty strings or false, so a sparse event still yields a row.
 */
#include "features/integrations/logic/partner/history_rows.h"

#include <QStringList>

#include "l10n/strings.h"

namespace kv::partner {

using namespace Qt::StringLiterals;

namespace {

QString eventText(const Json& object, std::string_view key)
{
    const Json* value = json::at(object, key);
    return json::absent(value) ? QString() : json::textOf(value);
}

bool eventTrue(const Json& object, std::string_view key)
{
    const Json* value = json::at(object, key);
    return value && value->is_boolean() && value->get<bool>();
}

// The matches are exact and case-sensitive. An unknown or empty kind falls through to the edit
// icon, so its row still has one.
QString kindIcon(const QString& kind)
{
    if (kind == u"payment_added" || kind == u"payment_updated")
        return u"payments"_s;
    if (kind == u"payment_removed" || kind == u"payment_reverted")
        return u"money_off"_s;
    if (kind == u"bank_link_created" || kind == u"bank_link_added")
        return u"link"_s;
    if (kind == u"bank_link_removed" || kind == u"bank_link_reverted")
        return u"link_off"_s;
    if (kind == u"credit_note_linked" || kind == u"credit_note_unlinked")
        return u"receipt"_s;
    if (kind == u"status_changed")
        return u"flag"_s;
    if (kind == u"deleted")
        return u"delete"_s;
    if (kind == u"restored")
        return u"restore"_s;
    return u"edit"_s;
}

} // namespace

HistoryRow historyRow(const Json& event)
{
    HistoryRow row;
    const QString kind = eventText(event, "kind");
    row.title = eventText(event, "title");
    row.reverted = eventTrue(event, "reverted");
    // The kind can mark a revert by itself: "payment_reverted" gives a revert entry even without
    // is_revert, while "status_changed" needs the flag.
    row.revertEntry = eventTrue(event, "is_revert") || kind.contains(u"revert"_s);
    // Undoing wins over having been undone: an event that is both gets the warning tone, though
    // both flags stay set.
    row.tone = row.revertEntry ? HistoryTone::warning : row.reverted ? HistoryTone::muted : HistoryTone::accent;
    row.icon = kindIcon(kind);

    // Missing parts are left out before joining, so no stray separator appears.
    QStringList when;
    if (const QString at = eventText(event, "at_local"); !at.isEmpty())
        when << at;
    if (const QString user = eventText(event, "user"); !user.isEmpty())
        when << Strings::of(u"rqhist.by"_s, {{u"name"_s, user}});
    if (const QString app = eventText(event, "app"); !app.isEmpty())
        when << Strings::of(u"rqhist.via"_s, {{u"app"_s, app}});
    row.when = when.join(u" · "_s);

    // A "details" that is no list gives no lines, as an absent one does.
    if (const Json* details = json::at(event, "details"); details && details->is_array())
        for (const Json& detail : *details) {
            if (!detail.is_object())
                continue;
            const QString after = eventText(detail, "after");
            row.details.push_back(
                {eventText(detail, "label"), eventText(detail, "before"), after.isEmpty() ? u"–"_s : after});
        }
    if (const QString reason = eventText(event, "reason"); !reason.isEmpty())
        row.reason = Strings::of(u"rqhist.reason"_s, {{u"reason"_s, reason}});
    return row;
}

HistoryAnswer readHistory(const Json& answer)
{
    HistoryAnswer out;
    const Json* linked = json::at(answer, "linked");
    // Needs an explicit false; a missing or non-boolean "linked" goes on to the next test. Being
    // tested first, it wins when "available" is false too.
    if (linked && linked->is_boolean() && !linked->get<bool>()) {
        out.form = HistoryForm::notLinked;
        return out;
    }
    const Json* available = json::at(answer, "available");
    if (available && available->is_boolean() && !available->get<bool>()) {
        out.form = HistoryForm::unavailable;
        return out;
    }
    if (const Json* items = json::at(answer, "items"); items && items->is_array())
        for (const Json& item : *items)
            if (item.is_object())
                out.rows.push_back(historyRow(item));
    // Judged from the rows kept, so a list holding nothing but non-objects counts as empty.
    out.form = out.rows.empty() ? HistoryForm::empty : HistoryForm::rows;
    return out;
}

} // namespace kv::partner
