#pragma once
// The sibling product's stock valuation of a linked dossier at a chosen date, by method and
// warehouse: three totals, the warnings about lines that cannot be valued, the lines (searched
// in memory) and the service's CSV of the same valuation.
#include <QDate>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "features/integrations/logic/partner/inventory_reading.h"
#include "models/company.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QVBoxLayout;

namespace kv {

class ApiClient;
class InventoryRows;
class SegmentedControl;
class SelectField;

class BrevalundInventoryView : public QWidget {
    Q_OBJECT
public:
    // `today` is the day the valuation date falls back on without a closed year.
    BrevalundInventoryView(ApiClient& api, Company company, QDate today = QDate::currentDate(),
                           QWidget* parent = nullptr);
    ~BrevalundInventoryView() override;

    void reload();
    // Shows an answer of the service as a load's does; a load still running is dropped.
    void applyAnswer(const Json& answer);
    QCoro::Task<void> exportCsv();
    void setValuationDate(QDate date);
    void setMethod(const QString& method);
    void setWarehouse(std::optional<std::int64_t> warehouse);

    QDate valuationDate() const { return m_date; }
    bool isLoading() const { return m_loading; }
    bool isExporting() const { return m_exporting; }
    const std::vector<partner::WarehouseChoice>& warehouses() const { return m_warehouses; }
    InventoryRows* rows() const { return m_rows; }
    // The window is narrower than a desktop's: the lines as tiles, no search field.
    bool isPhone() const { return m_phone; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<void> load(std::uint64_t generation);
    QCoro::Task<void> pickDate();
    void showBody(QWidget* body);
    void showAnswer();
    void refreshFilters();
    ApiClient& m_api;
    Company m_company;
    QDate m_date;
    QString m_method = QStringLiteral("wac");
    std::optional<std::int64_t> m_warehouse;
    std::vector<partner::WarehouseChoice> m_warehouses;
    std::shared_ptr<const partner::Inventory> m_inventory;
    std::uint64_t m_generation = 0;
    bool m_loading = false;
    bool m_exporting = false;
    bool m_phone = false;
    InventoryRows* m_rows = nullptr;
    QPushButton* m_dateButton = nullptr;
    SelectField* m_warehouseField = nullptr;
    QLineEdit* m_search = nullptr;
    QPushButton* m_export = nullptr;
    SegmentedControl* m_methods = nullptr;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_body = nullptr;
};

} // namespace kv
