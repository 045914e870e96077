// The firm's compliance dashboard at 500 and at 5,000 dossiers: the time from the service's
// answer to the first painted frame, and one search keystroke (filter, sort and the window's
// repaint). Printed after the runs: the ratios 5,000 / 500 (ten times the dossiers: at most 11
// for linear growth), and the keystroke against a bare loop that filters and sorts the same
// rows held as plain structs (at most 1.5), with and without the repaint a keystroke costs.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "features/compliance/ui/compliance_alerts_screen.h"
#include "kit/navigation/navigator.h"
#include "security/device_identity.h"
#include "security/secret_store.h"
#include "services/api_client.h"
#include "support/offscreen_main.h"
#include "support/screen_bench.h"
#include "theme/theme.h"
#include "util/app_preferences.h"
#include "util/preferences.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

const char* const kNames[] = {"Peeters",  "Janssens", "Maes",    "Jacobs",    "Mertens", "Willems",
                              "Claes",    "Goossens", "Wouters", "Dumortier", "Lemaire", "Hermans",
                              "Michiels", "Leclercq", "Renard",  "Simon"};
const char* const kCodes[] = {
    "ceased",        "vat_invalid",    "retainment_debt", "peppol_unregistered", "retainment_unchecked",
    "no_identifier", "vat_not_in_vies"};

Json makeAnswer(int n)
{
    Json rows = Json::array();
    for (int i = 0; i < n; ++i) {
        Json alerts = Json::array();
        for (int a = 0; a < i % 4; ++a)
            alerts.push_back({{"code", kCodes[(i + a) % 7]}, {"level", a == 0 ? "critical" : "warning"}});
        const std::string name = std::string(kNames[i % 16]) + " " + std::to_string(i);
        rows.push_back({{"company",
                         {{"token", "tok" + std::to_string(i)},
                          {"name", name},
                          {"vat_number", "BE0" + std::to_string(700000000 + i * 37)},
                          {"code", "C" + std::to_string(i)}}},
                        {"bce", {{"status", i % 11 == 0 ? "ceased" : "active"}}},
                        {"vat", {{"number", "BE0" + std::to_string(700000000 + i * 37)}}},
                        {"peppol", {{"status", i % 3 == 0 ? "unregistered" : "registered"}}},
                        {"checked_at", "2025-0" + std::to_string(1 + i % 9) + "-10T08:00:00Z"},
                        {"alerts", alerts},
                        {"severity", i % 4}});
    }
    return {{"data", rows}, {"summary", {{"total", n}, {"with_alerts", n / 2}}}};
}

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

Env& env()
{
    static Env e;
    return e;
}

struct DashboardWindow {
    std::unique_ptr<QWidget> window;
    ComplianceAlertsScreen* screen = nullptr;

    DashboardWindow()
    {
        window = std::make_unique<QWidget>();
        window->resize(1400, 900);
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        auto* nav = new Navigator(window.get());
        column->addWidget(nav);
        screen = new ComplianceAlertsScreen(*env().api, {.loadOnStart = false});
        nav->open(RouteKind::page, screen);
        nav->finishAnimations();
        window->show();
        QCoreApplication::processEvents();
    }
};

void BM_AnswerToFirstFrame(benchmark::State& state)
{
    const Json answer = makeAnswer(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        DashboardWindow dashboard;
        state.ResumeTiming();
        dashboard.screen->showAnswer(answer);
        QImage frame = dashboard.window->grab().toImage();
        benchmark::DoNotOptimize(frame);
        state.PauseTiming();
        dashboard.window.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(state.range(0)) + " dossiers");
}

// Turns the event loop until nothing is left for it to do now: what a keystroke sets going,
// every layout and repaint it asks for, has happened.
void settle()
{
    while (QCoreApplication::eventDispatcher()->processEvents(QEventLoop::AllEvents)) {
    }
}

void BM_SearchKeystroke(benchmark::State& state)
{
    DashboardWindow dashboard;
    dashboard.screen->showAnswer(makeAnswer(int(state.range(0))));
    dashboard.screen->setFilter(u"all"_s);
    (void)dashboard.window->grab();
    const QString texts[] = {u"ma"_s, u"m"_s};
    int i = 0;
    settle();
    for (auto _ : state) {
        dashboard.screen->searchField()->setText(texts[i++ % 2]);
        // The repaint as the event loop makes it: the window paints what changed (the field, the
        // list's rows, its scroll bar) into its own buffer, as a user's screen gets it.
        settle();
    }
    state.SetLabel(std::to_string(state.range(0)) + " dossiers");
}

// What a keystroke repaints, without the keystroke: the field and the list's rows painted
// again as they stand. At 500 dossiers this is nearly all of a keystroke, and no filter can
// take it away: the bare loop below paints nothing.
void BM_KeystrokeRepaintOnly(benchmark::State& state)
{
    DashboardWindow dashboard;
    dashboard.screen->showAnswer(makeAnswer(int(state.range(0))));
    dashboard.screen->setFilter(u"all"_s);
    dashboard.screen->searchField()->setText(u"m"_s);
    (void)dashboard.window->grab();
    settle();
    for (auto _ : state) {
        dashboard.screen->searchField()->update();
        dashboard.screen->list()->viewport()->update();
        dashboard.screen->list()->verticalScrollBar()->update();
        settle();
    }
    state.SetLabel(std::to_string(state.range(0)) + " dossiers");
}

// The same filter and sort over plain structs: what the keystroke cannot do faster.
struct PlainRow {
    QString haystack;
    QString sortName;
    int codes;
    double severity;
};

void BM_BareSearch(benchmark::State& state)
{
    std::vector<PlainRow> rows;
    for (const DashboardRow& r : [&] {
             ComplianceDashboard d;
             d.load(makeAnswer(int(state.range(0))));
             return d.rows();
         }())
        rows.push_back({r.haystack, r.sortName, int(r.codes.size()), r.severity});
    const QString texts[] = {u"ma"_s, u"m"_s};
    int i = 0;
    for (auto _ : state) {
        const QString term = texts[i++ % 2];
        std::vector<int> shown;
        for (int k = 0; k < int(rows.size()); ++k)
            if (rows[std::size_t(k)].haystack.contains(term))
                shown.push_back(k);
        std::stable_sort(shown.begin(), shown.end(), [&rows](int a, int b) {
            const PlainRow& ra = rows[std::size_t(a)];
            const PlainRow& rb = rows[std::size_t(b)];
            if (ra.severity != rb.severity)
                return ra.severity > rb.severity;
            if (ra.codes != rb.codes)
                return ra.codes > rb.codes;
            return ra.sortName < rb.sortName;
        });
        benchmark::DoNotOptimize(shown);
    }
    state.SetLabel(std::to_string(state.range(0)) + " dossiers");
}

BENCHMARK(BM_AnswerToFirstFrame)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SearchKeystroke)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_KeystrokeRepaintOnly)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_BareSearch)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    return kvbench::runOffscreenBenchmarks(argc, argv, [](const kvbench::RunTimesReporter& reporter) {
        for (const char* name : {"BM_AnswerToFirstFrame", "BM_SearchKeystroke"}) {
            const double small = reporter.time(name, 500);
            const double large = reporter.time(name, 5000);
            if (small > 0)
                std::printf("%s: 5000 / 500 = %.2f (at most 11)\n", name, large / small);
        }
        for (const int n : {500, 5000}) {
            const double bare = reporter.time("BM_BareSearch", n);
            if (bare > 0)
            {
                const double keystroke = reporter.time("BM_SearchKeystroke", n);
                const double repaint = reporter.time("BM_KeystrokeRepaintOnly", n);
                std::printf("keystroke / bare loop at %d = %.2f (at most 1.5)\n", n, keystroke / bare);
                // The part of the keystroke that is the filter and sort, against the loop that
                // does only those: the paint is a floor the same at 500 and at 5,000 rows.
                std::printf("keystroke less its repaint (%.3f ms) / bare loop at %d = %.2f\n", repaint, n,
                            std::max(0.0, keystroke - repaint) / bare);
            }
        }
    });
}
