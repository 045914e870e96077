#include "offline/outbox.h"

#include <algorithm>
#include <set>

#include "models/json_tools.h"
#include "offline/local_store.h"
#include "offline/mutation_routing.h"
#include "util/async_queue.h"
#include "util/crash_point.h"

namespace kv {

namespace {

using namespace Qt::StringLiterals;

const QString kSequenceKey = u"outbox_sequence"_s;
const QString kTempIdKey = u"outbox_temp_id"_s;
const QString kProvisionalPrefix = u"provisional_seq|"_s;

qint64 counterOf(const LocalStore& store, const QString& key)
{
    const std::optional<Json> v = store.readMeta(key);
    if (!v)
        return 0;
    return jsonId(*v).value_or(0);
}

// "/" segment "/" tempId, where it ends the path or is followed by "/", becomes the real id;
// -31 is left alone when -3 is remapped.
QString remapPath(const QString& path, const QString& segment, qint64 tempId, qint64 realId)
{
    const QString from = u"/"_s + segment + u"/"_s + QString::number(tempId);
    const QString to = u"/"_s + segment + u"/"_s + QString::number(realId);
    QString out;
    qsizetype pos = 0;
    while (true) {
        const qsizetype hit = path.indexOf(from, pos);
        if (hit < 0)
            break;
        const qsizetype end = hit + from.size();
        const bool whole = end == path.size() || path.at(end) == u'/';
        out += path.mid(pos, hit - pos);
        out += whole ? to : from;
        pos = end;
    }
    out += path.mid(pos);
    return out;
}

// Moves one change from tempId to realId (its id, its path, the foreign keys of its data
// and optimistic record); whether anything changed.
bool remapChange(PendingMutation& m, const QString& resource, const JsonKeys& keys, const QString& segment,
                 qint64 tempId, qint64 realId)
{
    bool touched = false;
    if (m.resource == resource && m.id && *m.id == tempId) {
        m.id = realId;
        touched = true;
    }
    const QString path = remapPath(m.path, segment, tempId, realId);
    if (path != m.path) {
        m.path = path;
        touched = true;
    }
    if (!keys.empty() && referencesTempId(m.data, keys)) {
        const Json data = replaceForeignKeys(m.data, keys, tempId, realId);
        if (data != m.data) {
            m.data = data;
            touched = true;
        }
        if (m.optimistic)
            m.optimistic = replaceForeignKeys(*m.optimistic, keys, tempId, realId);
    }
    return touched;
}

// The negative ids held by members named in keys, at any depth.
void negativeIdsIn(const Json& value, const JsonKeys& keys, std::set<qint64>& out)
{
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (keys.contains(it.key()))
                if (const auto id = jsonId(*it); id && *id < 0)
                    out.insert(*id);
            negativeIdsIn(*it, keys, out);
        }
    } else if (value.is_array()) {
        for (const Json& element : value)
            negativeIdsIn(element, keys, out);
    }
}

// The temporary ids a change names: its own id, its parent's and those of its data.
std::set<qint64> temporaryIdsNamedBy(const PendingMutation& change, const JsonKeys& foreignKeys)
{
    std::set<qint64> ids;
    if (change.id && *change.id < 0)
        ids.insert(*change.id);
    if (change.parentId && *change.parentId < 0)
        ids.insert(*change.parentId);
    negativeIdsIn(change.data, foreignKeys, ids);
    if (change.tempId)
        ids.erase(*change.tempId);
    return ids;
}

// What a fold changes of a creation, to put back when the fold could not be stored.
struct FoldedFields {
    Json data;
    std::optional<Json> optimistic;
    std::optional<QString> subject;

    static FoldedFields of(const PendingMutation& m) { return {m.data, m.optimistic, m.subject}; }
    bool in(const PendingMutation& m) const
    {
        return m.data == data && m.optimistic == optimistic && m.subject == subject;
    }
    void putInto(PendingMutation& m) const
    {
        m.data = data;
        m.optimistic = optimistic;
        m.subject = subject;
    }
};

// Hands the outbox's turn on once the last holder lets go.
struct OutboxTurn {
    std::shared_ptr<AsyncQueue> queue;
    ~OutboxTurn() { queue->release(); }
};

} // namespace

Outbox::Outbox(std::shared_ptr<LocalStore> store, OfflineContracts contracts, Now now, QObject* parent)
    : QObject(parent), m_store(std::move(store)), m_contracts(std::move(contracts)), m_now(std::move(now)),
      m_turns(std::make_shared<AsyncQueue>())
{
    reload();
}

Outbox::~Outbox() { *m_alive = false; }

QCoro::Task<std::shared_ptr<void>> Outbox::takeTurn()
{
    const std::shared_ptr<AsyncQueue> turns = m_turns;
    const std::shared_ptr<bool> alive = m_alive;
    co_await turns->acquire();
    auto turn = std::make_shared<OutboxTurn>(OutboxTurn{turns});
    if (!*alive)
        throw StoreError("the outbox was closed");
    co_return std::shared_ptr<void>(std::move(turn));
}

void Outbox::reload()
{
    m_changes.clear();
    for (const OutboxRow& row : m_store->readOutboxRows()) {
        auto change = std::make_shared<PendingMutation>(PendingMutation::fromJson(row.record, row.key, m_now));
        change->sent = row.sent;
        m_changes.push_back(std::move(change));
    }
}

std::vector<Outbox::Change> Outbox::forUser(const QString& scope) const
{
    std::vector<Change> out;
    for (const Change& c : m_changes)
        if (c->userScope == scope)
            out.push_back(c);
    return out;
}

std::vector<Outbox::Change> Outbox::forCompany(const QString& scope, const DossierToken& company) const
{
    std::vector<Change> out;
    for (const Change& c : m_changes)
        if (c->userScope == scope && c->company == company.text())
            out.push_back(c);
    return out;
}

Outbox::Change Outbox::byId(const QString& clientMutationId) const
{
    for (const Change& c : m_changes)
        if (c->clientMutationId == clientMutationId)
            return c;
    return nullptr;
}

QCoro::Task<Outbox::Change> Outbox::enqueue(PendingMutation change)
{
    const std::shared_ptr<void> turn = co_await takeTurn();
    Change stored = co_await enqueueInTurn(std::move(change));
    co_return stored;
}

QCoro::Task<Outbox::Change> Outbox::enqueueInTurn(PendingMutation change)
{
    nameSettledRecords(change);
    const bool editsOfflineRecord = change.id && *change.id < 0 && (change.op == u"update" || change.op == u"delete");
    if (editsOfflineRecord) {
        Change creation;
        for (const Change& c : m_changes) {
            if (c->userScope == change.userScope && c->company == change.company && c->resource == change.resource
                && c->tempId && *c->tempId == *change.id) {
                creation = c;
                break;
            }
        }
        // Once the creation has been handed to the service (or is being marked so) it may
        // already exist there: folding would lose the edit (or resurrect a deletion) when
        // its result comes back. The mark is read and the fold made in one step, into the
        // creation itself: a push that starts later posts the fold.
        if (creation && !creation->sent) {
            if (change.op == u"delete") {
                co_await removeInTurn(creation);
                co_return creation;
            }
            const FoldedFields before = FoldedFields::of(*creation);
            Json data = creation->data.is_object() ? creation->data : Json::object();
            for (auto it = change.data.begin(); it != change.data.end(); ++it)
                data[it.key()] = it.value();
            creation->data = std::move(data);
            Json optimistic = creation->optimistic ? *creation->optimistic : Json::object();
            for (auto it = change.data.begin(); it != change.data.end(); ++it)
                optimistic[it.key()] = it.value();
            if (change.optimistic)
                for (auto it = change.optimistic->begin(); it != change.optimistic->end(); ++it)
                    optimistic[it.key()] = it.value();
            optimistic["id"] = *creation->tempId;
            creation->optimistic = std::move(optimistic);
            if (change.subject)
                creation->subject = change.subject;
            const FoldedFields folded = FoldedFields::of(*creation);
            StoreBatch batch;
            batch.outboxPuts.emplace_back(creation->storeKey, creation->toJson());
            std::exception_ptr failure;
            try {
                co_await m_store->commit(std::move(batch));
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure) {
                // Not stored, so not made: unless something has changed the record since.
                if (folded.in(*creation))
                    before.putInto(*creation);
                std::rethrow_exception(failure);
            }
            Q_EMIT changed();
            co_return creation;
        }
    }

    // The counter and the record commit together: a stored change never shares its key.
    const qint64 sequence = counterOf(*m_store, kSequenceKey) + 1;
    change.storeKey = PendingMutation::storeKeyOf(sequence);
    change.sent = false;
    StoreBatch batch;
    batch.metaWrites.emplace_back(kSequenceKey, Json(sequence));
    batch.outboxPuts.emplace_back(change.storeKey, change.toJson());
    crashPoint("outbox.enqueue");
    co_await m_store->commit(std::move(batch));
    auto stored = std::make_shared<PendingMutation>(std::move(change));
    m_changes.push_back(stored);
    Q_EMIT changed();
    co_return stored;
}

QCoro::Task<void> Outbox::save(Change change)
{
    const std::shared_ptr<void> turn = co_await takeTurn();
    co_await saveInTurn(std::move(change));
}

QCoro::Task<void> Outbox::saveInTurn(Change change)
{
    StoreBatch batch;
    batch.outboxPuts.emplace_back(change->storeKey, change->toJson());
    co_await m_store->commit(std::move(batch));
    Q_EMIT changed();
}

QCoro::Task<void> Outbox::remove(Change change)
{
    // Out of the list at once, on disk in turn.
    const QString id = change->clientMutationId;
    std::erase_if(m_changes, [&](const Change& c) { return c->clientMutationId == id; });
    const std::shared_ptr<void> turn = co_await takeTurn();
    co_await removeInTurn(std::move(change));
}

QCoro::Task<void> Outbox::removeInTurn(Change change)
{
    const QString id = change->clientMutationId;
    std::erase_if(m_changes, [&](const Change& c) { return c->clientMutationId == id; });
    StoreBatch batch;
    batch.outboxDeletes.push_back(change->storeKey);
    try {
        co_await m_store->commit(std::move(batch));
    } catch (...) {
        Q_EMIT changed();
        throw;
    }
    Q_EMIT changed();
}

QCoro::Task<void> Outbox::markSent(std::vector<Change> changes)
{
    // Sent from now on, before the mark is on disk: an edit saved while it is being stored
    // must not be folded into what the push is about to post.
    StoreBatch batch;
    std::vector<Change> marked;
    for (const Change& c : changes)
        if (!c->sent) {
            c->sent = true;
            marked.push_back(c);
            batch.outboxSent.push_back(c->storeKey);
        }
    if (marked.empty())
        co_return;
    std::exception_ptr failure;
    try {
        co_await m_store->commit(std::move(batch));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Nothing is posted: what was folded before still goes with the creation, what was
        // queued meanwhile follows it.
        for (const Change& c : marked)
            c->sent = false;
        std::rethrow_exception(failure);
    }
}

bool Outbox::dependsOnTempId(const PendingMutation& change) const
{
    if (change.id && *change.id < 0)
        return true;
    return referencesTempId(change.data, m_contracts.allForeignKeys());
}

std::vector<std::vector<Outbox::Change>> Outbox::batches(const QString& scope, const DossierToken& company) const
{
    const std::vector<Change> dossier = forCompany(scope, company);
    // The temporary ids whose creation is still queued, in whatever state.
    std::set<qint64> unsettled;
    for (const Change& c : dossier)
        if (c->tempId)
            unsettled.insert(*c->tempId);
    std::vector<Change> pending;
    for (const Change& c : dossier)
        if (c->isPending())
            pending.push_back(c);
    std::stable_sort(pending.begin(), pending.end(), [](const Change& a, const Change& b) {
        if (a->priority != b->priority)
            return a->priority < b->priority;
        return a->storeKey < b->storeKey;
    });

    // In that order, a change goes once every creation it names has gone before it; what
    // names a creation that waits for the user (or names one in a loop) is left for later.
    std::vector<std::set<qint64>> names;
    names.reserve(pending.size());
    for (const Change& c : pending)
        names.push_back(temporaryIdsNamedBy(*c, m_contracts.allForeignKeys()));
    std::vector<Change> ordered;
    std::vector<bool> placed(pending.size(), false);
    std::set<qint64> created;
    for (bool progress = true; progress;) {
        progress = false;
        for (std::size_t i = 0; i < pending.size(); ++i) {
            if (placed[i])
                continue;
            const bool ready = std::all_of(names[i].begin(), names[i].end(),
                                           [&](qint64 id) { return !unsettled.contains(id) || created.contains(id); });
            if (!ready)
                continue;
            placed[i] = true;
            progress = true;
            ordered.push_back(pending[i]);
            if (pending[i]->tempId)
                created.insert(*pending[i]->tempId);
        }
    }

    std::vector<std::vector<Change>> out;
    std::vector<Change> current;
    for (const Change& c : ordered) {
        if (current.size() >= 50 || (!current.empty() && dependsOnTempId(*c))) {
            out.push_back(std::move(current));
            current.clear();
        }
        current.push_back(c);
    }
    if (!current.empty())
        out.push_back(std::move(current));
    return out;
}

std::vector<std::pair<Outbox::Change, PendingMutation>> Outbox::remapEdits(const QString& scope,
                                                                           const DossierToken& company,
                                                                           const QString& resource, qint64 tempId,
                                                                           qint64 realId) const
{
    const JsonKeys keys = m_contracts.foreignKeysOf(resource);
    const QString segment = segmentOfResource(resource);
    std::vector<std::pair<Change, PendingMutation>> edits;
    for (const Change& c : forCompany(scope, company)) {
        PendingMutation m = *c;
        if (remapChange(m, resource, keys, segment, tempId, realId))
            edits.emplace_back(c, std::move(m));
    }
    return edits;
}

void Outbox::applyRemap(const QString& scope, const DossierToken& company, const QString& resource, qint64 tempId,
                        qint64 realId)
{
    const JsonKeys keys = m_contracts.foreignKeysOf(resource);
    const QString segment = segmentOfResource(resource);
    for (const Change& c : forCompany(scope, company))
        remapChange(*c, resource, keys, segment, tempId, realId);
    m_settled[{scope, company, tempId}] = {resource, realId};
}

void Outbox::nameSettledRecords(PendingMutation& change) const
{
    if (m_settled.empty() || temporaryIdsNamedBy(change, m_contracts.allForeignKeys()).empty())
        return;
    for (const auto& [where, made] : m_settled) {
        const auto& [scope, company, tempId] = where;
        if (scope == change.userScope && company.text() == change.company)
            remapChange(change, made.first, m_contracts.foreignKeysOf(made.first), segmentOfResource(made.first),
                        tempId, made.second);
    }
}

QCoro::Task<void> Outbox::remapTempId(QString scope, DossierToken company, QString resource, qint64 tempId,
                                      qint64 realId)
{
    const std::shared_ptr<void> turn = co_await takeTurn();
    const std::vector<std::pair<Change, PendingMutation>> edits = remapEdits(scope, company, resource, tempId, realId);
    if (!edits.empty()) {
        // All of the dossier's changes move to the real id together or not at all.
        StoreBatch batch;
        for (const auto& [change, edited] : edits)
            batch.outboxPuts.emplace_back(edited.storeKey, edited.toJson());
        co_await m_store->commit(std::move(batch));
    }
    applyRemap(scope, company, resource, tempId, realId);
    Q_EMIT changed();
}

void Outbox::Settling::addTo(StoreBatch& batch) const
{
    for (const auto& [change, edited] : remapped)
        batch.outboxPuts.emplace_back(edited.storeKey, edited.toJson());
    if (accepted)
        batch.outboxDeletes.push_back(accepted->storeKey);
}

QCoro::Task<Outbox::Settling> Outbox::prepareAccepted(Change accepted, std::optional<qint64> realId)
{
    Settling settling;
    // Held until the caller is done with the settling: no other write of a change lands
    // between the records written here and the memory finishAccepted updates.
    settling.turn = co_await takeTurn();
    settling.accepted = accepted;
    settling.scope = accepted->userScope;
    settling.company = DossierToken{accepted->company};
    settling.resource = accepted->resource;
    if (accepted->op == u"create" && accepted->tempId && realId) {
        settling.tempId = accepted->tempId;
        settling.realId = realId;
        settling.remapped =
            remapEdits(accepted->userScope, settling.company, accepted->resource, *accepted->tempId, *realId);
        // The accepted change itself leaves the outbox: rewriting it would put it back.
        std::erase_if(settling.remapped,
                      [&](const auto& edit) { return edit.first->clientMutationId == accepted->clientMutationId; });
    }
    co_return settling;
}

void Outbox::finishAccepted(const Settling& settling)
{
    if (settling.accepted) {
        const QString id = settling.accepted->clientMutationId;
        std::erase_if(m_changes, [&](const Change& c) { return c->clientMutationId == id; });
    }
    if (settling.tempId && settling.realId)
        applyRemap(settling.scope, settling.company, settling.resource, *settling.tempId, *settling.realId);
    Q_EMIT changed();
}

QCoro::Task<qint64> Outbox::nextTempId()
{
    const qint64 next = counterOf(*m_store, kTempIdKey) - 1;
    StoreBatch batch;
    batch.metaWrites.emplace_back(kTempIdKey, Json(next));
    co_await m_store->commit(std::move(batch));
    co_return next;
}

QCoro::Task<QString> Outbox::nextProvisionalNumber(DossierToken company)
{
    const QString key = kProvisionalPrefix + company.text();
    const qint64 next = counterOf(*m_store, key) + 1;
    StoreBatch batch;
    batch.metaWrites.emplace_back(key, Json(next));
    co_await m_store->commit(std::move(batch));
    co_return u"HL-%1"_s.arg(next, 4, 10, QLatin1Char('0'));
}

} // namespace kv
