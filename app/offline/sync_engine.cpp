/*
 * Keeps the local store and the service in step. syncNow admits one run at a time; runVisits picks
 * the dossiers and for each pushes queued changes, pulls changes since the stored cursor into the
 * cache and, where needed, reloads the open conflicts. A failed run goes to failRun, which
 * schedules a retry, while probing watches for the service to return. The engine may be destroyed
 * while a coroutine waits, so a shared flag, m_alive, is tested before members are touched again,
 * and send throws Gone. Timer loops end when their generation counter has moved on.
 */
#include "offline/sync_engine.h"

#include <qcoro/qcorosignal.h>

#include <QLoggingCategory>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <array>
#include <chrono>

#include "l10n/strings.h"
#include "models/json_tools.h"
#include "offline/local_store.h"
#include "offline/offline_cache.h"
#include "offline/offline_hub.h"
#include "offline/offline_interceptor.h"
#include "offline/outbox.h"
#include "offline/pending_mutation.h"
#include "services/api_exception.h"
#include "services/record_answers.h"
#include "services/sync_paths.h"
#include "util/async.h"
#include "util/crash_point.h"

Q_LOGGING_CATEGORY(lcSync, "kv.offline.sync")

namespace kv {

// Named rather than anonymous: the folder's sources are built in batches.
namespace syncwork {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Waits before a retry, indexed by the failures so far: with none counted yet 5 s, with two 30 s,
// with five or more 300 s.
constexpr std::array<int, 6> kRetrySeconds{5, 15, 30, 60, 120, 300};
constexpr auto kPeriod = 300s;
// Pause between two reachability probes while the service counts as offline.
constexpr auto kProbeEvery = 20s;
constexpr int kLogLines = 50;
// Upper bound on the batches one push sends for a dossier; what is left stays queued for a later
// run.
constexpr int kPushPasses = 200;
// Upper bound on the pages one pull asks for. With the limit of 500 sent along, that is 100
// requests for up to 500 changes each; the saved cursor lets the next run carry on.
constexpr int kPullPages = 100;

// The log and the time of the last run are stored under keys that contain the user scope, so one
// user's entries are not read as another's.
QString logKey(const QString& scope) { return u"sync_log|"_s + scope; }
QString lastSyncKey(const QString& scope) { return u"last_sync_at|"_s + scope; }
QString isoText(const QDateTime& at) { return at.toUTC().toString(Qt::ISODateWithMs); }
std::string syncUtf8(const QString& text) { return json::toUtf8(text); }

// A dossier's path; the token is a public token, encoded anyway so that no value read
// from the service or the store can step out of the dossier's path.
QString companyPath(const DossierToken& token)
{
    return syncpaths::dossier(QString::fromLatin1(QUrl::toPercentEncoding(token.text())));
}

// The requests of this file are all built here, so that none leaves without offlineBypass.
HttpRequest bypassed(QString method, QString path)
{
    HttpRequest request;
    request.method = std::move(method);
    request.path = std::move(path);
    request.extra.offlineBypass = true;
    return request;
}

// The member's value, or nullptr when absent (a null member counts as present).
const Json* member(const Json& object, const char* key)
{
    // A value that is no object is treated like an object without the member, so callers may pass
    // any value unchecked. The pointer returned points into `object` and is valid only as long as
    // that is.
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// The member, or else the second one when the first is absent or null.
const Json* eitherOf(const Json& object, const char* first, const char* second)
{
    // When the first is null and the second is missing, the answer is absent rather than null:
    // {"id": null} read for "id" or "conflict_id" gives nullptr.
    const Json* v = member(object, first);
    if (v && !v->is_null())
        return v;
    return member(object, second);
}

// The same of a value read in place: absent when missing, null as it stands.
JsonView member(const JsonView& object, const char* key) { return object.find(key); }

// The member, or else the second one when the first is absent or null, of a value read in place.
JsonView eitherOf(const JsonView& object, const char* first, const char* second)
{
    const JsonView v = member(object, first);
    if (v && !v.is_null())
        return v;
    return member(object, second);
}

// A value as a tree of its own, whichever kind it was read as: what is kept of an answer (a
// record, a conflict's details, a refusal's errors) is made for that part only.
Json treeOf(const Json& v) { return v; }
Json treeOf(const JsonView& v) { return v.toJson(); }
// An absent member becomes a JSON null, which the tree's readers can take without a pointer test.
Json treeOf(const Json* v) { return v ? *v : Json(); }

// A value as the handle the readers take of a member: a tree's pointer, a view itself.
const Json* handleOf(const Json& v) { return &v; }
const JsonView& handleOf(const JsonView& v) { return v; }

// Absent and null both give none; any other kind is turned into its text form. Callers that must
// have a real string test is_string themselves.
template <typename P>
std::optional<QString> textOrNone(const P& v)
{
    if (!v || v->is_null())
        return std::nullopt;
    return json::textOf(v);
}

// A cursor the service handed out: a non-empty text (or number), else none.
template <typename P>
std::optional<QString> cursorOf(const P& v)
{
    if (!v || !(v->is_string() || v->is_number()))
        return std::nullopt;
    // Dereferencing is allowed here because the test above has ruled out an absent or null value,
    // the two cases in which textOrNone gives none.
    const QString text = *textOrNone(v);
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// What a page of the pull says, read from its text: each change's record is the one value
// made of it, for the cached answers it is written into.
struct PulledPage {
    bool object = false;
    bool fullResync = false;
    std::optional<QString> cursor;
    bool hasMore = false;
    // Counts the change objects on the page, including those that yield no CacheChange, such as a
    // deletion without an id.
    int count = 0;
    std::vector<CacheChange> changes;
};

// Accepts a tree or a view read in place. A body that is no object comes back with `object` false,
// and pull stops there without moving the cursor.
template <typename V>
PulledPage readPulledPage(const V& body)
{
    PulledPage page;
    page.object = body.is_object();
    if (!page.object)
        return page;
    const auto resync = member(body, "full_resync");
    // The flag must be a JSON boolean; a number or text in its place counts as false, so it cannot
    // set off the dropping of a dossier's cache.
    page.fullResync = resync && resync->is_boolean() && json::truthOf(resync);
    page.cursor = cursorOf(member(body, "cursor"));
    const auto more = member(body, "has_more");
    page.hasMore = more && more->is_boolean() && json::truthOf(more);
    // The changes stay unread on a full resync, because pull drops the dossier's cached answers
    // and takes just the cursor from this page.
    if (page.fullResync)
        return page;
    if (const auto list = member(body, "changes"); list && list->is_array()) {
        for (const auto& change : *list) {
            if (!change.is_object())
                continue;
            ++page.count;
            const QString resource = textOrNone(member(change, "resource")).value_or(QString());
            const std::optional<std::int64_t> id = jsonId(json::copyOf(member(change, "id")));
            // A missing `op` is not a deletion, so such a change is taken as an upsert if it
            // carries an object as data.
            const bool deletion = textOrNone(member(change, "op")) == u"delete"_s;
            const auto data = member(change, "data");
            if (!deletion && data && data->is_object()) {
                // The id and version of the change itself win over those inside its data: {"id":
                // 7, "version": 3, "data": {"id": 9}} is stored with id 7 and version 3. An absent
                // or null version leaves the data's own in place.
                Json copy = json::copyOf(data);
                if (id)
                    copy["id"] = *id;
                if (const auto version = member(change, "version"); version && !version->is_null())
                    copy["version"] = json::copyOf(version);
                page.changes.push_back(CacheChange::upsert(resource, std::move(copy)));
            } else if (deletion && id) {
                // Without an id there is nothing to remove by, so such a deletion is passed over.
                page.changes.push_back(CacheChange::remove(resource, *id));
            }
        }
    }
    return page;
}

// Gives an object in every case, so later member lookups and empty() tests need no check of the
// kind.
template <typename P>
Json objectOrEmpty(const P& v)
{
    return v && v->is_object() ? treeOf(v) : Json::object();
}

// None means that no answer arrived at all. Comparing that with a number such as 404 is false, so
// the callers' tests for particular statuses do not match a lost connection.
std::optional<int> statusOf(const HttpError& e)
{
    return e.response ? std::optional<int>(e.response->status) : std::nullopt;
}

// Words a failure for the log and the panel. For an HttpError the service's own message comes
// first, then the error's description, then what(); an empty text falls through to the next.
QString describe(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const HttpError& e) {
        if (e.response && e.response->body.isObject()) {
            const QString message = answers::readBody(*e.response, [](const auto& body) {
                const auto found = member(body, "message");
                return found && found->is_string() ? json::textOf(found) : QString();
            });
            if (!message.isEmpty())
                return message;
        }
        if (!e.description.isEmpty())
            return e.description;
        return QString::fromUtf8(e.what());
    } catch (...) {
        // The panel shows this text: a store or read failure is worded for the user, its
        // detail logged.
        return failureText(std::current_exception());
    }
}

// The exception is rethrown here to learn its type; anything but an HttpError counts as no network
// failure.
bool isNetwork(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const HttpError& e) {
        return OfflineInterceptor::isNetworkFailure(e);
    } catch (...) {
    }
    return false;
}

// The fields that differ, from the service's field list (a stored conflict's tree, or a list
// read in place from an answer) or else by comparing the data.
template <typename P>
std::vector<ConflictField> conflictFields(const P& list, const Json& server, const Json& client)
{
    std::vector<ConflictField> out;
    // Looks a field up in one side's data; a field missing there shows as null.
    const auto valueIn = [](const Json& data, const QString& field) {
        const Json* v = member(data, syncUtf8(field).c_str());
        return v ? *v : Json();
    };
    // An empty list says nothing about the fields, so it falls through to the comparison below.
    if (list && list->is_array() && list->size() != 0) {
        for (const auto& element : *list) {
            ConflictField f;
            if (element.is_object()) {
                f.field = textOrNone(eitherOf(element, "field", "name")).value_or(QString());
                f.label = textOrNone(member(element, "label")).value_or(f.field);
                // The value is looked for as "server", then "server_value", then in the server's
                // data. A null member counts as present, so an explicit null from the service is
                // shown as null and not replaced from the data. The client's side works alike.
                if (const auto s = member(element, "server"))
                    f.server = treeOf(s);
                else if (const auto sv = member(element, "server_value"))
                    f.server = treeOf(sv);
                else
                    f.server = valueIn(server, f.field);
                if (const auto c = member(element, "client"))
                    f.client = treeOf(c);
                else if (const auto cv = member(element, "client_value"))
                    f.client = treeOf(cv);
                else
                    f.client = valueIn(client, f.field);
            } else {
                // A text is its own name; any other value its text form.
                f.field = json::textOf(element);
                f.label = f.field;
                f.server = valueIn(server, f.field);
                f.client = valueIn(client, f.field);
            }
            out.push_back(std::move(f));
        }
        return out;
    }
    if (!client.is_object())
        return out;
    // Walks the client's keys, so a field that only the server has gets no row. Client {"name":
    // "B", "tags": [1]} against server {"name": "A", "city": "X"} gives one field, name: tags is
    // skipped as a list, and city is not looked at.
    for (auto it = client.begin(); it != client.end(); ++it) {
        if (it->is_object() || it->is_array())
            continue;
        const QString key = json::fromUtf8(it.key());
        const Json serverValue = valueIn(server, key);
        // Values are compared by their text form, so two that differ in JSON kind but read the
        // same are not listed.
        if (json::textOf(*it) == json::textOf(serverValue))
            continue;
        out.push_back(ConflictField{key, key, serverValue, *it});
    }
    return out;
}

// Flattens a refusal's errors into one text, a line per message, without the field names: {"name":
// ["too short", "taken"], "vat": "bad"} gives "too short", "taken" and "bad" on three lines. A
// number or boolean at the top gives an empty text, upon which push falls back to the answer's
// message.
QString errorsText(const Json* value)
{
    if (!value)
        return {};
    QStringList parts;
    const auto add = [&](const Json& v) {
        parts << (v.is_string() ? json::fromUtf8(v.get<std::string>()) : json::textOf(v));
    };
    if (value->is_object()) {
        for (const Json& v : *value) {
            if (v.is_array())
                for (const Json& element : v)
                    add(element);
            else
                add(v);
        }
        return parts.join(u'\n');
    }
    if (value->is_array()) {
        for (const Json& element : *value)
            add(element);
        return parts.join(u'\n');
    }
    if (value->is_string())
        return json::fromUtf8(value->get<std::string>());
    return {};
}

// Wakes whoever waits for the verdict on a batch, however its push ends.
struct InFlightTurn {
    QSet<QString>* ids; // the engine's, untouched once it is gone
    std::shared_ptr<bool> alive;
    std::shared_ptr<Gate> gate;
    ~InFlightTurn()
    {
        // The ids belong to the engine, so they are touched only while it lives; the gate is
        // shared and opens in either case. Clearing comes first because whoever wakes in settled()
        // looks at the ids again and would otherwise go on waiting.
        if (*alive)
            ids->clear();
        gate->open();
    }
};

} // namespace syncwork

using namespace syncwork;

// ---- log lines

Json SyncLogEntry::toJson() const
{
    Json j = Json::object();
    j["at"] = syncUtf8(isoText(at));
    // A missing company or error is written as null, which fromJson reads back as missing.
    j["company"] = company ? Json(syncUtf8(*company)) : Json();
    j["pushed"] = pushed;
    j["applied"] = applied;
    j["conflicts"] = conflicts;
    j["rejected"] = rejected;
    j["pulled"] = pulled;
    j["error"] = error ? Json(syncUtf8(*error)) : Json();
    return j;
}

// Tolerates lines it can read only in part: a missing or invalid time becomes `now`, a missing
// count zero, and a company or error that is no string stays unset.
SyncLogEntry SyncLogEntry::fromJson(const Json& json, const QDateTime& now)
{
    SyncLogEntry line;
    line.at = now;
    if (const Json* at = member(json, "at"); at && at->is_string()) {
        const QDateTime parsed = QDateTime::fromString(json::fromUtf8(at->get<std::string>()), Qt::ISODateWithMs);
        if (parsed.isValid())
            line.at = parsed.toUTC();
    }
    const auto count = [&](const char* key) {
        const Json* v = member(json, key);
        return v ? static_cast<int>(jsonId(*v).value_or(0)) : 0;
    };
    line.pushed = count("pushed");
    line.applied = count("applied");
    line.conflicts = count("conflicts");
    line.rejected = count("rejected");
    line.pulled = count("pulled");
    if (const Json* c = member(json, "company"); c && c->is_string())
        line.company = json::fromUtf8(c->get<std::string>());
    if (const Json* e = member(json, "error"); e && e->is_string())
        line.error = json::fromUtf8(e->get<std::string>());
    return line;
}

// ---- conflicts

SyncConflict SyncConflict::fromMutation(const PendingMutation& entry)
{
    // A change marked as a conflict without usable details is read as if they were an empty
    // object, so the fields below are then compared against empty server data.
    const Json details = entry.conflict && entry.conflict->is_object() ? *entry.conflict : Json::object();
    SyncConflict c;
    c.serverData = objectOrEmpty(member(details, "server_data"));
    c.company = DossierToken{entry.company};
    c.resource = entry.resource;
    c.subjectId = entry.id;
    c.label = entry.subject;
    c.clientMutationId = entry.clientMutationId;
    // The id is the service's own for the conflict; resolveConflict takes a different route when
    // there is none.
    c.conflictId = jsonId(eitherOf(details, "id", "conflict_id"));
    c.fields = conflictFields(member(details, "fields"), c.serverData, entry.data);
    c.serverVersion = jsonId(member(details, "server_version"));
    return c;
}

namespace syncwork {

// A conflict the service lists, from a tree or read in place from its answer: its data are
// the trees made of those parts only.
template <typename V>
SyncConflict serverConflict(const DossierToken& company, const V& object)
{
    SyncConflict c;
    c.company = company;
    c.serverData = objectOrEmpty(member(object, "server_data"));
    // The client's data serve only to fill in the fields; the conflict keeps no full copy of them.
    const Json clientData = objectOrEmpty(eitherOf(object, "client_data", "data"));
    c.resource = textOrNone(eitherOf(object, "resource", "subject_type")).value_or(QString());
    c.conflictId = jsonId(treeOf(member(object, "id")));
    c.subjectId = jsonId(treeOf(eitherOf(object, "subject_id", "resource_id")));
    c.label = textOrNone(eitherOf(object, "subject_label", "label"));
    c.clientMutationId = textOrNone(member(object, "client_mutation_id"));
    c.fields = conflictFields(member(object, "fields"), c.serverData, clientData);
    c.serverVersion = jsonId(treeOf(member(object, "server_version")));
    return c;
}

} // namespace syncwork

SyncConflict SyncConflict::fromServer(const DossierToken& company, const Json& object)
{
    return serverConflict(company, object);
}

SyncConflict SyncConflict::fromServer(const DossierToken& company, const JsonView& object)
{
    return serverConflict(company, object);
}

// ---- the engine

SyncEngine::SyncEngine(OfflineHub& hub) : m_hub(hub)
{
    // The service's conflicts were read for the user before: another user never sees them.
    connect(&m_hub, &OfflineHub::scopeChanged, this, [this] {
        // Has to be emptied before the rebuild, which starts from this list and then adds the
        // queued conflicts of the hub's current scope.
        m_serverConflicts.clear();
        rebuildConflicts();
    });
}

// The flag turns false before the gate opens, so a coroutine woken in settled() finds the engine
// gone and leaves its members alone.
SyncEngine::~SyncEngine()
{
    *m_alive = false;
    if (m_inFlightGate)
        m_inFlightGate->open();
}

// Makes the engine live: lists the conflicts already known, then starts the periodic loop and a
// first run.
void SyncEngine::start()
{
    // A store found damaged and set aside at this start is said once, where the user reads
    // what synchronisation did.
    if (const QString note = m_hub.store().openingNote(); !note.isEmpty()) {
        SyncLogEntry line;
        line.at = m_hub.now();
        line.error = Strings::of(u"offline.store_set_aside"_s) + u" ("_s + note + u')';
        addLog(line);
    }
    rebuildConflicts();
    // Set even when the engine is suspended, because resume() starts the loops only for an engine
    // that was started.
    m_started = true;
    if (m_suspended)
        return;
    startPeriodic();
    runSoon();
}

// Moving the three generations on makes the sleeping loops end when they next wake. A run already
// under way is not interrupted, but syncNow does not report or retry its failure while suspended.
void SyncEngine::suspend()
{
    if (m_suspended)
        return;
    m_suspended = true;
    ++m_periodicGeneration;
    ++m_retryGeneration;
    ++m_probeGeneration;
    m_rerun = false;
    // The retry waits begin again at the shortest one after a resume.
    m_failures = 0;
    qCInfo(lcSync) << "sync suspended";
}

// Does nothing beyond clearing the flag before start() or after stop(): start() sets the loops
// going itself, and a stopped engine must not run again.
void SyncEngine::resume()
{
    if (!m_suspended)
        return;
    m_suspended = false;
    if (!m_started || m_stopped)
        return;
    qCInfo(lcSync) << "sync resumed";
    startPeriodic();
    // The probing loop ended with the suspension, so an engine that is still offline needs a new
    // one to notice the service's return.
    if (!m_online)
        startProbing();
    runSoon();
}

// The zero timer lets the caller finish first: syncNow calls this before it emits runEnded. With
// `this` as the timer's context, a call still waiting is dropped when the engine is destroyed.
void SyncEngine::runSoon()
{
    QTimer::singleShot(0, this, [this] { launch(syncNow(true), u"sync run"_s); });
}

void SyncEngine::startPeriodic()
{
    // A new generation retires the loop before it, so starting twice does not leave two loops
    // running.
    const std::uint64_t generation = ++m_periodicGeneration;
    launch(
        [this, alive = m_alive, generation, sleep = m_hub.sleep()]() -> QCoro::Task<void> {
            while (true) {
                co_await sleep(kPeriod);
                // The flag is tested first because the generation is a member, which must not be
                // read once the engine is gone.
                if (!*alive || generation != m_periodicGeneration)
                    co_return;
                // Launched without waiting for it, so a slow run does not delay the next period.
                // With `false` it visits dossiers with pending changes and the active one, not all
                // those kept offline.
                if (m_online)
                    launch(syncNow(false), u"periodic sync run"_s);
            }
        },
        u"periodic sync"_s);
}

void SyncEngine::startProbing()
{
    // Raised before the test for suspension, so an earlier loop ends even when no new one may
    // start.
    const std::uint64_t generation = ++m_probeGeneration;
    if (m_suspended)
        return;
    launch(
        [this, alive = m_alive, generation, sleep = m_hub.sleep()]() -> QCoro::Task<void> {
            while (true) {
                co_await sleep(kProbeEvery);
                if (!*alive || generation != m_probeGeneration)
                    co_return;
                co_await probe();
            }
        },
        u"reachability probe"_s);
}

// Uses the count before raising it: m_failures 0 waits 5 s, 2 waits 30 s, and 9 is clamped to the
// last entry, 300 s. A successful run sets the count back to zero, and a later call replaces a
// retry still waiting.
void SyncEngine::scheduleRetry()
{
    const int at = std::clamp(m_failures, 0, static_cast<int>(kRetrySeconds.size()) - 1);
    const std::chrono::seconds delay(kRetrySeconds[static_cast<std::size_t>(at)]);
    ++m_failures;
    const std::uint64_t generation = ++m_retryGeneration;
    launch(
        [this, alive = m_alive, generation, delay, sleep = m_hub.sleep()]() -> QCoro::Task<void> {
            co_await sleep(delay);
            if (!*alive || generation != m_retryGeneration)
                co_return;
            // Offline, a probe is enough: if it finds the service, reportReachable starts the run.
            if (m_online)
                co_await syncNow(true);
            else
                co_await probe();
        },
        u"sync retry"_s);
}

// The way to the service for the requests here. It throws HttpError when the hub has no client,
// passes on what the fetch throws, and throws Gone when the engine was destroyed during the wait,
// so callers do not carry on with a dead object.
QCoro::Task<HttpResponse> SyncEngine::send(HttpRequest request)
{
    HttpClient* client = m_hub.client();
    if (!client)
        throw HttpError(HttpError::Kind::Cancelled, request, u"no service client"_s);
    auto alive = m_alive;
    std::optional<HttpResponse> answer;
    std::exception_ptr failure;
    // A failure is kept instead of passed straight on, because Gone has to win over it: an
    // ordinary error handler in the caller would touch members.
    try {
        answer = co_await client->fetch(std::move(request));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        throw Gone{};
    if (failure)
        std::rethrow_exception(failure);
    co_return std::move(*answer);
}

// Refuses new runs first, then ends the loops and waits for the run under way. The flag m_syncing
// is tested in a loop, as the signal alone does not prove that no run is going on.
QCoro::Task<void> SyncEngine::stop()
{
    m_stopped = true;
    ++m_periodicGeneration;
    ++m_retryGeneration;
    ++m_probeGeneration;
    m_rerun = false;
    while (m_syncing)
        co_await qCoro(this, &SyncEngine::runEnded);
}

QCoro::Task<void> SyncEngine::syncNow(bool all)
{
    if (m_stopped || m_suspended || !m_hub.client() || !m_hub.store().available())
        co_return;
    // Calls made during a run are folded into one: however many arrive, a single further run
    // follows, started through runSoon and so covering all dossiers.
    if (m_syncing) {
        m_rerun = true;
        co_return;
    }
    m_syncing = true;
    m_lastError.reset();
    m_hub.refreshStatus();
    auto alive = m_alive;
    std::exception_ptr failure;
    try {
        co_await runVisits(all);
    } catch (const Gone&) {
        // The engine no longer exists here, so not even m_syncing may be set back.
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    // A run that the sign-out overtook failed for want of a session: nothing to retry.
    if (failure && !m_stopped && !m_suspended)
        failRun(failure);
    // Cleared before the status is refreshed and runEnded goes out, since stop() tests this flag
    // when the signal wakes it.
    m_syncing = false;
    rebuildConflicts();
    m_hub.refreshStatus();
    if (m_rerun) {
        m_rerun = false;
        runSoon();
    }
    Q_EMIT runEnded();
}

// Takes the scope the run began with, so the time is stored under that user even if the hub's
// scope has changed meanwhile.
void SyncEngine::recordSynchronised(const QString& scope)
{
    m_lastSyncAt = m_hub.now();
    m_hub.store().writeMeta(lastSyncKey(scope), Json(syncUtf8(isoText(*m_lastSyncAt))));
}

// Records the failure for the status and the log. A network failure also marks the service
// unreachable, which starts probing; the retry is scheduled in either case.
void SyncEngine::failRun(std::exception_ptr failure)
{
    m_lastError = describe(failure);
    qCWarning(lcSync).noquote() << u"sync run failed: %1"_s.arg(*m_lastError);
    SyncLogEntry line;
    line.at = m_hub.now();
    line.error = m_lastError;
    addLog(line);
    if (isNetwork(failure))
        reportUnreachable();
    scheduleRetry();
}

QCoro::Task<void> SyncEngine::runVisits(bool all)
{
    const QString scope = m_hub.userScope();
    QList<DossierToken> pushSet;
    QList<DossierToken> conflictSet;
    for (const Outbox::Change& entry : m_hub.outbox().forUser(scope)) {
        // The dossier as the queued change keeps it.
        const DossierToken company{entry->company};
        if (entry->isPending() && !pushSet.contains(company))
            pushSet << company;
        if (entry->isConflict() && !conflictSet.contains(company))
            conflictSet << company;
    }
    // Dossiers with pending changes come first, in queue order, then the active one, then with
    // `all` those kept offline, each once. With changes in A and B, B active and A and C offline,
    // the visits are A, B, C; without `all` they are A, B.
    QList<DossierToken> visits = pushSet;
    const auto visit = [&](const DossierToken& token) {
        if (!token.isEmpty() && !visits.contains(token))
            visits << token;
    };
    if (m_activeCompany)
        visit(*m_activeCompany);
    if (all)
        for (const QString& token : m_hub.offlineCompanies())
            visit(DossierToken{token});

    bool changed = false;
    for (const DossierToken& token : visits) {
        // Stands in when nothing is pushed; otherwise the line that push returns replaces it.
        SyncLogEntry line;
        line.at = m_hub.now();
        line.company = token.text();
        if (pushSet.contains(token))
            line = co_await push(scope, token);
        // Comes after the push, so that the changes pulled can already reflect what was just sent.
        line.pulled = co_await pull(token);
        changed = changed || line.applied > 0 || line.pulled > 0;
        // A visit that moved nothing leaves no line, so idle periodic runs do not crowd out the
        // short log.
        if (line.pushed > 0 || line.pulled > 0)
            addLog(line);
        // The list is fetched only where it may have changed: the push met a conflict, the queue
        // holds one, or the service listed some before. The last case lets conflicts that were
        // resolved elsewhere disappear.
        const bool hadServerConflicts = std::any_of(m_serverConflicts.begin(), m_serverConflicts.end(),
                                                    [&](const auto& entry) { return entry.first == token; });
        if (line.conflicts > 0 || conflictSet.contains(token) || hadServerConflicts)
            co_await loadConflicts(token);
    }

    // Reached only when no visit threw. A failure in one dossier leaves the last time and the
    // failure count as they were, and the dossiers after it wait for the retry.
    recordSynchronised(scope);
    m_failures = 0;
    if (changed)
        m_hub.bumpLocalDataVersion();
}

// ---- push

QCoro::Task<SyncLogEntry> SyncEngine::push(QString scope, DossierToken token)
{
    auto alive = m_alive;
    SyncLogEntry line;
    line.at = m_hub.now();
    line.company = token.text();
    // Once the service has answered that it lacks the bulk endpoint, the remaining batches of this
    // push go straight to replay without asking again.
    bool replaying = false;
    for (int pass = 0; pass < kPushPasses; ++pass) {
        // Asked for anew on each pass, because settling the previous batch changes the queue and
        // may give dependants their real ids.
        const std::vector<std::vector<Outbox::Change>> batches = m_hub.outbox().batches(scope, token);
        if (batches.empty())
            break;
        const std::vector<Outbox::Change> batch = batches.front();
        // Counts what is sent, so a change taken up again in a later pass is counted again.
        line.pushed += static_cast<int>(batch.size());

        // Whoever drops one of these changes from now on waits for the service's verdict.
        m_inFlightGate = std::make_shared<Gate>();
        // Lives until the end of this pass, so a break, an exception or the normal end all release
        // those waiting in settled().
        const InFlightTurn turn{&m_inFlight, alive, m_inFlightGate};
        for (const Outbox::Change& entry : batch)
            m_inFlight.insert(entry->clientMutationId);

        // Marked before it leaves: an edit of a creation that may already exist there must
        // not be folded into it any more.
        co_await m_hub.outbox().markSent(batch);
        if (!*alive)
            throw Gone{};
        crashPoint("push.before_post");

        std::vector<Json> results;
        // A replay that fails half-way still settles the changes the service answered.
        std::exception_ptr replayFailure;
        if (replaying) {
            results = co_await replay(batch, &replayFailure);
        } else {
            Json mutations = Json::array();
            for (const Outbox::Change& entry : batch)
                mutations.push_back(entry->toPushJson());
            Json device = Json::object();
            device["id"] = syncUtf8(m_hub.deviceId());
            device["name"] = syncUtf8(m_hub.deviceName());
            device["platform"] = syncUtf8(m_hub.platform());
            Json body = Json::object();
            body["device"] = std::move(device);
            body["mutations"] = std::move(mutations);
            HttpRequest request = bypassed(u"POST"_s, companyPath(token) + syncpaths::push());
            request.json = std::move(body);
            // Two minutes, as the service answers only after handling the whole batch.
            request.receiveTimeout = std::chrono::milliseconds(120s);
            bool unknownEndpoint = false;
            try {
                const HttpResponse answer = co_await send(std::move(request));
                results = answers::readBody(answer, [](const auto& body) {
                    std::vector<Json> found;
                    if (const auto list = member(body, "results"); list && list->is_array())
                        for (const auto& element : *list)
                            if (element.is_object())
                                found.push_back(treeOf(element));
                    return found;
                });
            } catch (const HttpError& e) {
                const std::optional<int> status = statusOf(e);
                // A failure without any answer has no status and is therefore thrown on as well;
                // only 404 and 405 lead to the fallback.
                if (status != 404 && status != 405)
                    throw;
                unknownEndpoint = true;
            }
            // Stands outside the handler because C++ does not allow co_await inside a catch block.
            if (unknownEndpoint) {
                replaying = true;
                results = co_await replay(batch, &replayFailure);
            }
        }
        crashPoint("push.answer_read");

        bool anyResult = false;
        for (const Outbox::Change& entry : batch) {
            // Results are matched by mutation id, not by position, so the service may answer in
            // another order or leave some out.
            const auto found = std::find_if(results.begin(), results.end(), [&](const Json& r) {
                const Json* id = member(r, "client_mutation_id");
                return id && id->is_string() && json::fromUtf8(id->get<std::string>()) == entry->clientMutationId;
            });
            if (found == results.end()) {
                // No verdict for this change: its status stays as it is, and only the count of
                // attempts is raised and saved.
                ++entry->attempts;
                co_await m_hub.outbox().save(entry);
                if (!*alive)
                    throw Gone{};
                continue;
            }
            anyResult = true;
            const Json result = *found;
            const QString status = textOrNone(member(result, "status")).value_or(QString());
            // "duplicate" means that the service already has this change, for example from an
            // attempt whose answer was lost, so it is settled like one just applied.
            if (status == u"applied" || status == u"duplicate") {
                co_await applied(token, entry, result);
                ++line.applied;
            } else if (status == u"conflict") {
                const Json* details = member(result, "conflict");
                entry->status = u"conflict"_s;
                // The details are saved with the change, so that SyncConflict::fromMutation can
                // build the conflict from the queue alone.
                entry->conflict = details && details->is_object() ? *details : Json::object();
                co_await m_hub.outbox().save(entry);
                ++line.conflicts;
            } else {
                // Any other status, a missing one included, counts as a refusal. The text comes
                // from the errors, else from the message, else there is none.
                QString text = errorsText(member(result, "errors"));
                if (text.isEmpty())
                    text = textOrNone(member(result, "message")).value_or(QString());
                entry->status = u"rejected"_s;
                entry->error = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
                co_await m_hub.outbox().save(entry);
                ++line.rejected;
            }
            if (!*alive)
                throw Gone{};
        }
        // Thrown on only now, after the answered changes have been settled, so the run fails
        // without losing their verdicts.
        if (replayFailure)
            std::rethrow_exception(replayFailure);
        // Without this stop, a service that answers no change of the batch could be sent the same
        // one up to 200 times in one push.
        if (!anyResult)
            break;
    }
    co_return line;
}

// Sends the changes one at a time to their own method and path and shapes each answer like an
// entry of the bulk results, so push settles both alike. It stops at the first failure that is no
// verdict on the change: given an accepted change, then a 503, a batch of three returns one
// result, sets `failure`, and leaves the other two unanswered.
QCoro::Task<std::vector<Json>> SyncEngine::replay(std::vector<std::shared_ptr<PendingMutation>> batch,
                                                  std::exception_ptr* failure)
{
    std::vector<Json> results;
    for (const Outbox::Change& entry : batch) {
        HttpRequest request = bypassed(entry->method, entry->path);
        if (entry->method.compare(u"DELETE"_s, Qt::CaseInsensitive) != 0)
            request.json = entry->data;
        // The ids saved with the change go along, so a repeated sending carries the same ones as
        // the first.
        request.extra.clientMutationId = entry->clientMutationId;
        request.headers.set(u"X-Operation-Id"_s, entry->operationId);
        Json result = Json::object();
        result["client_mutation_id"] = syncUtf8(entry->clientMutationId);
        std::optional<HttpResponse> answer;
        std::optional<HttpResponse> refusal;
        try {
            answer = co_await send(std::move(request));
        } catch (const HttpError& e) {
            const std::optional<int> status = statusOf(e);
            // No answer, a server error or a missing session says nothing about the change itself,
            // so it must not be marked rejected. The changes after it are held back too, which
            // keeps their order. Other error statuses are verdicts.
            if (!status || *status >= 500 || *status == 401) {
                *failure = std::current_exception();
                break;
            }
            refusal = e.response;
        }
        // Each answer is read from its text: the record it carries, the conflict's details or
        // the refusal's errors are the one value made of it.
        if (answer) {
            result["status"] = "applied";
            if (answer->body.isObject()) {
                auto [data, id] = answers::readBody(*answer, [](const auto& body) {
                    return std::pair<Json, Json>(treeOf(body), treeOf(member(body, "id")));
                });
                result["data"] = std::move(data);
                result["id"] = std::move(id);
            }
        } else if (refusal->status == 409) {
            result["status"] = "conflict";
            result["conflict"] = answers::readBody(*refusal, [](const auto& body) {
                const auto details = member(body, "conflict");
                // Without a "conflict" member the whole body serves as the details, provided that
                // it is an object.
                return details ? treeOf(details) : (body.is_object() ? treeOf(body) : Json());
            });
        } else {
            result["status"] = "rejected";
            result["errors"] = answers::readBody(*refusal, [](const auto& body) {
                const auto errors = member(body, "errors");
                const auto message = member(body, "message");
                // A lone message takes the place of the errors; errorsText accepts a plain string
                // as well as a list or object.
                return errors ? treeOf(errors) : (message ? treeOf(message) : Json());
            });
        }
        results.push_back(std::move(result));
    }
    co_return results;
}

// Settles one accepted change: the outbox's entry, the cached record and the dossier's dirty mark
// are gathered into one batch for the cache to commit.
QCoro::Task<void> SyncEngine::applied(DossierToken token, std::shared_ptr<PendingMutation> entry, Json result)
{
    auto alive = m_alive;
    const Json* data = member(result, "data");
    std::optional<Json> record = data && data->is_object() ? std::optional<Json>(*data) : std::nullopt;
    // The id beside the record is preferred; the one inside it is used when the answer gives no
    // other. prepareAccepted gets it along with the entry.
    std::optional<std::int64_t> id = jsonId(member(result, "id"));
    if (!id && record)
        id = jsonId(member(*record, "id"));

    // The outbox's settling, the cache's copy of the record and the dirty mark land in one
    // transaction: a crash leaves either the change queued as it was (the service then
    // answers "duplicate" and this runs again) or all of it done, never dependants that
    // point at a creation that is gone. The settling holds the outbox's turn until it is
    // done, so no edit of a dependant lands in between and is overwritten.
    Outbox::Settling settling = co_await m_hub.outbox().prepareAccepted(entry, id);
    if (!*alive)
        throw Gone{};
    StoreBatch with;
    settling.addTo(with);
    with.metaWrites.push_back(m_hub.cache().dirtyMarkWrite(companyPath(token)));
    std::vector<CacheChange> changes;
    // A deletion removes the cached record by the id in the change, whatever the answer carries.
    // If there is neither a deletion nor a record, the batch holds just the settling and the mark.
    if (entry->op == u"delete" && entry->id) {
        changes.push_back(CacheChange::remove(entry->resource, *entry->id));
    } else if (record) {
        // The settled id is written into the record except for a dossier resource, whose own id is
        // left as the service sent it.
        if (id && !m_hub.contracts().isDossierResource(entry->resource))
            (*record)["id"] = *id;
        if (const Json* version = member(result, "version"); version && !version->is_null())
            (*record)["version"] = *version;
        changes.push_back(CacheChange::upsert(entry->resource, std::move(*record)));
    }
    if (entry->op == u"create")
        crashPoint("push.temp_id_rewrite");
    co_await m_hub.cache().commitChanges(token, std::move(changes), std::move(with));
    if (!*alive)
        throw Gone{};
    // Comes after the commit, so a failed transaction, which throws above, does not reach this
    // step.
    m_hub.outbox().finishAccepted(settling);
}

// ---- pull

QCoro::Task<int> SyncEngine::pull(DossierToken token)
{
    auto alive = m_alive;
    const Json record = m_hub.companyMeta(token);
    // An empty record means that nothing is kept about this dossier here, so there is no cursor to
    // pull from.
    if (record.empty())
        co_return 0;
    std::optional<QString> cursor = cursorOf(member(record, "cursor"));
    // An answer refused unread (nested too deeply, too large) ends this dossier's pull where
    // it stands: the cursor stays before that page, so no change on it is passed over, and
    // the other dossiers are still visited.
    const auto quiet = [&token](const HttpError& e) {
        if (e.refused != JsonFault::None) {
            qCWarning(lcSync).noquote() << u"sync pull of %1 stopped: %2"_s.arg(token.text(),
                                                                                QString::fromUtf8(e.what()));
            return true;
        }
        const std::optional<int> status = statusOf(e);
        // A dossier that is forbidden, gone or lacks this endpoint ends its own pull without
        // failing the run. Other errors, including a lost connection, are thrown on and stop the
        // remaining visits.
        return status == 403 || status == 404 || status == 405;
    };

    // The first visit only fetches a starting cursor and applies nothing, hence the count of zero;
    // changes after that point are pulled by the next run.
    if (!cursor) {
        std::optional<HttpResponse> answer;
        try {
            answer = co_await send(bypassed(u"GET"_s, companyPath(token) + syncpaths::bootstrap()));
        } catch (const HttpError& e) {
            if (!quiet(e))
                throw;
        }
        if (answer) {
            const std::optional<QString> placed =
                answers::readBody(*answer, [](const auto& body) { return textOrNone(member(body, "cursor")); });
            if (placed) {
                Json fields = Json::object();
                fields["cursor"] = syncUtf8(*placed);
                co_await m_hub.saveCompanyMeta(token, std::move(fields));
            }
        }
        co_return 0;
    }

    int count = 0;
    for (int page = 0; page < kPullPages; ++page) {
        HttpRequest request = bypassed(u"GET"_s, companyPath(token) + syncpaths::pull());
        request.query["since"] = syncUtf8(*cursor);
        request.query["limit"] = 500;
        std::optional<HttpResponse> answer;
        try {
            answer = co_await send(std::move(request));
        } catch (const HttpError& e) {
            if (!quiet(e))
                throw;
        }
        if (!answer)
            break;
        crashPoint("pull.page_received");
        PulledPage pulled = answers::readBody(*answer, [](const auto& body) { return readPulledPage(body); });
        // An unreadable page ends the pull with the cursor still before it, so the next run asks
        // for it again.
        if (!pulled.object)
            break;
        if (pulled.fullResync) {
            // The cache goes before the new cursor is saved. In the other order, a stop in between
            // could leave old answers under a cursor that is already past their changes.
            co_await m_hub.cache().dropCompany(token);
            if (!*alive)
                throw Gone{};
            const std::optional<QString> next = pulled.cursor;
            Json fields = Json::object();
            // A null here makes cursorOf give none at the next pull, which then fetches a fresh
            // starting cursor.
            fields["cursor"] = next ? Json(syncUtf8(*next)) : Json();
            fields["prefetched_at"] = Json();
            fields["needs_prefetch"] = true;
            co_await m_hub.saveCompanyMeta(token, std::move(fields));
            co_return count;
        }
        count += pulled.count;
        std::vector<CacheChange> changes = std::move(pulled.changes);

        // The page and the cursor after it land together: a failure leaves both as they
        // were (the store takes a failed batch's record back), so the next run asks for this
        // page again. The cursor goes into the record as it stands when the batch is handed
        // over: the prefetcher may have written its own fields while the page was applied.
        const std::optional<QString> next = pulled.cursor;
        StoreBatch with;
        if (next) {
            Json fields = Json::object();
            fields["cursor"] = syncUtf8(*next);
            with.metaMerges.emplace_back(m_hub.companyKey(token), std::move(fields));
        }
        // The failure is held until the engine is known to be alive, so that Gone wins over it as
        // in send.
        std::exception_ptr failure;
        try {
            co_await m_hub.cache().commitChanges(token, std::move(changes), std::move(with));
        } catch (...) {
            failure = std::current_exception();
        }
        if (!*alive)
            throw Gone{};
        if (failure)
            std::rethrow_exception(failure);
        // Moved on only after the commit succeeded, in step with the stored one.
        if (next)
            cursor = next;
        if (!pulled.hasMore)
            break;
    }
    co_return count;
}

// ---- reachability

QCoro::Task<bool> SyncEngine::probe()
{
    // While suspended or without a client, nothing is sent and the last known state is the answer.
    if (!m_hub.client() || m_suspended)
        co_return m_online;
    auto alive = m_alive;
    HttpRequest request = bypassed(u"GET"_s, syncpaths::ping());
    request.sendTimeout = std::chrono::milliseconds(5s);
    request.receiveTimeout = std::chrono::milliseconds(5s);
    bool reachable = false;
    try {
        co_await send(std::move(request));
        reachable = true;
    } catch (const HttpError& e) {
        const std::optional<int> status = statusOf(e);
        // Any answer below 500 shows that the service is there, even a 401 or 404; a server error
        // counts as unreachable, like no answer at all.
        reachable = status && *status < 500;
    } catch (const Gone&) {
        co_return false;
    } catch (...) {
        reachable = false;
    }
    if (!*alive)
        co_return false;
    // The two reports act only on a change of state, so repeated probes with the same outcome send
    // no signals.
    if (reachable)
        reportReachable();
    else
        reportUnreachable();
    co_return m_online;
}

void SyncEngine::reportReachable()
{
    // Acts on the change from offline to online only. The new generation ends the probing loop at
    // its next wake, and the run started last sends what was queued meanwhile.
    if (m_online)
        return;
    m_online = true;
    ++m_probeGeneration;
    qCInfo(lcSync) << "service reachable";
    Q_EMIT onlineChanged(true);
    m_hub.refreshStatus();
    runSoon();
}

void SyncEngine::reportUnreachable()
{
    // Acts on the change to offline only, so further failures neither repeat the signal nor
    // restart the probing loop.
    if (!m_online)
        return;
    m_online = false;
    qCInfo(lcSync) << "service unreachable";
    Q_EMIT onlineChanged(false);
    m_hub.refreshStatus();
    startProbing();
}

void SyncEngine::clearActiveCompany(const DossierToken& token)
{
    // The comparison guards against a late call for a dossier already left, which would otherwise
    // clear the one opened since.
    if (m_activeCompany == token)
        m_activeCompany.reset();
}

// ---- conflicts

QCoro::Task<void> SyncEngine::loadConflicts(DossierToken company)
{
    // Replaces the dossier's list of conflicts with what the service holds open. It does not
    // rebuild the visible list; syncNow does that once the run is over.
    HttpRequest request = bypassed(u"GET"_s, companyPath(company) + syncpaths::conflicts());
    request.query["status"] = "open";
    std::optional<HttpResponse> answer;
    try {
        answer = co_await send(std::move(request));
    } catch (const HttpError& e) {
        // A service without this list (404) keeps what was listed before.
        if (!e.response)
            throw;
    }
    // Any refusal that came with a response ends here, not just a 404, and the earlier list stays.
    if (!answer)
        co_return;
    std::vector<SyncConflict> found = answers::readBody(*answer, [&company](const auto& body) {
        std::vector<SyncConflict> listed;
        const auto read = [&](const auto& list) {
            if (list && list->is_array())
                for (const auto& element : *list)
                    if (element.is_object())
                        listed.push_back(SyncConflict::fromServer(company, element));
        };
        // The list may be the body itself or stand under "data"; elements that are no objects are
        // skipped.
        if (body.is_array())
            read(handleOf(body));
        else
            read(member(body, "data"));
        return listed;
    });
    const auto it = std::find_if(m_serverConflicts.begin(), m_serverConflicts.end(),
                                 [&](const auto& entry) { return entry.first == company; });
    if (found.empty()) {
        // The entry is taken out, not left empty, because runVisits reads its presence as a reason
        // to ask for the list again.
        if (it != m_serverConflicts.end())
            m_serverConflicts.erase(it);
    } else if (it != m_serverConflicts.end()) {
        it->second = std::move(found);
    } else {
        m_serverConflicts.emplace_back(company, std::move(found));
    }
}

// Clears what the engine holds in memory about the user; the queue and the stored log are not
// touched here. The rebuild then lists the conflicts that the outbox still has for the hub's
// current scope.
void SyncEngine::forgetUser()
{
    m_lastError.reset();
    m_activeCompany.reset();
    m_serverConflicts.clear();
    rebuildConflicts();
}

// Joins the service's conflicts and the queued ones, leaving out queued ones the service lists
// too. If it lists one for mutation m1 and the queue holds conflicts m1 and m2, the result is the
// service's m1 and the queue's m2. The signal goes out even when nothing differs.
void SyncEngine::rebuildConflicts()
{
    std::vector<SyncConflict> list;
    QSet<QString> listed;
    for (const auto& [company, conflicts] : m_serverConflicts) {
        for (const SyncConflict& c : conflicts) {
            list.push_back(c);
            if (c.clientMutationId)
                listed.insert(*c.clientMutationId);
        }
    }
    for (const Outbox::Change& entry : m_hub.outbox().forUser(m_hub.userScope()))
        if (entry->isConflict() && !listed.contains(entry->clientMutationId))
            list.push_back(SyncConflict::fromMutation(*entry));
    m_conflicts = std::move(list);
    Q_EMIT conflictsChanged();
}

// Takes one of two routes. A conflict with an id of the service's is resolved there, and the local
// copies follow its answer; one known only from the queue is settled locally, by dropping the
// change or sending it again. With neither an id nor a queued change, only the refresh at the end
// happens.
QCoro::Task<void> SyncEngine::resolveConflict(SyncConflict conflict, QString choice, std::optional<Json> data)
{
    auto alive = m_alive;
    Outbox::Change entry;
    if (conflict.clientMutationId)
        entry = m_hub.outbox().byId(*conflict.clientMutationId);

    if (conflict.conflictId) {
        Json body = Json::object();
        body["choice"] = syncUtf8(choice);
        if (data)
            body["data"] = *data;
        HttpRequest request =
            bypassed(u"POST"_s, companyPath(conflict.company) + syncpaths::resolveConflict(*conflict.conflictId));
        request.json = std::move(body);
        // A failure throws here, before anything local has changed, so the conflict remains and
        // can be resolved again.
        const HttpResponse answer = co_await send(std::move(request));
        if (entry) {
            // The service has dealt with the change by now; left in the queue, it would keep
            // showing as a conflict.
            co_await m_hub.outbox().remove(entry);
            if (!*alive)
                co_return;
        }
        std::optional<Json> record = answers::readBody(answer, [](const auto& body) -> std::optional<Json> {
            const auto data = member(body, "data");
            return data && data->is_object() ? std::optional<Json>(treeOf(data)) : std::nullopt;
        });
        if (record) {
            Json copy = std::move(*record);
            // The record is stored under the subject's id, whatever id the answer's data carry.
            if (conflict.subjectId)
                copy["id"] = *conflict.subjectId;
            co_await m_hub.cache().upsert(conflict.company, conflict.resource, std::move(copy));
            if (!*alive)
                co_return;
        }
        for (auto& [company, conflicts] : m_serverConflicts)
            if (company == conflict.company)
                std::erase_if(conflicts, [&](const SyncConflict& c) { return c.conflictId == conflict.conflictId; });
        // Dossiers left without conflicts are removed, so that later runs do not ask for their
        // lists on that account.
        std::erase_if(m_serverConflicts, [](const auto& e) { return e.second.empty(); });
    } else if (entry) {
        // Keeping the server's side drops the queued change; its data, if the conflict brought
        // any, replace the cached record at once without waiting for a pull.
        if (choice == u"server") {
            co_await m_hub.outbox().remove(entry);
            if (!*alive)
                co_return;
            if (!conflict.serverData.empty()) {
                Json copy = conflict.serverData;
                if (conflict.subjectId)
                    copy["id"] = *conflict.subjectId;
                co_await m_hub.cache().upsert(conflict.company, conflict.resource, std::move(copy));
                if (!*alive)
                    co_return;
            }
        } else {
            // Any choice but "server" puts the change back in the queue. A merge replaces its data
            // first, and the server's version becomes its base: a change based on version 3 that
            // met version 5 goes out again based on 5.
            if (choice == u"merge" && data)
                entry->data = *data;
            if (conflict.serverVersion)
                entry->baseVersion = conflict.serverVersion;
            entry->status = u"pending"_s;
            entry->conflict.reset();
            co_await m_hub.outbox().save(entry);
            if (!*alive)
                co_return;
        }
    }

    // Shared by both routes: the cached answers are marked, the lists rebuilt, and a run started
    // when online so that a change put back leaves soon.
    m_hub.cache().markDirty(companyPath(conflict.company));
    rebuildConflicts();
    m_hub.bumpLocalDataVersion();
    m_hub.refreshStatus();
    if (m_online)
        runSoon();
}

// Waits until the change is no longer being sent; returns at once when it is not.
QCoro::Task<void> SyncEngine::settled(QString clientMutationId)
{
    auto alive = m_alive;
    while (*alive && m_inFlight.contains(clientMutationId)) {
        // A copy of the pointer, because the next batch puts a new gate in the member while this
        // one is still waited on. After waking, the loop checks the ids again, as the change may
        // have gone out once more.
        const std::shared_ptr<Gate> gate = m_inFlightGate;
        co_await gate->wait(std::chrono::hours(24));
    }
}

// Drops a queued change at the user's wish. The result is Sent when the change has left the outbox
// by the time it is looked up, as after a push that was accepted, and Discarded otherwise.
QCoro::Task<SyncEngine::DiscardResult> SyncEngine::discard(std::shared_ptr<PendingMutation> entry)
{
    auto alive = m_alive;
    const QString id = entry->clientMutationId;
    // Dropping a change the service is applying right now would show it gone while it
    // lands there anyway: wait for the verdict first.
    if (m_inFlight.contains(id)) {
        co_await settled(id);
        if (!*alive)
            co_return DiscardResult::Discarded;
    }
    // Looked up again by id because the wait may have settled the change; the pointer passed in
    // would keep a finished one alive and hide that.
    Outbox::Change current = m_hub.outbox().byId(id);
    if (!current) {
        rebuildConflicts();
        m_hub.refreshStatus();
        co_return DiscardResult::Sent;
    }
    co_await m_hub.outbox().remove(current);
    if (!*alive)
        co_return DiscardResult::Discarded;
    rebuildConflicts();
    m_hub.bumpLocalDataVersion();
    m_hub.refreshStatus();
    co_return DiscardResult::Discarded;
}

// Puts a change back to pending with its error cleared. Offline it simply stays queued. If a run
// is already going on, syncNow notes a further one and returns at once, so the change may still be
// unsent when this ends.
QCoro::Task<void> SyncEngine::retry(std::shared_ptr<PendingMutation> entry)
{
    auto alive = m_alive;
    entry->status = u"pending"_s;
    entry->error.reset();
    co_await m_hub.outbox().save(entry);
    if (!*alive)
        co_return;
    m_hub.refreshStatus();
    if (m_online)
        co_await syncNow(true);
}

// ---- log

std::vector<SyncLogEntry> SyncEngine::log() const
{
    // Lines come newest first, as addLog stores them. A missing or unreadable log gives an empty
    // list, and elements that are no objects are skipped.
    std::vector<SyncLogEntry> lines;
    const std::optional<Json> stored = m_hub.store().readMeta(logKey(m_hub.userScope()));
    if (!stored || !stored->is_array())
        return lines;
    const QDateTime now = m_hub.now();
    for (const Json& element : *stored)
        if (element.is_object())
            lines.push_back(SyncLogEntry::fromJson(element, now));
    return lines;
}

// Rewrites the whole list with the new line in front and stops at kLogLines: with 50 lines stored,
// the new one and the 49 newest remain and the oldest drops out.
void SyncEngine::addLog(const SyncLogEntry& line)
{
    Json lines = Json::array();
    lines.push_back(line.toJson());
    for (const SyncLogEntry& older : log()) {
        if (static_cast<int>(lines.size()) >= kLogLines)
            break;
        lines.push_back(older.toJson());
    }
    m_hub.store().writeMeta(logKey(m_hub.userScope()), lines);
}

} // namespace kv
