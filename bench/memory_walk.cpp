// The program's resident size along a user's walk: signed in, the dossier list loaded, a
// dossier's workspace open, every one of its tabs shown, the dossier closed, and then nine more
// dossiers opened, walked through and closed the same way. The real screens and features run
// in this process against the test service in its own thread, in a navigator window, as the
// application's shell shows them.
//
//   bench_memory_walk            runs the walk twice, each in a fresh process: without and
//                                with freed memory handed back when a page closes, and
//                                prints both columns
//   bench_memory_walk --trim     one walk, the shell's quiet-moment trim on
//   bench_memory_walk --no-trim  one walk, the trim off
//
// Goal: with the trim, what a closed dossier held comes back (the closed figure near the list's,
// and no growth over the ten cycles beyond what the caches' ceilings allow).
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QVBoxLayout>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/test_service.h"
#include "features/dossiers/ui/companies_screen.h"
#include "features/workspace/ui/company_screen.h"
#include "kit/navigation/navigator.h"
#include "offline/local_store.h"
#include "offline/offline_hub.h"
#include "screen_bench.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/http/http_client.h"
#include "session/session_keeper.h"
#include "shell/feature_registry.h"
#include "shell/quiet_moments.h"
#include "support/features.h"
#include "support/memory_secret_store.h"
#include "util/preferences.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

constexpr int kCycles = 10;
// Longer than the shell waits after a page closed before it trims.
constexpr int kAfterCloseMs = 2500;

double residentMb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Runs the event loop until `done` holds (the walk's own waits; a stalled step ends the run).
template <typename Done>
void runUntil(Done done, int capMs = 120000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > capMs) {
            std::fprintf(stderr, "a step of the walk never finished\n");
            std::exit(2);
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // A loop of our own never reaches deleteLater's deletes by itself.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void runFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

struct Walk {
    std::vector<std::pair<std::string, double>> steps;
    void note(std::string name)
    {
        steps.emplace_back(std::move(name), residentMb());
        std::fprintf(stderr, "%s %.1f\n", steps.back().first.c_str(), steps.back().second);
    }
};

Walk walk(bool trim)
{
    Walk out;
    kvts::TestService service;
    service.start(0);
    kvtest::MemorySecretStore store;
    Preferences prefs;
    DeviceIdentity identity{store, prefs};
    kvbench::useQuietLightTheme(prefs);
    kvtest::registerFeatures();
    ApiClient api(ApiClient::dioFor(QString::fromStdString(service.rootUrl())), prefs, store, identity,
                  QString::fromStdString(service.issueToken(service.seed().admin.email)));
    OfflineHub hub(LocalStore::unavailable(), u"device"_s, OfflineContracts(std::vector<OfflineContract>{}));
    SessionKeeper sessions(api);
    const auto quiet = [&api] {
        for (int i = 0; i < 3; ++i) {
            runUntil([&api] { return api.httpClient()->inFlight() == 0; });
            QCoreApplication::processEvents();
        }
    };

    auto window = std::make_unique<QWidget>();
    window->resize(1400, 900);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* nav = new Navigator(window.get());
    layout->addWidget(nav);
    FeatureRegistry::attach(window.get(), &kvtest::testRegistry());
    if (trim)
        returnMemoryAtQuietMoments(nav);
    window->show();
    quiet();
    out.note("signed in");

    auto* list = new CompaniesScreen(api, {.sessions = &sessions, .offline = &hub});
    nav->open(RouteKind::page, list, {});
    nav->finishAnimations();
    quiet();
    out.note("dossier list");

    // The same dossier each time: what one closed dossier leaves shows as growth per cycle.
    const auto& dossiers = service.seed().dossiers;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        const QString token = QString::fromStdString(dossiers.at(0).publicToken);
        auto* screen = new CompanyScreen(api, kvtest::testRegistry(), ScreenScope{.sessions = &sessions, .offline = &hub},
                                         DossierOpening{.dossier = DossierToken{token}});
        nav->open(RouteKind::page, screen, {});
        nav->finishAnimations();
        runUntil([screen] { return screen->page() != CompanyScreen::Page::loading; });
        quiet();
        if (screen->error()) {
            std::fprintf(stderr, "the dossier did not open: %s\n", qPrintable(*screen->error()));
            std::exit(2);
        }
        if (cycle == 0)
            out.note("dossier open");
        for (const QString& tab : screen->order()) {
            screen->selectTab(tab);
            quiet();
        }
        if (cycle == 0)
            out.note("every tab shown");
        QPointer<QWidget> gone(screen);
        nav->popUntil(nav->routes().front());
        nav->finishAnimations();
        runUntil([&gone] { return gone.isNull(); });
        runFor(kAfterCloseMs);
        out.note(cycle == 0 ? "dossier closed" : "cycle " + std::to_string(cycle + 1) + " closed");
    }
    window.reset();
    kvtest::testRegistry().clear();
    return out;
}

void print(const Walk& walk)
{
    for (const auto& [name, mb] : walk.steps)
        std::printf("%s\t%.1f\n", name.c_str(), mb);
}

// Runs this program again with `mode` and reads back its steps.
Walk walkInChild(const QString& program, const QString& mode)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, {mode});
    child.waitForFinished(-1);
    Walk out;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> cells = line.split('\t');
        if (cells.size() == 2)
            out.steps.emplace_back(cells[0].toStdString(), cells[1].toDouble());
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.contains(u"--trim"_s) || args.contains(u"--no-trim"_s)) {
        print(walk(args.contains(u"--trim"_s)));
        return 0;
    }
    const Walk without = walkInChild(QCoreApplication::applicationFilePath(), u"--no-trim"_s);
    const Walk with = walkInChild(QCoreApplication::applicationFilePath(), u"--trim"_s);
    std::printf("%-18s %12s %12s\n", "resident MB", "no trim", "trim");
    for (std::size_t i = 0; i < without.steps.size() && i < with.steps.size(); ++i)
        std::printf("%-18s %12.1f %12.1f\n", without.steps[i].first.c_str(), without.steps[i].second,
                    with.steps[i].second);
    return 0;
}
