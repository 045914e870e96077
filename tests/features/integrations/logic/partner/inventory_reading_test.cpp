/*
 * Checks the reading of a stock valuation and the texts made from it. Literal JSON goes through
 * readInventory, and the lines that come out are passed on to the functions for costs, quantities,
 * searches, tooltips and tiles, so a change in the reading can show up in the text tests too. Odd
 * entries in a list are skipped, but an answer or a "warehouses" of the wrong shape throws
 * RecordReadError. The tests on texts fix the interface language first, because separators and
 * words depend on it.
 */
#include <gtest/gtest.h>

#include "../integration_fixture.h"
#include "features/integrations/logic/partner/inventory_reading.h"
#include "support/pinned_zone.h"

using namespace Qt::StringLiterals;
using namespace kv;
using namespace kv::partner;

namespace {

// The years go through FiscalYear::fromJson rather than being filled in by hand, so the dates are
// tested from their written form onwards.
Company dossierWithYears(const char* years)
{
    Company company;
    for (const Json& year : Json::parse(years))
        company.fiscalYears.push_back(FiscalYear::fromJson(year));
    return company;
}

Inventory inventoryOf(const char* json) { return readInventory(Json::parse(json)); }

} // namespace

TEST(InventoryReading, TheValuationDateIsTheLastClosedYearsEndAsWritten)
{
    // A fixed day keeps the fallback stable: with no year to go by, 14 May 2025 gives 31 December
    // 2024.
    const QDate today(2025, 5, 14);
    struct Case {
        const char* zone;
        const char* years;
        QDate expected;
    };
    // In the first case the closed 2023 wins over the later but open 2024. In the second, the open
    // year's own end and the end of the year before today are the same day; the empty list shows
    // the fallback alone.
    const Case cases[] = {
        {"Europe/Brussels",
         R"([{"id":1,"starts_on":"2022-01-01","ends_on":"2022-12-31","is_closed":true},
             {"id":2,"starts_on":"2023-01-01","ends_on":"2023-12-31","is_closed":true},
             {"id":3,"starts_on":"2024-01-01","ends_on":"2024-12-31","is_closed":false}])",
         QDate(2023, 12, 31)},
        {"Europe/Brussels", R"([{"id":3,"starts_on":"2024-01-01","ends_on":"2024-12-31","is_closed":false}])",
         QDate(2024, 12, 31)},
        {"Europe/Brussels", "[]", QDate(2024, 12, 31)},
        // The end carries a time of day: the day stays the one written.
        {"Europe/Brussels", R"([{"id":1,"starts_on":"2023-07-01","ends_on":"2024-06-30T23:59:59","is_closed":true}])",
         QDate(2024, 6, 30)},
        // An instant at midnight UTC read on a machine west of it is still that day.
        {"America/New_York",
         R"([{"id":1,"starts_on":"2023-07-01T00:00:00Z","ends_on":"2024-06-30T00:00:00Z","is_closed":true}])",
         QDate(2024, 6, 30)},
    };
    for (const Case& c : cases) {
        // The zone is set before the years are parsed and lasts for one pass, so that both the
        // parsing and the choice of the date happen in it.
        const kvtest::MachineZone zone(c.zone);
        EXPECT_EQ(defaultValuationDate(dossierWithYears(c.years), today), c.expected) << c.years;
    }
}

TEST(InventoryReading, LinesTheirFlagsAndTheAnswersShape)
{
    // "linked" counts only as the boolean true.
    EXPECT_FALSE(inventoryOf(R"({"linked":"true"})").linked);
    EXPECT_FALSE(inventoryOf("{}").linked);
    EXPECT_TRUE(inventoryOf(R"({"linked":true})").linked);

    const Inventory read = inventoryOf(R"({"linked":true,"data":[
        {"name":"Négatif","quantity":-2},
        {"name":"Sans coût","quantity":5,"cost_source":"none","unit_cost_htva":3},
        {"name":"Base inconnue","quantity":1,"cost_source":"barter","unit_cost_htva":4,"value_htva":4},
        {"name":"Coût nul","quantity":"3","cost_source":"wac","unit_cost_htva":null},
        7, "x"]})");
    ASSERT_EQ(read.lines.size(), 4u);
    // This line has no cost either, but the negative quantity decides.
    EXPECT_TRUE(read.lines[0].negative);
    EXPECT_FALSE(read.lines[0].noCost) << "a negative line is not also a line without cost";
    // The source "none" decides, even with a unit cost of 3 beside it.
    EXPECT_TRUE(read.lines[1].noCost);
    // An unknown source does not take the value away from a line with a cost and a value; only its
    // label falls back to that of "none".
    EXPECT_TRUE(read.lines[2].valued());
    EXPECT_EQ(sourceKey(read.lines[2].costSource), u"rqinv.source_none"_s);
    EXPECT_EQ(sourceKey(u"product"_s), u"rqinv.source_product"_s);
    // A known source without a unit cost still leaves the line without cost. Its quantity came as
    // the text "3" and is read as a number.
    EXPECT_TRUE(read.lines[3].noCost);
    EXPECT_EQ(read.lines[3].quantity, 3.0);

    // Totals absent read as zeros and EUR; "warehouses" that is no list fails the load.
    EXPECT_EQ(read.currency, u"EUR"_s);
    EXPECT_EQ(read.negativeLines, 0);
    EXPECT_FALSE(read.lastCost);
    EXPECT_THROW(inventoryOf(R"({"linked":true,"warehouses":{}})"), RecordReadError);
    // A list in place of the object is refused, unlike an empty object, which reads as defaults.
    EXPECT_THROW(inventoryOf("[]"), RecordReadError);
    const Inventory totals = inventoryOf(
        R"({"method":"last","currency":"USD","totals":{"negative_lines":"2.7","no_cost_lines":1,"products":3}})");
    EXPECT_TRUE(totals.lastCost);
    EXPECT_EQ(totals.currency, u"USD"_s);
    // The count came as the text "2.7": it is read as a number and loses its fraction.
    EXPECT_EQ(totals.negativeLines, 2);
    EXPECT_EQ(totals.noCostLines, 1);
}

TEST(InventoryReading, NumberTextsInTheInterfaceLanguage)
{
    const kvtest::InterfaceLanguage french(u"fr"_s);
    // Two decimals when they are enough, four otherwise: 0.1 gives 0,10 but 0.125 gives 0,1250,
    // not 0,125.
    const std::pair<double, QString> costs[] = {
        {12.5, u"12,50"_s}, {12.3456, u"12,3456"_s}, {0.125, u"0,1250"_s}, {0.1, u"0,10"_s}};
    for (const auto& [value, expected] : costs)
        EXPECT_EQ(unitCostText(value), expected) << value;
    EXPECT_EQ(unitCostText(std::nullopt), u"-"_s);
    // Quantities stop at three decimals and, unlike costs, are not padded: a plain 3 below stays
    // "3".
    EXPECT_EQ(quantityText(2.12345), u"2,123"_s);
    // An absent quantity reads as zero, an absent cost as a dash.
    EXPECT_EQ(quantityText(std::nullopt), u"0"_s);

    const Inventory read = inventoryOf(R"({"data":[
        {"quantity":3,"unit":"kg"}, {"quantity":3,"unit":"kg","unit_id":4}, {"quantity":3,"unit":"kg","unit_id":null}]})");
    // The unit is written only when the line has a unit_id; a missing and a null one are treated
    // alike.
    EXPECT_EQ(quantityWithUnit(read.lines[0]), u"3"_s);
    EXPECT_EQ(quantityWithUnit(read.lines[1]), u"3 kg"_s);
    EXPECT_EQ(quantityWithUnit(read.lines[2]), u"3"_s);
    // A quantity passed in replaces the line's own 3 and keeps its unit.
    EXPECT_EQ(quantityWithUnit(read.lines[1], 1.5), u"1,5 kg"_s);

    // From here on the second language is in force, and the same 12.5 takes a point.
    const kvtest::InterfaceLanguage english(u"en"_s);
    EXPECT_EQ(unitCostText(12.5), u"12.50"_s);
}

TEST(InventoryReading, SearchLooksInEachFieldCaseFolded)
{
    const Inventory read = inventoryOf(R"({"data":[
        {"reference":"FAR-25","ean":"5410000000017","name":"Farine T55","category":"Épicerie"},
        {"reference":"BEU-10","name":"Beurre doux","category":"Frais"}]})");
    // The numbers are positions in read.lines. The search text is trimmed and matched anywhere in
    // a field, accented capitals included; "r" is found in both lines, and an empty search keeps
    // them all.
    const std::pair<QString, std::vector<int>> cases[] = {
        {u"far-"_s, {0}},  {u"541000"_s, {0}}, {u"  BEURRE "_s, {1}}, {u"épicerie"_s, {0}},   {u"ÉPICERIE"_s, {0}},
        {u"frais"_s, {1}}, {u"r"_s, {0, 1}},   {QString(), {0, 1}},   {u"rien de tel"_s, {}},
    };
    for (const auto& [search, expected] : cases)
        EXPECT_EQ(matchingLines(read, search), expected) << search.toStdString();
}

TEST(InventoryReading, WarehouseChoicesAndTheTooltip)
{
    const auto choices = [](const char* json) { return warehouseChoices(Json::parse(json)); };
    EXPECT_TRUE(choices("{}").empty());
    EXPECT_TRUE(choices(R"({"warehouses":[]})").empty());
    const auto read = choices(R"({"warehouses":[{"id":1,"name":"Principal"},{"id":"2","code":"NAM"},
                                                {"id":"x","name":"Mauvais"},{"id":3},{"name":"Sans id"},7]})");
    // Of six entries three stay: the id "x", the missing id and the bare 7 are dropped, while the
    // text "2" is read as a number. The label is the name, else the code, else the id.
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].id, 1);
    EXPECT_EQ(read[0].label, u"Principal"_s);
    EXPECT_EQ(read[1].id, 2);
    EXPECT_EQ(read[1].label, u"NAM"_s);
    EXPECT_EQ(read[2].label, u"3"_s);

    const kvtest::InterfaceLanguage french(u"fr"_s);
    const Inventory inventory = inventoryOf(R"({"data":[
        {"quantity":5,"unit":"pc","unit_id":1,"warehouses":[{"name":"Principal","quantity":3},{"warehouse_id":2,"quantity":2}]},
        {"quantity":5,"warehouses":[{"name":"Principal","quantity":5}]}]})");
    // The line's unit follows each quantity, and a warehouse without a name is shown by its id.
    EXPECT_EQ(warehouseTooltip(inventory.lines[0], true), u"Principal: 3 pc\n2: 2 pc"_s);
    EXPECT_TRUE(warehouseTooltip(inventory.lines[0], false).isEmpty()) << "one warehouse chosen";
    EXPECT_TRUE(warehouseTooltip(inventory.lines[1], true).isEmpty()) << "a line in one warehouse";
}

TEST(InventoryReading, ANarrowTileJoinsWhatTheLineHas)
{
    const kvtest::InterfaceLanguage english(u"en"_s);
    const Inventory read = inventoryOf(R"({"data":[
        {"reference":"FAR-25","category":"Épicerie","quantity":3,"unit":"kg","unit_id":4,"unit_cost_htva":1.2},
        {"category":"Frais","quantity":-2},
        {"reference":"","quantity":5,"unit_cost_htva":0.125}]})");
    // An absent or empty reference or category leaves no separator, while the quantity and cost
    // are written in all three, a missing cost as a dash.
    const QString expected[] = {
        u"FAR-25 · Épicerie · Quantity: 3 kg x 1.20"_s,
        u"Frais · Quantity: -2 x -"_s,
        u"Quantity: 5 x 0.1250"_s,
    };
    // The sizes must agree first, since the loop uses one index for both.
    ASSERT_EQ(read.lines.size(), std::size(expected));
    for (std::size_t i = 0; i < read.lines.size(); ++i)
        EXPECT_EQ(tileSubtitle(read.lines[i]), expected[i]) << i;
}
