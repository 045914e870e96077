// The firm agenda at 500 and at 5,000 events over six weeks: the load (parse the answer, read
// the items, sort them), the month grid's first offscreen paint from the answer's text and,
// apart, from items already read, and the layout of a busy week's time grid; beside them the
// bare JSON parse of the same text. After
// the runs it prints the ratios 5,000 / 500 (ten times the events: at most 13) and the month's
// first paint / parse only (at most 3).
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include "support/offscreen_main.h"

#include <cstdio>
#include <map>
#include <string>

#include "features/agenda/logic/agenda_geometry.h"
#include "features/agenda/ui/agenda_actions.h"
#include "features/agenda/ui/month_grid_view.h"
#include "theme/theme.h"
#include "util/app_preferences.h"
#include "util/json_text.h"

using namespace kv;
using namespace kv::agenda;
using namespace Qt::StringLiterals;

namespace {

// Times the agenda's steps over made-up answers and compares the small size with the large one.
// makeAnswer writes the text, answerOf keeps one copy per size, and the benchmarks fetch theirs
// before their loops, so making it is not timed. The month benchmarks draw a fresh MonthGridView
// into an image, with NoActions standing in for the feature's actions. main hands over to
// runOffscreenBenchmarks and reads the times back by benchmark name and size, so the strings there
// must match the registered functions and their Arg values.
const QString kZone = u"Europe/Brussels"_s;
// A fixed moment instead of the clock keeps runs on different days comparable; it lies within the
// events' range, which ends on 13 April.
const WallTime kNow{QDate(2025, 3, 11), 600};

// Events the way the service writes them, spread over the six weeks from 3 March 2025.
std::string makeAnswer(int n)
{
    nlohmann::ordered_json events = nlohmann::ordered_json::array();
    const char* kinds[] = {"meeting", "call", "task", "reminder", "other"};
    for (int i = 0; i < n; ++i) {
        // Deals the events out one day at a time: 500 events put 11 or 12 on a day, 5,000 put 119
        // or 120.
        const QDate day = QDate(2025, 3, 3).addDays(i % 42);
        // Each full round of 42 days moves one hour on, from 7 to 18 and back to 7. Events 504
        // apart share day, hour and quarter (i = 0 and i = 504 both start on 3 March at 07:00), so
        // at 5,000 about ten events coincide in each hour used, which gives the layout real
        // overlaps to place.
        const int hour = 7 + (i / 42) % 12;
        char starts[32];
        char ends[32];
        std::snprintf(starts, sizeof starts, "%04d-%02d-%02dT%02d:%02d:00.000Z", day.year(), day.month(), day.day(),
                      hour, (i % 4) * 15);
        // The latest start hour is 18, so an end is at most in hour 19 and no event runs past
        // midnight.
        std::snprintf(ends, sizeof ends, "%04d-%02d-%02dT%02d:%02d:00.000Z", day.year(), day.month(), day.day(),
                      hour + 1, (i % 4) * 15);
        // One event in 17 is marked all day, 30 of the 500; these keep their start and end times,
        // and BM_BusyWeekLayout filters them out.
        events.push_back({{"id", i + 1},
                          {"title", "Rendez-vous " + std::to_string(i + 1)},
                          {"kind", kinds[i % 5]},
                          {"starts_at", starts},
                          {"ends_at", ends},
                          {"all_day", i % 17 == 0},
                          {"company", {{"id", i % 30}, {"token", "d" + std::to_string(i % 30)}, {"name", "Dossier"}}},
                          {"assigned_to", {{"id", 1 + i % 3}, {"name", "Membre"}}},
                          {"attendees", nlohmann::ordered_json::array()}});
    }
    return nlohmann::ordered_json{{"events", events}, {"members", nlohmann::ordered_json::array()}}.dump();
}

// The reference stays good while other sizes are added, since a std::map does not move its
// elements.
const std::string& answerOf(int n)
{
    static std::map<int, std::string> answers;
    auto it = answers.find(n);
    // Looked up first because emplace would evaluate makeAnswer even for a size already held.
    if (it == answers.end())
        it = answers.emplace(n, makeAnswer(n)).first;
    return it->second;
}

// The grid's constructor asks for an actions object; painting alone needs nothing done, so each
// override is empty.
class NoActions : public AgendaActions {
public:
    void openItem(const AgendaItem&) override {}
    void itemMenu(const AgendaItem&, QPoint) override {}
    void toggleDone(const AgendaItem&) override {}
    void createAt(const WallTime&, std::optional<std::int64_t>) override {}
    void slotMenu(const WallTime&, QPoint) override {}
    void showDay(QDate) override {}
    void selectDay(QDate) override {}
};

// The yardstick main divides the month's first paint by. Freeing the parsed tree is timed too, as
// it dies inside the loop.
void BM_ParseOnly(benchmark::State& state)
{
    const std::string& text = answerOf(int(state.range(0)));
    for (auto _ : state) {
        const Json json = parseJson(text);
        benchmark::DoNotOptimize(json.size());
    }
}

// Parses again on each pass, so the gap to BM_ParseOnly is what reading and sorting the items
// cost.
void BM_LoadAndSort(benchmark::State& state)
{
    const std::string& text = answerOf(int(state.range(0)));
    for (auto _ : state) {
        const LoadedAgenda loaded = readCalendar(parseJson(text), kZone, kNow);
        benchmark::DoNotOptimize(loaded.items.size());
    }
}

// View, state and items are all made inside the loop, so no pass profits from something an earlier
// one left in the view.
void BM_MonthFirstPaint(benchmark::State& state)
{
    const std::string& text = answerOf(int(state.range(0)));
    NoActions actions;
    QImage canvas(1200, 800, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        LoadedAgenda loaded = readCalendar(parseJson(text), kZone, kNow);
        MonthGridView view(actions);
        view.resize(canvas.size());
        AgendaState s = AgendaState::startingOn(QDate(2025, 3, 11), AgendaView::month);
        // The items are moved, which is possible because this pass loaded its own.
        view.setContent({s, std::move(loaded.items), QDate(2025, 3, 11), false});
        // render draws a widget that was never shown, so no window is needed.
        view.render(&canvas);
        benchmark::DoNotOptimize(canvas.bits());
    }
}

// Items are loaded once and stay const, so each pass gives the same ones to a new view. main
// prints no ratio for this benchmark.
void BM_MonthPaintOnly(benchmark::State& state)
{
    const LoadedAgenda loaded = readCalendar(parseJson(answerOf(int(state.range(0)))), kZone, kNow);
    NoActions actions;
    QImage canvas(1200, 800, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        MonthGridView view(actions);
        view.resize(canvas.size());
        AgendaState s = AgendaState::startingOn(QDate(2025, 3, 11), AgendaView::month);
        view.setContent({s, loaded.items, QDate(2025, 3, 11), false});
        view.render(&canvas);
        benchmark::DoNotOptimize(canvas.bits());
    }
}

void BM_BusyWeekLayout(benchmark::State& state)
{
    const LoadedAgenda loaded = readCalendar(parseJson(answerOf(int(state.range(0)))), kZone, kNow);
    const AgendaState s = AgendaState::startingOn(QDate(2025, 3, 11), AgendaView::week);
    for (auto _ : state) {
        std::size_t blocks = 0;
        for (int d = 0; d < 7; ++d) {
            // Monday 10 March, the start of the week that holds the 11th chosen above.
            const QDate day = QDate(2025, 3, 10).addDays(d);
            std::vector<AgendaItem> timed;
            // Picking the day's items and dropping the all-day ones is part of the measured time,
            // along with layoutDay.
            for (AgendaItem& item : s.itemsOn(loaded.items, day))
                if (!item.allDay())
                    timed.push_back(std::move(item));
            blocks += layoutDay(day, timed).size();
        }
        benchmark::DoNotOptimize(blocks);
    }
}

// The sizes 500 and 5,000 are the ones main asks the reporter for; changing them here means
// changing them there.
BENCHMARK(BM_ParseOnly)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_LoadAndSort)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_MonthFirstPaint)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_MonthPaintOnly)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_BusyWeekLayout)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    return kvbench::runOffscreenBenchmarks(argc, argv, [](const kvbench::RunTimesReporter& reporter) {
        for (const char* name : {"BM_LoadAndSort", "BM_MonthFirstPaint", "BM_BusyWeekLayout", "BM_ParseOnly"}) {
            const double small = reporter.time(name, 500);
            const double large = reporter.time(name, 5000);
            // A ratio is printed only when both times are above zero, so the division always has a
            // usable divisor. The limits are printed for the reader and do not affect the result
            // of the run.
            if (small > 0 && large > 0)
                std::printf("%s: 5000 / 500 = %.2f (at most 13)\n", name, large / small);
        }
        for (const int n : {500, 5000}) {
            const double parse = reporter.time("BM_ParseOnly", n);
            const double paint = reporter.time("BM_MonthFirstPaint", n);
            if (parse > 0 && paint > 0)
                std::printf("month first paint / parse only at %d events = %.2f (at most 3)\n", n, paint / parse);
        }
    });
}
