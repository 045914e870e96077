// What the command palette offers and how a query narrows it.
#include <gtest/gtest.h>

#include "l10n/app_locale.h"
#include "util/command_palette_model.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// A part of the shortcut table, in table order, with readable labels.
std::vector<PaletteSources::Row> table()
{
    // The order matters, as the tests expect actions in this order. The rows palette, next, close,
    // ignore and open are never offered, even when they are available.
    return {
        {u"palette"_s, u"Command palette"_s},
        {u"switch_company"_s, u"Switch company"_s},
        {u"refresh"_s, u"Refresh the view"_s},
        {u"go_dashboard"_s, u"Dashboard"_s},
        {u"go_bank"_s, u"Bank"_s},
        {u"go_invoice"_s, u"Invoice"_s},
        {u"go_misc"_s, u"Miscellaneous"_s},
        {u"create"_s, u"New"_s},
        {u"find"_s, u"Search in the list"_s},
        {u"next"_s, u"Next row"_s},
        {u"close"_s, u"Close"_s},
        {u"ignore"_s, u"Ignore"_s},
        {u"open"_s, u"Open row"_s},
        {u"copy"_s, u"Copy rows"_s},
    };
}

// filterPalette() gets this function for the section titles, so these words can be searched for:
// "views" finds the items of that section by its title alone.
QString title(PaletteSection s)
{
    switch (s) {
    case PaletteSection::views:
        return u"Views"_s;
    case PaletteSection::actions:
        return u"Actions available here"_s;
    case PaletteSection::sheets:
        return u"Minimised sheets"_s;
    case PaletteSection::companies:
        return u"Companies"_s;
    }
    // Reached only by a value outside the enumerators, since the switch names no default.
    return {};
}

// An empty list of kept indexes means all items, not none. A filter result that may be empty must
// therefore not be passed here.
QStringList labels(const std::vector<PaletteItem>& items, const std::vector<int>& kept = {})
{
    QStringList out;
    if (kept.empty())
        for (const auto& i : items)
            out << i.label;
    else
        for (int k : kept)
            out << items[size_t(k)].label;
    return out;
}

class PaletteModel : public ::testing::Test {
protected:
    // The locale is shared by the whole process and feeds the built texts, such as "Company BDU"
    // below, so it is set before each test of this fixture.
    void SetUp() override { AppLocale::instance().code.set(u"en"_s); }
};

TEST_F(PaletteModel, WithoutAnOpenDossierOnlyGlobalActionsAndEveryDossier)
{
    PaletteSources s;
    s.table = table();
    // The palette's own id is available too but is missing from the expected labels: the palette
    // does not offer itself.
    s.available = {u"palette"_s, u"switch_company"_s, u"refresh"_s};
    s.companies = {{u"t1"_s, u"Atelier Lumière"_s, u"ATL"_s, u"BE0123456789"_s},
                   {u"t2"_s, u"Boulangerie Dupont"_s, u"BDU"_s, std::nullopt},
                   {u"t3"_s, u"Sans code"_s, std::nullopt, std::nullopt}};
    const auto items = buildPaletteItems(s);
    EXPECT_EQ(labels(items), (QStringList{u"Switch company"_s, u"Refresh the view"_s, u"Atelier Lumière"_s,
                                          u"Boulangerie Dupont"_s, u"Sans code"_s}));
    EXPECT_EQ(items[0].section, PaletteSection::actions);
    EXPECT_EQ(items[0].actionId, u"switch_company"_s);
    // The subtitle joins the code and the company number. With the number missing the code stands
    // alone, and with both missing there is no subtitle at all, not an empty one.
    EXPECT_EQ(items[2].subtitle, u"ATL · BE0123456789"_s);
    EXPECT_EQ(items[3].subtitle, u"BDU"_s);
    EXPECT_EQ(items[4].subtitle, std::nullopt);
    EXPECT_EQ(items[2].target, PaletteTarget::company);
    // A company is recognised by its target; an action id belongs to rows that trigger an action.
    EXPECT_EQ(items[2].actionId, std::nullopt);
}

TEST_F(PaletteModel, ViewsInTheirOwnOrderThenActionsInTableOrder)
{
    PaletteSources s;
    s.table = table();
    // The tabs' rows in sidebar order, which is not the table's; one has no handler now.
    s.views = {{u"go_dashboard"_s, u"Dashboard"_s, u"dashboard"_s},
               {u"go_invoice"_s, u"Invoice"_s, u"receipt"_s},
               {u"go_bank"_s, u"Bank"_s, u"account_balance"_s},
               {u"go_vat"_s, u"VAT"_s, u"percent"_s},
               {u"go_misc"_s, u"Miscellaneous"_s, u"swap_horiz"_s}};
    // Everything of the table answers, the ids never offered included.
    for (const auto& r : s.table)
        s.available.insert(r.id);
    // Of the 14 table rows four are already shown as views and five are never offered, which
    // leaves five actions after the four views. The VAT view is dropped because its id is not in
    // the table and so never became available.
    const auto items = buildPaletteItems(s);
    EXPECT_EQ(labels(items),
              (QStringList{u"Dashboard"_s, u"Invoice"_s, u"Bank"_s, u"Miscellaneous"_s, u"Switch company"_s,
                           u"Refresh the view"_s, u"New"_s, u"Search in the list"_s, u"Copy rows"_s}));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(items[size_t(i)].section, PaletteSection::views);
    EXPECT_EQ(items[1].icon, u"receipt"_s) << "a view draws its own glyph";
    EXPECT_EQ(items[4].section, PaletteSection::actions);
    // An action carries no glyph of its own, unlike a view.
    EXPECT_TRUE(items[4].icon.isEmpty());
}

TEST_F(PaletteModel, SheetsNameTheirDossierOnlyWhenItIsAnotherOne)
{
    PaletteSources s;
    // The fourth field is the code of the sheet's dossier. It is absent for the first sheet, which
    // therefore gets no subtitle, while the second is labelled with its company.
    s.sheets = {{u"s1"_s, u"misc_entry"_s, u"OD 12"_s, std::nullopt},
                {u"s2"_s, u"third_party"_s, u"Dupont"_s, u"BDU"_s}};
    s.companies = {{u"open"_s, u"Open one"_s, u"OPN"_s, std::nullopt},
                   {u"other"_s, u"Other"_s, u"OTH"_s, std::nullopt}};
    // Marks the first company as the open one, which removes it from the offered companies: only
    // "Other" is left.
    s.currentCompanyToken = u"open"_s;
    const auto items = buildPaletteItems(s);
    EXPECT_EQ(labels(items), (QStringList{u"OD 12"_s, u"Dupont"_s, u"Other"_s}));
    EXPECT_EQ(items[0].subtitle, std::nullopt);
    EXPECT_EQ(items[1].subtitle, u"Company BDU"_s);
    EXPECT_EQ(items[1].target, PaletteTarget::sheet);
    EXPECT_EQ(items[1].iconKey, u"third_party"_s);
}

TEST_F(PaletteModel, EveryWordMustOccurInLabelSubtitleOrSectionTitle)
{
    PaletteSources s;
    s.table = table();
    for (const auto& r : s.table)
        s.available.insert(r.id);
    s.views = {{u"go_dashboard"_s, u"Dashboard"_s},
               {u"go_bank"_s, u"Bank"_s},
               {u"go_invoice"_s, u"Invoice"_s},
               {u"go_misc"_s, u"Miscellaneous"_s}};
    s.companies = {{u"t1"_s, u"Atelier Lumière"_s, u"ATL"_s, u"BE0123456789"_s}};
    const auto items = buildPaletteItems(s);
    // "find" gives nothing because it is an id, and ids are not searched. "search dashboard" gives
    // nothing because the two words occur in different items. "atl companies" matches one word in
    // the subtitle and the other in the section title. Order, letter case and extra blanks make no
    // difference.
    struct C {
        QString query;
        QStringList expected;
    } cases[] = {
        {u"find"_s, {}},
        {u"search"_s, {u"Search in the list"_s}},
        // A section title matches all of its items.
        {u"views"_s, {u"Dashboard"_s, u"Bank"_s, u"Invoice"_s, u"Miscellaneous"_s}},
        {u"  LIST  search "_s, {u"Search in the list"_s}},
        {u"list search"_s, {u"Search in the list"_s}},
        {u"search dashboard"_s, {}},
        {u"be0123"_s, {u"Atelier Lumière"_s}},
        {u"atl companies"_s, {u"Atelier Lumière"_s}},
        {u"zzz"_s, {}},
    };
    for (const auto& c : cases) {
        // The filter returns indexes into the item list, not copies, so they hold only as long as
        // that list is unchanged.
        const auto kept = filterPalette(items, c.query, title);
        QStringList got;
        for (int k : kept)
            got << items[size_t(k)].label;
        EXPECT_EQ(got, c.expected) << c.query.toStdString();
    }
    // A query of blanks has no words to fail on, so nothing is filtered out.
    EXPECT_EQ(filterPalette(items, u"   "_s, title).size(), items.size());
}

TEST(PaletteSelection, WrapsAtBothEndsAndClamps)
{
    // An index outside the list is clamped before the step: 7 in a list of 3 becomes 2, then +1
    // wraps to 0 and -1 gives 1. An empty list gives 0 in both directions.
    struct C {
        int index, count, delta, expected;
    } cases[] = {
        {2, 3, 1, 0}, {0, 3, -1, 2}, {1, 3, 1, 2}, {0, 0, 1, 0}, {0, 0, -1, 0}, {7, 3, 1, 0}, {7, 3, -1, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(paletteStep(c.index, c.count, c.delta), c.expected) << c.index << "/" << c.count << "+" << c.delta;
    EXPECT_EQ(paletteClamp(5, 3), 2);
    EXPECT_EQ(paletteClamp(-1, 3), 0);
    // For an empty list the result is 0 although no row 0 exists, so a caller has to check the
    // count before using it as an index.
    EXPECT_EQ(paletteClamp(4, 0), 0);
}

} // namespace
