// The controls driven by simulated keys and clicks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

#include "kit/controls/flow_layout.h"
#include "kit/controls/kv_switch.h"
#include "kit/controls/label_elider.h"
#include "kit/controls/segmented_control.h"
#include "kit/fields/date_range_picker.h"
#include "kit/fields/month_calendar.h"
#include "kit/fields/select_field.h"
#include "kit/navigation/navigator.h"
#include "support/wait.h"
#include "theme/palette.h"

using namespace kv;

namespace {
// Sends keys, clicks and hand-built Qt events to the segmented control, flow layout, label
// eliders, switch, select field and date range pickers, then checks the signals, geometry and text
// that come back. Picks arrive as request signals caught by a QSignalSpy, and a test plays the
// owner by calling setValue itself when the shown value should follow. The palette and the pinned
// day are process-wide, so small guard objects change them at the start of a test and undo that at
// its end. Window resizes, closing panels and bucket loaders finish through the event loop, so the
// checks on them wait in runUntil.
QList<Segment> threeSegments()
{
    return {{QStringLiteral("a"), QStringLiteral("Alpha"), {}, {}, {}},
            {QStringLiteral("b"), QStringLiteral("Beta"), {}, QStringLiteral("4"), {}},
            {QStringLiteral("c"), QStringLiteral("Gamma"), {}, {}, QStringLiteral("tip")}};
}

// With no signal recorded this gives an invalid QVariant, which converts to 0 or an empty string.
// That could match an expected 0, so callers assert the spy's count before they compare the value.
QVariant lastValue(const QSignalSpy& spy) { return spy.isEmpty() ? QVariant() : spy.last().at(0); }

// Reduced motion (or, given false, motion) for one test; the next test finds the motion it had
// before.
struct ReducedMotion {
    // Copies the whole palette and changes one flag, so the theme's other settings stay as they
    // were. Guards may nest: the inner one is destroyed first and gives back the outer one's
    // choice.
    explicit ReducedMotion(bool reduced = true)
    {
        Palette p = ThemeHub::instance().palette();
        m_before = p.reduceMotion;
        p.reduceMotion = reduced;
        ThemeHub::instance().setPalette(p);
    }
    ~ReducedMotion()
    {
        // Reads the palette afresh instead of keeping the old one, so other palette changes made
        // while the guard lived survive it.
        Palette p = ThemeHub::instance().palette();
        p.reduceMotion = m_before;
        ThemeHub::instance().setPalette(p);
    }
    // A copy would run the destructor a second time and write the old flag back at the wrong
    // moment.
    ReducedMotion(const ReducedMotion&) = delete;
    ReducedMotion& operator=(const ReducedMotion&) = delete;

private:
    // The flag as found on construction, before this guard changed it.
    bool m_before = false;
};
} // namespace

TEST(Segmented, ArrowsWrapAndHomeEndReachTheEnds)
{
    SegmentedControl seg;
    seg.setSegments(threeSegments());
    seg.setValue(QStringLiteral("c"));
    QSignalSpy spy(&seg, &SegmentedControl::changeRequested);
    struct Case {
        QString shown;
        Qt::Key key;
        QString wanted;
    };
    // Right from the last segment goes round to the first, and Left from the first goes round to
    // the last.
    const Case cases[] = {
        {QStringLiteral("c"), Qt::Key_Right, QStringLiteral("a")},
        {QStringLiteral("a"), Qt::Key_Left, QStringLiteral("c")},
        {QStringLiteral("b"), Qt::Key_Home, QStringLiteral("a")},
        {QStringLiteral("b"), Qt::Key_End, QStringLiteral("c")},
        {QStringLiteral("zz"), Qt::Key_Right, QStringLiteral("a")}, // no segment matches
        {QStringLiteral("a"), Qt::Key_Home, QStringLiteral("a")},   // the current value is reported again
    };
    for (const Case& c : cases) {
        seg.setValue(c.shown);
        // Read after setValue, so the difference measures the key press alone. The spy runs on
        // over the whole table: the third case has to take it from 2 to 3.
        const auto before = spy.count();
        QTest::keyClick(&seg, c.key);
        ASSERT_EQ(spy.count(), before + 1) << c.shown.toStdString();
        EXPECT_EQ(lastValue(spy).toString(), c.wanted) << c.shown.toStdString();
        // Controlled: the control still shows what it was given.
        EXPECT_EQ(seg.value().toString(), c.shown);
    }
}

TEST(Segmented, ClickOnTheSelectedSegmentReportsNothing)
{
    QWidget window;
    auto* seg = new SegmentedControl(&window);
    seg->setSegments(threeSegments());
    seg->setValue(QStringLiteral("b"));
    // No layout manages this child, so it gets its size by hand; segmentRect then gives places
    // that a click can land on.
    seg->resize(seg->sizeHint());
    window.show();
    QSignalSpy spy(seg, &SegmentedControl::changeRequested);
    QTest::mouseClick(seg, Qt::LeftButton, {}, seg->segmentRect(1).center());
    EXPECT_EQ(spy.count(), 0);
    // Keyboard focus depends on the window being active, which the platform may not grant to a
    // test. The last alternative lets an inactive window pass.
    EXPECT_TRUE(seg->hasFocus() || QApplication::focusWidget() == seg || !window.isActiveWindow());
    // Segment 2 is "c", which is not selected. Its signal also proves that the spy was connected,
    // so the zero above means silence and not a dead connection.
    QTest::mouseClick(seg, Qt::LeftButton, {}, seg->segmentRect(2).center());
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(lastValue(spy).toString(), QStringLiteral("c"));
}

// Icons alone: the segments with an icon shrink to it and name themselves in their tooltip,
// before their own tip; one without an icon keeps its word; words again give the width back.
TEST(Segmented, IconsOnlyShrinksToTheIconsAndTellsTheLabelInTheTooltip)
{
    QWidget window;
    auto* seg = new SegmentedControl(&window);
    QPixmap mark(16, 16);
    mark.fill(Qt::black);
    const QIcon icon(mark);
    // The two labels with icons differ in length, so the equal widths checked further down can
    // come only from the icons.
    seg->setSegments({{QStringLiteral("a"), QStringLiteral("Alpha with words"), icon, {}, {}},
                      {QStringLiteral("b"), QStringLiteral("Beta with words"), icon, {}, QStringLiteral("tip")},
                      {QStringLiteral("c"), QStringLiteral("Gamma"), {}, {}, {}}});
    const QSize withWords = seg->sizeHint();
    seg->setIconsOnly(true);
    EXPECT_TRUE(seg->iconsOnly());
    const QSize iconsAlone = seg->sizeHint();
    EXPECT_LT(iconsAlone.width(), withWords.width());
    EXPECT_EQ(iconsAlone.height(), withWords.height());
    seg->resize(iconsAlone);
    window.show();
    EXPECT_EQ(seg->segmentRect(0).width(), seg->segmentRect(1).width());
    EXPECT_GT(seg->segmentRect(2).width(), seg->segmentRect(0).width()); // its word stays
    // The label comes first and the segment's own tip follows on a second line. Segment 0 has no
    // tip and must show its label without a trailing line break.
    const struct {
        int segment;
        QString tip;
    } cases[] = {{0, QStringLiteral("Alpha with words")}, {1, QStringLiteral("Beta with words\ntip")}};
    for (const auto& c : cases) {
        const QPoint at = seg->segmentRect(c.segment).center();
        // Sent directly, so the test does not wait for the hover delay. The event needs the
        // position twice, in the control's coordinates and in the screen's.
        QHelpEvent help(QEvent::ToolTip, at, seg->mapToGlobal(at));
        QApplication::sendEvent(seg, &help);
        EXPECT_EQ(QToolTip::text(), c.tip) << c.segment;
        // QToolTip holds one text for the whole application; it is dismissed here so that the next
        // segment does not start from this one's.
        QToolTip::hideText();
    }
    seg->setIconsOnly(false);
    EXPECT_EQ(seg->sizeHint(), withWords);
}

TEST(Segmented, OneOrNoSegment)
{
    SegmentedControl seg;
    // The key is an int here and not a string: segment values are variants.
    seg.setSegments({{1, QStringLiteral("Only"), {}, {}, {}}});
    seg.setValue(1);
    QSignalSpy spy(&seg, &SegmentedControl::changeRequested);
    // With a single segment, Left goes round to that same segment, so the current value 1 is
    // reported again.
    QTest::keyClick(&seg, Qt::Key_Left);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(lastValue(spy).toInt(), 1);
    seg.setSegments({});
    // Built by hand so that its accepted flag can be read after delivery, which keyClick does not
    // hand back.
    QKeyEvent ev(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(&seg, &ev);
    EXPECT_FALSE(ev.isAccepted()); // passes through
    EXPECT_EQ(spy.count(), 1);
}

TEST(Segmented, WrappingSegmentsGoOnToFurtherRowsAtTheirOwnWidth)
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* seg = new SegmentedControl(&window);
    seg->setSegments({{1, QStringLiteral("Toutes les cartes"), {}, {}, {}},
                      {2, QStringLiteral("VISA \u2022\u2022\u2022\u2022 4242"), {}, QStringLiteral("2"), {}},
                      {3, QStringLiteral("Mastercard \u2022\u2022\u2022\u2022 5454"), {}, QStringLiteral("2"), {}}});
    seg->setWrapping(true);
    column->addWidget(seg);
    // The stretch takes the spare height, leaving the control at the height its own rows need.
    column->addStretch(1);
    // Both hints describe the single-row form even though wrapping is on; heightForWidth(natural)
    // must agree with that height below.
    const int natural = seg->sizeHint().width();
    const int oneRow = seg->sizeHint().height();
    window.show();
    // Each segment's own width, from a control exactly as wide as it asks.
    window.resize(natural + 40, 200);
    // The layout applies the window's new size through the event loop, so the width has to be
    // waited for.
    ASSERT_TRUE(kvtest::runUntil([&] { return seg->width() >= natural; }));
    // Overrides the layout for a moment to get exactly the natural width. The widths read next are
    // the yardstick for the wrapped cases.
    seg->resize(natural, seg->height());
    QList<int> own;
    for (int i = 0; i < 3; ++i)
        own << seg->segmentRect(i).width();
    EXPECT_EQ(seg->heightForWidth(natural), oneRow);

    // One pixel less than natural pushes the last segment down. The second width holds two
    // segments on a row but not three. The third holds the widest one alone, so each gets a row of
    // its own.
    const struct {
        int width;
        int rows;
    } cases[] = {{natural - 1, 2}, {own[1] + own[2] + 20, 2}, {std::max({own[0], own[1], own[2]}) + 6, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        // The layout keeps its margins out of the control's width, so they are added back; the
        // left one counts for both sides.
        window.resize(c.width + 2 * column->contentsMargins().left(), 300);
        ASSERT_TRUE(kvtest::runUntil([&] { return seg->width() == c.width; }));
        // Segments of one row share a top edge, so the number of distinct tops is the number of
        // rows.
        QSet<int> tops;
        for (int i = 0; i < 3; ++i) {
            const QRect r = seg->segmentRect(i);
            tops.insert(r.top());
            // Whole: as wide as with room to spare, and inside the control.
            EXPECT_EQ(r.width(), own[i]) << i;
            EXPECT_LE(r.right(), seg->width()) << i;
            EXPECT_LE(r.bottom(), seg->height()) << i;
            // Comparing with earlier segments covers each pair once: 1 with 0, then 2 with 0 and 2
            // with 1.
            for (int j = 0; j < i; ++j)
                EXPECT_FALSE(r.intersects(seg->segmentRect(j))) << i << " over " << j;
        }
        EXPECT_EQ(tops.size(), c.rows);
        EXPECT_EQ(seg->height(), seg->heightForWidth(c.width));
        EXPECT_GT(seg->height(), oneRow);
        // A click on a wrapped segment picks it.
        QSignalSpy spy(seg, &SegmentedControl::changeRequested);
        QTest::mouseClick(seg, Qt::LeftButton, {}, seg->segmentRect(2).center());
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(lastValue(spy).toInt(), 3);
    }
}

TEST(Flow, RowsEndAtTheRightWhenAlignedRightAndKeepTheirOwnLineGap)
{
    QWidget host;
    // The first number is the gap between items on a row and the last is the gap between rows.
    // They differ so that a mix-up would show in the positions below.
    auto* flow = new FlowLayout(10, &host, 2);
    flow->setAlignment(Qt::AlignRight);
    QList<QWidget*> boxes;
    for (int i = 0; i < 3; ++i) {
        auto* box = new QWidget(&host);
        box->setFixedSize(50, 20);
        flow->addWidget(box);
        boxes << box;
    }
    // Right alignment shifts the first row by 130 - 110 = 20. The lone third box starts at 130 -
    // 50 = 80, and its top is 20 + 2 = 22, which makes the full height 22 + 20 = 42.
    flow->setGeometry(QRect(0, 0, 130, flow->heightForWidth(130)));
    // Two fit on the first row (50 + 10 + 50), the third wraps; each row ends at the right edge.
    EXPECT_EQ(boxes[0]->geometry(), QRect(20, 0, 50, 20));
    EXPECT_EQ(boxes[1]->geometry(), QRect(80, 0, 50, 20));
    EXPECT_EQ(boxes[2]->geometry(), QRect(80, 22, 50, 20));
    EXPECT_EQ(flow->heightForWidth(130), 42);
}

TEST(Flow, TheHeightItKeepsForAWidthFollowsItsItems)
{
    QWidget host;
    // At width 100 two boxes of 80 cannot share a row, so with a row gap of 0 the height is 20
    // times the number of items.
    auto* flow = new FlowLayout(10, &host, 0);
    const auto add = [&] {
        auto* box = new QWidget(&host);
        box->setFixedSize(80, 20);
        flow->addWidget(box);
    };
    add();
    EXPECT_EQ(flow->heightForWidth(100), 20);
    add();
    // The same width is asked again on purpose: a height kept from the first call would still say
    // 20.
    EXPECT_EQ(flow->heightForWidth(100), 40) << "a row that came after the height was asked";
    // takeAt passes the layout item to the caller, who must delete it. The box itself is still a
    // child of host and goes with it.
    delete flow->takeAt(1);
    EXPECT_EQ(flow->heightForWidth(100), 20) << "a row taken out";
}

TEST(Elider, ANewWholeTextIsCutToTheLabelsWidthAndShownWholeInTheTooltip)
{
    QLabel label(QStringLiteral("Court"));
    elideToWidth(&label);
    label.resize(80, 20);
    // Qt holds back the resize event of a hidden widget until it is shown, so the label is shown
    // before its cut text is read.
    label.show();
    const QString longer = QStringLiteral("Import de 25 document(s) en cours d'analyse");
    setElidedText(&label, longer);
    EXPECT_TRUE(label.text().endsWith(QChar(0x2026))) << label.text().toStdString();
    EXPECT_EQ(label.toolTip(), longer);
    // Wider again, the whole text comes back rather than the cut one.
    label.resize(1000, 20);
    // The cut text has lost its end, so the full one must be kept apart from what the label
    // displays.
    EXPECT_EQ(label.text(), longer);
}

// A text of several lines shows on the one line of a cut label, its breaks read as spaces,
// however they are written; cut short, it still holds no break.
TEST(Elider, ATextOfSeveralLinesShowsOnOneLine)
{
    const QString written = QStringLiteral("Voici le relevé de novembre et la suite");
    // The pair \r\n must turn into one space, not two, because the expected text has single
    // spaces.
    const std::vector<QString> breaks = {QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("\r"),
                                         QString(QChar(0x2028)), QString(QChar(0x2029))};
    for (const QString& br : breaks) {
        SCOPED_TRACE(br.toStdString());
        const QString text = QStringLiteral("Voici le relevé") + br + QStringLiteral("de novembre") + br
                             + QStringLiteral("et la suite");
        QLabel kept;
        // Two routes to the same behaviour: a plain QLabel fitted with eliding afterwards, and a
        // label class that has it from construction.
        elideToWidth(&kept);
        ElidedLabel own(text);
        kept.show();
        own.show();
        setElidedText(&kept, text);
        // The cast gives both pointers one type; without it the braced list has no common type to
        // deduce and does not compile.
        for (QLabel* label : {&kept, static_cast<QLabel*>(&own)}) {
            label->resize(1000, 20);
            EXPECT_EQ(label->text(), written);
            label->resize(90, 20);
            EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
            for (const QChar c : label->text())
                EXPECT_FALSE(c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029));
            // The tooltip keeps the original breaks; they are replaced only in the text on the
            // label.
            EXPECT_EQ(label->toolTip(), text);
        }
    }
}

// Over two lines: a short text stays whole on one, a long one breaks at its words, a link
// longer than a line breaks inside itself; whatever is left after the second line ends with an
// ellipsis, and no line is wider than the label.
TEST(Elider, OverTwoLinesEachLineKeepsToTheWidthAndTheLastIsCut)
{
    const struct {
        const char* name;
        QString text;
        int lines;
        bool cut;
    } cases[] = {
        {"short", QStringLiteral("Voici les factures"), 1, false},
        {"words",
         QStringLiteral("Voici les factures de mars, les extraits de compte et les notes de frais du trimestre"), 2,
         true},
        {"link",
         QStringLiteral("https://documents.comptabilite-generale.example.be/dossiers/vandenbroucke/2026/factures"), 2,
         true},
    };
    for (const auto& c : cases) {
        QLabel label(c.text);
        elideToLines(&label, 2);
        label.resize(160, 40);
        label.show();
        // The elider writes its line breaks into the label's text as newlines, so splitting there
        // gives the lines as shown.
        const QStringList lines = label.text().split(QLatin1Char('\n'));
        EXPECT_EQ(lines.size(), c.lines) << c.name << ": " << label.text().toStdString();
        EXPECT_EQ(label.text().endsWith(QChar(0x2026)), c.cut) << c.name << ": " << label.text().toStdString();
        // Measured with the label's own font, so the check holds whichever font the platform
        // supplies.
        for (const QString& line : lines)
            EXPECT_LE(label.fontMetrics().horizontalAdvance(line), label.width())
                << c.name << ": " << line.toStdString();
        // The whole text is expected as tooltip for the short case too, where nothing was cut.
        EXPECT_EQ(label.toolTip(), c.text) << c.name;
    }
}

TEST(Switch, SpaceAndClickReportTheOpposite)
{
    ReducedMotion reduced;
    QWidget window;
    auto* sw = new KvSwitch(&window);
    window.show();
    QSignalSpy spy(sw, &KvSwitch::toggleRequested);
    QTest::keyClick(sw, Qt::Key_Space);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(spy.last().at(0).toBool());
    // The owner has not caught up: the switch still asks for the opposite of what it shows.
    QTest::keyClick(sw, Qt::Key_Space);
    // The request is computed from the shown value, which is still off. Flipping on each request
    // instead would report false here.
    EXPECT_TRUE(spy.last().at(0).toBool());
    EXPECT_FALSE(sw->value());
    sw->setValue(true);
    QTest::mouseClick(sw, Qt::LeftButton);
    EXPECT_FALSE(spy.last().at(0).toBool());
    // Two keys and one click make three, so setValue(true) in between emitted nothing.
    EXPECT_EQ(spy.count(), 3);
}

TEST(Switch, DragOffCancelsAndDisabledIgnoresEverything)
{
    ReducedMotion reduced;
    QWidget window;
    auto* sw = new KvSwitch(&window);
    window.show();
    QSignalSpy spy(sw, &KvSwitch::toggleRequested);
    QTest::mousePress(sw, Qt::LeftButton, {}, sw->rect().center());
    // Read straight after the press with no wait, so the thumb must jump to its pressed width;
    // reduced motion is on for the whole case.
    EXPECT_DOUBLE_EQ(sw->thumbWidth(), 20.0);
    // Names no changed button but keeps the left one in the held set, which makes it a drag and
    // not a hover.
    QMouseEvent move(QEvent::MouseMove, QPointF(200, 200), sw->mapToGlobal(QPointF(200, 200)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(sw, &move);
    // Leaving the switch takes the thumb back from 20 to 16 while the button is still down, before
    // the release decides anything.
    EXPECT_DOUBLE_EQ(sw->thumbWidth(), 16.0);
    QTest::mouseRelease(sw, Qt::LeftButton, {}, QPoint(200, 200));
    EXPECT_EQ(spy.count(), 0);

    sw->setInteractive(false);
    QTest::keyClick(sw, Qt::Key_Space);
    QTest::mouseClick(sw, Qt::LeftButton);
    // The direct call must be refused as well as the key and the click, so the check cannot sit in
    // the event handlers alone.
    sw->toggle();
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(sw->focusPolicy(), Qt::NoFocus);

    SwitchTile tile(QStringLiteral("Journal actif"));
    tile.setInteractive(false);
    QSignalSpy tileSpy(&tile, &SwitchTile::toggleRequested);
    QTest::mouseClick(&tile, Qt::LeftButton);
    EXPECT_EQ(tileSpy.count(), 0);
}

namespace {
// Members are built in declaration order, so page exists by the time field takes it as its parent.
// Neither pointer is deleted by the fixture itself.
struct SelectFixture {
    Navigator nav;
    QWidget* page = new QWidget;
    SelectField* field = new SelectField(page);
    SelectFixture(int count, QVariant value)
    {
        nav.resize(1000, 700);
        QList<SelectItem> items;
        const QStringList names = {QStringLiteral("École primaire"), QStringLiteral("Collège"),
                                   QStringLiteral("Lycée"),          QStringLiteral("Université"),
                                   QStringLiteral("Œuvre"),          QStringLiteral("Atelier"),
                                   QStringLiteral("Bureau"),         QStringLiteral("Dépôt")};
        // An item's value is its position, so a reported 1 means "Collège". Past the eight names
        // the label falls back to the number.
        for (int i = 0; i < count; ++i)
            items.append({i, names.value(i, QString::number(i)), {}});
        field->setItems(items);
        field->setValue(value);
        field->setGeometry(40, 40, 260, 36);
        nav.open(RouteKind::page, page);
        nav.show();
        nav.activateWindow();
        // Lets the show and the activation take effect before a test sends its first input.
        kvtest::drainEvents();
    }
};
} // namespace

TEST(Select, TypeToFilterThenEnterPicks)
{
    ReducedMotion reduced;
    SelectFixture f(8, 1);
    QSignalSpy spy(f.field, &SelectField::changeRequested);
    QTest::mouseClick(f.field, Qt::LeftButton, {}, QPoint(20, 18));
    ASSERT_TRUE(f.field->isOpen());
    SelectPanel* panel = f.field->panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->searchBox(), nullptr); // 8 items reach the threshold of 6
    kvtest::drainEvents();
    QTest::keyClicks(panel->searchBox(), QStringLiteral("ECOL"));
    // Case and accents are ignored, so "ECOL" finds "École primaire" at 0. "Collège" contains
    // "col" but not "ecol" and drops out.
    EXPECT_EQ(panel->model().visible, QList<int>{0});
    QTest::keyClick(panel->searchBox(), Qt::Key_Return);
    ASSERT_TRUE(kvtest::runUntil([&] { return !f.field->isOpen(); }));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(lastValue(spy).toInt(), 0);
}

TEST(Select, EscapeAndThePickedCurrentValueReportNothing)
{
    ReducedMotion reduced;
    SelectFixture f(5, 2);
    QSignalSpy spy(f.field, &SelectField::changeRequested);
    QTest::keyClick(f.field, Qt::Key_Down);
    ASSERT_TRUE(f.field->isOpen());
    SelectPanel* panel = f.field->panel();
    EXPECT_EQ(panel->searchBox(), nullptr); // 5 items: no search box
    // The panel opens with its highlight on the current value, so Return straight away picks that
    // value again.
    EXPECT_EQ(panel->model().highlight, 2);
    QTest::keyClick(panel->list(), Qt::Key_Escape);
    ASSERT_TRUE(kvtest::runUntil([&] { return !f.field->isOpen(); }));
    EXPECT_EQ(spy.count(), 0);

    f.field->open();
    // Fetched anew after each opening; the pointer from a closed panel must not be used again.
    panel = f.field->panel();
    QTest::keyClick(panel->list(), Qt::Key_Return); // the current value again
    ASSERT_TRUE(kvtest::runUntil([&] { return !f.field->isOpen(); }));
    EXPECT_EQ(spy.count(), 0);

    f.field->open();
    panel = f.field->panel();
    // The highlight goes from 2 to 1, a value other than the current one, so this time Return
    // reports it.
    QTest::keyClick(panel->list(), Qt::Key_Up);
    QTest::keyClick(panel->list(), Qt::Key_Return);
    ASSERT_TRUE(kvtest::runUntil([&] { return !f.field->isOpen(); }));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(lastValue(spy).toInt(), 1);
}

TEST(Select, DisabledOrEmptyNeverOpens)
{
    SelectFixture f(3, 0);
    f.field->setInteractive(false);
    QTest::mouseClick(f.field, Qt::LeftButton, {}, QPoint(20, 18));
    EXPECT_FALSE(f.field->isOpen());
    f.field->setInteractive(true);
    // The field is interactive again, so the empty list alone must keep it shut.
    f.field->setItems({});
    QTest::keyClick(f.field, Qt::Key_Space);
    EXPECT_FALSE(f.field->isOpen());
}

namespace {
// Fixes the day the date dialogs take as today for one scope. It must be declared before the
// dialog, so that the dialog is built under the pinned day.
struct TodayPin {
    explicit TodayPin(QDate d) { datedialog::setTodayForTests(d); }
    // An empty optional lifts the pin, so the fixed day does not leak into later tests.
    ~TodayPin() { datedialog::setTodayForTests(std::nullopt); }
};
} // namespace

TEST(RangeDialog, HoverDrawsTheRangeAndPresetsSelect)
{
    ReducedMotion reduced;
    TodayPin pin(QDate(2025, 3, 10));
    DateRangePickerDialog dialog(std::nullopt, DateRangeOptions{});
    dialog.show();
    kvtest::drainEvents();
    ASSERT_EQ(dialog.calendars().size(), 1); // compact: no room was offered for two
    MonthCalendar* cal = dialog.calendars().first();
    QTest::mouseClick(cal, Qt::LeftButton, {}, cal->dayRect(QDate(2025, 3, 12)).center());
    // One day is chosen and the model now waits for the other end, which may lie on either side of
    // the first.
    EXPECT_TRUE(dialog.model().pickingEnd());
    QTest::mouseMove(cal, cal->dayRect(QDate(2025, 3, 5)).center());
    kvtest::drainEvents();
    ASSERT_TRUE(cal->inputs().range.has_value());
    // The hovered 5 March lies before the clicked 12 March, so the drawn range is put in order:
    // from the 5th to the 12th.
    EXPECT_EQ(cal->inputs().range->first, QDate(2025, 3, 5));
    EXPECT_EQ(cal->inputs().range->second, QDate(2025, 3, 12));
    QTest::mouseClick(cal, Qt::LeftButton, {}, cal->dayRect(QDate(2025, 3, 5)).center());
    EXPECT_EQ(dialog.model().range(), (DateRange{QDate(2025, 3, 5), QDate(2025, 3, 12)}));
    EXPECT_EQ(dialog.fromField()->text(), QStringLiteral("05/03/2025"));

    // "Previous quarter" in the first quarter: October to December of the year before.
    ShortcutPill* previousQuarter = dialog.presetPills().at(5);
    QTest::mouseClick(previousQuarter, Qt::LeftButton);
    EXPECT_EQ(dialog.model().range(), (DateRange{QDate(2024, 10, 1), QDate(2024, 12, 31)}));
    EXPECT_TRUE(previousQuarter->selected());
    // The calendar jumps to the month in which the preset begins, away from the March shown until
    // then.
    EXPECT_EQ(dialog.model().month, QDate(2024, 10, 1));

    std::optional<DateRangeSelection> result;
    // Tells a dialog that finished with an empty result from one that did not finish, since result
    // is empty in both cases.
    bool finished = false;
    QObject::connect(&dialog, &DateRangePickerDialog::finished, [&](std::optional<DateRangeSelection> s) {
        finished = true;
        result = s;
    });
    QTest::mouseClick(dialog.applyButton(), Qt::LeftButton);
    ASSERT_TRUE(finished);
    // Both the selection and the range inside it are optional, and the lines below dereference
    // them.
    ASSERT_TRUE(result && result->range);
    EXPECT_EQ(result->range->start, QDate(2024, 10, 1));
    EXPECT_FALSE(result->cleared);
}

TEST(RangeDialog, WideLayoutAndFailingBucketLoader)
{
    TodayPin pin(QDate(2025, 3, 10));
    DateRangeOptions options;
    options.windowWidth = 1000;
    options.availableWidth = 1000 - 48;
    options.loadBuckets = []() -> QCoro::Task<QList<PeriodBucket>> {
        throw std::runtime_error("offline");
        // Not reached, but its presence makes the lambda a coroutine. The exception then travels
        // inside the task and surfaces when that is awaited, instead of escaping from the call.
        co_return QList<PeriodBucket>{};
    };
    DateRangePickerDialog dialog(std::nullopt, options);
    EXPECT_EQ(dialog.calendars().size(), 2);
    // Loading has to end on failure too; a dialog that waited for a list would stay in the loading
    // state.
    ASSERT_TRUE(kvtest::runUntil([&] { return !dialog.loadingBuckets(); }));
    EXPECT_TRUE(dialog.bucketPills().isEmpty());
    // With 880 for the window and 832 available the dialog stays compact; 1000 and 952 give it two
    // calendars.
    EXPECT_FALSE(DateRangePickerDialog::wideFor(880, 880 - 48));
    EXPECT_TRUE(DateRangePickerDialog::wideFor(1000, 952));
}

TEST(RangeDialog, ALoaderOfAnyLengthOffersItsFirstPeriods)
{
    TodayPin pin(QDate(2025, 3, 10));
    DateRangeOptions options;
    options.loadBuckets = []() -> QCoro::Task<QList<PeriodBucket>> {
        QList<PeriodBucket> many;
        // Yields 5000 whole-year periods, counting down from 2025, far more than the dialog has
        // pills for.
        for (std::int64_t year = 2025; year > 2025 - 5000; --year)
            many.append(PeriodBucket{.year = year, .quarter = std::nullopt, .count = 1});
        co_return many;
    };
    DateRangePickerDialog dialog(std::nullopt, options);
    ASSERT_TRUE(kvtest::runUntil([&] { return !dialog.loadingBuckets(); }));
    EXPECT_EQ(dialog.bucketPills().size(), DateRangePickerDialog::kMaxBucketPills);
}

TEST(RangeButton, LabelsAndClear)
{
    DateRangeButton button;
    EXPECT_FALSE(button.label().isEmpty());
    button.setRange(DateRange{QDate(2025, 3, 1), QDate(2025, 3, 31)});
    button.setClearable(true);
    button.resize(button.sizeHint());
    button.show();
    QSignalSpy spy(&button, &DateRangeButton::changeRequested);
    ASSERT_FALSE(button.clearButtonRect().isEmpty());
    QTest::mouseClick(&button, Qt::LeftButton, {}, button.clearButtonRect().center());
    ASSERT_EQ(spy.count(), 1);
    // A clear is reported as a present argument that holds an empty optional, so the owner can
    // tell it from a new range.
    EXPECT_FALSE(spy.last().at(0).value<std::optional<DateRange>>().has_value());
    button.setClearable(false);
    EXPECT_TRUE(button.clearButtonRect().isEmpty());
}

TEST(MonthCalendarSlide, AChangedMonthSlidesInFromItsSideUnlessMotionIsReduced)
{
    // Motion on, whatever a case before this one left in the palette.
    const ReducedMotion motion(false);
    MonthCalendar cal;
    MonthCalendar::Inputs in;
    in.month = QDate(2025, 3, 1);
    in.today = QDate(2025, 3, 10);
    cal.setInputs(in);
    cal.resize(cal.sizeHint());
    cal.show();
    kvtest::drainEvents();
    EXPECT_FALSE(cal.isSliding()) << "the first month just shows";

    in.month = QDate(2025, 4, 1);
    cal.setInputs(in);
    EXPECT_TRUE(cal.isSliding());
    EXPECT_EQ(cal.slideDirection(), 1);
    EXPECT_FALSE(cal.grab().isNull()) << "painting mid-slide";
    ASSERT_TRUE(kvtest::runUntil([&] { return !cal.isSliding(); }));
    // The direction goes back to 0 once the slide has ended.
    EXPECT_EQ(cal.slideDirection(), 0);

    in.month = QDate(2024, 12, 1);
    cal.setInputs(in);
    // December 2024 comes before April 2025, so the slide runs backwards. Comparing month numbers
    // alone, 12 against 4, would give the wrong side.
    EXPECT_EQ(cal.slideDirection(), -1);
    ASSERT_TRUE(kvtest::runUntil([&] { return !cal.isSliding(); }));

    // The same month again (a hover, a new range) is no change.
    in.hover = QDate(2024, 12, 4);
    cal.setInputs(in);
    EXPECT_FALSE(cal.isSliding());

    // Nested inside the guard above. It is destroyed first and restores motion, then the outer one
    // restores what the test found.
    ReducedMotion reduced;
    in.month = QDate(2025, 1, 1);
    cal.setInputs(in);
    EXPECT_FALSE(cal.isSliding());
}
