// The row selection: ranges from the anchor, toggles, selection mode, the click rules of the
// list and the grid, and what each operation announces.
#include <gtest/gtest.h>

#include "util/doc_selection.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

// One value per call a test step can make on the selection; selApply maps each to its method.
// Enter and EnterNoKey are apart because entering the mode without a row selects and anchors
// nothing.
enum class SelOp {
    Toggle,
    Range,
    Enter,
    EnterNoKey,
    SelectAll,
    ToggleAllVisible,
    Clear,
    SetMode,
    RowTap,
    GridTap,
    Check,
    Show
};

// One call with its arguments. The defaults let a step name only what it uses, as in
// {SelOp::Clear}.
struct SelStep {
    SelOp op;
    QString key{};                     // the row; for Show, the visible keys joined by commas
    Qt::KeyboardModifiers modifiers{}; // for the taps and the check; for SetMode, any = on
    // Left empty, the answer is not checked. It may be set for RowTap and GridTap only: other
    // operations give no answer, so the comparison in selApply would fail.
    std::optional<bool> consumed{};    // what a tap must answer
};

// A scenario, played on a fresh selection with rows A to F displayed, and the whole state expected
// after its last step.
struct SelCase {
    const char* name;
    std::vector<SelStep> steps;
    QStringList selected; // in selection order
    // The row the next range starts from. It need not be selected: toggling a row off anchors it
    // too.
    std::optional<QString> anchor;
    bool mode;
    // How often changed must fire over all the steps. A range or a select-all counts once, however
    // many rows it adds, and a call that changes nothing counts zero.
    int notifications;
};

const auto kShift = Qt::KeyboardModifiers(Qt::ShiftModifier);
const auto kCtrl = Qt::KeyboardModifiers(Qt::ControlModifier);
const auto kMeta = Qt::KeyboardModifiers(Qt::MetaModifier);
const auto kNone = Qt::KeyboardModifiers();

// Splits a word into one-letter keys, so selRows("BDF") is the list B, D, F. The order matters,
// since selected keys are compared as a sequence.
QStringList selRows(const char* letters)
{
    QStringList keys;
    for (const char* c = letters; *c; ++c)
        keys.append(QString(QLatin1Char(*c)));
    return keys;
}

// Plays one step and, where the step says so, checks whether the tap was consumed. True means the
// selection took the click; false leaves it to the row or grid.
void selApply(DocSelection& s, const SelStep& step)
{
    std::optional<bool> consumed;
    switch (step.op) {
    case SelOp::Toggle:
        s.toggle(step.key);
        break;
    case SelOp::Range:
        s.rangeTo(step.key);
        break;
    case SelOp::Enter:
        s.enter(step.key);
        break;
    case SelOp::EnterNoKey:
        s.enter();
        break;
    case SelOp::SelectAll:
        // Splitting an empty text would give a list with one empty key, not an empty list, so the
        // call without keys needs its own branch.
        if (step.key.isEmpty())
            s.selectAll();
        else
            s.selectAll(step.key.split(u','));
        break;
    case SelOp::ToggleAllVisible:
        s.toggleAllVisible();
        break;
    case SelOp::Clear:
        s.clear();
        break;
    case SelOp::SetMode:
        // The modifiers serve as a plain flag here: kCtrl in a SetMode step turns the mode on,
        // kNone turns it off.
        s.setMode(step.modifiers != kNone);
        break;
    case SelOp::RowTap:
        consumed = s.handleRowTap(step.key, step.modifiers);
        break;
    case SelOp::GridTap:
        consumed = s.handleGridTap(step.key, step.modifiers);
        break;
    case SelOp::Check:
        s.handleCheck(step.key, step.modifiers);
        break;
    case SelOp::Show:
        // Replaces the displayed rows, as a page change does. Keys already selected stay selected
        // even when their rows are gone: B survives the move to G,H,I,J.
        s.setVisibleKeys(step.key.split(u','));
        break;
    }
    if (step.consumed) {
        EXPECT_EQ(consumed, step.consumed) << "tap on " << step.key.toStdString();
    }
}

// Added rows go to the end in display order, whichever way the range runs. With B, D and F
// selected and the anchor on F, a range to B finds C and E missing and gives B, D, F, C, E.
// Starting from E alone, a range to B gives E, B, C, D. Ranges leave the mode as it was, while
// selecting all the visible rows turns it on.
TEST(DocSelection, OperationsOnRowsAToF)
{
    const std::vector<SelCase> cases = {
        // A long press enters the mode on B; shift-clicks grow the range from B, never shrink it.
        {"long press B, shift-click E",
         {{SelOp::Enter, u"B"_s}, {SelOp::Check, u"E"_s, kShift}},
         selRows("BCDE"),
         u"B"_s,
         true,
         2},
        {"then shift-click A adds A and keeps the anchor",
         {{SelOp::Enter, u"B"_s}, {SelOp::Check, u"E"_s, kShift}, {SelOp::Check, u"A"_s, kShift}},
         selRows("BCDEA"),
         u"B"_s,
         true,
         3},
        {"a range back into selected rows unselects nothing",
         {{SelOp::Toggle, u"B"_s}, {SelOp::Toggle, u"D"_s}, {SelOp::Toggle, u"F"_s}, {SelOp::Range, u"B"_s}},
         selRows("BDFCE"),
         u"F"_s,
         false,
         4},
        // No anchor, or an anchor off the displayed page, or a target not displayed: the
        // click acts on its own row only.
        {"shift-click without an anchor toggles the row",
         {{SelOp::Check, u"C"_s, kShift}},
         selRows("C"),
         u"C"_s,
         false,
         1},
        {"shift-click after a page change toggles the row",
         {{SelOp::Toggle, u"B"_s}, {SelOp::Show, u"G,H,I,J"_s}, {SelOp::GridTap, u"I"_s, kShift, true}},
         selRows("BI"),
         u"I"_s,
         false,
         2},
        {"a range to a row not displayed toggles it",
         {{SelOp::Toggle, u"B"_s}, {SelOp::Range, u"Z"_s}},
         selRows("BZ"),
         u"Z"_s,
         false,
         2},
        {"the anchor stays where it was toggled off",
         {{SelOp::Toggle, u"C"_s}, {SelOp::Toggle, u"C"_s}, {SelOp::Range, u"E"_s}},
         selRows("CDE"),
         u"C"_s,
         false,
         3},
        // List rows: command or control toggles without the row's own action; a plain click
        // is the row's own unless a selection is under way.
        {"control-click in the list selects and anchors",
         {{SelOp::RowTap, u"C"_s, kCtrl, true}},
         selRows("C"),
         u"C"_s,
         false,
         1},
        {"meta counts as command", {{SelOp::RowTap, u"D"_s, kMeta, true}}, selRows("D"), u"D"_s, false, 1},
        {"plain click in the list while idle is the row's",
         {{SelOp::RowTap, u"C"_s, kNone, false}},
         {},
         std::nullopt,
         false,
         0},
        {"plain click in the list in selection mode toggles",
         {{SelOp::SetMode, {}, kCtrl}, {SelOp::RowTap, u"C"_s, kNone, true}},
         selRows("C"),
         u"C"_s,
         true,
         2},
        {"plain click in the list with something selected toggles",
         {{SelOp::Toggle, u"A"_s}, {SelOp::RowTap, u"C"_s, kNone, true}, {SelOp::RowTap, u"A"_s, kNone, true}},
         selRows("C"),
         u"A"_s,
         false,
         3},
        {"shift is tested before command in the list",
         {{SelOp::Toggle, u"B"_s}, {SelOp::RowTap, u"D"_s, kShift | kCtrl, true}},
         selRows("BCD"),
         u"B"_s,
         false,
         2},
        // Grid rows: only modifiers select; a plain click moves the highlight, even while selecting.
        {"plain click in the grid while selecting is the grid's",
         {{SelOp::Enter, u"B"_s}, {SelOp::GridTap, u"C"_s, kNone, false}},
         selRows("B"),
         u"B"_s,
         true,
         1},
        {"control-click in the grid toggles",
         {{SelOp::GridTap, u"C"_s, kCtrl, true}, {SelOp::GridTap, u"C"_s, kMeta, true}},
         {},
         u"C"_s,
         false,
         2},
        {"shift is tested before command in the grid",
         {{SelOp::Toggle, u"E"_s}, {SelOp::GridTap, u"B"_s, kShift | kMeta, true}},
         selRows("EBCD"),
         u"E"_s,
         false,
         2},
        {"a plain check toggles, a shifted one ranges",
         {{SelOp::Check, u"B"_s, kNone}, {SelOp::Check, u"D"_s, kCtrl}, {SelOp::Check, u"F"_s, kShift}},
         selRows("BDEF"),
         u"D"_s,
         false,
         3},
        // Entering.
        {"enter on a selected key keeps the former anchor",
         {{SelOp::Toggle, u"B"_s}, {SelOp::Toggle, u"D"_s}, {SelOp::Enter, u"B"_s}},
         selRows("BD"),
         u"D"_s,
         true,
         3},
        {"enter on a new key anchors it",
         {{SelOp::Toggle, u"B"_s}, {SelOp::Enter, u"E"_s}},
         selRows("BE"),
         u"E"_s,
         true,
         2},
        {"enter without a key only turns the mode on", {{SelOp::EnterNoKey}}, {}, std::nullopt, true, 1},
        // All visible rows, and keys picked on other pages.
        {"select all adds the visible rows to the others",
         {{SelOp::Toggle, u"X"_s}, {SelOp::SelectAll}},
         QStringList{u"X"_s} + selRows("ABCDEF"),
         u"X"_s,
         true,
         2},
        {"select all with keys adds those keys",
         {{SelOp::Toggle, u"B"_s}, {SelOp::SelectAll, u"B,Y,Z"_s}},
         selRows("BYZ"),
         u"B"_s,
         true,
         2},
        {"toggle all visible twice keeps the other page's keys",
         {{SelOp::Toggle, u"X"_s}, {SelOp::ToggleAllVisible}, {SelOp::ToggleAllVisible}},
         selRows("X"),
         u"X"_s,
         true,
         3},
        {"unselecting the visible rows keeps the mode as it was",
         {{SelOp::Toggle, u"A"_s}, {SelOp::Range, u"F"_s}, {SelOp::ToggleAllVisible}},
         {},
         u"A"_s,
         false,
         3},
        {"toggle all visible with some selected selects them all",
         {{SelOp::Toggle, u"C"_s}, {SelOp::ToggleAllVisible}},
         selRows("CABDEF"),
         u"C"_s,
         true,
         2},
        // Back to idle.
        {"clear on an idle selection announces nothing",
         {{SelOp::Clear}, {SelOp::SetMode, {}, kNone}},
         {},
         std::nullopt,
         false,
         0},
        {"clear forgets the keys, the anchor and the mode",
         {{SelOp::Enter, u"B"_s}, {SelOp::Check, u"D"_s, kShift}, {SelOp::Clear}},
         {},
         std::nullopt,
         false,
         3},
        {"clear in selection mode with nothing selected announces",
         {{SelOp::SetMode, {}, kCtrl}, {SelOp::Clear}},
         {},
         std::nullopt,
         false,
         2},
        {"unselecting the last key without the mode leaves it idle",
         {{SelOp::Toggle, u"B"_s}, {SelOp::Check, u"B"_s, kNone}},
         {},
         u"B"_s,
         false,
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DocSelection s;
        s.setVisibleKeys(selRows("ABCDEF"));
        int notifications = 0;
        // Connected once the rows are displayed, so only the steps are counted.
        QObject::connect(&s, &DocSelection::changed, [&] { ++notifications; });
        for (const auto& step : c.steps)
            selApply(s, step);
        EXPECT_EQ(s.selectedKeys(), c.selected);
        EXPECT_EQ(s.count(), c.selected.size());
        EXPECT_EQ(s.anchorKey(), c.anchor);
        EXPECT_EQ(s.selectionMode(), c.mode);
        // A selection is active through its mode or through its keys: entering without a key makes
        // it active with nothing selected, and toggling one row does so without the mode.
        EXPECT_EQ(s.active(), c.mode || !c.selected.isEmpty());
        EXPECT_EQ(notifications, c.notifications);
        // Membership and the ordered list must agree, since callers can ask either way.
        for (const QString& key : c.selected)
            EXPECT_TRUE(s.contains(key)) << key.toStdString();
    }
}

// Walks the answer from no rows, to rows partly selected, to rows all selected. The selected key A
// stays the same throughout; only the displayed rows change.
TEST(DocSelection, AllVisibleSelectedNeedsVisibleRows)
{
    DocSelection s;
    EXPECT_FALSE(s.allVisibleSelected()); // nothing displayed: nothing to be all of
    s.selectAll(QStringList{u"A"_s});
    EXPECT_FALSE(s.allVisibleSelected());
    s.setVisibleKeys(selRows("AB"));
    EXPECT_FALSE(s.allVisibleSelected());
    int notifications = 0;
    QObject::connect(&s, &DocSelection::changed, [&] { ++notifications; });
    // Dropping B from the display is enough to turn the answer to true. As no signal comes with
    // it, a listener to changed alone would not learn of it.
    s.setVisibleKeys(selRows("A"));
    EXPECT_TRUE(s.allVisibleSelected());
    EXPECT_EQ(notifications, 0); // a new list of displayed rows announces nothing
}

// Ids come out in the order of selection, 9 before 2, not sorted. Keys of another kind are
// skipped, and so are document keys with no number or with text that is not one. The last id does
// not fit in 32 bits, so it must be read as a 64-bit number.
TEST(DocSelection, DocumentIdsInSelectionOrderSkipOtherKinds)
{
    DocSelection s;
    EXPECT_EQ(documentKey(42), u"document:42"_s);
    s.selectAll(QStringList{documentKey(9), u"import:3"_s, documentKey(2), u"document:"_s, u"document:x7"_s,
                            u"bank_transaction:5"_s, documentKey(5000000000LL)});
    EXPECT_EQ(selectedDocumentIds(s), (std::vector<std::int64_t>{9, 2, 5000000000LL}));
}

// Runs the same operations on a long list, where the order of the keys and the counts must still
// hold after thousands of removals.
TEST(DocSelection, TenThousandRows)
{
    QStringList keys;
    for (int i = 0; i < 10000; ++i)
        keys.append(documentKey(i));
    DocSelection s;
    s.setVisibleKeys(keys);
    s.selectAll();
    EXPECT_EQ(s.count(), 10000);
    EXPECT_TRUE(s.allVisibleSelected());
    // Every visible row is selected at this point, so the toggle unselects them all.
    s.toggleAllVisible();
    EXPECT_EQ(s.count(), 0);

    // Toggling many rows on and off leaves the order of the keys still selected intact.
    for (int i = 0; i < 10000; i += 2)
        s.toggle(keys.at(i));
    // The loop before selected the 5000 even rows. This one takes off the multiples of 4, leaving
    // 2, 6, 10 and so on up to 9998: 2500 keys.
    for (int i = 0; i < 10000; i += 4)
        s.toggle(keys.at(i));
    EXPECT_EQ(s.count(), 2500);
    const QStringList kept = s.selectedKeys();
    ASSERT_EQ(kept.size(), 2500);
    // Removing rows 0 and 4 around it must leave row 2 first, and the last key stays last.
    EXPECT_EQ(kept.front(), keys.at(2));
    EXPECT_EQ(kept.back(), keys.at(9998));

    // Row 5000 is a multiple of 4 and so was toggled off above; this call selects it again as well
    // as anchoring it.
    s.toggle(keys.at(5000)); // anchor
    s.rangeTo(keys.at(9999));
    EXPECT_EQ(s.count(), 1250 + 5000); // below 5000 the keys kept above, then 5000..9999 all
    // An odd row, never toggled by hand, so only the range can have selected it.
    EXPECT_TRUE(s.contains(keys.at(7777)));
    EXPECT_TRUE(s.contains(keys.at(2)));
    // Row 4 was toggled off and lies before the anchor, out of the range's reach.
    EXPECT_FALSE(s.contains(keys.at(4)));
    EXPECT_FALSE(s.contains(documentKey(10000)));
    const auto ids = selectedDocumentIds(s);
    // Each key here is a document's, so none is skipped and the ids match the count. Row 2 still
    // comes first, as the range only appended.
    ASSERT_EQ(ids.size(), static_cast<std::size_t>(s.count()));
    EXPECT_EQ(ids.front(), 2);
}

} // namespace
