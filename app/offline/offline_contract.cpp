/*
 * Flattens the features' contracts into one table at construction and answers the engine's
 * questions from it. What is asked for as a whole, such as the split routes, the foreign keys and
 * the two lists ordered by place, is gathered once; the other lookups walk the contracts in
 * registration order on every call, and where a single entry is wanted the first match wins. The
 * table is const once built and shared by copies, so the references and pointers handed out stay
 * valid only while some copy still holds it. Free helpers build the usual routes, name a record
 * and make the plain answer of a creation.
 */
#include "offline/offline_contract.h"

#include <QRegularExpression>

#include <algorithm>

namespace kv {

using namespace Qt::StringLiterals;

namespace {

// A path segment that addresses a record: an integer, negative for records made offline.
std::optional<std::int64_t> contractIdOf(const QString& segment)
{
    // Anchored, so the whole segment must be digits: "-12" passes, while "12a", "+12" and an empty
    // segment do not. Being static, the pattern is compiled once.
    static const QRegularExpression integer(QRegularExpression::anchoredPattern(u"-?[0-9]+"_s));
    if (!integer.match(segment).hasMatch())
        return std::nullopt;
    return json::parseInteger(segment); // none beyond 64 bits
}

// A missing body or one without "restore" gives "ignore", so a route that reads its action from
// the body always gets one.
QString contractIgnoreOrRestore(const std::optional<Json>& body)
{
    const Json* restore = body ? json::at(*body, "restore") : nullptr;
    return restore && norm(*restore) == u"1"_s ? u"restore"_s : u"ignore"_s;
}

// A queued route with its pattern split once.
struct MatchedRoute {
    QueuedRoute route;
    QStringList segments;
};

} // namespace

// Filled only by the constructor. The members after the contracts are copies drawn from them, so a
// change to what a contract holds must go through the constructor's loop to show here.
struct OfflineContracts::Table {
    std::vector<OfflineContract> contracts;
    std::vector<MatchedRoute> routes;
    JsonKeys allForeignKeys;
    std::vector<RecordPointer> shownPointers;
    std::vector<PrefetchFileList> fileLists;
};

// The create route has no "{id}", since the record has none yet. The routes given share one
// priority, so it does not order a creation before an update of the same resource.
std::vector<QueuedRoute> recordRoutes(const QString& resource, int priority, bool create, bool update, bool remove)
{
    const QString segment = segmentOfResource(resource);
    std::vector<QueuedRoute> routes;
    if (create)
        routes.push_back(QueuedRoute{{u"POST"_s}, segment, resource, u"create"_s, priority, {}, false});
    if (update)
        routes.push_back(
            QueuedRoute{{u"PATCH"_s, u"PUT"_s}, segment + u"/{id}"_s, resource, u"update"_s, priority, {}, false});
    if (remove)
        routes.push_back(QueuedRoute{{u"DELETE"_s}, segment + u"/{id}"_s, resource, u"delete"_s, priority, {}, false});
    return routes;
}

std::optional<QString> recordSubjectOf(const std::optional<Json>& record)
{
    if (!record || !record->is_object())
        return std::nullopt;
    // The order of the keys is the order of preference: a record with the name "  " and the code
    // "A1" is named "A1". The text is returned untrimmed; trimming only tests for blanks.
    for (const char* key :
         {"name", "provisional_number", "number", "code", "label", "counterpart_name", "communication"}) {
        const Json* v = json::at(*record, key);
        if (!v || !(v->is_string() || v->is_number()))
            continue;
        const QString text = json::textOf(v);
        if (!text.trimmed().isEmpty())
            return text;
    }
    return std::nullopt;
}

// The lookup is held by reference across the wait, so the caller must keep it alive until the task
// is done.
QCoro::Task<Json> plainCreatedRecord(OptimisticLookup& lookup, DossierToken company, Json data)
{
    // Data that is no object starts an empty record, because members are set by key below.
    Json record = data.is_object() ? data : Json::object();
    const Json refs = co_await lookup.references(company, data);
    if (refs.is_object())
        for (auto it = refs.begin(); it != refs.end(); ++it)
            record[it.key()] = it.value();
    co_return record;
}

OfflineContracts::OfflineContracts(std::vector<OfflineContract> contracts)
{
    auto table = std::make_shared<Table>();
    table->contracts = std::move(contracts);
    for (const OfflineContract& contract : table->contracts) {
        // Splitting here as classify splits the path lets the two be compared segment by segment.
        for (const QueuedRoute& route : contract.queued)
            table->routes.push_back(MatchedRoute{route, route.pattern.split(u'/', Qt::SkipEmptyParts)});
        for (const RecordPointer& pointer : contract.pointers) {
            table->allForeignKeys.insert(pointer.field.toStdString());
            // A pointer without a member to show still counts as a foreign key, but adds nothing
            // to an optimistic record.
            if (!pointer.shownAs.isEmpty())
                table->shownPointers.push_back(pointer);
        }
        table->fileLists.insert(table->fileLists.end(), contract.fileLists.begin(), contract.fileLists.end());
    }
    // The sort must be stable: entries with equal places keep the order in which the features
    // registered.
    std::stable_sort(table->shownPointers.begin(), table->shownPointers.end(),
                     [](const RecordPointer& a, const RecordPointer& b) { return a.place < b.place; });
    std::stable_sort(table->fileLists.begin(), table->fileLists.end(),
                     [](const PrefetchFileList& a, const PrefetchFileList& b) { return a.place < b.place; });
    m_table = std::move(table);
}

const std::vector<OfflineContract>& OfflineContracts::contracts() const { return m_table->contracts; }

std::vector<QueuedRoute> OfflineContracts::queuedRoutes() const
{
    std::vector<QueuedRoute> routes;
    for (const MatchedRoute& matched : m_table->routes)
        routes.push_back(matched.route);
    return routes;
}

// The first route that fits wins, so a pattern with a literal segment must be registered before
// one with a placeholder in the same position. For example, PATCH on the sub path "accounts/-3"
// skips "accounts" for its length, then fits "accounts/{id}" with the id -3.
std::optional<OutboxRoute> OfflineContracts::classify(const QString& method, const QString& path,
                                                      const std::optional<Json>& body) const
{
    const std::optional<QString> company = companyOfPath(path);
    if (!company)
        return std::nullopt;
    if (body && !body->is_null() && !body->is_object())
        return std::nullopt;

    const QString verb = method.toUpper();
    // Empty parts are dropped, so a trailing slash changes nothing, and the dossier's own path
    // gives no segments, which fits the empty pattern.
    const QStringList segments = subPathOf(path).split(u'/', Qt::SkipEmptyParts);
    for (const MatchedRoute& matched : m_table->routes) {
        const QueuedRoute& route = matched.route;
        if (matched.segments.size() != segments.size() || !route.methods.contains(verb))
            continue;
        // Declared per route, so an id read while trying a route that then fails does not leak
        // into the next one.
        std::optional<std::int64_t> id;
        std::optional<std::int64_t> parentId;
        bool fits = true;
        for (qsizetype i = 0; fits && i < segments.size(); ++i) {
            const QString& wanted = matched.segments[i];
            // The assignment also tests the segment: one that is no 64-bit integer leaves the id
            // empty and ends the loop for this route.
            if (wanted == u"{id}"_s)
                fits = (id = contractIdOf(segments[i])).has_value();
            else if (wanted == u"{parent}"_s)
                fits = (parentId = contractIdOf(segments[i])).has_value();
            else
                fits = wanted == segments[i];
        }
        if (!fits)
            continue;
        // The body's choice takes precedence over an action fixed in the route.
        std::optional<QString> action = route.restoreFromBody ? contractIgnoreOrRestore(body) : route.action;
        return OutboxRoute{DossierToken{*company}, route.resource, route.op, route.priority, id, parentId,
                           std::move(action)};
    }
    return std::nullopt;
}

// Built anew from the contracts on each call, unlike the set of all foreign keys.
JsonKeys OfflineContracts::foreignKeysOf(const QString& resource) const
{
    JsonKeys keys;
    for (const OfflineContract& contract : m_table->contracts)
        for (const RecordPointer& pointer : contract.pointers)
            if (pointer.resource == resource)
                keys.insert(pointer.field.toStdString());
    return keys;
}

const JsonKeys& OfflineContracts::allForeignKeys() const { return m_table->allForeignKeys; }

std::optional<QString> OfflineContracts::fieldLabelKey(const QString& resource, const QString& field) const
{
    for (const OfflineContract& contract : m_table->contracts)
        for (const FieldLabel& label : contract.fieldLabels)
            if (label.resource == resource && label.field == field)
                return label.labelKey;
    return std::nullopt;
}

const std::vector<RecordPointer>& OfflineContracts::shownPointers() const { return m_table->shownPointers; }

std::vector<PrefetchJob> OfflineContracts::prefetchJobs(const PrefetchScope& scope) const
{
    std::vector<PrefetchRequest> requests;
    // A feature may leave its prefetch function empty; calling an empty one would throw.
    for (const OfflineContract& contract : m_table->contracts)
        if (contract.prefetch) {
            std::vector<PrefetchRequest> own = contract.prefetch(scope);
            requests.insert(requests.end(), std::make_move_iterator(own.begin()), std::make_move_iterator(own.end()));
        }
    // Sorted before the places are dropped, as a job does not carry its own. With places 5 from
    // one feature and 3 and 5 from the next, the order becomes 3, the first feature's 5, then the
    // other 5.
    std::stable_sort(requests.begin(), requests.end(),
                     [](const PrefetchRequest& a, const PrefetchRequest& b) { return a.place < b.place; });
    std::vector<PrefetchJob> jobs;
    jobs.reserve(requests.size());
    for (PrefetchRequest& request : requests)
        jobs.push_back(std::move(request.job));
    return jobs;
}

const std::vector<PrefetchFileList>& OfflineContracts::fileLists() const { return m_table->fileLists; }

std::vector<PrefetchCatalogue> OfflineContracts::catalogues() const
{
    std::vector<PrefetchCatalogue> all;
    for (const OfflineContract& contract : m_table->contracts)
        all.insert(all.end(), contract.catalogues.begin(), contract.catalogues.end());
    return all;
}

bool OfflineContracts::isDossierResource(const QString& resource) const
{
    for (const OfflineContract& contract : m_table->contracts)
        for (const CachedPlace& place : contract.cachedPlaces)
            if (place.dossier && place.resource == resource)
                return true;
    return false;
}

// A place marked as the dossier is passed over even if it names a parent segment. The result
// points into the shared table and must not outlive it.
const CachedPlace* OfflineContracts::nestedPlaceOf(const QString& resource) const
{
    for (const OfflineContract& contract : m_table->contracts)
        for (const CachedPlace& place : contract.cachedPlaces)
            if (!place.dossier && !place.parentSegment.isEmpty() && place.resource == resource)
                return &place;
    return nullptr;
}

const OutsideOverlay* OfflineContracts::outsideOverlayOf(const QString& path) const
{
    for (const OfflineContract& contract : m_table->contracts)
        for (const OutsideOverlay& overlay : contract.outsideOverlays)
            if (overlay.path == path)
                return &overlay;
    return nullptr;
}

std::optional<CacheFamily> OfflineContracts::cacheFamilyOf(const QString& path) const
{
    // Rules may overlap, so a narrow one has to come before a broader one that also takes its
    // paths. A rule without a matcher takes nothing.
    for (const OfflineContract& contract : m_table->contracts)
        for (const CacheFamilyRule& rule : contract.cacheFamilies)
            if (rule.matches && rule.matches(path))
                return rule.family;
    return std::nullopt;
}

// Only the first builder of a resource is ever used, so its functions must all be set on one
// entry, not spread over several.
const RecordBuilder* OfflineContracts::builderOf(const QString& resource) const
{
    for (const OfflineContract& contract : m_table->contracts)
        for (const RecordBuilder& builder : contract.builders)
            if (builder.resource == resource)
                return &builder;
    return nullptr;
}

} // namespace kv
