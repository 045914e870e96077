#include "util/background_work.h"

#include <algorithm>
#include <utility>

namespace kv {

BackgroundJob::BackgroundJob(JobOrder order, QObject* parent)
    : QObject(parent), m_kind(std::move(order.kind)), m_place(order.place), m_userId(std::move(order.userId)),
      m_stop(std::move(order.stop))
{}

void BackgroundJob::progress(std::optional<double> fraction, QString step)
{
    if (over())
        return;
    if (fraction)
        fraction = std::clamp(*fraction, 0.0, 1.0);
    JobStatus next = m_status.value();
    next.fraction = fraction;
    next.step = std::move(step);
    m_status.set(std::move(next));
}

void BackgroundJob::finish()
{
    JobStatus next = m_status.value();
    next.stage = JobStage::done;
    end(std::move(next));
}

void BackgroundJob::fail(QString text)
{
    JobStatus next = m_status.value();
    next.stage = JobStage::failed;
    next.error = std::move(text);
    end(std::move(next));
}

void BackgroundJob::cancel()
{
    if (over())
        return;
    JobStatus next = m_status.value();
    next.stage = JobStage::cancelled;
    // Over before the work is stopped: what the stop makes the work report changes nothing.
    m_status.set(std::move(next));
    if (auto stop = std::exchange(m_stop, {}))
        stop();
    Q_EMIT ended();
}

void BackgroundJob::end(JobStatus status)
{
    if (over())
        return;
    m_stop = {};
    m_status.set(std::move(status));
    Q_EMIT ended();
}

BackgroundWork::BackgroundWork(QObject* parent) : QObject(parent) {}

BackgroundWork::~BackgroundWork()
{
    endAll();
    // The jobs that ended are this object's children still, and go with it.
}

BackgroundJob& BackgroundWork::start(JobOrder order)
{
    auto* job = new BackgroundJob(std::move(order), this);
    m_running.push_back(job);
    connect(job, &BackgroundJob::ended, this, [this, job] {
        std::erase(m_running, job);
        // Not while its own signal is delivered: the one who ended it may still be in it.
        job->deleteLater();
        Q_EMIT changed();
    });
    Q_EMIT changed();
    return *job;
}

void BackgroundWork::endAll()
{
    // Cancelling takes a job out of the list.
    const std::vector<BackgroundJob*> jobs = m_running;
    for (BackgroundJob* job : jobs)
        job->cancel();
}

void BackgroundWork::keepOnly(const QString& userId)
{
    const std::vector<BackgroundJob*> jobs = m_running;
    for (BackgroundJob* job : jobs)
        if (!job->userId().isEmpty() && job->userId() != userId)
            job->cancel();
}

} // namespace kv
