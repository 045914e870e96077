// Background jobs end once, with the outcome that came first: what the work reports after a
// cancel, or after it ended, changes nothing; cancelling stops the work exactly once; the work
// of a session cancels only what it should when a user changes or the session goes, and lets
// an ended job go without keeping it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

#include "util/background_work.h"

using namespace Qt::StringLiterals;

namespace {

void letEndedJobsGo() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

struct OutcomeCase {
    const char* name;
    std::function<void(kv::BackgroundJob&)> first;
    kv::JobStage stage;
    QString error;
    int stops;
};

TEST(BackgroundWork, AJobEndsOnceWithItsFirstOutcome)
{
    const std::vector<OutcomeCase> cases{
        {"finished", [](kv::BackgroundJob& job) { job.finish(); }, kv::JobStage::done, {}, 0},
        {"failed", [](kv::BackgroundJob& job) { job.fail(u"Le lot a échoué"_s); }, kv::JobStage::failed,
         u"Le lot a échoué"_s, 0},
        // The stop makes the work report its own end (a worker killed answers with a failure).
        {"cancelled", [](kv::BackgroundJob& job) { job.cancel(); }, kv::JobStage::cancelled, {}, 1},
    };
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the work: its end stops what still runs, and that reaches these.
        int stops = 0;
        kv::BackgroundJob* started = nullptr;
        int ended = 0;
        kv::BackgroundWork work;
        kv::BackgroundJob& job = work.start({.kind = u"local_export"_s, .stop = [&] {
                                                 ++stops;
                                                 started->fail(u"worker ended"_s);
                                             }});
        started = &job;
        QObject::connect(&job, &kv::BackgroundJob::ended, [&] { ++ended; });
        job.progress(0.4, u"cache"_s);
        c.first(job);
        // Whatever comes after is too late.
        job.progress(0.9, u"zip"_s);
        job.finish();
        job.fail(u"later"_s);
        job.cancel();
        EXPECT_EQ(job.status().value().stage, c.stage);
        EXPECT_EQ(job.status().value().error, c.error);
        EXPECT_EQ(job.status().value().fraction, 0.4) << "the progress it had reached stays";
        EXPECT_EQ(stops, c.stops);
        EXPECT_EQ(ended, 1);
        EXPECT_EQ(work.size(), 0);
    }
}

TEST(BackgroundWork, ProgressStaysWithinItsBounds)
{
    kv::BackgroundWork work;
    kv::BackgroundJob& job = work.start({.kind = u"export_job"_s, .place = kv::JobPlace::dock});
    const std::vector<std::pair<std::optional<double>, std::optional<double>>> cases{
        {0.25, 0.25}, {1.7, 1.0}, {-0.2, 0.0}, {std::nullopt, std::nullopt}};
    for (const auto& [told, shown] : cases) {
        job.progress(told, u"running"_s);
        EXPECT_EQ(job.status().value().fraction, shown);
        EXPECT_EQ(job.status().value().step, u"running"_s);
        EXPECT_FALSE(job.over());
    }
}

TEST(BackgroundWork, AChangeOfUserCancelsOnlyAnotherUsersJobs)
{
    // Declared before the work: should an ASSERT end the case early, the work's end stops the
    // jobs still running, and that reaches these.
    std::vector<QString> stopped;
    int changes = 0;
    kv::BackgroundWork work;
    const auto startFor = [&](const QString& user) -> QPointer<kv::BackgroundJob> {
        return &work.start(
            {.kind = u"document_batch"_s, .place = kv::JobPlace::message, .userId = user, .stop = [&stopped, user] {
                 stopped.push_back(user);
             }});
    };
    QPointer<kv::BackgroundJob> mine = startFor(u"41"_s);
    QPointer<kv::BackgroundJob> theirs = startFor(u"42"_s);
    QPointer<kv::BackgroundJob> unknown = startFor(QString());
    QObject::connect(&work, &kv::BackgroundWork::changed, [&] { ++changes; });

    // The owner of a restored token becomes known: no change of user for what it started.
    work.keepOnly(u"41"_s);
    EXPECT_EQ(stopped, (std::vector<QString>{u"42"_s}));
    ASSERT_EQ(work.size(), 2);
    EXPECT_EQ(work.running().front(), mine.data());
    EXPECT_EQ(work.running().back(), unknown.data());
    EXPECT_EQ(changes, 1);
    letEndedJobsGo();
    EXPECT_TRUE(mine);
    EXPECT_TRUE(unknown);
    EXPECT_FALSE(theirs) << "an ended job is not kept";

    work.endAll();
    EXPECT_EQ(stopped, (std::vector<QString>{u"42"_s, u"41"_s, QString()}));
    EXPECT_EQ(work.size(), 0);
}

TEST(BackgroundWork, TheSessionsEndStopsWhatStillRuns)
{
    int stops = 0;
    QPointer<kv::BackgroundJob> running;
    QPointer<kv::BackgroundJob> finished;
    {
        kv::BackgroundWork work;
        running = &work.start({.kind = u"local_export"_s, .stop = [&] { ++stops; }});
        finished = &work.start({.kind = u"local_export"_s, .stop = [&] { ++stops; }});
        finished->finish();
    }
    EXPECT_EQ(stops, 1) << "only the running job had work to stop";
    EXPECT_FALSE(running);
    EXPECT_FALSE(finished);
}

} // namespace
