/*
 * Holds the trash tab's filter, search and running operations, and works out the texts and rights
 * its rows show. A filter or search change is stored first and the live query then reads it when
 * it runs. Restores and purges are coroutines that mark themselves as running, wait for the
 * service, turn any failure into a TrashOutcome and read the list again where it may have changed.
 * The tab can be destroyed during such a wait, so they check a QPointer before touching members
 * afterwards.
 */
#include "features/books/logic/trash_state.h"

#include <QPointer>

#include <algorithm>
#include <set>

#include "features/books/logic/history_labels.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/history.h"
#include "util/formats.h"
#include "util/screen_action.h"
#include "util/user_time.h"

using namespace Qt::StringLiterals;

namespace kv {

std::vector<TrashChip> trashChips(const TrashList& list, const std::optional<QString>& typeFilter)
{
    std::vector<TrashChip> chips;
    QString all = Strings::of(u"common.all"_s);
    if (!list.counts.empty())
        all += u" ("_s + QString::number(list.total()) + u")"_s;
    chips.push_back(TrashChip{std::nullopt, all, !typeFilter.has_value()});

    // A set merges the three sources without duplicates and sorts by the raw type, not by the
    // translated label. With counts of {"a": 2} and an item of type "b", the chips are the
    // all-chip, "a" with (2) and "b" without a number.
    std::set<QString> types;
    for (const auto& [type, count] : list.counts)
        types.insert(type);
    for (const TrashItem& item : list.data)
        types.insert(item.type);
    // Keeps the chosen type's chip in place when the filtered list comes back empty; otherwise the
    // active filter would have no chip.
    if (typeFilter)
        types.insert(*typeFilter);
    for (const QString& type : types) {
        QString label = resourceLabel(type);
        const auto counted = std::find_if(list.counts.begin(), list.counts.end(),
                                          [&](const auto& entry) { return entry.first == type; });
        if (counted != list.counts.end())
            label += u" ("_s + QString::number(counted->second) + u")"_s;
        // An empty filter equals no type, so exactly one chip is selected: this one or the
        // all-chip.
        chips.push_back(TrashChip{type, label, typeFilter == type});
    }
    return chips;
}

bool canPurgeTrash(const std::optional<CurrentUser>& user, const std::optional<QString>& dossierFirm)
{
    if (!user)
        return false;
    // Tested before the firm, so an administrator may purge even in a dossier without one.
    if (user->isPlatformAdmin)
        return true;
    if (!dossierFirm)
        return false;
    return std::any_of(user->managedFirms.begin(), user->managedFirms.end(),
                       [&](const FirmRef& firm) { return firm.publicToken == *dossierFirm; });
}

QString trashItemKey(const TrashItem& item) { return item.type + u'-' + QString::number(item.id); }

// The author of the deletion appears only along with its date. An item with neither date gives an
// empty text.
QString trashItemDetails(const TrashItem& item, const QString& zone, const QString& language)
{
    QStringList parts;
    if (item.deletedAt) {
        const QString date = dateTimeFormat(zone).format(*item.deletedAt);
        if (item.deletedBy)
            parts << Strings::of(u"trash.deleted_at_by"_s, {{u"date"_s, date}, {u"user"_s, *item.deletedBy}});
        else
            parts << Strings::of(u"trash.deleted_at"_s, {{u"date"_s, date}});
    }
    if (item.purgeAt) {
        // Shows a day without the time, in the language's pattern; the zone still matters, since
        // it decides on which day the instant falls.
        const UserDateFormat day(datePatternFor(language), QLocale(intlTagFor(language)), zone);
        parts << Strings::of(u"trash.purge_at"_s, {{u"date"_s, day.format(*item.purgeAt)}});
    }
    return parts.join(u" · "_s);
}

QString trashRestoreTooltip(const TrashItem& item)
{
    if (item.restorable)
        return {};
    return item.blockedReason.value_or(Strings::of(u"trash.not_restorable"_s));
}

TrashTabState::TrashTabState(ApiClient& api, DossierToken company, SleepFor sleep, QObject* parent)
    : QObject(parent), m_api(api), m_company(std::move(company))
{
    QPointer<TrashTabState> self(this);
    // The query outlives this constructor, so its function owns a copy of the company and watches
    // the tab through the QPointer. Search and type are read when it runs, which is why the
    // setters store their value before calling run().
    m_query = new LiveQuery<TrashList>(
        [self, &api, company = m_company]() -> QCoro::Task<TrashList> {
            if (!self)
                co_return TrashList{};
            const QString search = self->m_search.trimmed();
            const std::optional<QString> type = self->m_type;
            co_return co_await api.history().trash(company, search, type);
        },
        std::move(sleep), this);
    // Passing the query's signal on lets a view follow the list, the busy row and the restore of
    // all through one signal.
    connect(m_query, &LiveQueryBase::changed, this, &TrashTabState::changed);
}

// The query is a child, deleted by QObject's destructor after this class's members are gone; it is
// disposed here while they still exist.
TrashTabState::~TrashTabState() { m_query->dispose(); }

void TrashTabState::chooseType(std::optional<QString> type)
{
    m_type = std::move(type);
    m_query->run();
}

void TrashTabState::setSearch(QString text)
{
    m_search = std::move(text);
    m_query->run(true);
}

void TrashTabState::refresh() { m_query->run(); }

// Returns copies, so restoreAll can work through them while the list is replaced. Before a first
// result there are none.
std::vector<TrashItem> TrashTabState::restorableItems() const
{
    std::vector<TrashItem> items;
    if (m_query->value())
        for (const TrashItem& item : m_query->value()->data)
            if (item.restorable)
                items.push_back(item);
    return items;
}

void TrashTabState::setBusy(std::optional<QString> key)
{
    m_busyKey = std::move(key);
    Q_EMIT changed();
}

// The item is taken by value because the coroutine needs it after the caller has gone on. The
// outcome is returned even when the tab has gone meanwhile.
QCoro::Task<TrashOutcome> TrashTabState::restore(TrashItem item)
{
    QPointer<TrashTabState> self(this);
    setBusy(trashItemKey(item));
    TrashOutcome outcome;
    try {
        co_await m_api.history().restoreTrash(m_company, item.type, item.id);
        outcome = {TrashOutcome::Tone::success, Strings::of(u"trash.restored_item"_s, {{u"label"_s, item.label}}),
                   true};
    } catch (const ApiException& refusal) {
        // A refusal from the service changed nothing to show, so the list is not read again. This
        // clause stands before the general one, which treats the result as uncertain.
        outcome = {TrashOutcome::Tone::failure, historyErrorMessage(refusal), false};
    } catch (const std::exception&) {
        // Restored perhaps, though the answer could not be read: the bin is read again.
        outcome = {TrashOutcome::Tone::failure, actionResultOf(std::current_exception(), ActionKind::write).message,
                   true};
    }
    // The busy mark goes whatever the outcome, or the row would stay marked after a failure.
    if (self) {
        setBusy(std::nullopt);
        if (outcome.reload)
            m_query->run();
    }
    co_return outcome;
}

// Follows the same steps as restore, but success has the notice tone and a refusal shows the
// service's own message.
QCoro::Task<TrashOutcome> TrashTabState::purge(TrashItem item)
{
    QPointer<TrashTabState> self(this);
    setBusy(trashItemKey(item));
    TrashOutcome outcome;
    try {
        co_await m_api.history().purgeTrash(m_company, item.type, item.id);
        outcome = {TrashOutcome::Tone::notice, Strings::of(u"trash.purged"_s), true};
    } catch (const ApiException& refusal) {
        outcome = {TrashOutcome::Tone::failure, refusal.message, false};
    } catch (const std::exception&) {
        // The purge may have gone through despite the failure, hence the reload.
        // current_exception() has to be called inside the handler.
        outcome = {TrashOutcome::Tone::failure, actionResultOf(std::current_exception(), ActionKind::write).message,
                   true};
    }
    if (self) {
        setBusy(std::nullopt);
        if (outcome.reload)
            m_query->run();
    }
    co_return outcome;
}

// Restores one after another, and a failure does not stop those that follow.
QCoro::Task<TrashOutcome> TrashTabState::restoreAll(std::vector<TrashItem> items)
{
    QPointer<TrashTabState> self(this);
    m_restoringAll = true;
    Q_EMIT changed();
    int done = 0;
    int failed = 0;
    for (const TrashItem& item : items) {
        bool refused = false;
        try {
            co_await m_api.history().restoreTrash(m_company, item.type, item.id);
        } catch (const std::exception&) {
            // Counted as not restored; the bin is read again at the end in any case.
            refused = true;
        }
        // Checked after each wait, before the next round uses m_api and m_company. If the tab has
        // gone, the remaining items are not sent and the blank outcome carries no message.
        if (!self)
            co_return TrashOutcome{};
        refused ? ++failed : ++done;
    }
    m_restoringAll = false;
    Q_EMIT changed();
    m_query->run();
    // With five items and one refusal, done is 4 and failed is 1: the tone is notice and the
    // plural form follows the 4. Even when all fail the tone stays notice, not failure.
    co_return TrashOutcome{
        failed == 0 ? TrashOutcome::Tone::success : TrashOutcome::Tone::notice,
        Strings::plural(u"trash.restore_all_done"_s, done,
                        {{u"done"_s, QString::number(done)}, {u"failed"_s, QString::number(failed)}}),
        true};
}

} // namespace kv
