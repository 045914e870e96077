// The entries register in grid mode over a dossier of 5,000 and one of 50,000 entries of three
// lines each, served by the in-process test service: load every page, one search keystroke over
// all rows, the grid's sort by date, label and amount, and the totals row. Prints each step's
// time for both sizes and the 50,000 / 5,000 ratios (goals: at most 11 for the linear steps,
// at most 13 for the sorts, memory per entry within 10 %), and the search against a bare loop
// doing the same case-folded "contains" over the same five texts (goal: at most 1.5).
//
// Loading is timed twice: as the user waits (wall clock, the service's work included, which
// grows with the page number since every page filters the whole year) and as the client's own
// share (the CPU time of the thread that runs the register, its HTTP client and JSON reading).
#include <QApplication>
#include <QElapsedTimer>

#include <malloc.h>
#include <time.h>

#include <cstdio>
#include <memory>
#include <optional>

#include "core/test_service.h"
#include "features/books/logic/entries_register.h"
#include "features/books/ui/entries_grid.h"
#include "kit/grid/grid_model.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/endpoints/bookkeeping.h"
#include "support/memory_secret_store.h"
#include "util/preferences.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

std::size_t heapInUse() { return mallinfo2().uordblks; }

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Drives one coroutine to its end on this thread's event loop (a benchmark may wait here).
template <typename T>
T runToEnd(QCoro::Task<T> task)
{
    std::optional<T> out;
    std::exception_ptr failure;
    bool done = false;
    auto driver = [](QCoro::Task<T> t, std::optional<T>* o, std::exception_ptr* f, bool* d) -> QCoro::Task<void> {
        try {
            *o = co_await t;
        } catch (...) {
            *f = std::current_exception();
        }
        *d = true;
    };
    auto running = driver(std::move(task), &out, &failure, &done);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*out);
}

struct Times {
    std::size_t entries = 0;
    double loadWall = 0;
    double loadCpu = 0;
    double search = 0;
    double bareSearch = 0;
    double sortDate = 0;
    double sortLabel = 0;
    double sortAmount = 0;
    double totals = 0;
    double bytesPerEntry = 0;
};

QCoro::Task<std::vector<JournalEntry>> benchPage(ApiClient* api, QString company, std::int64_t year,
                                                 EntryPageRequest request)
{
    const EntryFilter filter = request.apiFilter();
    ApiClientBookkeeping& books = api->bookkeeping();
    std::vector<JournalEntry> rows =
        co_await books.entries(DossierToken{company}, request.sort.ascending, year, request.sort.key, filter);
    co_return rows;
}

double sortMs(const EntriesGridRows& rows, const QString& column)
{
    const QList<GridColumn> columns = EntriesGridRows::columns();
    QElapsedTimer t;
    t.start();
    const std::vector<int> order =
        sortGridRows(rows.count(), columns, GridSort{column, false}, [&](int r, int c) { return rows.value(r, c); });
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (order.size() != std::size_t(rows.count()))
        std::printf("sort lost rows\n");
    return ms;
}

Times runOnce(int entries)
{
    kvts::TestService service;
    service.start(0);
    const std::string dossier = service.seed().dossiers.at(0).publicToken;
    const kvts::EntriesRegisterSeed seed = service.data().seedEntriesRegister(dossier, entries, 0, 3);
    kvtest::MemorySecretStore store;
    Preferences prefs;
    DeviceIdentity identity{store, prefs};
    ApiClient api(ApiClient::dioFor(QString::fromStdString(service.rootUrl())), prefs, store, identity,
                  QString::fromStdString(service.issueToken(service.seed().admin.email)));
    const QString company = QString::fromStdString(dossier);

    Times out;
    const std::size_t heapBefore = heapInUse();
    EntriesRegister reg(seed.openYear, u"2022"_s);
    reg.setGridMode(true);
    EntriesRegister::PageFetch fetch = [&](EntryPageRequest request) {
        return benchPage(&api, company, seed.openYear, std::move(request));
    };

    QElapsedTimer wall;
    wall.start();
    const double cpu0 = threadCpuMs();
    reg.setFirstPage(runToEnd(benchPage(&api, company, seed.openYear, reg.pageRequest(1))));
    const LoadAllOutcome outcome = runToEnd(reg.loadAllPages(fetch));
    out.loadCpu = threadCpuMs() - cpu0;
    out.loadWall = double(wall.nsecsElapsed()) / 1e6;
    out.entries = reg.visibleRows().size();
    out.bytesPerEntry = double(heapInUse() - heapBefore) / double(std::max<std::size_t>(1, out.entries));
    if (outcome.kind != LoadAllOutcome::Kind::done || out.entries != std::size_t(entries))
        std::printf("load ended early: %zu of %d rows\n", out.entries, entries);

    // Every step below reads the same rows; one untimed pass first, so that none of them is
    // the one that pays for bringing 50,000 entries back into the caches.
    const auto bareMatches = [](const std::vector<const JournalEntry*>& rows, const QString& needle) {
        std::size_t n = 0;
        for (const JournalEntry* e : rows) {
            if (e->label.contains(needle, Qt::CaseInsensitive)
                || (e->thirdPartyName && e->thirdPartyName->contains(needle, Qt::CaseInsensitive))
                || (e->reference && e->reference->contains(needle, Qt::CaseInsensitive))
                || e->formattedNumber().contains(needle) || e->journal.code.contains(needle, Qt::CaseInsensitive))
                ++n;
        }
        return n;
    };
    std::vector<const JournalEntry*> all = reg.visibleRows();
    bareMatches(all, u"zq"_s);

    // One keystroke that matches nothing, so every row is looked at through all five texts.
    QElapsedTimer t;
    t.start();
    reg.setSearch(u"zq"_s);
    out.search = double(t.nsecsElapsed()) / 1e6;
    const std::size_t kept = reg.visibleRows().size();
    reg.setSearch(QString());

    t.restart();
    const std::size_t bare = bareMatches(all, u"zq"_s);
    out.bareSearch = double(t.nsecsElapsed()) / 1e6;
    if (bare != kept)
        std::printf("search and bare loop disagree: %zu against %zu\n", kept, bare);

    const EntriesGridRows rows(all);
    out.sortDate = sortMs(rows, u"date"_s);
    out.sortLabel = sortMs(rows, u"label"_s);
    out.sortAmount = sortMs(rows, u"debit"_s);

    t.restart();
    const entries::EntryTotals totals = entries::totalsOf(all);
    out.totals = double(t.nsecsElapsed()) / 1e6;
    if (totals.debit != totals.credit && totals.debit.isZero())
        std::printf("no totals\n");
    service.stop();
    return out;
}

void line(const char* step, double small, double large, double goal)
{
    const double ratio = small > 0 ? large / small : 0;
    std::printf("%-28s %10.2f %10.2f %8.2f  (goal <= %.1f)%s\n", step, small, large, ratio, goal,
                ratio <= goal ? "" : "  MISSED");
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Times small = runOnce(5'000);
    const Times large = runOnce(50'000);
    std::printf("entries: %zu and %zu, three lines each, grid mode\n", small.entries, large.entries);
    std::printf("%-28s %10s %10s %8s\n", "step (ms)", "5,000", "50,000", "ratio");
    line("load all pages (client CPU)", small.loadCpu, large.loadCpu, 11);
    line("load all pages (wall)", small.loadWall, large.loadWall, 11);
    line("search keystroke", small.search, large.search, 11);
    line("grid sort by date", small.sortDate, large.sortDate, 13);
    line("grid sort by label", small.sortLabel, large.sortLabel, 13);
    line("grid sort by amount", small.sortAmount, large.sortAmount, 13);
    line("totals row", small.totals, large.totals, 11);
    line("memory per entry (bytes)", small.bytesPerEntry, large.bytesPerEntry, 1.1);
    std::printf("%-28s %10.2f %10.2f\n", "bare search loop", small.bareSearch, large.bareSearch);
    std::printf("search / bare loop: %.2f at 5,000, %.2f at 50,000 (goal <= 1.5)\n",
                small.bareSearch > 0 ? small.search / small.bareSearch : 0,
                large.bareSearch > 0 ? large.search / large.bareSearch : 0);
    return 0;
}
