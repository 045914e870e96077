// The WinAuditor overview of an integration's panel with 100 and with 1,000 recent links: the
// time from the service's answer to the first painted frame, and the repaint of one progress
// tick over it. Printed after the runs: the ratio 1,000 / 100 (ten times the links: at most 11
// for linear growth), and a tick over 1,000 links against one over none (at most 1.5: a tick
// repaints the progress box, never the overview).
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QBoxLayout>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "features/integrations/ui/overview_panel.h"
#include "kit/navigation/navigator.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "support/offscreen_main.h"
#include "support/screen_bench.h"
#include "util/preferences.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

Json overviewWith(int links)
{
    Json recent = Json::array();
    for (int i = 0; i < links; ++i)
        recent.push_back({{"number", "VF-2025-" + std::to_string(1000 + i)},
                          {"journal", "ACH"},
                          {"wa_number", std::to_string(3000 + i)},
                          {"account", "604000"},
                          {"account_label", "Achats de marchandises"},
                          {"status", i % 4 == 0 ? "differs" : "applied"},
                          {"match_by", "amount_date"},
                          {"applied_at", "2025-03-04T09:15:00Z"}});
    return {
        {"kind", "winauditor"},
        {"connected", true},
        {"dossier_id", "AC-13"},
        {"compare", {{"types", {{"purchase", {{"label", "Achats"}, {"total", 4}, {"present", 3}, {"missing", 1}}}}}}},
        {"recent_links", recent}};
}

Json tick(int n)
{
    return {
        {"state", "running"},
        {"pct", n % 100},
        {"label", "Comparaison des montants"},
        {"log", Json::array({Json{{"at", "10:00:0" + std::to_string(n % 10)}, {"msg", "Lecture"}, {"status", "ok"}}})}};
}

kvbench::UnreachableClient& env()
{
    static kvbench::UnreachableClient client;
    return client;
}

struct PanelWindow {
    std::unique_ptr<QWidget> window;
    IntegrationOverviewPanel* panel = nullptr;

    PanelWindow()
    {
        window = std::make_unique<QWidget>();
        window->resize(1300, 900);
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        auto* nav = new Navigator(window.get());
        column->addWidget(nav);
        panel = new IntegrationOverviewPanel(*env().api, DossierToken{u"bench"_s}, u"winauditor"_s, {},
                                             u"Europe/Brussels"_s);
        nav->open(RouteKind::page, panel);
        nav->finishAnimations();
        window->show();
        kvbench::settle();
    }
};

void BM_AnswerToFirstFrame(benchmark::State& state)
{
    const Json answer = overviewWith(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        PanelWindow shown;
        state.ResumeTiming();
        shown.panel->query()->set(answer);
        QImage frame = shown.window->grab().toImage();
        benchmark::DoNotOptimize(frame);
        state.PauseTiming();
        shown.window.reset();
        kvbench::settle();
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(state.range(0)) + " links");
}

void BM_ProgressTick(benchmark::State& state)
{
    PanelWindow shown;
    shown.panel->query()->set(overviewWith(int(state.range(0))));
    (void)shown.window->grab();
    kvbench::settle();
    int n = 0;
    for (auto _ : state) {
        shown.panel->showProgress(tick(++n));
        kvbench::settle();
    }
    state.SetLabel(std::to_string(state.range(0)) + " links");
}

BENCHMARK(BM_AnswerToFirstFrame)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ProgressTick)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    return kvbench::runOffscreenBenchmarks(argc, argv, [](const kvbench::RunTimesReporter& reporter) {
        const double small = reporter.time("BM_AnswerToFirstFrame", 100);
        if (small > 0)
            std::printf("answer to first frame: 1000 / 100 links = %.2f (at most 11)\n",
                        reporter.time("BM_AnswerToFirstFrame", 1000) / small);
        const double bare = reporter.time("BM_ProgressTick", 0);
        if (bare > 0)
            std::printf("progress tick: 1000 links / none = %.2f (at most 1.5)\n",
                        reporter.time("BM_ProgressTick", 1000) / bare);
    });
}
