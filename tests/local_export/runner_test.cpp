// The worker process and its exchange: cancel before, during and after the start (the process
// gone at once), a crash and an exit without an answer as errors the user reads in their own words, the throttle of progress
// messages, and values that keep their kind through the pipe (12 and 12.0, bytes).
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>

#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "local_export/export_values.h"
#include "local_export/local_export.h"
#include "local_export/runner.h"
#include "local_export/runner_io.h"
#include "support/run_task.h"
#include "support/wait.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

const QString kStub = QStringLiteral(KV_EXPORT_WORKER_STUB);
const QString kWorker = QStringLiteral(KV_EXPORT_WORKER);

bool processGone(qint64 pid) { return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

TEST(ExportRunner, ValuesKeepTheirKindThroughThePipe)
{
    const Json data = {{"int", 12},
                       {"real", 12.0},
                       {"big", std::int64_t(9007199254740993)},
                       {"text", "Société"},
                       {"none", nullptr},
                       {"flags", Json::array({true, false})},
                       {"file", Json::binary({0x00, 0xff, 0x25, 0x50})}};
    ExportCancelToken token;
    const auto out = kvtest::run(runExport(Json{{"job", "echo"}, {"data", data}}, {}, token, kStub));
    ASSERT_TRUE(out.value);
    const Json& echo = (*out.value)["echo"];
    EXPECT_TRUE(echo["int"].is_number_integer());
    EXPECT_TRUE(echo["real"].is_number_float());
    EXPECT_NE(echo["int"].dump(), echo["real"].dump());
    EXPECT_EQ(echo, data);
}

TEST(ExportRunner, FailuresOfTheWorkerAreErrors)
{
    const struct {
        const char* job;
        const char* says;
    } cases[] = {
        {"crash", "crashed"},
        {"quit", "without an answer"},
        {"fail", "the job failed on purpose"},
    };
    // The worker's words go to the log; the user reads the catalogue's text in their language.
    AppLocale::instance().code.set(u"fr"_s);
    const auto userText = [](const std::exception_ptr& failure) {
        return describeLocalExportError(failure).value_or(u"(none)"_s);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.job);
        ExportCancelToken token;
        const auto out = kvtest::run(runExport(Json{{"job", c.job}}, {}, token, kStub));
        ASSERT_TRUE(out.errorAs<LocalExportWorkerFailed>());
        EXPECT_NE(std::string(out.errorAs<LocalExportWorkerFailed>()->what()).find(c.says), std::string::npos)
            << out.errorAs<LocalExportWorkerFailed>()->what();
        EXPECT_EQ(userText(out.error), Strings::of(u"lx.worker_failed"_s));
    }
    ExportCancelToken token;
    const auto missing = kvtest::run(runExport(Json{{"job", "echo"}}, {}, token, u"/nonexistent/worker"_s));
    ASSERT_TRUE(missing.errorAs<LocalExportWorkerFailed>());
    const QString text = userText(missing.error);
    EXPECT_TRUE(text.startsWith(u"Le fichier"_s)) << text.toStdString();
    EXPECT_FALSE(text.contains(u"worker"_s)) << text.toStdString();
    AppLocale::instance().code.set(u"en"_s);
}

TEST(ExportRunner, CancelledBeforeTheStartStartsNothing)
{
    ExportCancelToken token;
    token.cancel();
    // A program that does not exist would fail to start: the cancel must come first.
    const auto out = kvtest::run(runExport(Json{{"job", "echo"}}, {}, token, u"/nonexistent/worker"_s));
    EXPECT_TRUE(out.errorAs<LocalExportCancelled>());
}

TEST(ExportRunner, CancelWhileStartingOrRunningKillsTheWorkerAtOnce)
{
    for (const bool whileStarting : {true, false}) {
        SCOPED_TRACE(whileStarting ? "while starting" : "while running");
        QTemporaryDir dir;
        const QString pidFile = dir.filePath(u"pid"_s);
        ExportCancelToken token;
        kvtest::Outcome<Json> out;
        QString reported;
        ExportProgress progress = [&reported](double, const QString& step) { reported = step; };
        auto driver = [](QCoro::Task<Json> task, kvtest::Outcome<Json>* outcome) -> QCoro::Task<void> {
            try {
                outcome->value = co_await task;
            } catch (...) {
                outcome->error = std::current_exception();
            }
            outcome->done = true;
        };
        // The job starts at once: the worker is being started when this returns.
        auto running =
            driver(runExport(Json{{"job", "hang"}, {"pid_file", pidFile.toStdString()}}, progress, token, kStub), &out);
        if (whileStarting)
            token.cancel();
        else
            ASSERT_TRUE(kvtest::runUntil([&] { return !reported.isEmpty(); }));
        if (!whileStarting) {
            EXPECT_FALSE(processGone(reported.toLongLong()));
            token.cancel();
        }
        ASSERT_TRUE(kvtest::runUntil([&] { return out.done; }));
        EXPECT_TRUE(out.errorAs<LocalExportCancelled>());
        // Whatever it reached, the worker is not left behind.
        if (QFile::exists(pidFile)) {
            QFile note(pidFile);
            ASSERT_TRUE(note.open(QIODevice::ReadOnly));
            const qint64 pid = note.readAll().toLongLong();
            ASSERT_TRUE(kvtest::runUntil([&] { return processGone(pid); }));
        }
    }
}

TEST(ExportRunner, CancelAfterTheAnswerLeavesTheResult)
{
    ExportCancelToken token;
    const auto out = kvtest::run(runExport(Json{{"job", "echo"}, {"data", 1}}, {}, token, kStub));
    token.cancel();
    ASSERT_TRUE(out.value);
    EXPECT_EQ((*out.value)["echo"], 1);
}

// A worker that floods or falls silent is ended, never waited on: a frame beyond the bound
// stops the run at its first bytes, and a silence longer than the time-out (short here) ends
// the worker with a message the user reads.
TEST(ExportRunner, AFloodingOrSilentWorkerIsEnded)
{
    AppLocale::instance().code.set(u"fr"_s);
    const struct {
        const char* job;
        ExportRunLimits limits;
        const char* key;
    } cases[] = {
        {"huge", {}, "lx.worker_failed"},
        {"hang", {std::nullopt, std::chrono::milliseconds(50)}, "lx.worker_timeout"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.job);
        QTemporaryDir dir;
        const QString pidFile = dir.filePath(u"pid"_s);
        ExportCancelToken token;
        const auto out = kvtest::run(
            runExport(Json{{"job", c.job}, {"pid_file", pidFile.toStdString()}}, {}, token, kStub, c.limits));
        ASSERT_TRUE(out.errorAs<LocalExportWorkerFailed>());
        const QString key = QString::fromLatin1(c.key);
        EXPECT_EQ(describeLocalExportError(out.error).value_or(QString()), Strings::of(key, {{u"minutes"_s, u"1"_s}}));
        // Ended early, the worker may not have noted its pid in full: only a whole one is looked for.
        QFile note(pidFile);
        const qint64 pid = note.open(QIODevice::ReadOnly) ? note.readAll().toLongLong() : 0;
        if (pid > 0) {
            ASSERT_TRUE(kvtest::runUntil([&] { return processGone(pid); }));
        }
    }
    AppLocale::instance().code.set(u"en"_s);

    // The bound follows the job: a single export's answer carries its file, an archive written
    // to its file only its facts; a frame announcing more is refused before it is read.
    EXPECT_GT(*exportRunLimitsOf(Json{{"job", "single"}}).largestFrame, 100u << 20);
    EXPECT_LT(*exportRunLimitsOf(Json{{"job", "dossier"}, {"output_dir", "/tmp/x"}}).largestFrame, 100u << 20);
    ExportFrameReader reader(1024);
    reader.feed(exportFrame(cborOf(Json{{"p", 0.5}})) + QByteArray("\x00\x00\x04\x01", 4));
    EXPECT_TRUE(reader.next());
    EXPECT_FALSE(reader.next());
    EXPECT_TRUE(reader.oversized());
}

TEST(ExportRunner, ProgressIsThrottledInTheWorker)
{
    QDateTime now(QDate(2025, 1, 1), QTime(10, 0));
    ProgressThrottle throttle([&now] { return now; });
    const struct {
        int afterMs;
        double fraction;
        bool sent;
    } steps[] = {
        {0, 0.05, true}, // the first always goes
        {2, 1.0, true},  // and the last
        {10, 0.1, false},  {60, 0.2, false},
        {100, 0.3, false}, {123, 0.4, true}, // more than 120 ms after the last one sent
        {243, 0.5, false},                   // exactly 120 ms: not more
        {244, 0.5, true},
    };
    const QDateTime start = now;
    for (const auto& s : steps) {
        now = start.addMSecs(s.afterMs);
        EXPECT_EQ(throttle.admit(s.fraction), s.sent) << s.afterMs << " ms";
    }

    // Through the pipe: reports in quick succession reach the interface as the first and the last.
    std::vector<double> seen;
    ExportCancelToken token;
    const auto out = kvtest::run(runExport(
        Json{{"job", "steps"}}, [&seen](double fraction, const QString&) { seen.push_back(fraction); }, token, kStub));
    ASSERT_TRUE(out.value);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.front(), 0.05);
    EXPECT_EQ(seen.back(), 1.0);
}

TEST(ExportRunner, FramesAreCutFromAStreamReadInPieces)
{
    const QByteArray stream = exportFrame(cborOf(Json{{"p", 0.5}})) + exportFrame(cborOf(Json{{"ok", Json::object()}}));
    ExportFrameReader reader;
    std::vector<Json> got;
    for (const char byte : stream) {
        reader.feed(QByteArray(1, byte));
        while (const auto message = reader.next())
            got.push_back(jsonOf(*message));
    }
    EXPECT_EQ(got, (std::vector<Json>{Json{{"p", 0.5}}, Json{{"ok", Json::object()}}}));

    // A frame that is not CBOR (a byte string of chunks holding a text) is no message, and the
    // one after it still reads.
    reader.feed(QByteArray("\0\0\0\x04\x5f\x61\x74\x74", 8) + exportFrame(cborOf(Json{{"p", 1.0}})));
    const auto broken = reader.next();
    ASSERT_TRUE(broken);
    EXPECT_TRUE(broken->isUndefined());
    EXPECT_EQ(jsonOf(*broken), Json());
    const auto after = reader.next();
    ASSERT_TRUE(after);
    EXPECT_EQ(jsonOf(*after), (Json{{"p", 1.0}}));

    // A length near 4 GiB announces a frame still to come, however its four bytes add up.
    for (const char* length : {"\xff\xff\xff\xfc", "\xff\xff\xff\xff"}) {
        ExportFrameReader waiting;
        waiting.feed(QByteArray(length, 4) + exportFrame(cborOf(Json{{"p", 0.5}})));
        EXPECT_FALSE(waiting.next()) << QByteArray(length, 4).toHex().constData();
    }

    // The worker's side without a job: nothing sent, a code of its own.
    QBuffer in;
    in.open(QIODevice::ReadOnly);
    QBuffer sent;
    sent.open(QIODevice::WriteOnly);
    EXPECT_EQ(serveExportJob(in, sent, [](const Json&, const ExportProgress&) { return Json(); }), 2);
    EXPECT_TRUE(sent.data().isEmpty());
}

TEST(ExportWorker, MakesAFlatCsvOfTheDataset)
{
    const Json data = {{"company", {{"code", "ACME"}, {"name", "Acme"}}},
                       {"fiscal_years", Json::array()},
                       {"fiscal_year", nullptr},
                       {"accounts", Json::array({Json{{"id", 1}, {"number", "550000"}, {"label", "Banque"}}})},
                       {"sources", {{"accounts", "2025-01-02T03:04:05.000Z"}}},
                       {"pending", 2}};
    ExportCancelToken token;
    const Json job = {{"job", "single"}, {"type", "accounts"},           {"format", "csv"},
                      {"locale", "fr"},  {"now", "2025-01-03T10:00:00"}, {"data", data}};
    const auto out = kvtest::run(runExport(job, {}, token, kWorker));
    ASSERT_TRUE(out.value) << (out.errorAs<std::runtime_error>() ? out.errorAs<std::runtime_error>()->what() : "");
    const Json& answer = *out.value;
    EXPECT_EQ(answer["filename"], "ACME_accounts.csv");
    EXPECT_EQ(answer["pending"], 2);
    EXPECT_EQ(answer["data_at"], "2025-01-02T03:04:05.000Z");
    ASSERT_TRUE(answer["bytes"].is_binary());
    const auto& bytes = answer["bytes"].get_binary();
    const QByteArray csv(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    EXPECT_TRUE(csv.startsWith("\xEF\xBB\xBF")) << csv.toStdString();
    EXPECT_TRUE(csv.contains("550000")) << csv.toStdString();
}

TEST(ExportWorker, ACorruptAmountStopsTheJobWithTheEntryNamed)
{
    const Json data = {
        {"company", {{"code", "ACME"}, {"name", "Acme"}}},
        {"fiscal_year", {{"id", 1}, {"code", "2024"}, {"starts_on", "2024-01-01"}, {"ends_on", "2024-12-31"}}},
        {"entries_cached", true},
        {"journals", Json::array({Json{{"id", 2}, {"code", "OD"}, {"type", "miscellaneous"}}})},
        {"accounts", Json::array({Json{{"id", 1}, {"number", "550000"}, {"label", "Banque"}}})},
        {"entries",
         Json::array({Json{{"id", 9},
                           {"journal_id", 2},
                           {"number", 4},
                           {"entry_date", "2024-03-01"},
                           {"lines", Json::array({Json{{"account_id", 1}, {"debit", "NaN"}, {"credit", "0"}}})}}})}};
    AppLocale::instance().code.set(u"fr"_s);
    for (const char* format : {"pdf", "csv"}) {
        SCOPED_TRACE(format);
        ExportCancelToken token;
        const Json job = {{"job", "single"}, {"type", "general-ledger"},     {"format", format},
                          {"locale", "fr"},  {"now", "2025-01-03T10:00:00"}, {"data", data}};
        const auto out = kvtest::run(runExport(job, {}, token, kWorker));
        ASSERT_TRUE(out.errorAs<LocalExportWorkerFailed>());
        EXPECT_EQ(describeLocalExportError(out.error).value_or(QString()),
                  Strings::of(u"lx.corrupt_amount"_s, {{u"entry"_s, u"OD 000004"_s}, {u"value"_s, u"NaN"_s}}));
    }
    AppLocale::instance().code.set(u"en"_s);
}

} // namespace
