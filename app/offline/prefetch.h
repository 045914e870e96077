#pragma once
// Makes a dossier usable without a connection by downloading it ahead: its lists and figures
// through the service client (the request hook stores each answer), then its document,
// statement, VAT declaration and export files into the file store.
#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

#include "models/json_read.h"

namespace kv {

class OfflineHub;

struct PrefetchProgress {
    QString company;
    int done = 0;
    int total = 0;
    bool files = false;
    int filesDone = 0;
    int filesTotal = 0;

    double ratio() const;
    bool operator==(const PrefetchProgress&) const = default;
};

class OfflinePrefetcher : public QObject {
    Q_OBJECT
public:
    explicit OfflinePrefetcher(OfflineHub& hub);
    ~OfflinePrefetcher() override;

    // Downloads one dossier; completes when the download has ended.
    QCoro::Task<void> run(QString token, std::optional<qint64> fiscalYearId, int year, QString name,
                          bool manual = false);
    bool isStale(const QString& token) const;
    bool isRunning(const QString& token) const { return m_running.contains(token); }
    const std::optional<PrefetchProgress>& progress() const { return m_progress; }

    static QString downloadKeyOf(const QString& path, const Json& query = Json::object());
    static QString fileKeyOf(const QString& address);

Q_SIGNALS:
    void progressChanged();

private:
    OfflineHub& m_hub;
    std::optional<PrefetchProgress> m_progress;
    QSet<QString> m_running;
};

} // namespace kv
