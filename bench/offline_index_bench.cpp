// What sealing costs the panel's offline index, in one run: one seeded corpus through the
// index on plain SQLite and through its sealed file system. Phases: a bulk load in pages of
// 300, an optimize, a run that rewrites every row, 1,000 prefix queries warm and on a new
// connection (cold, reported), reads of a 1 MiB document. Prints each phase's times and the
// ratio; goal: sealed/plain at most 1.15 on the whole workload. Then the 95th percentile of a
// query's time at ten times the rows (ten times the dossiers) against the base; goal: at most 3.
//
//   bench_offline_index_bench [rows of the corpus, default 50000]
#include "panel_index/index_engine.h"
#include "panel_index/index_text.h"

#include "offline/sealing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <random>

using namespace kv;
using namespace kv::panel_index;
using namespace Qt::StringLiterals;

namespace {

// Row counts become whole dossiers by integer division: 50,000 rows make 10 dossiers, and each
// dossier gets 5,000 documents whatever the size of the corpus.
constexpr int kRowsPerDossier = 5000;
constexpr int kPage = 300;
const char* const kWords[] = {"facture",   "livraison",   "entretien",   "abonnement", "réparation",  "honoraires",
                              "matériel",  "location",    "fournitures", "véhicule",   "téléphonie",  "toiture",
                              "brasserie", "boulangerie", "garage",      "imprimerie", "électricité", "bureau"};
const char* const kParties[] = {"Brasserie Dupont", "Garage Lambert", "Boulangerie Vanderelst", "Proximus",
                                "Atelier Moreau",   "Café Belle-Vue", "Imprimerie Delvaux",     "Bureau Dewilde"};

// Drawn at random once per run and handed to both workloads and the latency part. An engine opened
// later on the same folder must get these same keys, as the cold one in runWorkload does, to read
// what the first one sealed.
SharedKeys benchKeys()
{
    auto keys = std::make_shared<DerivedKeys>();
    keys->pages = sealing::randomBytes(32);
    keys->files = sealing::randomBytes(32);
    return keys;
}

// Pads to four digits, so 7 becomes "dos-0007". serviceOf reads the number back with mid(4), so
// the prefix must stay four characters long.
QString dossierName(int d) { return u"dos-%1"_s.arg(d, 4, 10, QChar(u'0')); }

// The service for `dossiers` dossiers of kRowsPerDossier documents; `round` changes every
// subject, so a second run rewrites every row.
IndexNetwork serviceOf(int round, const QByteArray& document)
{
    IndexNetwork network;
    network.fetchPage = [round](const DossierToken& token, const QString& kind, qint64 after) -> std::optional<Json> {
        const QString& dossier = token.text();
        Json items = Json::array();
        if (kind == u"documents"_s) {
            // Gives each dossier its own range of numbers: row 12 of dos-0003 is n = 3 * 5000 + 12
            // = 15012. Number, party, date and amount follow from n alone, the subject from n and
            // `round`, so the corpus comes out the same at every call.
            const int base = dossier.mid(4).toInt() * kRowsPerDossier;
            for (qint64 i = after; i < after + kPage && i < kRowsPerDossier; ++i) {
                const int n = base + int(i);
                std::string subject;
                // With 18 words, the subject of row 0 starts with word 0 in round 0 and with word
                // 1 in round 1. Adding `round` moves each of the six words one place on, so no
                // subject stays as it was.
                for (int w = 0; w < 6; ++w)
                    subject += std::string(kWords[(n * 7 + w * 13 + round) % std::size(kWords)]) + " ";
                Json item = {{"id", i},
                             {"kind", "purchase"},
                             {"number", "F2024/" + std::to_string(n)},
                             {"party", kParties[n % std::size(kParties)]},
                             {"date", "2024-" + std::to_string(10 + n % 3) + "-" + std::to_string(10 + n % 18)},
                             {"amount", double(n % 100000) / 100.0},
                             {"subject", subject}};
                // Only the first row of a dossier names a file, so a dossier has one document to
                // download at most.
                if (i == 0)
                    item["file_url"] = "https://files.example/" + std::to_string(n);
                items.push_back(item);
            }
        }
        Json page = {{"items", items}};
        // 5,000 rows in pages of 300 take 17 pages: the one starting at 4500 still names 4800 as
        // the next, the one starting at 4800 holds 200 rows and names none. Any other kind gets
        // one empty page.
        if (kind == u"documents"_s && after + kPage < kRowsPerDossier)
            page["next"] = after + kPage;
        return page;
    };
    network.download = [document](const QUrl&, qint64) { return std::optional<QByteArray>(document); };
    network.cancelled = [] { return false; };
    network.clearCancelled = [] {};
    return network;
}

QStringList dossiers(int count)
{
    QStringList out;
    for (int d = 0; d < count; ++d)
        out << dossierName(d);
    return out;
}

// Each query is the first 3 to 5 letters of a word and the first 4 of a party, such as "fact
// Gara". The caller fixes the seed, so plain and sealed, or the small and the large corpus, are
// asked the same things.
QStringList queries(int count, unsigned seed)
{
    std::mt19937 random(seed);
    QStringList out;
    for (int i = 0; i < count; ++i) {
        const QString word = QString::fromUtf8(kWords[random() % std::size(kWords)]);
        out << word.left(3 + int(random() % 3)) + u' '
                   + QString::fromUtf8(kParties[random() % std::size(kParties)]).left(4);
    }
    return out;
}

double seconds(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

struct Phases {
    double load = 0, optimize = 0, resync = 0, warm = 0, cold = 0, read = 0;
    double whole() const { return load + optimize + resync + warm + read; }
};

// The order of the phases matters: the second sync has rows to rewrite only because the first
// loaded them, and the queries and reads run on what both left behind.
Phases runWorkload(bool plain, int rows, const SharedKeys& keys)
{
    // Declared before the engines, so the folder is removed only after they are gone.
    QTemporaryDir dir;
    const QString folder = dir.path() + u"/panel-index"_s;
    const QByteArray document(1 << 20, 'd');
    const int count = std::max(1, rows / kRowsPerDossier);
    // freeBytes answers 1 TiB (2 to the 40th bytes) whatever the disk has, so the real free space
    // of the machine plays no part.
    const IndexEngineOptions options{
        .folder = folder, .freeBytes = [](const QString&) { return qint64(1) << 40; }, .plain = plain};
    Phases phases;
    const QStringList asked = queries(1000, 7);
    {
        // The block ends this engine before the cold one below opens the same folder.
        IndexEngine engine(options);
        // One document per dossier is downloaded with the load.
        phases.load = seconds([&] { engine.sync(keys, 7, dossiers(count), 1, serviceOf(0, document)); });
        phases.optimize = seconds([&] {
            sqlite3_exec(engine.connectionForTesting(), "INSERT INTO fts(fts) VALUES('optimize')", nullptr, nullptr,
                         nullptr);
        });
        phases.resync = seconds([&] { engine.sync(keys, 7, dossiers(count), 0, serviceOf(1, document)); });
        phases.warm = seconds([&] {
            for (const QString& query : asked)
                engine.search(keys, query, DossierToken{dossierName(0)});
        });
        phases.read = seconds([&] {
            for (int i = 0; i < 20; ++i)
                if (!engine.readFile(keys, 1))
                    std::fprintf(stderr, "the document did not read back\n");
        });
    }
    IndexEngine cold(options);
    phases.cold = seconds([&] {
        for (const QString& query : asked)
            cold.search(keys, query, DossierToken{dossierName(0)});
    });
    return phases;
}

// The hits of the one statement that ranks and excerpts together, as (remote id, excerpt).
QList<std::pair<qint64, QString>> referenceHits(sqlite3* db, const QString& query, const QString& dossier)
{
    QList<std::pair<qint64, QString>> out;
    sqlite3_stmt* statement = nullptr;
    // bm25 gives smaller values to better matches, so ascending order puts the best first, and the
    // newer date comes first among equals. The excerpt is taken from column 3, counted from 0,
    // with at most 16 tokens and no marks around the matches.
    sqlite3_prepare_v2(db,
                       "SELECT i.remote_id, snippet(fts,3,'','','…',16) FROM fts JOIN items i ON i.id = fts.rowid "
                       "WHERE fts MATCH ? AND i.dossier = ? ORDER BY bm25(fts), i.date DESC LIMIT 40",
                       -1, &statement, nullptr);
    const QByteArray match = matchQuery(query).value_or(QString()).toUtf8();
    const QByteArray where = dossier.toUtf8();
    sqlite3_bind_text(statement, 1, match.constData(), int(match.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(statement, 2, where.constData(), int(where.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(statement) == SQLITE_ROW)
        out.append({sqlite3_column_int64(statement, 0),
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)))});
    sqlite3_finalize(statement);
    return out;
}

struct Latency {
    double p95 = 0;
    double referenceP95 = 0; // the one statement's, FTS5's bm25 counting each phrase at every query
    int differing = 0;       // queries whose hits differ from the one statement's
};

// The 95th percentile of one query's time, in milliseconds, over a corpus of `rows`, and
// whether the index's search gives the one statement's hits in its order.
Latency p95(int rows, const SharedKeys& keys)
{
    QTemporaryDir dir;
    IndexEngine engine(IndexEngineOptions{.folder = dir.path() + u"/panel-index"_s});
    engine.sync(keys, 7, dossiers(std::max(1, rows / kRowsPerDossier)), 0, serviceOf(0, {}));
    std::vector<double> times, referenceTimes;
    Latency out;
    for (const QString& query : queries(1000, 11)) {
        QList<IndexHit> hits;
        times.push_back(seconds([&] { hits = engine.search(keys, query, DossierToken{dossierName(0)}); }) * 1000.0);
        QList<std::pair<qint64, QString>> got;
        // The hits are brought into the form of the reference, so that one comparison covers ids,
        // excerpts and order. A hit without a snippet counts as an empty excerpt.
        for (const IndexHit& hit : hits)
            got.append({hit.remoteId, hit.snippet.value_or(QString())});
        QList<std::pair<qint64, QString>> reference;
        referenceTimes.push_back(
            seconds([&] { reference = referenceHits(engine.connectionForTesting(), query, dossierName(0)); }) * 1000.0);
        if (got != reference)
            ++out.differing;
    }
    std::sort(times.begin(), times.end());
    std::sort(referenceTimes.begin(), referenceTimes.end());
    // Of 1,000 sorted times this takes index 950, with 49 above it. Multiplying before dividing
    // matters: 95 / 100 alone is 0 in integers.
    out.p95 = times[times.size() * 95 / 100];
    out.referenceP95 = referenceTimes[referenceTimes.size() * 95 / 100];
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // A count below one dossier, or an argument that atoi reads as 0, is raised to 5,000 rows.
    const int rows = argc > 1 ? std::max(kRowsPerDossier, std::atoi(argv[1])) : 50000;
    const SharedKeys keys = benchKeys();
    std::printf("offline index, %d rows in %d dossiers\n", rows, rows / kRowsPerDossier);
    const Phases plain = runWorkload(true, rows, keys);
    const Phases sealed = runWorkload(false, rows, keys);
    // A plain time of 0 prints a ratio of 0.00 instead of dividing by it.
    const auto line = [](const char* name, double p, double s) {
        std::printf("  %-24s plain %8.3f s   sealed %8.3f s   ratio %.2fx\n", name, p, s, p > 0 ? s / p : 0.0);
    };
    line("bulk load (pages of 300)", plain.load, sealed.load);
    line("optimize", plain.optimize, sealed.optimize);
    line("re-sync of every row", plain.resync, sealed.resync);
    line("1,000 queries, warm", plain.warm, sealed.warm);
    line("1,000 queries, cold", plain.cold, sealed.cold);
    line("20 reads of 1 MiB", plain.read, sealed.read);
    const double ratio = sealed.whole() / plain.whole();
    std::printf("  whole workload (cold queries apart): ratio %.2fx (goal <= 1.15) %s\n", ratio,
                ratio <= 1.15 ? "met" : "NOT MET");

    const Latency base = p95(rows, keys);
    // Ten times the rows means ten times the dossiers, while the queries still ask for dossier 0,
    // whose 5,000 rows stay the same. What grows is the rest of the index around it.
    const Latency large = p95(rows * 10, keys);
    std::printf("  p95 query: %.3f ms at %d rows, %.3f ms at %d rows: %.2fx (goal <= 3) %s\n", base.p95, rows,
                large.p95, rows * 10, large.p95 / base.p95, large.p95 / base.p95 <= 3 ? "met" : "NOT MET");
    std::printf("  the one statement alone: %.3f ms at %d rows, %.3f ms at %d rows: %.2fx\n", base.referenceP95, rows,
                large.referenceP95, rows * 10, large.referenceP95 / base.referenceP95);
    std::printf("  hits as the one ranking statement gives them: %d of 2,000 queries differ\n",
                base.differing + large.differing);
    // A missed goal shows only in the printed text; the exit status is 0 either way.
    return 0;
}
