#pragma once
// One document batch followed from its creation to its file: created on the service, polled
// every two seconds until it is ready or has failed, its file downloaded once and kept. The
// dialog shows it; when the user keeps working, the session's registry of background batches
// takes it over, so it goes on after the dialog closes and ends with the session.
//
// Polls never overlap: the next wait starts only once the previous answer is in. The wait is
// the injected sleep, so tests move time themselves.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

#include "models/batch_record.h"
#include "util/clock.h"

namespace kv {

// The operations of a batch, bound to the service (or to fakes in tests).
struct DocumentBatchBackend {
    std::function<QCoro::Task<Json>(QString action, QStringList items)> create;
    std::function<QCoro::Task<Json>(QString token)> fetch;
    std::function<QCoro::Task<QByteArray>(QString token)> download;
    std::function<QCoro::Task<void>(QString token)> cancel;
    // Hands a PDF to printing under a (cleaned) title; completes when the print dialog is done.
    std::function<QCoro::Task<void>(QString name, QByteArray bytes)> print;
    std::chrono::milliseconds interval{2000};
    SleepFor sleep = qtSleep();
};

// Consecutive failed polls that end the batch with "batch.connection_lost".
inline constexpr int kBatchMaxFailures = 5;

class DocumentBatchRun : public QObject {
    Q_OBJECT
public:
    DocumentBatchRun(DocumentBatchBackend backend, QString action, QStringList items, QObject* parent = nullptr);
    ~DocumentBatchRun() override;

    // Creates the batch and follows it. Once only.
    void start();
    // Stops following; asks the service to drop the batch when it has a token (without waiting,
    // its failure ignored). A batch whose creation has not answered yet is neither followed nor
    // cancelled.
    void cancel();
    // Stops following without a word to the service (the session that made it has ended).
    void stop();

    // The downloaded file: the kept bytes, else a fresh download kept for a second delivery.
    QCoro::Task<QByteArray> fileBytes();
    // A fresh download, not kept (the background message fetches the file anew).
    QCoro::Task<QByteArray> downloadAgain();

    const DocumentBatchBackend& backend() const { return m_backend; }
    const QString& action() const { return m_action; }
    const QStringList& items() const { return m_items; }
    bool isPrint() const { return m_action == QLatin1String("print"); }
    const std::optional<BatchRecord>& record() const { return m_record; }
    // Final failure text (already in the user's language), shown instead of the body.
    const std::optional<QString>& error() const { return m_error; }
    int failures() const { return m_failures; }
    bool closed() const { return m_closed; }
    bool hasBytes() const { return m_bytes.has_value(); }
    // The service's file name, or the default of the action; cleaned by whoever writes or prints.
    QString fileName() const;
    // Whether the batch is over (ready, failed or in error) or was stopped.
    bool finished() const;

    // The text of a service code: "batch.error.<code>" when the catalogues hold one, else none.
    static std::optional<QString> describe(const std::optional<QString>& code);
    // Why a batch with a failed status failed: "batch.error.expired" for an expired one whatever
    // its code, else the text of its "error_code", else "batch.failed".
    static QString failedText(const BatchRecord& record);

Q_SIGNALS:
    // Anything the dialog shows changed.
    void changed();
    // The batch was first seen ready (once).
    void becameReady();
    // The batch ended without a file: a failed status, too many failed polls or a refused
    // creation.
    void failedNow();

private:
    QCoro::Task<void> run();
    void setError(const QString& text);

    DocumentBatchBackend m_backend;
    QString m_action;
    QStringList m_items;
    std::optional<BatchRecord> m_record;
    std::optional<QString> m_error;
    std::optional<QByteArray> m_bytes;
    int m_failures = 0;
    bool m_started = false;
    bool m_closed = false;
    bool m_readySeen = false;
};

} // namespace kv
