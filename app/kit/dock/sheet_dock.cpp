/*
 * Holds two sets of drafts, the docked sheets in m_sheets and the open editors in m_live, and
 * writes both as one JSON text through persist(). An editor enters with attachLive and leaves with
 * detachLive, while minimize and take move a draft into and out of the dock. restore hands a sheet
 * to the restorer registered for its kind, or parks it in m_pending until its dossier is open and
 * takePendingRestore collects it. m_sheets mixes the sheets of several users, and mine() picks out
 * those of the current one. Listeners hear of changes through one queued signal.
 */
#include "kit/dock/sheet_dock.h"

#include <QLoggingCategory>

#include "util/json_text.h"
#include "util/preferences.h"

namespace kv {

namespace {
Q_LOGGING_CATEGORY(lcDock, "kv.dock")
} // namespace

SheetDock::SheetDock(QObject* parent) : QObject(parent) {}

SheetDock::~SheetDock() = default;

QCoro::Task<void> SheetDock::load(Preferences* preferences)
{
    loadNow(preferences);
    co_return;
}

void SheetDock::loadNow(Preferences* preferences)
{
    m_preferences = preferences;
    m_sheets.clear();
    const QDateTime readAt = now();
    try {
        const std::optional<QString> text = preferences ? preferences->string(preferenceKey()) : std::nullopt;
        if (text && !text->isEmpty()) {
            const QByteArray utf8 = text->toUtf8();
            const Json root = parseJson(utf8);
            if (root.is_object()) {
                // The pointers lead into root, which stays unchanged and alive until both loops
                // are done.
                std::vector<const Json*> entries;
                // Docked sheets come before live ones, so when the same id and user occur in both
                // lists, the check for duplicates below keeps the docked copy.
                for (const char* member : {"sheets", "live"}) {
                    const Json* list = json::at(root, member);
                    if (json::absent(list))
                        continue;
                    if (!list->is_array())
                        throw RecordReadError(std::string("dock: \"") + member + "\" is not a list");
                    for (const Json& entry : *list)
                        entries.push_back(&entry);
                }
                for (const Json* entry : entries) {
                    if (!entry->is_object())
                        continue;
                    DockedSheet sheet = DockedSheet::fromJson(*entry, readAt);
                    // Sheets are found, taken and replaced by id, so an entry without one is
                    // dropped.
                    if (sheet.id.isEmpty())
                        continue;
                    const bool present = std::any_of(m_sheets.begin(), m_sheets.end(), [&](const DockedSheet& s) {
                        return s.id == sheet.id && s.userId == sheet.userId;
                    });
                    if (!present)
                        m_sheets.push_back(std::move(sheet));
                }
            }
        }
    } catch (const std::exception& e) {
        // What was read so far stays; the next write replaces the stored text.
        qCWarning(lcDock) << "stored dock read partly:" << e.what();
    }
    notifySoon();
}

void SheetDock::setCurrentUser(const QString& userId)
{
    if (userId == m_userId)
        return;
    m_userId = userId;
    // A sheet waiting for its dossier belongs to the user who asked for it.
    if (m_pending && m_pending->userId != m_userId)
        m_pending.reset();
    notifySoon();
}

// ---- live editors ------------------------------------------------------------------------

void SheetDock::attachLive(const QString& id, Snapshot snapshot, MinimizeFn minimizeFn)
{
    // The user is recorded now because persist() writes the draft under that id even after
    // setCurrentUser has changed m_userId.
    m_live[id] = LiveEditor{std::move(snapshot), std::move(minimizeFn), m_userId};
    // Attaching an id again moves it to the end, since minimizeCurrent takes the last one: with a
    // and b open, attaching a gives the order b, a.
    m_liveOrder.removeAll(id);
    m_liveOrder.append(id);
    // The open editor owns that draft now.
    std::erase_if(m_sheets, [&](const DockedSheet& s) { return s.id == id && mine(s); });
    ensureAutosave();
    persist();
    notifySoon();
}

void SheetDock::detachLive(const QString& id)
{
    m_live.erase(id);
    m_liveOrder.removeAll(id);
    ensureAutosave();
    // Written after the erase, so this editor's draft leaves the stored live list at once.
    persist();
    notifySoon();
}

bool SheetDock::isLive(const QString& id) const { return m_live.count(id) > 0; }

bool SheetDock::minimizeCurrent()
{
    if (m_liveOrder.isEmpty())
        return false;
    auto it = m_live.find(m_liveOrder.last());
    if (it == m_live.end() || !it->second.minimize)
        return false;
    auto fn = it->second.minimize; // the call may detach the editor
    fn();
    return true;
}

int SheetDock::minimizeDirtyLive()
{
    int docked = 0;
    const QStringList order = m_liveOrder; // minimising closes editors, which detach themselves
    for (const QString& id : order) {
        auto it = m_live.find(id);
        if (it == m_live.end() || !it->second.snapshot)
            continue;
        std::optional<DockedSheet> snapshot;
        // An editor whose snapshot throws is skipped, so the remaining ones still get docked.
        try {
            snapshot = it->second.snapshot();
        } catch (const std::exception& e) {
            qCWarning(lcDock) << "snapshot failed before a pop:" << e.what();
        } catch (...) {
            qCWarning(lcDock) << "snapshot failed before a pop";
        }
        if (!snapshot || !snapshot->dirty)
            continue;
        // The snapshot serves to tell whether there is input; the editor's own function does the
        // docking, and the snapshot itself is docked only when there is no such function. The
        // function is copied first because the call may erase the entry that holds it.
        if (it->second.minimize) {
            auto fn = it->second.minimize;
            fn();
        } else {
            minimize(std::move(*snapshot));
        }
        ++docked;
    }
    return docked;
}

// ---- docked sheets -----------------------------------------------------------------------

void SheetDock::minimize(DockedSheet sheet)
{
    sheet.userId = m_userId;
    // Docking an id again replaces the user's earlier copy and puts the new one at the end. The
    // same id under another user stays, because mine() compares userId.
    std::erase_if(m_sheets, [&](const DockedSheet& s) { return s.id == sheet.id && mine(s); });
    sheet.recovered = false;
    sheet.updatedAt = now();
    m_sheets.push_back(std::move(sheet));
    persist();
    notifySoon();
}

std::optional<DockedSheet> SheetDock::take(const QString& id)
{
    auto it =
        std::find_if(m_sheets.begin(), m_sheets.end(), [&](const DockedSheet& s) { return s.id == id && mine(s); });
    if (it == m_sheets.end())
        return std::nullopt;
    DockedSheet sheet = std::move(*it);
    m_sheets.erase(it);
    persist();
    notifySoon();
    return sheet;
}

void SheetDock::remove(const QString& id)
{
    const auto dropped = std::erase_if(m_sheets, [&](const DockedSheet& s) { return s.id == id && mine(s); });
    // Runs even when nothing matched, which also stores fresh snapshots of the live editors; only
    // a real removal is announced.
    persist();
    if (dropped > 0)
        notifySoon();
}

std::vector<DockedSheet> SheetDock::sheets() const
{
    std::vector<DockedSheet> out;
    for (const DockedSheet& s : m_sheets)
        if (mine(s))
            out.push_back(s);
    return out;
}

std::vector<DockedSheet> SheetDock::visibleSheets() const
{
    std::vector<DockedSheet> own = sheets();
    if (!m_companyToken)
        return own;
    // The partition is stable, so dock order holds inside both groups: with dossier A open, A1 B1
    // A2 B2 becomes A1 A2 B1 B2.
    std::stable_partition(own.begin(), own.end(),
                          [&](const DockedSheet& s) { return s.companyToken == *m_companyToken; });
    return own;
}

bool SheetDock::isOtherCompany(const DockedSheet& sheet) const
{
    return m_companyToken && sheet.companyToken != *m_companyToken;
}

// ---- restoring ---------------------------------------------------------------------------

SheetDock::RestorerHandle SheetDock::registerRestorer(const QString& kind, Restorer restorer)
{
    // Handles grow with each registration, and a second one for the same kind replaces the first.
    // If an old workspace holds 1 and a newer one 2, the old one's unregisterRestorer finds 2 in
    // the map and leaves it alone.
    const RestorerHandle handle = m_nextHandle++;
    m_restorers[kind] = {handle, std::move(restorer)};
    return handle;
}

void SheetDock::unregisterRestorer(const QString& kind, RestorerHandle handle)
{
    auto it = m_restorers.find(kind);
    if (it != m_restorers.end() && it->second.first == handle)
        m_restorers.erase(it);
}

bool SheetDock::hasRestorer(const QString& kind) const { return m_restorers.count(kind) > 0; }

QCoro::Task<void> SheetDock::restore(QObject* context, DockedSheet sheet)
{
    // Another user's draft is never reopened in this session.
    if (!mine(sheet))
        co_return;
    // A sheet of a dossier goes only to that dossier's workspace: the restorers registered now
    // belong to whatever dossier is open, and its data would end up in the wrong books. It waits,
    // and the dossier is opened when the list can do so.
    if (!sheet.companyToken.isEmpty() && (!m_companyToken || *m_companyToken != sheet.companyToken)) {
        // Only one sheet waits at a time; a later request takes its place. It is set before the
        // callback, so a dossier that opens at once already finds it through takePendingRestore.
        m_pending = sheet;
        if (m_openCompany)
            m_openCompany(sheet.companyToken);
        co_return;
    }
    auto it = m_restorers.find(sheet.kind);
    if (it == m_restorers.end())
        co_return;
    Restorer restorer = it->second.second; // the workspace may unregister while it runs
    co_await restorer(context, std::move(sheet));
}

QCoro::Task<bool> SheetDock::restoreNext(QObject* context)
{
    const std::vector<DockedSheet> visible = visibleSheets();
    if (visible.empty())
        co_return false;
    // Chosen and copied before the open editor is minimised, so the draft that editor puts into
    // the dock is not the one reopened, and changes to m_sheets during the pause do not touch it.
    const DockedSheet first = visible.front();
    QPointer<QObject> guard(context);
    // The dock goes with its session, which may end during the pause.
    QPointer<SheetDock> self(this);
    if (minimizeCurrent()) {
        // Give the minimised editor time to close before the next one opens.
        co_await m_sleep(kRestorePause);
    }
    if (!guard || !self)
        co_return false;
    co_await restore(guard.data(), first);
    // True says that a sheet was passed to restore, also when it now waits for its dossier or its
    // kind has no restorer.
    co_return true;
}

std::optional<DockedSheet> SheetDock::takePendingRestore(const DossierToken& companyToken)
{
    if (!m_pending || m_pending->companyToken != companyToken.text() || !mine(*m_pending))
        return std::nullopt;
    std::optional<DockedSheet> out = std::move(m_pending);
    // Moving out of an optional leaves it engaged with a moved-from sheet, so the reset is what
    // empties pendingRestore() and makes a second call answer nothing.
    m_pending.reset();
    return out;
}

void SheetDock::setCurrentCompanyToken(std::optional<QString> token, const QObject* owner)
{
    // The owner changes before the equality test, so a second view opening the same dossier
    // becomes its owner, and the first view's late clear does nothing.
    m_companyOwner = token ? owner : nullptr;
    if (token == m_companyToken)
        return;
    m_companyToken = std::move(token);
    notifySoon();
}

void SheetDock::clearCurrentCompanyToken(const QObject* owner)
{
    if (m_companyOwner == owner)
        setCurrentCompanyToken(std::nullopt);
}

void SheetDock::openCompany(const QString& token)
{
    if (m_openCompany)
        m_openCompany(token);
}

// ---- storage and notification ------------------------------------------------------------

void SheetDock::persist()
{
    if (m_preferences == nullptr)
        return;
    Json sheets = Json::array();
    for (const DockedSheet& s : m_sheets)
        sheets.push_back(s.toJson());
    Json live = Json::array();
    // Only dirty drafts are stored, each under the user who opened its editor, and loadNow reads
    // them back as docked sheets. A snapshot that throws costs just its own entry.
    for (const QString& id : m_liveOrder) {
        auto it = m_live.find(id);
        if (it == m_live.end() || !it->second.snapshot)
            continue;
        try {
            DockedSheet snap = it->second.snapshot();
            if (!snap.dirty)
                continue;
            snap.userId = it->second.userId;
            live.push_back(snap.toJson());
        } catch (const std::exception& e) {
            qCWarning(lcDock) << "snapshot skipped:" << e.what();
        } catch (...) {
            qCWarning(lcDock) << "snapshot skipped";
        }
    }
    Json root = Json::object();
    root["sheets"] = std::move(sheets);
    root["live"] = std::move(live);
    m_preferences->setString(preferenceKey(), QString::fromStdString(root.dump()));
}

void SheetDock::notifySoon()
{
    if (m_notifyScheduled)
        return;
    m_notifyScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the signal, so a change made by a listener schedules another round
            // instead of being swallowed.
            m_notifyScheduled = false;
            Q_EMIT changed();
        },
        Qt::QueuedConnection);
}

void SheetDock::ensureAutosave()
{
    if (m_live.empty()) {
        if (m_autosave) {
            // The null pointer is what autosaveRunning() reports and what lets the next attachLive
            // start a new timer.
            m_autosave->stop();
            m_autosave->deleteLater();
            m_autosave = nullptr;
        }
        return;
    }
    if (m_autosave)
        return;
    m_autosave = new QTimer(this);
    m_autosave->setInterval(kAutosaveInterval);
    connect(m_autosave, &QTimer::timeout, this, [this] {
        if (!m_live.empty())
            persist();
    });
    m_autosave->start();
}

} // namespace kv
