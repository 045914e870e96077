// The registry of the user's export jobs against the test service, time moved by hand: which
// finished files are delivered and when, exactly once per user in the run, what a failed save
// leaves, the poll that runs only while a job is active, and the dock's flags.
#include <gtest/gtest.h>

#include <QTimeZone>

#include <functional>
#include <map>

#include "features/exports/logic/export_jobs.h"
#include "l10n/app_locale.h"
#include "models/company.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/endpoints/companies.h"
#include "services/endpoints/exports.h"
#include "services/http/http_client.h"
#include "support/fake_clock.h"
#include "support/memory_secret_store.h"
#include "support/run_task.h"
#include "support/scoped_connection.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "util/background_work.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;
using namespace std::chrono_literals;

namespace {

class ExportJobsTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        AppLocale::instance().code.set(u"fr"_s);
        api = makeApi(adminToken());
        company = QString::fromStdString(seed().dossiers.at(0).publicToken);
        const auto read = kvtest::run(api->companies().company(DossierToken{company}));
        ASSERT_TRUE(read.value);
        ASSERT_FALSE(read.value->fiscalYears.empty());
        fiscalYearId = read.value->fiscalYears.front().id;
        service().clearRequests();
    }
    void TearDown() override
    {
        jobs.reset();
        kvtest::runUntil([this] { return api->httpClient()->inFlight() == 0; });
    }

    std::unique_ptr<ApiClient> makeApi(const QString& token)
    {
        return std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, vault, device, token);
    }

    // A registry of `user` over `client`, saving with `outcome` (none: no window to save in).
    void follow(const QString& user, std::optional<JobFileSaved> outcome = JobFileSaved::saved,
                ApiClient* client = nullptr)
    {
        jobs = std::make_unique<ExportJobs>(
            client ? *client : *api, memory.of(user),
            ExportJobs::Options{.tickers = clock.factory(), .now = {}, .work = &work, .userId = user});
        if (outcome)
            jobs->setSaver([this, outcome](QString name, QByteArray bytes) -> QCoro::Task<JobFileSaved> {
                saved.emplace_back(name, bytes);
                co_return *outcome;
            });
    }

    Json exportBody(const char* type = "journals", const char* format = "csv")
    {
        return Json{{"kind", "export"},
                    {"type", type},
                    {"format", format},
                    {"label", "Journaux"},
                    {"params", {{"fiscal_year_id", fiscalYearId}}}};
    }

    // Waits for every request of the client to be answered, then lets the event loop settle.
    void settle()
    {
        ASSERT_TRUE(kvtest::runUntil([this] { return api->httpClient()->inFlight() == 0; }));
        kvtest::drainEvents();
        ASSERT_TRUE(kvtest::runUntil([this] { return api->httpClient()->inFlight() == 0; }));
    }
    void poll()
    {
        clock.advance(ExportJobs::kPollInterval);
        settle();
    }

    ExportJobInfo started(Json body)
    {
        auto made = kvtest::run(jobs->start(DossierToken{company}, std::move(body)));
        EXPECT_TRUE(made.value);
        settle();
        return made.value.value_or(ExportJobInfo());
    }

    std::size_t marks(std::int64_t id)
    {
        return service().requestsTo("/v1/me/export-jobs/" + std::to_string(id) + "/downloaded").size();
    }

    Preferences prefs;
    kvtest::MemorySecretStore vault;
    DeviceIdentity device{vault, prefs};
    std::unique_ptr<ApiClient> api;
    kvtest::FakeClock clock;
    ExportJobsMemory memory;
    // The session's background work; it outlives the registry, as the session's does.
    BackgroundWork work;
    std::unique_ptr<ExportJobs> jobs;
    std::vector<std::pair<QString, QByteArray>> saved;
    QString company;
    std::int64_t fiscalYearId = 0;
};

TEST_F(ExportJobsTest, AStartedJobIsFollowedDeliveredOnceAndThePollStops)
{
    follow(u"1"_s);
    EXPECT_FALSE(jobs->polling());
    const ExportJobInfo job = started(exportBody());
    EXPECT_EQ(job.status(), u"queued"_s);
    EXPECT_TRUE(jobs->state().value().expanded);
    EXPECT_TRUE(jobs->state().value().visible());
    EXPECT_TRUE(jobs->polling());

    poll(); // running
    EXPECT_TRUE(saved.empty());
    poll(); // done: fetched and saved
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_TRUE(saved[0].first.startsWith(u"journals-"_s));
    EXPECT_TRUE(saved[0].first.endsWith(u".csv"_s));
    EXPECT_FALSE(saved[0].second.isEmpty());
    EXPECT_EQ(marks(job.id()), 1u);
    ASSERT_EQ(jobs->jobs().size(), 1u);
    EXPECT_TRUE(jobs->jobs()[0].downloaded());
    // Nothing active: no timer, and time passing asks nothing more.
    EXPECT_FALSE(jobs->polling());
    service().clearRequests();
    clock.advance(60s);
    settle();
    EXPECT_TRUE(service().requestsTo("/v1/me/export-jobs").empty());
}

TEST_F(ExportJobsTest, TwoQuickRefreshesDeliverOnce)
{
    follow(u"1"_s);
    const ExportJobInfo job = started(exportBody());
    poll(); // running
    // A poll and a sign-in's reload both see the job finish.
    auto first = jobs->refresh(false);
    auto second = jobs->refresh(true);
    kvtest::run(std::move(first));
    kvtest::run(std::move(second));
    settle();
    EXPECT_EQ(saved.size(), 1u);
    EXPECT_EQ(marks(job.id()), 1u);
}

TEST_F(ExportJobsTest, AJobStartedWhileAPollIsInFlightStaysListedAndIsDelivered)
{
    follow(u"1"_s);
    // A poll asks for the list and its answer, made before the job exists, arrives after it.
    service().holdAnswers("/v1/me/export-jobs", std::chrono::minutes(5), 1);
    auto inFlight = jobs->refresh(false);
    ASSERT_TRUE(kvtest::runUntil([this] { return service().requestsTo("/v1/me/export-jobs").size() == 1; }));
    auto made = jobs->start(DossierToken{company}, exportBody());
    ASSERT_TRUE(kvtest::runUntil([this] { return !jobs->jobs().empty(); }));
    const std::int64_t id = jobs->jobs().front().id();
    service().releaseDelays();
    kvtest::run(std::move(made));
    kvtest::run(std::move(inFlight));
    settle();
    ASSERT_EQ(jobs->jobs().size(), 1u);
    EXPECT_EQ(jobs->jobs()[0].id(), id);
    EXPECT_TRUE(jobs->state().value().visible());
    EXPECT_TRUE(jobs->polling());

    poll(); // listed by the service now, running
    poll(); // done
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(marks(id), 1u);
    EXPECT_FALSE(jobs->polling());
}

TEST_F(ExportJobsTest, WhatASignInDeliversAndHides)
{
    // Jobs made by another registry of the same user: one done and fetched elsewhere, one done
    // and not fetched, one without an address yet.
    follow(u"1"_s, std::nullopt);
    const ExportJobInfo fetched = started(exportBody());
    poll();
    poll();
    kvtest::run(api->exports().markExportJobDownloaded(fetched.id()));
    const ExportJobInfo waiting = started(exportBody("trial-balance", "pdf"));
    poll();
    poll();
    EXPECT_TRUE(saved.empty());

    // First seen done by a plain poll: not delivered (it was not followed while it ran).
    follow(u"2"_s);
    kvtest::run(jobs->refresh(false));
    settle();
    EXPECT_TRUE(saved.empty());

    // The sign-in's reload of the user delivers the one not fetched, and only it.
    follow(u"1"_s);
    jobs->resume();
    settle();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_TRUE(saved[0].first.startsWith(u"trial-balance-"_s));
    EXPECT_EQ(marks(waiting.id()), 1u);
    EXPECT_EQ(marks(fetched.id()), 1u); // the test's own mark only
    EXPECT_TRUE(jobs->state().value().visible());
    EXPECT_FALSE(jobs->polling());

    // Everything settled at the next sign-in: the dock stays out of the way.
    follow(u"1"_s);
    jobs->resume();
    settle();
    EXPECT_EQ(jobs->jobs().size(), 2u);
    EXPECT_FALSE(jobs->state().value().visible());
}

TEST_F(ExportJobsTest, ASignInOverAnEmptyListOrAnActiveJob)
{
    follow(u"1"_s);
    jobs->resume();
    settle();
    EXPECT_FALSE(jobs->state().value().visible());
    EXPECT_FALSE(jobs->polling());

    started(exportBody());
    follow(u"1"_s);
    jobs->resume();
    settle();
    EXPECT_TRUE(jobs->hasActive());
    EXPECT_TRUE(jobs->state().value().visible());
    EXPECT_TRUE(jobs->polling());
}

TEST_F(ExportJobsTest, AFileIsDeliveredOncePerUserInTheRunAndNeverToAnother)
{
    follow(u"1"_s);
    const ExportJobInfo job = started(exportBody());
    // The mark is lost: the service still says the file was not fetched.
    service().forceStatus("/v1/me/export-jobs/" + std::to_string(job.id()) + "/downloaded", 500, 1);
    poll();
    poll();
    ASSERT_EQ(saved.size(), 1u);

    // Signed out and in again in the same run: not delivered a second time.
    follow(u"1"_s);
    jobs->resume();
    settle();
    EXPECT_EQ(saved.size(), 1u);
    ASSERT_EQ(jobs->jobs().size(), 1u);
    EXPECT_FALSE(jobs->jobs()[0].downloaded());

    // Another user of this machine signs in: the first user's jobs are not theirs.
    auto other = makeApi(tokenFor(seed().collaborator.email));
    follow(u"2"_s, JobFileSaved::saved, other.get());
    jobs->resume();
    ASSERT_TRUE(kvtest::runUntil([&] { return other->httpClient()->inFlight() == 0; }));
    kvtest::drainEvents();
    EXPECT_EQ(saved.size(), 1u);
    EXPECT_TRUE(jobs->jobs().empty());
    jobs.reset();
}

TEST_F(ExportJobsTest, AFailedSaveStaysReadyAndUnmarked)
{
    struct Case {
        const char* what;
        std::optional<JobFileSaved> outcome;
        bool delivered;
    };
    const Case cases[] = {
        {"the file could not be written", JobFileSaved::failed, false},
        {"no window to save into", std::nullopt, false},
        {"the user closed the save dialog", JobFileSaved::declined, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The service may give a removed job's id again: each case counts its own requests.
        service().clearRequests();
        follow(QString::fromLatin1(c.what), c.outcome);
        const ExportJobInfo job = started(exportBody());
        poll();
        poll();
        EXPECT_EQ(marks(job.id()), c.delivered ? 1u : 0u);
        ASSERT_FALSE(jobs->jobs().empty());
        EXPECT_EQ(jobs->jobs()[0].downloaded(), c.delivered);
        // Later polls leave it alone; the next sign-in brings what was not delivered.
        follow(QString::fromLatin1(c.what), JobFileSaved::saved);
        saved.clear();
        jobs->resume();
        settle();
        EXPECT_EQ(saved.size(), c.delivered ? 0u : 1u);
        EXPECT_EQ(marks(job.id()), 1u);
        kvtest::run(jobs->clearFinished());
        settle();
        ASSERT_TRUE(jobs->jobs().empty());
    }
}

TEST_F(ExportJobsTest, JobsWithoutAFileOrAlreadyDone)
{
    follow(u"1"_s);
    // A job the service makes at once: delivered from the answer to its creation.
    Json done = Json::parse(R"({"data": {"id": 900, "status": "done", "kind": "export", "type": "journals",
        "format": "csv", "download_url": "PLACEHOLDER"}})");
    const std::string fileUrl = baseUrl().chopped(3).toStdString() + "/v1/ping";
    done["data"]["download_url"] = fileUrl;
    service().forceAnswer("/v1/companies/" + company.toStdString() + "/export-jobs", {.status = 201, .body = done}, 1);
    started(exportBody());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].first, u"journals.csv"_s); // no name from the service
    EXPECT_FALSE(jobs->polling());

    // Done without an address: nothing to fetch, nothing marked.
    saved.clear();
    Json bare = Json::parse(R"({"data": [{"id": 901, "status": "done", "downloaded": false}]})");
    service().forceAnswer("/v1/me/export-jobs", {.status = 200, .body = bare}, 1);
    jobs->resume();
    settle();
    EXPECT_TRUE(saved.empty());
    EXPECT_EQ(marks(901), 0u);
}

TEST_F(ExportJobsTest, OnlyHttpsOrThisMachinesHttpIsFetched)
{
    // A signed address is fetched as given only over https, or http to this machine: a file:
    // address would read a local file and save it, a remote http one would send the signature
    // in clear.
    const std::string local = baseUrl().chopped(3).toStdString() + "/v1/ping";
    const struct {
        std::string url;
        bool fetched;
    } cases[] = {{"file:///etc/hostname", false},
                 {"http://export-files.example.net/v1/ping", false},
                 {"ftp://127.0.0.1/file", false},
                 {"/v1/ping", false},
                 {local, true}};
    std::int64_t id = 950;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        saved.clear();
        Json listed = Json::parse(R"({"data": [{"id": 0, "status": "done", "type": "journals", "format": "csv"}]})");
        listed["data"][0]["id"] = ++id;
        listed["data"][0]["download_url"] = c.url;
        service().forceAnswer("/v1/me/export-jobs", {.status = 200, .body = listed}, 1);
        follow(u"1"_s);
        jobs->resume();
        settle();
        EXPECT_EQ(saved.size(), c.fetched ? 1u : 0u);
        EXPECT_EQ(marks(id), c.fetched ? 1u : 0u);
    }
}

// However many jobs the service lists, the registry keeps the first ones, in its order.
TEST_F(ExportJobsTest, AListOfAnyLengthKeepsItsFirstJobs)
{
    Json listed = {{"data", Json::array()}};
    for (int id = 1; id <= 5000; ++id)
        listed["data"].push_back({{"id", id}, {"status", "failed"}, {"type", "journals"}, {"format", "csv"}});
    service().forceAnswer("/v1/me/export-jobs", {.status = 200, .body = listed}, 1);
    follow(u"1"_s);
    jobs->resume();
    settle();
    ASSERT_EQ(jobs->jobs().size(), ExportJobs::kMaxJobs);
    EXPECT_EQ(jobs->jobs().front().id(), 1);
    EXPECT_EQ(jobs->jobs().back().id(), std::int64_t(ExportJobs::kMaxJobs));
}

TEST_F(ExportJobsTest, AFollowedFailureShowsTheDockAndTheListSurvivesAFailedRead)
{
    follow(u"1"_s);
    // Annual accounts of an open year fail on the service, with its reason.
    const ExportJobInfo job = started(exportBody("annual-accounts", "pdf"));
    jobs->hide();
    EXPECT_FALSE(jobs->state().value().visible());
    poll();
    poll();
    ASSERT_EQ(jobs->jobs().size(), 1u);
    EXPECT_EQ(jobs->jobs()[0].status(), u"failed"_s);
    EXPECT_TRUE(jobs->jobs()[0].error().has_value());
    EXPECT_TRUE(jobs->state().value().visible());
    EXPECT_TRUE(saved.empty());
    EXPECT_FALSE(jobs->polling());

    // A failed read keeps the list; an active job keeps the poll armed.
    started(exportBody());
    service().forceStatus("/v1/me/export-jobs", 503, 1);
    poll();
    EXPECT_EQ(jobs->jobs().size(), 2u);
    EXPECT_TRUE(jobs->polling());
    (void)job;
}

// While the service makes a job, it is a job of the session's work in the dock, with the
// service's progress; it leaves the work however it ends, and the work's own cancel (the
// session ends, another user comes) stops the polls without a word to the service.
TEST_F(ExportJobsTest, AJobRunsInTheSessionsBackgroundWorkUntilItEnds)
{
    struct Case {
        const char* what;
        const char* type;
        std::function<void(const ExportJobInfo&)> end;
        JobStage stage;
        // The service still makes it: only the client stopped following.
        bool stillRuns;
    };
    const std::vector<Case> cases{
        {"made by the service", "journals", [this](const ExportJobInfo&) { poll(); }, JobStage::done, false},
        // Annual accounts of an open year fail on the service.
        {"failed on the service", "annual-accounts", [this](const ExportJobInfo&) { poll(); }, JobStage::failed, false},
        {"dismissed while it ran", "journals", [this](const ExportJobInfo& job) { kvtest::run(jobs->dismiss(job)); },
         JobStage::cancelled, false},
        {"the session ended", "journals", [this](const ExportJobInfo&) { work.endAll(); }, JobStage::cancelled, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        follow(u"1"_s);
        const ExportJobInfo job = started(exportBody(c.type, "pdf"));
        ASSERT_EQ(work.size(), 1);
        QPointer<BackgroundJob> running = work.running().front();
        EXPECT_EQ(running->place(), JobPlace::dock);
        EXPECT_EQ(running->userId(), u"1"_s);
        std::optional<JobStatus> last;
        const kvtest::ScopedConnection listening =
            QObject::connect(&running->status(), &NotifierBase::changed, running,
                             [&last, running] { last = running->status().value(); });
        poll(); // running
        ASSERT_TRUE(last);
        EXPECT_EQ(last->step, u"running"_s);
        EXPECT_FALSE(last->over());

        c.end(job);
        settle();
        EXPECT_EQ(last->stage, c.stage);
        EXPECT_EQ(work.size(), 0);
        EXPECT_EQ(jobs->hasActive(), c.stillRuns);
        EXPECT_FALSE(jobs->polling());
        if (c.stillRuns) {
            // Nothing more is asked, and nothing was said to the service about the job.
            service().clearRequests();
            clock.advance(60s);
            settle();
            EXPECT_TRUE(service().requestsTo("/v1/me/export-jobs").empty());
            EXPECT_TRUE(service().requestsTo("/v1/me/export-jobs/" + std::to_string(job.id())).empty());
        }
        jobs.reset();
        kvtest::drainEvents();
    }
}

TEST_F(ExportJobsTest, DismissingTheLastClosesThePanel)
{
    follow(u"1"_s);
    const ExportJobInfo first = started(exportBody());
    const ExportJobInfo second = started(exportBody("trial-balance", "pdf"));
    EXPECT_EQ(jobs->jobs().front().id(), second.id()); // a new job comes first
    kvtest::run(jobs->dismiss(first));
    EXPECT_TRUE(jobs->state().value().expanded);
    // The service refusing the deletion changes nothing here.
    service().forceStatus("/v1/me/export-jobs/" + std::to_string(second.id()), 500, 1);
    kvtest::run(jobs->dismiss(second));
    settle();
    EXPECT_TRUE(jobs->jobs().empty());
    EXPECT_FALSE(jobs->state().value().expanded);
    EXPECT_FALSE(jobs->polling());
    EXPECT_EQ(service().requestsTo("/v1/me/export-jobs/" + std::to_string(first.id())).size(), 1u);
}

TEST_F(ExportJobsTest, ClearFinishedKeepsWhatRunsAndDownloadAgainFetchesAFreshAddress)
{
    follow(u"1"_s);
    const ExportJobInfo done = started(exportBody());
    poll();
    poll();
    ASSERT_EQ(saved.size(), 1u);
    kvtest::run(jobs->downloadAgain(jobs->jobs()[0]));
    settle();
    EXPECT_EQ(saved.size(), 2u);
    EXPECT_EQ(service().requestsTo("/v1/me/export-jobs/" + std::to_string(done.id())).size(), 1u);

    started(exportBody("trial-balance", "pdf"));
    kvtest::run(jobs->clearFinished());
    settle();
    ASSERT_EQ(jobs->jobs().size(), 1u);
    EXPECT_TRUE(jobs->jobs()[0].isActive());
}

TEST_F(ExportJobsTest, SeenAtIsKeptForTheUserAcrossSessions)
{
    follow(u"1"_s);
    const ExportJobInfo job(Json{{"id", 5}, {"created_at", "2026-03-01T09:00:00Z"}});
    const QDateTime first = jobs->seenAt(job);
    EXPECT_EQ(first, QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC).toLocalTime());
    follow(u"1"_s);
    EXPECT_EQ(jobs->seenAt(ExportJobInfo(Json{{"id", 5}, {"started_at", "2026-03-01T10:00:00Z"}})), first);
}

} // namespace
