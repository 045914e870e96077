// The relationship graph at 200 and at 2,000 nodes with 1.5 links a node: the layout, the answer
// to the first frame painted at 1440 x 900 offscreen (read, lay out, build the scene, paint), the
// reading of the answer (on the worker, with the layout), the interface thread's part of an
// install (the scene, the hidden set, the canvas taking it), a frame while the cards settle, a frame while the pointer hovers
// a card, and an idle frame where only the halo pulses. After the runs it prints the ratios
// 2,000 / 200: the paint steps at most 11 (linear), the idle frame at most 3, the install at
// most 11, and the layout at most 70 (its quadratic pairs fix that one: 100 x 130 / 190).
#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include "support/offscreen_main.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "features/graph/logic/graph_layout.h"
#include "features/graph/logic/graph_scene.h"
#include "features/graph/logic/graph_view_state.h"
#include "features/graph/ui/graph_canvas.h"
#include "features/graph/ui/graph_motion.h"
#include "theme/theme.h"
#include "util/app_preferences.h"
#include "util/json_text.h"

using namespace kv;
using namespace kv::graph;

namespace {

// A ticker the benchmark fires itself.
class BenchTicker : public Ticker {
public:
    void start(std::chrono::milliseconds) override { m_active = true; }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }

private:
    bool m_active = false;
};

struct BenchClock {
    qint64 now = 0;
    BenchTicker* ticker = nullptr;
    GraphClock clock()
    {
        return GraphClock{.tickers =
                              [this] {
                                  auto t = std::make_unique<BenchTicker>();
                                  ticker = t.get();
                                  return t;
                              },
                          .now = [this] { return now; }};
    }
    void advance(qint64 ms)
    {
        now += ms;
        Q_EMIT ticker->tick();
    }
};

std::string makeAnswer(int n)
{
    nlohmann::ordered_json nodes = nlohmann::ordered_json::array();
    nlohmann::ordered_json edges = nlohmann::ordered_json::array();
    const char* kinds[] = {"third_party", "document", "bank_transaction", "entry"};
    const char* statuses[] = {"paid", "open", "unbooked", "lettered", "partial"};
    const char* links[] = {"issued_by", "booked_as", "pays", "lettered", "concerns", "matched"};
    auto id = [&](int i) { return std::string(kinds[(i * 7 + i / 5) % 4]) + ":" + std::to_string(i + 1); };
    for (int i = 0; i < n; ++i)
        nodes.push_back({{"id", id(i)},
                         {"kind", kinds[(i * 7 + i / 5) % 4]},
                         {"ref_id", i + 1},
                         {"label", "Pièce " + std::to_string(i + 1)},
                         {"sublabel", "Ligne " + std::to_string(i % 37)},
                         {"status", statuses[i % 5]},
                         {"amount", 10.0 * ((i * 37) % 900) + 0.5},
                         {"date", "2024-03-15"},
                         {"depth", 0}});
    for (int i = 1; i < n; ++i) {
        edges.push_back({{"from", id(i)},
                         {"to", id(int((i * 2654435761u) % unsigned(i)))},
                         {"kind", links[i % 6]},
                         {"amount", 5.0 * i}});
        if (i % 2 == 0)
            edges.push_back(
                {{"from", id(i)}, {"to", id(int((i * 40503u + 17) % unsigned(i)))}, {"kind", links[(i / 2) % 6]}});
    }
    return nlohmann::ordered_json{{"nodes", nodes}, {"edges", edges}, {"limit", n}}.dump();
}

const std::string& answerOf(int n)
{
    static std::map<int, std::string> answers;
    auto it = answers.find(n);
    if (it == answers.end())
        it = answers.emplace(n, makeAnswer(n)).first;
    return it->second;
}

std::shared_ptr<const GraphData> dataOf(int n)
{
    return std::make_shared<const GraphData>(GraphData::fromJson(Json::parse(answerOf(n))));
}

const GraphLayout& layoutOf(int n)
{
    static std::map<int, GraphLayout> layouts;
    auto it = layouts.find(n);
    if (it == layouts.end())
        it = layouts.emplace(n, GraphLayout::compute(*dataOf(n), std::nullopt, std::nullopt, {})).first;
    return it->second;
}

// A canvas over a settled scene, fitted in 1440 x 900.
struct Stage {
    BenchClock clock;
    std::unique_ptr<GraphMotion> motion;
    std::unique_ptr<GraphCanvas> canvas;
    std::shared_ptr<GraphScene> scene;
    QImage image{1440, 900, QImage::Format_ARGB32_Premultiplied};

    explicit Stage(int n)
    {
        motion = std::make_unique<GraphMotion>(clock.clock());
        canvas = std::make_unique<GraphCanvas>(motion.get());
        canvas->resize(image.size());
        canvas->setAnimate(true);
        scene = std::make_shared<GraphScene>(dataOf(n), layoutOf(n), std::nullopt);
        canvas->setScene(scene);
        motion->moveCamera(*fitCamera(scene->visibleBounds(), QSizeF(image.size()), false), false);
    }
    void paint()
    {
        canvas->render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
};

void BM_Layout(benchmark::State& state)
{
    const auto data = dataOf(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(GraphLayout::compute(*data, std::nullopt, std::nullopt, {}));
}

void BM_AnswerToFirstFrame(benchmark::State& state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        BenchClock clock;
        GraphMotion motion(clock.clock());
        GraphCanvas canvas(&motion);
        QImage image(1440, 900, QImage::Format_ARGB32_Premultiplied);
        canvas.resize(image.size());
        auto data = std::make_shared<const GraphData>(GraphData::fromJson(Json::parse(answerOf(n))));
        auto scene = std::make_shared<GraphScene>(data, GraphLayout::compute(*data, std::nullopt, std::nullopt, {}),
                                                  std::nullopt);
        canvas.setScene(scene);
        motion.moveCamera(*fitCamera(scene->visibleBounds(), QSizeF(image.size()), false), false);
        canvas.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}

void BM_ReadOnWorker(benchmark::State& state)
{
    const Json answer = Json::parse(answerOf(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(GraphData::fromJson(answer));
}

// What the interface thread does once the worker has read and laid out the answer: the scene,
// the hidden set, the canvas taking it.
void BM_InstallOnInterfaceThread(benchmark::State& state)
{
    const int n = int(state.range(0));
    const auto data = dataOf(n);
    const GraphLayout& layout = layoutOf(n);
    const GraphViewState view(std::nullopt, std::nullopt);
    BenchClock clock;
    GraphMotion motion(clock.clock());
    GraphCanvas canvas(&motion);
    for (auto _ : state) {
        auto scene = std::make_shared<GraphScene>(data, layout, std::nullopt);
        scene->setHidden(view.hiddenFor(*data, std::nullopt));
        canvas.setScene(scene);
        benchmark::DoNotOptimize(scene->worldSize());
    }
}

void BM_SettleFrame(benchmark::State& state)
{
    Stage stage(int(state.range(0)));
    stage.paint();
    for (auto _ : state) {
        state.PauseTiming();
        stage.motion->startSettle(false);
        stage.clock.advance(500);
        state.ResumeTiming();
        stage.paint();
    }
}

void BM_HoverFrame(benchmark::State& state)
{
    Stage stage(int(state.range(0)));
    stage.paint();
    int i = 0;
    for (auto _ : state) {
        stage.scene->setHovered(stage.scene->data().nodes[std::size_t(i++ % 50)].id);
        stage.paint();
    }
}

void BM_IdleFrame(benchmark::State& state)
{
    Stage stage(int(state.range(0)));
    stage.paint();
    for (auto _ : state) {
        // Only the flow moves: the halo pulses, the layer of links and cards is kept.
        stage.clock.advance(16);
        stage.paint();
    }
}

BENCHMARK(BM_Layout)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_AnswerToFirstFrame)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ReadOnWorker)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_InstallOnInterfaceThread)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SettleFrame)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_HoverFrame)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_IdleFrame)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    return kvbench::runOffscreenBenchmarks(argc, argv, [](const kvbench::RunTimesReporter& reporter) {
        const struct {
            const char* name;
            const char* goal;
        } rows[] = {{"BM_Layout", "at most 70: the pairs"}, {"BM_AnswerToFirstFrame", "the layout's"},
                    {"BM_ReadOnWorker", "linear"},          {"BM_InstallOnInterfaceThread", "at most 11"},
                    {"BM_SettleFrame", "at most 11"},       {"BM_HoverFrame", "at most 11"},
                    {"BM_IdleFrame", "at most 3"}};
        for (const auto& row : rows) {
            const double small = reporter.time(row.name, 200);
            const double large = reporter.time(row.name, 2000);
            if (small > 0 && large > 0)
                std::printf("%s: 2000 / 200 = %.2f (%s)\n", row.name, large / small, row.goal);
        }
    });
}
