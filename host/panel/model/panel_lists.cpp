/*
 * Derives the panel's lists and counters from a QxListInputs value; the functions keep no state,
 * so equal inputs give equal results. The active firm narrows the dossiers first, then homeRows()
 * either hands over to dossierResults() for a filter or search, or joins pinned, recent and
 * remaining dossiers. Text search pairs each query word with its digits, so the two lists must
 * stay aligned.
 */
#include "panel_lists.h"

#include <QSet>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace kv::panel {

// A query without words gives an empty list, which matchesWords() takes as a match for every
// dossier.
QStringList queryWords(const QString& query) { return foldText(query).split(u' ', Qt::SkipEmptyParts); }

// Gives one entry per word, empty when it has fewer than three number characters, because
// matchesWords() reads both lists by the same index. The words "ab", "12" and "06.12" give "", ""
// and "0612".
QStringList queryNumbers(const QStringList& words)
{
    QStringList out;
    for (const QString& word : words) {
        QString numbers;
        for (const QChar c : word)
            if (c.isNumber())
                numbers.append(c);
        out.append(numbers.size() >= 3 ? numbers : QString());
    }
    return out;
}

// Entry i belongs to dossier i. dossierResults() compares only the sizes, so a dossier changed in
// place needs its haystack made again by the caller.
QList<QString> haystacksOf(const QList<QxDossier>& dossiers)
{
    QList<QString> out;
    out.reserve(dossiers.size());
    for (const QxDossier& d : dossiers)
        out.append(d.haystack());
    return out;
}

// Every word must be found, either in the haystack or, through its digits, in the dossier's
// digits. `numbers` must be as long as `words`.
bool matchesWords(const QxDossier& dossier, const QString& haystack, const QStringList& words,
                  const QStringList& numbers)
{
    std::optional<QString> digits; // made only for a word the haystack lacks
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (haystack.contains(words[i]))
            continue;
        // An empty entry has to be skipped: contains() is true for an empty string, so short words
        // would match everything.
        if (!numbers[i].isEmpty()) {
            if (!digits)
                digits = dossier.digits();
            if (digits->contains(numbers[i]))
                continue;
        }
        return false;
    }
    return true;
}

// With fewer than two firms the active firm is ignored and all dossiers are returned.
QList<QxDossier> firmDossiers(const QxListInputs& in)
{
    if (in.firms.size() < 2)
        return in.dossiers;
    QList<QxDossier> out;
    for (const QxDossier& d : in.dossiers)
        if (d.firm == in.activeFirm)
            out.append(d);
    return out;
}

// An active id that is not among the firms falls back to the first firm, like no active id at all.
QString activeFirmName(const QxListInputs& in)
{
    if (in.activeFirm)
        for (const QxFirm& firm : in.firms)
            if (firm.id == *in.activeFirm)
                return firm.name;
    if (!in.firms.isEmpty())
        return in.firms.first().name;
    return u"Kestravon"_s;
}

QList<QxDossier> dossierResults(const QxListInputs& in)
{
    // Indices into the dossiers, so that only the dossiers kept are copied.
    const bool byFirm = in.firms.size() >= 2;
    QList<qsizetype> order;
    order.reserve(in.dossiers.size());
    for (qsizetype i = 0; i < in.dossiers.size(); ++i) {
        const QxDossier& d = in.dossiers[i];
        if (byFirm && d.firm != in.activeFirm)
            continue;
        if (in.kpiFilter) {
            const bool kept = *in.kpiFilter == QxKpiFilter::toProcess ? d.toProcess > 0
                              : *in.kpiFilter == QxKpiFilter::vat     ? bool(d.vatDue)
                                                                      : d.unread > 0;
            if (!kept)
                continue;
        }
        order.append(i);
    }
    const auto& all = in.dossiers;
    // The sorts are stable, so ties keep their given order: toProcess counts 2, 5, 2 at indices 0,
    // 1, 2 give the order 1, 0, 2.
    if (in.kpiFilter) {
        switch (*in.kpiFilter) {
        case QxKpiFilter::toProcess:
            std::stable_sort(order.begin(), order.end(),
                             [&](qsizetype a, qsizetype b) { return all[a].toProcess > all[b].toProcess; });
            break;
        // Reading vatDue without a check relies on the loop above, which dropped dossiers that
        // have none. The earliest date comes first.
        case QxKpiFilter::vat:
            std::stable_sort(order.begin(), order.end(),
                             [&](qsizetype a, qsizetype b) { return *all[a].vatDue < *all[b].vatDue; });
            break;
        case QxKpiFilter::unread:
            std::stable_sort(order.begin(), order.end(),
                             [&](qsizetype a, qsizetype b) { return all[a].unread > all[b].unread; });
            break;
        }
    }
    const QStringList words = queryWords(in.query);
    const QStringList numbers = queryNumbers(words);
    // Haystacks of another length cannot be matched by index, so each text is then built on the
    // spot.
    const bool kept = in.haystacks && in.haystacks->size() == all.size();
    QList<QxDossier> out;
    for (const qsizetype i : std::as_const(order)) {
        if (!words.isEmpty() && !matchesWords(all[i], kept ? (*in.haystacks)[i] : all[i].haystack(), words, numbers))
            continue;
        out.append(all[i]);
    }
    return out;
}

namespace {

// The result follows the order of `ids`, not of `shown`, and ids not found are dropped: "c", "x",
// "a" over a, b, c gives c, a.
QList<QxDossier> byIds(const QList<QxDossier>& shown, const QStringList& ids)
{
    QList<QxDossier> out;
    for (const QString& id : ids) {
        const auto it = std::find_if(shown.begin(), shown.end(), [&](const QxDossier& d) { return d.id == id; });
        if (it != shown.end())
            out.append(*it);
    }
    return out;
}

} // namespace

QList<QxDossier> pinnedDossiers(const QxListInputs& in) { return byIds(firmDossiers(in), in.pins); }

// Pinned ids are left out, so a dossier does not appear as both pinned and recent.
QList<QxDossier> recentDossiers(const QxListInputs& in)
{
    QStringList ids;
    for (const QString& id : in.recents)
        if (!in.pins.contains(id))
            ids.append(id);
    return byIds(firmDossiers(in), ids);
}

QList<QxDossier> homeRows(const QxListInputs& in)
{
    if (in.kpiFilter || !in.query.isEmpty())
        return dossierResults(in);
    QList<QxDossier> out;
    QSet<QString> seen;
    // The first place a dossier is added wins: with c pinned, b recent and a, b, c in the firm,
    // the rows are c, b, a.
    auto add = [&](const QList<QxDossier>& list) {
        for (const QxDossier& d : list)
            if (!seen.contains(d.id)) {
                seen.insert(d.id);
                out.append(d);
            }
    };
    add(pinnedDossiers(in));
    add(recentDossiers(in));
    add(firmDossiers(in));
    return out;
}

// Covers the firm's dossiers whatever the query or filter. `vat` counts dossiers with a due date,
// and `vatNext` keeps the earliest.
QxCounters counters(const QxListInputs& in)
{
    QxCounters c;
    for (const QxDossier& d : firmDossiers(in)) {
        c.toProcess += d.toProcess;
        c.unread += d.unread;
        if (d.vatDue) {
            ++c.vat;
            if (!c.vatNext || *d.vatDue < *c.vatNext)
                c.vatNext = d.vatDue;
        }
    }
    // Without draft counts, `drafts` keeps its initial value. The sum is not narrowed to the
    // active firm.
    if (!in.draftCounts.isEmpty()) {
        qint64 sum = 0;
        for (const qint64 n : in.draftCounts)
            sum += n;
        c.drafts = sum;
    }
    return c;
}

} // namespace kv::panel
