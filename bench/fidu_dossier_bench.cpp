// The data tab's GDPR pane over a dossier of 500 and of 5,000 third parties, answered in this
// process: from the pane made to its picker painted, and one keystroke in the picker's search
// (the list filtered and painted), beside a bare case-folded `contains` over the same names.
// Goals: 5,000 cost at most 11 times 500 to paint, and the keystroke at most 1.5 times the bare
// filter. Prints the times and the ratios; one run.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "features/fiduciary/ui/data_security_view.h"
#include "features/fiduciary/ui/fidu_kit.h"
#include "kit/fields/select_field.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "models/company.h"
#include "services/http/http_client.h"
#include "support/in_process_api.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

constexpr const char* kTrades[] = {"Boulangerie", "Garage",   "Brasserie",   "Café",      "Menuiserie", "Pharmacie",
                                   "Atelier",     "Traiteur", "Bouwbedrijf", "Drukkerij", "Fleuriste"};
constexpr const char* kNames[] = {"Peeters", "Janssens", "Maes",      "Dubois",  "Lambert", "Mertens", "Renard",
                                  "Claes",   "Goossens", "Lemaire",   "Wouters", "Simon",   "Hermans", "Dupont",
                                  "Noël",    "Lejeune",  "Van Acker", "Stevens", "Mathieu", "Delhaye"};

std::string partyName(int i)
{
    return std::string(kTrades[i % std::size(kTrades)]) + " " + kNames[(i / 7) % std::size(kNames)] + " "
           + std::to_string(i);
}

// The third parties of the dossier "p<n>": n of them, in the service's keys.
Json partiesOf(int count)
{
    Json rows = Json::array();
    for (int i = 0; i < count; ++i)
        rows.push_back(Json{{"id", 1000 + i},
                            {"type", i % 3 == 0 ? "supplier" : "customer"},
                            {"code", "T" + std::to_string(10000 + i)},
                            {"name", partyName(i)},
                            {"country", "BE"},
                            {"is_natural_person", i % 9 == 4}});
    return rows;
}

class PartiesService : public HttpInterceptor {
public:
    QCoro::Task<HookOutcome> onRequest(HttpRequest& request) override
    {
        const int size = request.path.contains(u"/p5000/"_s) ? 5000 : 500;
        auto it = m_answers.find(size);
        if (it == m_answers.end())
            it = m_answers.emplace(size, partiesOf(size)).first;
        HttpResponse response;
        response.status = 200;
        response.body.kind = HttpBody::Kind::Json;
        response.body.json = it->second;
        response.request = request;
        co_return HookOutcome::resolve(std::move(response));
    }

private:
    std::map<int, Json> m_answers;
};

template <class F>
void until(F done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct PaneWindow {
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
    GdprPane* pane = nullptr;

    PaneWindow(ApiClient& api, const QString& token)
    {
        window = std::make_unique<QWidget>();
        window->resize(1200, 900);
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        nav = new Navigator(window.get());
        column->addWidget(nav);
        window->show();
        kvbench::settle();
        Company company;
        company.publicToken = token;
        pane = new GdprPane(api, company);
        nav->open(RouteKind::page, pane);
        nav->finishAnimations();
    }
    bool loaded() const
    {
        const auto loaders = pane->findChildren<FiduLoader*>();
        return !loaders.isEmpty()
               && std::none_of(loaders.begin(), loaders.end(), [](const FiduLoader* l) { return l->loading(); });
    }
    SelectField* picker() const { return pane->findChild<SelectField*>(u"fiduGdprPerson"_s); }
};

// From the pane made to its picker painted; milliseconds, best of five.
double firstPaint(ApiClient& api, const QString& token)
{
    double best = 1e18;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        PaneWindow shown(api, token);
        until([&] { return shown.loaded(); });
        const QImage frame = shown.window->grab().toImage();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
        if (!shown.picker())
            std::printf("the pane showed no picker\n");
    }
    return best;
}

struct Keystroke {
    double ours = 0;
    double bare = 0;
};

// One letter typed and taken back in the picker's search, the list painted each time, against
// the same names folded and searched bare; milliseconds a keystroke, the best of many.
Keystroke keystroke(ApiClient& api, const QString& token, int count)
{
    PaneWindow shown(api, token);
    until([&] { return shown.loaded(); });
    kvbench::settle();
    shown.picker()->open();
    shown.nav->finishAnimations();
    kvbench::settle();
    SelectPanel* panel = shown.picker()->panel();
    if (!panel || !panel->searchBox()) {
        std::printf("the picker opened no search\n");
        return {};
    }
    // A letter typed and taken back: each holds one name in twenty.
    const QString queries[] = {u"dupon"_s, u"dupont"_s};
    constexpr int kStrokes = 40;
    Keystroke best{1e18, 1e18};
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kStrokes; ++i) {
            panel->searchBox()->setText(queries[i % 2]);
            const QImage frame = panel->list()->viewport()->grab().toImage();
        }
        best.ours = std::min(best.ours, double(timer.nsecsElapsed()) / 1e6 / kStrokes);
    }

    std::vector<QString> names;
    for (int i = 0; i < count; ++i)
        names.push_back(QString::fromStdString(partyName(i)));
    int kept = 0;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kStrokes; ++i) {
            const QString query = queries[i % 2].toCaseFolded();
            for (const QString& name : names)
                kept += name.toCaseFolded().contains(query) ? 1 : 0;
        }
        best.bare = std::min(best.bare, double(timer.nsecsElapsed()) / 1e6 / kStrokes);
    }
    if (kept == 0)
        std::printf("the bare search found nothing\n");
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppLocale::instance().code.set(u"fr"_s);
    kvbench::InProcessApi<PartiesService> env;

    const double paintSmall = firstPaint(*env.api, u"p500"_s);
    const double paintLarge = firstPaint(*env.api, u"p5000"_s);
    const Keystroke keySmall = keystroke(*env.api, u"p500"_s, 500);
    const Keystroke keyLarge = keystroke(*env.api, u"p5000"_s, 5000);

    std::printf("%-34s %10s %10s %8s\n", "GDPR pane", "500", "5,000", "ratio");
    std::printf("%-34s %10.2f %10.2f %8.2f  ms (goal <= 11)\n", "made to first paint", paintSmall, paintLarge,
                paintLarge / paintSmall);
    std::printf("%-34s %10s %10s %8s\n", "one search keystroke", "ours", "bare", "ratio");
    std::printf("%-34s %10.3f %10.3f %8.2f  ms (goal <= 1.5)\n", "500 third parties", keySmall.ours, keySmall.bare,
                keySmall.ours / keySmall.bare);
    std::printf("%-34s %10.3f %10.3f %8.2f  ms (goal <= 1.5)\n", "5,000 third parties", keyLarge.ours, keyLarge.bare,
                keyLarge.ours / keyLarge.bare);
    return 0;
}
