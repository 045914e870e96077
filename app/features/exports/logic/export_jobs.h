#pragma once
// The signed-in user's export jobs on the service: the list as the service reports it, a poll
// while any job is queued or running, and each finished file fetched, saved and marked fetched
// once. The registry hangs off the user's session; what it must remember across sessions (the
// files delivered in this run, when each job was first seen) it keeps in the memory of that
// user, which the feature holds for the run, so a file delivered before a sign-out is not
// delivered again and one user's file never reaches another. Each job the service runs is a job
// of the session's background work while it is queued or running, its place the dock; when the
// work cancels it (the session ends, another user comes), the client stops following the list.
#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "features/exports/logic/export_job_info.h"
#include "models/dossier_token.h"
#include "util/background_work.h"
#include "util/clock.h"
#include "util/notifier.h"

namespace kv {

class ApiClient;

// What became of a delivered file.
enum class JobFileSaved {
    saved,
    declined, // the user closed the save dialog: delivered all the same
    failed,   // the file could not be written: the job stays ready
};

// Saves a delivered file in the window the user works in; none while there is no window.
using JobFileSaver = std::function<QCoro::Task<JobFileSaved>(QString fileName, QByteArray bytes)>;

// What the registry remembers of each user for the whole run.
class ExportJobsMemory {
public:
    struct OfUser {
        std::set<std::int64_t> delivered;
        std::map<std::int64_t, QDateTime> seen;
    };
    OfUser& of(const QString& userId) { return m_users[userId]; }

private:
    std::map<QString, OfUser> m_users;
};

struct ExportJobsState {
    std::vector<ExportJobInfo> jobs;
    bool expanded = false;
    bool hidden = false;

    // The dock shows something.
    bool visible() const { return !hidden && !jobs.empty(); }
    bool hasActive() const;
    bool operator==(const ExportJobsState& other) const;
};

struct ExportJobsOptions {
    // The poll's timer (default: Qt's).
    TickerFactory tickers;
    // Local time, for the start of a job's progress estimate (default: the system's).
    Now now;
    // The session's background work, which holds the jobs that still run; none: no one's.
    BackgroundWork* work = nullptr;
    // The user whose jobs they are.
    QString userId;
};

class ExportJobs : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPollInterval{1500};
    // The dock makes a row of each job: a list of any length keeps its first ones.
    static constexpr std::size_t kMaxJobs = 50;

    using Options = ExportJobsOptions;

    ExportJobs(ApiClient& api, ExportJobsMemory::OfUser& memory, Options options = {}, QObject* parent = nullptr);
    ~ExportJobs() override;

    // The list and the dock's flags; changes whenever any of them does.
    const Notifier<ExportJobsState>& state() const { return m_state; }
    const std::vector<ExportJobInfo>& jobs() const { return m_state.value().jobs; }
    bool hasActive() const { return m_state.value().hasActive(); }

    void setSaver(JobFileSaver saver) { m_saver = std::move(saver); }

    // The reload of a sign-in: finished files not fetched yet are delivered.
    void resume();

    void setExpanded(bool expanded);
    void hide();
    // When the job's progress estimate starts: its start, else its creation, else the first ask.
    QDateTime seenAt(const ExportJobInfo& job);

    // Never raises.
    QCoro::Task<void> refresh(bool resume = false);
    // The job the service made; raises the service's refusal.
    QCoro::Task<ExportJobInfo> start(DossierToken company, Json body);
    // Never raise.
    QCoro::Task<void> dismiss(ExportJobInfo job);
    QCoro::Task<void> clearFinished();
    QCoro::Task<void> downloadAgain(ExportJobInfo job);

    // Whether the next poll is armed.
    bool polling() const;

private:
    void schedule();
    // The background work's jobs follow the list: one per job still queued or running.
    void mirror();
    void stopFollowing();
    QCoro::Task<void> deliver(ExportJobInfo job);
    void update(const std::function<void(ExportJobsState&)>& change);

    ApiClient& m_api;
    ExportJobsMemory::OfUser& m_memory;
    Options m_options;
    Notifier<ExportJobsState> m_state;
    std::set<std::int64_t> m_delivering;
    // Jobs started here that no list from the service has held yet.
    std::set<std::int64_t> m_started;
    std::unique_ptr<Ticker> m_poll;
    JobFileSaver m_saver;
    std::map<std::int64_t, QPointer<BackgroundJob>> m_mirrors;
    // Cleared when the background work cancels its jobs: no more polls until the list is asked
    // for again.
    bool m_following = true;
};

} // namespace kv
