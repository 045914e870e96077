// What the local report generators cost, in one run, as ratios that a slower machine keeps:
//
// - the general ledger of 100,000 lines against 10,000 (dataset to report, fingerprint and CSV
//   bytes): linear but for the one sort, goal at most 12;
// - building the general ledger and its fingerprint against the CSV writer alone on the same
//   report: goal at most 1.0 (the PDF and XLSX writers, which cost more than the CSV writer,
//   are measured with the export worker);
// - the numbering check of a journal numbered from 2,000,000,000 against a dense journal of
//   as many entries: the gap search walks the numbers it holds, never the two billion below
//   them; goal at most 1.5.
//
// Each measure is the best of three runs.
//
//   bench_reports_bench [lines, default 100000]
#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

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

void line(const char* what, double ratio, double goal)
{
    std::printf("%-58s %7.2f  (goal <= %.1f) %s\n", what, ratio, goal, ratio <= goal ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 100000;

    const LocalDataset large(dossierOf(lines));
    const LocalDataset small(dossierOf(lines / 10));
    const double largeSeconds = ledgerSeconds(large);
    const double smallSeconds = ledgerSeconds(small);
    std::printf("general ledger, %d lines: %.3f s; %d lines: %.3f s\n", lines, largeSeconds, lines / 10, smallSeconds);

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
    line("gap search, numbered from 2e9 / dense", farGaps / denseGaps, 1.5);
    return 0;
}
