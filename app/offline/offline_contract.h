#pragma once
// What the offline layer must know of a feature, declared by the feature and handed to the
// engine at start-up: the requests that download its part of a dossier ahead, the writes of
// it that may be queued while the service cannot be reached (with their resource, push order
// and the fields through which a body may carry a temporary id), and how it builds the record
// a queued write is answered with. The engine itself knows no feature and no feature's path.
//
// A feature declares its contract in its `logic/` and registers it from its registration
// function (`registry.addOfflineContract(...)`); `app/app_entry.cpp` hands what the features
// registered to the offline hub it makes. Tests collect the same contracts
// (`tests/support/offline_contracts.h`).
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <chrono>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/dossier_token.h"
#include "models/json_read.h"
#include "models/json_tools.h"
#include "offline/mutation_routing.h"
#include "offline/pending_mutation.h"

namespace kv {

// ---- downloading ahead

// The dossier and year a download is for.
struct PrefetchScope {
    DossierToken token;
    std::optional<qint64> fiscalYearId; // none: the dossier has no fiscal year
    int year = 0;                       // the calendar year of the download's fiscal year
};

// One data request of a download; the path is relative to the service's base address.
struct PrefetchJob {
    QString path;
    Json query = Json::object();
    bool paged = false;
    std::optional<std::chrono::milliseconds> receiveTimeout; // none: the client's default

    bool operator==(const PrefetchJob&) const = default;
};

// One file request of a download, kept in the file store under `key`.
struct PrefetchDownload {
    QString path;
    std::optional<Json> query;
    QString key;
    std::chrono::milliseconds receiveTimeout{120000};

    bool operator==(const PrefetchDownload&) const = default;
};

// A data request and its place in a download's queue: every feature's requests are queued by
// rising place (the same place: in the order the features registered).
struct PrefetchRequest {
    int place = 0;
    PrefetchJob job;
};
inline PrefetchRequest prefetchRequest(int place, QString path, Json query = Json::object(), bool paged = false,
                                       std::optional<std::chrono::milliseconds> receiveTimeout = std::nullopt)
{
    return PrefetchRequest{place, PrefetchJob{std::move(path), std::move(query), paged, receiveTimeout}};
}

// A reading of a cached answer that takes the answer as a tree or as a view of its text alike,
// made of one generic function (a lambda taking `const auto&`): the engine reads the answer
// where its text lies, and only the rare text simdjson reads otherwise as its tree.
template <typename R, typename... Args>
struct AnswerReader {
    AnswerReader() = default;
    template <typename F>
        requires(!std::same_as<std::decay_t<F>, AnswerReader> && std::is_invocable_v<const F&, const Json&, Args...>)
    AnswerReader(F read) : tree(read), view(std::move(read))
    {}

    explicit operator bool() const { return bool(tree); }
    R operator()(const Json& answer, Args... args) const { return tree(answer, args...); }
    R operator()(const JsonView& answer, Args... args) const { return view(answer, args...); }

    std::function<R(const Json&, Args...)> tree;
    std::function<R(const JsonView&, Args...)> view;
};

// A cached list answer whose rows name files to keep: the file addresses of the rows
// ("pdf_url", "xml_url", "file_url", "thumbnail_url" and those of "files"), or, with a
// `download` tail, the file at the list's path, the row's id and the tail.
struct PrefetchFileList {
    int place = 0;
    QString list;     // below the dossier, with its leading "/": "/documents"
    QString download; // empty: the rows' own addresses; else "/download"
    // The ids of the rows of an answer of the list, in order: those of its rows whose "id" is an
    // integer (none: the rows of its list).
    AnswerReader<std::vector<std::int64_t>> rowIds;
};

// Downloads named by one cached answer of the dossier (the catalogue of exports): read from
// the answer at `path` (below the dossier), only when the download has a fiscal year.
struct PrefetchCatalogue {
    QString path;
    AnswerReader<std::vector<PrefetchDownload>, const PrefetchScope&> downloads;
};

// ---- answers served from the cache

// Slowly changing answers the request hook serves from the cache while the service is
// reachable, as long as they are younger than their lifetime.
struct CacheFamily {
    QString name;
    std::chrono::seconds ttl{0};
    // From this age on a cached answer is not served while the service is reachable.
    std::chrono::seconds maxStale() const { return ttl * 20; }

    bool operator==(const CacheFamily&) const = default;
};

// The family of the answers whose path (relative to the service root) `matches` takes.
struct CacheFamilyRule {
    CacheFamily family;
    std::function<bool(const QString& path)> matches;
};

// ---- records laid into the cache

// Where the records of a resource lie in the cached answers when a change of them is pulled or
// pushed, if not in the lists and record answers under the resource's own segment: the
// dossier itself (merged into the dossier's answer; no id of their own), or rows nested under
// `member` of the rows of another segment's lists (a document's lines under "lines" of the
// documents).
struct CachedPlace {
    QString resource; // named with "_": "document_lines"
    bool dossier = false;
    QString parentSegment;
    QString member;
};

// ---- queued writes

// A write that may be queued: its methods, its path below the dossier (segments separated by
// "/"; "{id}" the record it addresses, "{parent}" the record that holds it, each an integer,
// negative for a record made offline; empty: the dossier itself) and what it becomes.
struct QueuedRoute {
    QStringList methods; // upper case
    QString pattern;
    QString resource;
    QString op;       // "create", "update", "delete" or "action"
    int priority = 0; // lower is pushed first
    std::optional<QString> action;
    // The action is "restore" when the body's "restore" reads 1, else "ignore".
    bool restoreFromBody = false;
};

// The routes of a resource written through its collection: POST on it, PATCH or PUT on a
// record, DELETE of a record, each when allowed.
std::vector<QueuedRoute> recordRoutes(const QString& resource, int priority, bool create, bool update, bool remove);

// A field through which a record points at a record of `resource`: a temporary id in it is
// carried over to the real one once that record is made. With `shownAs`, an optimistic
// record also shows the record pointed at under that member (only `shownFields` of it, when
// named), in rising `place` across features.
struct RecordPointer {
    QString resource;
    QString field;
    QString shownAs;
    int place = 0;
    QStringList shownFields;
};

// ---- optimistic records

// What a record builder may look up while it builds the answer of a queued write.
class OptimisticLookup {
public:
    virtual ~OptimisticLookup() = default;
    // A record of the dossier under its path segment: one made offline (negative id) from its
    // creation's optimistic record, any other from the response cache. A copy, or none.
    virtual QCoro::Task<std::optional<Json>> find(DossierToken company, QString segment,
                                                  std::optional<std::int64_t> id) = 0;
    // The cached answer of the dossier itself, or none.
    virtual QCoro::Task<std::optional<Json>> cachedDossier(DossierToken company) = 0;
    // The records `data` points at through the shown pointers, by their member names.
    virtual QCoro::Task<Json> references(DossierToken company, Json data) = 0;
    // The next provisional number of an entry made offline in the dossier.
    virtual QCoro::Task<QString> nextProvisionalNumber(DossierToken company) = 0;
    virtual QDateTime now() const = 0;
};

// What the sync panel names a change by: the first of "name", "provisional_number", "number",
// "code", "label", "counterpart_name", "communication" that is not blank.
std::optional<QString> recordSubjectOf(const std::optional<Json>& record);

// A queued write whose change a feature builds whole (the dossier's settings, a document's
// line): the answer, the record laid over later reads, the version it was made against, the
// subject and the data pushed.
struct OptimisticChange {
    std::optional<Json> answer;
    std::optional<Json> optimistic;
    std::optional<std::int64_t> baseVersion;
    std::optional<QString> subject;
    Json data;
};

// How a feature builds the answers of its resource's queued writes. `created` builds the
// record a creation is answered with (the engine adds its temporary ids and pending mark;
// none: the body with the records it points at); `change` builds every write of the
// resource itself (none: the engine's generic update, deletion and action).
struct RecordBuilder {
    QString resource;
    std::function<QCoro::Task<Json>(OptimisticLookup& lookup, OutboxRoute route, Json data)> created;
    std::function<QCoro::Task<OptimisticChange>(OptimisticLookup& lookup, OutboxRoute route, Json data)> change;
    // How a pending change of the resource shows in a read of its dossier: `subPath` is the
    // read's path below the dossier ("" for the dossier itself), `answer` what was cached
    // (none: nothing), changed in place. None: the generic overlay of the resource's records
    // and lists.
    std::function<void(const PendingMutation& change, const QString& subPath, std::optional<Json>& answer)> overlay;
    // The reads `overlay` may change: the answer of any other read goes on as it came, as its
    // stored text. None: any read of the dossier.
    std::function<bool(const PendingMutation& change, const QString& subPath)> touches;
    // Where what `overlay` changes in a read it touches is rows of the read's list alone, each in
    // place: the id of the rows of the list read at `subPath` it changes (none: none of them), and
    // the change of one such row. Only those rows are then built, the rest of the answer kept as its text;
    // without them a read it touches is made as a tree.
    std::function<std::optional<std::int64_t>(const PendingMutation& change, const QString& subPath)> rowsOf;
    std::function<void(const PendingMutation& change, Json& row)> row;
};

// How a pending change of `resource` shows in a read outside its dossier: in the list answered
// at `path` (the dossier list), the first row whose member `rowKey` reads as the text `keyOf`
// names the change's record by, changed in place by `applyRow`. The other rows stay as they
// came, so the engine builds that row alone.
struct OutsideOverlay {
    QString path;
    QString resource;
    std::string rowKey;
    std::function<QString(const PendingMutation& change)> keyOf;
    std::function<void(const PendingMutation& change, Json& row)> applyRow;
};

// The record of a creation without a builder of its own: the body with the records it points
// at laid over it.
QCoro::Task<Json> plainCreatedRecord(OptimisticLookup& lookup, DossierToken company, Json data);

// ---- how people know a resource's fields

// The field `field` of a record of `resource` as the form that edits it names it: the
// catalogue key of that form's label. A conflict over the field shows it by that name.
struct FieldLabel {
    QString resource;
    QString field;
    QString labelKey;
};

// ---- one feature's contract

struct OfflineContract {
    QString feature;
    std::vector<CacheFamilyRule> cacheFamilies;
    std::function<std::vector<PrefetchRequest>(const PrefetchScope& scope)> prefetch;
    std::vector<PrefetchFileList> fileLists;
    std::vector<PrefetchCatalogue> catalogues;
    std::vector<QueuedRoute> queued;
    std::vector<RecordPointer> pointers;
    std::vector<RecordBuilder> builders;
    std::vector<OutsideOverlay> outsideOverlays;
    std::vector<CachedPlace> cachedPlaces;
    std::vector<FieldLabel> fieldLabels;
};

// Every feature's contract, as the engine reads them. Copies share one table.
class OfflineContracts {
public:
    explicit OfflineContracts(std::vector<OfflineContract> contracts);

    const std::vector<OfflineContract>& contracts() const;
    // Every queued route, in the order of the contracts.
    std::vector<QueuedRoute> queuedRoutes() const;

    // The route of a write, or none when it needs a connection. The method is compared in
    // upper case; the path is relative to the service root. No body (none or JSON null) is
    // fine; a body that is no JSON object gives none: a caller with a form (an upload) passes
    // it as a non-object value.
    std::optional<OutboxRoute> classify(const QString& method, const QString& path,
                                        const std::optional<Json>& body = std::nullopt) const;

    // The fields through which records point at records of `resource`.
    JsonKeys foreignKeysOf(const QString& resource) const;
    // Every such field.
    const JsonKeys& allForeignKeys() const;
    // The catalogue key of the label the editing form gives `field` of a `resource` record;
    // none when no feature names it.
    std::optional<QString> fieldLabelKey(const QString& resource, const QString& field) const;
    // The pointers an optimistic record shows, by rising place.
    const std::vector<RecordPointer>& shownPointers() const;

    // The data requests of a download, in queue order.
    std::vector<PrefetchJob> prefetchJobs(const PrefetchScope& scope) const;
    // The lists whose rows name files, by rising place.
    const std::vector<PrefetchFileList>& fileLists() const;
    std::vector<PrefetchCatalogue> catalogues() const;

    // Whether the records of `resource` (named with "_") are the dossier itself.
    bool isDossierResource(const QString& resource) const;
    // Where the records of `resource` lie nested in another segment's lists, or none.
    const CachedPlace* nestedPlaceOf(const QString& resource) const;

    // The family of a path relative to the service root, or none.
    std::optional<CacheFamily> cacheFamilyOf(const QString& path) const;

    // The builder of `resource`, or none.
    const RecordBuilder* builderOf(const QString& resource) const;
    // The overlay of reads of `path` outside a dossier, or none.
    const OutsideOverlay* outsideOverlayOf(const QString& path) const;

private:
    struct Table;
    std::shared_ptr<const Table> m_table;
};

} // namespace kv
