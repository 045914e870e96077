/*
 * Keeps the list of export jobs in one observable state and drives everything else from it.
 * Changes go through update(), which publishes the new state and then brings the background jobs
 * in line with it. refresh() replaces the list, compares it with the previous one to find the jobs
 * that just ended, launches their delivery and arms the next poll; start() and dismiss() edit the
 * list at once and arm the poll themselves. The coroutines can outlive the registry, so after a
 * wait they test a QPointer before they touch a member.
 */
#include "features/exports/logic/export_jobs.h"

#include <QLoggingCategory>

#include <algorithm>
#include <map>

#include "services/api_client.h"
#include "services/endpoints/exports.h"
#include "util/async.h"

using namespace Qt::StringLiterals;

namespace kv {

Q_LOGGING_CATEGORY(lcExportJobs, "kv.exports")

bool ExportJobsState::hasActive() const
{
    return std::any_of(jobs.begin(), jobs.end(), [](const ExportJobInfo& job) { return job.isActive(); });
}

// The flags come first, so the JSON of the jobs is compared only when both flags match.
bool ExportJobsState::operator==(const ExportJobsState& other) const
{
    return expanded == other.expanded && hidden == other.hidden && jobs == other.jobs;
}

// The client and the user's memory are held by reference and must outlive the registry.
ExportJobs::ExportJobs(ApiClient& api, ExportJobsMemory::OfUser& memory, Options options, QObject* parent)
    : QObject(parent), m_api(api), m_memory(memory), m_options(std::move(options))
{
    if (!m_options.tickers)
        m_options.tickers = qtTickers();
    m_poll = m_options.tickers();
    connect(m_poll.get(), &Ticker::tick, this, [this] {
        // One shot: the next poll is armed by the refresh once it knows the list.
        m_poll->stop();
        launch(refresh(false), u"export jobs poll"_s);
    });
}

ExportJobs::~ExportJobs()
{
    // Nobody follows them any more.
    auto mirrors = std::move(m_mirrors);
    // Emptied before the cancels: a stop callback that runs now finds no entry to erase and does
    // not touch the poll.
    m_mirrors.clear();
    for (auto& [id, job] : mirrors)
        if (job)
            job->cancel();
}

// Works on a copy, so a change of several fields is published as one state. mirror() must come
// after the set, because it reads the list back from the state.
void ExportJobs::update(const std::function<void(ExportJobsState&)>& change)
{
    ExportJobsState next = m_state.value();
    change(next);
    m_state.set(std::move(next));
    mirror();
}

// Brings the background jobs in line with the list: an active row starts or updates one, an ended
// row finishes or fails it, a vanished row cancels it. An entry whose background job is already
// destroyed stays in the map as a null pointer, so that no second one is started for the same row.
void ExportJobs::mirror()
{
    if (!m_options.work)
        return;
    std::set<std::int64_t> listed;
    for (const ExportJobInfo& job : jobs()) {
        const std::int64_t id = job.id();
        listed.insert(id);
        auto found = m_mirrors.find(id);
        if (job.isActive()) {
            if (found == m_mirrors.end()) {
                QPointer<ExportJobs> self(this);
                BackgroundJob& made = m_options.work->start(
                    {.kind = u"export_job"_s, .place = JobPlace::dock, .userId = m_options.userId, .stop = [self, id] {
                         // A successful erase means the stop came from outside while the job was
                         // still followed. Where this class ends a job itself it removes the entry
                         // first, so the callback does nothing.
                         if (self && self->m_mirrors.erase(id))
                             self->stopFollowing();
                     }});
                found = m_mirrors.emplace(id, &made).first;
            }
            if (found->second)
                found->second->progress(job.progress() / 100.0, job.status());
            continue;
        }
        if (found == m_mirrors.end())
            continue;
        const QPointer<BackgroundJob> ended = found->second;
        // Erased before fail() or finish(), and the pointer copied before that, since the erase
        // invalidates `found`.
        m_mirrors.erase(found);
        if (!ended)
            continue;
        if (job.isFailed())
            ended->fail(job.error().value_or(QString()));
        else
            ended->finish();
    }
    // Dismissed while it ran: the service no longer makes it for this user.
    for (auto it = m_mirrors.begin(); it != m_mirrors.end();) {
        if (listed.contains(it->first)) {
            ++it;
            continue;
        }
        const QPointer<BackgroundJob> gone = it->second;
        it = m_mirrors.erase(it);
        if (gone)
            gone->cancel();
    }
}

void ExportJobs::stopFollowing()
{
    m_following = false;
    m_poll->stop();
}

void ExportJobs::resume()
{
    m_following = true;
    launch(refresh(true), u"export jobs resume"_s);
}

void ExportJobs::setExpanded(bool expanded)
{
    // Collapsing also brings a hidden dock back, not only expanding.
    update([expanded](ExportJobsState& s) {
        s.expanded = expanded;
        s.hidden = false;
    });
}

void ExportJobs::hide()
{
    update([](ExportJobsState& s) { s.hidden = true; });
}

QDateTime ExportJobs::seenAt(const ExportJobInfo& job)
{
    // The first answer is kept for the run. A job first asked about when only its creation time
    // was known keeps that time once it has started, so its estimate does not fall back.
    const auto found = m_memory.seen.find(job.id());
    if (found != m_memory.seen.end())
        return found->second;
    QDateTime at;
    if (const auto started = job.startedAt())
        at = *started;
    else if (const auto created = job.createdAt())
        at = *created;
    else
        at = nowFrom(m_options.now);
    m_memory.seen.emplace(job.id(), at);
    return at;
}

bool ExportJobs::polling() const { return m_poll->isActive(); }

void ExportJobs::schedule()
{
    // Stopped first, so the poll ends when no job is active or following was given up, and
    // otherwise counts a full interval from now.
    m_poll->stop();
    if (hasActive() && m_following)
        m_poll->start(kPollInterval);
}

QCoro::Task<void> ExportJobs::refresh(bool resume)
{
    QPointer<ExportJobs> self(this);
    // Leaves without schedule(), so a poll that fires after a sign-out arms no further one.
    if (!m_api.loggedIn().value())
        co_return;
    try {
        const std::vector<Json> rows = co_await m_api.exports().exportJobs();
        if (!self)
            co_return;
        // Taken after the reply and before update() replaces the list: it holds the jobs as they
        // stand now, including changes made while the request ran.
        std::map<std::int64_t, QString> before;
        for (const ExportJobInfo& job : jobs())
            before[job.id()] = job.status();
        std::vector<ExportJobInfo> fresh;
        fresh.reserve(std::min(rows.size(), kMaxJobs));
        for (const Json& row : rows) {
            if (fresh.size() >= kMaxJobs)
                break;
            fresh.emplace_back(row);
        }
        // A list asked for before a job the user started was made does not hold it yet: the
        // job keeps its row (and the poll that follows it) until the service lists it.
        std::vector<ExportJobInfo> unlisted;
        for (const ExportJobInfo& job : jobs()) {
            if (!m_started.contains(job.id()))
                continue;
            const bool listed = std::any_of(fresh.begin(), fresh.end(),
                                            [&job](const ExportJobInfo& other) { return other.id() == job.id(); });
            if (listed)
                m_started.erase(job.id());
            else
                unlisted.push_back(job);
        }
        // Put in front, where start() had placed them, and in addition to the kMaxJobs rows of the
        // service.
        fresh.insert(fresh.begin(), unlisted.begin(), unlisted.end());
        bool unhide = false;
        std::vector<ExportJobInfo> toDeliver;
        for (const ExportJobInfo& job : fresh) {
            const auto was = before.find(job.id());
            const bool wasActive = was != before.end() && (was->second == u"queued" || was->second == u"running");
            // A job that was running in the old list and is done in the new one is delivered; one
            // that was done in both is not, so a failed save is not retried at every poll. On
            // resume there may be no old list, so every finished file not yet fetched qualifies.
            if (job.isDone() && !job.downloaded() && !m_memory.delivered.contains(job.id()) && (wasActive || resume)) {
                unhide = true;
                toDeliver.push_back(job);
            } else if (job.isFailed() && wasActive) {
                unhide = true;
            }
        }
        const bool settled =
            std::all_of(fresh.begin(), fresh.end(), [](const ExportJobInfo& job) { return job.isSettled(); });
        update([&](ExportJobsState& s) {
            s.jobs = fresh;
            if (unhide)
                s.hidden = false;
            // Runs after the unhide and wins over it. An empty list counts as settled, while a
            // finished file still to be fetched keeps the dock in view.
            if (resume && settled)
                s.hidden = true;
        });
        // Launched once the list is in place, because deliver() marks the row it finds there.
        for (const ExportJobInfo& job : toDeliver)
            launch(deliver(job), u"export job delivery"_s);
    } catch (...) {
        // The list stays as it was; the poll goes on while it holds an active job.
    }
    // Outside the try, so a failed request still arms the next poll.
    if (self)
        schedule();
}

QCoro::Task<ExportJobInfo> ExportJobs::start(DossierToken company, Json body)
{
    QPointer<ExportJobs> self(this);
    // A refusal leaves the coroutine here, before any state has changed.
    const Json made = co_await m_api.exports().createExportJob(company, std::move(body));
    const ExportJobInfo job(made);
    if (!self)
        co_return job;
    m_following = true;
    m_started.insert(job.id());
    update([&job](ExportJobsState& s) {
        // A poll may have listed the new job while the reply was on its way; its row is replaced,
        // not doubled.
        std::erase_if(s.jobs, [&job](const ExportJobInfo& other) { return other.id() == job.id(); });
        s.jobs.insert(s.jobs.begin(), job);
        s.hidden = false;
        s.expanded = true;
    });
    schedule();
    // A job that is done from the start never shows as active, so an ordinary refresh would not
    // deliver it.
    if (job.isDone())
        launch(deliver(job), u"export job delivery"_s);
    co_return job;
}

QCoro::Task<void> ExportJobs::deliver(ExportJobInfo job)
{
    QPointer<ExportJobs> self(this);
    const std::optional<QString> url = job.downloadUrl();
    const std::int64_t id = job.id();
    // One download per job at a time: a second request for the same id ends here while the first
    // still waits.
    if (!url || m_delivering.contains(id))
        co_return;
    m_delivering.insert(id);
    try {
        const QString name = job.filename().value_or(job.type() + u'.' + job.format());
        const QByteArray bytes = co_await m_api.fetchSignedBytes(*url);
        if (!self)
            co_return;
        // A file that reached no disk is not delivered: it stays ready to download again and
        // unmarked on the service, so the next sign-in brings it again. A save dialog the user
        // closed is their answer, and counts.
        JobFileSaved saved = JobFileSaved::failed;
        if (m_saver) {
            // The coroutine calls its own copy, so a setSaver() during an open dialog does not
            // destroy the function in use.
            const JobFileSaver saver = m_saver;
            saved = co_await saver(name, bytes);
            if (!self)
                co_return;
        }
        if (saved == JobFileSaved::failed) {
            qCDebug(lcExportJobs).noquote() << "[ExportJobs] download #" << id << ": not saved";
        } else {
            m_memory.delivered.insert(id);
            launch(
                [api = &m_api, id, client = QPointer<ApiClient>(&m_api)]() -> QCoro::Task<void> {
                    try {
                        if (client)
                            co_await api->exports().markExportJobDownloaded(id);
                    } catch (...) {
                        // The next sign-in delivers it again: better twice than never.
                    }
                },
                u"mark export job downloaded"_s);
            // The row is marked without waiting for the service's answer to the request above.
            update([id](ExportJobsState& s) {
                for (ExportJobInfo& other : s.jobs)
                    if (other.id() == id)
                        other = other.markedDownloaded();
            });
        }
    } catch (const std::exception& e) {
        qCDebug(lcExportJobs).noquote() << "[ExportJobs] download #" << id << ": " << e.what();
    } catch (...) {
        qCDebug(lcExportJobs).noquote() << "[ExportJobs] download #" << id << ": failed";
    }
    // Reached after success and failure alike, so the job can be downloaded again.
    if (self)
        m_delivering.erase(id);
}

QCoro::Task<void> ExportJobs::downloadAgain(ExportJobInfo job)
{
    QPointer<ExportJobs> self(this);
    try {
        // The job is read anew, so the download uses the address the service gives now and not the
        // one in the row.
        const Json fresh = co_await m_api.exports().exportJob(job.id());
        if (!self)
            co_return;
        // deliver() puts the id back only when the file was not lost; after a failed save the next
        // resume can deliver it.
        m_memory.delivered.erase(job.id());
        co_await deliver(ExportJobInfo(fresh));
    } catch (...) {
        // Nothing to tell: the row keeps its action.
    }
}

QCoro::Task<void> ExportJobs::dismiss(ExportJobInfo job)
{
    QPointer<ExportJobs> self(this);
    const std::int64_t id = job.id();
    m_started.erase(id);
    // Removing an active row also cancels its background job through mirror(), without ending the
    // poll of the others.
    update([id](ExportJobsState& s) {
        std::erase_if(s.jobs, [id](const ExportJobInfo& other) { return other.id() == id; });
        if (s.jobs.empty())
            s.expanded = false;
    });
    try {
        co_await m_api.exports().dismissExportJob(id);
    } catch (...) {
        // Gone from the list until a refresh brings it back.
    }
    if (self)
        schedule();
}

QCoro::Task<void> ExportJobs::clearFinished()
{
    QPointer<ExportJobs> self(this);
    // A list of its own, because each dismiss() rewrites the one in the state while this loop
    // waits.
    std::vector<ExportJobInfo> finished;
    for (const ExportJobInfo& job : jobs())
        if (!job.isActive())
            finished.push_back(job);
    for (const ExportJobInfo& job : finished) {
        if (!self)
            co_return;
        co_await dismiss(job);
    }
}

} // namespace kv
