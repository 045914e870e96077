// The uploads of a documents view against the test service, on a fake clock: sizes, chunks,
// the matching of answers to files, the limit on process calls, the poll and its end.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <zip.h>

#include "features/imports/logic/import_batch_controller.h"
#include "l10n/strings.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/http/http_client.h"
#include "support/fake_clock.h"
#include "support/memory_secret_store.h"
#include "support/run_task.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "util/preferences.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

// Sends real uploads from an ImportBatchController through an ApiClient to the test service, then
// checks both the rows the controller keeps and the requests the service logged. Files come from a
// temporary folder, and the service answers by itself unless a test forces or delays an answer.
// The poll's timer moves only when a test advances the fake clock, while requests need the event
// loop to run. Tests that poll therefore wait for the process calls to come to rest before they
// tick. The last test needs no service: it computes progress from rows built by hand.
class ImportBatchServiceTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        api = std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, vault, device, adminToken());
        controller = std::make_unique<ImportBatchController>(*api, DossierToken{token()}, clock.factory());
        // The count lets a test prove that the controller has gone silent, not just that its rows
        // look unchanged.
        QObject::connect(controller.get(), &ImportBatchController::changed, [this] { ++notifications; });
    }
    void TearDown() override
    {
        // The controller goes first, then the loop runs until the requests in flight have ended.
        // The client must still exist at that point, since the wait reads its count.
        controller.reset();
        kvtest::runUntil([this] { return api->httpClient()->inFlight() == 0; });
    }

    QString token() const { return QString::fromStdString(seed().dossiers.at(0).publicToken); }
    std::string importsPath() const
    {
        return "/v1/companies/" + seed().dossiers.at(0).publicToken + "/document-imports";
    }

    // A file of `size` bytes (sparse: quick to make) with distinct leading bytes.
    QString makeFile(const QString& name, qint64 size = 64)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        // A fatal assertion can't be used in a function that returns a value, so a failure is
        // recorded here and the function goes on.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(name.toUtf8().left(std::min<qint64>(size, 64)));
        // Extends the file without writing the rest: for "fits.pdf" 8 bytes are written and the
        // size is then set to 26 214 400. For a size below the name's length, the write above is
        // already cut to it.
        f.resize(size);
        return path;
    }

    // Uploads and polls share one path, so only the method tells them apart.
    std::vector<kvts::LoggedRequest> uploads()
    {
        std::vector<kvts::LoggedRequest> out;
        for (auto& r : service().requestsTo(importsPath()))
            if (r.method == "POST")
                out.push_back(r);
        return out;
    }
    // Matches the start and the end of the path and leaves the import's id between them free. The
    // length is compared before the subtraction, which would wrap around for a path shorter than
    // the tail.
    std::vector<kvts::LoggedRequest> calls(const std::string& tail)
    {
        std::vector<kvts::LoggedRequest> out;
        for (auto& r : service().requests())
            if (r.path.rfind(importsPath() + "/", 0) == 0 && r.path.size() >= tail.size()
                && r.path.compare(r.path.size() - tail.size(), tail.size(), tail) == 0)
                out.push_back(r);
        return out;
    }
    static int fileParts(const kvts::LoggedRequest& r)
    {
        return int(std::count_if(r.parts.begin(), r.parts.end(), [](const auto& p) { return p.name == "files[]"; }));
    }
    // An absent part gives nullopt, which stays distinct from a part sent with empty content.
    static std::optional<std::string> partValue(const kvts::LoggedRequest& r, const std::string& name)
    {
        for (const auto& p : r.parts)
            if (p.name == name)
                return p.content;
        return std::nullopt;
    }
    // Lets the poll's timer fire once and its answer arrive.
    void tick()
    {
        clock.advance(std::chrono::milliseconds(1500));
        // The fake clock fires the timer, but the answer takes real time to arrive. When the tick
        // has nothing to ask, the condition holds at once.
        ASSERT_TRUE(kvtest::runUntil([this] { return !controller->pollInFlight(); }));
    }
    // At rest means no process call and no request under way. The poll may still be active, as it
    // has no request in flight between two ticks.
    bool idle() { return controller->processingCount() == 0 && api->httpClient()->inFlight() == 0; }

    QTemporaryDir dir;
    kvtest::FakeClock clock;
    // The clock, the stores and the identity are declared before the client and the controller, so
    // they are destroyed after them.
    Preferences prefs;
    kvtest::MemorySecretStore vault;
    DeviceIdentity device{vault, prefs};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<ImportBatchController> controller;
    int notifications = 0;
};

TEST_F(ImportBatchServiceTest, TakesAFileOfTwentyFiveMebibytesAndRefusesOneByteMore)
{
    // 25 × 1024 × 1024 is 26 214 400, and the limit itself is still accepted.
    const QString fits = makeFile(u"fits.pdf"_s, 26'214'400);
    const QString over = makeFile(u"over.pdf"_s, 26'214'401);
    auto out = kvtest::run(controller->addFiles({fits, over}));
    ASSERT_TRUE(out.done);
    ASSERT_EQ(controller->items().size(), 2u);
    EXPECT_EQ(controller->items()[0]->phase() == u"error"_s, false);
    EXPECT_TRUE(controller->items()[0]->documentImport);
    EXPECT_EQ(controller->items()[1]->phase(), u"error"_s);
    EXPECT_EQ(controller->items()[1]->error, Strings::of(u"imports.too_large"_s));
    ASSERT_EQ(uploads().size(), 1u);
    ASSERT_EQ(fileParts(uploads()[0]), 1);
    EXPECT_EQ(uploads()[0].parts.back().fileName, "fits.pdf");

    // Retrying the refused file checks its size again: nothing is sent.
    kvtest::run(controller->retry(controller->items()[1]));
    EXPECT_EQ(uploads().size(), 1u);
    EXPECT_EQ(controller->items()[1]->error, Strings::of(u"imports.too_large"_s));
    // The retry reuses the refused row, so the error is not counted twice.
    EXPECT_EQ(controller->errorCount(), 1);
}

TEST_F(ImportBatchServiceTest, SendsFortyFiveFilesAsTwentyTwentyAndFiveUnderTheFirstBatchId)
{
    QStringList files;
    // Zero-padded numbers give 45 distinct names, f00.pdf to f44.pdf, so each answer can be
    // matched by name alone.
    for (int i = 0; i < 45; ++i)
        files << makeFile(u"f%1.pdf"_s.arg(i, 2, 10, QChar(u'0')));
    kvtest::run(controller->addFiles(files));
    const auto sent = uploads();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(fileParts(sent[0]), 20);
    EXPECT_EQ(fileParts(sent[1]), 20);
    EXPECT_EQ(fileParts(sent[2]), 5);
    ASSERT_TRUE(controller->batchId());
    // The batch id only becomes known with the first answer. The first request therefore has none,
    // and the later chunks can't leave before that answer is in.
    EXPECT_FALSE(partValue(sent[0], "batch_id"));
    EXPECT_EQ(partValue(sent[1], "batch_id"), controller->batchId()->toStdString());
    EXPECT_EQ(partValue(sent[2], "batch_id"), controller->batchId()->toStdString());
    EXPECT_EQ(controller->items().size(), 45u);
    for (const auto& item : controller->items())
        EXPECT_EQ(item->documentImport->originalName, item->name);
}

TEST_F(ImportBatchServiceTest, MatchesAnswersToFilesByNameThenOrder)
{
    const auto answerOf = [](std::vector<std::pair<int, const char*>> imports) {
        kvts::Json list = kvts::Json::array();
        for (const auto& [id, name] : imports)
            list.push_back({{"id", id}, {"original_name", name}, {"status", "ready"}, {"size", 10}});
        return kvts::Json{{"batch_id", "b1"}, {"imports", list}};
    };
    // As the expected ids show, files take their turn one by one: each takes an import with its
    // own name, or else the first one left. In "renamed by the service", a.pdf finds no exact
    // match and takes 5, leaving 6 for b.pdf. In the last case a.pdf takes 10 although it is
    // called b.pdf, so the other two files get nothing and fail.
    const struct {
        const char* what;
        QStringList names;
        kvts::Json answer;
        std::vector<int> ids; // per file, 0 for "imports.upload_failed"
        std::vector<int> extra;
    } cases[] = {
        {"another order", {u"a.pdf"_s, u"b.pdf"_s}, answerOf({{2, "b.pdf"}, {1, "a.pdf"}}), {1, 2}, {}},
        {"same names in order", {u"x/s.pdf"_s, u"y/s.pdf"_s}, answerOf({{3, "s.pdf"}, {4, "s.pdf"}}), {3, 4}, {}},
        {"renamed by the service", {u"a.pdf"_s, u"b.pdf"_s}, answerOf({{5, "A.pdf"}, {6, "b.pdf"}}), {5, 6}, {}},
        {"more imports than files",
         {u"z.zip"_s},
         answerOf({{7, "z.zip"}, {8, "in1.pdf"}, {9, "in2.pdf"}}),
         {7},
         {8, 9}},
        {"fewer imports than files", {u"a.pdf"_s, u"b.pdf"_s, u"c.pdf"_s}, answerOf({{10, "b.pdf"}}), {10, 0, 0}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        controller->clear();
        QStringList files;
        for (const QString& n : c.names) {
            // For "x/s.pdf" this creates x; for a plain name the path is "." and there is nothing
            // to create.
            QDir(dir.path()).mkpath(QFileInfo(n).path());
            files << makeFile(n);
        }
        kvts::ForcedAnswer forced;
        forced.status = 201;
        forced.body = c.answer;
        service().forceAnswer(importsPath(), forced, 1);
        kvtest::run(controller->addFiles(files));
        const auto& items = controller->items();
        // Rows for the picked files come first, in the order of the pick, and imports without a
        // file follow. The two loops below index by that order.
        ASSERT_EQ(items.size(), c.ids.size() + c.extra.size());
        for (std::size_t i = 0; i < c.ids.size(); ++i) {
            if (c.ids[i] == 0) {
                EXPECT_EQ(items[i]->error, Strings::of(u"imports.upload_failed"_s)) << i;
                EXPECT_FALSE(items[i]->documentImport) << i;
            } else {
                ASSERT_TRUE(items[i]->documentImport) << i;
                EXPECT_EQ(items[i]->documentImport->id, c.ids[i]) << i;
            }
        }
        for (std::size_t j = 0; j < c.extra.size(); ++j) {
            const auto& row = items[c.ids.size() + j];
            EXPECT_EQ(row->documentImport->id, c.extra[j]);
            EXPECT_TRUE(row->file.isEmpty());
            EXPECT_EQ(row->order, 0);
        }
        // A call still on its way would otherwise run into the next case's rows.
        EXPECT_TRUE(kvtest::runUntil([this] { return idle(); }));
    }
}

TEST_F(ImportBatchServiceTest, AnUnreadableFileFailsAloneAndTheOthersAreSent)
{
    const QString good1 = makeFile(u"one.pdf"_s);
    const QString gone = makeFile(u"gone.pdf"_s);
    const QString folder = dir.filePath(u"folder.pdf"_s);
    // A folder with a document's name exists on disk but can't be read as a file, which is a
    // different failure from a missing one.
    QDir().mkpath(folder);
    const QString good2 = makeFile(u"two.pdf"_s);
    QFile::remove(gone); // between the pick and the upload
    kvtest::run(controller->addFiles({good1, gone, folder, good2}));
    const auto& items = controller->items();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_TRUE(items[0]->documentImport);
    EXPECT_EQ(items[1]->error, Strings::of(u"imports.upload_failed"_s));
    EXPECT_EQ(items[2]->error, Strings::of(u"imports.upload_failed"_s));
    EXPECT_TRUE(items[3]->documentImport);
    // The two readable files share one request, and the failed ones keep their places in the list
    // between them.
    ASSERT_EQ(uploads().size(), 1u);
    EXPECT_EQ(fileParts(uploads()[0]), 2);
}

TEST_F(ImportBatchServiceTest, AFileNameWithAQuoteAndALineBreakReachesTheServiceExactly)
{
    // The names hold characters that matter to a part's header or its escaping: quotes, a line
    // break, a backslash, a percent sign and letters outside ASCII.
    const QStringList names{u"devis \"final\"\nv2.pdf"_s, u"back\\slash 50%.pdf"_s, u"Überweisung été.pdf"_s};
    QStringList files;
    for (const QString& n : names)
        files << makeFile(n);
    kvtest::run(controller->addFiles(files));
    ASSERT_EQ(uploads().size(), 1u);
    EXPECT_EQ(fileParts(uploads()[0]), 3);
    EXPECT_EQ(uploads()[0].parts.size(), 3u); // no extra part from a broken header
    ASSERT_EQ(controller->items().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(controller->items()[i]->documentImport) << i;
        EXPECT_EQ(controller->items()[i]->documentImport->originalName, names[i]);
        EXPECT_FALSE(controller->items()[i]->error) << i;
    }
}

TEST_F(ImportBatchServiceTest, RunsTwoProcessCallsThenTheThird)
{
    // The calls are held until the test lets them answer.
    service().addDelay(importsPath() + "/*", std::chrono::minutes(5));
    kvtest::run(controller->addFiles({makeFile(u"p1.pdf"_s), makeFile(u"p2.pdf"_s), makeFile(u"p3.pdf"_s)}));
    ASSERT_TRUE(kvtest::runUntil([this] { return calls("/process").size() == 2; }));
    // Two logged calls don't yet prove that no third is coming; draining the events gives one the
    // chance to show up before the count is read again.
    kvtest::drainEvents();
    EXPECT_EQ(calls("/process").size(), 2u);
    EXPECT_EQ(controller->processingCount(), 2);
    EXPECT_EQ(controller->items()[2]->phase(), u"queued"_s);
    EXPECT_EQ(controller->items()[0]->phase(), u"analyzing"_s);
    service().releaseDelays();
    // An answered call frees a place and the third starts. It is held by the same delay, hence
    // another release after this wait.
    ASSERT_TRUE(kvtest::runUntil([this] { return calls("/process").size() == 3; }));
    service().releaseDelays();
    ASSERT_TRUE(kvtest::runUntil([this] { return controller->processingCount() == 0; }));
    // Teardown waits for the requests in flight, so none may stay held.
    service().releaseDelays();
}

TEST_F(ImportBatchServiceTest, PollsStepByStepUntilTheBatchRestsThenStops)
{
    kvtest::run(controller->addFiles({makeFile(u"facture-21.pdf"_s), makeFile(u"illisible.pdf"_s)}));
    ASSERT_TRUE(kvtest::runUntil([this] { return idle(); }));
    // The process calls have been answered but the analysis goes on, and the poll is what follows
    // it from here.
    ASSERT_TRUE(controller->isPolling());
    EXPECT_EQ(controller->items()[0]->phase(), u"analyzing"_s);
    std::vector<QString> steps;
    // Each poll finds the analysis one step further, so the fourth tick brings the last step and
    // the ready status.
    for (int i = 0; i < 4; ++i) {
        tick();
        steps.push_back(controller->items()[0]->step());
    }
    EXPECT_EQ(steps, (std::vector<QString>{u"ai"_s, u"lines"_s, u"match"_s, u"done"_s}));
    EXPECT_EQ(controller->items()[0]->phase(), u"ready"_s);
    EXPECT_EQ(controller->items()[1]->phase(), u"error"_s);
    // A failed import counts as finished too; otherwise the unreadable file would keep the poll
    // alive.
    EXPECT_EQ(controller->finished().size(), 2u);
    // Taken once both imports are finished, so an equal count after one more tick shows that this
    // tick sent no request.
    const auto polls = service().requestsTo(importsPath()).size();
    // The first tick with nothing to follow asks nothing and ends the poll.
    tick();
    EXPECT_FALSE(controller->isPolling());
    EXPECT_EQ(service().requestsTo(importsPath()).size(), polls);
}

TEST_F(ImportBatchServiceTest, AStaleQueuedPollLeavesAFinishedImportAlone)
{
    kvtest::run(controller->addFiles({makeFile(u"s1.pdf"_s), makeFile(u"s2.pdf"_s)}));
    ASSERT_TRUE(kvtest::runUntil([this] { return idle(); }));
    const auto first = controller->items()[0]->documentImport->id;
    const auto second = controller->items()[1]->documentImport->id;
    // A changed copy goes in through replace, which finishes the first import here while the
    // service still has it under analysis. The second stays unfinished, so the poll still has
    // something to ask about.
    DocumentImport ready = *controller->items()[0]->documentImport;
    ready.status = u"ready"_s;
    controller->replace(ready);
    kvts::ForcedAnswer stale;
    stale.status = 200;
    // The first entry is older than what the controller knows and must be ignored; the second
    // brings news and must be applied. Checking both shows that the answer is sorted entry by
    // entry, not dropped whole.
    stale.body = kvts::Json{
        {"data", kvts::Json::array(
                     {{{"id", first}, {"original_name", "s1.pdf"}, {"status", "queued"}},
                      {{"id", second}, {"original_name", "s2.pdf"}, {"status", "analyzing"}, {"step", "lines"}}})}};
    service().forceAnswer(importsPath(), stale, 1);
    tick();
    EXPECT_EQ(controller->items()[0]->phase(), u"ready"_s);
    EXPECT_EQ(controller->items()[1]->step(), u"lines"_s);
}

TEST_F(ImportBatchServiceTest, NothingMovesAfterDispose)
{
    auto task = controller->addFiles({makeFile(u"d1.pdf"_s)});
    // The event loop has not run since the upload was asked for, so the controller is disposed of
    // before any answer can reach it.
    controller->dispose();
    // Read after dispose, so that only later notifications would make a difference.
    const int before = notifications;
    kvtest::run(std::move(task));
    ASSERT_TRUE(kvtest::runUntil([this] { return api->httpClient()->inFlight() == 0; }));
    // Far beyond the 1500 ms of a tick: a poll timer still set would fire now.
    clock.advance(std::chrono::seconds(10));
    kvtest::drainEvents();
    EXPECT_EQ(notifications, before);
    EXPECT_TRUE(calls("/process").empty());
    EXPECT_FALSE(controller->isPolling());
}

TEST_F(ImportBatchServiceTest, AnArchiveBecomesOneRowPerFileItHolds)
{
    const QString path = dir.filePath(u"pieces.zip"_s);
    int error = 0;
    zip_t* archive = zip_open(path.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_TRUE(archive);
    // libzip reads these buffers only when the archive is closed, and the 0 passed with each tells
    // it not to free them. They must stay valid until then, which static storage ensures. The size
    // less one leaves out the terminating zero.
    static const char first[] = "%PDF-1.4 first";
    static const char second[] = "%PDF-1.4 second";
    zip_file_add(archive, "in/facture-21.pdf", zip_source_buffer(archive, first, sizeof first - 1, 0), 0);
    zip_file_add(archive, "note-credit.pdf", zip_source_buffer(archive, second, sizeof second - 1, 0), 0);
    // Closing is what writes the archive to disk, so it has to succeed before the upload.
    ASSERT_EQ(zip_close(archive), 0);

    kvtest::run(controller->addFiles({path}));
    ASSERT_TRUE(kvtest::runUntil([this] { return idle(); }));
    const auto& items = controller->items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->phase(), u"expanded"_s);
    // The row takes the file's bare name, without the "in/" folder it had in the archive.
    EXPECT_EQ(items[1]->name, u"facture-21.pdf"_s);
    EXPECT_EQ(items[2]->name, u"note-credit.pdf"_s);
    EXPECT_TRUE(items[1]->file.isEmpty());
    // The archive's own row is done at once; its files are analysed like any other.
    EXPECT_EQ(calls("/process").size(), 2u);
    EXPECT_EQ(items[1]->phase(), u"analyzing"_s);
}

TEST(ImportBatchItems, ProgressFractions)
{
    const auto analysing = [](const char* step, int progress) {
        auto item = std::make_shared<ImportBatchItem>();
        DocumentImport imp;
        imp.status = u"analyzing"_s;
        imp.step = QString::fromLatin1(step);
        imp.progress = progress;
        item->documentImport = imp;
        return item;
    };
    // The expected values fit 0.1 + 0.85 × share, where the share is the larger of the step's own
    // and the reported progress. For "ai" at 10 % the step's 0.4 wins over 0.1 and gives 0.44; for
    // "text" at 60 % the progress wins and gives 0.61. An unknown step adds nothing and stays at
    // 0.1.
    const struct {
        const char* what;
        ImportBatchItemPtr item;
        double fraction;
    } cases[] = {
        {"step ai, progress 10", analysing("ai", 10), 0.44},
        {"step done", analysing("done", 0), 0.95},
        {"progress above the step", analysing("text", 60), 0.1 + 0.85 * 0.6},
        {"unknown step", analysing("other", 0), 0.1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(c.item->progressFraction(), c.fraction, 1e-9);
    }
    ImportBatchItem uploading;
    uploading.uploading = true;
    ImportBatchItem failed;
    failed.error = u"x"_s;
    // The mean of the two rows is checked, so their fractions must add up to 1.04. The failed row
    // has no import at all, only an error, and still has to count.
    EXPECT_NEAR((uploading.progressFraction() + failed.progressFraction()) / 2, 0.52, 1e-9);
}

} // namespace
