// The grid's rules without a widget: widths, sort cycle, visibility, click pairing, the
// comparator, value text, the totals label and the stored layout's JSON.
#include <gtest/gtest.h>

#include "kit/grid/grid_layout_store.h"
#include "kit/grid/grid_model.h"
#include "util/preferences.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

// Checks the grid's rules as plain function calls on columns, a GridLayout and values, with no
// widget created. A GridLayout holds what the user changed: widths, visibility and sort. The
// width, sort and visibility functions combine it with the columns' own defaults, and several
// tests change a layout first and then read the effective result. The last two tests follow that
// layout into JSON and through GridLayoutStore into a preference. Most tests loop over a table of
// cases, whose name or text is printed when an expectation fails.
GridColumn col(const QString& key, GridColumnKind kind, double width, double minWidth = 44)
{
    GridColumn c;
    c.key = key;
    c.label = key;
    c.kind = kind;
    c.width = width;
    c.minWidth = minWidth;
    return c;
}

// The parse result is dereferenced unchecked, so pass only text that is a valid decimal.
Decimal dec(const char* text) { return *Decimal::parse(QString::fromLatin1(text)); }

} // namespace

TEST(GridWidths, DisplayWidthsTable)
{
    using K = GridColumnKind;
    struct Case {
        const char* name;
        QList<GridColumn> columns;
        QMap<QString, double> stored;
        double available;
        GridFixedParts fixed;
        std::vector<double> expected;
    };
    const QList<GridColumn> mixed{col(u"label"_s, K::text, 100), col(u"amount"_s, K::amount, 90),
                                  col(u"state"_s, K::status, 50), col(u"date"_s, K::date, 92)};
    // No text or status column here, so no column is preferred when width is spare and none can
    // shrink. The boolean column has width 0 and minimum 0, which gives it a zero share of any
    // spare width.
    const QList<GridColumn> rigid{col(u"a"_s, K::amount, 100), col(u"n"_s, K::number, 50), col(u"d"_s, K::date, 50),
                                  col(u"b"_s, K::boolean, 0, 0)};
    // Besides the columns, 30 pixels always go to the columns button, and the fixed parts take
    // more: selection 32 and actions 50 in the second case. There 512 - 332 - 30 - 82 leaves 68
    // spare, shared 100:50, so label gets 45.33 and state 22.67. In the last case 330 - 200 - 30
    // leaves 100, shared 100:50:50 among the rigid columns.
    const std::vector<Case> cases{
        // 332 + 30 = 362; 150 spare split 100:50 between the text and status columns only
        {"spare to text and status", mixed, {}, 512, {}, {200, 90, 100, 92}},
        {"selection and actions take their share",
         mixed,
         {},
         512,
         {true, 50},
         {145.33333333333333, 90, 72.666666666666667, 92}},
        // 362 wanted, 330 there: the text and status columns give 32 in proportion to what each
        // can give above its minimum (56 and 6), the others keep theirs.
        {"narrower: text and status columns give up width",
         mixed,
         {},
         330,
         {},
         {100 - 32.0 * 56 / 62, 90, 50 - 32.0 * 6 / 62, 92}},
        {"far narrower: down to their minimum, then the grid scrolls", mixed, {}, 200, {}, {44, 90, 44, 92}},
        {"only rigid columns, narrower: nothing gives", rigid, {}, 100, {}, {100, 50, 50, 0}},
        {"stored width wins, minimum raises it",
         mixed,
         {{u"label"_s, 10.0}, {u"amount"_s, 130.0}},
         346, // exactly the columns and the columns button: nothing to share or give up
         {},
         {44, 130, 50, 92}},
        {"only rigid columns: all share", rigid, {}, 330, {}, {100 + 50, 50 + 25, 50 + 25, 0}},
    };
    for (const auto& c : cases) {
        GridLayout layout;
        layout.widths = c.stored;
        QList<int> visible;
        // Every column is shown in its declared order, so position i in the returned widths
        // matches position i in the expected list.
        for (int i = 0; i < c.columns.size(); ++i)
            visible.append(i);
        const auto widths = displayGridWidths(c.columns, visible, layout, c.available, c.fixed);
        // An assertion rather than an expectation, because the loop below indexes the expected
        // list by the size of the result.
        ASSERT_EQ(widths.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < widths.size(); ++i)
            EXPECT_NEAR(widths[i], c.expected[i], 1e-6) << c.name << " column " << i;
    }
}

TEST(GridWidths, ResizeClampsToMinimumWithoutUpperBound)
{
    const GridColumn c = col(u"label"_s, GridColumnKind::text, 100, 44);
    GridLayout layout;
    // The second argument is a change in width, not a new width: 100 - 500 is raised to the
    // minimum of 44.
    resizeGridColumn(layout, c, -500);
    EXPECT_EQ(layout.widths.value(u"label"_s), 44);
    // The change starts from the stored 44, not from the column's own 100, hence 2044.
    resizeGridColumn(layout, c, 2000);
    EXPECT_EQ(layout.widths.value(u"label"_s), 2044);
    // Dropping the stored width brings back the column's declared 100.
    resetGridColumnWidth(layout, c);
    EXPECT_EQ(effectiveGridWidth(c, layout), 100);
    // The content width adds the selection column (32), the actions (40) and the columns button
    // (30) to the columns, 252 in all.
    EXPECT_EQ(gridContentWidth({100, 50}, {true, 40}), 100 + 50 + 32 + 40 + 30);
}

TEST(GridSortCycle, ThreeClicksTable)
{
    struct Case {
        const char* name;
        std::optional<GridSort> defaultSort;
        // The order in force after each click, with clicks adding up on one layout. Without a
        // default the third click returns to no order; with a default on another column it returns
        // to that default. When the default is on the clicked column, returning to it would look
        // like a click without effect, so the order just alternates.
        std::vector<std::optional<GridSort>> afterClicks;
    };
    const GridSort asc{u"date"_s, true};
    const GridSort desc{u"date"_s, false};
    const std::vector<Case> cases{
        {"no default", std::nullopt, {asc, desc, std::nullopt}},
        {"default on another column", GridSort{u"label"_s, true}, {asc, desc, GridSort{u"label"_s, true}}},
        {"default on it ascending: first click descends", asc, {desc, asc, desc}},
        {"default on it descending: clicks still change the order", desc, {asc, desc, asc}},
    };
    for (const auto& c : cases) {
        GridLayout layout;
        for (std::size_t i = 0; i < c.afterClicks.size(); ++i) {
            toggleGridSort(layout, c.defaultSort, u"date"_s);
            EXPECT_EQ(effectiveGridSort(layout, c.defaultSort), c.afterClicks[i]) << c.name << " click " << i + 1;
            // A layout can also hold a chosen "no sort" (sortChosen set, sort empty), as the JSON
            // test below reads from a null. Clicking must never produce that state, since it would
            // keep the default from coming back.
            EXPECT_EQ(layout.sortChosen, layout.sort.has_value()) << c.name;
        }
    }
}

TEST(GridVisibility, AllHiddenShowsAllAndDefaultsAreNotStored)
{
    using K = GridColumnKind;
    QList<GridColumn> columns{col(u"a"_s, K::text, 10), col(u"b"_s, K::text, 10), col(u"c"_s, K::text, 10)};
    // Hidden by default, so it appears only when the layout says so or when nothing else would be
    // left.
    columns[2].hidden = true;
    GridLayout layout;
    EXPECT_EQ(visibleGridColumns(columns, layout), (QList<int>{0, 1}));
    // With a and b hidden by the user and c by default, nothing remains, and the grid falls back
    // to all columns, c included, rather than showing an empty table.
    layout.visible = {{u"a"_s, false}, {u"b"_s, false}};
    EXPECT_EQ(visibleGridColumns(columns, layout), (QList<int>{0, 1, 2}));

    GridLayout l2;
    setGridColumnVisible(l2, columns[2], true);
    setGridColumnVisible(l2, columns[0], false);
    // Only departures from a column's own default are stored: c is hidden by default and now
    // shown, a the reverse.
    EXPECT_EQ(l2.visible, (QMap<QString, bool>{{u"c"_s, true}, {u"a"_s, false}}));
    setGridColumnVisible(l2, columns[2], false); // back to its default: forgotten
    EXPECT_FALSE(l2.visible.contains(u"c"_s));

    l2.widths.insert(u"a"_s, 99);
    l2.sort = GridSort{u"a"_s, true};
    l2.sortChosen = true;
    resetGridColumns(l2);
    EXPECT_TRUE(l2.visible.isEmpty());
    EXPECT_TRUE(l2.widths.isEmpty());
    EXPECT_TRUE(l2.sortChosen); // resetting columns keeps the sort
}

TEST(GridTapPairing, PairsStrictlyUnder350Ms)
{
    struct Step {
        int index;
        std::int64_t at;
        bool opens;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // The limit is exclusive, and a pair needs the same row. A click that opens is used up: after
    // 1000 and 1100 open, the click at 1200 starts a new pair although it is only 100 ms later,
    // and 1300 completes it. The last case uses row 0 at time 0, which a pairing whose empty state
    // were zeros would mistake for a second click.
    const std::vector<Case> cases{
        {"349 ms apart opens", {{3, 1000, false}, {3, 1349, true}}},
        {"350 ms apart does not", {{3, 1000, false}, {3, 1350, false}}},
        {"different rows do not", {{3, 1000, false}, {4, 1100, false}}},
        {"a third quick click starts anew", {{3, 1000, false}, {3, 1100, true}, {3, 1200, false}, {3, 1300, true}}},
        {"first click ever never opens", {{0, 0, false}}},
    };
    for (const auto& c : cases) {
        GridTapPairing taps;
        for (std::size_t i = 0; i < c.steps.size(); ++i)
            EXPECT_EQ(taps.tap(c.steps[i].index, c.steps[i].at), c.steps[i].opens) << c.name << " step " << i;
    }
    GridTapPairing taps;
    taps.tap(2, 0);
    taps.clear(); // a click the view intercepted
    // Without the clear, this click on the same row 100 ms later would have opened it.
    EXPECT_FALSE(taps.tap(2, 100));
}

TEST(GridValues, CompareAndSort)
{
    const GridValue none;
    EXPECT_EQ(compareGridValues(none, none), 0);
    // A missing value ranks above any present one, so empty cells come last in ascending order and
    // first in descending order.
    EXPECT_GT(compareGridValues(none, GridValue(dec("1"))), 0);
    EXPECT_LT(compareGridValues(GridValue(dec("1")), none), 0);
    EXPECT_LT(compareGridValues(GridValue(dec("2")), GridValue(dec("10"))), 0); // numeric, not text
    EXPECT_LT(compareGridValues(GridValue(QDate(2024, 1, 2)), GridValue(QDate(2024, 1, 10))), 0);
    EXPECT_LT(compareGridValues(GridValue(false), GridValue(true)), 0);
    EXPECT_EQ(compareGridValues(GridValue(u"Abc"_s), GridValue(u"aBC"_s)), 0);
    // Mixed kinds: lower-cased text forms, so "10" < "9" < "b"
    EXPECT_LT(compareGridValues(GridValue(dec("10")), GridValue(u"9"_s)), 0);
    EXPECT_LT(compareGridValues(GridValue(u"9"_s), GridValue(u"B"_s)), 0);

    const QList<GridColumn> columns{col(u"v"_s, GridColumnKind::number, 50)};
    // rows: 0:2, 1:none, 2:1, 3:2, 4:none
    const std::vector<GridValue> values{dec("2"), {}, dec("1"), dec("2"), {}};
    // The column argument is ignored because the grid has a single column; the row number alone
    // picks the value.
    auto valueOf = [&](int r, int) { return values[std::size_t(r)]; };
    EXPECT_EQ(sortGridRows(5, columns, GridSort{u"v"_s, true}, valueOf), (std::vector<int>{2, 0, 3, 1, 4}));
    // Descending is not the ascending list reversed, which would be 4, 1, 3, 0, 2. Equal rows keep
    // their original order in both directions: 1 before 4, and 0 before 3.
    EXPECT_EQ(sortGridRows(5, columns, GridSort{u"v"_s, false}, valueOf), (std::vector<int>{1, 4, 0, 3, 2}));
    // A stored sort may name a column the grid does not have; the rows then keep their order, as
    // with no sort.
    EXPECT_EQ(sortGridRows(5, columns, GridSort{u"gone"_s, true}, valueOf), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(sortGridRows(5, columns, std::nullopt, valueOf), (std::vector<int>{0, 1, 2, 3, 4}));

    const std::vector<GridValue> texts{u"b"_s, u"A"_s, u"a"_s, u"C"_s};
    auto textOf = [&](int r, int) { return texts[std::size_t(r)]; };
    // Case is ignored, so "A" and "a" tie and stay in row order. The column's kind is number, yet
    // the text values still sort as text: the values decide.
    EXPECT_EQ(sortGridRows(4, columns, GridSort{u"v"_s, true}, textOf), (std::vector<int>{1, 2, 0, 3}));
}

TEST(GridValues, FormatTable)
{
    using K = GridColumnKind;
    struct Case {
        GridValue value;
        K kind;
        const char* language;
        QString expected;
    };
    // Amounts get two decimals and the language's separators, and one that rounds to zero loses
    // its minus sign: -0.001 gives 0,00. Plain numbers are not localised, so 12.25 keeps its point
    // in French. False shows as an empty cell, just like a missing value.
    const std::vector<Case> cases{
        {{}, K::amount, "fr", u""_s},
        {dec("1234567.5"), K::amount, "fr", u"1\u202F234\u202F567,50"_s},
        {dec("-1234.567"), K::amount, "en", u"-1,234.57"_s},
        {dec("-0.001"), K::amount, "nl", u"0,00"_s},
        {dec("1234.5"), K::amount, "de", u"1.234,50"_s},
        {dec("12"), K::number, "fr", u"12"_s},
        {dec("12.25"), K::number, "fr", u"12.25"_s},
        {true, K::boolean, "fr", u"\u2713"_s},
        {false, K::boolean, "fr", u""_s},
        {QDate(2024, 3, 7), K::date, "fr", u"07/03/2024"_s},
        {QDate(2024, 3, 7), K::date, "de", u"07.03.2024"_s},
        {u"booked"_s, K::status, "en", u"booked"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatGridValue(c.value, c.kind, QString::fromLatin1(c.language)), c.expected)
            << c.expected.toStdString();
}

TEST(GridTotals, LabelOnlyWhenSomeVisibleColumnHasNoTotal)
{
    using K = GridColumnKind;
    QList<GridColumn> columns{col(u"a"_s, K::amount, 10), col(u"b"_s, K::text, 10), col(u"c"_s, K::amount, 10)};
    columns[0].total = true;
    columns[2].total = true;
    EXPECT_EQ(gridTotalsLabelColumn(columns, {0, 1, 2}), 1);
    // The result is a position among the visible columns, not a column index: b is column 1 but
    // stands first here, so the answer is 0.
    EXPECT_EQ(gridTotalsLabelColumn(columns, {1, 2}), 0);
    // Every visible column has a total: sums only, no label over the first sum.
    EXPECT_EQ(gridTotalsLabelColumn(columns, {0, 2}), -1);
}

TEST(GridRowHeight, DensityAndScale)
{
    EXPECT_EQ(gridRowHeight(GridDensity::normal, 1.0, 1.0), 30);
    EXPECT_EQ(gridRowHeight(GridDensity::compact, 1.0, 1.0), 24);
    EXPECT_EQ(gridRowHeight(GridDensity::compact, 0.8, 1.0), 24); // never below the base
    // Both scales multiply the base: 30 x 1.15 x 1.1 = 37.95, which becomes 38.
    EXPECT_EQ(gridRowHeight(GridDensity::normal, 1.15, 1.1), 38);
}

TEST(GridLayoutJson, RoundTripAndTolerantReading)
{
    GridLayout layout;
    layout.widths.insert(u"label"_s, 240);
    layout.sort = GridSort{u"date"_s, false};
    layout.sortChosen = true;
    layout.visible.insert(u"vat"_s, true);
    const QString text = GridLayoutStore::encode(layout);
    // The exact text matters because it is what gets stored: widths, sort, then visibility, with
    // "a" true for ascending. Empty sections are left out, so an untouched layout is just {}.
    EXPECT_EQ(text, uR"({"w":{"label":240.0},"s":{"c":"date","a":false},"v":{"vat":true}})"_s);
    EXPECT_EQ(GridLayoutStore::decode(text), layout);
    EXPECT_EQ(GridLayoutStore::encode(GridLayout{}), u"{}"_s);

    struct Case {
        const char* text;
        GridLayout expected;
    };
    // A null sort is a choice of no order, distinct from an absent "s", which leaves the default
    // sort in force.
    GridLayout noSort;
    noSort.sortChosen = true;
    GridLayout byDate;
    byDate.sort = GridSort{u"date"_s, true};
    byDate.sortChosen = true;
    GridLayout ibanHidden;
    ibanHidden.visible.insert(u"iban"_s, false);
    GridLayout intWidth;
    intWidth.widths.insert(u"a"_s, 120);
    GridLayout notObjectSort;
    notObjectSort.sortChosen = true;
    // Tolerance differs by section. A sort with a missing or non-boolean "a" reads as ascending,
    // and a sort that is no object counts as a chosen "no sort". A visibility entry of the wrong
    // type is skipped while its neighbours stay. A width given as text, or a sort column that is
    // no string, discards the whole layout, even its valid sections.
    const std::vector<Case> cases{
        {R"({"s":null})", noSort},
        {R"({"s":{"c":"date"}})", byDate},
        {R"({"s":{"c":"date","a":"no"}})", byDate},
        {R"({"s":7})", notObjectSort},
        {R"({"w":{"amount":"120"},"s":{"c":"date"},"v":{"vat":true}})", GridLayout{}},
        {R"({"s":{"c":5}})", GridLayout{}},
        {R"({"v":{"vat":"yes","iban":false}})", ibanHidden},
        {R"({"w":{"a":120}})", intWidth},
        {R"({"w":[1]})", GridLayout{}},
        {R"({})", GridLayout{}},
        {R"([1,2])", GridLayout{}},
        {R"({not json)", GridLayout{}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GridLayoutStore::decode(QString::fromUtf8(c.text)), c.expected) << c.text;
    EXPECT_EQ(GridLayoutStore::decode(std::nullopt), GridLayout{});
}

TEST(GridLayoutStoreTest, SharesCachedLayoutAndWritesPreference)
{
    Preferences prefs;
    prefs.setString(u"kestravon.grid.documents"_s, uR"({"s":{"c":"date","a":false}})"_s);
    GridLayoutStore store;
    // The backend works on this very prefs object, as the checks below rely on; prefs is declared
    // before the store and so outlives it.
    store.setBackend(std::make_shared<PreferencesGridStateBackend>(prefs));
    auto a = store.load(u"documents"_s);
    EXPECT_EQ(a->sort, (GridSort{u"date"_s, false}));
    EXPECT_EQ(store.load(u"documents"_s).get(), a.get()); // one object per id
    a->widths.insert(u"label"_s, 200);
    store.save(u"documents"_s, a);
    EXPECT_EQ(prefs.string(u"kestravon.grid.documents"_s), uR"({"w":{"label":200.0},"s":{"c":"date","a":false}})"_s);
    // Changes the preference behind the store's back, to tell a cached layout from one read again.
    prefs.setString(u"kestravon.grid.documents"_s, u"{}"_s);
    EXPECT_EQ(store.load(u"documents"_s)->widths.size(), 1); // cached
    store.clearCache();
    // After clearing, the load reads the {} written above, so the width of 200 is gone.
    EXPECT_TRUE(store.load(u"documents"_s)->widths.isEmpty());
}
