// The dossier list at 500 and at 5,000 dossiers: the time from the service's answer (the parsed
// dossiers) to the first painted frame, and one filter-as-you-type step (a keystroke in the search
// field until the narrowed list is painted again). The cost may grow at most linearly with the
// number of dossiers: after the runs the ratios 5,000 / 500 are printed (ten times the dossiers,
// so a ratio above 10 would mean worse than linear).
#include <QApplication>
#include <QBoxLayout>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "features/dossiers/ui/companies_screen.h"
#include "kit/navigation/navigator.h"
#include "security/device_identity.h"
#include "security/secret_store.h"
#include "services/api_client.h"
#include "services/client_access.h"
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
const char* const kTrades[] = {"Consult", "Bouw", "Transport", "Immo", "Horeca", "Design", "Tech", "Services"};

// Dossiers like the service's: two firms and a few without a firm, most with a VAT number.
std::vector<Company> makeDossiers(int n)
{
    std::vector<Company> out;
    out.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        Company c;
        c.id = i + 1;
        c.publicToken = u"tok%1"_s.arg(i, 6, 10, QLatin1Char('0'));
        c.name =
            QString::fromLatin1(kNames[i % 16]) + u' ' + QString::fromLatin1(kTrades[(i / 16) % 8]) + u" %1"_s.arg(i);
        c.code = QString::fromLatin1(kNames[i % 16]).left(4).toUpper() + QString::number(i);
        c.legalForm = i % 7 == 3 ? std::nullopt : std::optional(u"SRL"_s);
        if (i % 9 != 5)
            c.vatNumber = u"BE0%1"_s.arg(700000000 + i * 37);
        c.vatRegime = i % 3 == 0 ? u"monthly"_s : u"quarterly"_s;
        if (i % 50 != 17)
            c.firmPublicToken = i % 5 < 3 ? u"firmA"_s : u"firmB"_s;
        c.journalEntriesCount = i % 400;
        out.push_back(std::move(c));
    }
    return out;
}

struct Env {
    Preferences prefs;
    kvbench::NoSecrets secrets;
    DeviceIdentity device{secrets, prefs};
    std::unique_ptr<ApiClient> api;

    Env()
    {
        api = std::make_unique<ApiClient>(ApiClient::dioFor(u"http://127.0.0.1:1"_s), prefs, secrets, device);
        CurrentUser user;
        user.name = u"Bench"_s;
        user.firms = {FirmRef{u"firmA"_s, u"Bureau A"_s, u"admin"_s, {}},
                      FirmRef{u"firmB"_s, u"Bureau B"_s, u"encoder"_s, {}}};
        kv::ApiClientTestAccess::setUser(*api, user);
        kvbench::useQuietLightTheme(prefs);
    }
};

Env& env()
{
    static Env e;
    return e;
}

// A window holding the list the way the application does: on the navigator's first route.
struct ListWindow {
    std::unique_ptr<QWidget> window;
    CompaniesScreen* screen = nullptr;

    ListWindow()
    {
        window = std::make_unique<QWidget>();
        window->resize(1400, 900);
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        auto* nav = new Navigator(window.get());
        column->addWidget(nav);
        CompaniesScreen::Options options;
        options.loadOnStart = false;
        screen = new CompaniesScreen(*env().api, options);
        nav->open(RouteKind::page, screen);
        nav->finishAnimations();
        window->show();
        QCoreApplication::processEvents();
    }
};

void BM_AnswerToFirstFrame(benchmark::State& state)
{
    const std::vector<Company> answer = makeDossiers(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        ListWindow list;
        std::vector<Company> copy = answer;
        state.ResumeTiming();
        list.screen->showLoaded(std::move(copy));
        QImage frame = list.window->grab().toImage();
        benchmark::DoNotOptimize(frame);
        state.PauseTiming();
        list.window.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(state.range(0)) + " dossiers");
}

void BM_FilterKeystroke(benchmark::State& state)
{
    ListWindow list;
    list.screen->showLoaded(makeDossiers(int(state.range(0))));
    (void)list.window->grab();
    // Two texts in turn, as typing and deleting one letter: every step changes the list.
    const QString texts[] = {u"ma"_s, u"m"_s};
    int i = 0;
    for (auto _ : state) {
        list.screen->setFilter(texts[i++ % 2]);
        QImage frame = list.window->grab().toImage();
        benchmark::DoNotOptimize(frame);
    }
    state.SetLabel(std::to_string(state.range(0)) + " dossiers");
}

BENCHMARK(BM_AnswerToFirstFrame)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FilterKeystroke)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Keeps each run's time so that the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* name : {"BM_AnswerToFirstFrame", "BM_FilterKeystroke"}) {
        const auto small = reporter.times.find(std::string(name) + "/500/min_time:2.000");
        const auto large = reporter.times.find(std::string(name) + "/5000/min_time:2.000");
        if (small == reporter.times.end() || large == reporter.times.end() || small->second <= 0)
            continue;
        std::printf("%s: 5000 / 500 = %.2f (at most 10 for linear growth)\n", name, large->second / small->second);
    }
    benchmark::Shutdown();
    return 0;
}
