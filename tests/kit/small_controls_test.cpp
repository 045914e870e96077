// The kit's small controls: the column rule of key-figure rows, the error panel, the layout
// toggle, the primary button, the entrance animation under reduced motion. With KV_SHOT_DIR set it
// also writes a sheet of them in a light and a dark theme.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>

#include "kit/controls/buttons.h"
#include "kit/controls/motion.h"
#include "kit/controls/small_controls.h"
#include "l10n/strings.h"
#include "support/screen_theme.h"
#include "support/wait.h"
#include "theme/palette.h"
#include "theme/palette_role.h"
#include "theme/theme.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

class SmallControlsTest : public ::testing::Test {
protected:
    void SetUp() override { before = ThemeHub::instance().palette(); }
    void TearDown() override { ThemeHub::instance().setPalette(before); }
    void setReduced(bool reduced)
    {
        Palette p = ThemeHub::instance().palette();
        p.reduceMotion = reduced;
        ThemeHub::instance().setPalette(p);
    }
    Palette before;
};

TEST(KpiRowColumns, Table)
{
    struct C {
        int count;
        std::optional<int> max;
        int minWidth;
        bool phone;
        int spacing;
        double width;
        int want;
    } cases[] = {
        {3, std::nullopt, 240, false, 12, 1000, 3}, // fits 4, capped by the cards
        {3, std::nullopt, 240, false, 12, 500, 2},
        {3, 1, 240, false, 12, 1000, 1},
        {0, std::nullopt, 240, false, 12, 1000, 1},
        {4, std::nullopt, 200, true, 8, 420, 2},
        {4, std::nullopt, 200, true, 8, 380, 1},
        {4, std::nullopt, 200, true, 8, 400, 2},  // the phone threshold is inclusive
        {1, std::nullopt, 200, true, 8, 420, 1},  // never more columns than cards
        {5, std::nullopt, 200, false, 8, 100, 1}, // too narrow for one still gives one
        {5, std::nullopt, 200, false, 8, 616, 3}, // exactly three cards and two gaps
        {5, std::nullopt, 200, false, 8, 615, 2},
        {6, 0, 200, false, 8, 2000, 1}, // a maximum below one still gives one
    };
    for (const auto& c : cases)
        EXPECT_EQ(KpiRow::columnsFor(c.count, c.max, c.minWidth, c.phone, c.spacing, c.width), c.want)
            << c.count << " cards, width " << c.width << (c.phone ? " phone" : "");
}

TEST(KpiRowCells, ShortLastRowKeepsTheWidthOfFullRows)
{
    const auto cells = KpiRow::cellsFor(5, 3, 8, 916);
    ASSERT_EQ(cells.size(), 5);
    EXPECT_EQ(cells[2].row, 0);
    EXPECT_EQ(cells[3].row, 1);
    EXPECT_EQ(cells[4].row, 1);
    for (const auto& c : cells)
        EXPECT_EQ(c.width, 300);
    EXPECT_EQ(cells[3].x, cells[0].x);
    EXPECT_EQ(cells[4].x, cells[1].x);
    EXPECT_EQ(cells[1].x, 308);
    EXPECT_EQ(cells[2].x + cells[2].width, 916);
}

// A row is as tall as the tallest card's own bounds: a card of a fixed height whose hint asks
// less, alone on its row or beside a taller one, is never cut at the row's foot.
TEST(KpiRowCells, ARowHoldsEachCardAtItsOwnHeight)
{
    struct Case {
        int width;
        int rows;
    };
    for (const Case& c : {Case{1000, 1}, Case{420, 2}, Case{200, 3}}) {
        SCOPED_TRACE(c.width);
        QList<QWidget*> cards;
        for (const int fixed : {70, 90, 70}) {
            // As the key-figure cards are: a label in a layout, the height fixed above its hint.
            auto* card = new QWidget;
            (new QVBoxLayout(card))->addWidget(new QLabel(u"Quantité totale"_s));
            card->setFixedHeight(fixed);
            cards << card;
        }
        KpiRow row(cards, 200, 8);
        row.resize(c.width, row.heightForWidth(c.width));
        const int expected = c.rows == 1 ? 90 : c.rows == 2 ? 90 + 8 + 70 : 70 + 8 + 90 + 8 + 70;
        EXPECT_EQ(row.heightForWidth(c.width), expected);
        for (QWidget* card : cards)
            EXPECT_LE(card->geometry().bottom(), row.rect().bottom()) << card->height();
    }
}

TEST_F(SmallControlsTest, ErrorMessageRetryOnlyWithAnAction)
{
    ErrorMessage plain(u"Le service ne répond pas"_s);
    EXPECT_EQ(plain.retryButton(), nullptr);
    EXPECT_EQ(plain.message(), u"Le service ne répond pas"_s);
    int retried = 0;
    ErrorMessage withRetry(u"<b>x</b>"_s, [&] { ++retried; });
    ASSERT_NE(withRetry.retryButton(), nullptr);
    EXPECT_FALSE(withRetry.retryButton()->text().isEmpty());
    withRetry.retryButton()->click();
    EXPECT_EQ(retried, 1);
}

TEST_F(SmallControlsTest, LayoutToggleReportsOnlyTheOtherLayout)
{
    QList<ListLayout> got;
    LayoutToggle toggle(ListLayout::grid, [&](ListLayout l) { got.append(l); });
    toggle.segment(ListLayout::grid)->click();
    EXPECT_TRUE(got.isEmpty());
    EXPECT_TRUE(toggle.segment(ListLayout::grid)->isChecked());
    toggle.segment(ListLayout::list)->click();
    EXPECT_EQ(got, QList<ListLayout>{ListLayout::list});
    // The owner decides: until it sets the layout, grid stays selected.
    EXPECT_FALSE(toggle.segment(ListLayout::list)->isChecked());
    // Its name says what the toggle is and which layout, joined by the language's own colon.
    EXPECT_EQ(toggle.segment(ListLayout::list)->accessibleName(),
              Strings::of(u"common.labelled"_s, {{u"label"_s, Strings::of(u"disc.view_toggle"_s)},
                                                 {u"value"_s, toggle.segment(ListLayout::list)->toolTip()}}));
}

TEST_F(SmallControlsTest, ReducedMotionCompletesAtOnce)
{
    setReduced(true);
    LayoutToggle toggle(ListLayout::grid);
    toggle.setCurrent(ListLayout::list);
    EXPECT_EQ(toggle.segment(ListLayout::list)->fill(), 1.0);
    EXPECT_EQ(toggle.segment(ListLayout::grid)->fill(), 0.0);

    FadeSlideIn fade(new QLabel(u"card"_s), 80);
    EXPECT_EQ(fade.durationMs(), 0);
    fade.resize(200, 60);
    fade.show();
    EXPECT_EQ(fade.value(), 1.0);
    EXPECT_EQ(fade.child()->y(), 0);

    setReduced(false);
    FadeSlideIn moving(new QLabel(u"card"_s), 80);
    EXPECT_EQ(moving.durationMs(), 240);
    moving.resize(200, 60);
    moving.show();
    EXPECT_LT(moving.value(), 1.0);
    EXPECT_EQ(moving.child()->y(), 8);
    EXPECT_TRUE(kvtest::runUntil([&] { return moving.value() == 1.0; }));
    EXPECT_EQ(moving.child()->y(), 0);
}

TEST_F(SmallControlsTest, PrimaryButtonWithoutActionIsDisabled)
{
    PrimaryButton none(u"Enregistrer"_s);
    EXPECT_FALSE(none.isEnabled());
    int pressed = 0;
    PrimaryButton button(
        u"Enregistrer"_s, [&] { ++pressed; }, refreshIcon(Qt::white));
    EXPECT_TRUE(button.isEnabled());
    EXPECT_EQ(button.iconSize(), QSize(16, 16));
    button.click();
    EXPECT_EQ(pressed, 1);
}

// Pictures for a look by eye; not an assertion of pixels.
// The colour most of a badge's painted pixels have (its pill), drawn on nothing.
QRgb dominantColour(StatusBadge& badge)
{
    badge.resize(badge.sizeHint());
    QImage image(badge.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    badge.render(&image, {}, {}, QWidget::DrawChildren);
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QRgb px = image.pixel(x, y); qAlpha(px) > 0)
                ++counts[px];
    QRgb best = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most)
            best = it.key(), most = it.value();
    return best;
}

void usePalette(const QString& theme)
{
    Palette pal = ThemeHub::instance().palette();
    pal.roles = ThemeSpec::byId(theme);
    ThemeHub::instance().setPalette(pal);
}

// A badge in a palette role made while one theme shows paints in the next theme chosen; one
// made from the colour the role had then keeps the former theme's colour.
TEST_F(SmallControlsTest, BadgeInARoleFollowsTheThemeChosenWhileItShows)
{
    for (const PaletteRole role :
         {PaletteRole::inkMuted, PaletteRole::accent, PaletteRole::success, PaletteRole::warning, PaletteRole::error}) {
        SCOPED_TRACE(int(role));
        usePalette(u"papier"_s);
        const QColor former = roleColour(Palette::current(), role);
        StatusBadge followed(u"BROUILLON"_s, role);
        StatusBadge kept(u"BROUILLON"_s, former);
        usePalette(u"encre"_s);
        const QColor now = roleColour(Palette::current(), role);
        ASSERT_NE(former, now) << "the two themes must differ in this role";
        StatusBadge fresh(u"BROUILLON"_s, now);
        EXPECT_EQ(followed.colour(), now);
        EXPECT_EQ(dominantColour(followed), dominantColour(fresh));
        EXPECT_NE(dominantColour(kept), dominantColour(fresh));
    }
}

TEST_F(SmallControlsTest, Pictures)
{
    const QString dir = shotDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    QDir().mkpath(dir);
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        Palette pal;
        pal.roles = ThemeSpec::byId(theme);
        ThemeHub::instance().setPalette(pal);
        QWidget host;
        paintAsScreen(host, pal);
        auto* layout = new QVBoxLayout(&host);
        auto* top = new QHBoxLayout;
        top->addWidget(new LayoutToggle(ListLayout::grid));
        top->addWidget(new LayoutToggle(ListLayout::list));
        top->addWidget(new PrimaryButton(
            u"Nouveau dossier"_s, [] {}, refreshIcon(pal.onAccent(), 16)));
        top->addWidget(new StatusBadge(u"DÉMO"_s, pal.accent()));
        top->addWidget(new StatusBadge(u"1 234,56"_s, pal.success(), {}, true));
        top->addStretch(1);
        layout->addLayout(top);
        layout->addWidget(new ErrorMessage(u"Le service ne répond pas."_s, [] {}));
        host.resize(760, 480);
        host.show();
        kvtest::drainEvents();
        EXPECT_TRUE(kvtest::savePicture(host.grab(), dir + u"/small-"_s + theme + u".png"_s));
    }
}

} // namespace
