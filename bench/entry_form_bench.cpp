// The miscellaneous entry form: one keystroke in a debit field of a form of 500 lines against
// one of 50 lines (goal: the ratio at most 12, and no row other than the typed one rebuilt),
// and the sum of 1,000,000 amounts in the money type against a bare loop over 64-bit integers
// (goal: at most 3). The form loads its accounts and parties from the in-process test service.
// Prints both ratios after Google Benchmark's own table.
#include <QApplication>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "core/test_service.h"
#include "features/books/ui/misc_entry_view.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/endpoints/companies.h"
#include "support/memory_secret_store.h"
#include "util/decimal.h"
#include "util/preferences.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

// Holds what the forms are built on. Members are destroyed in reverse order, so the views go
// before the client, and the client before the service it talks to.
struct FormBench {
    kvts::TestService service;
    kvtest::MemorySecretStore store;
    Preferences prefs;
    std::unique_ptr<DeviceIdentity> identity;
    std::unique_ptr<ApiClient> api;
    Company company;
    // One form per line count, kept between calls: Google Benchmark may call a benchmark function
    // several times while it looks for an iteration count, and building 500 lines again each time
    // would be slow.
    std::map<int, std::unique_ptr<MiscEntryView>> views;
    bool rowsRecreated = false;

    FormBench()
    {
        service.start(0);
        identity = std::make_unique<DeviceIdentity>(store, prefs);
        api = std::make_unique<ApiClient>(ApiClient::dioFor(QString::fromStdString(service.rootUrl())), prefs, store,
                                          *identity,
                                          QString::fromStdString(service.issueToken(service.seed().admin.email)));
        const QString token = QString::fromStdString(service.seed().dossiers.at(0).publicToken);
        bool done = false;
        auto fetch = [](ApiClient* client, QString t, Company* out, bool* d) -> QCoro::Task<void> {
            Company answer = co_await client->companies().company(DossierToken{t});
            *out = std::move(answer);
            *d = true;
        };
        // The coroutine writes through pointers to company and to the local flag, so the
        // constructor must not return before done is set. Its arguments are parameters, not
        // captures, and so live in the coroutine's own frame.
        auto running = fetch(api.get(), token, &company, &done);
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    MiscEntryView& form(int lines)
    {
        // A new line count inserts a null pointer here, which the next test takes as "not built
        // yet".
        auto& slot = views[lines];
        if (!slot) {
            slot = std::make_unique<MiscEntryView>(
                *api, company, nullptr, [] {}, [] {});
            slot->resize(1200, 800);
            slot->show();
            while (!slot->loaded())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            while (slot->model().lineCount() < lines)
                slot->addLine();
            // Fills the debit of every row but the last with 1,25, then 2,25 and so on; a form of
            // 50 lines ends at 49,25. The last row gets no amount, as keystroke() types there.
            for (int i = 0; i < lines - 1; ++i)
                slot->rows()[size_t(i)]->debit->setText(QString::number(i + 1) + u",25"_s);
            // Handles the events queued while building, so that they do not fall into the first
            // measurement.
            QCoreApplication::processEvents();
        }
        return *slot;
    }
};

FormBench* gForm = nullptr;

// Types into the credit field of the last row. The loop processes no events, so repaints that are
// only scheduled stay out of the time.
void keystroke(benchmark::State& state, int lines)
{
    MiscEntryView& view = gForm->form(lines);
    // Copied before the loop to compare row pointers by position afterwards; the typed row is
    // included.
    std::vector<MiscEntryRow*> before = view.rows();
    QLineEdit* field = view.rows().back()->credit;
    int n = 0;
    // The text runs 1, 2, ... 999, 0, 1, so each step differs from the one before and stays within
    // three digits.
    for (auto _ : state) {
        // One typed character, as the field reports it: the text changes and the form follows.
        field->setText(QString::number(++n % 1000));
        // QLineEdit emits textEdited only for a user's edit, not for setText, so the signal is
        // sent by hand.
        Q_EMIT field->textEdited(field->text());
        benchmark::DoNotOptimize(view.model().totals());
    }
    // Only ever set, so one changed run at either size is enough to be reported.
    if (view.rows() != before)
        gForm->rowsRecreated = true;
}

// The fixed seed gives the same amounts on each call, so both sums add the same values.
std::vector<Decimal> benchAmounts()
{
    std::mt19937_64 random(42);
    std::uniform_int_distribution<std::int64_t> cents(-10'000'000, 10'000'000);
    std::vector<Decimal> amounts;
    amounts.reserve(1'000'000);
    for (int i = 0; i < 1'000'000; ++i)
        amounts.push_back(Decimal::fromUnits(cents(random), 2));
    return amounts;
}

void sumDecimal(benchmark::State& state)
{
    // Built on the first call and before the timed loop, so generating the amounts is not
    // measured.
    static const std::vector<Decimal> amounts = benchAmounts();
    for (auto _ : state) {
        Decimal total;
        for (const Decimal& a : amounts)
            total += a;
        benchmark::DoNotOptimize(total);
    }
}

void sumBare(benchmark::State& state)
{
    static const std::vector<std::int64_t> amounts = [] {
        std::vector<std::int64_t> out;
        for (const Decimal& a : benchAmounts())
            out.push_back(a.micros());
        return out;
    }();
    for (auto _ : state) {
        std::int64_t total = 0;
        for (std::int64_t a : amounts) {
            // Forces every intermediate total to be produced; otherwise the compiler could
            // vectorise the loop and the comparison would no longer be one addition against one
            // addition.
            benchmark::DoNotOptimize(total += a);
        }
        benchmark::DoNotOptimize(total);
    }
}

class CaptureReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // A name reported twice keeps its last time.
        for (const Run& run : runs)
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

// Gives 0 when either time is absent, for example when a benchmark filter left one out, so a
// printed 0.00 means "not measured".
double ratioOf(const CaptureReporter& r, const std::string& a, const std::string& b)
{
    const auto x = r.times.find(a);
    const auto y = r.times.find(b);
    return x == r.times.end() || y == r.times.end() || y->second <= 0 ? 0 : x->second / y->second;
}

} // namespace

int main(int argc, char** argv)
{
    // Must precede QApplication, which picks its platform plugin when constructed; a value already
    // set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    FormBench form;
    gForm = &form;
    // ratioOf() looks these names up literally. Options such as MinTime would add a suffix to the
    // reported name, and both sides of a ratio need the same time unit.
    benchmark::RegisterBenchmark("keystroke/50", [](benchmark::State& s) {
        keystroke(s, 50);
    })->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("keystroke/500", [](benchmark::State& s) {
        keystroke(s, 500);
    })->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("sum/decimal", sumDecimal)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("sum/int64", sumBare)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    CaptureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double keys = ratioOf(reporter, "keystroke/500", "keystroke/50");
    const double sums = ratioOf(reporter, "sum/decimal", "sum/int64");
    std::printf("keystroke 500 / 50 lines: %.2f (goal <= 12)%s\n", keys, keys <= 12 ? "" : "  MISSED");
    std::printf("untouched rows recreated: %s\n", form.rowsRecreated ? "yes  MISSED" : "none");
    std::printf("sum of 1,000,000 amounts, Decimal / int64: %.2f (goal <= 3)%s\n", sums, sums <= 3 ? "" : "  MISSED");
    // Destroys the widgets while the application, client and service still exist.
    form.views.clear();
    benchmark::Shutdown();
    return 0;
}
