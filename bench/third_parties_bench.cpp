// The parties list from the service's answer to its first painted screen, against a plain
// QTableView over a QStandardItemModel holding the same cells, same run: both read the same
// JSON text; ours builds the rows the tab paints (balances joined, marks drawn in the cells),
// the plain one an item per cell. Two sizes show how each grows. Prints the times, the ratio
// ours/plain (goal: at most 1.0) and the growth from the small size to the large one.
//
// Then a party's ledger of 20,000 open items, served by the in-process test service to the
// sheet's entries tab: "tick all" and the ticked total shown and painted, against the same
// cells in a plain QTableView whose first column is a check box, every box checked and the
// same total summed and shown (goal: at most 1.0).
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/test_service.h"
#include "features/third_parties/logic/third_party_ledger_rules.h"
#include "features/third_parties/ui/third_party_entries_tab.h"
#include "features/third_parties/ui/third_party_rows.h"
#include "features/third_parties/ui/third_party_sheet_parts.h"
#include "kit/grid/data_grid.h"
#include "kit/grid/grid_layout_store.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "support/memory_secret_store.h"
#include "util/json_text.h"
#include "util/preferences.h"
#include "util/user_time.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

struct Answer {
    std::string parties;
    std::string balances;
};

// The two answers of a dossier with `count` customers, as the service writes them.
Answer makeAnswer(int count)
{
    Json parties = Json::array();
    Json balances = Json::array();
    for (int i = 0; i < count; ++i) {
        const bool person = i % 9 == 4;
        parties.push_back(Json{
            {"id", 1000 + i},
            {"type", "customer"},
            {"code", "K" + std::to_string(10000 + i)},
            {"name", person ? "Marie Peeters " + std::to_string(i) : "Brouwerij Klant " + std::to_string(i) + " NV"},
            {"vat_number", person ? Json(nullptr) : Json("BE04" + std::to_string(10000000 + i))},
            {"country", "BE"},
            {"category", i % 4 == 0 ? Json(nullptr) : Json("Horeca")},
            {"is_natural_person", person},
            {"vies_valid", person ? Json(nullptr) : Json(i % 23 != 11)},
            {"vies_checked_at", "2025-11-03T08:00:00Z"},
            {"peppol_registered", i % 3 == 0 ? Json(nullptr) : Json(i % 2 == 0)},
            {"activity_status", i % 37 == 5 ? "inactive" : "active"},
            {"activity_checked_at", "2025-11-20T07:30:00Z"},
        });
        if (i % 10 != 9)
            balances.push_back(
                Json{{"third_party_id", 1000 + i}, {"outstanding", 121.5 + i % 977}, {"open_items", 1 + i % 3}});
    }
    return {parties.dump(), balances.dump()};
}

std::vector<ThirdParty> readParties(const std::string& text)
{
    std::vector<ThirdParty> out;
    const Json json = parseJson(text);
    out.reserve(json.size());
    for (const Json& item : json)
        out.push_back(ThirdParty::fromJson(item));
    return out;
}

std::vector<ThirdPartyBalance> readBalances(const std::string& text)
{
    std::vector<ThirdPartyBalance> out;
    for (const Json& item : parseJson(text))
        out.push_back(ThirdPartyBalance::fromJson(item));
    return out;
}

double ours(const Answer& answer)
{
    DataGrid grid;
    grid.resize(1400, 800);
    grid.setGridId(u"bench_third_parties"_s);
    grid.setColumns(partyColumns(PartyTableForm::table));
    grid.show();
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    std::vector<ThirdParty> parties = readParties(answer.parties);
    const BalancesById balances = balancesById(readBalances(answer.balances));
    grid.setRows(std::make_shared<ThirdPartyRows>(PartyTableForm::table, visibleParties(parties, {}), balances,
                                                  PeppolResults{}, QSet<std::int64_t>{}, true,
                                                  UserTime::defaultZone()));
    const QPixmap shot = grid.viewport()->grab();
    return timer.nsecsElapsed() / 1e6;
}

double plain(const Answer& answer)
{
    QTableView view;
    view.resize(1400, 800);
    view.show();
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    const std::vector<ThirdParty> parties = readParties(answer.parties);
    const BalancesById balances = balancesById(readBalances(answer.balances));
    auto* model = new QStandardItemModel(int(parties.size()), 8, &view);
    for (int r = 0; r < int(parties.size()); ++r) {
        const ThirdParty& p = parties[std::size_t(r)];
        const auto balance = balances.constFind(p.id);
        const bool has = balance != balances.constEnd();
        model->setItem(r, 0, new QStandardItem(p.code));
        model->setItem(r, 1, new QStandardItem(p.name));
        model->setItem(r, 2, new QStandardItem(p.isNaturalPerson ? u"Particulier"_s : u"Pro"_s));
        model->setItem(r, 3, new QStandardItem(p.vatNumber.value_or(QString())));
        model->setItem(r, 4, new QStandardItem(p.peppolRegistered.value_or(false) ? u"P"_s : QString()));
        model->setItem(r, 5, new QStandardItem(p.country));
        auto* items = new QStandardItem;
        items->setData(has ? qint64(balance->openItems) : 0, Qt::DisplayRole);
        model->setItem(r, 6, items);
        auto* outstanding = new QStandardItem;
        outstanding->setData(has ? balance->outstanding.toDouble() : 0.0, Qt::DisplayRole);
        model->setItem(r, 7, outstanding);
    }
    view.setModel(model);
    const QPixmap shot = view.viewport()->grab();
    return timer.nsecsElapsed() / 1e6;
}

// The best of several runs of each side, taken in turn, so that a busy moment of a shared machine
// weighs on both alike; the first runs pay for fonts and caches.
std::pair<double, double> bestOfBoth(const Answer& answer)
{
    double oursLeast = 1e18;
    double plainLeast = 1e18;
    for (int i = 0; i < 11; ++i) {
        oursLeast = std::min(oursLeast, ours(answer));
        plainLeast = std::min(plainLeast, plain(answer));
    }
    return {oursLeast, plainLeast};
}

// The entries answer of a party with `count` open items, amounts cancelling out in pairs.
Json ledgerAnswer(int count)
{
    Json rows = Json::array();
    for (int i = 0; i < count; ++i) {
        const double amount = (i % 2 == 0 ? 1 : -1) * (12.5 + (i / 2) % 731 * 0.37);
        char document[32];
        char label[32];
        std::snprintf(document, sizeof document, "F2025-%d", 10000 + i / 2);
        std::snprintf(label, sizeof label, "Facture %d", 10000 + i / 2);
        rows.push_back(Json{{"line_id", 1 + i},
                            {"entry_id", 100000 + i / 2},
                            {"journal_code", i % 2 == 0 ? "VEN" : "BNK"},
                            {"entry_number", 1 + i / 2},
                            {"document_number", document},
                            {"entry_date", "2025-03-05"},
                            {"period_number", 3},
                            {"due_date", "2025-04-05"},
                            {"amount", amount},
                            {"label", label},
                            {"reconciliation_code", nullptr}});
    }
    return Json{{"rows", rows}, {"summary", {{"balance", 0}, {"open_count", count}, {"lettered_count", 0}}}};
}

struct TickTimes {
    double ours = 0;
    double plain = 0;
};

// "Tick all" on the entries tab: the ticks, the count, the total and the repaint of the rows.
double oursTickAll(ThirdPartyEntriesTab& tab)
{
    auto* total = tab.findChild<QLabel*>(u"tpEntriesTotal"_s);
    QElapsedTimer timer;
    timer.start();
    tab.toggleAllTicks();
    const QString shown = total->text();
    const QPixmap shot = tab.table()->viewport()->grab();
    const double ms = timer.nsecsElapsed() / 1e6;
    if (tab.ticks().size() == 0 || shown.isEmpty())
        std::printf("tick all ticked nothing\n");
    tab.toggleAllTicks(); // untimed: every box empty again
    return ms;
}

// The same on a plain view: every box checked, the checked amounts summed at cents and shown.
double plainTickAll(QStandardItemModel& model, QTableView& view, QLabel& total,
                    const std::vector<ThirdPartyEntryLine>& lines)
{
    QElapsedTimer timer;
    timer.start();
    Decimal sum;
    for (int r = 0; r < model.rowCount(); ++r) {
        model.item(r, 0)->setCheckState(Qt::Checked);
        sum += lines[std::size_t(r)].amount.toDecimal();
    }
    total.setText(partyAmount(sum.rounded(2)));
    const QPixmap shot = view.viewport()->grab();
    const double ms = timer.nsecsElapsed() / 1e6;
    for (int r = 0; r < model.rowCount(); ++r)
        model.item(r, 0)->setCheckState(Qt::Unchecked);
    return ms;
}

TickTimes tickAll(int count)
{
    kvts::TestService service;
    service.start(0);
    const std::string dossier = service.seed().dossiers.at(0).publicToken;
    kvtest::MemorySecretStore store;
    Preferences prefs;
    DeviceIdentity identity{store, prefs};
    ApiClient api(ApiClient::dioFor(QString::fromStdString(service.rootUrl())), prefs, store, identity,
                  QString::fromStdString(service.issueToken(service.seed().admin.email)));
    const Json answer = ledgerAnswer(count);
    const ThirdParty party = ThirdParty::fromJson(
        Json{{"id", 4242}, {"type", "customer"}, {"code", "C4242"}, {"name", "Brouwerij Klant NV"}, {"country", "BE"}});
    service.forceAnswer("/v1/companies/" + dossier + "/third-parties/4242/entries", {.status = 200, .body = answer});

    ThirdPartyEntriesTab tab(api, DossierToken{QString::fromStdString(dossier)}, party, {}, UserTime::defaultZone());
    tab.resize(1400, 800);
    tab.show();
    while (!tab.answer() || tab.isLoading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QCoreApplication::processEvents();

    // The plain view holds the cells the tab shows.
    const std::vector<ThirdPartyEntryLine>& lines = tab.answer()->lines;
    QTableView view;
    view.resize(1400, 800);
    QLabel total;
    QStandardItemModel model(int(lines.size()), 10);
    for (int r = 0; r < int(lines.size()); ++r) {
        const ThirdPartyEntryLine& line = lines[std::size_t(r)];
        auto* check = new QStandardItem;
        check->setCheckable(true);
        check->setCheckState(Qt::Unchecked);
        model.setItem(r, 0, check);
        model.setItem(r, 1, new QStandardItem(line.journalCode));
        model.setItem(r, 2, new QStandardItem(line.document()));
        model.setItem(r, 3, new QStandardItem(u"mars 2025"_s));
        model.setItem(r, 4, new QStandardItem(line.entryDate.date().toString(u"dd/MM/yyyy"_s)));
        model.setItem(r, 5,
                      new QStandardItem(line.dueDate ? line.dueDate->date().toString(u"dd/MM/yyyy"_s) : QString()));
        model.setItem(r, 6, new QStandardItem(partyAmount(line.amount.toDecimal())));
        model.setItem(r, 7, new QStandardItem(line.reconciliationCode.value_or(QString())));
        model.setItem(r, 8, new QStandardItem(QString()));
        model.setItem(r, 9, new QStandardItem(line.label.value_or(QString())));
    }
    view.setModel(&model);
    view.show();
    QCoreApplication::processEvents();

    TickTimes best{1e18, 1e18};
    for (int i = 0; i < 11; ++i) {
        best.ours = std::min(best.ours, oursTickAll(tab));
        best.plain = std::min(best.plain, plainTickAll(model, view, total, lines));
    }
    service.stop();
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    GridLayoutStore::instance().setBackend(std::make_shared<PreferencesGridStateBackend>(*new Preferences()));
    const Answer small = makeAnswer(500);
    const Answer large = makeAnswer(5000);
    const auto [oursSmall, plainSmall] = bestOfBoth(small);
    const auto [oursLarge, plainLarge] = bestOfBoth(large);
    std::printf("%-34s %10s %10s %8s\n", "answer to first paint", "ours", "plain", "ratio");
    std::printf("%-34s %10.2f %10.2f %8.3f  ms\n", "500 parties", oursSmall, plainSmall, oursSmall / plainSmall);
    std::printf("%-34s %10.2f %10.2f %8.3f  ms\n", "5,000 parties", oursLarge, plainLarge, oursLarge / plainLarge);
    std::printf("%-34s %10.2f %10.2f           (10 is linear)\n", "growth 500 -> 5,000", oursLarge / oursSmall,
                plainLarge / plainSmall);
    const TickTimes ticks = tickAll(20000);
    std::printf("%-34s %10s %10s %8s\n", "tick all and the total", "ours", "plain", "ratio");
    std::printf("%-34s %10.2f %10.2f %8.3f  ms\n", "20,000 open items", ticks.ours, ticks.plain,
                ticks.ours / ticks.plain);
    return 0;
}
