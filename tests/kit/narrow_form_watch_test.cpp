// The watch that tells a view when it crosses from its wide form to its narrow one, and the
// sideways scroller built on it: a view hears of a crossing once, never of a resize that stays
// on one side, and a view that waits for its show hears nothing of what happens before it.
#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "kit/controls/narrow_form_watch.h"
#include "kit/controls/phone_horizontal_scroll.h"
#include "support/wait.h"
#include "theme/metrics.h"

using namespace kv;

namespace {

// r: resize to the width; g: grab the picture (a hidden view is laid out for it); s: show.
struct Step {
    char what;
    int width = 0;
};

struct WatchCase {
    const char* name;
    NarrowFormWatch::Options options;
    int createdAt;        // the view's width when the watch is made, hidden
    std::vector<Step> steps;
    bool narrowAtStart;
    std::vector<bool> told;
};

class NarrowFormWatchCases : public ::testing::TestWithParam<WatchCase> {};

TEST_P(NarrowFormWatchCases, TellsEachCrossingOnce)
{
    const WatchCase& c = GetParam();
    auto view = std::make_unique<QWidget>();
    view->resize(c.createdAt, 300);
    std::vector<bool> told;
    auto* watch = new NarrowFormWatch(
        view.get(), &Responsive::isPhone, [&told](bool narrow) { told.push_back(narrow); }, c.options);
    EXPECT_EQ(watch->narrow(), c.narrowAtStart);
    for (const Step& step : c.steps) {
        if (step.what == 'r')
            view->resize(step.width, 300);
        else if (step.what == 'g')
            (void)view->grab();
        else if (step.what == 's')
            view->show();
        kvtest::drainEvents();
    }
    EXPECT_EQ(told, c.told);
    EXPECT_EQ(watch->narrow(), told.empty() ? c.narrowAtStart : told.back());
}

INSTANTIATE_TEST_SUITE_P(
    Forms, NarrowFormWatchCases,
    ::testing::Values(
        WatchCase{"asked_when_made", {}, 600, {}, true, {}},
        WatchCase{"crossings_only",
                  {},
                  1000,
                  {{'s'}, {'r', 800}, {'r', 719}, {'r', 650}, {'r', 720}, {'r', 900}},
                  false,
                  {true, false}},
        WatchCase{"a_given_start_is_corrected_by_the_show", {.start = false}, 600, {{'s'}}, false, {true}},
        WatchCase{"hidden_layouts_count", {.start = false}, 600, {{'g'}}, false, {true}},
        WatchCase{"hidden_layouts_wait_for_the_show", {.start = false, .whileHidden = false}, 600, {{'g'}}, false, {}},
        WatchCase{"shown_after_waiting",
                  {.start = false, .whileHidden = false},
                  600,
                  {{'g'}, {'s'}, {'r', 1000}},
                  false,
                  {true, false}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ScrollCase {
    const char* name;
    int windowWidth;
    int minWidth;
    std::optional<int> thenWidth; // the window resized afterwards
    bool scrolls;
};

class PhoneHorizontalScrollCases : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(PhoneHorizontalScrollCases, ScrollsOnlyWhenCompactAndNarrowerThanItsContent)
{
    const ScrollCase& c = GetParam();
    auto window = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window.get());
    column->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    auto* scroll = new PhoneHorizontalScroll(c.minWidth, content);
    column->addWidget(scroll);
    window->resize(c.windowWidth, 500);
    window->show();
    kvtest::drainEvents();
    if (c.thenWidth) {
        window->resize(*c.thenWidth, 500);
        kvtest::drainEvents();
    }
    EXPECT_EQ(scroll->scrolls(), c.scrolls);
    QScrollBar* bar = scroll->scroller()->horizontalScrollBar();
    EXPECT_EQ(bar->isVisible(), c.scrolls);
    const int room = scroll->scroller()->viewport()->width();
    if (c.scrolls) {
        EXPECT_EQ(content->width(), c.minWidth);
        EXPECT_EQ(bar->maximum(), c.minWidth - room);
    } else {
        // Unchanged: the content takes the room it is given, whatever its minimum.
        EXPECT_EQ(content->width(), room);
        EXPECT_EQ(room, window->width());
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, PhoneHorizontalScrollCases,
                         ::testing::Values(ScrollCase{"phone_narrower_than_content", 650, 860, {}, true},
                                           ScrollCase{"phone_wide_enough", 650, 400, {}, false},
                                           ScrollCase{"desktop_narrower_than_content", 1024, 1200, {}, false},
                                           ScrollCase{"desktop_to_phone", 1024, 860, 650, true},
                                           ScrollCase{"phone_to_desktop", 650, 860, 1024, false},
                                           ScrollCase{"no_minimum", 390, 0, {}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
