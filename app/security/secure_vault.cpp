/*
 * Runs keychain jobs one at a time per item and turns their signals into awaitable steps. A public
 * operation takes the item's turn from its queue, awaits one or two steps through runJob(), and
 * gives the turn back with Item::release(). Two clocks are kept apart: the caller waits at most
 * stepLimit for a step, while the turn is held until the job itself has finished. The step helpers
 * take no turn themselves, so they must be called while it is held.
 */
#include "security/secure_vault.h"

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

#include "util/async.h"
#include "util/async_queue.h"

namespace kv {

using namespace Qt::StringLiterals;

const QString SecureVault::kServiceName = u"Kestravon"_s;
const char* const SecureVault::kTestRunnerMarker = "KESTRAVON_UI_TEST_RUNNER";

// An unset marker and one set to an empty text both leave the vault on.
bool SecureVault::supported() { return qEnvironmentVariableIsEmpty(kTestRunnerMarker); }

namespace {
const QString kProbeKey = u"kestravon.vault_probe"_s;
}

// One item's queue and how many of its keychain jobs still run: the turn passes on only when
// the item's jobs really ended, even when a caller stopped waiting after the time limit, so a
// late write can never land after the delete queued behind it.
struct SecureVault::Item {
    AsyncQueue queue;
    int running = 0;
    bool releaseWhenIdle = false;

    // Call once per acquired turn. While a job still runs this just leaves a note, and the job's
    // finished handler passes the turn on.
    void release()
    {
        if (running > 0)
            releaseWhenIdle = true;
        else
            queue.release();
    }
};

SecureVault::SecureVault(QString serviceName) : m_service(std::move(serviceName)) {}
SecureVault::~SecureVault() = default;

SecureVault& SecureVault::instance()
{
    static SecureVault vault;
    return vault;
}

// Entries are added and never removed, so a key keeps the same queue for the vault's lifetime. A
// second queue for the same key would let its operations overlap.
std::shared_ptr<SecureVault::Item> SecureVault::itemFor(const QString& key)
{
    auto it = m_items.find(key);
    if (it == m_items.end())
        it = m_items.insert(key, std::make_shared<Item>());
    return *it;
}

namespace {
struct JobResult {
    bool finished = false;
    QKeychain::Error error = QKeychain::NoError;
    QString text;
};
} // namespace

QCoro::Task<SecureVault::Step> SecureVault::runJob(std::shared_ptr<Item> item, QKeychain::Job* job)
{
    // The finished handler deletes the job with deleteLater() after reading it, so the job must
    // not delete itself as well.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    auto result = std::make_shared<JobResult>();
    // QCoro's signal awaiter with a time-out never timed out on a job the Secret Service
    // did not answer (no session bus): the step hung for good, and the start-up with it.
    auto answered = std::make_shared<Gate>();
    // Counted before start(), so a job that finishes inside start() brings the count back to 0 and
    // not below it.
    ++item->running;
    QObject::connect(job, &QKeychain::Job::finished, job, [item, result, answered](QKeychain::Job* j) {
        result->finished = true;
        answered->open();
        result->error = j->error();
        if (auto* reader = qobject_cast<QKeychain::ReadPasswordJob*>(j))
            result->text = reader->textData();
        j->deleteLater();
        // After a time-out the count is still 1 when the caller releases, so the note is set; the
        // late answer brings the count to 0 and the next operation gets its turn here.
        if (--item->running == 0 && item->releaseWhenIdle) {
            item->releaseWhenIdle = false;
            item->queue.release();
        }
    });
    job->start();
    // A job that already finished inside start() needs no wait.
    if (!result->finished)
        co_await answered->wait(stepLimit);
    Step step;
    if (!result->finished)
        step.outcome = Outcome::TimedOut;
    else if (result->error == QKeychain::NoError)
        step = Step{Outcome::Done, result->text};
    else if (result->error == QKeychain::EntryNotFound)
        step.outcome = Outcome::Missing;
    else
        step.outcome = Outcome::Failed;
    // One flag for the whole vault, overwritten by each step: a "not found" after a time-out
    // clears it again.
    m_unanswered = step.outcome == Outcome::TimedOut || step.outcome == Outcome::Failed;
    co_return step;
}

QCoro::Task<SecureVault::Step> SecureVault::readStep(const QString& key)
{
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    return runJob(itemFor(key), job);
}

QCoro::Task<SecureVault::Step> SecureVault::writeStep(const QString& key, const QString& value)
{
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setTextData(value);
    return runJob(itemFor(key), job);
}

QCoro::Task<SecureVault::Step> SecureVault::deleteStep(const QString& key)
{
    auto* job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    return runJob(itemFor(key), job);
}

QCoro::Task<std::optional<QString>> SecureVault::read(QString key)
{
    if (!supported())
        co_return std::nullopt;
    auto item = itemFor(key);
    co_await item->queue.acquire();
    const Step step = co_await readStep(key);
    item->release();
    if (step.outcome != Outcome::Done)
        co_return std::nullopt;
    co_return step.text;
}

QCoro::Task<SecretRead> SecureVault::readChecked(QString key)
{
    // The status starts as Failed, so a vault that is off, a time-out and a keychain error are all
    // reported that way, and a caller does not take them for a missing item.
    SecretRead result;
    if (!supported())
        co_return result;
    auto item = itemFor(key);
    co_await item->queue.acquire();
    const Step step = co_await readStep(key);
    item->release();
    if (step.outcome == Outcome::Done) {
        result.status = SecretRead::Status::Found;
        result.value = step.text;
    } else if (step.outcome == Outcome::Missing) {
        result.status = SecretRead::Status::Missing;
    }
    co_return result;
}

QCoro::Task<bool> SecureVault::write(QString key, QString value)
{
    if (!supported())
        co_return false;
    auto item = itemFor(key);
    co_await item->queue.acquire();
    bool confirmed = false;
    const Step written = co_await writeStep(key, value);
    if (written.outcome == Outcome::Done) {
        // Read back within the same turn, so no queued write or removal can come between. Calling
        // read() here would wait for the turn this operation holds. A false result does not prove
        // that nothing was stored, since a write that timed out may still complete.
        const Step back = co_await readStep(key);
        confirmed = back.outcome == Outcome::Done && back.text == value;
    }
    item->release();
    co_return confirmed;
}

QCoro::Task<void> SecureVault::remove(QString key)
{
    if (!supported())
        co_return;
    auto item = itemFor(key);
    co_await item->queue.acquire();
    co_await deleteStep(key);
    item->release();
}

QCoro::Task<bool> SecureVault::available()
{
    // The probe is a full write with its read-back, so a keychain that accepts a value but does
    // not return it counts as unavailable.
    const bool ok = co_await write(kProbeKey, u"1"_s);
    if (ok)
        co_await remove(kProbeKey);
    co_return ok;
}

} // namespace kv
