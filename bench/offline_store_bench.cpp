// What sealing and the store's own machinery cost, in one run: the store on sealed pages and
// files, the same store unsealed, and bare SQLite with the same statements and bytes (files
// written, synced and renamed by hand). Phases: cache entries of 2, 20 and 100 KB written,
// read warm and cold (a new connection) as trees and as texts taken to their records the way
// the offline hook's answers are ("text"), prefix scans, durable enqueues, 1 MiB files.
// Each store (plain, then sealed) runs twice, and each of its read phases takes a number of
// passes (a cold pass on a connection of its own), each followed by a pass of the same read of
// bare SQLite, whose one database is written once and read beside every store. The best pass
// of a phase counts, bare SQLite's included: so a busy moment of the machine slows both sides
// of a ratio, where a store and bare SQLite read a minute apart, once or twice each, moved the
// ratio by a tenth from run to run. The sealed store's passes are also set against the bare
// pass beside each, pair by pair: the median of those ratios, with their range, tells a busy
// moment that took one side's best from a real difference. Prints each phase's time, the
// ratios and each side's file bytes; goals: sealed/plain at most 1.15 per phase, the store
// against bare SQLite (JSON coding timed apart) at most 1.5 on writes and warm reads.
//
//   bench_offline_store_bench [entries per size, default 10000] [--benchmark_filter=<regex>]
//                             [--benchmark_repetitions=<passes of each read per round, default 5>]
//
// The filter keeps the phases whose names it finds (std::regex_search): "text" for the cached
// reads as the offline hook makes them. The writes run all the same, since every read needs
// them, but are shown only when they match.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "offline/local_store.h"
#include "offline/offline_cache.h"
#include "offline/offline_interceptor.h"
#include "offline/sealing.h"
#include "services/record_answers.h"
#include "support/store_driver.h"
#include "util/json_list_text.h"
#include "util/json_reference_reader.h"
#include "util/json_text.h"
#include "util/json_view.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

using kvbench::drive;
using kvbench::FixedSecrets;

// A list answer of about `bytes` bytes of JSON.
Json bodyOf(int bytes)
{
    Json data = Json::array();
    int size = 0;
    for (int i = 0; size < bytes; ++i) {
        Json row = Json::object();
        row["id"] = i + 1;
        row["label"] = "Facture d'achat " + std::to_string(1000 + i);
        row["amount"] = "1234.56";
        row["party"] = Json{{"id", 40 + i}, {"name", "Boulangerie Martin SPRL"}};
        row["status"] = "open";
        size += int(row.dump().size()) + 1;
        data.push_back(std::move(row));
    }
    Json page = Json::object();
    page["data"] = std::move(data);
    page["total"] = 1000;
    page["current_page"] = 1;
    return page;
}

QString keyOf(int size, int i)
{
    return LocalStore::cacheKey(u"7"_s, u"/companies/D%1/entries"_s.arg(i % 100),
                                {{u"page"_s, QString::number(i / 100 + 1)}, {u"size"_s, QString::number(size)}});
}

// The phases the run times; all without a filter.
std::optional<std::regex> phaseFilter;
// Passes of each read phase per round, the best one counting; each cold pass opens a new
// connection (a second read on one would find the first one's pages).
int repetitions = 5;
bool wanted(const std::string& phase) { return !phaseFilter || std::regex_search(phase, *phaseFilter); }

const std::vector<int> kSizes = {2 * 1024, 20 * 1024, 100 * 1024};
constexpr int kEnqueues = 1000;
constexpr int kFiles = 100;
constexpr int kFileBytes = 1 << 20;
constexpr int kScans = 100;

using Times = std::map<std::string, double>; // phase -> seconds

double timed(const std::function<void()>& work)
{
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e9;
}

// The reader walks the page's list as a records' reader does, each item's id read.
constexpr auto sumOfIds = [](const auto& root) {
    std::int64_t ids = 0;
    const auto list = json::listOrNone(root, "data");
    if (list)
        for (const auto& item : *list)
            ids += json::int_(json::at(item, "id"));
    return ids;
};

// A body read from the store as the program takes it to its records: the offline hook makes
// the answer's body of it (OfflineInterceptor::cachedBody, which the store's mark spares the
// walk that asks whether it reads in place), and the records' reader reads that answer
// (answers::readBody). Every parse the text gets on that way is timed.
bool readAsAnswer(CacheText&& entry)
{
    CacheTextHit hit{std::move(entry.body), entry.storedAt, entry.readsInPlace};
    std::optional<HttpBody> body = OfflineInterceptor::cachedBody(hit);
    if (!body)
        return false;
    HttpResponse answer;
    answer.status = 200;
    answer.body = std::move(*body);
    return answers::readBody(answer, sumOfIds) > 0;
}

// What coding the bodies costs, timed apart: the store codes JSON on its thread, bare SQLite
// is handed finished text and gives text back. Writing is timed with dumpJson and reading with
// parseJson, as the store codes, and reading also with nlohmann's own parser, which it replaced.
struct JsonCost {
    std::map<std::string, double> dump; // per write phase
    double parse = 0;                   // every entry once, as one read pass does
    double parseNlohmann = 0;
    double inPlace = 0; // the same read in place, as the cache patches and searches its lists
    // The same taken to its records as the offline hook's answers are (readAsAnswer), from the
    // text as the store hands it back; the copy each reading takes of it is timed with it, a
    // small part beside the parse.
    double records = 0;
};

JsonCost measureJson(int entries)
{
    JsonCost cost;
    for (int size : kSizes) {
        const Json body = bodyOf(size);
        std::string text;
        const std::string write = "write " + std::to_string(size / 1024) + " KB";
        // The benchmark keeps its one body, so each write hands the store a copy of it.
        const double dump = timed([&] {
            for (int i = 0; i < (wanted(write) ? entries : 1); ++i) {
                Json copy = body;
                text = dumpJson(copy);
            }
        });
        if (wanted(write))
            cost.dump[write] = dump;
        const bool trees = wanted("read warm") || wanted("read cold");
        if (!trees && !wanted("text warm") && !wanted("text cold"))
            continue;
        // The trees' coding only for the reads as trees: nlohmann's parser alone takes longer
        // than every cached read in place, and would fill a profile of those.
        if (trees) {
            cost.parse += timed([&] {
                for (int i = 0; i < entries; ++i)
                    (void)parseJson(text);
            });
            cost.parseNlohmann += timed([&] {
                for (int i = 0; i < entries; ++i)
                    (void)parseJsonReference(text);
            });
            cost.inPlace += timed([&] {
                for (int i = 0; i < entries; ++i)
                    if (!readJsonList(text))
                        std::abort();
            });
        }
        const bool readsInPlace = jsonReadsInPlace(text);
        cost.records += timed([&] {
            for (int i = 0; i < entries; ++i)
                if (!readAsAnswer(CacheText{paddedJsonText(text), {}, {}, readsInPlace}))
                    std::abort();
        });
    }
    return cost;
}

// What the read phases' passes keep: the better time of each.
void keepBetter(Times& times, const std::string& name, double seconds)
{
    times[name] = times.count(name) ? std::min(times[name], seconds) : seconds;
}

// The bytes of the files in `folder` itself, what a cached read goes through: the database
// and its log (the stored files lie in a folder of their own).
qint64 bytesIn(const QString& folder)
{
    qint64 bytes = 0;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files))
        bytes += info.size();
    return bytes;
}

// Each side's files, their logs written back (a store's the larger of its two rounds').
std::map<std::string, qint64> fileBytes;

// The sealed store's read passes against the bare pass beside each, by phase: the ratio of a
// pass and the one beside it, taken under the same moment of the machine.
std::map<std::string, std::vector<double>> pairedRatios;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void exec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, error ? error : "?");
        std::exit(1);
    }
}

sqlite3* openBare(const QString& path)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The store's own settings, its page cache's bound included.
    exec(db, "PRAGMA page_size=4096; PRAGMA mmap_size=0; PRAGMA temp_store=MEMORY; "
             "PRAGMA locking_mode=EXCLUSIVE; PRAGMA journal_mode=WAL; PRAGMA cache_size=-32768;");
    exec(db, "CREATE TABLE IF NOT EXISTS http_cache(key TEXT PRIMARY KEY, value TEXT NOT NULL, len INTEGER NOT NULL);"
             "CREATE TABLE IF NOT EXISTS outbox(key TEXT PRIMARY KEY, value TEXT NOT NULL, len INTEGER NOT NULL);"
             "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);");
    return db;
}

bool writeWhole(const QString& path, const QByteArray& bytes)
{
    const QByteArray temp = (path + u".tmp"_s).toLocal8Bit();
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size() && ::fsync(fd) == 0;
    ::close(fd);
    return ok && ::rename(temp.constData(), path.toLocal8Bit().constData()) == 0;
}

// Bare SQLite with the store's statements and bytes, written once and then read beside the
// stores: each pass of a store's read is followed by a pass of the same read here, so that a
// moment of a busy machine slows both sides of a ratio rather than one.
class Bare {
public:
    explicit Bare(int entries) : m_entries(entries), m_path(m_dir.filePath(u"bare.db"_s))
    {
        m_db = openBare(m_path);
        writeAndTime();
    }
    ~Bare() { sqlite3_close(m_db); }
    Bare(const Bare&) = delete;
    Bare& operator=(const Bare&) = delete;

    // One pass of the read whose store side is `phase` ("read warm", "text cold"...), a cold
    // one on a new connection; its time.
    double readBeside(const std::string& phase)
    {
        const bool cold = phase.ends_with("cold");
        if (cold) {
            sqlite3_close(m_db);
            m_db = openBare(m_path);
        }
        return readAll(cold ? "read cold" : "read warm");
    }

    const Times& times() const { return m_times; }

private:
    double readAll(const char* name)
    {
        sqlite3_stmt* get = nullptr;
        sqlite3_prepare_v2(m_db, "SELECT value FROM http_cache WHERE key = ?", -1, &get, nullptr);
        const double seconds = timed([&] {
            for (int size : kSizes)
                for (int i = 0; i < m_entries; ++i) {
                    const QByteArray key = keyOf(size, i).toUtf8();
                    sqlite3_bind_text(get, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
                    if (sqlite3_step(get) != SQLITE_ROW)
                        std::abort();
                    std::string value(reinterpret_cast<const char*>(sqlite3_column_text(get, 0)),
                                      size_t(sqlite3_column_bytes(get, 0)));
                    sqlite3_reset(get);
                }
        });
        keepBetter(m_times, name, seconds);
        sqlite3_finalize(get);
        return seconds;
    }

    // The writes and the phases that are not reads, as the stores run them.
    void writeAndTime()
    {
        sqlite3* db = m_db;
        const int entries = m_entries;
        Times& times = m_times;
        QTemporaryDir& dir = m_dir;
        sqlite3_stmt* put = nullptr;
        sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO http_cache(key, value, len) VALUES(?, ?, ?)", -1, &put, nullptr);
        exec(db, "PRAGMA synchronous=NORMAL");
        for (int size : kSizes) {
            const std::string text = bodyOf(size).dump(); // coded once: JSON is timed apart
            times["write " + std::to_string(size / 1024) + " KB"] = timed([&] {
                for (int i = 0; i < entries; ++i) {
                    const QByteArray key = keyOf(size, i).toUtf8();
                    sqlite3_bind_text(put, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
                    sqlite3_bind_text(put, 2, text.data(), int(text.size()), SQLITE_STATIC);
                    sqlite3_bind_int64(put, 3, qint64(text.size()));
                    sqlite3_step(put);
                    sqlite3_reset(put);
                }
            });
        }
        sqlite3_finalize(put);
        // Its log written back, as a store's is by the time it closes.
        exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
        fileBytes["bare"] = bytesIn(dir.path());
        const auto phase = [&](const char* name, const std::function<void()>& work) {
            if (wanted(name))
                times[name] = timed(work);
        };
        phase("prefix scans", [&] {
            sqlite3_stmt* scan = nullptr;
            sqlite3_prepare_v2(db, "SELECT key FROM http_cache WHERE key >= ? AND key < ? ORDER BY key", -1, &scan,
                               nullptr);
            for (int i = 0; i < kScans; ++i) {
                const QByteArray from = u"7|GET|/companies/D%1/"_s.arg(i % 100).toUtf8();
                QByteArray to = from;
                to[to.size() - 1] = char(to.back() + 1);
                sqlite3_bind_text(scan, 1, from.constData(), int(from.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(scan, 2, to.constData(), int(to.size()), SQLITE_TRANSIENT);
                while (sqlite3_step(scan) == SQLITE_ROW) {
                }
                sqlite3_reset(scan);
            }
            sqlite3_finalize(scan);
        });
        exec(db, "PRAGMA synchronous=FULL");
        phase("durable enqueues", [&] {
            sqlite3_stmt* meta = nullptr;
            sqlite3_stmt* row = nullptr;
            sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO meta(key, value) VALUES('outbox_sequence', ?)", -1, &meta,
                               nullptr);
            sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO outbox(key, value, len) VALUES(?, ?, ?)", -1, &row, nullptr);
            for (int i = 1; i <= kEnqueues; ++i) {
                exec(db, "BEGIN IMMEDIATE");
                const std::string n = std::to_string(i);
                sqlite3_bind_text(meta, 1, n.data(), int(n.size()), SQLITE_TRANSIENT);
                sqlite3_step(meta);
                sqlite3_reset(meta);
                const QByteArray key = u"%1"_s.arg(i, 12, 10, QLatin1Char('0')).toUtf8();
                const std::string value = Json{{"client_mutation_id", n}, {"data", {{"name", "x"}}}}.dump();
                sqlite3_bind_text(row, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(row, 2, value.data(), int(value.size()), SQLITE_TRANSIENT);
                sqlite3_bind_int64(row, 3, qint64(value.size()));
                sqlite3_step(row);
                sqlite3_reset(row);
                exec(db, "COMMIT");
            }
            sqlite3_finalize(meta);
            sqlite3_finalize(row);
        });
        if (wanted("files write") || wanted("files read")) {
            QDir(dir.path()).mkdir(u"files"_s);
            const QByteArray file(kFileBytes, 'f');
            times["files write"] = timed([&] {
                for (int i = 0; i < kFiles; ++i)
                    writeWhole(dir.filePath(u"files/%1"_s.arg(i)), file);
            });
            phase("files read", [&] {
                for (int i = 0; i < kFiles; ++i) {
                    QFile f(dir.filePath(u"files/%1"_s.arg(i)));
                    if (!f.open(QIODevice::ReadOnly) || f.readAll().size() != kFileBytes)
                        std::abort();
                }
            });
        }
    }

    int m_entries;
    QTemporaryDir m_dir;
    QString m_path;
    sqlite3* m_db = nullptr;
    Times m_times;
};

// `bare` reads beside each of the store's read passes.
Times runStore(bool plain, int entries, Bare& bare)
{
    Times times;
    QTemporaryDir dir;
    FixedSecrets secrets;
    LocalStoreOptions options;
    options.folder = dir.filePath(u"kestravon_offline"_s);
    options.secrets = &secrets;
    options.plain = plain;
    auto store = drive(LocalStore::bootstrap(options));
    if (!store->available()) {
        std::fprintf(stderr, "the store did not open\n");
        std::exit(1);
    }
    for (int size : kSizes) {
        const Json body = bodyOf(size);
        const std::string write = "write " + std::to_string(size / 1024) + " KB";
        const double seconds = timed([&] {
            for (int i = 0; i < entries; ++i)
                drive(store->writeCache(keyOf(size, i), body));
            drive(store->flush());
        });
        if (wanted(write))
            times[write] = seconds;
    }
    auto readAll = [&](const char* name) {
        if (!wanted(name))
            return;
        const double seconds = timed([&] {
            for (int size : kSizes)
                for (int i = 0; i < entries; ++i)
                    if (!drive(store->readCache(keyOf(size, i))))
                        std::abort();
        });
        keepBetter(times, name, seconds);
        const double beside = bare.readBeside(name);
        if (!plain)
            pairedRatios[name].push_back(seconds / beside);
    };
    auto readTexts = [&](const char* name) {
        if (!wanted(name))
            return;
        const double seconds = timed([&] {
            for (int size : kSizes)
                for (int i = 0; i < entries; ++i) {
                    std::optional<CacheText> entry = drive(store->readCacheText(keyOf(size, i)));
                    if (!entry || !readAsAnswer(std::move(*entry)))
                        std::abort();
                }
        });
        keepBetter(times, name, seconds);
        const double beside = bare.readBeside(name);
        if (!plain)
            pairedRatios[name].push_back(seconds / beside);
    };
    for (int pass = 0; pass < repetitions; ++pass) {
        readAll("read warm");
        readTexts("text warm");
    }
    // The phase named `phase`, when the filter keeps it.
    const auto phase = [](Times& into, const char* name, const std::function<void()>& work) {
        if (wanted(name))
            into[name] = timed(work);
    };
    phase(times, "prefix scans", [&] {
        for (int i = 0; i < kScans; ++i)
            (void)drive(store->cacheKeys(u"7|GET|/companies/D%1/"_s.arg(i % 100)));
    });
    phase(times, "durable enqueues", [&] {
        for (int i = 1; i <= kEnqueues; ++i) {
            StoreBatch batch;
            batch.metaWrites.emplace_back(u"outbox_sequence"_s, Json(i));
            batch.outboxPuts.emplace_back(u"%1"_s.arg(i, 12, 10, QLatin1Char('0')),
                                          Json{{"client_mutation_id", std::to_string(i)}, {"data", {{"name", "x"}}}});
            drive(store->commit(std::move(batch)));
        }
    });
    if (wanted("files write") || wanted("files read")) { // the reads read what was written
        const QByteArray file(kFileBytes, 'f');
        times["files write"] = timed([&] {
            for (int i = 0; i < kFiles; ++i)
                drive(store->writeFile(u"preview|https://files/doc-%1.pdf"_s.arg(i), file));
            drive(store->flush());
        });
        phase(times, "files read", [&] {
            for (int i = 0; i < kFiles; ++i)
                if (!drive(store->readFile(u"preview|https://files/doc-%1.pdf"_s.arg(i))))
                    std::abort();
        });
    }
    // One cold read per connection: a second one would find the first one's pages.
    const auto cold = [&](const char* name, const auto& read) {
        for (int pass = 0; pass < repetitions && wanted(name); ++pass) {
            store.reset();
            store = drive(LocalStore::bootstrap(options));
            read(name);
        }
    };
    cold("read cold", readAll);
    cold("text cold", readTexts);
    store.reset(); // closed, its log written back
    qint64& bytes = fileBytes[plain ? "plain" : "sealed"];
    bytes = std::max(bytes, bytesIn(options.folder));
    return times;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int entries = 10000;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        constexpr std::string_view filter = "--benchmark_filter=";
        constexpr std::string_view passes = "--benchmark_repetitions=";
        if (arg.rfind(filter, 0) == 0)
            phaseFilter.emplace(arg.substr(filter.size()));
        else if (arg.rfind(passes, 0) == 0)
            repetitions = std::max(1, std::atoi(arg.c_str() + passes.size()));
        else
            entries = std::atoi(arg.c_str());
    }
    std::printf("offline store: %d cache entries per size, %d enqueues, %d files of 1 MiB\n", entries, kEnqueues,
                kFiles);
    const JsonCost json = measureJson(entries);
    // Two rounds, unsealed, sealed and bare in turn, keeping each phase's better time: the
    // first store of a run also pays for the process's heap growing, which is not what sealing
    // costs, and a machine busy for a while slows every side alike rather than one.
    const auto better = [](Times a, const Times& b) {
        for (const auto& [phase, seconds] : b)
            keepBetter(a, phase, seconds);
        return a;
    };
    Bare beside(entries);
    Times plain;
    Times sealed;
    for (int round = 0; round < 2; ++round) {
        plain = better(plain, runStore(true, entries, beside));
        sealed = better(sealed, runStore(false, entries, beside));
    }
    const Times& bare = beside.times();

    std::printf("%-18s %10s %10s %10s %10s %13s %12s\n", "phase", "sealed s", "plain s", "bare s", "json s",
                "sealed/plain", "store/bare");
    for (const auto& [phase, seconds] : sealed) {
        if (!wanted(phase))
            continue;
        const double p = plain.at(phase);
        // The text read's bare side is the same read: bare SQLite hands back text anyway.
        const bool text = phase.rfind("text ", 0) == 0;
        const double b = bare.at(text ? "read " + phase.substr(5) : phase);
        double coding = 0;
        if (json.dump.count(phase))
            coding = json.dump.at(phase);
        else if (phase.rfind("read ", 0) == 0)
            coding = json.parse;
        else if (text)
            coding = json.records;
        std::printf("%-18s %10.3f %10.3f %10.3f %10.3f %13.2f %12.2f\n", phase.c_str(), seconds, p, b, coding,
                    seconds / p, (seconds - coding) / b);
    }
    std::printf("goals: sealed/plain <= 1.15 per phase; store/bare <= 1.50 on writes and warm reads\n");
    std::printf("files: sealed %.1f MB, plain %.1f MB, bare %.1f MB; the best of %d passes of each store's reads, "
                "of %d of bare SQLite's (one beside each)\n",
                double(fileBytes["sealed"]) / 1e6, double(fileBytes["plain"]) / 1e6, double(fileBytes["bare"]) / 1e6,
                2 * repetitions, 4 * repetitions);
    // Cached reads whole, JSON included, against bare SQLite handing back the stored text: as
    // the offline hook's answers are read (its body of the text, read by the records' reader),
    // and as a tree.
    for (const char* warmth : {"warm", "cold"}) {
        const std::string read = std::string("read ") + warmth;
        const std::string text = std::string("text ") + warmth;
        if (!sealed.count(text) || !sealed.count(read)) {
            if (sealed.count(text))
                std::printf("%s, sealed store to its records / bare SQLite's text: %.3f s / %.3f s = "
                            "%.2f (goal <= 3)\n",
                            read.c_str(), sealed.at(text), bare.at(read), sealed.at(text) / bare.at(read));
            continue;
        }
        std::printf("%s, sealed store to its records / bare SQLite's text: %.3f s / %.3f s = %.2f (goal "
                    "<= 3); as a tree: %.3f s, %.2f\n",
                    read.c_str(), sealed.at(text), bare.at(read), sealed.at(text) / bare.at(read), sealed.at(read),
                    sealed.at(read) / bare.at(read));
    }
    for (const auto& [phase, ratios] : pairedRatios)
        std::printf("%s, each sealed pass / the bare pass beside it: median %.2f, %.2f to %.2f over %zu pairs\n",
                    phase.c_str(), median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                    *std::max_element(ratios.begin(), ratios.end()), ratios.size());
    if (json.records == 0)
        return 0;
    if (json.parse > 0)
        std::printf("reading every entry once: parseJson %.3f s, nlohmann %.3f s (%.2f times)\n", json.parse,
                    json.parseNlohmann, json.parseNlohmann / json.parse);
    std::printf("reading every entry's items as the offline hook's answer: %.3f s, %.2f times bare SQLite's warm "
                "read\n",
                json.records, json.records / bare.at("read warm"));
    if (json.inPlace > 0)
        std::printf("reading every entry's list in place (readJsonList): %.3f s, %.2f times bare SQLite's warm read\n",
                    json.inPlace, json.inPlace / bare.at("read warm"));
    return 0;
}
