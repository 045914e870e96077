/*
 * Takes local files through upload and analysis and keeps one row for each. addFiles() sends them
 * in chunks, upload() matches the service's answer to the rows, pump() starts analysis calls up to
 * a limit, and pollOnce() refreshes running rows in the meantime. Rows are shared pointers, so a
 * call under way keeps its row alive even after it has left the list. The coroutines may resume
 * after the controller is destroyed, so they look at a QPointer to it before they touch its
 * members again.
 */
#include "features/imports/logic/import_batch_controller.h"

#include <QFileInfo>

#include <algorithm>

#include "features/documents/logic/import_files.h"
#include "features/imports/logic/import_upload_rules.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/document_imports.h"
#include "util/async.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

// A status other than these two, even an unknown one, counts as finished.
bool importRunning(const QString& status) { return status == u"queued"_s || status == u"analyzing"_s; }

// Whether a picked path can still be sent: a regular file that opens for reading.
bool readableFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isReadable();
}

} // namespace

// ---- items ------------------------------------------------------------------------------------

QString ImportBatchItem::phase() const
{
    // The order of the checks matters: a client-side error hides the import's own status, so a row
    // whose import is ready still shows "error" while one is set.
    if (error)
        return u"error"_s;
    if (uploading)
        return u"uploading"_s;
    if (!documentImport)
        return u"queued"_s;
    // Once the analysis call is out, the local copy may still say "queued" until an answer or a
    // poll replaces it; the row shows the analysis already.
    if (processing && documentImport->status == u"queued"_s)
        return u"analyzing"_s;
    return documentImport->status;
}

bool ImportBatchItem::isRunning() const
{
    // Follows the phase, so a row with an error is not running even while its call is still out.
    // Code that must know about the call checks `processing` too.
    const QString p = phase();
    return p == u"uploading"_s || p == u"queued"_s || p == u"analyzing"_s;
}

bool ImportBatchItem::canReview() const
{
    const QString p = phase();
    return p == u"ready"_s || p == u"needs_review"_s;
}

QString ImportBatchItem::step() const
{
    const QString p = phase();
    if (p == u"uploading"_s)
        return u"upload"_s;
    if (p == u"queued"_s)
        return u"queued"_s;
    // An import that still reports "upload" has in fact arrived, so it is shown at the first
    // analysis step, "text".
    if (documentImport && documentImport->step && *documentImport->step != u"upload"_s)
        return *documentImport->step;
    return u"text"_s;
}

QString ImportBatchItem::kind() const { return documentImport ? documentImport->kind : importKindOf(name); }

double ImportBatchItem::progressFraction() const
{
    const QString p = phase();
    if (p == u"uploading"_s)
        return 0.04;
    if (p == u"queued"_s)
        return 0.10;
    if (p == u"analyzing"_s) {
        const double s = documentImport ? std::clamp(documentImport->stepIndex(), 0, 5) / 5.0 : 0.0;
        const double pr =
            documentImport ? std::clamp<double>(double(documentImport->progress), 0.0, 100.0) / 100.0 : 0.0;
        // The further of the two measures wins. Step 2 of 5 with 55 percent gives max(0.4, 0.55),
        // so 0.1 + 0.85 * 0.55 = 0.5675. The top is 0.95: the bar fills only when the analysis has
        // ended.
        return std::clamp(0.1 + 0.85 * std::max(s, pr), 0.1, 0.95);
    }
    // Failed rows count as full too, so that one failure does not keep the whole batch below 1.
    return 1.0;
}

// ---- controller ------------------------------------------------------------------------------

ImportBatchController::ImportBatchController(ApiClient& api, DossierToken companyToken, TickerFactory tickers,
                                             QObject* parent)
    : QObject(parent), m_api(api), m_companyToken(std::move(companyToken)), m_tickers(std::move(tickers))
{}

ImportBatchController::~ImportBatchController() { dispose(); }

bool ImportBatchController::isPolling() const { return m_pollTimer && m_pollTimer->isActive(); }

double ImportBatchController::progress() const
{
    if (m_items.empty())
        return 0.0;
    double sum = 0.0;
    for (const auto& item : m_items)
        sum += item->progressFraction();
    // Every row weighs the same whatever its size: one finished (1.0) and one queued (0.10) give
    // 0.55.
    return sum / double(m_items.size());
}

int ImportBatchController::doneCount() const
{
    // Failures are left out, so the done, running and error counts add up to the number of rows.
    return int(std::count_if(m_items.begin(), m_items.end(),
                             [](const auto& i) { return !i->isRunning() && i->phase() != u"error"_s; }));
}

int ImportBatchController::runningCount() const
{
    return int(std::count_if(m_items.begin(), m_items.end(), [](const auto& i) { return i->isRunning(); }));
}

int ImportBatchController::errorCount() const
{
    return int(std::count_if(m_items.begin(), m_items.end(), [](const auto& i) { return i->phase() == u"error"_s; }));
}

void ImportBatchController::notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}

bool ImportBatchController::inFinished(const ImportBatchItemPtr& item) const
{
    return std::find(m_finished.begin(), m_finished.end(), item) != m_finished.end();
}

void ImportBatchController::takeOutOfFinished(const ImportBatchItemPtr& item) { std::erase(m_finished, item); }

QCoro::Task<void> ImportBatchController::addFiles(QStringList files)
{
    QPointer<ImportBatchController> self(this);
    std::vector<ImportBatchItemPtr> added;
    for (int i = 0; i < files.size(); ++i) {
        const QFileInfo info(files.at(i));
        auto item = std::make_shared<ImportBatchItem>();
        item->id = m_nextId++;
        item->name = info.fileName();
        item->file = files.at(i);
        // A length that cannot be read counts as 0; the file is still sent.
        item->size = info.exists() ? std::max<std::int64_t>(0, info.size()) : 0;
        item->order = i;
        // A file that is too large keeps its row, with the reason, but is not sent.
        if (isImportableSize(item->size))
            item->uploading = true;
        else
            item->error = Strings::of(u"imports.too_large"_s);
        added.push_back(item);
    }
    if (m_disposed)
        co_return;
    // All rows appear before the first request, and those in later chunks show as uploading while
    // they wait.
    m_items.insert(m_items.end(), added.begin(), added.end());
    notify();

    std::vector<ImportBatchItemPtr> accepted;
    for (const auto& item : added)
        if (!item->error)
            accepted.push_back(item);
    for (std::size_t start = 0; start < accepted.size(); start += import_upload::kChunkSize) {
        const auto end = std::min(accepted.size(), start + std::size_t(import_upload::kChunkSize));
        std::vector<ImportBatchItemPtr> chunk(accepted.begin() + std::ptrdiff_t(start),
                                              accepted.begin() + std::ptrdiff_t(end));
        // One chunk after the other: the first answer sets m_batchId, and the requests that follow
        // carry it. With chunks of 20, 45 accepted files go as 20, 20 and 5.
        co_await upload(std::move(chunk));
        if (!self || m_disposed)
            co_return;
    }
}

QCoro::Task<void> ImportBatchController::upload(std::vector<ImportBatchItemPtr> chunk)
{
    QPointer<ImportBatchController> self(this);
    // Each file is checked as the request is built: one that vanished or cannot be read fails
    // alone, and the others are sent.
    std::vector<ImportBatchItemPtr> sent;
    // files[k] belongs to sent[k] throughout; whatever is added to or erased from one must be in
    // the other as well.
    std::vector<ImportFile> files;
    for (const auto& item : chunk) {
        if (item->file.isEmpty() || !readableFile(item->file)) {
            item->uploading = false;
            item->error = Strings::of(u"imports.upload_failed"_s);
            continue;
        }
        sent.push_back(item);
        files.push_back(ImportFile{item->file, {}});
    }

    std::optional<DocumentImportBatch> answer;
    std::optional<QString> failure;
    // Goes round again only after a file was taken out, so it must end. If the last file goes that
    // way, there is neither an answer nor a failure, and only the rows' own errors remain.
    while (!sent.empty()) {
        try {
            auto task = m_api.documentImports().uploadDocumentImports(m_companyToken, files, m_batchId);
            DocumentImportBatch batch = co_await std::move(task);
            answer = std::move(batch);
        } catch (const UploadFileError& e) {
            // A file went away between the check and the send: it fails alone, the rest go again.
            if (!self || m_disposed)
                co_return;
            // Takes the first row with that path. A path listed twice loses one row per round.
            const auto it = std::find_if(sent.begin(), sent.end(), [&](const auto& i) { return i->file == e.path; });
            if (it != sent.end()) {
                (*it)->uploading = false;
                (*it)->error = Strings::of(u"imports.upload_failed"_s);
                files.erase(files.begin() + (it - sent.begin()));
                sent.erase(it);
                continue;
            }
            // The path matches no row, so there is nothing to take out and the whole request
            // counts as failed.
            failure = Strings::of(u"imports.upload_failed"_s);
        } catch (const ApiException& e) {
            failure = e.message;
        } catch (const std::exception&) {
            failure = Strings::of(u"imports.upload_failed"_s);
        }
        break;
    }
    if (!self || m_disposed)
        co_return;

    if (failure) {
        for (const auto& item : sent) {
            item->uploading = false;
            item->error = *failure;
        }
    } else if (answer) {
        // The first batch id is kept; later answers do not replace it.
        if (!answer->batchId.isEmpty() && !m_batchId)
            m_batchId = answer->batchId;
        const std::vector<DocumentImport>& imports = answer->imports;
        std::vector<bool> taken(imports.size(), false);
        for (std::size_t i = 0; i < sent.size(); ++i) {
            ImportBatchItem& item = *sent[i];
            item.uploading = false;
            std::optional<std::size_t> chosen;
            // Three tries: the same position with the same name, then any free import of that
            // name, then the same position whatever its name. For a.pdf and b.pdf answered as
            // b.pdf and a.pdf, the second try pairs each correctly. `taken` keeps two files of one
            // name from sharing an import.
            if (i < imports.size() && !taken[i] && imports[i].originalName == item.name)
                chosen = i;
            for (std::size_t j = 0; !chosen && j < imports.size(); ++j)
                if (!taken[j] && imports[j].originalName == item.name)
                    chosen = j;
            // Reached when no free import has the file's name, for instance because the service
            // changed it.
            if (!chosen && i < imports.size() && !taken[i])
                chosen = i;
            if (!chosen) {
                item.error = Strings::of(u"imports.upload_failed"_s);
                continue;
            }
            taken[*chosen] = true;
            item.documentImport = imports[*chosen];
            // The service's size replaces the local one unless it is 0 or less.
            if (imports[*chosen].size > 0)
                item.size = imports[*chosen].size;
            // An import that is already finished in the upload's answer would not go through a
            // running state again, so it is recorded here.
            if (!importRunning(imports[*chosen].status))
                m_finished.push_back(sent[i]);
        }
        // Imports no file asked for (the entries of an archive) become rows of their own.
        for (std::size_t j = 0; j < imports.size(); ++j) {
            if (taken[j])
                continue;
            auto extra = std::make_shared<ImportBatchItem>();
            extra->id = m_nextId++;
            extra->name = imports[j].originalName;
            extra->size = imports[j].size;
            extra->documentImport = imports[j];
            m_items.push_back(extra);
            if (!importRunning(imports[j].status))
                m_finished.push_back(extra);
        }
    }
    notify();
    pump();
    ensurePolling();
}

void ImportBatchController::pump()
{
    if (m_disposed)
        return;
    while (m_processingCount < import_upload::kMaxProcessCalls) {
        // The earliest queued row goes first. A row whose call is out is skipped, which lets the
        // loop move on to the next one.
        const auto it = std::find_if(m_items.begin(), m_items.end(), [](const auto& i) {
            return !i->error && !i->processing && i->documentImport && i->documentImport->status == u"queued"_s;
        });
        if (it == m_items.end())
            return;
        // process() marks the item and counts the call before its first wait.
        launch(process(*it, false), u"imports: process"_s);
    }
}

// Makes one analysis call and holds one of the limited places until it returns. `retry` only
// chooses the service's call; the answer is handled the same way.
QCoro::Task<void> ImportBatchController::process(ImportBatchItemPtr item, bool retry)
{
    QPointer<ImportBatchController> self(this);
    item->processing = true;
    ++m_processingCount;
    notify();
    // Polling runs alongside, so that the other rows are refreshed while this call is awaited.
    ensurePolling();
    // pump() and retry() pass only rows that have an import, so the 0 is a mere fallback.
    const std::int64_t id = item->documentImport ? item->documentImport->id : 0;
    std::optional<DocumentImport> answer;
    std::optional<QString> failure;
    try {
        auto task = retry ? m_api.documentImports().retryDocumentImport(m_companyToken, id)
                          : m_api.documentImports().processDocumentImport(m_companyToken, id);
        DocumentImport fresh = co_await std::move(task);
        answer = std::move(fresh);
    } catch (const ApiException& e) {
        failure = e.message;
    } catch (const std::exception&) {
        failure = Strings::of(u"imports.analysis_failed"_s);
    }
    if (!self)
        co_return;
    item->processing = false;
    if (m_disposed) {
        // The place is given back even after dispose(), so the count still falls to 0.
        --m_processingCount;
        co_return;
    }
    if (answer)
        apply(*item, *answer);
    else if (failure)
        fail(item, *failure);
    // Lowered before pump(), which would otherwise find this place taken and leave the next queued
    // row waiting.
    --m_processingCount;
    notify();
    pump();
}

void ImportBatchController::apply(ImportBatchItem& item, const DocumentImport& documentImport)
{
    // Read before the import is replaced: only the step from running to finished adds the row to
    // m_finished.
    const bool wasRunning = item.isRunning();
    item.documentImport = documentImport;
    item.error.reset();
    if (documentImport.size > 0)
        item.size = documentImport.size;
    if (wasRunning && !item.isRunning()) {
        // The shared pointer is found by address. A row removed or cleared during the wait is not
        // found and so does not enter m_finished.
        const auto it = std::find_if(m_items.begin(), m_items.end(), [&](const auto& i) { return i.get() == &item; });
        if (it != m_items.end() && !inFinished(*it))
            m_finished.push_back(*it);
    }
}

void ImportBatchController::fail(const ImportBatchItemPtr& item, const QString& message)
{
    // Read before the error is set, since a row with an error no longer counts as running.
    const bool was = item->isRunning() || item->processing;
    item->error = message;
    if (was && !inFinished(item))
        m_finished.push_back(item);
}

void ImportBatchController::ensurePolling()
{
    // Without a batch id there is nothing to ask for. A timer that already runs is left alone, so
    // repeated calls do not push back the next tick.
    if (m_disposed || isPolling() || !m_batchId)
        return;
    if (!m_pollTimer) {
        m_pollTimer = m_tickers();
        connect(m_pollTimer.get(), &Ticker::tick, this, [this] { launch(pollOnce(), u"imports: poll"_s); });
    }
    m_pollTimer->start(import_upload::kPollInterval);
}

void ImportBatchController::stopPolling()
{
    if (m_pollTimer)
        m_pollTimer->stop();
    m_pollTimer.reset();
}

QCoro::Task<void> ImportBatchController::pollOnce()
{
    if (m_disposed)
        co_return;
    // A row whose call is out counts even if its last known status is a finished one, which keeps
    // the timer going through a retry.
    const bool pollable = std::any_of(m_items.begin(), m_items.end(), [](const auto& i) {
        return !i->error && i->documentImport && (importRunning(i->documentImport->status) || i->processing);
    });
    if (!pollable) {
        stopPolling();
        co_return;
    }
    // A tick that comes while the previous answer is still awaited is skipped, so requests do not
    // pile up.
    if (m_polling || !m_batchId)
        co_return;
    QPointer<ImportBatchController> self(this);
    m_polling = true;
    std::optional<PagedResult<DocumentImport>> page;
    try {
        DocumentImportListOptions options;
        options.batchId = m_batchId;
        options.perPage = 200;
        auto task = m_api.documentImports().documentImports(m_companyToken, options);
        PagedResult<DocumentImport> fresh = co_await std::move(task);
        page = std::move(fresh);
    } catch (const std::exception&) {
        // A failed poll is tried again at the next tick.
    }
    if (!self)
        co_return;
    // Cleared after a failed request too; otherwise no later tick would send one.
    m_polling = false;
    if (m_disposed || !page)
        co_return;
    for (const DocumentImport& fresh : page->data) {
        const auto it = std::find_if(m_items.begin(), m_items.end(), [&](const auto& i) {
            return i->documentImport && i->documentImport->id == fresh.id;
        });
        // Imports without a row, such as removed ones, are passed over. A row with a client-side
        // error keeps its message until something else clears it.
        if (it == m_items.end() || (*it)->error)
            continue;
        // A finished import never goes back to running through a poll.
        const bool current = importRunning((*it)->documentImport->status);
        // A late answer "analyzing" for a row already "ready" is dropped, while a finished status
        // may still replace another finished one.
        if (current || !importRunning(fresh.status))
            apply(**it, fresh);
    }
    notify();
    pump();
}

QCoro::Task<void> ImportBatchController::remove(ImportBatchItemPtr item)
{
    QPointer<ImportBatchController> self(this);
    // A validated or merged import is not deleted on the service; only its row goes.
    if (item->documentImport && !item->documentImport->isValidated() && !item->documentImport->isMerged()) {
        item->removing = true;
        notify();
        try {
            auto task = m_api.documentImports().deleteDocumentImport(m_companyToken, item->documentImport->id);
            co_await std::move(task);
        } catch (const ApiException& e) {
            if (!self)
                co_return;
            // The service refused, so the row stays, shows the reason and is no longer marked as
            // being removed.
            item->removing = false;
            item->error = e.message;
            notify();
            co_return;
        } catch (const std::exception&) {
            // The import may be deleted though the answer could not be read: the row goes rather
            // than offering the deletion again; the documents' list says what is left.
        }
        if (!self)
            co_return;
    }
    std::erase(m_items, item);
    notify();
}

QCoro::Task<void> ImportBatchController::retry(ImportBatchItemPtr item)
{
    // Both checks are needed: a row with an error is not running, yet its call may still be out.
    if (item->isRunning() || item->processing)
        co_return;
    QPointer<ImportBatchController> self(this);
    // With an import, only the analysis is started again; without one, the file itself is sent
    // again.
    if (item->documentImport) {
        item->error.reset();
        takeOutOfFinished(item);
        co_await process(item, true);
        // The answer may leave the import running, and polling may have stopped in the meantime.
        if (self)
            ensurePolling();
        co_return;
    }
    if (!item->file.isEmpty()) {
        // The size is checked again: a file refused as too large is never sent by a retry (it
        // goes once it has been made small enough).
        const QFileInfo info(item->file);
        // A file that is gone keeps its last known size; upload() then finds it unreadable and
        // fails the row.
        item->size = info.exists() ? std::max<std::int64_t>(0, info.size()) : item->size;
        if (!isImportableSize(item->size)) {
            item->error = Strings::of(u"imports.too_large"_s);
            notify();
            co_return;
        }
        // The error has to go first, because phase() would go on showing it instead of the upload.
        item->error.reset();
        item->uploading = true;
        takeOutOfFinished(item);
        notify();
        std::vector<ImportBatchItemPtr> one{item};
        co_await upload(std::move(one));
    }
}

void ImportBatchController::replace(const DocumentImport& documentImport)
{
    // Found by the import's id. An unknown id changes nothing and sends no signal, and m_finished
    // is left as it is even when the new status is a finished one.
    const auto it = std::find_if(m_items.begin(), m_items.end(), [&](const auto& i) {
        return i->documentImport && i->documentImport->id == documentImport.id;
    });
    if (it == m_items.end())
        return;
    (*it)->documentImport = documentImport;
    (*it)->error.reset();
    notify();
}

void ImportBatchController::forget(std::int64_t importId)
{
    // Drops the row without asking the service to delete anything, unlike remove().
    std::erase_if(m_items, [&](const auto& i) { return i->documentImport && i->documentImport->id == importId; });
    notify();
}

void ImportBatchController::clear()
{
    stopPolling();
    m_items.clear();
    m_finished.clear();
    // The next upload then starts a batch of its own. m_processingCount is not reset, because
    // calls under way still lower it when they return.
    m_batchId.reset();
    notify();
}

void ImportBatchController::dispose()
{
    if (m_disposed)
        return;
    // Set before the rest, and the first call is the only one that acts, since the destructor
    // calls this again. Requests under way are not cancelled: they resume, see the flag and stop.
    m_disposed = true;
    stopPolling();
    disconnect(this, &ImportBatchController::changed, nullptr, nullptr);
}

} // namespace kv
