/*
 * Keeps the panel's state and changes it in answer to the user, the lock, the session and the
 * services, then calls publish() so that listeners read the state again. An overview fills the
 * firms and dossiers, and the inbox is asked for after it. Opening a dossier moves from the home
 * rows to its hits, and a hit leads to a preview or to a link handed to the host. Callbacks that
 * touch the model hold a QPointer to it. Late answers are told apart by three marks: m_generation
 * for session and lock, m_searchToken for searches, and the hit's key for previews.
 */
#include "panel_model.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <exception>

#include "panel_search.h"
#include "security/signin_links.h"
#include "util/file_names.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace kv::panel {

namespace {

// Compared with differences of now(), so in the unit of the uptime service. A panel opened 44
// after the last good load keeps its dossiers; at 45 it asks again.
constexpr double kReloadAfter = 45.0;
// Least time between two starts of the offline sync, in the same unit as kReloadAfter;
// setOffline(true) starts the wait afresh.
constexpr double kSyncAfter = 1800.0;
// Holds back only the service's search. The local index is asked on each change of the text.
constexpr auto kSearchDelay = 160ms;

const QString kScheme = u"kestravon"_s;

QUrl openLink(const QString& path)
{
    QUrl url;
    url.setScheme(kScheme);
    url.setHost(u"open"_s);
    url.setPath(path);
    return url;
}

} // namespace

// Turns a hit's title into a file name. With pdf set, "Invoice 3/4.PDF" becomes "Invoice 3-4.PDF",
// loses its ending and gets ".pdf" back, so safeFilename() receives "Invoice 3-4.pdf".
QString previewFileName(const QString& title, bool pdf)
{
    QString base = title;
    for (const QChar c : {u'/', u':', u'\\'})
        base.replace(c, u'-');
    // Compared in lower case, so ".PDF" goes too and the ending added below is not doubled.
    if (pdf && base.toLower().endsWith(u".pdf"_s))
        base.chop(4);
    // What the cleaning would leave of it: no blanks around, no leading dots.
    QString rest = base.trimmed();
    // Only the probe is shortened here; base keeps its blanks and dots for safeFilename(). A title
    // of "..." leaves the probe empty and becomes "document".
    while (rest.startsWith(u'.'))
        rest.remove(0, 1);
    if (rest.trimmed().isEmpty())
        base = u"document"_s;
    return safeFilename(pdf ? base + u".pdf"_s : base);
}

namespace link {

// Gives no link when the id is not an identifier, checked before the id enters the path. Tab
// "documents" with the search text "a&b" gives the query tab=documents&q=a%26b.
std::optional<QUrl> dossier(const QString& id, const std::optional<QString>& tab, const std::optional<QString>& query)
{
    if (!links::isIdentifier(id))
        return std::nullopt;
    QUrl url = openLink(u"/company/"_s + id);
    // Encoded by hand: a "+", "&" or "=" in the search text stays that character.
    QStringList items;
    if (tab)
        items.append(u"tab="_s + QString::fromLatin1(QUrl::toPercentEncoding(*tab)));
    // An empty search text is left out as a missing one is, so the link carries no bare "q=".
    if (query && !query->isEmpty())
        items.append(u"q="_s + QString::fromLatin1(QUrl::toPercentEncoding(*query)));
    // The items are already percent-encoded, and strict mode takes them as written. Without items
    // no query is set, so the link has no trailing "?".
    if (!items.isEmpty())
        url.setQuery(items.join(u'&'), QUrl::StrictMode);
    return url;
}

// Unlike the dossier link, this one has no path: the id travels in the query, as it stands, once
// isIdentifier() has accepted it.
std::optional<QUrl> conversation(const QString& id)
{
    if (!links::isIdentifier(id))
        return std::nullopt;
    QUrl url = openLink(QString());
    url.setQuery(u"qx_open=messenger&company="_s + id, QUrl::StrictMode);
    return url;
}

QUrl home() { return openLink(u"/home"_s); }

QUrl newDossier() { return openLink(u"/new-dossier"_s); }

QUrl prospect() { return openLink(u"/prospect"_s); }

QUrl inbox() { return openLink(u"/messenger"_s); }

// Picks the tab by the hit's group and, for documents and bank lines, passes the title as the
// search text so that the tab can narrow to it. Imports and cloud items name only the tab, and a
// message leads to the dossier's conversation.
std::optional<QUrl> forHit(const QxHit& hit, const QxDossier& d)
{
    switch (hit.group) {
    case QxHit::Group::sale:
    case QxHit::Group::purchase:
    case QxHit::Group::credit_note:
        return dossier(d.id, u"documents"_s, hit.title);
    case QxHit::Group::bank:
        return dossier(d.id, u"bank"_s, hit.title);
    case QxHit::Group::import:
        return dossier(d.id, u"documents"_s);
    case QxHit::Group::message:
        return conversation(d.id);
    case QxHit::Group::cloud:
        return dossier(d.id, u"cloud"_s);
    }
    // Reached only by a group value that no case names; callers then open nothing.
    return std::nullopt;
}

} // namespace link

// The settings and the lock are used without a check and must be there. The index, the login item,
// the hot key and the save folder may be null and are tested before use. Both arguments are moved
// from, so the body reads the members.
QxPanelModel::QxPanelModel(QxPanelServices services, QxPanelModelOptions options, QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_options(std::move(options))
{
    // The host may supply its own debounce maker; otherwise the Qt one is used. m_debounce has to
    // exist before any search, since cancelSearches() calls it unconditionally.
    m_debounce = m_options.debounces ? m_options.debounces() : qtDebounces()();
    m_state.offlineOn = m_services.settings->flag(u"qx.panel.offline"_s, false);
    m_state.hotKeyOn = m_services.settings->flag(u"qx.panel.hotkey"_s, true);
    m_state.protectionOn = protectionSetting();
    m_state.loginOn = m_services.loginItem && m_services.loginItem->enabled();
    // The index and the lock keep these callbacks and may call them after the model is gone; the
    // QPointer is null by then.
    QPointer<QxPanelModel> self(this);
    if (m_services.index)
        m_services.index->setOnStats([self](const QxOfflineStats& stats) {
            // Equal statistics publish nothing, which spares listeners a needless redraw.
            if (!self || self->m_state.offlineStats == stats)
                return;
            self->m_state.offlineStats = stats;
            self->publish();
        });
    m_services.lock->setOnChange([self] {
        if (self)
            self->lockChanged();
    });
}

// Cancels the searches and the preview still under way. Other requests keep no task here, and
// their callbacks stop at the null QPointer.
QxPanelModel::~QxPanelModel()
{
    for (const auto& task : std::as_const(m_searchTasks))
        task->cancel();
    if (m_previewTask)
        m_previewTask->cancel();
}

// The result holds references into m_state and m_haystacks, so use it at once and do not keep it
// across a change of state. Values are matched to the fields by position: pins and recents have
// the same type, and swapping them would still compile.
QxListInputs QxPanelModel::lists() const
{
    return {m_state.firms,       m_state.dossiers,  m_state.activeFirm, m_state.pins, m_state.recents,
            m_state.draftCounts, m_state.kpiFilter, m_state.query,      &m_haystacks};
}

// The range that selection moves in: the hits while a dossier is open, the home rows otherwise.
// The home rows are computed anew at each call.
int QxPanelModel::rowCount() const
{
    return static_cast<int>(m_state.openDossier ? m_state.hits.size() : homeRows(lists()).size());
}

void QxPanelModel::publish() { Q_EMIT changed(); }

// Without an uptime service the time stands at 0.0, so no interval ever runs out; forced loads
// still go through.
double QxPanelModel::now() const { return m_services.uptime ? m_services.uptime() : 0.0; }

// The stored protection value wins when there is one; the older-style flag counts only when it is
// absent, and false when neither is set.
bool QxPanelModel::protectionSetting() const
{
    return m_services.settings->protection().value_or(m_services.settings->flag(u"qx.panel.appLock"_s, false));
}

// Tells whether an answer belongs to a past state. A request sent at generation 3 is dropped once
// clearSensitive() has made it 4. The lock is also asked directly, because m_state.locked is a
// copy that is only as fresh as the last time it was read.
bool QxPanelModel::stale(quint64 generation) const
{
    return generation != m_generation || m_state.locked || m_services.lock->isLocked();
}

void QxPanelModel::touchActivity()
{
    if (m_services.lock->unlocked())
        m_services.lock->touch();
}

// Each action may be empty; the places that call them test first.
void QxPanelModel::setHostActions(std::function<void(const QUrl&)> onOpen, std::function<void()> onClose,
                                  std::function<void()> onQuit)
{
    m_onOpen = std::move(onOpen);
    m_onClose = std::move(onClose);
    m_onQuit = std::move(onQuit);
}

// ---- Lifecycle and overview

void QxPanelModel::panelOpened()
{
    // The lock is read again at each opening, and a locked panel drops its data before anything is
    // shown. Otherwise load(false) leaves recent dossiers in place.
    m_state.locked = m_services.lock->isLocked();
    if (m_state.locked) {
        clearSensitive();
        return;
    }
    touchActivity();
    load(false);
}

// Stops running searches and lets go of the preview's bytes, but keeps the dossiers, the open
// dossier and the query for the next opening.
void QxPanelModel::panelClosed()
{
    cancelSearches();
    dropPreviewTask();
    m_state.previewKind = QxPreviewKind::none;
    m_state.previewData.reset();
    m_state.preview.reset();
    publish();
}

// Locking empties the state and makes answers under way stale. Unlocking therefore has nothing
// left to show and forces a load.
void QxPanelModel::lockChanged()
{
    m_state.protectionOn = protectionSetting();
    m_state.locked = m_services.lock->isLocked();
    if (m_state.locked)
        clearSensitive();
    else
        load(true);
}

// Asks for the overview, applies it, publishes, and only then asks for the inbox and starts the
// offline sync. The list thus appears without waiting for the unread counts.
void QxPanelModel::load(bool force)
{
    // A request is skipped only if all four hold: not forced, loaded before, still within the
    // interval, and dossiers present. An empty list is asked for again each time.
    if (!force && m_lastLoad && now() - *m_lastLoad < kReloadAfter && !m_state.dossiers.isEmpty())
        return;
    // Only an empty panel shows the loading phase; a refresh leaves the present list in view.
    if (m_state.dossiers.isEmpty())
        m_state.phase = QxPhase::loading;
    publish();
    QPointer<QxPanelModel> self(this);
    const quint64 generation = m_generation;
    m_services.api->get(u"panel/overview"_s, {}, [self, generation](QxPanelAnswer answer) {
        // An answer sent before a sign-out, a change of user or a lock brings back nothing.
        if (!self || self->stale(generation))
            return;
        if (const auto* failure = std::get_if<QxPanelFailure>(&answer)) {
            self->loadFailed(*failure);
            return;
        }
        // The readers may throw on an unexpected shape. applyOverview() reads the whole answer
        // into locals before it touches the state, so such an answer leaves the former lists
        // whole.
        try {
            self->applyOverview(std::get<Json>(answer));
        } catch (const std::exception&) {
            // An answer no reader understood ends the loading as an unreadable one does.
            self->loadFailed({QxPanelError::decoding});
            return;
        }
        // Set only after a good answer, so a failed load does not hold back the next opening.
        self->m_lastLoad = self->now();
        self->m_state.phase = QxPhase::ready;
        self->publish();
        // Asked after the overview because applyInbox() writes its counts into the dossiers that
        // the overview has just set.
        self->m_services.api->get(u"messenger/inbox"_s, {}, [self, generation](QxPanelAnswer inbox) {
            if (!self || self->stale(generation))
                return;
            if (const auto* items = std::get_if<Json>(&inbox)) {
                try {
                    self->applyInbox(*items);
                } catch (const std::exception&) {
                    // The counts stay as they were.
                }
            }
        });
        self->syncOfflineIfNeeded();
    });
}

// A missing or refused session clears the data; the other failures keep it. With 12 dossiers in
// memory an offline answer leaves the phase ready, with none it becomes offline. The phase is set
// after clearSensitive(), which publishes by itself, hence the second publish().
void QxPanelModel::loadFailed(const QxPanelFailure& failure)
{
    switch (failure.error) {
    case QxPanelError::noSession:
        clearSensitive();
        m_state.phase = QxPhase::noSession;
        break;
    case QxPanelError::unauthorized:
        clearSensitive();
        m_state.phase = QxPhase::expired;
        break;
    case QxPanelError::disabled:
        m_state.phase = m_state.dossiers.isEmpty() ? QxPhase::unavailable : QxPhase::ready;
        break;
    case QxPanelError::offline:
    case QxPanelError::decoding:
    case QxPanelError::server:
        m_state.phase = m_state.dossiers.isEmpty() ? QxPhase::offline : QxPhase::ready;
        break;
    }
    publish();
}

// Replaces the firms and dossiers with those of the answer, then brings what depends on them into
// line: haystacks, active firm, pins, recents, the open dossier and the offline index. It does not
// publish in the end; load() does.
void QxPanelModel::applyOverview(const Json& overview)
{
    qint64 userId = 0;
    if (const Json* user = json::member(overview, "user"); user && user->is_object())
        userId = json::integer(*user, "id");
    QList<QxFirm> firms;
    for (const Json* firm : json::objects(overview, "firms"))
        firms.append(QxFirm::fromJson(*firm));
    // Unread counts come from the inbox, so the known ones are carried over until it answers. A
    // dossier at 3 stays at 3 across the refresh, and a new one starts at 0.
    QMap<QString, qint64> unread;
    for (const QxDossier& d : std::as_const(m_state.dossiers))
        unread.insert(d.id, d.unread);
    QList<QxDossier> dossiers;
    QSet<QString> seen;
    for (const Json* object : json::objects(overview, "dossiers")) {
        QxDossier d = QxDossier::fromJson(*object);
        // A dossier named twice is the first one: every list keys dossiers by id.
        if (seen.contains(d.id))
            continue;
        seen.insert(d.id);
        d.unread = unread.value(d.id, 0);
        dossiers.append(std::move(d));
    }
    m_state.userId = userId;
    m_state.firms = firms;
    m_state.dossiers = dossiers;
    // Matched to the dossiers by position, so both must be replaced together, after the duplicates
    // are gone.
    m_haystacks = haystacksOf(dossiers);
    const QString stored = m_services.settings->text(u"qx.panel.firm"_s);
    // A stored firm that the answer no longer names gives way to the first firm. The setting
    // itself is not rewritten, so the stored choice returns if that firm does.
    const bool storedKnown =
        !stored.isEmpty() && std::any_of(firms.begin(), firms.end(), [&](const QxFirm& f) { return f.id == stored; });
    if (storedKnown)
        m_state.activeFirm = stored;
    else if (!firms.isEmpty())
        m_state.activeFirm = firms.first().id;
    else
        m_state.activeFirm.reset();
    m_state.pins = m_services.settings->pins(userId);
    m_state.recents = m_services.settings->recents(userId);
    // The open dossier is a copy and would go on showing old values. If its id is gone from the
    // answer, the panel returns to the home list, which also ends its searches and preview.
    if (m_state.openDossier) {
        const QString id = m_state.openDossier->id;
        const auto it = std::find_if(dossiers.begin(), dossiers.end(), [&](const QxDossier& d) { return d.id == id; });
        if (it != dossiers.end())
            m_state.openDossier = *it;
        else
            backToCabinet();
    }
    // Tells the index which dossiers are still listed, at each overview and not only when the
    // interval of the sync has run out.
    if (m_state.offlineOn && m_services.index) {
        QStringList ids;
        for (const QxDossier& d : dossiers)
            ids.append(d.id);
        m_services.index->retain(ids);
    }
}

// The inbox is read as complete: a dossier it does not name goes to 0 unread. If a company comes
// twice, the later item counts. All items are read before a dossier is changed, so a throw leaves
// the counts untouched.
void QxPanelModel::applyInbox(const Json& inbox)
{
    QMap<QString, qint64> counts;
    for (const Json* item : json::objects(inbox, "items"))
        if (const auto company = json::text(*item, "company"))
            counts.insert(*company, json::integer(*item, "unread"));
    for (QxDossier& d : m_state.dossiers)
        d.unread = counts.value(d.id, 0);
    // The open dossier is a separate copy and needs the new count too.
    if (m_state.openDossier) {
        const QString id = m_state.openDossier->id;
        for (const QxDossier& d : std::as_const(m_state.dossiers))
            if (d.id == id)
                m_state.openDossier = d;
    }
    publish();
}

// A user id below 1 means that the overview named no user, and nothing is synced for it.
void QxPanelModel::syncOfflineIfNeeded()
{
    if (!m_state.offlineOn || !m_services.index || m_state.userId < 1)
        return;
    if (m_offlineRun && now() - *m_offlineRun < kSyncAfter)
        return;
    // Noted at the start and not at the end, so a sync that fails also waits for the interval
    // before the next one.
    m_offlineRun = now();
    QStringList ids;
    for (const QxDossier& d : std::as_const(m_state.dossiers))
        ids.append(d.id);
    m_services.index->sync(m_state.userId, ids);
}

// Empties what the panel shows of the dossiers, for a lock and for the start or end of a session.
// Pins, recents and the user's id are left to the next overview.
void QxPanelModel::clearSensitive()
{
    // The overview, inbox and mandate requests keep no task to cancel; raising the generation is
    // what makes their late answers stale.
    ++m_generation;
    cancelSearches();
    dropPreviewTask();
    m_state.dossiers.clear();
    m_haystacks.clear();
    m_state.firms.clear();
    m_state.hits.clear();
    m_state.draftCounts.clear();
    m_state.openDossier.reset();
    m_state.preview.reset();
    m_state.previewKind = QxPreviewKind::none;
    m_state.previewData.reset();
    m_state.query.clear();
    m_state.kpiFilter.reset();
    m_state.selection = 0;
    publish();
}

// Also purges the offline index, which a lock does not do. The phase comes after clearSensitive(),
// which leaves it alone.
void QxPanelModel::sessionEnded()
{
    clearSensitive();
    m_lastLoad.reset();
    m_state.phase = QxPhase::noSession;
    if (m_services.index)
        m_services.index->purge();
    publish();
}

void QxPanelModel::sessionStarted()
{
    // Nothing of the previous session stays, and none of its answers lands.
    clearSensitive();
    m_lastLoad.reset();
    m_state.locked = m_services.lock->isLocked();
    // load() publishes by itself; the locked branch has to do it here, because m_state.locked may
    // have changed since clearSensitive() published.
    if (!m_state.locked)
        load(true);
    else
        publish();
}

// ---- Navigation

void QxPanelModel::selectFirm(const QString& firmId)
{
    // The id is taken as given and stored; the next overview falls back to the first firm if it is
    // not among the firms.
    m_state.activeFirm = firmId;
    m_services.settings->setText(u"qx.panel.firm"_s, firmId);
    backToCabinet();
    m_state.query.clear();
    m_state.kpiFilter.reset();
    m_state.selection = 0;
    publish();
}

// Leaves the open dossier and everything tied to it, while the home list's counter filter stays as
// it is. selectFirm() clears that filter itself.
void QxPanelModel::backToCabinet()
{
    m_state.goingDeeper = false;
    cancelSearches();
    closePreviewState();
    m_state.openDossier.reset();
    m_state.hits.clear();
    m_state.mandate.reset();
    m_state.query.clear();
    m_state.selection = 0;
    publish();
}

// Ends the waiting timer, the service's requests and, by raising the token, the index search,
// which has no task to cancel. With the token gone from 7 to 8, an answer that carries 7 is
// ignored.
void QxPanelModel::cancelSearches()
{
    m_debounce->cancel();
    for (const auto& task : std::as_const(m_searchTasks))
        task->cancel();
    m_searchTasks.clear();
    m_searchLocal.clear();
    ++m_searchToken;
    m_state.searching = false;
}

void QxPanelModel::toggleKpiFilter(QxKpiFilter filter)
{
    // Choosing the filter already in force takes it off.
    if (m_state.kpiFilter == filter)
        m_state.kpiFilter.reset();
    else
        m_state.kpiFilter = filter;
    m_state.selection = 0;
    publish();
}

void QxPanelModel::setShowSettings(bool on)
{
    m_state.showSettings = on;
    publish();
    // The statistics are asked for when the settings come into view; the answer arrives through
    // the index's callback and publishes again.
    if (on && m_state.offlineOn)
        refreshStats();
}

// ---- Search

void QxPanelModel::setQuery(const QString& query)
{
    // The same text set again must not restart the search or move the selection.
    if (query == m_state.query)
        return;
    m_state.query = query;
    queryChanged();
}

// Shared by setQuery() and escape(), which store the text first. On the home list no search is
// sent: the rows are computed from the query when they are read.
void QxPanelModel::queryChanged()
{
    m_state.selection = 0;
    touchActivity();
    if (m_state.preview)
        closePreview();
    if (m_state.openDossier)
        scheduleSearch(*m_state.openDossier);
    publish();
}

// Starts one search over two sources: the index at once, the service after the delay. Typing "fa"
// and then "fac" within 160 ms cancels the first timer, so the service is asked only for "fac".
void QxPanelModel::scheduleSearch(const QxDossier& dossier)
{
    cancelSearches();
    const QString query = trimUnicode(m_state.query);
    // Counted after trimming, so " a " is one character and clears the hits rather than search.
    if (perceivedLength(query) < 2) {
        m_state.hits.clear();
        m_state.searchFailed = false;
        return;
    }
    // Read after cancelSearches() has raised it; taken earlier, it would make this search's own
    // answers look outdated.
    const int token = m_searchToken;
    m_state.searching = true;
    m_state.searchFailed = false;
    QPointer<QxPanelModel> self(this);
    if (m_services.index)
        m_services.index->search(query, DossierToken{dossier.id}, [self, token](QList<QxHit> local) {
            if (!self || self->m_searchToken != token || local.isEmpty())
                return;
            // Kept for the service's answer of this same search, which merges with them.
            self->m_searchLocal = local;
            // Hits already in view stay and are joined by the local ones, until the service's
            // round replaces the list.
            self->m_state.hits = mergeHits(self->m_state.hits, local);
            self->publish();
        });
    m_debounce->start(kSearchDelay, [self, query, dossier, token] {
        if (self)
            self->runRemoteSearch(query, dossier, token);
    });
}

// Sends one request, or three for a linked dossier, and lets the last to end build the list. With
// three sent and one failed, pending goes 3, 2, 1, 0 and the hits of the other two are shown.
void QxPanelModel::runRemoteSearch(const QString& query, const QxDossier& dossier, int token)
{
    struct Gathered {
        QList<QxHit> hits;
        bool succeeded = false;
        int pending = 0;
    };
    // Shared by the callbacks, which outlive this function; the last of them frees it.
    auto gathered = std::make_shared<Gathered>();
    using Reader = QList<QxHit> (*)(const Json&);
    struct Request {
        QString path;
        QMap<QString, QString> values;
        Reader read;
    };
    const QString root = u"companies/"_s + dossier.id;
    QList<Request> requests{{root + u"/panel/search"_s, {{u"q"_s, query}}, &parseSearch}};
    if (dossier.linked) {
        requests.append({root + u"/cloud/items"_s, {{u"q"_s, query}, {u"per_page"_s, u"20"_s}}, &parseCloud});
        requests.append({root + u"/messenger/search"_s, {{u"q"_s, query}}, &parseMessages});
    }
    // Set before any request goes out: an answer counted against a lower number could finish the
    // round too early.
    gathered->pending = static_cast<int>(requests.size());
    QPointer<QxPanelModel> self(this);
    auto finish = [self, token, gathered] {
        if (!self || self->m_searchToken != token)
            return;
        QxPanelState& s = self->m_state;
        s.searching = false;
        // One readable answer is enough for the search not to count as failed.
        s.searchFailed = !gathered->succeeded;
        // The local hits of this search: those with a stored file beside the service's hits, or
        // all of them when the service could not be reached, which is what they are kept for.
        QList<QxHit> local;
        for (const QxHit& hit : std::as_const(self->m_searchLocal))
            if (hit.localFile || !gathered->succeeded)
                local.append(hit);
        s.hits = mergeHits(gathered->hits, local);
        // Keeps the selection within the new list: 7 with three hits becomes 2, and with none it
        // is 0.
        s.selection = std::min(s.selection, std::max(0, static_cast<int>(s.hits.size()) - 1));
        self->publish();
    };
    for (const Request& request : std::as_const(requests)) {
        const Reader read = request.read;
        auto task = m_services.api->get(request.path, request.values, [gathered, read, finish](QxPanelAnswer answer) {
            if (const auto* object = std::get_if<Json>(&answer)) {
                try {
                    gathered->hits.append(read(*object));
                    gathered->succeeded = true;
                } catch (const std::exception&) {
                    // An answer no reader understood adds nothing, as a failed one.
                }
            }
            // Counted for failed and unreadable answers too; otherwise the round would not end and
            // searching would stay on.
            if (--gathered->pending == 0)
                finish();
        });
        // A null task is left out, since cancelSearches() calls each one without a check.
        if (task)
            m_searchTasks.append(task);
    }
}

// ---- Keyboard and commands

void QxPanelModel::escape()
{
    // Each press undoes one layer, the topmost first. In a dossier with a query and no preview,
    // the first press clears the text, the second returns to the home list and the third asks the
    // host to close.
    if (m_state.showSettings) {
        m_state.showSettings = false;
        publish();
    } else if (m_state.preview) {
        closePreview();
    } else if (!m_state.query.isEmpty()) {
        m_state.query.clear();
        // With the text now empty, this also clears the hits of an open dossier.
        queryChanged();
    } else if (m_state.kpiFilter) {
        m_state.kpiFilter.reset();
        publish();
    } else if (m_state.openDossier) {
        backToCabinet();
    } else if (m_onClose) {
        m_onClose();
    }
}

// Stops at the ends instead of wrapping: on row 4 of five, a step of 1 stays on 4.
void QxPanelModel::move(int step)
{
    const int n = rowCount();
    if (n == 0)
        return;
    m_state.selection = std::clamp(m_state.selection + step, 0, n - 1);
    touchActivity();
    publish();
    // An open preview follows the selection to the new hit.
    if (m_state.preview && m_state.openDossier && m_state.selection < m_state.hits.size())
        activate(m_state.hits.at(m_state.selection));
}

// Ignores rows outside the list and the row already selected, so a pointer resting on a row does
// not publish over and over.
void QxPanelModel::select(int row)
{
    if (row < 0 || row >= rowCount() || row == m_state.selection)
        return;
    m_state.selection = row;
    touchActivity();
    publish();
}

// Without the command key the choice opens inside the panel, with it in the application. An open
// preview goes to the application either way, and with no hit selected the command key opens the
// dossier itself.
void QxPanelModel::confirm(bool command)
{
    const int selection = m_state.selection;
    if (!m_state.openDossier) {
        const QList<QxDossier> rows = homeRows(lists());
        if (selection < 0 || selection >= rows.size())
            return;
        if (command) {
            if (const auto url = link::dossier(rows.at(selection).id))
                openLink(*url);
        } else {
            openDossier(rows.at(selection));
        }
        return;
    }
    if (m_state.preview) {
        openPreviewInApp();
        return;
    }
    const QxDossier dossier = *m_state.openDossier;
    if (selection >= 0 && selection < m_state.hits.size()) {
        // Copied, as the dossier is above: the calls below publish and may change the list that
        // the hit lies in.
        const QxHit hit = m_state.hits.at(selection);
        if (command)
            openInApp(hit, dossier);
        else
            activate(hit);
        return;
    }
    if (command)
        if (const auto url = link::dossier(dossier.id))
            openLink(*url);
}

void QxPanelModel::activate(const QxHit& hit)
{
    if (!m_state.openDossier)
        return;
    // The lock is asked here and not only through its callback, so a hit does not open on data
    // that should already be gone.
    if (m_services.lock->isLocked()) {
        m_state.locked = true;
        clearSensitive();
        return;
    }
    touchActivity();
    const QxDossier dossier = *m_state.openDossier;
    // Bank lines and messages have no preview and open as links; the other groups are shown in the
    // panel.
    switch (hit.group) {
    case QxHit::Group::bank:
    case QxHit::Group::message:
        if (const auto url = link::forHit(hit, dossier))
            openLink(*url);
        break;
    default:
        showPreview(hit, dossier);
        break;
    }
}

void QxPanelModel::openLink(const QUrl& url)
{
    touchActivity();
    if (m_onOpen)
        m_onOpen(url);
}

void QxPanelModel::openInApp(const QxHit& hit, const QxDossier& dossier)
{
    if (const auto url = link::forHit(hit, dossier))
        openLink(*url);
}

void QxPanelModel::openPreviewInApp()
{
    if (m_state.preview && m_state.openDossier)
        openInApp(*m_state.preview, *m_state.openDossier);
}

// Clears what belonged to the previous view, puts the dossier first among the recents and asks for
// its mandate. It opens nothing while the lock is closed.
void QxPanelModel::openDossier(const QxDossier& dossier)
{
    if (m_services.lock->isLocked()) {
        m_state.locked = true;
        publish();
        return;
    }
    m_state.goingDeeper = true;
    cancelSearches();
    // Set before loadMandate(), whose answer is dropped unless its id is that of the open dossier.
    m_state.openDossier = dossier;
    m_state.query.clear();
    m_state.kpiFilter.reset();
    m_state.selection = 0;
    m_state.hits.clear();
    // Must come before loadMandate(), which sets "none" at once for a dossier that is not linked.
    m_state.mandate.reset();
    remember(dossier);
    loadMandate(dossier);
    publish();
}

// Moves the dossier to the front without doubling it: b, a, c becomes a, b, c when a is opened.
void QxPanelModel::remember(const QxDossier& dossier)
{
    QStringList ids{dossier.id};
    for (const QString& id : std::as_const(m_state.recents))
        if (id != dossier.id)
            ids.append(id);
    m_services.settings->setRecents(m_state.userId, ids);
    // Read back so that the panel shows what the settings kept, not what was handed to them.
    m_state.recents = m_services.settings->recents(m_state.userId);
}

// A new pin goes to the end; unpinning removes each occurrence of the id. Both are stored under
// the current user.
void QxPanelModel::togglePin(const QxDossier& dossier)
{
    if (m_state.pins.contains(dossier.id))
        m_state.pins.removeAll(dossier.id);
    else
        m_state.pins.append(dossier.id);
    m_services.settings->setPins(m_state.userId, m_state.pins);
    publish();
}

// Two steps: the mandate first, then the number of drafts, asked only when the mandate is active.
// A failed answer leaves the mandate unset, which differs from "none".
void QxPanelModel::loadMandate(const QxDossier& dossier)
{
    if (!dossier.linked) {
        m_state.mandate = u"none"_s;
        return;
    }
    QPointer<QxPanelModel> self(this);
    const quint64 generation = m_generation;
    const QString id = dossier.id;
    m_services.api->get(u"companies/"_s + id + u"/drafts/mandate"_s, {}, [self, generation, id](QxPanelAnswer answer) {
        if (!self || self->stale(generation) || !self->m_state.openDossier || self->m_state.openDossier->id != id)
            return;
        const auto* object = std::get_if<Json>(&answer);
        if (!object)
            return;
        const Json* mandate = json::member(*object, "mandate");
        const Json* request = json::member(*object, "request");
        QString state = u"none"_s;
        // A mandate outranks a request when the answer holds both.
        if (mandate && mandate->is_object())
            state = u"active"_s;
        else if (request && request->is_object())
            state = u"requested"_s;
        self->m_state.mandate = state;
        if (state != u"active"_s) {
            // A stored 0 says the count is known, unlike a dossier with no entry.
            self->m_state.draftCounts.insert(id, 0);
            self->publish();
            return;
        }
        self->publish();
        // One item per page is enough, since only the total in "meta" is read; without "meta" the
        // count is 0.
        self->m_services.api->get(u"companies/"_s + id + u"/drafts"_s, {{u"per_page"_s, u"1"_s}},
                                  [self, generation, id](QxPanelAnswer drafts) {
                                      // Counted even when the dossier was left, never for another session.
                                      if (!self || self->stale(generation))
                                          return;
                                      const auto* page = std::get_if<Json>(&drafts);
                                      if (!page)
                                          return;
                                      qint64 total = 0;
                                      if (const Json* meta = json::member(*page, "meta"); meta && meta->is_object())
                                          total = json::integer(*meta, "total");
                                      self->m_state.draftCounts.insert(id, total);
                                      self->publish();
                                  });
    });
}

void QxPanelModel::unlock()
{
    // The outcome is not used here: the lock's change callback leads to lockChanged(), which loads
    // the data.
    m_services.lock->unlock(text().t(u"unlock_reason"_s), [](bool) {});
}

void QxPanelModel::quit()
{
    if (m_onQuit)
        m_onQuit();
}

// ---- Preview and download

void QxPanelModel::showPreview(const QxHit& hit, const QxDossier& dossier)
{
    // Ends the former preview's request, resets the preview's state and looks for the bytes: the
    // index's stored file first, then the network. Each way ends in receivePreview(), with no
    // bytes when it failed.
    dropPreviewTask();
    m_state.goingDeeper = true;
    m_state.previewKind = QxPreviewKind::none;
    m_state.previewData.reset();
    m_state.savedPath.reset();
    m_state.previewFailed = false;
    m_state.previewLoading = true;
    m_state.previewName = hit.title;
    // Set before any request, because receivePreview() takes bytes only for the hit that is now in
    // preview.
    m_state.preview = hit;
    publish();

    QPointer<QxPanelModel> self(this);
    const QString key = hitId(hit);
    auto download = [self, key](const QUrl& url) {
        if (!self)
            return;
        self->m_previewTask = self->m_services.api->download(url, [self, key](std::optional<QByteArray> body, QString) {
            if (self)
                self->receivePreview(key, std::move(body));
        });
    };
    // A cloud item needs two requests, one for its address and one for the bytes; other hits carry
    // their address in fileUrl.
    auto fetch = [self, key, hit, dossier, download] {
        if (!self)
            return;
        if (hit.group == QxHit::Group::cloud) {
            const QString path =
                u"companies/"_s + dossier.id + u"/cloud/items/"_s + QString::number(hit.remoteId) + u"/url"_s;
            self->m_previewTask = self->m_services.api->get(path, {}, [self, key, download](QxPanelAnswer answer) {
                // A late address for a hit already left must not start a download, which would
                // take the place of the current task.
                if (!self || !self->m_state.preview || hitId(*self->m_state.preview) != key)
                    return;
                std::optional<QUrl> url;
                if (const auto* object = std::get_if<Json>(&answer))
                    if (const auto text = json::text(*object, "url")) {
                        const QUrl candidate(*text, QUrl::StrictMode);
                        // An address without a scheme, such as "files/3.pdf", is refused and the
                        // preview counts as failed.
                        if (candidate.isValid() && !candidate.scheme().isEmpty())
                            url = candidate;
                    }
                if (url)
                    download(*url);
                else
                    self->receivePreview(key, std::nullopt);
            });
            return;
        }
        std::optional<QUrl> url;
        if (hit.fileUrl) {
            const QUrl candidate(*hit.fileUrl, QUrl::StrictMode);
            if (candidate.isValid() && !candidate.scheme().isEmpty())
                url = candidate;
        }
        if (url)
            download(*url);
        else
            self->receivePreview(key, std::nullopt);
    };
    // A stored file that cannot be read falls back to the network, so the local copy is a shortcut
    // and not a condition.
    if (hit.localFile && m_services.index) {
        m_services.index->readFile(*hit.localFile, [self, key, fetch](std::optional<QByteArray> bytes) {
            if (!self)
                return;
            if (bytes)
                self->receivePreview(key, std::move(bytes));
            else
                fetch();
        });
        return;
    }
    fetch();
}

// Ends the loading for all sources. Missing bytes and bytes above kPreviewMaxBytes count as a
// failure; exactly that size still passes.
void QxPanelModel::receivePreview(const QString& hitKey, std::optional<QByteArray> bytes)
{
    // The bytes of a hit the user has moved away from change nothing.
    if (!m_state.preview || hitId(*m_state.preview) != hitKey)
        return;
    m_previewTask.reset();
    m_state.previewLoading = false;
    if (!bytes || bytes->size() > kPreviewMaxBytes) {
        m_state.previewFailed = true;
        publish();
        return;
    }
    m_state.previewData = std::move(bytes);
    m_state.previewKind = m_options.decode ? m_options.decode(*m_state.previewData) : QxPreviewKind::none;
    // Bytes that cannot be shown are kept all the same, so downloadPreview() can still save them.
    if (m_state.previewKind == QxPreviewKind::none)
        m_state.previewFailed = true;
    publish();
}

void QxPanelModel::dropPreviewTask()
{
    if (m_previewTask)
        m_previewTask->cancel();
    m_previewTask.reset();
}

void QxPanelModel::closePreview()
{
    m_state.goingDeeper = false;
    closePreviewState();
    publish();
}

// Resets the fields without publishing and leaves goingDeeper alone; closePreview() and
// backToCabinet() do both around it.
void QxPanelModel::closePreviewState()
{
    dropPreviewTask();
    m_state.preview.reset();
    m_state.previewKind = QxPreviewKind::none;
    m_state.previewData.reset();
    m_state.savedPath.reset();
    m_state.previewFailed = false;
    m_state.previewLoading = false;
}

void QxPanelModel::downloadPreview()
{
    // Needs the bytes already received. They go straight to the remembered folder when the user
    // wants that, otherwise to a path the user is asked for.
    if (!m_state.previewData)
        return;
    const bool pdf = m_state.previewKind == QxPreviewKind::pdf;
    const QString name = previewFileName(m_state.previewName, pdf);
    // Kept in a copy because the preview may be closed while the question for a path is still
    // open. QByteArray shares its data, so the copy costs little.
    const QByteArray bytes = *m_state.previewData;
    if (m_options.alwaysSave && m_options.alwaysSave() && m_services.saveFolder
        && m_services.saveFolder->remembered()) {
        QString error;
        savedTo(m_services.saveFolder->write(bytes, name, &error));
        return;
    }
    if (!m_options.askSavePath)
        return;
    if (m_services.saveFolder)
        m_services.saveFolder->setPanelOpen(true);
    QPointer<QxPanelModel> self(this);
    m_options.askSavePath(name, pdf, [self, bytes](std::optional<QString> path) {
        if (!self)
            return;
        // Undoes the setPanelOpen(true) above, before the path is looked at, so that a cancelled
        // question resets it too.
        if (self->m_services.saveFolder)
            self->m_services.saveFolder->setPanelOpen(false);
        // No path means the user cancelled, which is not shown as a failure.
        if (!path)
            return;
        // QSaveFile puts the new file in place only at commit(), so a write that fails leaves an
        // existing file as it was.
        QSaveFile file(*path);
        const bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
        self->savedTo(written ? std::optional<QString>(*path) : std::nullopt);
    });
}

// The state keeps only the file's name for display; the full path goes to the reveal action. A
// failed save uses the same flag as a failed preview.
void QxPanelModel::savedTo(const std::optional<QString>& path)
{
    if (path) {
        m_state.savedPath = QFileInfo(*path).fileName();
        if (m_options.reveal)
            m_options.reveal(*path);
    } else {
        m_state.savedPath.reset();
        m_state.previewFailed = true;
    }
    publish();
}

// ---- Settings

void QxPanelModel::setOffline(bool on)
{
    // Switching on forgets the last run, so the sync does not wait for the interval; switching off
    // purges the index and its figures.
    m_state.offlineOn = on;
    m_services.settings->setFlag(u"qx.panel.offline"_s, on);
    if (on) {
        m_offlineRun.reset();
        syncOfflineIfNeeded();
    } else {
        if (m_services.index)
            m_services.index->purge();
        m_state.offlineStats = {};
    }
    publish();
}

void QxPanelModel::setProtection(bool on)
{
    QPointer<QxPanelModel> self(this);
    m_services.lock->setEnabled(on, text().t(u"unlock_reason"_s), [self] {
        if (!self)
            return;
        // Read from the settings once the lock has finished, since the change may not have gone
        // through.
        self->m_state.protectionOn = self->protectionSetting();
        self->publish();
    });
}

void QxPanelModel::setHotKey(bool on)
{
    m_state.hotKeyOn = on;
    // Stored before apply(), which is given no value.
    m_services.settings->setFlag(u"qx.panel.hotkey"_s, on);
    if (m_services.hotKey)
        m_services.hotKey->apply();
    publish();
}

void QxPanelModel::setLogin(bool on)
{
    if (!m_services.loginItem)
        return;
    m_services.loginItem->set(on);
    // Asked back from the login item, so the switch shows what took effect rather than what was
    // wanted.
    m_state.loginOn = m_services.loginItem->enabled();
    publish();
}

void QxPanelModel::refreshStats()
{
    // Nobody signed in: the index went with the session, and a refresh would make it again
    // (empty, under a new key in the keyring) for nobody.
    if (m_state.offlineOn && m_services.index && m_state.phase != QxPhase::noSession)
        m_services.index->refreshStats();
}

} // namespace kv::panel
