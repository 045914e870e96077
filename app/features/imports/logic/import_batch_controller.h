#pragma once
// The uploads of one documents view: files dropped or picked become imports on the service,
// whose analysis the controller starts and follows until each one is ready, needs review, is
// a duplicate or failed. The import panel and the import machine read its items.
//
// Headless (QtCore): the poll runs on an injected ticker, so tests move time themselves.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/document_import.h"
#include "models/dossier_token.h"
#include "util/clock.h"

namespace kv {

class ApiClient;

// One file of the batch, or one extra import the service made for it (a ZIP's entries).
struct ImportBatchItem {
    int id = 0;   // local, never sent
    QString name; // the file's last path component, or the import's original name
    QString file; // the local path to (re-)upload; empty for items made from an answer
    std::int64_t size = 0;
    int order = 0; // position in the list given to addFiles (the rows' staggered entrance)
    std::optional<DocumentImport> documentImport;
    std::optional<QString> error; // a client-side failure, shown as the row's subtitle
    bool uploading = false;
    bool processing = false;
    bool removing = false;

    QString phase() const;
    bool isRunning() const;
    bool isFinished() const { return !isRunning(); }
    bool canReview() const;
    QString step() const;
    QString kind() const;
    double progressFraction() const;
};

using ImportBatchItemPtr = std::shared_ptr<ImportBatchItem>;

class ImportBatchController : public QObject {
    Q_OBJECT
public:
    // `tickers` makes the poll's timer (the real one by default).
    ImportBatchController(ApiClient& api, DossierToken companyToken, TickerFactory tickers = qtTickers(),
                          QObject* parent = nullptr);
    ~ImportBatchController() override;

    const std::vector<ImportBatchItemPtr>& items() const { return m_items; }
    // Items whose analysis ended (or whose call failed), in the order it happened.
    const std::vector<ImportBatchItemPtr>& finished() const { return m_finished; }
    const std::optional<QString>& batchId() const { return m_batchId; }
    bool isPolling() const;
    bool pollInFlight() const { return m_polling; }
    int processingCount() const { return m_processingCount; }

    double progress() const;
    int doneCount() const;
    int runningCount() const;
    int errorCount() const;
    bool isBusy() const { return runningCount() > 0; }
    bool isEmpty() const { return m_items.empty(); }

    // Adds picked or dropped files (paths) and uploads the accepted ones, 20 per request.
    QCoro::Task<void> addFiles(QStringList files);
    // Deletes the item's import when it still can be, then drops the row.
    QCoro::Task<void> remove(ImportBatchItemPtr item);
    // Restarts a failed upload (no size check: the file was accepted once) or analysis.
    QCoro::Task<void> retry(ImportBatchItemPtr item);
    void replace(const DocumentImport& documentImport);
    void forget(std::int64_t importId);
    void clear();
    // Nothing runs, notifies or is sent afterwards.
    void dispose();
    bool isDisposed() const { return m_disposed; }

Q_SIGNALS:
    void changed();

private:
    void notify();
    QCoro::Task<void> upload(std::vector<ImportBatchItemPtr> chunk);
    void pump();
    QCoro::Task<void> process(ImportBatchItemPtr item, bool retry);
    void apply(ImportBatchItem& item, const DocumentImport& documentImport);
    void fail(const ImportBatchItemPtr& item, const QString& message);
    void ensurePolling();
    void stopPolling();
    QCoro::Task<void> pollOnce();
    bool inFinished(const ImportBatchItemPtr& item) const;
    void takeOutOfFinished(const ImportBatchItemPtr& item);

    ApiClient& m_api;
    DossierToken m_companyToken;
    TickerFactory m_tickers;
    std::vector<ImportBatchItemPtr> m_items;
    std::vector<ImportBatchItemPtr> m_finished;
    std::optional<QString> m_batchId;
    std::unique_ptr<Ticker> m_pollTimer;
    bool m_polling = false;
    int m_nextId = 1;
    int m_processingCount = 0;
    bool m_disposed = false;
};

} // namespace kv
