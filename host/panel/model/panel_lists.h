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
    // The dossiers' folded haystacks in their order, when the caller keeps them (the model
    // does, from each overview): a keystroke then folds only the query.
    const QList<QString>* haystacks = nullptr;
};

// The query as words: folded, dots removed, split at U+0020 only.
QStringList queryWords(const QString& query);
// The numeric characters of each word when there are three or more, else an empty text.
QStringList queryNumbers(const QStringList& words);
// Every word in the folded haystack, or (three numeric characters or more) its numbers in the digits.
bool matchesWords(const QxDossier& dossier, const QString& haystack, const QStringList& words,
                  const QStringList& numbers);
// The folded haystack of every dossier, in order.
QList<QString> haystacksOf(const QList<QxDossier>& dossiers);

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
