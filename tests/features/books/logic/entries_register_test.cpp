// The entries register's state: the filters sent, the summary, the typed bounds, the export
// bodies and the load of every further page, against a service that pages, fails, repeats
// itself or is overtaken by a reload.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "features/books/logic/entries_register.h"
#include "services/api_exception.h"
#include "support/run_task.h"
#include "util/async.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

// The number equals the id and the label ends with it, so tests can work out from the ids alone
// which rows a search will find. Without a document id the entry has no document at all.
JournalEntry entriesRegisterEntry(std::int64_t id, std::optional<std::int64_t> documentId = std::nullopt)
{
    JournalEntry e;
    e.id = id;
    e.number = id;
    e.label = u"Entry "_s + QString::number(id);
    e.journal.code = u"OD"_s;
    if (documentId) {
        EntryDocument d;
        d.id = *documentId;
        e.document = d;
    }
    return e;
}

// Gives the ids from `first` to `first + count - 1`; a count of zero gives no rows, as for a page
// past the end.
std::vector<JournalEntry> entriesRegisterRange(std::int64_t first, std::int64_t count)
{
    std::vector<JournalEntry> rows;
    for (std::int64_t i = 0; i < count; ++i)
        rows.push_back(entriesRegisterEntry(first + i));
    return rows;
}

// A service holding `total` entries that answers pages of 100 and notes every page asked.
struct EntriesRegisterPages {
    // The entries have the ids 1 to `total`, so a page's rows follow from its number.
    std::int64_t total = 0;
    // Pages in the order asked. A page is noted before the wait and before a failure, so a failed
    // page is listed too.
    std::vector<int> asked;
    // The page that throws; while empty, no page fails. It is read when a page is asked, so a test
    // can clear it between two loads.
    std::optional<int> failOn;
    // When set, each page asked is answered with the rows of page 1.
    bool ignoresPage = false;
    std::function<void(int page)> onAsk;

    // The returned function keeps a pointer to this struct, and its coroutine reads that pointer
    // again after the wait. Both the struct and the function must therefore live until the task
    // has ended.
    EntriesRegister::PageFetch fetch()
    {
        return [this](EntryPageRequest request) -> QCoro::Task<std::vector<JournalEntry>> {
            asked.push_back(request.page);
            if (onAsk)
                onAsk(request.page);
            // Suspends the task, so the answer arrives later and the register is seen in the
            // middle of a load, not just before and after it.
            co_await yieldToEventLoop();
            if (failOn == request.page)
                throw ApiException(u"Service down"_s, 503);
            const int page = ignoresPage ? 1 : request.page;
            // Number of entries before the page. With 250 entries, page 3 starts after 200 and
            // holds ids 201 to 250. Page 4 would have 250 - 300 = -50 left, which the clamp turns
            // into an empty page.
            const std::int64_t first = (page - 1) * 100;
            co_return entriesRegisterRange(first + 1, std::clamp<std::int64_t>(total - first, 0, 100));
        };
    }
};

TEST(EntriesRegister, FiltersGoToEveryPageAndResetTheCursor)
{
    EntriesRegister reg(7, u"2025"_s);
    int reloads = 0;
    QObject::connect(&reg, &EntriesRegister::reloadRequested, [&] { ++reloads; });
    reg.setFirstPage(entriesRegisterRange(1, 3));
    // Puts the cursor on a row first, so that its return to -1 below shows the reset.
    reg.move(1);
    ASSERT_EQ(reg.cursor(), 0);

    // `true` sets the lower bound and `false` the upper one. The result tells whether the bound
    // changed, so it is false both for text that can't be read and for the value already held.
    EXPECT_TRUE(reg.commitAmount(true, u"1 234,50"_s));
    EXPECT_EQ(reg.cursor(), -1);
    EXPECT_FALSE(reg.commitAmount(true, u"1.234,50"_s)); // not a number: the bound stays
    EXPECT_FALSE(reg.commitAmount(true, u"1234.5"_s));   // the same bound: no reload
    EXPECT_TRUE(reg.commitAmount(false, u"-1e2"_s));
    EXPECT_TRUE(reg.commitAccount(u" 6 1"_s));
    reg.toggleSort(u"amount"_s);
    // The four are the lower bound, the upper bound, the account and the sort. The two refused
    // amounts ask for nothing.
    EXPECT_EQ(reloads, 4);

    // Follows the filters through to the query keys the client sends. The amounts arrive as plain
    // decimals: "1 234,50" as 1234.5 and "-1e2" as -100.
    const EntryFilter f = reg.pageRequest(3).apiFilter();
    const Json q = ApiClientBookkeeping::entriesQuery(reg.sort().ascending, reg.fiscalYearId(), reg.sort().key, f);
    EXPECT_EQ(q.value("amount_min", ""), "1234.5");
    EXPECT_EQ(q.value("amount_max", ""), "-100");
    EXPECT_EQ(q.value("account", ""), "61");
    EXPECT_EQ(q.value("sort", ""), "amount");
    // The first click on the amount column sorts downwards.
    EXPECT_EQ(q.value("dir", ""), "desc");
    EXPECT_EQ(q.value("page", 0), 3);
    EXPECT_EQ(q.value("fiscal_year_id", 0), 7);
    EXPECT_FALSE(q.contains("q"));

    // Clearing a bound by emptying its field; reset keeps the search and the sort.
    EXPECT_TRUE(reg.commitAmount(false, u" "_s));
    EXPECT_FALSE(reg.filters().amountMax.has_value());
    reg.setSearch(u"x"_s);
    reg.resetFilters();
    // The lower bound and the account were still set before the reset, so comparing with an empty
    // filter set shows that they went too.
    EXPECT_EQ(reg.filters(), EntryFilters{});
    EXPECT_EQ(reg.search(), u"x"_s);
    EXPECT_EQ(reg.sort().key, std::optional<QString>(u"amount"_s));
}

TEST(EntriesRegister, SummaryNamesUnknownJournalsAndPartiesByTheirIds)
{
    EntriesRegister reg(1, u"2025"_s);
    Journal sales;
    sales.id = 4;
    sales.code = u"VEN"_s;
    ThirdParty party;
    party.id = 9;
    party.name = u"AB Consult"_s;
    // The caller supplies the date and amount formats. The expected text below calls the same
    // period function, so it does not depend on how Qt writes a date.
    const auto period = [](const QDate& from, const QDate& to) -> QString {
        return from.toString() + u'-' + to.toString();
    };
    const auto amount = [](const Decimal& d) { return d.toString(2); };

    EntryFilters f;
    // Journal 12 is not in the list handed to the summary, so it shows as "#12", while party 9 is
    // found and shown by name.
    f.journalId = 12;
    f.thirdPartyId = 9;
    f.amountMin = Decimal(10);
    reg.setFilters(f);
    EXPECT_EQ(reg.activeFilterCount(), 3);
    EXPECT_EQ(reg.activeFilterSummary({sales}, {party}, period, amount).join(u" · "_s).toStdString(),
              "#12 · AB Consult · à partir de 10.00");

    f.journalId = 4;
    f.thirdPartyId = 10;
    f.amountMax = Decimal(20);
    f.account = u"61"_s;
    f.from = QDate(2025, 1, 1);
    f.to = QDate(2025, 3, 31);
    reg.setFilters(f);
    // Seven values are set, as the lower bound of 10 is still there from before. They make five
    // parts: journal, period, party, account and amounts.
    EXPECT_EQ(reg.activeFilterCount(), 5); // the two bounds count once
    EXPECT_EQ(reg.activeFilterSummary({sales}, {party}, period, amount).join(u" · "_s),
              u"VEN · "_s + period(*f.from, *f.to) + u" · #10 · Compte 61 · de 10.00 à 20.00"_s);
    // Starting from empty filters leaves the upper bound alone, which has its own wording.
    f = {};
    f.amountMax = Decimal(20);
    reg.setFilters(f);
    EXPECT_EQ(reg.activeFilterSummary({}, {}, period, amount).join(u" · "_s).toStdString(), "jusqu'à 20.00");
}

TEST(EntriesRegister, ExportBodies)
{
    EntriesRegister reg(7, u"2025"_s);
    // Page 1 holds entries 1 to 4; 1 and 2 share a document, 3 has another, 4 none.
    reg.setFirstPage({entriesRegisterEntry(1, 50), entriesRegisterEntry(2, 50), entriesRegisterEntry(3, 60),
                      entriesRegisterEntry(4)});
    // The rows are selected while page 1 still shows them; the selection is held by id and
    // outlives the change of filter and page below.
    for (std::int64_t id : {1, 3, 4})
        reg.setSelected(id, true);
    // The blanks around the word are dropped before it is sent, as the list export below shows.
    reg.setSearch(u"  Entry "_s);
    EntryFilters f;
    f.journalId = 2;
    reg.setFilters(f);
    // The journal filter leaves entry 1 out of the next page 1.
    reg.setFirstPage({entriesRegisterEntry(2, 50), entriesRegisterEntry(3, 60), entriesRegisterEntry(4),
                      entriesRegisterEntry(5, 70)});

    // `true` exports the selected ids, `false` the list as filtered and searched. Both kinds go
    // through the same filter type, so the ids must be empty for a list and the search absent for
    // a selection.
    const EntryExportFilter selection = reg.exportFilter(u"csv"_s, true);
    EXPECT_EQ(selection.ids, (std::vector<std::int64_t>{1, 3, 4})); // all three, the hidden one too
    EXPECT_EQ(selection.journalId, std::optional<std::int64_t>(2));
    EXPECT_FALSE(selection.q.has_value()); // the search goes with the list only
    const Json body = ApiClientExports::entriesBody(selection);
    EXPECT_EQ(body.value("format", ""), "csv");
    EXPECT_EQ(body.value("fiscal_year_id", 0), 7);

    const EntryExportFilter list = reg.exportFilter(u"xlsx"_s, false);
    EXPECT_TRUE(list.ids.empty());
    EXPECT_EQ(list.q, std::optional<QString>(u"Entry"_s));

    // Only the documents of the selected entries still held, each once, first seen first.
    reg.setSelected(2, true);
    reg.setSelected(5, true);
    // The rows held are 2, 3, 4 and 5. Entry 1 is selected but no longer held, so 50 comes from
    // entry 2; 3 gives 60, 4 has no document and 5 gives 70. Entry 2 was selected after 3 yet
    // comes first, so the order is not that of selecting.
    EXPECT_EQ(reg.selectedDocumentIds(), (std::vector<std::int64_t>{50, 60, 70}));
    reg.clearSelection();
    reg.setSelected(4, true);
    EXPECT_TRUE(reg.selectedDocumentIds().empty());

    // Dates in file names are written year first with two-digit months and days.
    EXPECT_EQ(EntriesRegister::exportFileName(u"2025"_s, QDate(2026, 3, 4), u"xlsx"_s),
              u"ecritures_2025_2026-03-04.xlsx"_s);
    EXPECT_EQ(EntriesRegister::documentsFileName(QDate(2026, 3, 4)), u"pieces_2026-03-04.zip"_s);
}

TEST(EntriesRegister, SelectionHeaderAndKeyboard)
{
    EntriesRegister reg(1, u"2025"_s);
    reg.move(1); // no rows: nothing happens
    EXPECT_EQ(reg.cursor(), -1);
    reg.setFirstPage(entriesRegisterRange(1, 3));
    reg.move(-1); // from no cursor, both directions give the first row
    EXPECT_EQ(reg.cursor(), 0);
    // A move past the end stops at the last row: from 0, five steps down in three rows give 2.
    reg.move(5);
    EXPECT_EQ(reg.cursor(), 2);
    EXPECT_EQ(reg.current()->id, 3);

    EXPECT_EQ(reg.headerCheck(), HeaderCheck::none);
    reg.setSelected(2, true);
    EXPECT_EQ(reg.headerCheck(), HeaderCheck::some);
    // With some rows selected the toggle selects the rest; it clears the selection only once all
    // visible rows are in it.
    reg.toggleAllVisible();
    EXPECT_EQ(reg.headerCheck(), HeaderCheck::all);
    reg.toggleAllVisible();
    EXPECT_TRUE(reg.selection().isEmpty());

    reg.toggleExpanded(2);
    reg.toggleExpanded(3);
    EXPECT_EQ(reg.expanded(), std::optional<std::int64_t>(3)); // one open row at a time
    reg.toggleExpanded(3);
    EXPECT_FALSE(reg.expanded().has_value());
}

TEST(EntriesRegister, LoadAllPages)
{
    // A page of fewer than 100 rows is the last one. A full page says nothing about what follows,
    // so with exactly 100 entries more pages are still offered, page 2 is asked and comes back
    // empty, and the load ends as done with no extra rows.
    struct Case {
        const char* why;
        std::int64_t total;
        std::optional<int> failOn;
        bool ignoresPage;
        // Whether further pages are offered once page 1 is in, before any load.
        bool footerBefore;
        LoadAllOutcome::Kind kind;
        std::vector<int> asked;
        // Rows kept beyond page 1. For 250 entries that is 100 from page 2 and 50 from page 3, and
        // the short page 3 means that page 4 is not asked.
        std::size_t extra;
        bool allLoaded;
    } cases[] = {
        {"short first page", 99, {}, false, false, LoadAllOutcome::Kind::skipped, {}, 0, false},
        {"exactly one page", 100, {}, false, true, LoadAllOutcome::Kind::done, {2}, 0, true},
        {"two and a half pages", 250, {}, false, true, LoadAllOutcome::Kind::done, {2, 3}, 150, true},
        {"failed third page keeps page 2", 350, 3, false, true, LoadAllOutcome::Kind::failed, {2, 3}, 100, false},
        {"service ignoring the page", 500, {}, true, true, LoadAllOutcome::Kind::repeated, {2}, 0, false},
    };
    // The service that ignores the page number answers page 2 with ids 1 to 100 again. The load
    // must notice this and stop, as each answer is a full page and the end would never come.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EntriesRegister reg(1, u"2025"_s);
        reg.setGridMode(true);
        EntriesRegisterPages service{.total = c.total, .failOn = c.failOn, .ignoresPage = c.ignoresPage};
        // Page 1 is handed over directly, which is why the pages asked begin at 2.
        reg.setFirstPage(entriesRegisterRange(1, std::min<std::int64_t>(c.total, 100)));
        EXPECT_EQ(reg.offersMorePages(), c.footerBefore);
        if (!c.footerBefore)
            continue;
        // A failing page does not throw out of the load: the outcome carries the failure, so a
        // value is expected in each case.
        const auto out = kvtest::run(reg.loadAllPages(service.fetch()));
        ASSERT_TRUE(out.value.has_value());
        EXPECT_EQ(out.value->kind, c.kind);
        EXPECT_EQ(service.asked, c.asked);
        EXPECT_EQ(reg.extraPages().size(), c.extra);
        EXPECT_EQ(reg.allLoaded(), c.allLoaded);
        EXPECT_FALSE(reg.loadingAll());
        // After a failure or a repeated page the offer stays, so the load can be started again.
        EXPECT_EQ(reg.offersMorePages(), !c.allLoaded);
        if (c.kind == LoadAllOutcome::Kind::done) {
            // The count in the outcome includes page 1, unlike the extra rows.
            EXPECT_EQ(out.value->rows, c.total);
        }
        if (c.kind == LoadAllOutcome::Kind::failed) {
            EXPECT_EQ(out.value->message, u"Service down"_s);
        }
    }
}

TEST(EntriesRegister, LoadAfterFailureStartsAgainFromPageTwo)
{
    EntriesRegister reg(1, u"2025"_s);
    reg.setGridMode(true);
    EntriesRegisterPages service{.total = 250, .failOn = 3};
    reg.setFirstPage(entriesRegisterRange(1, 100));
    kvtest::run(reg.loadAllPages(service.fetch()));
    ASSERT_EQ(reg.extraPages().size(), 100u);
    // The function made by the service reads the struct itself, so clearing the failure here is
    // enough to let page 3 through.
    service.failOn.reset();
    service.asked.clear();
    const auto out = kvtest::run(reg.loadAllPages(service.fetch()));
    // The second load does not go on from page 3. It asks page 2 again and its rows replace those
    // kept from the failed load; adding them would show ids 101 to 200 twice.
    EXPECT_EQ(service.asked, (std::vector<int>{2, 3}));
    EXPECT_EQ(out.value->rows, 250);
    EXPECT_EQ(reg.extraPages().size(), 150u); // page 2 once, not twice
    EXPECT_EQ(reg.visibleRows().size(), 250u);
}

TEST(EntriesRegister, ReloadDuringLoadDropsItsRows)
{
    EntriesRegister reg(1, u"2025"_s);
    reg.setGridMode(true);
    EntriesRegisterPages service{.total = 500};
    reg.setFirstPage(entriesRegisterRange(1, 100));
    std::vector<EntryPageRequest> requests;
    // The inner function is kept inside this one, so it lives as long as the wrapper does. The
    // request is stored before the filter changes, so it shows what the load itself passed on.
    auto fetch = [&, inner = service.fetch()](EntryPageRequest request) {
        requests.push_back(request);
        // The user picks a journal while page 3 is on its way.
        if (request.page == 3) {
            EntryFilters f;
            f.journalId = 5;
            reg.setFilters(f);
        }
        // Page 3 is still asked and answered after the change. The load finds out when the answer
        // is back and then drops it.
        return inner(request);
    };
    const auto out = kvtest::run(reg.loadAllPages(fetch));
    EXPECT_EQ(out.value->kind, LoadAllOutcome::Kind::abandoned);
    EXPECT_EQ(service.asked, (std::vector<int>{2, 3})); // no page 4 under the new filters
    // The rows of page 2 had already arrived, but they belong to the old filters and go as well.
    EXPECT_TRUE(reg.extraPages().empty());
    EXPECT_FALSE(reg.loadingAll());
    EXPECT_FALSE(reg.allLoaded());
    // Every page of the abandoned load was asked under the filters it started with.
    for (const EntryPageRequest& r : requests)
        EXPECT_FALSE(r.filters.journalId.has_value());

    // The new page 1 can load its own pages.
    reg.setFirstPage(entriesRegisterRange(1, 100));
    const auto again = kvtest::run(reg.loadAllPages(service.fetch()));
    EXPECT_EQ(again.value->kind, LoadAllOutcome::Kind::done);
    // Pages 2 to 5 bring 100 rows each. Page 5 is full, so page 6 is asked too and comes back
    // empty.
    EXPECT_EQ(reg.extraPages().size(), 400u);
}

TEST(EntriesRegister, SearchNarrowsFirstAndFurtherPagesTogether)
{
    EntriesRegister reg(1, u"2025"_s);
    EntriesRegisterPages service{.total = 150};
    reg.setFirstPage(entriesRegisterRange(1, 100));
    reg.setGridMode(true);
    kvtest::run(reg.loadAllPages(service.fetch()));
    // The search works on rows already held, with no new page handed in. It matches part of the
    // label, giving 1 + 10 + 51 = 62 rows.
    reg.setSearch(u"Entry 1"_s); // 1, 10 to 19 and 100 to 150
    EXPECT_EQ(reg.visibleRows().size(), 62u);
    reg.setGridMode(false);                   // the list shows page 1 only
    EXPECT_EQ(reg.visibleRows().size(), 12u); // 1, 10 to 19 and 100
}

} // namespace
