// Twenty files of 25 MiB sent to the test service on loopback (its own process, so that its
// copy of the bytes is not counted here): once through the documents view's batch controller
// and once as one bare QHttpMultiPart post of the same files to the same address. Prints the
// time ratio controller / bare (goal: at most 1.1) and the ratio of the peak growth of the
// resident size (goal: at most 2; both read the files as they send them), growth under 4 MiB
// counting as 4 MiB.
//
// One run of each: `bench_import_upload_bench [files] [MiB]`.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <time.h>

#include <cstdio>
#include <memory>
#include <optional>

#include "features/imports/logic/import_batch_controller.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "support/memory_secret_store.h"
#include "util/preferences.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

int gFiles = 20;
// Widened before the product, as 2048 MiB and more would overflow an int.
qint64 gBytes = qint64(25) * 1024 * 1024;

QString gRoot;  // http://127.0.0.1:<port>
QString gToken; // the admin's bearer token
QString gDossier;
QStringList gPaths;
std::unique_ptr<QTemporaryDir> gFolder;
// Declared after gFolder and so destroyed before it: the QProcess destructor ends a service that
// still runs before the folder with its database is removed.
std::unique_ptr<QProcess> gService;

// What measure() returns for one upload of all the files. The times are in seconds, the growth in
// kB as the kernel reports it; ok is what the work itself returned.
struct Run {
    double seconds = 0;
    double cpuSeconds = 0; // this thread's: the client's own share of the work
    long grownKb = 0;
    bool ok = false;
};
// The best of each way's runs (the least disturbed by the machine and the service).
std::optional<Run> gController;
std::optional<Run> gBare;

// A failure sticks: once a failed run is stored, no later good run replaces it, and main then
// exits with 1. Among good runs the shorter wall time wins, so 12.0 s then 11.5 s keeps 11.5,
// together with that run's CPU time and growth.
void keepBest(std::optional<Run>& best, const Run& run)
{
    if (!run.ok)
        best = run;
    else if (!best || (best->ok && run.seconds < best->seconds))
        best = run;
}

// Counts only the calling thread, and only while it runs: time spent blocked in the event loop
// adds nothing, nor does work done in other threads.
double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The key includes its colon. From "VmRSS:   61440 kB" the key is cut off, the rest trimmed to
// "61440 kB" and the part before the space read as 61440. Gives 0 if the file cannot be opened or
// has no such line.
long statusKb(const char* key)
{
    QFile f(u"/proc/self/status"_s);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Starts the peak resident size again from the current one.
bool resetPeak()
{
    // Writing 5 here makes Linux set VmHWM back to the present resident size; without it the peak
    // would still hold that of an earlier run.
    QFile clear(u"/proc/self/clear_refs"_s);
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// Runs the work once and returns its cost. The order matters: the peak is reset, then the starting
// size read, then the clocks started, so reading /proc is not timed.
template <typename Work>
Run measure(Work work)
{
    Run out;
    const bool exact = resetPeak();
    const long before = statusKb("VmRSS:");
    QElapsedTimer t;
    t.start();
    const double cpu0 = threadCpuSeconds();
    out.ok = work();
    out.cpuSeconds = threadCpuSeconds() - cpu0;
    out.seconds = double(t.nsecsElapsed()) / 1e9;
    // With the peak reset, this is the highest point less the start: 60,000 kB rising to 95,000
    // gives 35,000, even if the memory was freed again. Otherwise only the size at the end is
    // known, which misses a passing peak and can come out negative.
    out.grownKb = (exact ? statusKb("VmHWM:") : statusKb("VmRSS:")) - before;
    return out;
}

// A reply that fails is finished too, so the loop also ends on an error; callers judge success
// from the body they read.
void waitFor(QNetworkReply* reply)
{
    while (!reply->isFinished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Any method other than POST is sent as a GET, and the body is then dropped. An answer that is not
// JSON gives a null document, whose object is empty, so callers find empty values instead of an
// error.
QJsonDocument callJson(QNetworkAccessManager& net, const QString& method, const QString& path,
                       const QJsonObject& body = {})
{
    QNetworkRequest req(QUrl(gRoot + path));
    req.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
    // Empty only for the login call, which is the one that obtains the token.
    if (!gToken.isEmpty())
        req.setRawHeader("Authorization", "Bearer " + gToken.toUtf8());
    QNetworkReply* reply =
        method == u"POST"_s ? net.post(req, QJsonDocument(body).toJson(QJsonDocument::Compact)) : net.get(req);
    waitFor(reply);
    const QJsonDocument out = QJsonDocument::fromJson(reply->readAll());
    reply->deleteLater();
    return out;
}

// Starts the service, learns its port from its output, signs in and takes the first company. It
// fills gFolder, gRoot, gToken and gDossier, on which makeFiles and both uploads depend.
bool startService()
{
    gFolder = std::make_unique<QTemporaryDir>();
    gService = std::make_unique<QProcess>();
    // The service's error output goes straight to ours, while its standard output stays readable
    // here for the line with the port.
    gService->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Port 0 leaves the choice of a free port to the service, so a fixed one cannot clash with
    // another program.
    gService->start(QStringLiteral(KV_TEST_SERVICE_BINARY),
                    {u"--port"_s, u"0"_s, u"--db"_s, gFolder->filePath(u"service.sqlite"_s)});
    static const QRegularExpression listening(u"^listening on 127\\.0\\.0\\.1:(\\d+)"_s);
    QElapsedTimer t;
    t.start();
    // Up to two minutes for the service to announce itself. Lines before the announcement are read
    // and dropped.
    while (t.elapsed() < 120'000) {
        if (!gService->canReadLine() && !gService->waitForReadyRead(1000))
            continue;
        while (gService->canReadLine())
            if (const auto m = listening.match(QString::fromUtf8(gService->readLine()).trimmed()); m.hasMatch()) {
                gRoot = u"http://127.0.0.1:"_s + m.captured(1);
                break;
            }
        if (!gRoot.isEmpty())
            break;
    }
    if (gRoot.isEmpty())
        return false;
    QNetworkAccessManager net;
    const QJsonObject login = callJson(net, u"POST"_s, u"/v1/auth/login"_s,
                                       {{u"email"_s, u"claire.delvaux@fidu-delvaux.test"_s},
                                        {u"password"_s, u"kestravon-test"_s},
                                        {u"device_name"_s, u"bench"_s}})
                                  .object();
    gToken = login.value(u"token"_s).toString();
    const QJsonDocument companies = callJson(net, u"GET"_s, u"/v1/companies"_s);
    // The list is accepted either as a bare array or under "data". An empty list leaves gDossier
    // empty, and the function returns false.
    const QJsonArray rows = companies.isArray() ? companies.array() : companies.object().value(u"data"_s).toArray();
    if (!rows.isEmpty())
        gDossier = rows.first().toObject().value(u"public_token"_s).toString();
    return !gToken.isEmpty() && !gDossier.isEmpty();
}

// Needs the folder made by startService. The paths are kept in gPaths, in order, for all the runs.
bool makeFiles()
{
    QByteArray block(1024 * 1024, '\0');
    for (int i = 0; i < gFiles; ++i) {
        QFile f(gFolder->filePath(u"facture-%1.pdf"_s.arg(i, 2, 10, QChar(u'0'))));
        if (!f.open(QIODevice::WriteOnly))
            return false;
        // Real bytes (not a sparse file), different in every file.
        for (qint64 written = 0; written < gBytes; written += block.size()) {
            // The letter moves on by one with each file and each MiB: file 0 starts with a, file 1
            // with b, and file 0 reaches z in its 26th block before starting again at a.
            block.fill(char('a' + (i + written / block.size()) % 26));
            f.write(block.constData(), std::min<qint64>(block.size(), gBytes - written));
        }
        gPaths << f.fileName();
    }
    return true;
}

// Each run gets a fresh client and controller, built outside measure(), so only the upload itself
// is timed.
void BM_ControllerUpload(benchmark::State& state)
{
    for (auto _ : state) {
        Preferences prefs;
        kvtest::MemorySecretStore vault;
        DeviceIdentity device{vault, prefs};
        ApiClient api(ApiClient::dioFor(gRoot), prefs, vault, device, gToken);
        auto controller = std::make_unique<ImportBatchController>(api, DossierToken{gDossier});
        const Run run = measure([&] {
            bool done = false;
            // The lambda captures nothing: its arguments are copied into the coroutine's frame,
            // which stays valid across each co_await. The list is taken by value, so moving it on
            // leaves gPaths whole for the next run.
            auto driver = [](ImportBatchController* c, QStringList files, bool* d) -> QCoro::Task<void> {
                co_await c->addFiles(std::move(files));
                *d = true;
            };
            auto task = driver(controller.get(), gPaths, &done);
            // The upload needs this thread's event loop to advance, so the loop runs here until
            // the coroutine sets done.
            while (!done)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            // Finishing is not enough: the run counts as good only if every file ended with a
            // document import.
            int uploaded = 0;
            for (const auto& item : controller->items())
                if (item->documentImport)
                    ++uploaded;
            return uploaded == gFiles;
        });
        controller->dispose();
        // Requests may still be open after dispose(); they are waited for while api, prefs and
        // vault exist, as these are destroyed at the end of the iteration. This is outside the
        // measured time.
        while (api.httpClient()->inFlight() > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // The benchmark is registered with UseManualTime, so this is the time it reports.
        state.SetIterationTime(run.seconds);
        state.counters["grown_MiB"] = double(run.grownKb) / 1024.0;
        // Stored even when it failed, so that main sees the failure after the benchmarks have
        // ended.
        keepBest(gController, run);
        if (!run.ok)
            state.SkipWithError("the controller did not upload every file");
    }
}

void BM_BareMultipartPost(benchmark::State& state)
{
    for (auto _ : state) {
        QNetworkAccessManager net;
        const Run run = measure([&] {
            auto* multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
            for (const QString& path : std::as_const(gPaths)) {
                // The multipart object owns the file, which has to stay open until the post has
                // finished: setBodyDevice takes no ownership and the content is read while it is
                // being sent.
                auto* file = new QFile(path, multi);
                if (!file->open(QIODevice::ReadOnly))
                    return false;
                QHttpPart part;
                part.setHeader(QNetworkRequest::ContentTypeHeader, u"application/pdf"_s);
                part.setRawHeader("Content-Disposition", "form-data; name=\"files[]\"; filename=\""
                                                             + QFileInfo(path).fileName().toUtf8() + '"');
                part.setBodyDevice(file);
                multi->append(part);
            }
            QNetworkRequest req(QUrl(gRoot + u"/v1/companies/"_s + gDossier + u"/document-imports"_s));
            req.setRawHeader("Authorization", "Bearer " + gToken.toUtf8());
            req.setRawHeader("Accept", "application/json");
            QNetworkReply* reply = net.post(req, multi);
            // Ties the multipart and its files to the reply, so that the deleteLater below frees
            // them all together.
            multi->setParent(reply);
            waitFor(reply);
            const QJsonObject body = QJsonDocument::fromJson(reply->readAll()).object();
            reply->deleteLater();
            // A failed post gives an empty body and so a count of 0, which never equals gFiles, as
            // that is at least 1.
            return body.value(u"imports"_s).toArray().size() == gFiles;
        });
        state.SetIterationTime(run.seconds);
        state.counters["grown_MiB"] = double(run.grownKb) / 1024.0;
        keepBest(gBare, run);
        if (!run.ok)
            state.SkipWithError("the bare post did not upload every file");
    }
}

} // namespace

// Each way runs twice, in the order bare, controller, controller, bare: the service slows as
// its database fills, and this order shares that between the two ways.
BENCHMARK(BM_BareMultipartPost)->Name("bare/1")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
// One iteration each, as the library would otherwise repeat the upload to fill its minimum time.
BENCHMARK(BM_ControllerUpload)->Name("controller/1")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ControllerUpload)->Name("controller/2")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareMultipartPost)->Name("bare/2")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Takes the library's own options out of argv, so what remains at 1 and 2 is the number of
    // files and their size in MiB: "5 10" means 5 files of 10 MiB. Text that is not a number reads
    // as 0 and is raised to 1.
    benchmark::Initialize(&argc, argv);
    if (argc > 1)
        gFiles = std::max(1, std::atoi(argv[1]));
    if (argc > 2)
        gBytes = qint64(std::max(1, std::atoi(argv[2]))) * 1024 * 1024;
    if (!startService()) {
        std::printf("the test service did not start or the admin could not sign in\n");
        return 1;
    }
    if (!makeFiles()) {
        std::printf("the files could not be written\n");
        return 1;
    }
    std::printf("import upload: %d files of %.1f MiB to %s\n", gFiles, double(gBytes) / 1048576.0, qPrintable(gRoot));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gService->terminate();
    // Waits for the service to close by itself; if it takes longer than ten seconds, the
    // destructor of gService kills it.
    gService->waitForFinished(10'000);
    // A benchmark filter that leaves out one of the two ways also ends here, as there is nothing
    // to compare.
    if (!gController || !gBare || !gController->ok || !gBare->ok)
        return 1;
    const double timeRatio = gController->seconds / gBare->seconds;
    // The resident size moves by a few pages whatever is sent: growth below the floor is that
    // noise, and a ratio of two such numbers says nothing. A copy of the files would be the
    // whole of what was sent.
    constexpr long kNoiseFloorKb = 4 * 1024;
    // Growth of 3,000 kB against 1,000 counts as 4,096 against 4,096, a ratio of 1; 20,480 against
    // 1,000 gives 5. The floor also keeps a zero or negative growth out of the division.
    const double memoryRatio =
        double(std::max(kNoiseFloorKb, gController->grownKb)) / double(std::max(kNoiseFloorKb, gBare->grownKb));
    const double sentMiB = double(gBytes) * gFiles / 1048576.0;
    std::printf("best runs: controller %.3f s (client CPU %.3f s), grown %.1f MiB; bare post %.3f s (client CPU "
                "%.3f s), grown %.1f MiB; %.0f MiB sent each time\n",
                gController->seconds, gController->cpuSeconds, double(gController->grownKb) / 1024.0, gBare->seconds,
                gBare->cpuSeconds, double(gBare->grownKb) / 1024.0, sentMiB);
    std::printf("client CPU ratio controller / bare: %.3f\n", gController->cpuSeconds / gBare->cpuSeconds);
    // Missing a goal only adds a remark to the output: the exit code stays 0 as long as every
    // upload succeeded.
    std::printf("time ratio controller / bare: %.3f (goal <= 1.1)%s\n", timeRatio,
                timeRatio <= 1.1 ? "" : "  OVER THE GOAL");
    std::printf("peak memory growth ratio controller / bare, growth under %ld MiB counted as %ld MiB: %.3f "
                "(goal <= 2)%s\n",
                kNoiseFloorKb / 1024, kNoiseFloorKb / 1024, memoryRatio, memoryRatio <= 2.0 ? "" : "  OVER THE GOAL");
    return 0;
}
