#include "panel_lists.h"

#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kv::panel {

QStringList queryWords(const QString& query) { return foldText(query).split(u' ', Qt::SkipEmptyParts); }

bool matchesWords(const QString& haystack, const QString& digits, const QStringList& words)
{
    for (const QString& word : words) {
        if (haystack.contains(word))
            continue;
        QString numbers;
        for (const QChar c : word)
            if (c.isNumber())
                numbers.append(c);
        if (numbers.size() >= 3 && digits.contains(numbers))
            continue;
        return false;
    }
    return true;
}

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
    QList<QxDossier> list = firmDossiers(in);
    if (in.kpiFilter) {
        switch (*in.kpiFilter) {
        case QxKpiFilter::toProcess:
            list.removeIf([](const QxDossier& d) { return d.toProcess <= 0; });
            std::stable_sort(list.begin(), list.end(),
                             [](const QxDossier& a, const QxDossier& b) { return a.toProcess > b.toProcess; });
            break;
        case QxKpiFilter::vat:
            list.removeIf([](const QxDossier& d) { return !d.vatDue; });
            std::stable_sort(list.begin(), list.end(),
                             [](const QxDossier& a, const QxDossier& b) { return *a.vatDue < *b.vatDue; });
            break;
        case QxKpiFilter::unread:
            list.removeIf([](const QxDossier& d) { return d.unread <= 0; });
            std::stable_sort(list.begin(), list.end(),
                             [](const QxDossier& a, const QxDossier& b) { return a.unread > b.unread; });
            break;
        }
    }
    const QStringList words = queryWords(in.query);
    if (words.isEmpty())
        return list;
    QList<QxDossier> kept;
    for (const QxDossier& d : list)
        if (matchesWords(d.haystack(), d.digits(), words))
            kept.append(d);
    return kept;
}

namespace {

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
    if (!in.draftCounts.isEmpty()) {
        qint64 sum = 0;
        for (const qint64 n : in.draftCounts)
            sum += n;
        c.drafts = sum;
    }
    return c;
}

} // namespace kv::panel
