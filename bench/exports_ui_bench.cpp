// How long the window stops answering while the export worker makes a PDF of a general ledger
// of 100,000 lines: the interface loop keeps a 1 ms timer and a progress bar the worker's
// messages move, and the longest gap between two of its turns is measured while the job runs
// (its map written to the worker, its progress read, the PDF read back) and, in the same run,
// while the loop does nothing else for as long. Goal: the working loop's longest stall under
// 50 ms. The job map is made before the clock starts, as the engine makes it before the worker.
//
//   bench_exports_ui_bench [lines, default 100000]
#include <QApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>

#include "local_export/runner.h"
#include "local_export/runner_io.h"
#include "models/json_read.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

// A year of entries of four lines each over 200 accounts and four journals.
Json ledgerDossier(int lines)
{
    Json data = Json::object();
    data["company"] = Json{{"name", "Atelier Bench SRL"}, {"public_token", "bench"}, {"vat_number", "BE0123456789"}};
    data["fiscal_year"] = Json{{"id", 1}, {"code", "2024"}, {"starts_on", "2024-01-01"}, {"ends_on", "2024-12-31"}};
    data["entries_cached"] = true;
    Json accounts = Json::array();
    for (int a = 0; a < 200; ++a)
        accounts.push_back(Json{{"id", a + 1},
                                {"number", std::to_string(100000 + a * 4111 % 500000)},
                                {"label", "Compte " + std::to_string(a)}});
    data["accounts"] = std::move(accounts);
    Json journals = Json::array();
    const char* codes[] = {"ACH", "VEN", "BQ1", "OD"};
    const char* types[] = {"purchase", "sale", "financial", "miscellaneous"};
    for (int j = 0; j < 4; ++j)
        journals.push_back(Json{{"id", j + 1}, {"code", codes[j]}, {"type", types[j]}});
    data["journals"] = std::move(journals);
    Json entries = Json::array();
    for (int e = 0; e < lines / 4; ++e) {
        char day[11];
        std::snprintf(day, sizeof day, "2024-%02d-%02d", 1 + e % 12, 1 + e % 28);
        Json rows = Json::array();
        for (int l = 0; l < 4; ++l) {
            const std::string amount = std::to_string(10 + e % 90) + "." + std::to_string(10 + l);
            rows.push_back(Json{{"id", e * 4 + l},
                                {"position", l},
                                {"account_id", 1 + (e * 7 + l * 31) % 200},
                                {"debit", l < 2 ? amount : "0.00"},
                                {"credit", l < 2 ? "0.00" : amount},
                                {"label", "Ligne " + std::to_string(l)}});
        }
        entries.push_back(Json{{"id", e + 1},
                               {"journal_id", e % 4 + 1},
                               {"number", e / 4 + 1},
                               {"entry_date", day},
                               {"label", "Pièce " + std::to_string(e)},
                               {"lines", std::move(rows)}});
    }
    data["entries"] = std::move(entries);
    return data;
}

Json ledgerJob(int lines)
{
    Json job = Json::object();
    job["job"] = "single";
    job["type"] = "general-ledger";
    job["format"] = "pdf";
    job["fiscal_year_id"] = 1;
    job["from"] = Json();
    job["to"] = Json();
    job["params"] = Json::object();
    job["locale"] = "fr";
    job["now"] = "2025-01-15T10:00:00.000";
    job["data"] = ledgerDossier(lines);
    return job;
}

// The longest gap, in milliseconds, between two turns of the loop's 1 ms timer while `work`
// runs (its own nested loop, as the program's waits are).
template <class Work>
double longestStall(Work work)
{
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(1);
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    clock.start();
    beat.start();
    work();
    longest = std::max(longest, clock.nsecsElapsed() - last);
    beat.stop();
    return double(longest) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 100000;
    QProgressBar bar;
    bar.setRange(0, 1000);
    bar.resize(320, 24);
    bar.show();

    Json job = ledgerJob(lines);
    const Json sent = job;
    Json answer;
    QElapsedTimer took;
    qint64 bytes = 0;
    const double working = longestStall([&] {
        ExportCancelToken token;
        const ExportProgress progress = [&bar](double fraction, const QString&) { bar.setValue(int(fraction * 1000)); };
        took.start();
        answer = QCoro::waitFor(runExport(std::move(job), progress, token, QStringLiteral(KV_EXPORT_WORKER)));
        const Json* pdf = json::at(answer, "bytes");
        bytes = pdf && pdf->is_binary() ? qint64(pdf->get_binary().size()) : 0;
    });
    const qint64 jobMs = took.elapsed();
    if (bytes == 0) {
        std::fprintf(stderr, "the worker gave no PDF\n");
        return 1;
    }
    // The same loop, idle, for as long as the job took.
    const double idle = longestStall([&] {
        QEventLoop wait;
        QTimer::singleShot(int(jobMs), &wait, &QEventLoop::quit);
        wait.exec();
    });

    // Where a stall comes from: the job's map made into its frame before the worker starts, and
    // the answer read back from its CBOR, both on the interface thread.
    QElapsedTimer part;
    part.start();
    const QByteArray frame = exportFrame(cborOf(sent));
    const qint64 encodeMs = part.restart();
    const QCborValue reply = cborOf(answer);
    part.restart();
    const Json read = jsonOf(reply);
    const qint64 decodeMs = part.elapsed();
    if (frame.isEmpty() || read.is_null())
        return 1;

    std::printf("general ledger PDF, %d lines: %lld ms in the worker, %lld bytes\n", lines, jobMs, bytes);
    std::printf("%-58s %7lld ms (%lld bytes)\n", "of which the job's frame, made at the start", encodeMs,
                qint64(frame.size()));
    std::printf("%-58s %7lld ms\n", "of which the answer read from its CBOR", decodeMs);
    std::printf("%-58s %7.1f ms\n", "longest stall of the idle loop", idle);
    std::printf("%-58s %7.1f ms  (goal < 50) %s\n", "longest stall of the loop while the worker runs", working,
                working < 50 ? "met" : "MISSED");
    std::printf("%-58s %7.2f\n", "working / idle", idle > 0 ? working / idle : 0.0);
    return 0;
}
