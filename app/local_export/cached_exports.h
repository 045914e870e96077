#pragma once
// The export files the service made and the device kept (the user's own downloads and those
// of the offline download), found again for a request the device cannot generate: an
// equivalent copy when one exists, else the latest copy of the same format and fiscal year
// with the names of the parameters it was not made with.
#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace kv {

class LocalStore;

struct CachedServerFile {
    QByteArray bytes; // never empty
    std::optional<QString> filename;
    std::optional<QDateTime> storedAt;
    bool exact = false;
    QStringList differences; // sorted; empty for an exact copy
};

class CachedExportFinder {
public:
    using Query = QMap<QString, QString>;

    // `fallbackTime`: the time to give a kept file whose own storing time the index lacks.
    CachedExportFinder(LocalStore& store, std::function<std::optional<QDateTime>()> fallbackTime)
        : m_store(store), m_fallbackTime(std::move(fallbackTime))
    {}

    // The query the client sends for the export: "format", "fiscal_year_id", "from", "to",
    // then each parameter whose trimmed value is not empty.
    static Query exportQuery(std::optional<std::int64_t> fiscalYearId, const QString& format,
                             const std::optional<QString>& from, const QMap<QString, QString>& params,
                             const std::optional<QString>& to);
    // "download|" path, then "?" and the pairs sorted by name, values as they are.
    static QString keyOf(const QString& path, const Query& query);
    // The pairs after the first "?"; a piece without "=", or starting with it, is ignored.
    static Query queryOfKey(const QString& key);
    // Reduced to what changes the file: a period covering the whole year (or any period of an
    // undated type) and a parameter at its default count as absent.
    static Query normalise(Query query, bool dated, const Query& defaults, const std::optional<QString>& yearEnd,
                           const std::optional<QString>& yearStart);

    QCoro::Task<std::optional<CachedServerFile>> find(QString path, Query query, bool dated, Query defaults,
                                                      std::optional<QString> yearEnd, std::optional<QString> yearStart);

private:
    QCoro::Task<std::optional<CachedServerFile>> read(QString key, bool exact, QStringList differences = {});

    LocalStore& m_store;
    std::function<std::optional<QDateTime>()> m_fallbackTime;
};

} // namespace kv
