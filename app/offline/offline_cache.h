#pragma once
// The offline layer's view of the service's data, over the answer cache of the local store:
// answers stored and found by request; answers never fetched derived from lists that were
// (another filter, another page, one record); cached lists and records kept in step with
// changes made here or pulled from the service; a dossier's answers dropped; and the dirty
// marks that tell which answers were stored before a local change under their path.
//
// Every change to the cache goes through one queue: a cached answer is read, changed and
// written back by one operation at a time, so patches of the same answer never overwrite
// each other. Reads do not queue: the store answers them after every write handed over
// before them.
#include <QDateTime>
#include <QMap>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/dossier_token.h"
#include "models/json_read.h"
#include "offline/local_store.h"
#include "offline/offline_contract.h"
#include "util/async_queue.h"
#include "util/clock.h"

namespace kv {

class LocalStore;

// An answer found in the cache (or made from several cached answers: then the oldest of
// their storage times).
struct CacheHit {
    Json body; // object or array
    QDateTime storedAt;
};

// The same found answer with its body as its stored text, unread (see LocalStore::readCacheText).
struct CacheTextHit {
    std::string body;
    QDateTime storedAt;
    // The store found the body reads in place when it wrote it (CacheText::readsInPlace).
    bool readsInPlace = false;
};

// One change to lay over a dossier's cached answers.
struct CacheChange {
    enum class Kind { Upsert, Remove };
    Kind kind = Kind::Upsert;
    QString resource;    // "accounts", "third-parties", "document_lines", "company_settings", ...
    Json record;         // Upsert: the record or the fields that changed
    std::int64_t id = 0; // Remove: the record's id

    static CacheChange upsert(QString resource, Json record);
    static CacheChange remove(QString resource, std::int64_t id);
};

class OfflineCache {
public:
    using Query = QMap<QString, QString>;

    // The contracts say where the records of a resource lie in the cached answers.
    OfflineCache(std::shared_ptr<LocalStore> store, OfflineContracts contracts, std::function<QString()> userScope,
                 Now clock = {});
    ~OfflineCache();
    OfflineCache(const OfflineCache&) = delete;
    OfflineCache& operator=(const OfflineCache&) = delete;

    // scope "|GET|" path "|" query, in the current user scope.
    QString key(const QString& path, const Query& query) const;

    // Stores an answer, now.
    QCoro::Task<void> put(QString path, Query query, Json body, std::optional<QString> etag = std::nullopt);
    // The same with the body as the text dumpJson writes of it.
    QCoro::Task<void> putText(QString path, Query query, std::string body, std::optional<QString> etag = std::nullopt);
    // The answer of exactly this request.
    QCoro::Task<std::optional<CacheHit>> exact(QString path, Query query);
    // The same with its body as its stored text: for a reader that reads it in place.
    QCoro::Task<std::optional<CacheTextHit>> exactText(QString path, Query query);
    // The answer of exactly this request, else one derived from cached lists of the same
    // path, else the record of an item path found in a cached list of its parent.
    QCoro::Task<std::optional<CacheHit>> resolve(QString path, Query query);
    // The derived answers of resolve, as the text dumpJson writes of them: made from the cached
    // lists' texts without a tree of them or of the answer, for a reader that reads it in place.
    QCoro::Task<std::optional<CacheTextHit>> derive(QString path, Query query);
    // A copy of the record at /companies/{dossier}/{segment}/{id}, cached itself or found in
    // a cached list; none without an id or when the answer is no object.
    QCoro::Task<std::optional<Json>> findItem(DossierToken dossier, QString segment, std::optional<std::int64_t> id);

    // Writes a changed record into the dossier's cached lists and records: over the item
    // with its id, else at the front of first pages whose filters it passes.
    QCoro::Task<void> upsert(DossierToken dossier, QString resource, Json record);
    // Takes a record out of the dossier's cached lists and deletes its cached answers.
    QCoro::Task<void> removeItem(DossierToken dossier, QString resource, std::int64_t id);
    // Lays several changes over the dossier's answers, in order: each affected answer is
    // read once and written once, with the outcome of calling upsert and removeItem one
    // after another.
    QCoro::Task<void> applyChanges(DossierToken dossier, std::vector<CacheChange> changes);
    // The same, committed in one transaction with the writes of `with` (a cursor, outbox
    // changes): all land or none. Throws StoreError when the commit fails or the store is
    // unavailable.
    QCoro::Task<void> commitChanges(DossierToken dossier, std::vector<CacheChange> changes, StoreBatch with);
    // Deletes every cached answer of the dossier in the current scope.
    QCoro::Task<void> dropCompany(DossierToken dossier);

    // Records a local change under a path prefix, now.
    void markDirty(const QString& prefix);
    // The same as a meta write to commit in a batch of one's own (the mark shows at once).
    std::pair<QString, std::optional<Json>> dirtyMarkWrite(const QString& prefix);
    // False when a local change under a prefix of path (whole segments: a mark on
    // /companies/AB is not one on /companies/ABC) was marked at or after storedAt.
    bool isClean(const QString& path, const QDateTime& storedAt);
    // The marks are read from the store again at their next use: the store opened since they
    // were read (a closed store marks nothing).
    void forgetDirtyMarks() { m_marks.reset(); }

private:
    QCoro::Task<std::optional<CacheTextHit>> deriveList(QString path, Query query);
    QCoro::Task<std::optional<CacheTextHit>> deriveItem(QString path);
    QCoro::Task<void> applyLocked(DossierToken dossier, std::vector<CacheChange> changes, StoreBatch batch);
    const Json& marks();
    QDateTime now() const;

    std::shared_ptr<LocalStore> m_store;
    OfflineContracts m_contracts;
    std::function<QString()> m_userScope;
    Now m_clock;
    // scope "|" prefix -> milliseconds since the epoch; read from meta on first use.
    std::optional<Json> m_marks;
    AsyncQueue m_writes;
};

} // namespace kv
