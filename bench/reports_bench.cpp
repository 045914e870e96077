// What the local report generators cost, in one run, as ratios that a slower machine keeps:
//
// - the general ledger of 100,000 lines against 10,000 (dataset to report, fingerprint and CSV
//   bytes): linear (the sort is a radix sort of packed whole-number keys, as many passes at
//   both sizes), goal at most 12, measured with the heap kept between runs (see main);
// - building the general ledger and its fingerprint against the CSV writer alone on the same
//   report: goal at most 1.0 (the PDF and XLSX writers, which cost more than the CSV writer,
//   are measured with the export worker);
// - the numbering check of a journal numbered from 2,000,000,000 against a dense journal of
//   as many entries: the gap search walks the numbers it holds, never the two billion below
//   them; goal at most 1.5.
//
// Each measure is the best of three runs. The ledger's steps are then timed one by one at both
// sizes beside a plain walk over the same cached records, the floor any reading of them pays.
//
//   bench_reports_bench [lines, default 100000]
#include <QCoreApplication>
#include <QElapsedTimer>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>

#include "local_export/generators/local_reports.h"
#include "local_export/writers/csv_writer.h"
#include "support/best_of.h"

using namespace kv;
using kvbench::bestOf3;
using namespace Qt::StringLiterals;

namespace {

// A year of entries of four lines each over 200 accounts and four journals; `first` is the
// first piece number of every journal.
Json dossierOf(int lines, std::int64_t first = 1)
{
    Json data = Json::object();
    data["fiscal_year"] = Json{{"id", 1}, {"code", "2024"}, {"starts_on", "2024-01-01"}, {"ends_on", "2024-12-31"}};
    data["entries_cached"] = true;
    Json accounts = Json::array();
    for (int a = 0; a < 200; ++a)
        accounts.push_back(Json{{"id", a + 1},
                                {"number", std::to_string(400000 + a * 1373 % 400000)},
                                {"label", "Compte " + std::to_string(a)}});
    data["accounts"] = std::move(accounts);
    data["journals"] = Json::array();
    const char* codes[] = {"ACH", "VEN", "BQ1", "OD"};
    const char* types[] = {"purchase", "sale", "financial", "miscellaneous"};
    for (int j = 0; j < 4; ++j)
        data["journals"].push_back(Json{{"id", j + 1}, {"code", codes[j]}, {"type", types[j]}});
    Json entries = Json::array();
    const int count = lines / 4;
    for (int e = 0; e < count; ++e) {
        const int journal = e % 4;
        char date[11];
        std::snprintf(date, sizeof date, "2024-%02d-%02d", 1 + e % 12, 1 + e % 28);
        Json entryLines = Json::array();
        for (int l = 0; l < 4; ++l) {
            const int account = 1 + (e * 7 + l * 31) % 200;
            const std::string amount = std::to_string(10 + e % 90) + "." + std::to_string(10 + l);
            entryLines.push_back(Json{{"id", e * 4 + l},
                                      {"position", l},
                                      {"account_id", account},
                                      {"debit", l < 2 ? amount : "0.00"},
                                      {"credit", l < 2 ? "0.00" : amount},
                                      {"label", "Ligne " + std::to_string(l)}});
        }
        entries.push_back(Json{{"id", e + 1},
                               {"journal_id", journal + 1},
                               {"number", first + e / 4},
                               {"entry_date", date},
                               {"label", "Pièce " + std::to_string(e)},
                               {"lines", std::move(entryLines)}});
    }
    data["entries"] = std::move(entries);
    return data;
}

double ledgerSeconds(const LocalDataset& data)
{
    return bestOf3([&] {
        LocalReports reports(data, ExportText(u"fr"_s), ExportFormats(u"fr"_s));
        const Report report = reports.generalLedger();
        const QString print = report.fingerprint();
        const QByteArray bytes = CsvWriter::report(report);
        if (print.isEmpty() || bytes.isEmpty())
            std::abort();
    });
}

// The same ledger, each step timed on its own (best of three each), so that the step that
// grows faster than its lines shows; `walk` is the floor: one pass reading, from the cached
// records, the fields of every line the ledger reads, which pays the same cache misses.
struct Steps {
    double walk = 0, views = 0, ledger = 0, print = 0, csv = 0, teardown = 0;
};

Steps stepsOf(const LocalDataset& data)
{
    Steps out;
    out.walk = bestOf3([&] {
        std::size_t sum = 0;
        for (const Json& entry : data.data().at("entries")) {
            sum += entry.at("entry_date").get_ref<const std::string&>().size();
            for (const Json& line : entry.at("lines"))
                sum += line.at("account_id").get<std::size_t>() + line.at("debit").get_ref<const std::string&>().size()
                       + line.at("credit").get_ref<const std::string&>().size()
                       + line.at("label").get_ref<const std::string&>().size();
        }
        if (sum == 0)
            std::abort();
    });
    std::optional<LocalReports> job;
    out.views = bestOf3([&] {
        job.emplace(data, ExportText(u"fr"_s), ExportFormats(u"fr"_s));
        job->allLines();
    });
    std::optional<Report> built;
    out.ledger = bestOf3([&] { built.emplace(job->generalLedger()); });
    out.print = bestOf3([&] {
        if (built->fingerprint().isEmpty())
            std::abort();
    });
    out.csv = bestOf3([&] {
        if (CsvWriter::report(*built).isEmpty())
            std::abort();
    });
    // The teardown of a job and its report, each run on a job of its own.
    double teardown = 1e300;
    for (int run = 0; run < 3; ++run) {
        job.emplace(data, ExportText(u"fr"_s), ExportFormats(u"fr"_s));
        built.emplace(job->generalLedger());
        QElapsedTimer timer;
        timer.start();
        built.reset();
        job.reset();
        teardown = std::min(teardown, double(timer.nsecsElapsed()) / 1e9);
    }
    out.teardown = teardown;
    return out;
}

void line(const char* what, double ratio, double goal)
{
    std::printf("%-58s %7.2f  (goal <= %.1f) %s\n", what, ratio, goal, ratio <= goal ? "met" : "MISSED");
}

void stepLine(const char* what, double large, double small)
{
    std::printf("  %-24s %9.2f ms %9.2f ms %7.2f\n", what, large * 1e3, small * 1e3, small > 0 ? large / small : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 100000;

    const LocalDataset large(dossierOf(lines));
    const LocalDataset small(dossierOf(lines / 10));
    // As the allocator has it by default, the large job's big blocks are mapped afresh for each
    // run and handed back to the kernel after it, which zeroes every page again, while the
    // small job's blocks come back from the heap already touched: the ratio then measures the
    // kernel's pages as much as the ledger. Shown, then the heap is kept for both sizes (an
    // export job runs in a process of its own, where both sizes take fresh pages alike).
    const double freshLarge = ledgerSeconds(large);
    const double freshSmall = ledgerSeconds(small);
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    const double largeSeconds = ledgerSeconds(large);
    const double smallSeconds = ledgerSeconds(small);
    std::printf("general ledger, %d lines: %.3f s; %d lines: %.3f s (pages mapped afresh: %.3f s and %.3f s, "
                "ratio %.2f)\n",
                lines, largeSeconds, lines / 10, smallSeconds, freshLarge, freshSmall, freshLarge / freshSmall);
    const Steps largeSteps = stepsOf(large);
    const Steps smallSteps = stepsOf(small);
    std::printf("  %-24s %12d %12d %7s\n", "step", lines, lines / 10, "ratio");
    stepLine("dataset walk (floor)", largeSteps.walk, smallSteps.walk);
    stepLine("line views", largeSteps.views, smallSteps.views);
    stepLine("ledger rows", largeSteps.ledger, smallSteps.ledger);
    stepLine("fingerprint", largeSteps.print, smallSteps.print);
    stepLine("CSV writer", largeSteps.csv, smallSteps.csv);
    stepLine("teardown", largeSteps.teardown, smallSteps.teardown);

    LocalReports reports(large, ExportText(u"fr"_s), ExportFormats(u"fr"_s));
    const double views = bestOf3([&] {
        LocalReports job(large, ExportText(u"fr"_s), ExportFormats(u"fr"_s));
        job.allLines();
    });
    reports.allLines(); // the views are built once per job, before any generator
    std::optional<Report> built;
    const double build = bestOf3([&] {
        built.emplace(reports.generalLedger());
        if (built->fingerprint().isEmpty())
            std::abort();
    });
    const double print = bestOf3([&] {
        if (built->fingerprint().isEmpty())
            std::abort();
    });
    const double write = bestOf3([&] {
        if (CsvWriter::report(*built).isEmpty())
            std::abort();
    });

    const LocalDataset dense(dossierOf(lines));
    const LocalDataset far(dossierOf(lines, 2000000000));
    const double denseGaps = bestOf3([&] {
        LocalReports job(dense, ExportText(u"fr"_s), ExportFormats(u"fr"_s));
        if (!job.consistency().gaps.empty())
            std::abort();
    });
    const double farGaps = bestOf3([&] {
        LocalReports job(far, ExportText(u"fr"_s), ExportFormats(u"fr"_s));
        if (job.consistency().gaps.size() != 4)
            std::abort();
    });

    std::printf("views built: %.3f s; report and fingerprint: %.3f s (fingerprint %.3f s); CSV writer: %.3f s\n", views,
                build, print, write);
    line("general ledger, 10x the lines", largeSeconds / smallSeconds, 12);
    line("report and fingerprint / CSV writer on the same report", build / write, 1.0);
    // What bounds that ratio from below: the fingerprint alone writes every cell as JSON and
    // hashes it, as much work per cell as the writer's own text, before a row is even made.
    std::printf("  of which the fingerprint alone / CSV writer: %.2f; the rows alone / CSV writer: %.2f\n",
                print / write, (build - print) / write);
    line("gap search, numbered from 2e9 / dense", farGaps / denseGaps, 1.5);
    return 0;
}
