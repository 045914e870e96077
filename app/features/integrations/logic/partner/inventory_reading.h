#pragma once
// The sibling product's stock valuation as the inventory tab reads it: the answer's lines with
// their flags and search text, the totals and warnings, the warehouses offered, and the texts
// of its numbers. Read once per answer, so that a keystroke in the search only compares texts.
#include <QDate>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "models/company.h"
#include "models/json_read.h"

namespace kv::partner {

// The valuation date a dossier opens on: the end of its latest closed fiscal year, as the
// calendar day the service wrote; without a closed year, 31 December of the year before `today`.
QDate defaultValuationDate(const Company& company, QDate today);

// A number as the service sent it, or its text read as a decimal; none when it reads as nothing.
std::optional<double> numberOf(const Json* value);

struct WarehouseQuantity {
    QString name; // its name, else its warehouse id
    std::optional<double> quantity;
};

struct StockLine {
    QString reference;
    QString ean;
    QString name;
    QString category;
    std::optional<double> quantity;
    QString unit; // empty unless the line names a unit id
    std::optional<double> unitCost;
    std::optional<double> value;
    QString costSource;
    std::vector<WarehouseQuantity> warehouses;
    QString searchText; // reference, EAN, name and category, case-folded
    bool negative = false;
    bool noCost = false; // not negative, and without cost or valued at "none"
    bool valued() const { return !negative && !noCost; }
};

struct WarehouseChoice {
    std::int64_t id = 0;
    QString label;
};

struct Inventory {
    bool linked = false;
    std::vector<StockLine> lines;
    std::optional<double> products;
    std::optional<double> totalValue;
    std::optional<double> totalQuantity;
    std::int64_t negativeLines = 0;
    std::int64_t noCostLines = 0;
    QString currency = QStringLiteral("EUR");
    bool lastCost = false; // the service valued at the last purchase price
};

// Fails (RecordReadError) when the answer is no object or its "warehouses" is not a list.
Inventory readInventory(const Json& answer);
// The warehouses an answer offers, in its order: an entry whose id is neither a number nor a
// text holding one is left out. Fails as readInventory does.
std::vector<WarehouseChoice> warehouseChoices(const Json& answer);

// The lines (their indexes) whose search text holds `search` (trimmed and case-folded first);
// every line for an empty search.
std::vector<int> matchingLines(const Inventory& inventory, const QString& search);

// ---- number texts, in the interface language's locale ---------------------------------------
// A quantity with at most three decimals (none reads 0).
QString quantityText(std::optional<double> value);
// The line's quantity, or `quantity` when given, followed by its unit when it has one.
QString quantityWithUnit(const StockLine& line, std::optional<double> quantity = std::nullopt);
// "-" for none; two decimals when the cost is whole in cents, four otherwise.
QString unitCostText(std::optional<double> value);
// An amount with two decimals (none reads 0).
QString amountText(std::optional<double> value);
// The catalogue key of a cost basis: one of the four known, else "none"'s.
QString sourceKey(const QString& costSource);
// A narrow window's tile under the product's name: the reference and the category that are
// there, then the quantity times the unit cost, joined by " · ".
QString tileSubtitle(const StockLine& line);
// One line per warehouse when every warehouse is shown and the line lies in two or more; else empty.
QString warehouseTooltip(const StockLine& line, bool allWarehouses);

} // namespace kv::partner
