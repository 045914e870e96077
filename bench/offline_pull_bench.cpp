// What laying a dossier's pulled changes over its cached answers costs, in one run. The
// cache holds 500 cached pages of the dossier's entries (100 entries each), its third
// parties and documents, and some single records; the service sends 100,000 changes
// (upserts over cached records, new records, deletions) in pull pages of 500, fed one page
// at a time: parse the page, turn it into cache changes, apply.
//
// - ours: each page through OfflineCache::commitChanges, with the dossier's cursor in the
//   same transaction, on the sealed store;
// - floor: the least the job needs, on bare SQLite (unsealed, no store thread): per page
//   every affected answer read once as the cache reads it (lists in place, CacheTextList,
//   unchecked when marked so; records with parseJson), patched in memory through an index of
//   ids, written back with the cursor and each list's mark in one transaction;
// - one change at a time (upsert and removeItem, each reading and writing every answer it
//   touches), on the first 100 changes only: it is far too slow for all of them.
//
// Each of ours and the floor runs twice on a fresh fixture, the better time counts. The
// cached answers must come out byte for byte the same on every path; the program exits
// with 1 when they do not. Goals: ours/floor at most 1.1, one-at-a-time/ours per change at
// least 10.
//
//   bench_offline_pull_bench [changes, default 100000] [entry pages, default 500]
//                            [all | ours | floor | single, default all]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "models/json_tools.h"
#include "offline/cache_text_list.h"
#include "offline/local_store.h"
#include "offline/mutation_routing.h"
#include "offline/offline_cache.h"
#include "support/offline_contracts.h"
#include "support/store_driver.h"
#include "util/json_text.h"
#include "util/json_view.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

using kvbench::drive;
using kvbench::FixedSecrets;

double timed(const std::function<void()>& work)
{
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e9;
}

// ---- memory

long statusKb(const char* field)
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The field is passed with its colon, so that the prefix names one line only. A line such as
    // "VmRSS:   5120 kB" gives 5120; a file that cannot be opened or a field that is not there
    // gives -1.
    const QByteArray wanted(field);
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(wanted))
            return line.mid(wanted.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

// On Linux the value is in KB. It is the highest the process has reached since it started, so it
// never falls between two calls.
long maxRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Starts the peak resident size (VmHWM) again from the current one; false where the kernel
// does not allow it.
bool resetPeak()
{
    QFile clear(u"/proc/self/clear_refs"_s);
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// How far the resident size rose above where it stood while work ran.
struct Growth {
    // Both values are in KB, as the kernel's status file gives them; main divides by 1024 to print
    // MB.
    long before = 0;
    long peak = 0;
    long grown() const { return peak - before; }
};

// The peak is started again before the work, so VmHWM afterwards belongs to the work alone. Where
// that is refused, the peak of the whole life of the process stands in; it may date from building
// a fixture, so the growth is then an upper bound.
Growth measureGrowth(const std::function<void()>& work)
{
    Growth g;
    const bool exact = resetPeak();
    g.before = statusKb("VmRSS:");
    const long maxBefore = maxRssKb();
    work();
    g.peak = exact ? statusKb("VmHWM:") : std::max(maxRssKb(), maxBefore);
    return g;
}

// ---- the dossier's data

const QString kScope = u"7"_s;
const QString kDossier = u"BE0477xK2"_s;
constexpr int kPerPage = 100;
constexpr int kPullPage = 500;
constexpr int kThirdParties = 500; // 5 cached pages of 100
constexpr int kDocuments = 250;    // 5 cached pages of 50
constexpr int kDocumentsPerPage = 50;
constexpr int kEntryRecords = 100; // entries, third parties and documents cached one by one
constexpr int kOtherRecords = 50;
// One fixed instant for every cached answer, so the fixtures do not depend on the clock.
const QDateTime kStoredAt = QDateTime::fromMSecsSinceEpoch(1796112000000, Qt::UTC);

const char* const kParties[] = {"Boulangerie Martin SPRL", "Garage Dupont & Fils", "Imprimerie Lenoir SA",
                                "Brasserie du Parc",       "Cabinet Verhaegen",    "Transports Claes BV",
                                "Quincaillerie Moreau",    "Studio Delvaux SRL"};

// padded(7, 3) gives "007", and a number already wider than asked stays whole. The max with 0
// keeps a negative difference from becoming a huge size once it is cast to size_t.
std::string padded(long value, int width)
{
    std::string digits = std::to_string(value);
    return std::string(std::size_t(std::max(0, width - int(digits.size()))), '0') + digits;
}

// Wraps within one year: id 100 gives 700 % 365 = 335, so month 335 / 31 + 1 = 11 and day 335 % 28
// + 1 = 28, "2026-11-28". With a shift of 30 the same id lands on 0, "2026-01-01". Days stop at
// 28, so the date exists in every month.
std::string dayOf(long id, int shift = 0)
{
    const long day = (id * 7 + shift) % 365;
    return "2026-" + padded(day / 31 % 12 + 1, 2) + "-" + padded(day % 28 + 1, 2);
}

// An amount is a text with two decimals: id 250 at version 2 gives 9250 % 9000 + 2 = 252 and 250 %
// 100 = 50, "252.50". The version goes into it, so a new version of a record differs in more than
// its version field.
std::string amountOf(long id, long version)
{
    return std::to_string(id * 37 % 9000 + version) + "." + padded(id % 100, 2);
}

// Built from id and version alone, so each fixture and each pull page gets the same record for the
// same pair. The comparison of the paths at the end depends on that.
Json entryOf(long id, long version)
{
    // Stays within 1 to 500, the ids of the cached third parties; entry 1000 belongs to party 1.
    const long party = 1 + id % kThirdParties;
    Json e = Json::object();
    e["id"] = id;
    e["number"] = id;
    e["journal"] = Json{{"id", 1 + id % 4}, {"code", id % 2 ? "ACH" : "VEN"}, {"name", id % 2 ? "Achats" : "Ventes"}};
    e["date"] = dayOf(id);
    e["due_date"] = dayOf(id, 30);
    e["label"] = "Facture " + padded(id, 6) + " " + kParties[party % 8] + (version > 1 ? " (corr.)" : "");
    e["reference"] = "F2026-" + padded(id, 6);
    e["third_party"] = Json{{"id", party}, {"name", kParties[party % 8]}};
    e["amount"] = amountOf(id, version);
    e["vat_amount"] = amountOf(id / 5, version);
    e["currency"] = "EUR";
    e["status"] = version % 3 == 0 ? "draft" : "booked";
    e["fiscal_year_id"] = 12;
    e["period"] = dayOf(id).substr(0, 7);
    e["version"] = version;
    e["created_at"] = dayOf(id) + "T10:22:31Z";
    e["updated_at"] = dayOf(id, int(version)) + "T16:05:12Z";
    return e;
}

// The type depends on the id only: multiples of 3 are suppliers at every version. An update
// therefore never moves a third party into or out of the list filtered on customers.
Json thirdPartyOf(long id, long version)
{
    Json t = Json::object();
    t["id"] = id;
    t["name"] = std::string(kParties[id % 8]) + " " + std::to_string(id);
    t["type"] = id % 3 == 0 ? "supplier" : "customer";
    t["vat_number"] = "BE0" + padded(400000000 + id * 7919 % 99999999, 9);
    t["email"] = "compta" + std::to_string(id) + "@example.be";
    t["city"] = id % 2 ? "Namur" : "Liège";
    t["country"] = "BE";
    t["balance"] = amountOf(id, version);
    t["version"] = version;
    return t;
}

// Unlike a third party's type, the status depends on the version too: document 1 is open at
// version 1 (1 + 1 = 2) and booked at version 2 (1 + 2 = 3). An update can thus change whether a
// document fits the list filtered on open ones.
Json documentOf(long id, long version)
{
    const long party = 1 + id % kThirdParties;
    Json d = Json::object();
    d["id"] = id;
    d["name"] = "scan-" + padded(id, 6) + ".pdf";
    d["status"] = (id + version) % 3 == 0 ? "booked" : "open";
    d["type"] = id % 2 ? "purchase" : "sale";
    d["amount"] = amountOf(id, version);
    d["third_party"] = Json{{"id", party}, {"name", kParties[party % 8]}};
    d["received_at"] = dayOf(id) + "T08:00:00Z";
    d["pages"] = 1 + id % 4;
    d["version"] = version;
    return d;
}

// The last page is rounded up: a total of 333 at 100 per page gives (333 + 99) / 100 = 4.
Json pageOf(Json data, int page, int perPage, long total)
{
    Json body = Json::object();
    body["data"] = std::move(data);
    body["current_page"] = page;
    body["per_page"] = perPage;
    body["last_page"] = (total + perPage - 1) / perPage;
    body["total"] = total;
    return body;
}

QString dossierPath(const QString& rest) { return u"/companies/"_s + kDossier + rest; }

// Every cached answer of the fixture, in a fixed order.
void forEachAnswer(int entryPages, const std::function<void(const QString&, Json)>& answer)
{
    const long entries = long(entryPages) * kPerPage;
    for (int page = 1; page <= entryPages; ++page) {
        Json data = Json::array();
        // Ids start at 1 and run on from page to page: page 3 holds 201 to 300. The pull pages
        // draw the ids they change from this same range.
        for (long id = long(page - 1) * kPerPage + 1; id <= long(page) * kPerPage; ++id)
            data.push_back(entryOf(id, 1));
        answer(LocalStore::cacheKey(kScope, dossierPath(u"/entries"_s),
                                    {{u"page"_s, QString::number(page)}, {u"per_page"_s, u"100"_s}}),
               pageOf(std::move(data), page, kPerPage, entries));
    }
    for (int page = 1; page <= kThirdParties / kPerPage; ++page) {
        Json data = Json::array();
        for (long id = long(page - 1) * kPerPage + 1; id <= long(page) * kPerPage; ++id)
            data.push_back(thirdPartyOf(id, 1));
        answer(LocalStore::cacheKey(kScope, dossierPath(u"/third-parties"_s),
                                    {{u"page"_s, QString::number(page)}, {u"per_page"_s, u"100"_s}}),
               pageOf(std::move(data), page, kPerPage, kThirdParties));
    }
    {
        // The customers alone: a filtered first page, which takes new customers only.
        Json data = Json::array();
        // Two ids in three are customers, so the page is full with id 149, and later customers are
        // in the unfiltered pages only.
        for (long id = 1; id <= kThirdParties && data.size() < kPerPage; ++id)
            if (thirdPartyOf(id, 1)["type"] == "customer")
                data.push_back(thirdPartyOf(id, 1));
        answer(LocalStore::cacheKey(kScope, dossierPath(u"/third-parties"_s),
                                    {{u"page"_s, u"1"_s}, {u"per_page"_s, u"100"_s}, {u"type"_s, u"customer"_s}}),
               pageOf(std::move(data), 1, kPerPage, kThirdParties * 2 / 3));
    }
    for (int page = 1; page <= kDocuments / kDocumentsPerPage; ++page) {
        Json data = Json::array();
        for (long id = long(page - 1) * kDocumentsPerPage + 1; id <= long(page) * kDocumentsPerPage; ++id)
            data.push_back(documentOf(id, 1));
        answer(LocalStore::cacheKey(kScope, dossierPath(u"/documents"_s),
                                    {{u"page"_s, QString::number(page)}, {u"per_page"_s, u"50"_s}}),
               pageOf(std::move(data), page, kDocumentsPerPage, kDocuments));
    }
    {
        // The open documents alone, again a filtered first page. At version 1 each id whose
        // remainder by 3 is 2 is booked, so the 50 open ones end with id 75.
        Json data = Json::array();
        for (long id = 1; id <= kDocuments && data.size() < kDocumentsPerPage; ++id)
            if (documentOf(id, 1)["status"] == "open")
                data.push_back(documentOf(id, 1));
        answer(LocalStore::cacheKey(kScope, dossierPath(u"/documents"_s),
                                    {{u"page"_s, u"1"_s}, {u"per_page"_s, u"50"_s}, {u"status"_s, u"open"_s}}),
               pageOf(std::move(data), 1, kDocumentsPerPage, kDocuments * 2 / 3));
    }
    // These ids (7, 14, up to 700) also stand in the first seven entry pages, so with the default
    // fixture one change to such an entry has to reach a list and a record of its own.
    for (long id = 1; id <= kEntryRecords; ++id)
        answer(LocalStore::cacheKey(kScope, dossierPath(u"/entries/%1"_s.arg(id * 7)), {}), entryOf(id * 7, 1));
    for (long id = 1; id <= kOtherRecords; ++id) {
        answer(LocalStore::cacheKey(kScope, dossierPath(u"/third-parties/%1"_s.arg(id * 3)), {}),
               thirdPartyOf(id * 3, 1));
        answer(LocalStore::cacheKey(kScope, dossierPath(u"/documents/%1"_s.arg(id * 3)), {}), documentOf(id * 3, 1));
    }
}

// The text of pull page k (0-based) as the service would send it: 60 % changes of cached
// records, 25 % new records, 15 % deletions; 70 % entries, 18 % third parties, 12 %
// documents. Made again from its number whenever asked for.
std::string pullPageText(int k, int changes, int entryPages)
{
    // Seeded from the page number, so a page does not depend on the pages made before it.
    std::mt19937_64 random(0x5eedULL + std::uint64_t(k) * 7919);
    std::uniform_real_distribution<double> unit(0, 1);
    const long entries = long(entryPages) * kPerPage;
    Json list = Json::array();
    // The last page takes what is left: 1,200 changes make pages of 500, 500 and 200.
    const int first = k * kPullPage;
    const int count = std::min(kPullPage, changes - first);
    for (int i = 0; i < count; ++i) {
        // The number of the change across the whole run. It goes into the ids of new records, so
        // no two creations share an id, and the bases of a million and more keep them clear of the
        // 50,000 entries cached by default.
        const long g = first + i;
        const double which = unit(random);
        const double op = unit(random);
        // Runs through 2 to 6, so it is never the version 1 of the fixture, and the version field
        // of a cached record changes at its first update.
        const long version = 2 + g % 5;
        std::string resource;
        long cached = 0;
        long fresh = 0;
        std::function<Json(long)> make;
        if (which < 0.70) {
            resource = "entries";
            cached = entries;
            fresh = 1000000 + g;
            make = [&](long id) { return entryOf(id, version); };
        } else if (which < 0.88) {
            resource = "third_parties";
            cached = kThirdParties;
            fresh = 2000000 + g;
            make = [&](long id) { return thirdPartyOf(id, version); };
        } else {
            resource = "documents";
            cached = kDocuments;
            fresh = 3000000 + g;
            make = [&](long id) { return documentOf(id, version); };
        }
        // Drawn for every change, even for a creation that does not use it. Ids run from 1 to
        // `cached` and may come up again, so a page can update a record after deleting it, or
        // delete it twice; each path has to cope with that order.
        const long known = 1 + long(random() % std::uint64_t(cached));
        Json change = Json::object();
        change["resource"] = resource;
        if (op < 0.60) {
            change["id"] = known;
            change["op"] = "update";
            change["data"] = make(known);
        } else if (op < 0.85) {
            change["id"] = fresh;
            change["op"] = "create";
            change["data"] = make(fresh);
        } else {
            change["id"] = known;
            change["op"] = "delete";
            change["data"] = nullptr;
        }
        change["version"] = version;
        list.push_back(std::move(change));
    }
    Json page = Json::object();
    page["changes"] = std::move(list);
    // The cursor counts the changes sent up to the end of this page: the first full page gives
    // "c000000500-7f3a".
    page["cursor"] = "c" + padded(first + count, 9) + "-7f3a";
    page["has_more"] = first + count < changes;
    page["full_resync"] = false;
    return page.dump();
}

// What the sync engine makes of a pull page: the cache changes, in order, and the cursor.
struct PulledPage {
    // The order is that of the service and must be kept: a deletion followed by an update of the
    // same id leaves something else than the two the other way round.
    std::vector<CacheChange> changes;
    QString cursor;
};

// Ours and the floor both call this inside their timers, so the cost of parsing a page counts the
// same in both.
PulledPage readPullPage(const std::string& text)
{
    PulledPage out;
    const Json page = parseJson(text);
    if (const Json* changes = json::at(page, "changes"); changes && changes->is_array()) {
        out.changes.reserve(changes->size());
        for (const Json& change : *changes) {
            if (!change.is_object())
                continue;
            const Json* resourceValue = json::at(change, "resource");
            const QString resource = resourceValue && resourceValue->is_string()
                                         ? json::fromUtf8(resourceValue->get<std::string>())
                                         : QString();
            // The id may be missing. An upsert then goes on with whatever id its data has, while a
            // deletion is dropped, as it would have nothing to name.
            const std::optional<std::int64_t> id = jsonId(json::at(change, "id"));
            const Json* op = json::at(change, "op");
            // Only "delete" is told apart. Any other operation that brings an object as data
            // becomes an upsert, so creations and updates take the same way; one without such data
            // is passed over.
            const bool deletion = op && *op == "delete";
            const Json* data = json::at(change, "data");
            if (!deletion && data && data->is_object()) {
                Json record = *data;
                // The id and version of the change win over those inside its data, so the record
                // that reaches the cache agrees with the change that brought it.
                if (id)
                    record["id"] = *id;
                if (const Json* version = json::at(change, "version"); version && !version->is_null())
                    record["version"] = *version;
                out.changes.push_back(CacheChange::upsert(resource, std::move(record)));
            } else if (deletion && id) {
                out.changes.push_back(CacheChange::remove(resource, *id));
            }
        }
    }
    if (const Json* cursor = json::at(page, "cursor"); cursor && cursor->is_string())
        out.cursor = json::fromUtf8(cursor->get<std::string>());
    return out;
}

// The dossier's offline record with its new cursor.
Json dossierRecord(const QString& cursor)
{
    // Everything but the cursor is constant, so ours and the floor write the same small record
    // with each page.
    return Json{
        {"cursor", json::toUtf8(cursor)}, {"prefetched_at", "2026-12-01T08:00:00.000Z"}, {"needs_prefetch", false}};
}

QString dossierRecordKey() { return u"company|"_s + kScope + u'|' + kDossier; }

// Cached answers as text by key, read back after a run.
using Answers = std::map<QString, std::string>;

// ---- ours

struct Sealed {
    // The order of the members matters. They are destroyed from the last to the first, so the
    // store goes while the secrets it was given by address and its folder still exist.
    QTemporaryDir dir;
    FixedSecrets secrets;
    std::shared_ptr<LocalStore> store;
};

std::unique_ptr<Sealed> sealedFixture(int entryPages)
{
    // Built on the heap so that the struct never moves: the options below take the address of its
    // secrets.
    auto s = std::make_unique<Sealed>();
    LocalStoreOptions options;
    options.folder = s->dir.filePath(u"kestravon_offline"_s);
    options.secrets = &s->secrets;
    s->store = drive(LocalStore::bootstrap(options));
    if (!s->store->available()) {
        // A fixture that cannot be set up ends the program with 2, which keeps it apart from the 1
        // that stands for differing answers.
        std::fprintf(stderr, "the store did not open\n");
        std::exit(2);
    }
    StoreBatch batch;
    // The batch is given away by the move, so a new one is put in its place before the next answer
    // is added.
    const auto flushBatch = [&] {
        drive(s->store->commit(std::move(batch)));
        batch = StoreBatch();
    };
    forEachAnswer(entryPages, [&](const QString& key, Json body) {
        batch.cachePuts.push_back(StoreBatch::CachePut{key, std::move(body), kStoredAt, std::nullopt});
        if (batch.cachePuts.size() == 50)
            flushBatch();
    });
    // Commits what the last full batch left over: the default fixture has 712 answers, so 14
    // batches of 50 and then these 12.
    flushBatch();
    return s;
}

Answers answersOf(LocalStore& store)
{
    // The map sorts by key, so the order in which the store hands the answers back does not
    // matter. The text here is dumped again from the body, while the floor's is taken as stored,
    // so the two agree only if the floor writes its JSON in the same form as dump.
    Answers out;
    const QStringList keys = drive(store.cacheKeys(kScope + u'|'));
    for (qsizetype at = 0; at < keys.size(); at += 50) {
        const auto entries = drive(store.readCacheMany(keys.mid(at, 50)));
        for (const auto& [key, entry] : entries)
            out[key] = entry.body.dump();
    }
    return out;
}

double runOurs(Sealed& s, const std::vector<std::string>& pages)
{
    // Made before the timer starts, so only the pages are measured: reading each one and
    // committing it.
    OfflineCache cache(s.store, kvtest::offlineContracts(), [] { return kScope; });
    return timed([&] {
        for (const std::string& text : pages) {
            PulledPage page = readPullPage(text);
            StoreBatch with;
            // The cursor travels in the batch of the page it closes. Written on its own, it could
            // be kept without the changes it stands for, and the next pull would pass over them.
            with.metaWrites.emplace_back(dossierRecordKey(), dossierRecord(page.cursor));
            drive(cache.commitChanges(DossierToken{kDossier}, std::move(page.changes), std::move(with)));
        }
    });
}

// ---- the floor

void exec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, error ? error : "?");
        std::exit(2);
    }
}

// Owns one prepared statement and finalizes it at the end of its life; copying is ruled out
// because two owners would finalize it twice. The binders return the statement, so binding and
// running chain in one line. Positions to bind count from 1, columns from 0.
class Statement {
public:
    Statement(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
            std::exit(2);
        }
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& text(int at, const std::string& value)
    {
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so a caller may pass a temporary,
        // as most of them do with a text just made.
        sqlite3_bind_text(m_stmt, at, value.data(), int(value.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& integer(int at, std::int64_t value)
    {
        sqlite3_bind_int64(m_stmt, at, value);
        return *this;
    }
    // Does not reset the statement: a caller that wants to bind and step it again calls reset
    // first, as FloorPage::read does.
    bool step() { return sqlite3_step(m_stmt) == SQLITE_ROW; }
    void run()
    {
        // For statements that give no rows. The reset afterwards makes the statement ready to be
        // bound and run again, which lets one insert or update serve a whole loop.
        if (sqlite3_step(m_stmt) != SQLITE_DONE) {
            std::fprintf(stderr, "write failed: %s\n", sqlite3_errmsg(sqlite3_db_handle(m_stmt)));
            std::exit(2);
        }
        sqlite3_reset(m_stmt);
    }
    void reset() { sqlite3_reset(m_stmt); }
    std::string column(int at) const
    {
        return std::string(reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, at)),
                           std::size_t(sqlite3_column_bytes(m_stmt, at)));
    }
    // Points into SQLite's own buffer, which lasts only until the next step or reset, so read
    // copies the bytes before it goes on.
    const char* data(int at) const { return reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, at)); }
    std::size_t bytes(int at) const { return std::size_t(sqlite3_column_bytes(m_stmt, at)); }
    std::int64_t integer(int at) const { return sqlite3_column_int64(m_stmt, at); }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

struct Bare {
    QTemporaryDir dir;
    sqlite3* db = nullptr;
    // Runs before the members are destroyed, so the database is closed when its folder is removed.
    // Statements on it must be finalized by then, which holds for FloorPage as it lives for one
    // page only.
    ~Bare() { sqlite3_close(db); }
};

std::unique_ptr<Bare> bareFixture(int entryPages)
{
    auto b = std::make_unique<Bare>();
    const QByteArray path = b->dir.filePath(u"bare.db"_s).toUtf8();
    sqlite3_open_v2(path.constData(), &b->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The store's page layout and settings, without sealing.
    exec(b->db, "PRAGMA page_size=4096; PRAGMA mmap_size=0; PRAGMA temp_store=MEMORY; "
                "PRAGMA locking_mode=EXCLUSIVE; PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
    // As the store does, each text keeps whether it reads in place, found once when it is written,
    // so that reading it does not check it whole again.
    exec(b->db, "CREATE TABLE http_cache(key TEXT PRIMARY KEY, body TEXT NOT NULL, stored_at TEXT NOT NULL, "
                "in_place INTEGER NOT NULL);"
                "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);");
    // One transaction for the whole fixture; without it each insert would be a transaction of its
    // own.
    exec(b->db, "BEGIN IMMEDIATE");
    {
        Statement put(b->db, "INSERT INTO http_cache(key, body, stored_at, in_place) VALUES(?1, ?2, ?3, ?4)");
        const std::string at = json::toUtf8(kStoredAt.toString(Qt::ISODateWithMs));
        forEachAnswer(entryPages, [&](const QString& key, Json body) {
            const std::string text = body.dump();
            // The mark is worked out from the very text that is stored. It must follow the text at
            // each write, as FloorPage::write does, because read hands it to CacheTextList in
            // place of a check.
            put.text(1, json::toUtf8(key)).text(2, text).text(3, at).integer(4, jsonReadsInPlace(text) ? 1 : 0).run();
        });
    }
    exec(b->db, "COMMIT");
    return b;
}

Answers answersOf(Bare& b)
{
    Answers out;
    Statement all(b.db, "SELECT key, body FROM http_cache ORDER BY key");
    while (all.step())
        out[json::fromUtf8(all.column(0))] = all.column(1);
    return out;
}

// Changes a total only where there is one. A float stays a float, and it is asked first because
// is_number holds for floats too; a total that is not a number, such as a text, stays as it is.
void shiftTotal(Json& body, std::int64_t delta)
{
    if (delta == 0 || !body.is_object())
        return;
    auto total = body.find("total");
    if (total == body.end())
        return;
    if (total->is_number_float())
        *total = total->get<double>() + static_cast<double>(delta);
    else if (total->is_number())
        *total = jsonId(*total).value_or(0) + delta;
}

void shiftTotal(CacheTextList& list, std::int64_t delta)
{
    if (delta == 0)
        return;
    if (std::optional<Json> total = list.member("total")) {
        // Wraps the value in a small object so that the rule for plain JSON serves lists too. The
        // member is taken out as a value of its own, hence the setMember that puts the new one
        // back.
        Json body = Json::object();
        body["total"] = std::move(*total);
        shiftTotal(body, delta);
        list.setMember("total", body["total"]);
    }
}

void overlay(Json& item, const Json& patch)
{
    // Replaces field by field at the top level: a third_party in the patch takes the place of the
    // old one whole, and fields the patch does not name stay as they were.
    for (auto it = patch.begin(); it != patch.end(); ++it)
        item[it.key()] = *it;
}

// One pull page on bare SQLite: the answers of each affected list and record read once,
// the changes laid over them in memory (an index of which lists hold which ids spares the
// scans), the changed answers and the cursor written in one transaction.
class FloorPage {
public:
    explicit FloorPage(sqlite3* db) : m_db(db) {}

    // Lays the changes on in their order, in memory, and writes once at the end. An answer that
    // 200 changes of the page touch is thus read once and written once.
    void apply(const PulledPage& page)
    {
        for (const CacheChange& change : page.changes) {
            QString name = change.resource;
            // Brings "third-parties" and "third_parties" to one spelling before the path segment
            // is looked up.
            name.replace(u'-', u'_');
            const bool removal = change.kind == CacheChange::Kind::Remove;
            const std::optional<std::int64_t> id =
                removal ? std::optional(change.id) : jsonId(json::at(change.record, "id"));
            if (!id)
                continue;
            // The reference points into m_segments and lasts only until another segment is added,
            // so it is fetched anew for each change and not kept.
            Segment& segment = segmentOf(json::toUtf8(segmentOfResource(name)));
            std::vector<Slot*>& records = recordsOf(segment, *id);
            if (removal)
                remove(segment, records, *id);
            else
                upsert(segment, records, *id, change.record);
        }
        write(page.cursor);
    }

private:
    // One cached answer in memory. Either `list` is set, or the text was parsed into `body`.
    // `deleted` wins over `changed` when the page is written, and a slot with neither mark is not
    // written at all.
    struct Slot {
        std::string key;
        Json body;                          // a record's own answer
        std::optional<CacheTextList> list;  // a list, patched in its text
        bool changed = false;
        bool deleted = false;
        QMap<QString, QString> query;
    };
    // The lists of one resource, with indexes over them. `lists` owns the slots; `firstPages` and
    // `holding` point to them, and `records` points to slots that m_records owns. The slots are on
    // the heap, so these pointers hold when m_segments grows and moves its segments.
    struct Segment {
        std::string name;
        std::vector<std::unique_ptr<Slot>> lists;
        std::vector<Slot*> firstPages;                                // lists a new record may join
        std::unordered_map<std::int64_t, std::vector<Slot*>> holding; // id -> lists holding it
        std::unordered_map<std::int64_t, std::vector<Slot*>> records; // id -> its own answers
    };

    std::string base() const { return json::toUtf8(kScope + u"|GET|"_s + dossierPath(QString())); }

    // Every answer whose key begins with prefix: lists read in place, records parsed.
    std::vector<std::unique_ptr<Slot>> read(const std::string& prefix, bool lists)
    {
        // Raising the last character by one gives the first key past the prefix: a prefix ending
        // in "|" stops before "}". The primary key can then find the range without a scan. The
        // closing "|" also keeps the records of id 7 apart from those of id 70.
        std::string end = prefix;
        end.back() = char(end.back() + 1);
        std::vector<std::unique_ptr<Slot>> out;
        m_range.text(1, prefix).text(2, end);
        while (m_range.step()) {
            auto slot = std::make_unique<Slot>();
            slot->key = m_range.column(0);
            // Copied out of the row because the next step reuses its buffer. The text is still
            // needed after the attempt to read it as a list: when that gives nothing, it is parsed
            // below.
            auto text = std::make_unique<std::string>(m_range.data(1), m_range.bytes(1));
            if (lists)
                slot->list = CacheTextList::read(text, m_range.integer(2) != 0);
            if (!slot->list)
                slot->body = parseJson(*text);
            out.push_back(std::move(slot));
        }
        // The statement must be reset before it can be bound for the next prefix.
        m_range.reset();
        return out;
    }

    Segment& segmentOf(const std::string& name)
    {
        // Reads the lists of a resource when its first change comes and finds them here
        // afterwards. A plain search is enough, as the pull pages name three resources.
        for (Segment& s : m_segments)
            if (s.name == name)
                return s;
        Segment& s = m_segments.emplace_back();
        s.name = name;
        s.lists = read(base() + "/" + name + "|", true);
        for (const auto& slot : s.lists) {
            // A list that could not be read in place enters no index, so no change of this page
            // reaches it and it is not written.
            if (!slot->list)
                continue;
            for (const auto& [id, count] : slot->list->ids())
                s.holding[id].push_back(slot.get());
            const QString key = json::fromUtf8(slot->key);
            // A list whose key has a "#" still gets updates and deletions through `holding`, but
            // it never takes in a new record.
            if (!key.contains(u'#')) {
                slot->query = LocalStore::queryOfKey(key);
                const auto page = slot->query.constFind(u"page"_s);
                // A query without a page counts as the first page. New records go to the front of
                // first pages only; later pages keep their items where they are.
                if (page == slot->query.constEnd() || *page == u"1"_s)
                    s.firstPages.push_back(slot.get());
            }
        }
        return s;
    }

    std::vector<Slot*>& recordsOf(Segment& segment, std::int64_t id)
    {
        auto found = segment.records.find(id);
        if (found != segment.records.end())
            return found->second;
        // The entry is made even when no answer is found, so an id without a record of its own is
        // looked up in the database once per page. The slots go to m_records, which write runs
        // through.
        std::vector<Slot*>& slots = segment.records[id];
        for (auto& slot : read(base() + "/" + segment.name + "/" + std::to_string(id) + "|", false)) {
            slots.push_back(slot.get());
            m_records.push_back(std::move(slot));
        }
        return slots;
    }

    void remove(Segment& segment, std::vector<Slot*>& records, std::int64_t id)
    {
        if (auto holders = segment.holding.find(id); holders != segment.holding.end()) {
            for (Slot* slot : holders->second) {
                // The total falls by what really left the list, so it stays right if the list held
                // the id more than once.
                const auto before = slot->list->size();
                slot->list->removeId(id);
                shiftTotal(*slot->list, std::int64_t(slot->list->size()) - std::int64_t(before));
                slot->changed = true;
            }
            // No list holds the id any more. If a later change of the page brings it back, upsert
            // starts from an empty set and treats it as new to every list.
            segment.holding.erase(holders);
        }
        for (Slot* slot : records)
            slot->deleted = true;
        // Cleared so that a later upsert in the same page does not patch a record that is about to
        // be deleted. The empty entry itself stays: without it recordsOf would read the row again,
        // as it is in the table until write runs.
        records.clear();
    }

    // A first page keeps the length the service gave it, as the cache keeps it: the items a
    // new record pushes off its end leave it.
    static void keepPageLength(Segment& segment, Slot& slot)
    {
        std::optional<std::int64_t> perPage;
        // The length asked for in the query comes first, then the per_page of the body. If neither
        // gives at least 1, the list may grow.
        if (const auto asked = slot.query.constFind(u"per_page"_s); asked != slot.query.constEnd())
            perPage = json::parseInteger(*asked);
        if (!perPage || *perPage < 1)
            perPage = jsonId(slot.list->member("per_page").value_or(Json()));
        if (!perPage || *perPage < 1)
            return;
        CacheTextList& list = *slot.list;
        // A page of 100 that took in one record has 101 items and loses its last. The total is not
        // lowered for that: the record left the page but still exists.
        while (std::int64_t(list.size()) > *perPage) {
            const std::optional<std::int64_t> last = list.popBack();
            // An item without an id is in no index, and an id the list still holds in another
            // place must keep its entry.
            if (!last || list.holds(*last))
                continue;
            if (auto held = segment.holding.find(*last); held != segment.holding.end())
                std::erase(held->second, &slot);
        }
    }

    void upsert(Segment& segment, std::vector<Slot*>& records, std::int64_t id, const Json& record)
    {
        // Makes an empty set for an id no list holds yet, so the first pages that take it in can
        // be added to it below. References into an unordered_map outlast insertions, so this one
        // holds through the loops.
        std::vector<Slot*>& holders = segment.holding[id];
        for (Slot* slot : holders) {
            if (Json* item = slot->list->item(id))
                overlay(*item, record);
            slot->changed = true;
        }
        for (Slot* slot : segment.firstPages) {
            // A list that had the id was patched in the loop above; adding the record again would
            // leave it there twice and raise the total.
            if (std::find(holders.begin(), holders.end(), slot) != holders.end())
                continue;
            // The query of the list decides whether it takes the record: a new supplier does not
            // enter the list of customers.
            if (!matchesQuery(record, slot->query, true))
                continue;
            slot->list->insertFront(record, id);
            shiftTotal(*slot->list, 1);
            slot->changed = true;
            // Entered in the index at once, so a later change of the same page finds the record in
            // this list and patches or removes it there.
            holders.push_back(slot);
            keepPageLength(segment, *slot);
        }
        for (Slot* slot : records) {
            // An answer that is not an object has no fields to lay the record over, so it stays as
            // it is.
            if (slot->body.is_object()) {
                overlay(slot->body, record);
                slot->changed = true;
            }
        }
    }

    void write(const QString& cursor)
    {
        // Lists, records and cursor go into one transaction: after a break either the page is
        // there with its cursor or neither is.
        exec(m_db, "BEGIN IMMEDIATE");
        const auto store = [&](Slot& slot) {
            // Deletion is asked first, because a record updated earlier in the page and then
            // deleted has both marks set.
            if (slot.deleted)
                m_delete.text(1, slot.key).run();
            else if (slot.changed && slot.list) {
                // As the cache tells the store: asked of what the patch wrote anew, or whole.
                bool inPlace = false;
                const std::string text = slot.list->text(&inPlace);
                inPlace = inPlace || jsonReadsInPlace(text);
                m_update.text(1, text).integer(2, inPlace ? 1 : 0).text(3, slot.key).run();
            } else if (slot.changed) {
                const std::string text = dumpJson(slot.body);
                m_update.text(1, text).integer(2, jsonReadsInPlace(text) ? 1 : 0).text(3, slot.key).run();
            }
        };
        for (Segment& s : m_segments)
            for (auto& slot : s.lists)
                store(*slot);
        for (auto& slot : m_records)
            store(*slot);
        m_meta.text(1, json::toUtf8(dossierRecordKey())).text(2, dossierRecord(cursor).dump()).run();
        exec(m_db, "COMMIT");
    }

    // Must stay above the statements: members are set up in the order of their declaration, and
    // each statement is prepared with this handle.
    sqlite3* m_db;
    Statement m_range{m_db, "SELECT key, body, in_place FROM http_cache WHERE key >= ?1 AND key < ?2 ORDER BY key"};
    Statement m_update{m_db, "UPDATE http_cache SET body = ?1, in_place = ?2 WHERE key = ?3"};
    Statement m_delete{m_db, "DELETE FROM http_cache WHERE key = ?1"};
    Statement m_meta{m_db, "INSERT OR REPLACE INTO meta(key, value) VALUES(?1, ?2)"};
    std::vector<Segment> m_segments;
    std::vector<std::unique_ptr<Slot>> m_records;
};

double runFloor(Bare& b, const std::vector<std::string>& pages)
{
    return timed([&] {
        for (const std::string& text : pages) {
            const PulledPage page = readPullPage(text);
            // A new object for each page, so nothing read is carried over to the next one, and
            // reading the affected answers again, like preparing the statements, is part of the
            // measured time.
            FloorPage(b.db).apply(page);
        }
    });
}

// ---- checks and printing

// Whether two sets of cached answers are the same byte for byte; tells the first difference.
bool same(const Answers& a, const Answers& b, const char* what)
{
    if (a == b)
        return true;
    std::fprintf(stderr, "cached answers differ (%s): %zu against %zu answers\n", what, a.size(), b.size());
    for (const auto& [key, text] : a) {
        const auto other = b.find(key);
        if (other == b.end()) {
            std::fprintf(stderr, "  only in the first: %s\n", qPrintable(key));
            return false;
        }
        if (other->second != text) {
            std::size_t at = 0;
            while (at < text.size() && at < other->second.size() && text[at] == other->second[at])
                ++at;
            // Shows up to 60 bytes before the first difference and 160 in all: a difference at
            // byte 1,000 prints bytes 940 to 1,099 of both texts.
            const std::size_t from = at > 60 ? at - 60 : 0;
            std::fprintf(stderr, "  %s differs at byte %zu:\n    %s\n    %s\n", qPrintable(key), at,
                         text.substr(from, 160).c_str(), other->second.substr(from, 160).c_str());
            return false;
        }
    }
    // Reached only when every answer of the first is in the second with the same text, so the
    // difference can only be answers the second has on top.
    std::fprintf(stderr, "  the second holds answers the first has not\n");
    return false;
}

std::size_t bytesOf(const Answers& answers)
{
    std::size_t n = 0;
    for (const auto& [key, text] : answers)
        n += text.size();
    return n;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each round shows as it ends, even into a file
    // An argument that atoi reads as 0, or a negative one, becomes 1, so there is always at least
    // one pull page for pages.front() below.
    const int changes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    const int entryPages = argc > 2 ? std::max(1, std::atoi(argv[2])) : 500;
    // Any word other than the four known ones turns all three parts off: the pull pages are made,
    // nothing is measured and the program ends with 0.
    const std::string only = argc > 3 ? argv[3] : "all";
    const bool doOurs = only == "all" || only == "ours";
    const bool doFloor = only == "all" || only == "floor";
    const bool doSingle = only == "all" || only == "single";
    const int pageCount = (changes + kPullPage - 1) / kPullPage;

    std::printf("offline pull: %d changes in %d pull pages over %d cached pages of %d entries, %d third parties, "
                "%d documents and %d single records\n",
                changes, pageCount, entryPages, kPerPage, kThirdParties, kDocuments, kEntryRecords + 2 * kOtherRecords);
    const long rssStart = statusKb("VmRSS:");
    std::vector<std::string> pages;
    std::size_t pageBytes = 0;
    // All pages are made before any timer starts, so making them is not measured. They are kept as
    // text because parsing them is part of the work.
    for (int k = 0; k < pageCount; ++k) {
        pages.push_back(pullPageText(k, changes, entryPages));
        pageBytes += pages.back().size();
    }
    std::printf("pull pages: %.1f MB of JSON held as text (%+ld KB resident)\n", double(pageBytes) / 1e6,
                statusKb("VmRSS:") - rssStart);

    bool ok = true;
    std::optional<double> ours;
    std::optional<double> floor;
    Growth oursGrowth;
    Growth floorGrowth;
    std::size_t cachedBytes = 0;
    // Each round builds its fixtures anew, since a run changes the cached answers and a second one
    // on them would do other work.
    for (int round = 1; round <= 2 && (doOurs || doFloor); ++round) {
        std::optional<Answers> oursAnswers;
        std::optional<Answers> floorAnswers;
        if (doOurs) {
            auto sealed = sealedFixture(entryPages);
            if (round == 1)
                cachedBytes = bytesOf(answersOf(*sealed->store));
            double seconds = 0;
            const Growth g = measureGrowth([&] { seconds = runOurs(*sealed, pages); });
            ours = std::min(ours.value_or(seconds), seconds);
            // The time is the better of the two rounds, the memory that of the first round alone.
            if (round == 1)
                oursGrowth = g;
            oursAnswers = answersOf(*sealed->store);
            std::printf("round %d: ours  %8.3f s\n", round, seconds);
        }
        if (doFloor) {
            auto bare = bareFixture(entryPages);
            double seconds = 0;
            const Growth g = measureGrowth([&] { seconds = runFloor(*bare, pages); });
            floor = std::min(floor.value_or(seconds), seconds);
            if (round == 1)
                floorGrowth = g;
            floorAnswers = answersOf(*bare);
            std::printf("round %d: floor %8.3f s\n", round, seconds);
        }
        // Needs both paths, so a run of ours or of the floor alone compares nothing. Only the
        // cached answers are compared; the record with the cursor is not among them.
        if (oursAnswers && floorAnswers) {
            const bool equal = same(*oursAnswers, *floorAnswers, "ours against the floor");
            ok = ok && equal;
            std::printf("round %d: %zu cached answers, %.1f MB, %s between ours and the floor\n", round,
                        oursAnswers->size(), double(bytesOf(*oursAnswers)) / 1e6, equal ? "identical" : "DIFFERENT");
        }
    }

    std::optional<double> single;
    std::optional<double> oursFirst;
    int singleCount = 0;
    if (doSingle) {
        PulledPage first = readPullPage(pages.front());
        // Cuts the first pull page to 100 changes; a run of 40 changes in all keeps its 40, and
        // singleCount carries the real number into the averages.
        first.changes.resize(std::min<std::size_t>(first.changes.size(), 100));
        singleCount = int(first.changes.size());
        auto batched = sealedFixture(entryPages);
        auto oneByOne = sealedFixture(entryPages);
        {
            OfflineCache cache(batched->store, kvtest::offlineContracts(), [] { return kScope; });
            oursFirst = timed([&] {
                StoreBatch with;
                with.metaWrites.emplace_back(dossierRecordKey(), dossierRecord(first.cursor));
                // The changes are copied here, not moved, because the loop over single changes
                // needs them again.
                drive(cache.commitChanges(DossierToken{kDossier}, first.changes, std::move(with)));
            });
        }
        {
            OfflineCache cache(oneByOne->store, kvtest::offlineContracts(), [] { return kScope; });
            single = timed([&] {
                for (const CacheChange& change : first.changes) {
                    if (change.kind == CacheChange::Kind::Remove)
                        drive(cache.removeItem(DossierToken{kDossier}, change.resource, change.id));
                    else
                        drive(cache.upsert(DossierToken{kDossier}, change.resource, change.record));
                }
                oneByOne->store->writeMeta(dossierRecordKey(), dossierRecord(first.cursor));
            });
        }
        const bool equal =
            same(answersOf(*batched->store), answersOf(*oneByOne->store), "ours against one change at a time");
        ok = ok && equal;
        std::printf("first %d changes: ours %.3f s, one at a time %.3f s, %s\n", singleCount, *oursFirst, *single,
                    equal ? "identical" : "DIFFERENT");
    }

    std::printf("\n%-34s %12s %14s\n", "", "seconds", "ms per change");
    if (ours)
        std::printf("%-34s %12.3f %14.4f\n", "ours (commitChanges per page)", *ours, *ours * 1e3 / changes);
    if (floor)
        std::printf("%-34s %12.3f %14.4f\n", "floor (bare SQLite, id index)", *floor, *floor * 1e3 / changes);
    if (single)
        std::printf("%-34s %12.3f %14.4f\n", "one change at a time (first 100)", *single, *single * 1e3 / singleCount);
    if (ours && floor)
        std::printf("ours/floor:                 %7.2f   (goal <= 1.10)\n", *ours / *floor);
    // The two times cover different numbers of changes, so each is divided by its own: 5 s for 100
    // changes against 10 s for 100,000 gives 0.05 / 0.0001 = 500.
    if (single && ours)
        std::printf("one at a time/ours per change: %7.1f   (goal >= 10)\n",
                    (*single / singleCount) / (*ours / changes));
    // This ratio sets both paths against each other on the very same changes, where ours can share
    // its reads and writes among 100 changes instead of a full page of 500.
    if (single && oursFirst)
        std::printf("  (on the same first %d changes alone: %.1f)\n", singleCount, *single / *oursFirst);
    std::printf("cached answers before the pull: %.1f MB of JSON\n", double(cachedBytes) / 1e6);
    if (ours)
        std::printf("resident while applying, ours:  %ld MB before, peak %ld MB, growth %ld MB\n",
                    oursGrowth.before / 1024, oursGrowth.peak / 1024, oursGrowth.grown() / 1024);
    if (floor)
        std::printf("resident while applying, floor: %ld MB before, peak %ld MB, growth %ld MB\n",
                    floorGrowth.before / 1024, floorGrowth.peak / 1024, floorGrowth.grown() / 1024);
    std::printf("peak resident of the process (ru_maxrss): %ld MB\n", maxRssKb() / 1024);
    std::printf("cached answers %s\n", ok ? "identical on every path" : "DIFFER: see above");
    // Only differing answers make the program fail; a missed goal can be seen in the printed
    // ratios alone.
    return ok ? 0 : 1;
}
