#pragma once
// Work that goes on while the user does something else: a document batch followed after its
// dialog closed, the export jobs the service runs, an export the device makes in its worker.
// Each runs as a BackgroundJob of the signed-in user's BackgroundWork: it tells its progress,
// can be cancelled, ends with its outcome, and names the place it shows in. The work hangs off
// the user's session: its end or a change of user cancels every job still in it, so nothing of
// one user goes on for the next.
//
// Headless: what shows a job (the export jobs' panel, a message, a progress dialog) follows its
// status; the work knows none of them.
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "util/notifier.h"

namespace kv {

// Where a running job shows.
enum class JobPlace {
    dock,    // a row of the export jobs' panel at the window's corner
    message, // the window's message bar, which offers its file once ready
    dialog,  // a progress dialog over the screen that started it, with its cancel
};

enum class JobStage { running, done, failed, cancelled };

struct JobStatus {
    JobStage stage = JobStage::running;
    // How far it went, 0 to 1; none while nobody knows.
    std::optional<double> fraction;
    // What it does now, in the job's own words (a step code its place turns into a text).
    QString step;
    // Failed: the text the user reads.
    QString error;

    bool over() const { return stage != JobStage::running; }
    bool operator==(const JobStatus& other) const = default;
};

struct JobOrder {
    // What kind of work it is ("document_batch", "export_job", "local_export").
    QString kind;
    JobPlace place = JobPlace::dialog;
    // Who started it, empty while unknown: a change to another user cancels it.
    QString userId;
    // Stops the work itself; run once, when the job is cancelled. None: nothing to stop.
    std::function<void()> stop;
};

class BackgroundJob : public QObject {
    Q_OBJECT
public:
    const QString& kind() const { return m_kind; }
    JobPlace place() const { return m_place; }
    const QString& userId() const { return m_userId; }
    const Notifier<JobStatus>& status() const { return m_status; }
    bool over() const { return m_status.value().over(); }

    // The work moved on; the fraction is held between 0 and 1. Nothing once over.
    void progress(std::optional<double> fraction, QString step = {});
    // The outcomes; each ends the job once, and nothing changes an ended job.
    void finish();
    void fail(QString text);
    // Stops the work and ends the job cancelled.
    void cancel();

Q_SIGNALS:
    // Once, when it became over (after its status changed).
    void ended();

private:
    friend class BackgroundWork;
    BackgroundJob(JobOrder order, QObject* parent);
    void end(JobStatus status);

    QString m_kind;
    JobPlace m_place;
    QString m_userId;
    std::function<void()> m_stop;
    Notifier<JobStatus> m_status;
};

class BackgroundWork : public QObject {
    Q_OBJECT
public:
    explicit BackgroundWork(QObject* parent = nullptr);
    // Cancels what still runs.
    ~BackgroundWork() override;

    // A new running job. The work holds it until it is over, then lets it go on the event loop's
    // next turn: whoever keeps it longer holds a QPointer. What a job owns (the run it follows,
    // the message it shows) is its child, and goes with it.
    BackgroundJob& start(JobOrder order);

    // The jobs still running, oldest first.
    const std::vector<BackgroundJob*>& running() const { return m_running; }
    int size() const { return static_cast<int>(m_running.size()); }

    // Cancels every job.
    void endAll();
    // Cancels the jobs another user than `userId` started. A job started before its user was
    // known stays: a restored token's owner becoming known is no change of user.
    void keepOnly(const QString& userId);

Q_SIGNALS:
    // A job started or ended.
    void changed();

private:
    std::vector<BackgroundJob*> m_running;
};

} // namespace kv
