// A dossier's WinAuditor page with 2,000 and 20,000 document rows: the time from the service's
// answer to the first painted frame, one keystroke in the search field, and ticking every
// visible row with the header's box. Printed after the runs: each ratio 20,000 / 2,000 (ten
// times the rows: at most 11 for linear growth; the rows are one model under one view, so the
// paint itself should not grow at all).
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QBoxLayout>
#include <QLineEdit>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "features/connector/ui/winauditor_page.h"
#include "kit/navigation/navigator.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "support/offscreen_main.h"
#include "support/screen_bench.h"
#include "util/preferences.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

// Builds the answer by index arithmetic alone, so the same row count gives the same data on each
// run. Parties repeat every 4 rows and categories every 5, so a pair of them recurs after 20 rows.
Json answerWith(int rows)
{
    static const char* const kParties[] = {"Proximus SA", "Brico Dépôt Wavre", "Boulangerie Dumont", "Garage Peeters"};
    static const char* const kCategories[] = {"pending", "sent", "imported", "linked", "error"};
    Json items = Json::array();
    for (int i = 0; i < rows; ++i)
        items.push_back({{"key", "doc-" + std::to_string(i)},
                         {"rq_id", i + 1},
                         {"id", i + 1},
                         {"category", kCategories[i % 5]},
                         {"number", "VF-2024-" + std::to_string(10000 + i)},
                         {"date", i % 2 ? "2024-03-04" : "2023-11-20"},
                         {"direction", i % 3 ? "sale" : "purchase"},
                         {"party", kParties[i % 4]},
                         {"amount", 121.0 + i},
                         {"can_send", i % 5 == 0}});
    // Rows with i % 5 == 0 are the pending ones and also those with can_send, so the count is
    // exact only for multiples of 5: 2000 rows give 400.
    return {{"connection", {{"connected", true}, {"send_enabled", true}}},
            {"counts", {{"pending", rows / 5}}},
            {"items", items},
            {"years", Json::array({2024, 2023})}};
}

// Declaration order matters: device is built from secrets and prefs, and api, declared last, is
// destroyed before the three objects it was given.
struct Env {
    Preferences prefs;
    kvbench::NoSecrets secrets;
    DeviceIdentity device{secrets, prefs};
    std::unique_ptr<ApiClient> api;

    Env()
    {
        api = std::make_unique<ApiClient>(ApiClient::dioFor(u"http://127.0.0.1:1"_s), prefs, secrets, device);
        kvbench::useQuietLightTheme(prefs);
    }
};

// Built on the first call, which comes from a PageWindow inside a benchmark, and then shared by
// the later windows until the program exits.
Env& env()
{
    static Env e;
    return e;
}

// Loops until a pass handles no event. It does not wait for timers that are not yet due, and it
// would not return if handling events kept posting new ones.
void settle()
{
    while (QCoreApplication::eventDispatcher()->processEvents(QEventLoop::AllEvents)) {
    }
}

struct PageWindow {
    std::unique_ptr<QWidget> window;
    WinauditorPage* page = nullptr;

    PageWindow()
    {
        window = std::make_unique<QWidget>();
        window->resize(1300, 900);
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        auto* nav = new Navigator(window.get());
        column->addWidget(nav);
        page = new WinauditorPage(*env().api, DossierToken{u"bench"_s}, nullptr, {});
        nav->open(RouteKind::page, page);
        nav->finishAnimations();
        window->show();
        // Handles what showing the window has queued, so that work is not left for the caller's
        // timed part.
        settle();
    }
};

void BM_AnswerToFirstFrame(benchmark::State& state)
{
    // Made once outside the loop, so building the JSON is not measured.
    const Json answer = answerWith(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        PageWindow shown;
        state.ResumeTiming();
        shown.page->documents()->set(answer);
        // grab() renders at once, without waiting for the event loop, so the frame falls inside
        // the timed part.
        QImage frame = shown.window->grab().toImage();
        benchmark::DoNotOptimize(frame);
        state.PauseTiming();
        // Torn down by hand while the clock is stopped; left to the destructor, it would happen
        // after ResumeTiming and be counted.
        shown.window.reset();
        settle();
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(state.range(0)) + " rows");
}

void BM_SearchKeystroke(benchmark::State& state)
{
    PageWindow shown;
    shown.page->documents()->set(answerWith(int(state.range(0))));
    (void)shown.window->grab();
    settle();
    auto* search = shown.page->findChild<QLineEdit*>(u"documentSearch"_s);
    int n = 0;
    for (auto _ : state) {
        // The text differs from the previous one in each pass, since setting an equal text would
        // signal no change. Both are beginnings of the same word, found in every fourth party.
        search->setText(++n % 2 ? u"dumont"_s : u"dumon"_s);
        QImage frame = shown.window->grab().toImage();
        benchmark::DoNotOptimize(frame);
    }
    state.SetLabel(std::to_string(state.range(0)) + " rows");
}

void BM_SelectAllVisible(benchmark::State& state)
{
    PageWindow shown;
    shown.page->documents()->set(answerWith(int(state.range(0))));
    (void)shown.window->grab();
    settle();
    // The page outlives the passes, so each toggle starts from the ticks the previous one left.
    for (auto _ : state) {
        shown.page->toggleAllVisible();
        QImage frame = shown.window->grab().toImage();
        benchmark::DoNotOptimize(frame);
    }
    state.SetLabel(std::to_string(state.range(0)) + " rows");
}

// The names and row counts here must match those main asks the reporter for.
BENCHMARK(BM_AnswerToFirstFrame)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SearchKeystroke)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SelectAllVisible)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    return kvbench::runOffscreenBenchmarks(argc, argv, [](const kvbench::RunTimesReporter& reporter) {
        for (const char* name : {"BM_AnswerToFirstFrame", "BM_SearchKeystroke", "BM_SelectAllVisible"}) {
            const double small = reporter.time(name, 2000);
            // Guards the division and skips the line without a positive time. For example, 3 ms
            // and 24 ms print 8.00.
            if (small > 0)
                std::printf("%s: 20000 / 2000 rows = %.2f (at most 11)\n", name, reporter.time(name, 20000) / small);
        }
    });
}
