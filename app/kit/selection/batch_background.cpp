#include "kit/selection/batch_background.h"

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

} // namespace

BackgroundBatches::BackgroundBatches(QObject* parent) : QObject(parent) {}

BackgroundBatches::~BackgroundBatches() { endAll(); }

void BackgroundBatches::adopt(std::unique_ptr<DocumentBatchRun> run, QWidget* host, QString userId)
{
    if (!run)
        return;
    run->setParent(nullptr);
    auto entry = std::make_unique<Entry>();
    entry->run = std::move(run);
    entry->host = host ? host->window() : nullptr;
    entry->userId = std::move(userId);
    DocumentBatchRun* raw = entry->run.get();
    m_entries.push_back(std::move(entry));
    connect(raw, &DocumentBatchRun::becameReady, this, [this, raw] {
        if (Entry* e = entryOf(raw))
            announce(e);
    });
    connect(raw, &DocumentBatchRun::failedNow, this, [this, raw] {
        Entry* e = entryOf(raw);
        if (!e)
            return;
        const QString text = raw->error().value_or(Strings::of(u"batch.failed"_s));
        if (e->host)
            MessageBar::show(e->host, text, kErrorBarColour, kSaveMessageTime);
        drop(raw);
    });
    // Already over while the dialog still had it.
    if (raw->record() && raw->record()->ready() && !raw->closed())
        announce(m_entries.back().get());
}

void BackgroundBatches::announce(Entry* entry)
{
    if (!entry->host)
        return;
    DocumentBatchRun* run = entry->run.get();
    const bool print = run->isPrint();
    QPointer<DocumentBatchRun> weakRun(run);
    QPointer<QWidget> host = entry->host;
    MessageBar::Action action{Strings::of(print ? u"batch.print"_s : u"batch.download"_s),
                              [this, weakRun, host] { launch(takeFile(weakRun, host), u"document batch: file"_s); }};
    entry->bar = MessageBar::show(entry->host, Strings::of(print ? u"batch.ready_print"_s : u"batch.ready_zip"_s),
                                  kNeutralBarColour, kBatchOfferTime, action);
    if (!entry->bar)
        return;
    // Where the action sits, for end-to-end runs that click it as a user would.
    QPointer<MessageBar> bar = entry->bar;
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

QCoro::Task<void> BackgroundBatches::takeFile(QPointer<DocumentBatchRun> run, QPointer<QWidget> host)
{
    if (!run || !host)
        co_return;
    QPointer<BackgroundBatches> self(this);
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
            const SaveResult saved = co_await saver->saveFile(name, bytes, Strings::of(u"exports.save_dialog_title"_s));
            qCDebug(lcUi).noquote() << (saved.cancelled ? u"batch file not saved"_s : u"batch file saved"_s);
            if (!saved.cancelled && host)
                MessageBar::show(host, Strings::of(u"exports.done"_s, {{u"file"_s, safeFilename(name)}}),
                                 kSavedBarColour, 4s);
        }
    } catch (...) {
        if (host)
            showSaveError(host, std::current_exception());
    }
    if (self && run)
        drop(run.data());
}

BackgroundBatches::Entry* BackgroundBatches::entryOf(const DocumentBatchRun* run)
{
    for (auto& e : m_entries)
        if (e->run.get() == run)
            return e.get();
    return nullptr;
}

void BackgroundBatches::drop(const DocumentBatchRun* run)
{
    const auto it =
        std::find_if(m_entries.begin(), m_entries.end(), [run](const auto& e) { return e->run.get() == run; });
    if (it == m_entries.end())
        return;
    // Not while its own signal is being delivered.
    std::unique_ptr<Entry> gone = std::move(*it);
    m_entries.erase(it);
    gone->run->stop();
    gone->run.release()->deleteLater();
}

void BackgroundBatches::endAll()
{
    auto entries = std::move(m_entries);
    m_entries.clear();
    for (auto& e : entries) {
        e->run->stop();
        if (e->bar)
            e->bar->dismiss();
    }
}

void BackgroundBatches::keepOnly(const QString& userId)
{
    std::vector<std::unique_ptr<Entry>> kept;
    for (auto& e : m_entries) {
        if (e->userId == userId) {
            kept.push_back(std::move(e));
            continue;
        }
        e->run->stop();
        if (e->bar)
            e->bar->dismiss();
    }
    m_entries = std::move(kept);
}

} // namespace kv
