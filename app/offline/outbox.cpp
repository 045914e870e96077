#include "offline/outbox.h"

#include <algorithm>

#include "models/json_tools.h"
#include "offline/local_store.h"
#include "offline/mutation_routing.h"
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

// The fields through which other records point at records of `resource`.
JsonKeys foreignKeysOf(const QString& resource)
{
    JsonKeys keys;
    for (const auto& [name, fields] : resourceForeignKeys())
        if (name == resource)
            for (const QString& field : fields)
                keys.insert(field.toStdString());
    return keys;
}

} // namespace

Outbox::Outbox(std::shared_ptr<LocalStore> store, Now now, QObject* parent)
    : QObject(parent), m_store(std::move(store)), m_now(std::move(now))
{
    reload();
}

Outbox::~Outbox() = default;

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

std::vector<Outbox::Change> Outbox::forCompany(const QString& scope, const QString& company) const
{
    std::vector<Change> out;
    for (const Change& c : m_changes)
        if (c->userScope == scope && c->company == company)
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
        // Once the creation has been handed to the service it may already exist there:
        // folding would lose the edit (or resurrect a deletion) when its result comes back.
        if (creation && !creation->sent) {
            if (change.op == u"delete") {
                co_await remove(creation);
                co_return creation;
            }
            PendingMutation merged = *creation;
            Json data = merged.data.is_object() ? merged.data : Json::object();
            for (auto it = change.data.begin(); it != change.data.end(); ++it)
                data[it.key()] = it.value();
            merged.data = data;
            Json optimistic = merged.optimistic ? *merged.optimistic : Json::object();
            for (auto it = change.data.begin(); it != change.data.end(); ++it)
                optimistic[it.key()] = it.value();
            if (change.optimistic)
                for (auto it = change.optimistic->begin(); it != change.optimistic->end(); ++it)
                    optimistic[it.key()] = it.value();
            optimistic["id"] = *creation->tempId;
            merged.optimistic = optimistic;
            if (change.subject)
                merged.subject = change.subject;
            StoreBatch batch;
            batch.outboxPuts.emplace_back(merged.storeKey, merged.toJson());
            co_await m_store->commit(std::move(batch));
            *creation = merged;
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
    StoreBatch batch;
    batch.outboxPuts.emplace_back(change->storeKey, change->toJson());
    co_await m_store->commit(std::move(batch));
    Q_EMIT changed();
}

QCoro::Task<void> Outbox::remove(Change change)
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
    StoreBatch batch;
    for (const Change& c : changes)
        if (!c->sent)
            batch.outboxSent.push_back(c->storeKey);
    if (batch.outboxSent.empty())
        co_return;
    co_await m_store->commit(std::move(batch));
    for (const Change& c : changes)
        c->sent = true;
}

bool Outbox::dependsOnTempId(const PendingMutation& change)
{
    if (change.id && *change.id < 0)
        return true;
    return referencesTempId(change.data, allForeignKeys());
}

std::vector<std::vector<Outbox::Change>> Outbox::batches(const QString& scope, const QString& company) const
{
    std::vector<Change> pending;
    for (const Change& c : forCompany(scope, company))
        if (c->isPending())
            pending.push_back(c);
    std::stable_sort(pending.begin(), pending.end(), [](const Change& a, const Change& b) {
        if (a->priority != b->priority)
            return a->priority < b->priority;
        return a->storeKey < b->storeKey;
    });
    std::vector<std::vector<Change>> out;
    std::vector<Change> current;
    for (const Change& c : pending) {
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

std::vector<std::pair<Outbox::Change, PendingMutation>> Outbox::remapEdits(const QString& scope, const QString& company,
                                                                           const QString& resource, qint64 tempId,
                                                                           qint64 realId) const
{
    const JsonKeys keys = foreignKeysOf(resource);
    const QString segment = segmentOfResource(resource);
    std::vector<std::pair<Change, PendingMutation>> edits;
    for (const Change& c : forCompany(scope, company)) {
        PendingMutation m = *c;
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
            m.data = replaceForeignKeys(m.data, keys, tempId, realId);
            if (m.optimistic)
                m.optimistic = replaceForeignKeys(*m.optimistic, keys, tempId, realId);
            touched = true;
        }
        if (touched)
            edits.emplace_back(c, std::move(m));
    }
    return edits;
}

void Outbox::applyEdits(std::vector<std::pair<Change, PendingMutation>> edits)
{
    for (auto& [change, edited] : edits) {
        const bool sent = change->sent;
        *change = std::move(edited);
        change->sent = sent;
    }
}

QCoro::Task<void> Outbox::remapTempId(QString scope, QString company, QString resource, qint64 tempId, qint64 realId)
{
    std::vector<std::pair<Change, PendingMutation>> edits = remapEdits(scope, company, resource, tempId, realId);
    if (!edits.empty()) {
        // All of the dossier's changes move to the real id together or not at all.
        StoreBatch batch;
        for (const auto& [change, edited] : edits)
            batch.outboxPuts.emplace_back(edited.storeKey, edited.toJson());
        co_await m_store->commit(std::move(batch));
        applyEdits(std::move(edits));
    }
    Q_EMIT changed();
}

void Outbox::Settling::addTo(StoreBatch& batch) const
{
    for (const auto& [change, edited] : remapped)
        batch.outboxPuts.emplace_back(edited.storeKey, edited.toJson());
    if (accepted)
        batch.outboxDeletes.push_back(accepted->storeKey);
}

Outbox::Settling Outbox::prepareAccepted(const Change& accepted, std::optional<qint64> realId) const
{
    Settling settling;
    settling.accepted = accepted;
    if (accepted->op == u"create" && accepted->tempId && realId) {
        settling.remapped =
            remapEdits(accepted->userScope, accepted->company, accepted->resource, *accepted->tempId, *realId);
        // The accepted change itself leaves the outbox: rewriting it would put it back.
        std::erase_if(settling.remapped,
                      [&](const auto& edit) { return edit.first->clientMutationId == accepted->clientMutationId; });
    }
    return settling;
}

void Outbox::finishAccepted(const Settling& settling)
{
    if (settling.accepted) {
        const QString id = settling.accepted->clientMutationId;
        std::erase_if(m_changes, [&](const Change& c) { return c->clientMutationId == id; });
    }
    applyEdits(settling.remapped);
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

QCoro::Task<QString> Outbox::nextProvisionalNumber(QString company)
{
    const QString key = kProvisionalPrefix + company;
    const qint64 next = counterOf(*m_store, key) + 1;
    StoreBatch batch;
    batch.metaWrites.emplace_back(key, Json(next));
    co_await m_store->commit(std::move(batch));
    co_return u"HL-%1"_s.arg(next, 4, 10, QLatin1Char('0'));
}

} // namespace kv
