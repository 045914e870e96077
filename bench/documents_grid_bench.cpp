// The documents grid at 1,000 and at 10,000 documents in one page answer: the time from the
// answer's text to the first painted viewport (parse into the page of documents, build the
// documents grid with its rows and columns as the tab does, paint it offscreen), and selecting
// every row through the tab's selection with the grid's repaint; beside
// them the bare JSON parse of the same text. The text is read both by parseJson (simdjson
// underneath) and by nlohmann's own parser, the reading parseJson replaced ("Nlohmann").
// After the runs it prints the ratios 10,000 / 1,000 (ten times the documents: at most 12 for
// linear growth), first paint / parse only (at most 2.5: the page must cost little more than
// reading the text) and nlohmann's first paint / parseJson's (at least 2), each with its two
// sides. The zone is pinned as in the tests; one run of 10,000 documents has TZ unset, as a
// desktop starts the program, and is printed against the pinned one.
#include <QApplication>
#include <QStringList>

#include <benchmark/benchmark.h>

#include "support/offscreen_main.h"
#include "support/screen_bench.h"

#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "features/documents/logic/documents_state.h"
#include "features/documents/ui/document_actions.h"
#include "features/documents/ui/document_rows.h"
#include "kit/grid/data_grid.h"
#include "kit/grid/grid_layout_store.h"
#include "models/document.h"
#include "models/paged_result.h"
#include "security/device_identity.h"
#include "security/secret_store.h"
#include "services/api_client.h"
#include "theme/theme.h"
#include "util/app_preferences.h"
#include "util/doc_selection.h"
#include "util/json_reference_reader.h"
#include "util/json_text.h"
#include "util/preferences.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

// ---- the answer ------------------------------------------------------------------------------

const char* const kParties[] = {"Domaine des Tilleuls SA",  "Quincaillerie Centrale SRL", "Aciers du Hainaut SA",
                                "Collège Saint-Louis ASBL", "Menuiserie Hansen SRL",      "Électricité Gilson SRL",
                                "Office Plus SA",           "Imprimerie Delcourt SRL",    "Station Jambes SA"};
const char* const kStatuses[] = {"pending", "booked", "booked", "ignored", "pending", "booked", "merged"};

// A page answer the way the service writes it: every document with its lines, files and
// payload, and the counts.
std::string makeAnswer(int n)
{
    nlohmann::ordered_json data = nlohmann::ordered_json::array();
    std::uint32_t seed = 20250101u;
    auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    for (int i = 0; i < n; ++i) {
        const bool sale = i % 3 == 0;
        const bool credit = i % 11 == 10;
        const long long net = 1500 + next() % 480000;
        const long long vat = net * 21 / 100;
        const int party = int(next() % 9);
        const int month = 1 + int(next() % 12);
        const int day = 1 + int(next() % 28);
        char date[16];
        std::snprintf(date, sizeof date, "2025-%02d-%02d", month, day);
        char due[16];
        std::snprintf(due, sizeof due, "2025-%02d-%02d", month == 12 ? 12 : month + 1, day);
        const std::string number = (sale ? "VDAM-2025-" : "QC-0") + std::to_string(10000 + i);
        const std::string file = "http://127.0.0.1:1/signed-files/documents/" + std::to_string(i + 1) + "?signature=s";
        nlohmann::ordered_json payload = nlohmann::ordered_json::object();
        if (i % 7 == 0)
            payload["links"] = {{{"relation", "credit_note"}, {"number", "NC-" + number}, {"amount_ttc", 12.1}}};
        if (i % 13 == 0)
            payload["accounting_software"] = {{"software", "winauditor"},
                                              {"ref", "WA-" + std::to_string(i)},
                                              {"status", "applied"},
                                              {"synced_at", date}};
        data.push_back({
            {"id", i + 1},
            {"external_id", "ext-8-" + std::to_string(i + 1)},
            {"type", credit ? "credit-notes"
                     : sale ? "invoices"
                            : "purchases"},
            {"direction", sale ? "sale" : "purchase"},
            {"is_credit_note", credit},
            {"number", number},
            {"document_date", date},
            {"due_date", due},
            {"subject", sale ? "Usinage de pièces" : "Tôles d'acier"},
            {"communication", nullptr},
            {"currency", "EUR"},
            {"amount_net", double(net) / 100.0},
            {"amount_vat", double(vat) / 100.0},
            {"amount_gross", double(net + vat) / 100.0},
            {"is_paid", i % 4 != 0},
            {"third_party_id", 29 + party},
            {"third_party", {{"id", 29 + party}, {"name", kParties[party]}}},
            {"third_party_name", kParties[party]},
            {"pdf_url", file},
            {"xml_url", nullptr},
            {"status", kStatuses[i % 7]},
            {"lines",
             {{{"id", 2 * i + 1},
               {"description", sale ? "Usinage de pièces" : "Tôles d'acier"},
               {"quantity", 1},
               {"unit_price", double(net) / 100.0},
               {"tax_rate", 21},
               {"amount_net", double(net) / 100.0},
               {"recorded_account_number", sale ? "700000" : "604000"},
               {"recorded_account", {{"id", 86}, {"number", sale ? "700000" : "604000"}, {"label", "Ventes"}}},
               {"actual_account", {{"id", 86}, {"number", sale ? "700000" : "604000"}, {"label", "Ventes"}}},
               {"corrected_at", nullptr}}}},
            {"origin", sale ? "kestravon" : "peppol"},
            {"accountant_locked", i % 9 == 0},
            {"files",
             {{{"kind", "main"},
               {"name", number + ".pdf"},
               {"mime", "application/pdf"},
               {"size", 21000},
               {"file_url", file}}}},
            {"has_probable_duplicate", i % 50 == 3},
            {"merged_into_document_id", nullptr},
            {"payload", payload},
            {"third_party_warning",
             i % 40 == 5 ? nlohmann::ordered_json{{"code", "source_deleted"}} : nlohmann::ordered_json(nullptr)},
        });
    }
    const nlohmann::ordered_json page = {
        {"data", data},   {"current_page", 1},
        {"last_page", 1}, {"per_page", n},
        {"total", n},     {"counts", {{"pending", n / 3}, {"booked", n / 2}, {"ignored", n / 7}, {"merged", n / 7}}}};
    return page.dump();
}

// ---- the window -------------------------------------------------------------------------------

// The documents tab's state for one dossier, with a client that reaches no service: the grid
// reads the state's selection and clock, and its queries fail at once without disturbing it.
struct Env {
    Preferences prefs;
    kvbench::NoSecrets secrets;
    DeviceIdentity device{secrets, prefs};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<QWidget> view;
    std::unique_ptr<DocumentsState> state;
    DocumentActions* actions = nullptr;

    Env()
    {
        api = std::make_unique<ApiClient>(ApiClient::dioFor(u"http://127.0.0.1:1"_s), prefs, secrets, device);
        AppPreferences::instance().init(&prefs);
        AppPreferencesState look;
        look.themeId = u"papier"_s;
        look.reduceMotion = true;
        applyTheme(*qApp, look, false);
        GridLayoutStore::instance().setBackend(std::make_shared<PreferencesGridStateBackend>(prefs));

        Company company;
        company.id = 8;
        company.publicToken = u"bench"_s;
        company.name = u"Vandamme Ateliers SRL"_s;
        FiscalYear year;
        year.id = 1;
        year.code = u"2025"_s;
        year.startsOn = QDateTime(QDate(2025, 1, 1), QTime(0, 0));
        year.endsOn = QDateTime(QDate(2025, 12, 31), QTime(0, 0));
        DocumentsState::Dependencies deps;
        deps.now = [] { return QDateTime(QDate(2025, 12, 15), QTime(10, 0)); };
        deps.loadReferenceLists = false;
        state = std::make_unique<DocumentsState>(*api, company, year, deps);
        view = std::make_unique<QWidget>();
        actions = new DocumentActions(*state, view.get());
    }
};

Env& env()
{
    static Env e;
    return e;
}

const QDate kToday(2025, 12, 15);

std::map<int, std::string>& answers()
{
    static std::map<int, std::string> texts;
    return texts;
}

const std::string& answerOf(int n)
{
    auto& texts = answers();
    auto it = texts.find(n);
    if (it == texts.end())
        it = texts.emplace(n, makeAnswer(n)).first;
    return it->second;
}

using Reader = Json (*)(std::string_view);
Json readFast(std::string_view text) { return parseJson(text); }
Json readNlohmann(std::string_view text) { return parseJsonReference(text); }

// The text to the first painted viewport: what the documents tab does with a page answer.
std::unique_ptr<DataGrid> firstPaint(const std::string& text, Reader read)
{
    Env& e = env();
    const Json json = read(text);
    auto page = PagedResult<ImportedDocument>::fromJson(json);
    std::unique_ptr<DataGrid> grid(makeDocumentsGrid(*e.state, *e.actions, std::move(page.data), nullptr, nullptr));
    grid->resize(1400, 800);
    grid->show();
    QImage frame = grid->viewport()->grab().toImage();
    benchmark::DoNotOptimize(frame);
    return grid;
}

void parseOnly(benchmark::State& state, Reader read)
{
    const std::string& text = answerOf(int(state.range(0)));
    for (auto _ : state) {
        Json json = read(text);
        benchmark::DoNotOptimize(json);
    }
    state.SetLabel(std::to_string(state.range(0)) + " documents");
}
void BM_ParseOnly(benchmark::State& state) { parseOnly(state, readFast); }
void BM_ParseOnlyNlohmann(benchmark::State& state) { parseOnly(state, readNlohmann); }

void answerToFirstPaint(benchmark::State& state, Reader read)
{
    env();
    const std::string& text = answerOf(int(state.range(0)));
    for (auto _ : state) {
        auto grid = firstPaint(text, read);
        state.PauseTiming();
        grid.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(state.range(0)) + " documents");
}
void BM_AnswerToFirstPaint(benchmark::State& state) { answerToFirstPaint(state, readFast); }

// The same with TZ unset, as a desktop starts the program: the dates without a time are made
// in the machine's zone, however the C library finds it, and nothing may ask for it per date.
void BM_AnswerToFirstPaintZoneUnset(benchmark::State& state)
{
    const QByteArray pinned = qgetenv("TZ");
    qunsetenv("TZ");
    tzset();
    answerToFirstPaint(state, readFast);
    qputenv("TZ", pinned);
    tzset();
}
void BM_AnswerToFirstPaintNlohmann(benchmark::State& state) { answerToFirstPaint(state, readNlohmann); }

void BM_SelectAllRepaint(benchmark::State& state)
{
    env();
    const int n = int(state.range(0));
    auto grid = firstPaint(answerOf(n), readFast);
    DocSelection& selection = env().state->selection();
    QStringList all;
    all.reserve(n);
    for (int i = 1; i <= n; ++i)
        all << u"document:"_s + QString::number(i);
    bool selected = false;
    for (auto _ : state) {
        // Every row and back to none in turn: each step changes every row's mark; the grid
        // follows the selection by itself.
        selected = !selected;
        if (selected)
            selection.selectAll(all);
        else
            selection.clear();
        QImage frame = grid->viewport()->grab().toImage();
        benchmark::DoNotOptimize(frame);
    }
    selection.clear();
    state.SetLabel(std::to_string(n) + " documents");
}

// Three seconds at least: at 10,000 documents one second held three runs, too few to steady a ratio;
// the 10,000 documents run three times over, and their median counts.
BENCHMARK(BM_ParseOnly)->Arg(1000)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_ParseOnly)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(3.0)->Repetitions(3);
BENCHMARK(BM_ParseOnlyNlohmann)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_AnswerToFirstPaint)->Arg(1000)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_AnswerToFirstPaint)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(3.0)->Repetitions(3);
BENCHMARK(BM_AnswerToFirstPaintZoneUnset)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(3.0)->Repetitions(3);
BENCHMARK(BM_AnswerToFirstPaintNlohmann)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SelectAllRepaint)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    // Dates without a time read as local midnight: in the zone the tests pin, but for the one run
    // with TZ unset.
    qputenv("TZ", "Europe/Brussels");
    tzset();
    return kvbench::runOffscreenBenchmarks(argc, argv, [](const kvbench::RunTimesReporter& reporter) {
        // Each ratio with both its sides, in milliseconds.
        const auto ratio = [](const char* what, double over, double under, const char* goal) {
            if (over > 0 && under > 0)
                std::printf("%s = %.1f / %.1f ms = %.2f%s\n", what, over, under, over / under, goal);
        };
        for (const char* name : {"BM_AnswerToFirstPaint", "BM_SelectAllRepaint", "BM_ParseOnly"}) {
            const std::string what = std::string(name) + ": 10000 / 1000";
            ratio(what.c_str(), reporter.time(name, 10000), reporter.time(name, 1000), " (at most 12 for linear growth)");
        }
        for (const int n : {1000, 10000}) {
            const double parse = reporter.time("BM_ParseOnly", n);
            const double parseNlohmann = reporter.time("BM_ParseOnlyNlohmann", n);
            const double paint = reporter.time("BM_AnswerToFirstPaint", n);
            const double paintNlohmann = reporter.time("BM_AnswerToFirstPaintNlohmann", n);
            const std::string at = " at " + std::to_string(n) + " documents";
            ratio(("first paint / parse only" + at).c_str(), paint, parse, " (at most 2.5)");
            ratio(("first paint / nlohmann's parse only" + at).c_str(), paint, parseNlohmann, "");
            ratio(("nlohmann's first paint / parseJson's" + at).c_str(), paintNlohmann, paint, " (at least 2)");
            ratio(("nlohmann's parse / parseJson's" + at).c_str(), parseNlohmann, parse, "");
        }
        ratio("first paint at 10000 documents, TZ unset / TZ pinned", reporter.time("BM_AnswerToFirstPaintZoneUnset", 10000),
              reporter.time("BM_AnswerToFirstPaint", 10000), "");
    });
}
