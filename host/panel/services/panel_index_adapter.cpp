/*
 * Stands between the panel and the offline index: calls go straight on to the index, while hits
 * and statistics are copied field by field into the panel's own types on the way back. Search
 * results pass through panelHit; statistics arrive by the index's signal and go to the one
 * callback set with setOnStats. The index is held by reference and must outlive the adapter.
 */
#include "panel/services/panel_index_adapter.h"

#include "panel_index/offline_index.h"

using namespace Qt::StringLiterals;

namespace kv::panel {

std::optional<QxHit> panelHit(const panel_index::IndexHit& hit)
{
    static constexpr std::pair<QLatin1String, QxHit::Group> kGroups[] = {
        {QLatin1String("sale"), QxHit::Group::sale},
        {QLatin1String("purchase"), QxHit::Group::purchase},
        {QLatin1String("credit_note"), QxHit::Group::credit_note},
        {QLatin1String("bank"), QxHit::Group::bank},
        {QLatin1String("import"), QxHit::Group::import},
        {QLatin1String("message"), QxHit::Group::message},
        {QLatin1String("cloud"), QxHit::Group::cloud}};
    // Names are compared exactly, so "Sale" would match nothing and fall through to the empty
    // result.
    for (const auto& [name, group] : kGroups) {
        if (hit.group != name)
            continue;
        QxHit value;
        value.group = group;
        value.remoteId = hit.remoteId;
        value.title = hit.title;
        value.party = hit.party;
        value.date = hit.date;
        value.amount = hit.amount;
        value.snippet = hit.snippet;
        value.status = hit.status;
        value.localFile = hit.localFile;
        return value;
    }
    return std::nullopt;
}

PanelIndexAdapter::PanelIndexAdapter(panel_index::OfflineIndex& index, QObject* parent)
    : QObject(parent), m_index(index)
{
    // The callback is looked up at each signal, so it may be set or replaced after construction;
    // statistics that come while none is set are dropped. With the adapter as context, the
    // connection ends with it.
    connect(&m_index, &panel_index::OfflineIndex::statsChanged, this, [this](const panel_index::IndexStats& stats) {
        if (m_onStats)
            m_onStats(QxOfflineStats{.items = stats.items,
                                     .files = stats.files,
                                     .pendingFiles = stats.pendingFiles,
                                     .bytes = stats.bytes,
                                     .running = stats.running,
                                     .lastError = stats.lastError});
    });
}

void PanelIndexAdapter::setOnStats(std::function<void(const QxOfflineStats&)> onStats)
{
    m_onStats = std::move(onStats);
}

void PanelIndexAdapter::search(const QString& query, const DossierToken& dossier,
                               std::function<void(QList<QxHit>)> done)
{
    // Hits of an unknown group are left out and the rest keep their order: sale, an unknown one,
    // bank gives two values. The lambda holds the callback but no pointer to the adapter.
    m_index.search(query, dossier, [done = std::move(done)](QList<panel_index::IndexHit> hits) {
        QList<QxHit> values;
        values.reserve(hits.size());
        for (const auto& hit : hits)
            if (auto value = panelHit(hit))
                values << std::move(*value);
        done(std::move(values));
    });
}

void PanelIndexAdapter::readFile(qint64 rowId, std::function<void(std::optional<QByteArray>)> done)
{
    m_index.readFile(rowId, std::move(done));
}

void PanelIndexAdapter::retain(const QStringList& dossiers) { m_index.retain(dossiers); }

void PanelIndexAdapter::sync(qint64 owner, const QStringList& dossiers) { m_index.sync(owner, dossiers); }

void PanelIndexAdapter::refreshStats() { m_index.refreshStats(); }

void PanelIndexAdapter::purge() { m_index.purge(); }

} // namespace kv::panel
