// A day offline interrupted anywhere must end as an uninterrupted one: the scenario of
// offline_scenario/ runs in a fresh program that is killed at a named place (or whose n-th
// store job fails), is started again on the same store and synchronises to the end. The
// store must be whole, the outbox and the cached answers as after an uninterrupted run, and
// the service must have applied every queued write exactly once and never seen a
// temporary id.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <utility>

#include <httplib.h>

#include "models/json_tools.h"
#include "offline/local_store.h"
#include "offline/sealed_vfs.h"
#include "offline_scenario/sync_scenario.h"
#include "support/run_task.h"
#include "support/sqlite_db.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"

using namespace Qt::StringLiterals;
using kv::Json;

namespace {

QString newStoreKey()
{
    QByteArray key(32, '\0');
    QRandomGenerator::system()->generate(key.begin(), key.end());
    return QString::fromLatin1(key.toBase64());
}

// What the service applied, as its control path reports it.
Json serviceState(kvts::TestService& service)
{
    httplib::Client client("127.0.0.1", service.port());
    const auto answer = client.Get("/__control/state");
    if (!answer || answer->status != 200)
        return Json();
    return Json::parse(answer->body, nullptr, false);
}

// Every queued write of the scenario reached the service once, with real ids only, and
// each after the record it names.
void expectAppliedOnce(kvts::TestService& service)
{
    const Json state = serviceState(service);
    ASSERT_TRUE(state.is_object()) << "no state from the service";
    EXPECT_EQ(state.value("negative_keys_seen", -1), 0);
    const Json counts = state.value("applied_count_by_id", Json::object());
    for (const char* id : {"scenario-journal", "scenario-party", "scenario-rule", "scenario-recurring",
                           "scenario-rename", "scenario-edit"})
        EXPECT_EQ(counts.value(id, 0), 1) << id;
    // Where each was first applied.
    std::map<std::string, std::size_t> at;
    const Json ledger = state.value("ledger", Json::array());
    for (std::size_t i = 0; i < ledger.size(); ++i)
        if (ledger[i].value("status", "") == "applied")
            at.emplace(ledger[i].value("client_mutation_id", ""), i);
    for (const auto& [before, after] :
         {std::pair{"scenario-journal", "scenario-rule"}, std::pair{"scenario-journal", "scenario-edit"},
          std::pair{"scenario-party", "scenario-recurring"}}) {
        ASSERT_TRUE(at.contains(before) && at.contains(after)) << before << ", " << after;
        EXPECT_LT(at[before], at[after]) << before << " after " << after;
    }
}

// One scenario run on its own service, store and progress; the service starts from `image`
// when given (the suite's one seed), else seeds its own.
struct ScenarioRun {
    explicit ScenarioRun(std::shared_ptr<const kvts::SeedImage> image = nullptr)
        : runner(kvts::TestService::Options{.image = std::move(image)})
    {
    }

    QTemporaryDir dir;
    kvtest::TestServiceRunner runner;
    QString key = newStoreKey();
    QString token = runner.tokenFor(runner.seed().admin.email);
    QString dossier = QString::fromStdString(runner.seed().dossiers.at(0).publicToken);

    kvscenario::Setup setup() const { return {dir.path(), runner.baseUrl(), token, dossier, key}; }

    Json final() const
    {
        QFile file(dir.filePath(u"final.json"_s));
        if (!file.open(QIODevice::ReadOnly))
            return Json();
        const QByteArray bytes = file.readAll();
        return Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    }

    void expectStoreWhole() const
    {
        kv::SealedVfs sealed(QByteArray::fromBase64(key.toLatin1()));
        kvtest::SqliteDb db(kvscenario::storeFolder(dir.path()) + u"/store.db"_s, sealed.name());
        ASSERT_EQ(kv::SealedVfs::prepareConnection(db.handle()), SQLITE_OK);
        EXPECT_EQ(db.text("PRAGMA integrity_check"), u"ok"_s);
    }
};

class SyncCrashTest : public ::testing::Test {
protected:
    struct Ended {
        bool killed = false;
        int code = -1;
        QString errors;
    };

    // Starts the scenario program, optionally armed to die at `crashAt`, and waits for it;
    // `whileRunning` may end it itself (it answers true once it did).
    static Ended runChild(ScenarioRun& run, const QString& crashAt = {},
                          const std::function<bool(QProcess&)>& whileRunning = nullptr)
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (crashAt.isEmpty())
            env.remove(u"KV_CRASH_AT"_s);
        else
            env.insert(u"KV_CRASH_AT"_s, crashAt);
        // The program ends with its hub alive, as the product does: what its coroutines still
        // hold at that moment is no leak worth a failure here.
        env.insert(u"ASAN_OPTIONS"_s, env.value(u"ASAN_OPTIONS"_s) + u":detect_leaks=0"_s);
        child.setProcessEnvironment(env);
        const kvscenario::Setup s = run.setup();
        child.start(QStringLiteral(KV_SCENARIO_CHILD), {s.folder, s.serviceUrl, s.token, s.dossier, s.storeKey});
        EXPECT_TRUE(child.waitForStarted());
        bool endedByTest = false;
        kvtest::runUntil([&] {
            if (!endedByTest && whileRunning && whileRunning(child))
                endedByTest = true;
            return child.state() == QProcess::NotRunning;
        });
        child.waitForFinished();
        Ended ended;
        ended.killed = child.exitStatus() == QProcess::CrashExit;
        ended.code = child.exitCode();
        ended.errors = QString::fromUtf8(child.readAllStandardError());
        return ended;
    }

    static void SetUpTestSuite()
    {
        s_image = std::make_shared<const kvts::SeedImage>();
        s_reference = new ScenarioRun(s_image);
        const Ended ended = runChild(*s_reference);
        ASSERT_EQ(ended.code, 0) << ended.errors.toStdString();
        s_expected = new Json(s_reference->final());
    }

    static void TearDownTestSuite()
    {
        delete s_expected;
        delete s_reference;
        s_expected = nullptr;
        s_reference = nullptr;
        s_image.reset();
    }

    // The interrupted run, started again, ends as the reference did.
    static void expectSameEnd(ScenarioRun& run)
    {
        const Ended again = runChild(run);
        ASSERT_EQ(again.code, 0) << again.errors.toStdString();
        run.expectStoreWhole();
        ASSERT_TRUE(s_expected && s_expected->is_object());
        EXPECT_EQ(run.final(), *s_expected) << run.final().dump(1);
        EXPECT_TRUE(run.final().value("outbox", Json()).empty());
        expectAppliedOnce(run.runner.service());
    }

    static inline std::shared_ptr<const kvts::SeedImage> s_image;
    static inline ScenarioRun* s_reference = nullptr;
    static inline Json* s_expected = nullptr;
};

TEST_F(SyncCrashTest, AnUninterruptedRunAppliesEveryWriteOnce)
{
    ASSERT_TRUE(s_expected && s_expected->is_object());
    EXPECT_TRUE(s_expected->value("outbox", Json()).empty());
    // The new journal and its rule came back from the service with real ids.
    const Json rules = s_expected->at("cache").value("/journal-rules", Json());
    const Json* list = kv::listOf(rules);
    ASSERT_TRUE(list);
    bool found = false;
    for (const Json& rule : *list)
        if (rule.value("match_value", "") == "OFF-") {
            found = true;
            EXPECT_GT(kv::jsonId(rule.value("journal_id", Json())).value_or(-1), 0);
        }
    EXPECT_TRUE(found);
    // The journal holds the edit made while it was being sent; the recurring entry names
    // the new party by the id the service gave it.
    const Json journals = s_expected->at("cache").value("/journals", Json());
    const Json parties = s_expected->at("cache").value("/third-parties", Json());
    const Json recurring = s_expected->at("cache").value("/recurring-entries", Json());
    ASSERT_TRUE(kv::listOf(journals) && kv::listOf(parties) && kv::listOf(recurring));
    const auto byField = [](const Json* list, const char* field, const char* value) {
        for (const Json& item : *list)
            if (item.value(field, Json()) == value)
                return item;
        return Json();
    };
    EXPECT_EQ(byField(kv::listOf(journals), "code", "OFF1").value("label", Json()), "Edited while sent");
    const Json party = byField(kv::listOf(parties), "name", "Offline supplier");
    const Json rent = byField(kv::listOf(recurring), "label", "Offline rent");
    ASSERT_TRUE(party.is_object() && rent.is_object());
    EXPECT_GT(kv::jsonId(party.value("id", Json())).value_or(-1), 0);
    EXPECT_EQ(rent.value("third_party_id", Json()), party.value("id", Json()));
    expectAppliedOnce(s_reference->runner.service());
}

TEST_F(SyncCrashTest, KilledAtANamedPlaceItEndsAsAnUninterruptedRun)
{
    for (const char* place :
         {"outbox.enqueue", "push.before_post", "push.answer_read", "push.temp_id_rewrite", "pull.page_received"}) {
        SCOPED_TRACE(place);
        ScenarioRun run(s_image);
        const Ended killed = runChild(run, QString::fromLatin1(place));
        ASSERT_TRUE(killed.killed) << "not killed at " << place << ": " << killed.errors.toStdString();
        expectSameEnd(run);
    }
}

TEST(FileCrashTest, KilledAsADownloadedFileLandsTheStoreKeepsNoHalfFile)
{
    QTemporaryDir dir;
    const QString key = newStoreKey();
    const auto runFile = [&](const QString& crashAt) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(u"KV_CRASH_AT"_s);
        if (!crashAt.isEmpty())
            env.insert(u"KV_CRASH_AT"_s, crashAt);
        env.insert(u"ASAN_OPTIONS"_s, env.value(u"ASAN_OPTIONS"_s) + u":detect_leaks=0"_s);
        child.setProcessEnvironment(env);
        child.start(QStringLiteral(KV_SCENARIO_CHILD), {dir.path(), u"--file"_s, key});
        EXPECT_TRUE(child.waitForStarted());
        kvtest::runUntil([&] { return child.state() == QProcess::NotRunning; });
        child.waitForFinished();
        return std::make_pair(child.exitStatus() == QProcess::CrashExit,
                              std::make_pair(child.exitCode(), QString::fromUtf8(child.readAllStandardError())));
    };
    const auto killed = runFile(u"prefetch.file_rename"_s);
    ASSERT_TRUE(killed.first) << killed.second.second.toStdString();
    const auto again = runFile({});
    ASSERT_FALSE(again.first);
    EXPECT_EQ(again.second.first, 0) << again.second.second.toStdString();
    kv::SealedVfs sealed(QByteArray::fromBase64(key.toLatin1()));
    kvtest::SqliteDb db(kvscenario::storeFolder(dir.path()) + u"/store.db"_s, sealed.name());
    ASSERT_EQ(kv::SealedVfs::prepareConnection(db.handle()), SQLITE_OK);
    EXPECT_EQ(db.text("PRAGMA integrity_check"), u"ok"_s);
}

TEST_F(SyncCrashTest, KilledWhileThePushAnswerIsHeldTheServiceAppliesItOnce)
{
    ScenarioRun run(s_image);
    kvts::TestService& service = run.runner.service();
    const std::string push = "/v1/companies/" + run.dossier.toStdString() + "/sync/push";
    // The push reaches the service, which holds its answer; the program dies waiting.
    service.addDelay(push, std::chrono::minutes(5), 1);
    const Ended killed = runChild(run, {}, [&](QProcess& child) {
        if (service.requestsTo(push).empty())
            return false;
        child.kill();
        return true;
    });
    ASSERT_TRUE(killed.killed);
    // Let the held push go on: the service applies it although nobody reads the answer.
    service.releaseDelays();
    ASSERT_TRUE(kvtest::runUntil([&] {
        const Json state = serviceState(service);
        return state.is_object() && !state.value("ledger", Json::array()).empty();
    }));
    service.clearFaults();
    expectSameEnd(run);
}

TEST_F(SyncCrashTest, TheNthStoreJobFailingThenACleanSyncEndsTheSame)
{
    // In this process: the store's n-th job fails as a failing disk would make it fail, the
    // scenario gives up or goes on as it can, then a clean run ends it.
    for (int nth = 1;; ++nth) {
        SCOPED_TRACE(nth);
        ScenarioRun run(s_image);
        kv::LocalStore::failJobForTesting(nth);
        (void)kvtest::run(kvscenario::run(run.setup()));
        const bool beyondTheScenario = kv::LocalStore::pendingJobFaultForTesting() > 0;
        kv::LocalStore::failJobForTesting(0);
        const auto clean = kvtest::run(kvscenario::run(run.setup()));
        ASSERT_FALSE(clean.error) << "the clean run failed: "
                                  << (clean.errorAs<std::runtime_error>() ? clean.errorAs<std::runtime_error>()->what()
                                                                          : "?");
        ASSERT_TRUE(clean.value);
        EXPECT_EQ(*clean.value, *s_expected) << clean.value->dump(1);
        run.expectStoreWhole();
        expectAppliedOnce(run.runner.service());
        if (beyondTheScenario || HasFailure())
            break;
    }
}

} // namespace

TEST(ScenarioChildTest, FailingBeforeItsFirstWaitItExitsWithAnError)
{
    // Its folder lies inside a file, so the store cannot open and the scenario fails before
    // anything waits: the program must end with an error, never wait for an end that came.
    QTemporaryDir dir;
    const QString notAFolder = dir.filePath(u"a-file"_s);
    QFile file(notAFolder);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    struct Case {
        const char* name;
        QStringList arguments;
    };
    const std::vector<Case> cases{
        {"scenario", {notAFolder, u"http://127.0.0.1:9/v1"_s, u"token"_s, u"AB12"_s, newStoreKey()}},
        {"file", {notAFolder, u"--file"_s, newStoreKey()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(u"KV_CRASH_AT"_s);
        child.setProcessEnvironment(env);
        child.start(QStringLiteral(KV_SCENARIO_CHILD), c.arguments);
        ASSERT_TRUE(child.waitForStarted());
        const bool ended = kvtest::runUntil([&] { return child.state() == QProcess::NotRunning; });
        if (!ended) {
            child.kill();
            child.waitForFinished();
        }
        ASSERT_TRUE(ended) << "the program never ended";
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 1);
        EXPECT_TRUE(QString::fromUtf8(child.readAllStandardError()).contains(u"failed"_s));
    }
}
