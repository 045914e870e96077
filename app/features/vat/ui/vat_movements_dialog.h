#pragma once
// The movements behind one grid of a VAT return: the entry lines the service computes the
// grid from, searchable and sortable, added up and compared with the amount the return shows
// (a gap of half a cent or more is a mismatch), each opening its entry or its document, and
// written to a CSV file as shown. It reads the movements once and changes nothing.
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

#include "features/vat/logic/vat_movements.h"
#include "kit/dialogs/wide_alert_dialog.h"
#include "kit/grid/data_grid.h"
#include "kit/navigation/focus_path.h"
#include "models/company.h"

class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace kv {

class ApiClient;
class VatMovementsGridRows;

struct VatMovementsRequest {
    Company company;
    QString grid;
    QString label;                             // the period's label
    std::optional<std::int64_t> declarationId; // else the year and period
    std::optional<int> year;
    std::optional<int> period;
    Decimal declaredAmount; // what the VAT view shows for the grid
};

class VatMovementsDialog : public WideAlertDialog {
    Q_OBJECT
public:
    VatMovementsDialog(ApiClient& api, VatMovementsRequest request, QWidget* parent = nullptr);

    QCoro::Task<void> load();
    const VatMovements* movements() const { return m_movements.get(); }
    // The indices shown, in their order.
    const std::vector<std::size_t>& shown() const { return m_shown; }
    VatMovementColumn sortColumn() const { return m_column; }
    bool ascending() const { return m_ascending; }
    std::optional<std::int64_t> openingEntryId() const { return m_openingEntryId; }

    void sortBy(VatMovementColumn column);
    QCoro::Task<void> openEntry(std::size_t index);
    void previewDocument(std::size_t index);
    QCoro::Task<void> exportCsv();
    // In grid mode the movements stand in the data grid (none otherwise).
    DataGrid* grid() const { return m_grid; }

Q_SIGNALS:
    void rebuilt();

private:
    void rebuild();
    QWidget* buildBody();
    // The list: a header that sorts and a row of widgets per movement.
    void fillList(QLayout* area);
    DataGrid* buildGrid();
    QWidget* totalLine(bool filtered, bool mismatch);
    QWidget* row(std::size_t index);

    ApiClient& m_api;
    VatMovementsRequest m_request;
    std::unique_ptr<VatMovements> m_movements;
    std::vector<std::size_t> m_shown;
    VatMovementColumn m_column = VatMovementColumn::date;
    bool m_ascending = true;
    std::optional<std::int64_t> m_openingEntryId;
    QString m_search;
    QVBoxLayout* m_box = nullptr;
    QPointer<QLineEdit> m_searchField;
    QPointer<QWidget> m_rows;
    QPointer<QWidget> m_summary;
    // The parts of the summary made again at each change: the mismatch notice, the movements
    // (list or grid) and the total line. The grid stays across changes, so its scroll, its
    // highlighted row and the keyboard stay where the user left them.
    QPointer<QWidget> m_notice;
    QPointer<QWidget> m_listArea;
    QPointer<QWidget> m_totals;
    QPointer<DataGrid> m_grid;
    std::shared_ptr<const VatMovementsGridRows> m_gridRows;
    bool m_gridForm = false;
    // The keyboard's place while an opening entry keeps the rows' buttons off.
    FocusHold m_focus;
};

// Shows the dialog over `context`'s window; completes when it closes.
QCoro::Task<void> showVatGridMovements(QWidget* context, ApiClient& api, VatMovementsRequest request);

} // namespace kv
