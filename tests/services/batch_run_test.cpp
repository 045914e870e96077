// Following a document batch on a clock the test moves: the two-second cadence measured from
// each answer, the failed-poll budget, cancelling before and after the creation answer, and
// what a loose answer's counters read as.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <variant>

#include "l10n/strings.h"
#include "models/batch_run.h"
#include "services/api_exception.h"
#include "support/manual_time.h"

using namespace kv;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A batch service in memory. Each poll takes the next scripted answer (a record, or a failure
// when it holds none); the last answer repeats.
struct BatchFakeService {
    explicit BatchFakeService(kvtest::ManualTime& time) : time(time) {}

    // The lambdas keep a pointer to this object, so the service must outlive the runs that use it;
    // the fixture holds it as a member and the runs are locals. They are also coroutines that read
    // their captures from the closure, so the backend must stay alive while a call is suspended.
    DocumentBatchBackend backend()
    {
        DocumentBatchBackend b;
        // The run's waits go through the manual clock, so they end when a test advances it and no
        // real time is spent.
        b.sleep = time.sleeper();
        b.create = [this](QString action, QStringList items) -> QCoro::Task<Json> {
            // Noted before the delay, so a test can read the arguments while the answer is still
            // pending.
            createdWith = {action, items};
            if (createDelay > 0ms)
                co_await time.sleeper()(createDelay);
            if (createFailure)
                std::rethrow_exception(createFailure);
            co_return Json(createAnswer);
        };
        b.fetch = [this](QString token) -> QCoro::Task<Json> {
            // Measured when the poll is asked, not when it is answered, and relative to start.
            // With a 5 s answer the first entry is still 2000 ms.
            pollTimes.push_back(std::chrono::milliseconds(time.now.toMSecsSinceEpoch() - start));
            pollTokens.push_back(token);
            if (pollDelay > 0ms)
                co_await time.sleeper()(pollDelay);
            // The entry is copied before it is removed, and the last one stays in place to be
            // repeated. The script must never be empty, as front() needs an element.
            std::optional<Json> next = polls.front();
            if (polls.size() > 1)
                polls.pop_front();
            // A plain runtime_error, not an ApiException, so it stands for a broken connection and
            // not for a refusal by the service.
            if (!next)
                throw std::runtime_error("connection reset");
            co_return Json(*next);
        };
        b.download = [this](QString) -> QCoro::Task<QByteArray> {
            ++downloads;
            co_return QByteArray("PK\x05\x06");
        };
        b.cancel = [this](QString token) -> QCoro::Task<void> {
            cancelled.push_back(token);
            co_return;
        };
        return b;
    }

    kvtest::ManualTime& time;
    // Reads the clock through the reference above, so it must stay declared after it.
    qint64 start = time.now.toMSecsSinceEpoch();
    Json createAnswer = Json{{"token", "b1"}, {"status", "queued"}, {"total", 3}, {"done", 0}};
    std::exception_ptr createFailure;
    std::chrono::milliseconds createDelay{0};
    std::chrono::milliseconds pollDelay{0};
    // Unless a test changes the script, the first poll already finds the batch ready.
    std::deque<std::optional<Json>> polls{Json{{"token", "b1"}, {"status", "ready"}}};
    std::pair<QString, QStringList> createdWith;
    std::vector<std::chrono::milliseconds> pollTimes;
    QStringList pollTokens;
    QStringList cancelled;
    int downloads = 0;
};

Json batchStatus(const char* status, int done = 0)
{
    return Json{{"token", "b1"}, {"status", status}, {"total", 3}, {"done", done}};
}

class BatchRunTest : public ::testing::Test {
protected:
    // Declared before service, which keeps a reference to it and reads it while being built.
    kvtest::ManualTime time;
    BatchFakeService service{time};
};

TEST_F(BatchRunTest, PollsTwoSecondsAfterEachAnswerUntilReady)
{
    service.polls = {batchStatus("running", 1), batchStatus("running", 2), batchStatus("ready", 3)};
    DocumentBatchRun run(service.backend(), u"zip"_s, {u"document:1"_s, u"import:2"_s});
    int readySignals = 0;
    QObject::connect(&run, &DocumentBatchRun::becameReady, [&] { ++readySignals; });
    run.start();
    // Moves no time, but lets the creation call run before its arguments are checked.
    time.advance(0ms);
    EXPECT_EQ(service.createdWith.first, u"zip"_s);
    EXPECT_EQ(service.createdWith.second, (QStringList{u"document:1"_s, u"import:2"_s}));
    // One millisecond short of the first poll. The next step goes on to 31.999 s, far past the
    // third answer at 6 s, so a poll made after "ready" would show up in the list.
    time.advance(1999ms);
    EXPECT_TRUE(service.pollTimes.empty());
    time.advance(30s);
    EXPECT_EQ(service.pollTimes, (std::vector<std::chrono::milliseconds>{2000ms, 4000ms, 6000ms}));
    EXPECT_EQ(service.pollTokens, (QStringList{u"b1"_s, u"b1"_s, u"b1"_s}));
    ASSERT_TRUE(run.record());
    EXPECT_TRUE(run.record()->ready());
    EXPECT_EQ(readySignals, 1);
    EXPECT_TRUE(run.finished());
}

TEST_F(BatchRunTest, ASlowAnswerDelaysTheNextPollInsteadOfOverlappingIt)
{
    service.pollDelay = 5s;
    service.polls = {batchStatus("running"), batchStatus("ready")};
    DocumentBatchRun run(service.backend(), u"print"_s, {u"document:1"_s});
    run.start();
    // The second answer arrives at 14 s (9 + 5). The rest of the minute shows that nothing is
    // asked after it.
    time.advance(60s);
    // 2 s wait, a 5 s answer, then 2 s again from that answer.
    EXPECT_EQ(service.pollTimes, (std::vector<std::chrono::milliseconds>{2000ms, 9000ms}));
}

TEST_F(BatchRunTest, FourFailedPollsAreForgivenTheFifthEndsTheBatch)
{
    const std::optional<Json> lost;
    {
        // Polls fall at 2, 4, 6 and 8 s and fail, which gives the count of 4. The one at 10 s
        // succeeds and sets the count back to 0, so the budget covers failures in a row, not the
        // total. The batch is ready at 12 s.
        service.polls = {lost, lost, lost, lost, batchStatus("running"), batchStatus("ready")};
        DocumentBatchRun run(service.backend(), u"zip"_s, {u"document:1"_s});
        run.start();
        time.advance(8s);
        EXPECT_EQ(run.failures(), 4);
        time.advance(2s);
        EXPECT_EQ(run.failures(), 0);
        EXPECT_FALSE(run.error());
        time.advance(10s);
        EXPECT_TRUE(run.record()->ready());
    }
    service.pollTimes.clear();
    // The clock has already moved 20 s, so the origin is reset along with the list of times for
    // the second run.
    service.start = time.now.toMSecsSinceEpoch();
    service.polls = {lost};
    DocumentBatchRun run(service.backend(), u"zip"_s, {u"document:1"_s});
    int failed = 0;
    QObject::connect(&run, &DocumentBatchRun::failedNow, [&] { ++failed; });
    run.start();
    // A minute has room for 30 polls at this pace. Five are made, the last at 10 s, and the
    // failure is announced once.
    time.advance(60s);
    EXPECT_EQ(service.pollTimes.size(), 5u);
    EXPECT_EQ(run.error(), Strings::of(u"batch.connection_lost"_s));
    EXPECT_EQ(failed, 1);
    EXPECT_TRUE(run.finished());
}

// The creation answer is due at 3 s and the cancel comes at 1 s, when no token is known yet, so
// there is nothing to name to the service. The late answer must not fill the record or start the
// polling.
TEST_F(BatchRunTest, CancelBeforeTheCreationAnswerNeitherFollowsNorCancels)
{
    service.createDelay = 3s;
    DocumentBatchRun run(service.backend(), u"zip"_s, {u"document:1"_s});
    run.start();
    time.advance(1s);
    run.cancel();
    time.advance(60s);
    EXPECT_FALSE(run.record());
    EXPECT_TRUE(service.pollTimes.empty());
    EXPECT_TRUE(service.cancelled.isEmpty());
}

TEST_F(BatchRunTest, CancelAfterCreationTellsTheServiceAndStopsPolling)
{
    service.polls = {batchStatus("running")};
    DocumentBatchRun run(service.backend(), u"zip"_s, {u"document:1"_s});
    run.start();
    // Between the first poll at 2 s and the next at 4 s. The cancel names the token from the
    // creation answer, and the poll at 4 s is never made.
    time.advance(3s);
    run.cancel();
    time.advance(60s);
    EXPECT_EQ(service.pollTimes.size(), 1u);
    EXPECT_EQ(service.cancelled, QStringList{u"b1"_s});
}

TEST_F(BatchRunTest, ARefusedCreationEndsWithAMessageNeverBusy)
{
    const auto tooMany = std::make_exception_ptr(ApiException(u"Trop de lots."_s, 429, {}, u"too_many_batches"_s));
    const auto unknownCode = std::make_exception_ptr(ApiException(u"Refusé par le service."_s, 422, {}, u"zzz"_s));
    const auto crash = std::make_exception_ptr(std::runtime_error("disk gone"));
    // A known code selects our own text, even though the service sent a message; an unknown code
    // falls back to that message. Holding the failures as exception_ptr lets one table mix their
    // types.
    const struct {
        const char* name;
        std::exception_ptr failure;
        QString expected;
    } cases[] = {
        {"known code", tooMany, Strings::of(u"batch.error.too_many_batches"_s)},
        {"unknown code", unknownCode, u"Refusé par le service."_s},
        // Our own words stay in the log: the user reads the generic failure.
        {"not a service failure", crash,
         Strings::of(u"batch.error_generic"_s, {{u"detail"_s, Strings::of(u"error.generic"_s)}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.createFailure = c.failure;
        DocumentBatchRun run(service.backend(), u"print"_s, {u"document:1"_s});
        run.start();
        time.advance(10s);
        EXPECT_EQ(run.error(), c.expected);
        // Finished although no record ever came, so a dialog waiting on the run is not left busy.
        EXPECT_TRUE(run.finished());
        EXPECT_TRUE(service.pollTimes.empty());
    }
}

TEST_F(BatchRunTest, TheFileIsDownloadedOnceForTheDialogAndAfreshForTheMessage)
{
    DocumentBatchRun run(service.backend(), u"zip"_s, {u"document:1"_s});
    run.start();
    time.advance(3s);
    ASSERT_TRUE(run.record()->ready());
    bool done = false;
    // The closure has a name because the coroutine reads its captured references from it after
    // each suspension; a temporary lambda would be gone by then.
    auto twice = [&]() -> QCoro::Task<void> {
        co_await run.fileBytes();
        co_await run.fileBytes();
        co_await run.downloadAgain();
        done = true;
    };
    auto task = twice();
    kvtest::runUntil([&] { return done; });
    // The two fileBytes() calls share one download, and downloadAgain() makes the second.
    EXPECT_EQ(service.downloads, 2);
}

TEST(BatchRecordRead, CountersThatNoBatchCanHoldReadAsZero)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        Json value;
        std::int64_t expected;
    } cases[] = {
        {"integer", 12, 12},
        {"fraction cut", 3.9, 3},
        {"numeric text", "7", 7},
        {"other text", "lots", 0},
        {"negative", -4, 0},
        {"negative fraction", -0.5, 0},
        {"NaN", nan, 0},
        {"infinite", inf, 0},
        {"minus infinite", -inf, 0},
        {"huge fraction", 1e300, 0},
        {"huge integer", std::int64_t{1} << 60, 0},
        {"huge unsigned", std::numeric_limits<std::uint64_t>::max(), 0},
        {"last exact integer", kMaxBatchCount, kMaxBatchCount},
        {"boolean", true, 0},
        {"null", nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(batchCount(&c.value), c.expected);
    }
}

TEST(BatchRecordRead, ProgressStaysWithinItsBar)
{
    const struct {
        const char* name;
        Json answer;
        std::optional<double> expected;
        std::int64_t total;
    } cases[] = {
        {"half", Json{{"status", "running"}, {"total", 4}, {"done", 2}}, 0.5, 4},
        {"done beyond total", Json{{"status", "running"}, {"total", 5}, {"done", 7}}, 1.0, 5},
        {"negative done", Json{{"status", "running"}, {"total", 5}, {"done", -3}}, 0.0, 5},
        {"total of 0 keeps moving", Json{{"status", "running"}, {"total", 0}, {"done", 2}}, std::nullopt, 0},
        {"NaN total keeps moving", Json{{"status", "running"}, {"total", std::nan("")}}, std::nullopt, 0},
        {"absent total counts the items", Json{{"status", "running"}, {"done", 1}}, 1.0 / 3.0, 3},
        {"queued keeps moving", Json{{"status", "queued"}, {"total", 3}, {"done", 1}}, std::nullopt, 3},
        {"absent status is queued", Json{{"total", 3}}, std::nullopt, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BatchRecord r = BatchRecord::read(c.answer, 3, false);
        EXPECT_EQ(r.total, c.total);
        // Fatal, because the next check reads the value through the optional.
        ASSERT_EQ(r.progress().has_value(), c.expected.has_value());
        if (c.expected) {
            EXPECT_DOUBLE_EQ(*r.progress(), *c.expected);
        }
    }
}

TEST(BatchRecordRead, NamesSkipsAndFailures)
{
    // The last argument tells a print batch from a zip and selects the default file name. A name
    // of blanks counts as missing.
    const BatchRecord zip = BatchRecord::read(Json{{"status", "ready"}}, 1, false);
    EXPECT_EQ(zip.fileName, u"documents.zip"_s);
    EXPECT_EQ(BatchRecord::read(Json{{"file_name", "  "}}, 1, true).fileName, u"print.pdf"_s);
    EXPECT_EQ(BatchRecord::read(Json{{"file_name", "../lot.zip"}}, 1, false).fileName, u"../lot.zip"_s);

    // A count that was sent wins over the list, even when the list is empty.
    const BatchRecord counted = BatchRecord::read(Json{{"skipped_count", 3}, {"skipped", Json::array()}}, 1, false);
    EXPECT_EQ(counted.skippedCount, 3);
    EXPECT_TRUE(counted.skipped.isEmpty());

    // Without a count, the readable entries are counted: three objects, with the bare 7 left out.
    // A label falls back to the item name, then to an empty string.
    const BatchRecord listed = BatchRecord::read(
        Json{{"skipped",
              Json::array({Json{{"label", "F-12"}, {"item", "document:4"}, {"reason", "no_file"}},
                           Json{{"item", "import:9"}, {"reason", "not_found"}}, Json{{"reason", "unavailable"}}, 7})}},
        1, false);
    EXPECT_EQ(listed.skippedCount, 3); // the lines shown: a stray number is no skipped item
    ASSERT_EQ(listed.skipped.size(), 3);
    EXPECT_EQ(listed.skipped[0].label, u"F-12"_s);
    EXPECT_EQ(listed.skipped[1].label, u"import:9"_s);
    EXPECT_EQ(listed.skipped[2].label, QString());

    // "expired" counts as a failure, and its own text wins over the error code sent with it. Under
    // "failed" the code selects the text, and an unknown code gives the general one.
    const BatchRecord expired = BatchRecord::read(Json{{"status", "expired"}, {"error_code", "too_large"}}, 1, false);
    EXPECT_TRUE(expired.failed());
    EXPECT_EQ(DocumentBatchRun::failedText(expired), Strings::of(u"batch.error.expired"_s));
    const BatchRecord large = BatchRecord::read(Json{{"status", "failed"}, {"error_code", "too_large"}}, 1, false);
    EXPECT_EQ(DocumentBatchRun::failedText(large), Strings::of(u"batch.error.too_large"_s));
    const BatchRecord odd = BatchRecord::read(Json{{"status", "failed"}, {"error_code", "cosmic_ray"}}, 1, false);
    EXPECT_EQ(DocumentBatchRun::failedText(odd), Strings::of(u"batch.failed"_s));
}

// A megabyte is 1,048,576 bytes here, so 524,288 gives "0.5". Below 10 MB one decimal is shown,
// and the choice is made on the bytes before rounding: 10,485,759 gives "10.0" and one byte more
// gives "10". A negative size reads as "0.0".
TEST(BatchRecordRead, ZipSizeInMegabytes)
{
    const struct {
        std::int64_t bytes;
        const char* text;
    } cases[] = {{0, "0.0"},         {524'288, "0.5"},   {10'485'759, "10.0"},
                 {10'485'760, "10"}, {15'728'640, "15"}, {-5, "0.0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(batchMegabytes(c.bytes), QString::fromLatin1(c.text));
    }
}

} // namespace
