#pragma once
// The offline index as the quick panel sees it: its hits and statistics in the panel's values.
#include <QObject>

#include "panel/model/panel_ports.h"

namespace kv::panel_index {
class OfflineIndex;
struct IndexHit;
} // namespace kv::panel_index

namespace kv::panel {

// `hit` as the panel's value; none for a group the panel does not know.
std::optional<QxHit> panelHit(const panel_index::IndexHit& hit);

class PanelIndexAdapter : public QObject, public QxPanelIndex {
    Q_OBJECT
public:
    explicit PanelIndexAdapter(panel_index::OfflineIndex& index, QObject* parent = nullptr);

    void setOnStats(std::function<void(const QxOfflineStats&)> onStats) override;
    void search(const QString& query, const DossierToken& dossier, std::function<void(QList<QxHit>)> done) override;
    void readFile(qint64 rowId, std::function<void(std::optional<QByteArray>)> done) override;
    void retain(const QStringList& dossiers) override;
    void sync(qint64 owner, const QStringList& dossiers) override;
    void refreshStats() override;
    void purge() override;

private:
    panel_index::OfflineIndex& m_index;
    std::function<void(const QxOfflineStats&)> m_onStats;
};

} // namespace kv::panel
