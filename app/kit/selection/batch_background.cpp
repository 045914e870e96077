/*
 * Wraps a running batch in a QObject owned by its background job, so that the end of the job also
 * ends the polling. The run's signals drive it: a change becomes job progress, readiness puts up a
 * message with an action, and a failure shows a message and fails the job. Clicking the action
 * downloads the file again, prints or saves it, and then finishes the job. The entry function ties
 * job and batch together in a fixed order, because the job wants its stop callback before the
 * batch exists. Window, message and job are held through QPointer, since each may go away first.
 */
#include "kit/selection/batch_background.h"

#include <QPointer>
#include <QPushButton>

#include <algorithm>

#include "kit/controls/message_bar.h"
#include "kit/controls/save_feedback.h"
#include "kit/navigation/ui_trace.h"
#include "kit/selection/document_batch_dialog.h"
#include "l10n/strings.h"
#include "util/async.h"
#include "util/file_names.h"
#include "util/file_saver.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace kv {

namespace {

// How long a ready file waits in its message.
constexpr std::chrono::seconds kBatchOfferTime{120};

// What the job of one batch holds: the run it follows and the message that offers its file.
class BatchInBackground : public QObject {
public:
    // The job is the QObject parent and deletes this object with itself. The host is reduced to
    // its top-level window, so the message does not depend on the widget that started the batch;
    // without a host, progress is still reported but nothing is announced.
    BatchInBackground(BackgroundJob& job, std::unique_ptr<DocumentBatchRun> run, QWidget* host, FileSaver* saver)
        : QObject(&job), m_job(&job), m_run(std::move(run)), m_host(host ? host->window() : nullptr), m_saver(saver)
    {
        DocumentBatchRun* raw = m_run.get();
        connect(raw, &DocumentBatchRun::becameReady, this, [this] { announce(); });
        connect(raw, &DocumentBatchRun::failedNow, this, [this] {
            const QString text = m_run->error().value_or(Strings::of(u"batch.failed"_s));
            if (m_host)
                MessageBar::show(m_host, text, kErrorBarColour, kSaveMessageTime);
            if (m_job)
                m_job->fail(text);
        });
        connect(raw, &DocumentBatchRun::changed, this, [this] { tell(); });
    }

    ~BatchInBackground() override
    {
        // Taken by the job's end: no more polls.
        disconnect(m_run.get(), nullptr, this, nullptr);
        m_run->stop();
        // Deletion waits for the event loop, so a run whose own signal led to the job's end is not
        // destroyed while it is still emitting.
        m_run.release()->deleteLater();
    }

    // Already over while the dialog still had it.
    void takeOver()
    {
        tell();
        if (m_run->record() && m_run->record()->ready() && !m_run->closed())
            announce();
    }

    // The session ended or another user came: no more polls, and its message goes.
    void stop()
    {
        m_run->stop();
        if (m_bar)
            m_bar->dismiss();
    }

private:
    void tell()
    {
        // Before the service's first answer there is no record, and so no progress to pass on.
        if (!m_job || !m_run->record())
            return;
        const BatchRecord& record = *m_run->record();
        m_job->progress(record.progress(), record.status);
    }

    void announce()
    {
        if (!m_host)
            return;
        const bool print = m_run->isPrint();
        // The message lives in the host window and can outlast this object, so its action holds a
        // guarded pointer and does nothing once the batch is gone.
        QPointer<BatchInBackground> self(this);
        MessageBar::Action action{Strings::of(print ? u"batch.print"_s : u"batch.download"_s), [self] {
                                      if (self)
                                          launch(self->takeFile(), u"document batch: file"_s);
                                  }};
        m_bar = MessageBar::show(m_host, Strings::of(print ? u"batch.ready_print"_s : u"batch.ready_zip"_s),
                                 kNeutralBarColour, kBatchOfferTime, action);
        if (!m_bar)
            return;
        // Where the action sits, for end-to-end runs that click it as a user would.
        QPointer<MessageBar> bar = m_bar;
        // Queued so that the button's position is read in a later turn of the event loop, not
        // straight after the message was created; both pointers are checked again by then.
        QMetaObject::invokeMethod(
            bar,
            [bar, print] {
                if (!bar || !bar->actionButton())
                    return;
                const QPoint at = bar->actionButton()->mapToGlobal(bar->actionButton()->rect().center());
                qCDebug(lcUi).noquote()
                    << u"batch message ready %1 at %2 %3"_s.arg(print ? u"print"_s : u"zip"_s).arg(at.x()).arg(at.y());
            },
            Qt::QueuedConnection);
    }

    QCoro::Task<void> takeFile()
    {
        // The coroutine can resume after its owner has gone, so everything needed later is copied
        // to locals or held in a QPointer before the first co_await.
        QPointer<BatchInBackground> self(this);
        QPointer<DocumentBatchRun> run(m_run.get());
        QPointer<QWidget> host = m_host;
        if (!host)
            co_return;
        const bool print = run->isPrint();
        const QString name = run->fileName();
        auto printer = run->backend().print;
        FileSaver* saver = m_saver ? m_saver : &FileSaver::instance();
        try {
            QByteArray bytes = co_await run->downloadAgain();
            // The session may have ended during the download: its file is no longer anyone's.
            if (!self || !run || !host)
                co_return;
            if (print) {
                if (printer)
                    co_await printer(name, bytes);
            } else {
                const SaveResult saved =
                    co_await saver->saveFile(name, bytes, Strings::of(u"exports.save_dialog_title"_s));
                qCDebug(lcUi).noquote() << (saved.cancelled ? u"batch file not saved"_s : u"batch file saved"_s);
                if (!saved.cancelled && host)
                    MessageBar::show(host, Strings::of(u"exports.done"_s, {{u"file"_s, safeFilename(name)}}),
                                     kSavedBarColour, 4s);
            }
        } catch (...) {
            if (host)
                showSaveError(host, std::current_exception());
        }
        if (self && self->m_job)
            self->m_job->finish();
    }

    QPointer<BackgroundJob> m_job;
    std::unique_ptr<DocumentBatchRun> m_run;
    QPointer<QWidget> m_host;
    QPointer<MessageBar> m_bar;
    FileSaver* m_saver = nullptr;
};

} // namespace

BackgroundJob* keepBatchInBackground(BackgroundWork& work, std::unique_ptr<DocumentBatchRun> run, QWidget* host,
                                     QString userId, FileSaver* saver)
{
    if (!run)
        return nullptr;
    run->setParent(nullptr);
    // The stop callback is handed over before the batch can be built, because the batch needs the
    // job. Both share this slot: it reads null until it is filled below, and again once the batch
    // is deleted.
    auto holder = std::make_shared<QPointer<BatchInBackground>>();
    BackgroundJob& job = work.start(
        {.kind = u"document_batch"_s, .place = JobPlace::message, .userId = std::move(userId), .stop = [holder] {
             if (*holder)
                 (*holder)->stop();
         }});
    auto* batch = new BatchInBackground(job, std::move(run), host, saver);
    *holder = batch;
    // Comes after the slot is filled, as it may announce at once and a stop must then be able to
    // reach the message.
    batch->takeOver();
    return &job;
}

} // namespace kv
