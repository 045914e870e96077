/*
 * Runs the index's jobs in order on a worker thread and brings their answers back to the thread
 * this object lives on. Public calls queue a Job; pump takes the jobs one by one, gets the keys
 * and posts the work to the worker, the only thread that runs the engine. During a sync the
 * network closures go the other way: they ask the fetcher on the main thread and block the worker
 * on a Waiter until an answer, a time limit, a purge or the destructor ends the wait. m_jobs,
 * m_pumping and m_derived belong to the main thread, while m_waitMutex guards m_waiting, which
 * both threads touch.
 */
#include "panel_index/offline_index.h"

#include "security/secret_store.h"
#include "util/async.h"

#include <QFuture>
#include <QPromise>
#include <QSemaphore>
#include <QStandardPaths>
#include <QThread>

#include <qcoro/qcorofuture.h>

using namespace Qt::StringLiterals;

namespace kv::panel_index {

// One wait of the worker for an answer of the main thread. Only a release that came before
// the wait ended is used; a late answer finds the waiter abandoned.
struct OfflineIndex::Waiter {
    // Starts at zero and gets one release at most, because settle works once.
    QSemaphore ready;
    std::mutex mutex;
    bool abandoned = false;
    bool woken = false;
    std::optional<Json> page;
    std::optional<QByteArray> body;

    // Keeps an answer (`keep` stores it) and wakes the worker, once, unless it stopped waiting.
    template <typename F>
    void settle(F&& keep)
    {
        // The check and the storing happen under one lock. Once endWait has set abandoned, page
        // and body no longer change and the worker can move them out.
        std::lock_guard lock(mutex);
        if (abandoned || woken)
            return;
        keep();
        woken = true;
        ready.release();
    }
    void wake()
    {
        settle([] {});
    }
};

QString OfflineIndex::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + u"/kestravon/panel-index"_s;
}

OfflineIndex::OfflineIndex(OfflineIndexOptions options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_keys(*m_options.secrets, m_options.keyLimit)
{
    if (m_options.folder.isEmpty())
        m_options.folder = defaultFolder();
    m_engine = std::make_unique<IndexEngine>(IndexEngineOptions{.folder = m_options.folder,
                                                                .baseVfs = m_options.baseVfs,
                                                                .freeBytes = m_options.freeBytes,
                                                                .extractText = m_options.extractText});
    m_thread = new QThread(this);
    m_thread->setObjectName(u"qx.panel.offline"_s);
    // Made without a parent, since Qt does not move an object that has one to another thread. The
    // destructor therefore deletes it by hand.
    m_workerContext = new QObject;
    m_workerContext->moveToThread(m_thread);
    m_thread->start(QThread::LowPriority);
}

OfflineIndex::~OfflineIndex()
{
    // A run waiting for the network stops at its next check, and nothing waits again; the
    // jobs queued behind it are dropped.
    m_closing = true;
    wakeWaiter();
    m_thread->quit();
    m_thread->wait();
    // The thread has ended by now, so no job is running. Events still queued for the context go
    // with it, and the engine is released only after that.
    delete m_workerContext;
    m_engine.reset();
}

void OfflineIndex::post(std::function<void()> work)
{
    // Events queued for one object run in the order they were posted, which keeps the jobs in
    // order on the worker.
    QMetaObject::invokeMethod(m_workerContext, std::move(work), Qt::QueuedConnection);
}

void OfflineIndex::answer(std::function<void()> work)
{
    // With this object as the context, an answer still queued when it is destroyed is dropped.
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void OfflineIndex::enqueue(Job job)
{
    m_jobs.push_back(std::move(job));
    // A pump already under way finds the new job on its next turn. A second one could overtake the
    // first while that waits for the keychain.
    if (!m_pumping)
        launch([this]() -> QCoro::Task<void> { return pump(); }, u"offline index"_s);
}

// The keys are asked here, on the main thread, one job at a time, so the jobs reach the
// worker in the order they were asked.
QCoro::Task<void> OfflineIndex::pump()
{
    m_pumping = true;
    // The object may be destroyed during a co_await, so self is checked after each one before a
    // member is touched.
    QPointer<OfflineIndex> self(this);
    while (self && !m_jobs.empty()) {
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        if (job.purge) {
            QPromise<void> promise;
            QFuture<void> done = promise.future();
            promise.start();
            // The promise is shared because std::function needs a copyable callable and QPromise
            // can only be moved.
            post([this, promise = std::make_shared<QPromise<void>>(std::move(promise))] {
                m_engine->purge();
                promise->finish();
            });
            co_await done;
            if (!self)
                co_return;
            // Dropped here as well as in m_keys; otherwise the jobs after a purge would go on with
            // the old keys.
            m_derived.reset();
            co_await m_keys.forget();
            if (!self)
                co_return;
            post([this] {
                const IndexStats empty = m_engine->stats(std::nullopt);
                answer([this, empty] { Q_EMIT statsChanged(empty); });
            });
            continue;
        }
        // When no keys come, the job still runs, with a null pointer, so its caller gets an
        // answer. The next job asks again.
        if (!m_derived) {
            m_derived = co_await m_keys.keys();
            if (!self)
                co_return;
        }
        // The job holds its own share of the keys, so they last until it has run even if m_derived
        // is reset.
        post([this, run = std::move(job.run), keys = m_derived] { run(*m_engine, keys); });
    }
    if (self)
        m_pumping = false;
}

std::shared_ptr<OfflineIndex::Waiter> OfflineIndex::startWait()
{
    auto waiter = std::make_shared<Waiter>();
    std::lock_guard lock(m_waitMutex);
    m_waiting = waiter;
    // The flags are read after the waiter is in place and under the mutex wakeWaiter takes. A
    // purge therefore either is seen here or finds the waiter; without this check the worker could
    // sleep out the whole limit.
    if (m_cancelled || m_closing)
        waiter->wake();
    return waiter;
}

void OfflineIndex::endWait()
{
    std::lock_guard lock(m_waitMutex);
    if (m_waiting) {
        // Locks are taken in the order m_waitMutex, then the waiter's own mutex, as startWait and
        // wakeWaiter do through wake.
        std::lock_guard inner(m_waiting->mutex);
        m_waiting->abandoned = true;
    }
    m_waiting.reset();
}

void OfflineIndex::wakeWaiter()
{
    std::lock_guard lock(m_waitMutex);
    if (m_waiting)
        m_waiting->wake();
}

IndexNetwork OfflineIndex::network()
{
    IndexNetwork network;
    network.fetchPage = [this](const DossierToken& dossier, const QString& kind, qint64 after) -> std::optional<Json> {
        auto waiter = startWait();
        // The closures share the waiter, so an answer that comes after the limit still finds it
        // alive and is ignored.
        answer([this, waiter, dossier, kind, after] {
            if (!m_options.fetcher) {
                waiter->wake();
                return;
            }
            m_options.fetcher->fetchPage(dossier, kind, after, [waiter](std::optional<Json> page) {
                waiter->settle([&] { waiter->page = std::move(page); });
            });
        });
        // The result is not needed: after a timeout page is still empty, and the caller gets
        // nullopt as for a failed fetch.
        waiter->ready.tryAcquire(1, int(m_options.pageWait.count()));
        endWait();
        std::lock_guard lock(waiter->mutex);
        // Looked at again because an answer may have been kept just before a purge; a cancelled
        // run uses none of it.
        return m_cancelled || m_closing ? std::nullopt : std::move(waiter->page);
    };
    network.download = [this](const QUrl& url, qint64 maxBytes) -> std::optional<QByteArray> {
        auto waiter = startWait();
        answer([this, waiter, url, maxBytes] {
            if (!m_options.fetcher) {
                waiter->wake();
                return;
            }
            m_options.fetcher->download(url, maxBytes, [waiter](std::optional<QByteArray> body) {
                waiter->settle([&] { waiter->body = std::move(body); });
            });
        });
        waiter->ready.tryAcquire(1, int(m_options.documentWait.count()));
        endWait();
        std::lock_guard lock(waiter->mutex);
        return m_cancelled || m_closing ? std::nullopt : std::move(waiter->body);
    };
    network.cancelled = [this] { return m_cancelled || m_closing; };
    // Nothing else resets m_cancelled. Until this is called, waits end at once and return nothing.
    network.clearCancelled = [this] { m_cancelled = false; };
    network.publish = [this](const IndexStats& stats) { answer([this, stats] { Q_EMIT statsChanged(stats); }); };
    return network;
}

void OfflineIndex::sync(qint64 owner, QStringList dossiers, int maxFiles, std::function<void()> done)
{
    enqueue({.run = [this, owner, dossiers = std::move(dossiers), maxFiles,
                     done = std::move(done)](IndexEngine& engine, const SharedKeys& keys) {
        // The closures are built on the worker when the job runs. done is posted after sync
        // returns, so it follows the statistics published during the run.
        engine.sync(keys, owner, dossiers, maxFiles, network());
        if (done)
            answer(done);
    }});
}

void OfflineIndex::retain(QStringList dossiers)
{
    enqueue({.run = [dossiers = std::move(dossiers)](IndexEngine& engine, const SharedKeys& keys) {
        engine.retain(keys, dossiers);
    }});
}

void OfflineIndex::search(QString query, DossierToken dossier, std::function<void(QList<IndexHit>)> done)
{
    // Read now, on the caller's thread, so the setting's callback is not called from the worker.
    // When it is off the search still passes through the queue and answers with an empty list.
    const bool on = m_options.offlineOn && m_options.offlineOn();
    enqueue({.run = [this, on, query = std::move(query), dossier = std::move(dossier),
                     done = std::move(done)](IndexEngine& engine, const SharedKeys& keys) {
        QList<IndexHit> hits = on ? engine.search(keys, query, dossier) : QList<IndexHit>();
        answer([done, hits = std::move(hits)] { done(hits); });
    }});
}

void OfflineIndex::readFile(qint64 rowid, std::function<void(std::optional<QByteArray>)> done)
{
    enqueue({.run = [this, rowid, done = std::move(done)](IndexEngine& engine, const SharedKeys& keys) {
        std::optional<QByteArray> bytes = engine.readFile(keys, rowid);
        answer([done, bytes = std::move(bytes)] { done(bytes); });
    }});
}

void OfflineIndex::refreshStats()
{
    enqueue({.run = [this](IndexEngine& engine, const SharedKeys& keys) {
        // When the index does not open, no signal is sent.
        if (!engine.open(keys))
            return;
        const IndexStats stats = engine.stats(std::nullopt);
        answer([this, stats] { Q_EMIT statsChanged(stats); });
    }});
}

void OfflineIndex::purge()
{
    // The flag goes up before the wake-up; the other way round the worker could begin another wait
    // in between. The removal itself is queued behind the jobs already asked.
    m_cancelled = true;
    wakeWaiter();
    enqueue({.purge = true});
}

} // namespace kv::panel_index
