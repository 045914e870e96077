#pragma once
// The table of deadline rows, shown by a dossier's deadlines tab and by the firm's deadlines:
// the rows in the service's order (never sorted), a badge per status in its tone, and the
// certainty of each date. With `onOpenCompany` the dossier's name opens that dossier.
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "models/json_read.h"

namespace kv {

class DataGrid;
class GridRows;

class DeadlineTable : public QWidget {
    Q_OBJECT
public:
    // `onOpenCompany` receives the row's dossier token, the empty text when it names none.
    DeadlineTable(const std::vector<Json>& rows, bool showCompany, std::function<void(QString)> onOpenCompany,
                  QString zone, QWidget* parent = nullptr);
    DataGrid* grid() const { return m_grid; }
    // The text shown in a cell (column by key: "due", "company", "obligation", "period",
    // "status", "source").
    QString cellText(int row, const QString& column) const;
    int rowCount() const;

private:
    DataGrid* m_grid = nullptr;
    std::shared_ptr<const GridRows> m_rows;
};

} // namespace kv
