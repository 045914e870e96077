#pragma once
// The home list's rows and counters, computed afresh from the panel's state on every read:
// nothing is cached, so they always agree with the dossiers, the firm, the filter and the query.
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

#include "panel_values.h"

namespace kv::panel {

// What the lists are computed from.
struct QxListInputs {
    const QList<QxFirm>& firms;
    const QList<QxDossier>& dossiers;
    const std::optional<QString>& activeFirm;
    const QStringList& pins;
    const QStringList& recents;
    const QMap<QString, qint64>& draftCounts;
    const std::optional<QxKpiFilter>& kpiFilter;
    const QString& query;
};

// The query as words: folded, dots removed, split at U+0020 only.
QStringList queryWords(const QString& query);
// Every word in the folded haystack, or (three numeric characters or more) its numbers in the digits.
bool matchesWords(const QString& haystack, const QString& digits, const QStringList& words);

QList<QxDossier> firmDossiers(const QxListInputs& in);
QString activeFirmName(const QxListInputs& in);
QList<QxDossier> dossierResults(const QxListInputs& in);
QList<QxDossier> pinnedDossiers(const QxListInputs& in);
QList<QxDossier> recentDossiers(const QxListInputs& in);
QList<QxDossier> homeRows(const QxListInputs& in);

struct QxCounters {
    qint64 toProcess = 0;
    qint64 unread = 0;
    qint64 vat = 0;
    std::optional<QString> vatNext;
    std::optional<qint64> drafts;
    bool operator==(const QxCounters&) const = default;
};
QxCounters counters(const QxListInputs& in);

} // namespace kv::panel
