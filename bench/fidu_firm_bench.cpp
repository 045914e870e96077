// The firm's fiduciary tools at a firm's size. First the VAT batch's list against the test
// service in this process, every answer held 20 ms as a distant service would: from the pane
// made to its lines painted, for a firm of 50 and of 500 Belgian dossiers, beside the same VAT
// years read one after the other. Goals: 500 cost at most 11 times 50, and the pane's four reads
// in flight at most 0.35 of one by one. Then the deadline table at 300 and 3,000 rows, to its
// first paint, beside a QTableView over a QStandardItemModel holding the same texts. Goals:
// 3,000 at most 11 times 300, and at most 1.2 times the plain view. Prints the times and the
// ratios; one run.
#include <QApplication>
#include <QElapsedTimer>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/test_service.h"
#include "features/fiduciary/logic/obligations_rules.h"
#include "features/fiduciary/ui/deadline_table.h"
#include "features/fiduciary/ui/fidu_kit.h"
#include "features/fiduciary/ui/firm_fidu_screen.h"
#include "kit/grid/grid_layout_store.h"
#include "l10n/app_locale.h"
#include "models/firm.h"
#include "models/vat.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/endpoints/companies.h"
#include "services/endpoints/vat.h"
#include "support/memory_secret_store.h"
#include "support/screen_bench.h"
#include "util/async.h"
#include "util/preferences.h"
#include "util/user_time.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

constexpr auto kAnswerDelay = std::chrono::milliseconds(20);

// A firm of `dossiers` Belgian dossiers made by the service's switch; its token.
QString largeFirm(const kvts::TestService& service, int dossiers)
{
    httplib::Client control("127.0.0.1", service.port());
    const kvts::Json body{{"member", service.seed().admin.email}, {"dossiers", dossiers}};
    const auto answer = control.Post("/__control/fidu-firm", body.dump(), "application/json");
    if (!answer || answer->status != 200) {
        std::fprintf(stderr, "the firm of %d dossiers was not made\n", dossiers);
        std::exit(1);
    }
    return QString::fromStdString(kvts::Json::parse(answer->body).at("firm").get<std::string>());
}

template <class F>
void until(F done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

bool loading(const QWidget& pane)
{
    const auto loaders = pane.findChildren<FiduLoader*>();
    return std::any_of(loaders.begin(), loaders.end(), [](const FiduLoader* l) { return l->loading(); });
}

// The pane made, its four reads in flight, its lines painted; milliseconds.
double batchPane(ApiClient& api, const QString& firm)
{
    QElapsedTimer timer;
    timer.start();
    auto pane = std::make_unique<VatBatchPane>(api, firm, QDate(2026, 5, 3));
    pane->resize(1200, 900);
    pane->show();
    until([&] { return !loading(*pane); });
    const QPixmap shot = pane->grab();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (!pane->lines() || pane->lines()->rowCount() == 0)
        std::printf("the batch showed no line\n");
    return ms;
}

QCoro::Task<void> readOneByOne(ApiClient* api, QString firm, int year, std::shared_ptr<bool> done)
{
    try {
        const Firm record = co_await api->companies().firm(firm);
        for (const FirmCompany& company : record.companies) {
            try {
                VatYear read = co_await api->vat().vatYear(DossierToken{company.publicToken}, year);
                (void)read;
            } catch (...) {
            }
        }
    } catch (...) {
        std::printf("the firm could not be read\n");
    }
    *done = true;
}

// The same reads, one after the other; milliseconds.
double oneByOne(ApiClient& api, const QString& firm)
{
    QElapsedTimer timer;
    timer.start();
    auto done = std::make_shared<bool>(false);
    ApiClient* client = &api;
    launch(readOneByOne(client, firm, 2026, done), u"bench one by one"_s);
    until([&] { return *done; });
    return double(timer.nsecsElapsed()) / 1e6;
}

// `count` deadline rows in the service's shape: dossiers of the firm, statuses in turn, one in
// seven uncertain.
std::vector<Json> deadlineRows(int count)
{
    static const char* const kStatuses[] = {"todo", "ready", "overdue", "done", "filed"};
    std::vector<Json> rows;
    rows.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const int month = 1 + i % 12;
        char due[16];
        std::snprintf(due, sizeof due, "2026-%02d-%02d", month, 1 + i % 28);
        rows.push_back(Json{
            {"due_on", due},
            {"company",
             {{"name", "Brasserie Peeters " + std::to_string(i) + " SRL"}, {"public_token", "d" + std::to_string(i)}}},
            {"type", i % 3 == 0 ? "vat_return" : "client_listing"},
            {"label", i % 3 == 0 ? "Déclaration TVA trimestrielle" : "Listing annuel des clients"},
            {"period", "2026-T" + std::to_string(1 + i % 4)},
            {"status", kStatuses[i % 5]},
            {"certain", i % 7 != 3},
            {"source", i % 7 != 3 ? "Code TVA, art. 53, § 1er" : "Estimée à six mois après la clôture"}});
    }
    return rows;
}

// A shown window for one table, its column to put the table in; the timing starts once it is up.
struct TableWindow {
    QWidget window;
    QVBoxLayout* column = new QVBoxLayout(&window);
    QElapsedTimer timer;

    TableWindow()
    {
        window.resize(1200, 800);
        window.show();
        QCoreApplication::processEvents();
        timer.start();
    }
    // Milliseconds from the window up to its first paint.
    double painted()
    {
        const QPixmap shot = window.grab();
        return double(timer.nsecsElapsed()) / 1e6;
    }
};

double oursTable(const std::vector<Json>& rows)
{
    TableWindow shown;
    auto* table = new DeadlineTable(
        rows, true, [](QString) {}, u"Europe/Brussels"_s);
    shown.column->addWidget(table);
    return shown.painted();
}

double plainTable(const std::vector<Json>& rows)
{
    TableWindow shown;
    const QString language = AppLocale::instance().code.value();
    auto* view = new QTableView;
    auto* model = new QStandardItemModel(int(rows.size()), 6, view);
    for (int r = 0; r < int(rows.size()); ++r) {
        const DeadlineCells cells = deadlineCells(rows[std::size_t(r)], language, u"Europe/Brussels"_s);
        model->setItem(r, 0, new QStandardItem(cells.due));
        model->setItem(r, 1, new QStandardItem(cells.company));
        model->setItem(r, 2, new QStandardItem(cells.obligation));
        model->setItem(r, 3, new QStandardItem(cells.period));
        model->setItem(r, 4, new QStandardItem(cells.statusLabel));
        model->setItem(r, 5, new QStandardItem(cells.source));
    }
    view->setModel(model);
    shown.column->addWidget(view);
    return shown.painted();
}

// The best of several runs of each side, taken in turn, so that a busy moment weighs on both.
std::pair<double, double> bestOfBoth(const std::vector<Json>& rows)
{
    double ours = 1e18;
    double plain = 1e18;
    for (int i = 0; i < 7; ++i) {
        ours = std::min(ours, oursTable(rows));
        plain = std::min(plain, plainTable(rows));
    }
    return {ours, plain};
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppLocale::instance().code.set(u"fr"_s);
    Preferences prefs;
    kvbench::useQuietLightTheme(prefs);
    GridLayoutStore::instance().setBackend(std::make_shared<PreferencesGridStateBackend>(prefs));

    kvts::TestService service;
    service.start(0);
    kvtest::MemorySecretStore store;
    DeviceIdentity identity{store, prefs};
    ApiClient api(ApiClient::dioFor(QString::fromStdString(service.rootUrl())), prefs, store, identity,
                  QString::fromStdString(service.issueToken(service.seed().admin.email)));
    const QString small = largeFirm(service, 50);
    const QString large = largeFirm(service, 500);
    service.addDelay("*", kAnswerDelay);

    const double paneSmall = batchPane(api, small);
    const double paneLarge = batchPane(api, large);
    const double serialSmall = oneByOne(api, small);
    const double serialLarge = oneByOne(api, large);
    service.stop();

    std::printf("%-36s %10s %10s %8s\n", "VAT batch, 20 ms an answer", "4 at once", "1 by 1", "ratio");
    std::printf("%-36s %10.1f %10.1f %8.3f  ms (goal <= 0.35)\n", "50 dossiers", paneSmall, serialSmall,
                paneSmall / serialSmall);
    std::printf("%-36s %10.1f %10.1f %8.3f  ms (goal <= 0.35)\n", "500 dossiers", paneLarge, serialLarge,
                paneLarge / serialLarge);
    std::printf("%-36s %10.2f                     (goal <= 11)\n", "growth 50 -> 500", paneLarge / paneSmall);

    const auto [oursSmall, plainSmall] = bestOfBoth(deadlineRows(300));
    const auto [oursLarge, plainLarge] = bestOfBoth(deadlineRows(3000));
    std::printf("%-36s %10s %10s %8s\n", "deadline table to first paint", "ours", "plain", "ratio");
    std::printf("%-36s %10.2f %10.2f %8.3f  ms (goal <= 1.2)\n", "300 rows", oursSmall, plainSmall,
                oursSmall / plainSmall);
    std::printf("%-36s %10.2f %10.2f %8.3f  ms (goal <= 1.2)\n", "3,000 rows", oursLarge, plainLarge,
                oursLarge / plainLarge);
    std::printf("%-36s %10.2f                     (goal <= 11)\n", "growth 300 -> 3,000", oursLarge / oursSmall);
    return 0;
}
