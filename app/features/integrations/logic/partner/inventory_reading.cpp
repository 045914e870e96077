/*
 * Turns a stock valuation answer into an Inventory and makes the texts shown from it.
 * readInventory does the parsing and sets a line's flags and folded search text; matchingLines
 * compares against that text and returns indexes into the same Inventory, valid while its lines
 * are unchanged. A line's numbers stay optional until display, so that the text functions decide
 * how a missing one looks: 0 for quantities and amounts, a dash for unit costs. warehouseChoices
 * reads the same answer separately.
 */
#include "features/integrations/logic/partner/inventory_reading.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <cmath>

#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "util/app_preferences.h"
#include "util/decimal.h"
#include "util/formats.h"

namespace kv::partner {

using namespace Qt::StringLiterals;

namespace {

QString textIn(const Json& object, std::string_view key)
{
    const Json* value = json::at(object, key);
    return json::absent(value) ? QString() : json::textOf(value);
}

// Returns null when the answer has no list, which both callers accept. The two throws are the
// failure that readInventory and warehouseChoices share.
const Json* warehouseList(const Json& answer)
{
    if (!answer.is_object())
        throw RecordReadError("inventory: the answer is no object");
    const Json* list = json::at(answer, "warehouses");
    if (list && !list->is_array())
        throw RecordReadError("inventory: \"warehouses\" is no list");
    return list;
}

QLocale interfaceLocale() { return QLocale(intlTagFor(AppLocale::instance().code.value())); }

} // namespace

QDate defaultValuationDate(const Company& company, QDate today)
{
    // The years need not be sorted. Closed years ending 2022-12-31 and 2023-06-30 give 2023-06-30,
    // whichever comes first; with none closed and today 2024-05-10, the result is 2023-12-31.
    std::optional<QDate> latest;
    for (const FiscalYear& year : company.fiscalYears) {
        if (!year.isClosed || !year.endsOn.isValid())
            continue;
        // The day as written: the end of a year is a calendar day, not an instant to move.
        const QDate day = year.endsOn.date();
        if (!latest || day > *latest)
            latest = day;
    }
    return latest ? *latest : QDate(today.year() - 1, 12, 31);
}

std::optional<double> numberOf(const Json* value)
{
    if (value && value->is_number())
        return value->get<double>();
    const QString text = json::absent(value) ? QString() : json::textOf(value);
    bool ok = false;
    const double read = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(read))
        return std::nullopt;
    return read;
}

// The warehouse check runs first, for its exceptions alone, so a malformed answer fails before
// anything is read. After that, entries that are no objects are skipped instead of failing the
// whole answer.
Inventory readInventory(const Json& answer)
{
    (void)warehouseList(answer);
    Inventory out;
    const Json* linked = json::at(answer, "linked");
    out.linked = linked && linked->is_boolean() && linked->get<bool>();
    if (const Json* data = json::at(answer, "data"); data && data->is_array()) {
        out.lines.reserve(data->size());
        for (const Json& item : *data) {
            if (!item.is_object())
                continue;
            StockLine line;
            line.reference = textIn(item, "reference");
            line.ean = textIn(item, "ean");
            line.name = textIn(item, "name");
            line.category = textIn(item, "category");
            line.quantity = numberOf(json::at(item, "quantity"));
            if (!json::absent(json::at(item, "unit_id")))
                line.unit = textIn(item, "unit");
            const Json* cost = json::at(item, "unit_cost_htva");
            line.unitCost = numberOf(cost);
            line.value = numberOf(json::at(item, "value_htva"));
            line.costSource = textIn(item, "cost_source");
            if (const Json* places = json::at(item, "warehouses"); places && places->is_array())
                for (const Json& place : *places) {
                    if (!place.is_object())
                        continue;
                    QString name = textIn(place, "name");
                    if (name.isEmpty())
                        name = textIn(place, "warehouse_id");
                    line.warehouses.push_back({std::move(name), numberOf(json::at(place, "quantity"))});
                }
            // The needle must be folded the same way, as matchingLines does. The fields are joined
            // by a space, so a search can run from the end of one into the start of the next.
            line.searchText = QStringList{line.reference, line.ean, line.name, line.category}.join(u' ').toCaseFolded();
            line.negative = line.quantity.value_or(0) < 0;
            // The negative flag takes precedence, so a line never carries both. An unknown
            // quantity counted as 0 above and can therefore still be flagged here.
            line.noCost = !line.negative && (line.costSource == u"none" || json::absent(cost));
            out.lines.push_back(std::move(line));
        }
    }
    const Json* totals = json::at(answer, "totals");
    // A named object, because t is a reference and needs something that outlives the line; with it
    // the totals below come out as none or 0.
    const Json empty = Json::object();
    const Json& t = totals && totals->is_object() ? *totals : empty;
    out.products = numberOf(json::at(t, "products"));
    out.totalValue = numberOf(json::at(t, "value_htva"));
    out.totalQuantity = numberOf(json::at(t, "quantity"));
    out.negativeLines = static_cast<std::int64_t>(std::trunc(numberOf(json::at(t, "negative_lines")).value_or(0)));
    out.noCostLines = static_cast<std::int64_t>(std::trunc(numberOf(json::at(t, "no_cost_lines")).value_or(0)));
    if (const Json* currency = json::at(answer, "currency"))
        out.currency = json::textOf(currency);
    out.lastCost = textIn(answer, "method") == u"last";
    return out;
}

std::vector<WarehouseChoice> warehouseChoices(const Json& answer)
{
    std::vector<WarehouseChoice> out;
    const Json* list = warehouseList(answer);
    if (!list)
        return out;
    for (const Json& entry : *list) {
        if (!entry.is_object())
            continue;
        const Json* id = json::at(entry, "id");
        std::optional<std::int64_t> whole;
        if (id && id->is_number_integer())
            whole = id->get<std::int64_t>();
        else if (id && (id->is_number() || id->is_string())) {
            // A number held in text, or a whole number sent as a fraction.
            const std::optional<double> read = numberOf(id);
            // Below 9e15 a double still holds whole numbers exactly, so the cast loses nothing.
            // "12" and 12.0 give 12; 12.5 leaves the warehouse out.
            if (read && std::trunc(*read) == *read && std::abs(*read) < 9e15)
                whole = static_cast<std::int64_t>(*read);
        }
        if (!whole)
            continue;
        QString label = textIn(entry, "name");
        if (label.isEmpty())
            label = textIn(entry, "code");
        if (label.isEmpty())
            label = QString::number(*whole);
        out.push_back({*whole, std::move(label)});
    }
    return out;
}

std::vector<int> matchingLines(const Inventory& inventory, const QString& search)
{
    const QString needle = search.trimmed().toCaseFolded();
    std::vector<int> out;
    out.reserve(inventory.lines.size());
    for (int i = 0; i < static_cast<int>(inventory.lines.size()); ++i)
        if (needle.isEmpty() || inventory.lines[static_cast<std::size_t>(i)].searchText.contains(needle))
            out.push_back(i);
    return out;
}

QString quantityText(std::optional<double> value)
{
    const QLocale locale = interfaceLocale();
    // Rounded to three decimals first, then trimmed: in English 2.5 goes from "2.500" to "2.5",
    // and 100 from "100.000" to "100". The trimming stops at the decimal mark, so the zeros of the
    // whole part stay.
    QString text = locale.toString(value.value_or(0), 'f', 3);
    // At most three decimals: the trailing zeros and a bare mark go.
    const QString point = locale.decimalPoint();
    if (text.contains(point)) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(point))
            text.chop(point.size());
    }
    return text;
}

QString quantityWithUnit(const StockLine& line, std::optional<double> quantity)
{
    QString text = quantityText(quantity ? quantity : line.quantity);
    if (!line.unit.isEmpty())
        text += u' ' + line.unit;
    return text;
}

QString unitCostText(std::optional<double> value)
{
    if (!value)
        return u"-"_s;
    const double cents = *value * 100;
    // The tolerance absorbs binary rounding: 0.07 * 100 is not exactly 7 in a double, yet 0.07
    // must show two decimals. 0.1234 gives 12.34 cents and so four decimals.
    const int decimals = std::abs(cents - std::round(cents)) <= 1e-9 ? 2 : 4;
    return interfaceLocale().toString(*value, 'f', decimals).trimmed();
}

QString amountText(std::optional<double> value)
{
    const Decimal amount = Decimal::fromDouble(value.value_or(0)).value_or(Decimal());
    // Amounts follow the number format preference, unlike quantities and unit costs, which follow
    // the interface locale alone.
    return formatAmount(amount, AppPreferences::instance().current().numberFormat, AppLocale::instance().code.value());
}

QString sourceKey(const QString& costSource)
{
    // An unknown basis shares the key of "none", so an unexpected service word does not become
    // part of a key.
    const bool known = costSource == u"wac" || costSource == u"last" || costSource == u"product";
    return u"rqinv.source_"_s + (known ? costSource : u"none"_s);
}

QString tileSubtitle(const StockLine& line)
{
    QStringList parts;
    for (const QString& part : {line.reference, line.category})
        if (!part.isEmpty())
            parts << part;
    parts << Strings::of(u"rqinv.col_quantity"_s) + u": "_s + quantityWithUnit(line) + u" x "_s
                 + unitCostText(line.unitCost);
    return parts.join(u" · "_s);
}

QString warehouseTooltip(const StockLine& line, bool allWarehouses)
{
    // A single place adds nothing to the quantity the line already has, so a tooltip needs at
    // least two.
    if (!allWarehouses || line.warehouses.size() < 2)
        return {};
    QStringList lines;
    for (const WarehouseQuantity& place : line.warehouses)
        lines << place.name + u": "_s + quantityWithUnit(line, place.quantity);
    return lines.join(u'\n');
}

} // namespace kv::partner
