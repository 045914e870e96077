#include "offline/offline_cache.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "models/json_tools.h"
#include "offline/cache_text_list.h"
#include "offline/local_store.h"
#include "offline/mutation_routing.h"
#include "services/sync_paths.h"
#include "util/json_text.h"
#include "util/json_view.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

Q_LOGGING_CATEGORY(lcCache, "kv.offline.cache")

const QString kDirtyMarksKey = u"dirty_marks"_s;

// Holds the cache's write turn until the operation ends, however it ends.
struct CacheWriteTurn {
    AsyncQueue& queue;
    ~CacheWriteTurn() { queue.release(); }
};

OfflineCache::Query cacheWithoutPaging(OfflineCache::Query query)
{
    query.remove(u"page"_s);
    query.remove(u"per_page"_s);
    query.remove(u"limit"_s);
    return query;
}

// The page a cached key holds: its "page" parameter, 1 when missing or unreadable.
std::int64_t cachePageOf(const OfflineCache::Query& query)
{
    const auto it = query.constFind(u"page"_s);
    if (it == query.constEnd())
        return 1;
    return json::parseInteger(*it).value_or(1);
}

// A request parameter read as a positive integer.
std::optional<std::int64_t> cachePositive(const OfflineCache::Query& query, const QString& name)
{
    const auto it = query.constFind(name);
    if (it == query.constEnd())
        return std::nullopt;
    const auto value = json::parseInteger(*it);
    if (!value || *value < 1)
        return std::nullopt;
    return value;
}

// How many items a cached page holds: the "per_page" it was asked with, else the one its
// answer states; none for a list that is not paged.
std::optional<std::int64_t> cachePerPage(const OfflineCache::Query& query, const Json& body)
{
    if (const auto asked = cachePositive(query, u"per_page"_s))
        return asked;
    if (const auto stated = body.is_object() ? jsonId(json::at(body, "per_page")) : std::nullopt; stated && *stated > 0)
        return stated;
    return std::nullopt;
}

// Every field of patch over item (fields already there keep their place).
void cacheOverlay(Json& item, const Json& patch)
{
    if (!patch.is_object())
        return;
    for (auto it = patch.begin(); it != patch.end(); ++it)
        item[it.key()] = *it;
}

bool cacheHasId(const Json& item, std::int64_t id) { return item.is_object() && jsonId(json::at(item, "id")) == id; }

// A list's "total" moved by delta: a number stays the kind it was; anything else is left.
void cacheShiftCount(Json& total, std::int64_t delta)
{
    if (total.is_number_float())
        total = total.get<double>() + static_cast<double>(delta);
    else if (total.is_number())
        total = jsonId(total).value_or(0) + delta;
}

// A list answer whose length changed by delta keeps its "total" in step.
void cacheShiftTotal(Json& body, std::int64_t delta)
{
    if (delta == 0 || !body.is_object())
        return;
    auto total = body.find("total");
    if (total == body.end())
        return;
    cacheShiftCount(*total, delta);
}

// Whether path lies under prefix: the prefix itself or below one of its segments, so that a
// mark on /companies/AB leaves /companies/ABC alone.
bool cacheUnderPrefix(const QString& path, const QString& prefix)
{
    if (!path.startsWith(prefix))
        return false;
    return path.size() == prefix.size() || prefix.endsWith(u'/') || path.at(prefix.size()) == u'/';
}

QString cacheResourceName(QString resource) { return resource.replace(u'-', u'_'); }

} // namespace

CacheChange CacheChange::upsert(QString resource, Json record)
{
    CacheChange change;
    change.kind = Kind::Upsert;
    change.resource = std::move(resource);
    change.record = std::move(record);
    return change;
}

CacheChange CacheChange::remove(QString resource, std::int64_t id)
{
    CacheChange change;
    change.kind = Kind::Remove;
    change.resource = std::move(resource);
    change.id = id;
    return change;
}

OfflineCache::OfflineCache(std::shared_ptr<LocalStore> store, OfflineContracts contracts,
                           std::function<QString()> userScope, Now clock)
    : m_store(std::move(store)), m_contracts(std::move(contracts)), m_userScope(std::move(userScope)),
      m_clock(std::move(clock))
{}

OfflineCache::~OfflineCache() = default;

QDateTime OfflineCache::now() const { return nowFrom(m_clock); }

// ---- reading

QString OfflineCache::key(const QString& path, const Query& query) const
{
    return LocalStore::cacheKey(m_userScope(), path, query);
}

QCoro::Task<std::optional<CacheHit>> OfflineCache::exact(QString path, Query query)
{
    const QString cacheKey = key(path, query);
    std::optional<CacheEntry> entry = co_await m_store->readCache(cacheKey);
    if (!entry)
        co_return std::nullopt;
    co_return CacheHit{std::move(entry->body), entry->storedAt};
}

QCoro::Task<std::optional<CacheTextHit>> OfflineCache::exactText(QString path, Query query)
{
    const QString cacheKey = key(path, query);
    std::optional<CacheText> entry = co_await m_store->readCacheText(cacheKey);
    if (!entry)
        co_return std::nullopt;
    co_return CacheTextHit{std::move(entry->body), entry->storedAt, entry->readsInPlace};
}

namespace {

// A derived answer as a tree, for the code that changes it.
std::optional<CacheHit> cacheTreeOf(std::optional<CacheTextHit> text)
{
    if (!text)
        return std::nullopt;
    return CacheHit{parseJson(text->body), text->storedAt};
}

} // namespace

QCoro::Task<std::optional<CacheHit>> OfflineCache::resolve(QString path, Query query)
{
    std::optional<CacheHit> hit = co_await exact(path, query);
    if (hit)
        co_return std::move(hit);
    std::optional<CacheTextHit> derived = co_await derive(path, query);
    co_return cacheTreeOf(std::move(derived));
}

QCoro::Task<std::optional<CacheTextHit>> OfflineCache::derive(QString path, Query query)
{
    std::optional<CacheTextHit> list = co_await deriveList(path, query);
    if (list)
        co_return std::move(list);
    std::optional<CacheTextHit> item = co_await deriveItem(path);
    co_return std::move(item);
}

QCoro::Task<std::optional<Json>> OfflineCache::findItem(DossierToken dossier, QString segment,
                                                        std::optional<std::int64_t> id)
{
    if (!id)
        co_return std::nullopt;
    const QString path = syncpaths::dossier(dossier.text()) + u'/' + segment + u'/' + QString::number(*id);
    std::optional<CacheHit> hit = co_await exact(path, Query());
    if (!hit || !hit->body.is_object()) {
        std::optional<CacheTextHit> derived = co_await deriveItem(path);
        hit = cacheTreeOf(std::move(derived));
    }
    if (!hit || !hit->body.is_object())
        co_return std::nullopt;
    co_return std::optional<Json>(std::move(hit->body));
}

QCoro::Task<std::optional<CacheTextHit>> OfflineCache::deriveList(QString path, Query query)
{
    const Query wanted = cacheWithoutPaging(query);
    const QString prefix = m_userScope() + u"|GET|"_s + path + u'|';
    const QStringList keys = co_await m_store->cacheKeys(prefix);

    // Cached lists whose own filters are a subset of the wanted ones, grouped by those
    // filters in the order first met.
    struct Group {
        Query filters;
        QStringList keys;
    };
    std::vector<Group> groups;
    for (const QString& cached : keys) {
        if (cached.contains(u'#'))
            continue; // hashed: its query cannot be read back
        const Query filters = cacheWithoutPaging(LocalStore::queryOfKey(cached));
        bool subset = true;
        for (auto it = filters.constBegin(); it != filters.constEnd() && subset; ++it) {
            const auto own = wanted.constFind(it.key());
            subset = own != wanted.constEnd() && *own == it.value();
        }
        if (!subset)
            continue;
        auto group = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.filters == filters; });
        if (group == groups.end())
            groups.push_back(Group{filters, {cached}});
        else
            group->keys << cached;
    }
    if (groups.empty())
        co_return std::nullopt;
    const Group* chosen = &groups.front();
    for (const Group& group : groups)
        if (group.filters.size() > chosen->filters.size())
            chosen = &group;

    std::vector<std::pair<std::int64_t, QString>> pages;
    for (const QString& cached : chosen->keys)
        pages.emplace_back(cachePageOf(LocalStore::queryOfKey(cached)), cached);
    std::stable_sort(pages.begin(), pages.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const Query chosenFilters = chosen->filters;
    const QStringList chosenKeys = chosen->keys;

    // The pages are read in place, and only the items the answer holds are built: another
    // page of a search reads every cached page of it to give a hundred items.
    struct Page {
        std::optional<CacheTextList> text;
        Json tree; // when the text is no list answer read in place
        QDateTime storedAt;
    };
    std::map<QString, Page> byKey;
    {
        std::vector<std::pair<QString, CacheText>> entries = co_await m_store->readCacheTexts(chosenKeys);
        for (auto& [cached, entry] : entries) {
            auto text = std::make_unique<std::string>(std::move(entry.body));
            Page page;
            page.storedAt = entry.storedAt;
            page.text = CacheTextList::read(text, entry.readsInPlace);
            if (!page.text) {
                // What readCacheMany would have made of it, or nothing when it had none.
                page.tree = parseJson(*text);
                if (page.tree.is_discarded() || page.tree.is_null())
                    continue;
            }
            byKey.emplace(cached, std::move(page));
        }
    }

    // An item of a page: at a place of its list read in place, or a value of its tree.
    struct Item {
        const CacheTextList* list = nullptr;
        std::size_t at = 0;
        const Json* tree = nullptr;
        std::optional<Json> built;

        Json take()
        {
            if (built)
                return std::move(*built);
            return tree ? *tree : list->itemAt(at);
        }
    };
    Page* pageTemplate = nullptr;
    QDateTime oldest;
    std::vector<Item> items;
    std::set<std::int64_t> pagesTaken;
    for (const auto& [page, cached] : pages) {
        if (pagesTaken.contains(page))
            continue;
        const auto found = byKey.find(cached);
        if (found == byKey.end())
            continue;
        Page& entry = found->second;
        const Json* list = entry.text ? nullptr : listOf(entry.tree);
        if (!entry.text && !list)
            continue;
        pagesTaken.insert(page);
        if (!pageTemplate)
            pageTemplate = &entry;
        if (!oldest.isValid() || entry.storedAt < oldest)
            oldest = entry.storedAt;
        if (entry.text)
            for (std::size_t at = 0; at < entry.text->size(); ++at)
                items.push_back(Item{&*entry.text, at, nullptr, std::nullopt});
        else
            for (const Json& item : *list)
                items.push_back(Item{nullptr, 0, &item, std::nullopt});
    }
    if (!pageTemplate)
        co_return std::nullopt;

    Json residual = Json::object();
    for (auto it = wanted.constBegin(); it != wanted.constEnd(); ++it)
        if (!chosenFilters.contains(it.key()))
            residual[json::toUtf8(it.key())] = json::toUtf8(it.value());

    // Filtered here: an item is read where it lies and goes on as its text; one its text
    // cannot stand for (the tree reads it) is built once, and kept built.
    const auto matchesResidual = [](Item& item, const Json& filters) {
        if (item.tree)
            return matchesQuery(*item.tree, filters);
        if (item.list && !item.built) {
            if (const std::optional<std::string_view> text = item.list->storedTextAt(item.at)) {
                const std::optional<bool> matches = readJsonText(*text, [&](const auto& record) {
                    if constexpr (std::is_same_v<std::decay_t<decltype(record)>, JsonView>) {
                        return matchesQuery(record, filters);
                    } else {
                        item.built = record;
                        return matchesQuery(*item.built, filters);
                    }
                });
                if (matches)
                    return *matches;
            }
        }
        if (!item.built)
            item.built = item.take();
        return matchesQuery(*item.built, filters);
    };
    std::vector<Item> kept;
    std::set<std::int64_t> seen;
    for (Item& item : items) {
        if (!(item.tree ? item.tree->is_object() : item.list->isObjectAt(item.at)))
            continue;
        const std::optional<std::int64_t> id =
            item.tree ? jsonId(json::at(*item.tree, "id")) : item.list->idAt(item.at);
        if (id && !seen.insert(*id).second)
            continue;
        if (!residual.empty() && !matchesResidual(item, residual))
            continue;
        kept.push_back(std::move(item));
    }

    const bool array = pageTemplate->text ? pageTemplate->text->isArray() : pageTemplate->tree.is_array();
    // The items' texts as dumpJson writes them: those read in place as they lie, those built
    // (filtered here, or from a page read as a tree) written out.
    const auto writeItems = [&](std::size_t from, std::size_t to) {
        std::string out = "[";
        for (std::size_t i = from; i < to; ++i) {
            if (i > from)
                out += ',';
            const Item& item = kept[i];
            if (item.built)
                dumpJson(*item.built, out);
            else if (item.tree)
                dumpJson(*item.tree, out);
            else
                item.list->writeItemAt(item.at, out);
        }
        out += ']';
        return out;
    };
    if (array)
        co_return CacheTextHit{paddedJsonText(writeItems(0, kept.size())), oldest};

    const auto n = static_cast<std::int64_t>(kept.size());
    std::int64_t perPage = 0;
    const std::optional<std::int64_t> own = pageTemplate->text
                                                ? jsonId(pageTemplate->text->member("per_page").value_or(Json()))
                                                : jsonId(json::at(pageTemplate->tree, "per_page"));
    if (const auto asked = cachePositive(query, u"per_page"_s))
        perPage = *asked;
    else if (own && *own >= 1)
        perPage = *own;
    else
        perPage = std::max<std::int64_t>(n, 1);
    const std::int64_t page = cachePositive(query, u"page"_s).value_or(1);
    // perPage × (page − 1) clamped to n without overflowing.
    const std::int64_t start = (page - 1) > n / perPage ? n : std::min(n, perPage * (page - 1));
    const std::int64_t end = start + std::min(perPage, n - start);
    const std::int64_t lastPage = n == 0 ? 1 : n / perPage + (n % perPage != 0 ? 1 : 0);

    if (!pageTemplate->text) {
        // The rare page read as a tree (its text repeats a member): the answer is made as that
        // tree with the page's members set, and written out.
        Json data = Json::array();
        for (std::int64_t i = start; i < end; ++i)
            data.push_back(kept[static_cast<std::size_t>(i)].take());
        // Built after the items: a tree's items are copied from the template itself.
        Json result = std::move(pageTemplate->tree);
        result["data"] = std::move(data);
        result["total"] = n;
        result["current_page"] = page;
        result["last_page"] = lastPage;
        result["per_page"] = perPage;
        co_return CacheTextHit{paddedJsonText(dumpJson(result)), oldest};
    }
    const std::string data = writeItems(static_cast<std::size_t>(start), static_cast<std::size_t>(end));
    const std::vector<std::pair<std::string_view, std::string>> set{
        {"total", std::to_string(n)},
        {"current_page", std::to_string(page)},
        {"last_page", std::to_string(lastPage)},
        {"per_page", std::to_string(perPage)},
    };
    co_return CacheTextHit{paddedJsonText(pageTemplate->text->textAround(data, set)), oldest};
}

QCoro::Task<std::optional<CacheTextHit>> OfflineCache::deriveItem(QString path)
{
    static const QRegularExpression itemPath(QRegularExpression::anchoredPattern(u"(.*)/(-?[0-9]+)"_s));
    const QRegularExpressionMatch match = itemPath.match(path);
    if (!match.hasMatch())
        co_return std::nullopt;
    const auto id = json::parseInteger(match.captured(2));
    if (!id)
        co_return std::nullopt;
    const QString prefix = m_userScope() + u"|GET|"_s + match.captured(1) + u'|';
    const QStringList keys = co_await m_store->cacheKeys(prefix);
    if (keys.isEmpty())
        co_return std::nullopt;
    // The lists are read in place and nothing is built: a record opened offline may be looked
    // for through hundreds of cached pages, and the one found is handed on as its text.
    std::vector<std::pair<QString, CacheText>> entries = co_await m_store->readCacheTexts(keys);
    for (auto& [cached, entry] : entries) {
        auto text = std::make_unique<std::string>(std::move(entry.body));
        if (std::optional<CacheTextList> found = CacheTextList::read(text, entry.readsInPlace)) {
            if (std::optional<std::string> item = found->itemText(*id))
                co_return CacheTextHit{paddedJsonText(*item), entry.storedAt};
            continue;
        }
        const Json body = parseJson(*text);
        const Json* list = body.is_discarded() ? nullptr : listOf(body);
        if (!list)
            continue;
        for (const Json& item : *list)
            if (cacheHasId(item, *id))
                co_return CacheTextHit{paddedJsonText(dumpJson(item)), entry.storedAt};
    }
    co_return std::nullopt;
}

// ---- writing

QCoro::Task<void> OfflineCache::put(QString path, Query query, Json body, std::optional<QString> etag)
{
    const QString cacheKey = key(path, query);
    const QDateTime storedAt = now();
    co_await m_writes.acquire();
    const CacheWriteTurn turn{m_writes};
    co_await m_store->writeCache(cacheKey, std::move(body), storedAt, std::move(etag));
}

QCoro::Task<void> OfflineCache::putText(QString path, Query query, std::string body, std::optional<QString> etag)
{
    const QString cacheKey = key(path, query);
    const QDateTime storedAt = now();
    co_await m_writes.acquire();
    const CacheWriteTurn turn{m_writes};
    co_await m_store->writeCacheText(cacheKey, std::move(body), storedAt, std::move(etag));
}

QCoro::Task<void> OfflineCache::upsert(DossierToken dossier, QString resource, Json record)
{
    std::vector<CacheChange> changes;
    changes.push_back(CacheChange::upsert(std::move(resource), std::move(record)));
    co_await applyChanges(std::move(dossier), std::move(changes));
}

QCoro::Task<void> OfflineCache::removeItem(DossierToken dossier, QString resource, std::int64_t id)
{
    std::vector<CacheChange> changes;
    changes.push_back(CacheChange::remove(std::move(resource), id));
    co_await applyChanges(std::move(dossier), std::move(changes));
}

QCoro::Task<void> OfflineCache::applyChanges(DossierToken dossier, std::vector<CacheChange> changes)
{
    if (changes.empty() || !m_store->available())
        co_return;
    co_await m_writes.acquire();
    const CacheWriteTurn turn{m_writes};
    try {
        co_await applyLocked(std::move(dossier), std::move(changes), {});
    } catch (const std::exception& e) {
        // The cache is a copy of the service's data: a patch that did not land is a stale
        // answer until the next pull, never lost work.
        qCWarning(lcCache).noquote() << u"cached answers not patched: %1"_s.arg(QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> OfflineCache::commitChanges(DossierToken dossier, std::vector<CacheChange> changes, StoreBatch with)
{
    co_await m_writes.acquire();
    const CacheWriteTurn turn{m_writes};
    co_await applyLocked(std::move(dossier), std::move(changes), std::move(with));
}

QCoro::Task<void> OfflineCache::applyLocked(DossierToken dossier, std::vector<CacheChange> changes, StoreBatch batch)
{
    if (!m_store->available())
        throw StoreError("the local store is unavailable");
    const QString scope = m_userScope();
    const QString dossierPath = syncpaths::dossier(dossier.text());
    const QString base = scope + u"|GET|"_s + dossierPath;
    const QString companyKey = LocalStore::storageKey(LocalStore::cacheKey(scope, dossierPath, {}));

    // What each change touches: exact keys and key prefixes (lists of a segment, the
    // answers of one record), listed once each.
    struct Plan {
        QString name; // resource, "-" read as "_"
        std::optional<std::int64_t> id;
        QString listPrefix;   // every query of the lists
        QString recordPrefix; // the record's own answers
    };
    std::vector<Plan> plans;
    QStringList prefixes;
    QSet<QString> prefixSet; // what prefixes holds
    bool needsCompany = false;
    for (const CacheChange& change : changes) {
        Plan plan;
        plan.name = cacheResourceName(change.resource);
        if (change.kind == CacheChange::Kind::Upsert && m_contracts.isDossierResource(plan.name)) {
            needsCompany = true;
        } else {
            plan.id = change.kind == CacheChange::Kind::Remove ? std::optional<std::int64_t>(change.id)
                                                               : jsonId(json::at(change.record, "id"));
            if (plan.id) {
                const CachedPlace* nested =
                    change.kind == CacheChange::Kind::Upsert ? m_contracts.nestedPlaceOf(plan.name) : nullptr;
                const QString segment = nested ? nested->parentSegment : segmentOfResource(plan.name);
                plan.listPrefix = base + u'/' + segment + u'|';
                if (!nested)
                    plan.recordPrefix = base + u'/' + segment + u'/' + QString::number(*plan.id) + u'|';
                for (const QString& prefix : {plan.listPrefix, plan.recordPrefix})
                    if (!prefix.isEmpty() && !prefixSet.contains(prefix)) {
                        prefixSet.insert(prefix);
                        prefixes << prefix;
                    }
            }
        }
        plans.push_back(std::move(plan));
    }

    std::map<QString, QStringList> keysOf;
    QStringList toRead;
    QSet<QString> listed; // what toRead holds (a pull page lists hundreds of keys)
    if (needsCompany) {
        toRead << companyKey;
        listed.insert(companyKey);
    }
    std::vector<QStringList> foundOf;
    if (!prefixes.isEmpty())
        foundOf = co_await m_store->cacheKeysMany(prefixes);
    for (qsizetype i = 0; i < prefixes.size(); ++i) {
        const QString& prefix = prefixes[i];
        QStringList& found = foundOf[std::size_t(i)];
        for (const QString& cached : found)
            if (!listed.contains(cached)) {
                listed.insert(cached);
                toRead << cached;
            }
        keysOf[prefix] = std::move(found);
    }
    if (toRead.isEmpty()) {
        if (!batch.empty())
            co_await m_store->commit(std::move(batch));
        co_return;
    }

    // Lists of the segments the changes name are patched in their text (see CacheTextList);
    // the dossier's record, records' own answers and lists whose items hold nested rows a
    // change reaches are read as trees.
    std::set<QString> textPrefixes;
    std::set<QString> treePrefixes;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const Plan& plan = plans[i];
        if (!plan.id)
            continue;
        const bool nested =
            changes[i].kind == CacheChange::Kind::Upsert && m_contracts.nestedPlaceOf(plan.name) != nullptr;
        (nested ? treePrefixes : textPrefixes).insert(plan.listPrefix);
        if (!plan.recordPrefix.isEmpty())
            treePrefixes.insert(plan.recordPrefix);
    }
    QSet<QString> treeKeys;
    if (needsCompany)
        treeKeys.insert(companyKey);
    for (const QString& prefix : treePrefixes)
        for (const QString& cached : keysOf[prefix])
            treeKeys.insert(cached);
    QSet<QString> textKeys;
    for (const QString& prefix : textPrefixes)
        if (!treePrefixes.contains(prefix))
            for (const QString& cached : keysOf[prefix])
                if (!treeKeys.contains(cached))
                    textKeys.insert(cached);

    struct Slot {
        CacheEntry entry;
        // A list patched in its text; then entry.body is unused.
        std::optional<CacheTextList> text;
        bool changed = false;
        bool deleted = false;
        // Of a list, made on first use: how many of its items carry each id, so that a change
        // passes over the lists that do not hold its record instead of walking each of them
        // (a pull page lays hundreds of changes over hundreds of cached pages) ...
        std::optional<std::unordered_map<std::int64_t, int>> held;
        // ... and the query of its key, none when hashed (read once, not once per change).
        std::optional<std::optional<Query>> query;
        // The store found the text it was read from reads in place (CacheText::readsInPlace).
        bool readsInPlace = false;
        const QString* key = nullptr; // its cache key, where slots holds it
    };
    std::map<QString, Slot> slots;
    {
        std::vector<std::pair<QString, CacheText>> entries = co_await m_store->readCacheTexts(toRead);
        for (auto& [cached, entry] : entries) {
            auto body = std::make_unique<std::string>(std::move(entry.body));
            Slot slot;
            slot.entry.storedAt = entry.storedAt;
            slot.entry.etag = std::move(entry.etag);
            slot.readsInPlace = entry.readsInPlace;
            if (textKeys.contains(cached))
                slot.text = CacheTextList::read(body, entry.readsInPlace);
            if (!slot.text) {
                // What readCacheMany would have made of it, or nothing when it had none.
                slot.entry.body = parseJson(*body);
                if (slot.entry.body.is_discarded() || slot.entry.body.is_null())
                    continue;
            }
            const auto placed = slots.emplace(cached, std::move(slot)).first;
            placed->second.key = &placed->first;
        }
    }
    const auto live = [&](const QString& cached) -> Slot* {
        auto it = slots.find(cached);
        return it == slots.end() || it->second.deleted ? nullptr : &it->second;
    };
    // Items a patch pushed off the end of a full page: still counted in its "total".
    std::int64_t pushedOff = 0;
    // Runs patch over the list of every answer under prefix; an answer whose list changed
    // keeps its "total" in step and is written back.
    // The slots of the answers under each prefix, found once: a pull page runs hundreds of
    // changes over hundreds of lists.
    std::map<QString, std::vector<std::pair<QString, Slot*>>> slotsUnder;
    const auto slotsOf = [&](const QString& prefix) -> const std::vector<std::pair<QString, Slot*>>& {
        auto [it, fresh] = slotsUnder.try_emplace(prefix);
        if (fresh)
            for (const QString& cached : keysOf[prefix])
                if (auto found = slots.find(cached); found != slots.end())
                    it->second.emplace_back(cached, &found->second);
        return it->second;
    };
    // Runs patch over the list of one answer (patchText when it is patched in its text).
    const auto patchList = [&](const QString& cached, Slot* held, const auto& patch, const auto& patchText) {
        Slot* slot = held->deleted ? nullptr : held;
        if (slot && slot->text) {
            CacheTextList& text = *slot->text;
            const auto before = static_cast<std::int64_t>(text.size());
            pushedOff = 0;
            if (!patchText(text, cached, *slot))
                return;
            const auto delta = static_cast<std::int64_t>(text.size()) - before + pushedOff;
            if (std::optional<Json> total = delta != 0 ? text.member("total") : std::nullopt) {
                cacheShiftCount(*total, delta);
                text.setMember("total", *total);
            }
            slot->changed = true;
            return;
        }
        Json* list = slot ? listOf(slot->entry.body) : nullptr;
        if (!list)
            return;
        const auto before = static_cast<std::int64_t>(list->size());
        pushedOff = 0;
        if (!patch(*list, cached, *slot))
            return;
        const auto after = static_cast<std::int64_t>(list->size());
        cacheShiftTotal(slot->entry.body, after - before + pushedOff);
        slot->changed = true;
    };
    const auto patchLists = [&](const QString& prefix, const auto& patch, const auto& patchText) {
        for (const auto& [cached, held] : slotsOf(prefix))
            patchList(cached, held, patch, patchText);
    };

    // The ids of a slot's list; kept in step by every patch that adds or takes out items.
    const auto heldOf = [](Slot& slot, const Json& list) -> std::unordered_map<std::int64_t, int>& {
        if (!slot.held) {
            slot.held.emplace();
            for (const Json& item : list)
                if (item.is_object())
                    if (const auto id = jsonId(json::at(item, "id")))
                        ++(*slot.held)[*id];
        }
        return *slot.held;
    };
    const auto heldOfText = [](Slot& slot) -> std::unordered_map<std::int64_t, int>& {
        if (!slot.held)
            slot.held = slot.text->ids();
        return *slot.held;
    };
    const auto queryOf = [](Slot& slot, const QString& cached) -> const std::optional<Query>& {
        if (!slot.query)
            slot.query.emplace(cached.contains(u'#') ? std::nullopt : std::optional(LocalStore::queryOfKey(cached)));
        return *slot.query;
    };

    // Of the lists under a prefix, made on its first change of a record: which of them hold
    // each id, and the first pages a new record may join. A change then visits those lists
    // alone: asking each of hundreds of cached pages whether it holds the record, for each of
    // the hundreds of changes of a pull page, cost more than patching the few that do. Every
    // patch that adds or takes out an id of a list keeps it in step (hold, letGo).
    struct ListIndex {
        std::unordered_map<std::int64_t, std::vector<Slot*>> holding;
        std::vector<Slot*> firstPages;
    };
    std::map<QString, ListIndex> indexes;
    const auto indexOf = [&](const QString& prefix) -> ListIndex& {
        auto [it, fresh] = indexes.try_emplace(prefix);
        if (!fresh)
            return it->second;
        ListIndex& index = it->second;
        // Room for every item at once: a segment's lists hold tens of thousands of ids.
        std::size_t items = 0;
        for (const auto& [cached, slot] : slotsOf(prefix))
            items += slot->text ? slot->text->size() : 0;
        index.holding.reserve(items);
        for (const auto& [cached, slot] : slotsOf(prefix)) {
            if (slot->deleted)
                continue;
            const std::unordered_map<std::int64_t, int>* held = nullptr;
            if (slot->text)
                held = &heldOfText(*slot);
            else if (const Json* list = listOf(slot->entry.body))
                held = &heldOf(*slot, *list);
            else
                continue;
            for (const auto& [id, count] : *held)
                index.holding[id].push_back(slot);
            if (const std::optional<Query>& listQuery = queryOf(*slot, cached)) {
                const auto page = listQuery->constFind(u"page"_s);
                if (page == listQuery->constEnd() || *page == u"1"_s)
                    index.firstPages.push_back(slot);
            }
        }
        return index;
    };
    // A list's count of an id went up by one, or its last item with that id left it.
    const auto hold = [](ListIndex& index, std::unordered_map<std::int64_t, int>& held, std::int64_t id, Slot& slot) {
        if (++held[id] == 1)
            index.holding[id].push_back(&slot);
    };
    const auto letGo = [](ListIndex& index, std::int64_t id, Slot& slot) {
        if (const auto it = index.holding.find(id); it != index.holding.end())
            std::erase(it->second, &slot);
    };

    for (std::size_t i = 0; i < changes.size(); ++i) {
        const CacheChange& change = changes[i];
        const Plan& plan = plans[i];
        if (change.kind == CacheChange::Kind::Upsert && m_contracts.isDossierResource(plan.name)) {
            Slot* slot = live(companyKey);
            if (slot && slot->entry.body.is_object()) {
                slot->entry.body = deepMerge(slot->entry.body, change.record);
                slot->changed = true;
            }
            continue;
        }
        if (!plan.id)
            continue;
        const std::int64_t id = *plan.id;

        if (change.kind == CacheChange::Kind::Remove) {
            ListIndex& index = indexOf(plan.listPrefix);
            std::vector<Slot*> holders;
            if (const auto it = index.holding.find(id); it != index.holding.end()) {
                holders = std::move(it->second);
                index.holding.erase(it);
            }
            for (Slot* holder : holders)
                patchList(
                    *holder->key, holder,
                    [&](Json& list, const QString&, Slot& slot) {
                        auto& held = heldOf(slot, list);
                        if (!held.erase(id))
                            return false;
                        list.erase(std::remove_if(list.begin(), list.end(),
                                                  [&](const Json& item) { return cacheHasId(item, id); }),
                                   list.end());
                        return true;
                    },
                    [&](CacheTextList& list, const QString&, Slot& slot) {
                        if (!heldOfText(slot).erase(id))
                            return false;
                        list.removeId(id);
                        return true;
                    });
            for (const QString& cached : keysOf[plan.recordPrefix])
                if (Slot* slot = live(cached))
                    slot->deleted = true;
            continue;
        }

        if (const CachedPlace* nested = m_contracts.nestedPlaceOf(plan.name)) {
            const std::string member = nested->member.toStdString();
            patchLists(
                plan.listPrefix,
                [&](Json& list, const QString&, Slot&) {
                    bool changed = false;
                    for (Json& parent : list) {
                        if (!parent.is_object())
                            continue;
                        auto rows = parent.find(member);
                        if (rows == parent.end() || !rows->is_array())
                            continue;
                        for (Json& row : *rows) {
                            if (cacheHasId(row, id)) {
                                cacheOverlay(row, change.record);
                                changed = true;
                            }
                        }
                    }
                    return changed;
                },
                [](CacheTextList&, const QString&, Slot&) { return false; });
            continue;
        }

        // A new record goes to the front of first pages whose filters it shows it passes;
        // answers the page's query when this one takes it.
        const auto takesNew = [&](Slot& slot, const QString& cached) -> const Query* {
            const std::optional<Query>& listQuery = queryOf(slot, cached);
            if (!listQuery)
                return nullptr;
            const auto page = listQuery->constFind(u"page"_s);
            if (page != listQuery->constEnd() && *page != u"1"_s)
                return nullptr;
            return matchesQuery(change.record, *listQuery, true) ? &*listQuery : nullptr;
        };
        ListIndex& index = indexOf(plan.listPrefix);
        // The lists that hold the record, then the first pages that may take it.
        std::vector<Slot*> visits;
        if (const auto it = index.holding.find(id); it != index.holding.end())
            visits = it->second;
        const std::size_t holders = visits.size();
        for (Slot* first : index.firstPages)
            if (std::find(visits.begin(), visits.begin() + std::ptrdiff_t(holders), first)
                == visits.begin() + std::ptrdiff_t(holders))
                visits.push_back(first);
        for (Slot* visited : visits)
            patchList(
                *visited->key, visited,
                [&](Json& list, const QString& cached, Slot& slot) {
                    auto& held = heldOf(slot, list);
                    if (held.contains(id)) {
                        // The overlay keeps the item's id: the record's own reads as the same.
                        for (Json& item : list) {
                            if (cacheHasId(item, id)) {
                                cacheOverlay(item, change.record);
                                return true;
                            }
                        }
                    }
                    const Query* listQuery = takesNew(slot, cached);
                    if (!listQuery)
                        return false;
                    list.insert(list.begin(), change.record);
                    hold(index, held, id, slot);
                    // The page keeps the length the service gave it: its last item now opens the next
                    // page. Without this, every pulled record would pile up on the first pages.
                    const std::optional<std::int64_t> perPage = cachePerPage(*listQuery, slot.entry.body);
                    while (perPage && static_cast<std::int64_t>(list.size()) > *perPage) {
                        if (const auto last =
                                list.back().is_object() ? jsonId(json::at(list.back(), "id")) : std::nullopt)
                            if (const auto it = held.find(*last); it != held.end() && --it->second <= 0) {
                                held.erase(it);
                                letGo(index, *last, slot);
                            }
                        list.erase(list.end() - 1);
                        ++pushedOff;
                    }
                    return true;
                },
                [&](CacheTextList& list, const QString& cached, Slot& slot) {
                    auto& held = heldOfText(slot);
                    if (held.contains(id)) {
                        if (Json* item = list.item(id)) {
                            cacheOverlay(*item, change.record);
                            return true;
                        }
                    }
                    const Query* listQuery = takesNew(slot, cached);
                    if (!listQuery)
                        return false;
                    list.insertFront(change.record, id);
                    hold(index, held, id, slot);
                    std::optional<std::int64_t> perPage = cachePositive(*listQuery, u"per_page"_s);
                    if (!perPage)
                        if (const auto stated = jsonId(list.member("per_page").value_or(Json())); stated && *stated > 0)
                            perPage = stated;
                    while (perPage && static_cast<std::int64_t>(list.size()) > *perPage) {
                        if (const auto last = list.popBack())
                            if (const auto it = held.find(*last); it != held.end() && --it->second <= 0) {
                                held.erase(it);
                                letGo(index, *last, slot);
                            }
                        ++pushedOff;
                    }
                    return true;
                });
        for (const QString& cached : keysOf[plan.recordPrefix]) {
            Slot* slot = live(cached);
            if (slot && slot->entry.body.is_object()) {
                cacheOverlay(slot->entry.body, change.record);
                slot->changed = true;
            }
        }
    }

    for (auto& [cached, slot] : slots) {
        if (slot.deleted) {
            batch.cacheDeletes.push_back(cached);
        } else if (slot.changed && slot.text) {
            // A text patched from one the store marked: whether it still reads in place is told
            // from what the patch wrote anew, rather than by the store walking the whole page.
            bool inPlace = false;
            std::string text = slot.text->text(slot.readsInPlace ? &inPlace : nullptr);
            batch.cacheTextPuts.push_back(
                StoreBatch::CacheTextPut{cached, std::move(text), slot.entry.storedAt, slot.entry.etag, inPlace});
        } else if (slot.changed) {
            batch.cachePuts.push_back(
                StoreBatch::CachePut{cached, std::move(slot.entry.body), slot.entry.storedAt, slot.entry.etag});
        }
    }
    if (batch.empty())
        co_return;
    co_await m_store->commit(std::move(batch));
}

QCoro::Task<void> OfflineCache::dropCompany(DossierToken dossier)
{
    if (dossier.isEmpty())
        co_return;
    co_await m_writes.acquire();
    const CacheWriteTurn turn{m_writes};
    const QString head = m_userScope() + u"|GET|"_s;
    const QString dossierPath = syncpaths::dossier(dossier.text());
    const QStringList keys = co_await m_store->cacheKeys(head + dossierPath);
    StoreBatch batch;
    for (const QString& cached : keys) {
        // The path is what follows the scope and method, up to the query's "|"; a token
        // that merely begins with this one is another dossier.
        const QString path = cached.mid(head.size()).section(u'|', 0, 0);
        if (path == dossierPath || path.startsWith(dossierPath + u'/'))
            batch.cacheDeletes.push_back(cached);
    }
    if (batch.empty() || !m_store->available())
        co_return;
    try {
        co_await m_store->commit(std::move(batch));
    } catch (const std::exception& e) {
        qCWarning(lcCache).noquote() << u"cached answers of a dossier not dropped: %1"_s.arg(
            QString::fromUtf8(e.what()));
    }
}

// ---- dirty marks

const Json& OfflineCache::marks()
{
    if (!m_marks) {
        Json loaded = Json::object();
        const std::optional<Json> stored = m_store->readMeta(kDirtyMarksKey);
        if (stored && stored->is_object()) {
            for (auto it = stored->begin(); it != stored->end(); ++it) {
                std::optional<std::int64_t> at = jsonId(*it);
                if (!at && it->is_string()) {
                    if (const auto number = json::parseNumber(json::fromUtf8(it->get<std::string>())))
                        at = number->toInt();
                }
                loaded[it.key()] = at.value_or(0);
            }
        }
        m_marks = std::move(loaded);
    }
    return *m_marks;
}

void OfflineCache::markDirty(const QString& prefix)
{
    auto [key, value] = dirtyMarkWrite(prefix);
    m_store->writeMeta(key, std::move(value));
}

std::pair<QString, std::optional<Json>> OfflineCache::dirtyMarkWrite(const QString& prefix)
{
    marks();
    (*m_marks)[json::toUtf8(m_userScope() + u'|' + prefix)] = now().toMSecsSinceEpoch();
    return {kDirtyMarksKey, *m_marks};
}

bool OfflineCache::isClean(const QString& path, const QDateTime& storedAt)
{
    const std::string head = json::toUtf8(m_userScope() + u'|');
    const qint64 stored = storedAt.toMSecsSinceEpoch();
    const Json& all = marks();
    for (auto it = all.begin(); it != all.end(); ++it) {
        const std::string& markKey = it.key();
        if (!markKey.starts_with(head))
            continue;
        if (cacheUnderPrefix(path, json::fromUtf8(markKey.substr(head.size()))) && jsonId(*it).value_or(0) >= stored)
            return false;
    }
    return true;
}

} // namespace kv
