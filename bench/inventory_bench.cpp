// The sibling product's inventory with 2,000 and with 20,000 stock lines: the time from the
// service's answer to the first painted rows, and one keystroke in the search. Printed after the
// runs: the ratios 20,000 / 2,000 (ten times the lines: at most 11 for linear growth).
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QBoxLayout>
#include <QLineEdit>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "features/integrations/ui/partner/brevalund_inventory_view.h"
#include "kit/navigation/navigator.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "support/offscreen_main.h"
#include "support/screen_bench.h"
#include "util/preferences.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

Json inventoryWith(int lines)
{
    Json data = Json::array();
    for (int i = 0; i < lines; ++i)
        data.push_back(
            {{"reference", "REF-" + std::to_string(100000 + i)},
             {"ean", std::to_string(5412345000000LL + i)},
             {"name", "Article de brasserie " + std::to_string(i)},
             {"category", i % 3 == 0 ? "Bières" : "Emballages"},
             {"quantity", i % 50 == 0 ? -2 : 12 + i % 7},
             {"unit_cost_htva", i % 40 == 0 ? Json(nullptr) : Json(0.5 + i % 11)},
             {"value_htva", 6.0 + i % 13},
             {"cost_source", "wac"},
             {"warehouses", Json::array({Json{{"warehouse_id", 1}, {"name", "Magasin"}, {"quantity", 8}},
                                         Json{{"warehouse_id", 2}, {"name", "Entrepôt"}, {"quantity", 4}}})}});
    return {{"linked", true},
            {"data", data},
            {"totals", {{"products", lines}, {"value_htva", lines * 9.5}, {"quantity", lines * 12}}},
            {"warehouses", Json::array({Json{{"id", 1}, {"name", "Magasin"}}, Json{{"id", 2}, {"name", "Entrepôt"}}})}};
}

kvbench::UnreachableClient& env()
{
    static kvbench::UnreachableClient client;
    return client;
}

struct InventoryWindow {
    std::unique_ptr<QWidget> window;
    BrevalundInventoryView* view = nullptr;

    InventoryWindow()
    {
        window = std::make_unique<QWidget>();
        window->resize(1300, 900);
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        auto* nav = new Navigator(window.get());
        column->addWidget(nav);
        Company company;
        company.publicToken = u"bench"_s;
        company.source = u"brevalund"_s;
        view = new BrevalundInventoryView(*env().api, company, QDate(2025, 5, 14));
        nav->open(RouteKind::page, view);
        nav->finishAnimations();
        window->show();
        kvbench::settle();
    }
};

void BM_AnswerToFirstRows(benchmark::State& state)
{
    const Json answer = inventoryWith(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        InventoryWindow shown;
        state.ResumeTiming();
        shown.view->applyAnswer(answer);
        QImage frame = shown.window->grab().toImage();
        benchmark::DoNotOptimize(frame);
        state.PauseTiming();
        shown.window.reset();
        kvbench::settle();
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(state.range(0)) + " lines");
}

void BM_SearchKeystroke(benchmark::State& state)
{
    InventoryWindow shown;
    shown.view->applyAnswer(inventoryWith(int(state.range(0))));
    (void)shown.window->grab();
    kvbench::settle();
    auto* search = shown.view->findChild<QLineEdit*>(u"inventorySearch"_s);
    int n = 0;
    for (auto _ : state) {
        // One more character, then one fewer: each a keystroke over every line.
        search->setText(++n % 2 ? u"article de brasserie 1"_s : u"article de brasserie "_s);
        QImage frame = shown.window->grab().toImage();
        benchmark::DoNotOptimize(frame);
    }
    state.SetLabel(std::to_string(state.range(0)) + " lines");
}

BENCHMARK(BM_AnswerToFirstRows)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SearchKeystroke)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    return kvbench::runOffscreenBenchmarks(argc, argv, [](const kvbench::RunTimesReporter& reporter) {
        const double small = reporter.time("BM_AnswerToFirstRows", 2000);
        if (small > 0)
            std::printf("answer to first rows: 20000 / 2000 lines = %.2f (at most 11)\n",
                        reporter.time("BM_AnswerToFirstRows", 20000) / small);
        const double typed = reporter.time("BM_SearchKeystroke", 2000);
        if (typed > 0)
            std::printf("search keystroke: 20000 / 2000 lines = %.2f (at most 11)\n",
                        reporter.time("BM_SearchKeystroke", 20000) / typed);
    });
}
