#pragma once
// The quick panel's offline index: a searchable, sealed copy of what the signed-in user may
// open from the panel, kept in the user's cache folder. Every call returns at once; the work
// runs in order on the index's own thread and every answer comes back on the main thread.
// The main thread never waits for the index; the index waits for the network's answers
// (asked on the main thread) within bounds that a purge cuts short. Failures end in empty
// or absent answers (and in the statistics' last error), never in errors to the caller.
#include <QObject>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>

#include "panel_index/index_engine.h"
#include "panel_index/index_fetcher.h"
#include "panel_index/index_keys.h"

class QThread;

namespace kv {
class SecretStore;
}

namespace kv::panel_index {

struct OfflineIndexOptions {
    QString folder; // none: defaultFolder()
    SecretStore* secrets = nullptr;
    IndexFetcher* fetcher = nullptr;
    std::function<std::optional<QString>(const QByteArray& bytes)> extractText;
    std::function<qint64(const QString& folder)> freeBytes; // none: the folder's volume
    std::function<bool()> offlineOn;                        // the panel's offline setting; none: off
    std::chrono::milliseconds keyLimit{std::chrono::seconds(4)};
    std::chrono::milliseconds pageWait{std::chrono::seconds(60)};
    std::chrono::milliseconds documentWait{std::chrono::seconds(90)};
    const char* baseVfs = nullptr;
};

class OfflineIndex : public QObject {
    Q_OBJECT
public:
    static constexpr int kNoFileLimit = std::numeric_limits<int>::max();
    // $XDG_CACHE_HOME/kestravon/panel-index
    static QString defaultFolder();

    explicit OfflineIndex(OfflineIndexOptions options, QObject* parent = nullptr);
    ~OfflineIndex() override;

    void sync(qint64 owner, QStringList dossiers, int maxFiles = kNoFileLimit, std::function<void()> done = {});
    void retain(QStringList dossiers);
    void search(QString query, DossierToken dossier, std::function<void(QList<IndexHit>)> done);
    void readFile(qint64 rowid, std::function<void(std::optional<QByteArray>)> done);
    void refreshStats();
    // Stops a run at its next check, then removes the folder and the master key.
    void purge();

    const QString& folder() const { return m_options.folder; }

Q_SIGNALS:
    void statsChanged(const kv::panel_index::IndexStats& stats);

private:
    struct Job {
        bool purge = false;
        std::function<void(IndexEngine&, const SharedKeys&)> run{};
    };
    struct Waiter;
    void enqueue(Job job);
    QCoro::Task<void> pump();
    void post(std::function<void()> work);
    void answer(std::function<void()> work);
    IndexNetwork network();
    std::shared_ptr<Waiter> startWait();
    void endWait();
    void wakeWaiter();

    OfflineIndexOptions m_options;
    IndexKeys m_keys;
    SharedKeys m_derived;
    std::unique_ptr<IndexEngine> m_engine;
    QThread* m_thread = nullptr;
    QObject* m_workerContext = nullptr; // lives on m_thread
    std::deque<Job> m_jobs;
    bool m_pumping = false;
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_closing{false};
    std::mutex m_waitMutex;
    std::shared_ptr<Waiter> m_waiting;
};

} // namespace kv::panel_index
