/*
 * Predicts what the service would answer to a write and hands the write to the outbox. queue()
 * lets the resource's contract build the change if it can, else follows the operation, then fills
 * in the fields common to all changes and enqueues. The lookups serve both queue() and the
 * contract's builders: find() reads records made offline from the outbox and others from the
 * cache, and references() builds the nested records shown beside their ids. The builder's only
 * state is the reference to the hub, which must outlive it and its running tasks.
 */
#include "offline/optimistic.h"

#include "models/json_tools.h"
#include "offline/offline_cache.h"
#include "offline/offline_hub.h"
#include "offline/outbox.h"
#include "offline/pending_mutation.h"
#include "services/offline_access.h"
#include "services/sync_paths.h"
#include "util/decimal.h"

namespace kv {

namespace {

using namespace Qt::StringLiterals;

// A with B laid over it, top level only.
void optimisticLay(Json& target, const Json& over)
{
    if (!over.is_object())
        return;
    // Nested objects are replaced whole, not merged: {"a": {"x": 3}} over {"a": {"x": 1, "y": 2}}
    // leaves no "y".
    for (auto it = over.begin(); it != over.end(); ++it)
        target[it.key()] = it.value();
}

// The member's value, or JSON null when absent.
Json optimisticValue(const Json& record, std::string_view key)
{
    const Json* v = json::at(record, key);
    return v ? *v : Json(nullptr);
}

} // namespace

OptimisticBuilder::OptimisticBuilder(OfflineHub& hub) : m_hub(hub) {}
OptimisticBuilder::~OptimisticBuilder() = default;

QCoro::Task<std::optional<Json>> OptimisticBuilder::find(DossierToken company, QString segment,
                                                         std::optional<std::int64_t> id)
{
    // A negative id is a temporary one, so its record is sought only among this user's queued
    // creations in the dossier, never in the cache. The record found includes edits already folded
    // into the creation. Once the creation has left the outbox, the result is none.
    if (id && *id < 0) {
        std::optional<Json> made;
        for (const Outbox::Change& c : m_hub.outbox().forCompany(m_hub.userScope(), company))
            if (c->tempId == id && segmentOfResource(c->resource) == segment) {
                made = c->optimistic;
                break;
            }
        co_return made;
    }
    std::optional<Json> found = co_await m_hub.cache().findItem(company, segment, id);
    co_return found;
}

QCoro::Task<std::optional<Json>> OptimisticBuilder::cachedDossier(DossierToken company)
{
    const QString companyPath = syncpaths::dossier(company.text());
    const OfflineCache::Query noQuery;
    const std::optional<CacheHit> hit = co_await m_hub.cache().exact(companyPath, noQuery);
    if (!hit)
        co_return std::nullopt;
    co_return std::optional<Json>(hit->body);
}

// Every call uses up a number, even if the write is never stored, so gaps can appear. The count
// runs per dossier and starts at "HL-0001".
QCoro::Task<QString> OptimisticBuilder::nextProvisionalNumber(DossierToken company)
{
    QString number = co_await m_hub.outbox().nextProvisionalNumber(company);
    co_return number;
}

QDateTime OptimisticBuilder::now() const { return m_hub.now(); }

QCoro::Task<Json> OptimisticBuilder::references(DossierToken company, Json data)
{
    Json refs = Json::object();
    if (!data.is_object())
        co_return refs;
    for (const RecordPointer& pointer : m_hub.contracts().shownPointers()) {
        const std::string key = pointer.field.toStdString();
        // Only pointers named in the data are resolved; for an update the others keep the nested
        // record they already had.
        if (!data.contains(key))
            continue;
        const std::optional<std::int64_t> id = jsonId(data[key]);
        std::optional<Json> found;
        if (id)
            found = co_await find(company, segmentOfResource(pointer.resource), id);
        // Cut down to the fields the contract shows, with null for those the record lacks. An
        // empty list of fields keeps the whole record.
        if (found && !pointer.shownFields.isEmpty()) {
            Json shown = Json::object();
            for (const QString& field : pointer.shownFields)
                shown[field.toStdString()] = optimisticValue(*found, field.toStdString());
            found = std::move(shown);
        }
        // Null is written on purpose when the pointer is cleared or its record is not found: laid
        // over the old record, it removes the nested record that belonged to the previous id.
        refs[pointer.shownAs.toStdString()] = found ? *found : Json(nullptr);
    }
    co_return refs;
}

QCoro::Task<QueuedMutation> OptimisticBuilder::queue(OutboxRoute route, QString method, QString path,
                                                     std::optional<Json> body, std::optional<QString> clientMutationId)
{
    // A missing body, or one that is not an object, becomes an empty object, so the code below can
    // treat data as a set of members.
    Json data = body && body->is_object() ? jsonClone(*body) : Json::object();
    const QString segment = segmentOfResource(route.resource);
    const DossierToken company = route.company;

    std::optional<std::int64_t> tempId;
    std::optional<QString> clientTempId;
    std::optional<std::int64_t> baseVersion;
    std::optional<Json> optimistic;
    std::optional<QString> subject;
    std::optional<Json> answer;

    const RecordBuilder* builder = m_hub.contracts().builderOf(route.resource);
    // A contract's own change comes before the operation branches, whatever the operation is. It
    // receives the data by move and must hand back in built.data what is to be sent. No temporary
    // id is drawn on this path.
    if (builder && builder->change) {
        OptimisticChange built = co_await builder->change(*this, route, std::move(data));
        answer = std::move(built.answer);
        optimistic = std::move(built.optimistic);
        baseVersion = built.baseVersion;
        subject = std::move(built.subject);
        data = std::move(built.data);
    } else if (route.op == u"create"_s) {
        // The counter is stored and runs downward: -1, then -2. An id is spent even when the
        // change fails to be enqueued later.
        tempId = co_await m_hub.outbox().nextTempId();
        clientTempId = u"tmp-"_s + m_hub.newId();
        Json record;
        if (builder && builder->created)
            record = co_await builder->created(*this, route, data);
        else
            record = co_await plainCreatedRecord(*this, company, data);
        // Stamped after the record is built, so these values win over members of the same name.
        // The id is what find() and later changes use to refer to this record.
        record["id"] = *tempId;
        record["client_temp_id"] = clientTempId->toStdString();
        record["pending_sync"] = true;
        subject = recordSubjectOf(record);
        optimistic = record;
        answer = std::move(record);
    } else if (route.op == u"update"_s) {
        const std::optional<Json> existing = co_await find(company, segment, route.id);
        // Stays empty when the record is not at hand or has no usable version.
        baseVersion = existing ? jsonId(json::at(*existing, "version")) : std::nullopt;
        const Json refs = co_await references(company, data);
        Json record = existing && existing->is_object() ? *existing : Json::object();
        // The sent fields go first and the nested records after them, so a resolved reference wins
        // over a member of the same name in the data. The id comes last, so the body cannot change
        // it.
        optimisticLay(record, data);
        subject = recordSubjectOf(record);
        optimisticLay(record, refs);
        record["id"] = route.id ? Json(*route.id) : Json(nullptr);
        record["pending_sync"] = true;
        answer = std::move(record);
        // Only the nested records are kept here, since the edited fields already travel in data.
        // The outbox lays both over the creation when it folds an edit in.
        optimistic = refs;
    } else if (route.op == u"delete"_s) {
        const std::optional<Json> existing = co_await find(company, segment, route.id);
        baseVersion = existing ? jsonId(json::at(*existing, "version")) : std::nullopt;
        // The record is read just for its version and its label; answer stays empty for a
        // deletion.
        subject = recordSubjectOf(existing);
    } else if (route.op == u"action"_s) {
        const std::optional<Json> existing = co_await find(company, segment, route.id);
        baseVersion = existing ? jsonId(json::at(*existing, "version")) : std::nullopt;
        const QString action = route.action.value_or(QString());
        // Any action other than these two, or none at all, shows as "pending".
        const char* status = action == u"ignore"_s ? "ignored" : action == u"book"_s ? "booked" : "pending";
        Json patch = Json{{"status", status}};
        subject = recordSubjectOf(existing);
        Json record = existing && existing->is_object() ? *existing : Json::object();
        optimisticLay(record, patch);
        record["id"] = route.id ? Json(*route.id) : Json(nullptr);
        record["pending_sync"] = true;
        answer = std::move(record);
        // The change keeps just the new status, while the answer carries the full record with that
        // status laid over it.
        optimistic = std::move(patch);
    } else {
        // Thrown before anything is enqueued, so a refused write leaves no pending change.
        throw OfflineException(u"offline.requires_connection"_s, true);
    }

    PendingMutation change;
    // An empty id from the caller counts as none and is replaced by a new one.
    change.clientMutationId = clientMutationId && !clientMutationId->isEmpty() ? *clientMutationId : m_hub.newId();
    change.operationId = m_hub.currentOperationId(true);
    change.userScope = m_hub.userScope();
    change.company = company.text();
    change.occurredAt = m_hub.now().toUTC();
    change.resource = route.resource;
    change.op = route.op;
    change.priority = route.priority;
    change.method = method.toUpper();
    change.path = path;
    change.id = route.id;
    change.parentId = route.parentId;
    change.action = route.action;
    change.tempId = tempId;
    change.clientTempId = clientTempId;
    change.baseVersion = baseVersion;
    change.optimistic = optimistic;
    change.subject = subject;
    change.data = std::move(data);

    // What comes back need not be the change passed in: an edit may return the creation it was
    // folded into, and deleting a record whose creation was not yet sent returns that creation,
    // already removed from the outbox. A failed commit throws, and no answer is given.
    Outbox::Change stored = co_await m_hub.outbox().enqueue(std::move(change));
    // An edit of a record made offline was folded into its creation: the creation's record
    // now holds the edit and is what the view should show.
    if (route.op == u"update"_s && route.id && *route.id < 0 && stored && stored->op == u"create"_s)
        answer = stored->optimistic;
    QueuedMutation queued{stored, answer};
    co_return queued;
}

} // namespace kv
