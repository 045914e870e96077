#pragma once
// The dossier's fixed-asset register: every asset with its cost, life, method, net book value
// and status, one asset's depreciation schedule unfolded under its row, and the changes made on
// the service from here (a new asset, one asset's year, one period for every asset, a
// disposal). After a change that books an entry the workspace is told, which puts a fresh
// register in place; a new asset only reloads the list.
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "kit/controls/list_paging.h"
#include "models/company.h"
#include "models/fixed_asset.h"
#include "util/live_query.h"
#include "util/screen_action.h"

class QPushButton;
class QVBoxLayout;

namespace kv {

class ApiClient;
class ShortcutScope;

class FixedAssetsView : public QWidget {
    Q_OBJECT
public:
    using Clock = std::function<QDate()>;
    FixedAssetsView(ApiClient& api, Company company, std::function<void()> onChanged, Clock today = {},
                    QWidget* parent = nullptr);
    ~FixedAssetsView() override;

    LiveQuery<std::vector<FixedAsset>>* query() const { return m_query; }
    std::optional<std::int64_t> expandedAsset() const { return m_expanded; }
    std::optional<std::int64_t> busyAsset() const { return m_busy; }
    bool periodBookingRunning() const { return m_periodRunning; }

    void reload();
    void toggle(std::int64_t assetId);
    QCoro::Task<void> create();
    QCoro::Task<void> bookYear(FixedAsset asset, DepreciationLine line);
    QCoro::Task<void> bookPeriod();
    QCoro::Task<void> dispose(FixedAsset asset);
    QCoro::Task<void> openSchedule(FixedAsset asset);
    bool scheduleDialogOpen() const { return m_scheduleOpen; }

private:
    QWidget* buildList(const std::vector<FixedAsset>& assets);
    QWidget* buildGrid(const std::vector<FixedAsset>& assets);
    void refill();
    void updateHeader();
    QWidget* row(const FixedAsset& asset);
    QWidget* schedule(const FixedAsset& asset);
    void start(std::function<QCoro::Task<void>()> action, const QString& what);
    BusySwitch assetBusy(std::int64_t assetId);
    void settleUnsure(const ActionResult& outcome);

    ApiClient& m_api;
    Company m_company;
    std::function<void()> m_onChanged;
    Clock m_today;
    LiveQuery<std::vector<FixedAsset>>* m_query = nullptr;
    QPointer<QVBoxLayout> m_rows;
    // The list form shows a page of assets at a time: a register of thousands of assets would
    // otherwise make a row of widgets for each. The grid form draws its rows as they are shown.
    ListPaging m_paging;
    QPushButton* m_periodButton = nullptr;
    ShortcutScope* m_shortcuts = nullptr;
    std::optional<std::int64_t> m_expanded;
    std::optional<std::int64_t> m_busy;
    bool m_periodRunning = false;
    bool m_scheduleOpen = false;
};

} // namespace kv
