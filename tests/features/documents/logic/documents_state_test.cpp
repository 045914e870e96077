// The documents tab without a widget: what each list call asks, the imports waiting for
// validation, the amount bounds, the counts on the filter segments, paging, the server sort,
// the keyboard cursor, the 20-second refresh, the header's width rules and which shortcuts
// answer.
#include <gtest/gtest.h>

#include <stdexcept>

#include "features/documents/logic/documents_rules.h"
#include "features/documents/logic/documents_state.h"
#include "l10n/app_locale.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "session/session.h"
#include "support/extreme_amounts.h"
#include "support/fake_clock.h"
#include "support/manual_time.h"
#include "support/memory_secret_store.h"
#include "support/wait.h"
#include "util/doc_selection.h"
#include "util/formats.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// The year covers calendar 2026, so a state made without a period filter asks for 1 January to 31
// December 2026. The first-request test checks exactly those two dates.
FiscalYear docsYear()
{
    FiscalYear y;
    y.id = 7;
    y.code = u"2026"_s;
    y.startsOn = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
    y.endsOn = QDateTime(QDate(2026, 12, 31), QTime(0, 0));
    return y;
}

// Without `pdf` the document has no file address at all, which is what separates a row that can be
// previewed from one that can only be opened.
ImportedDocument docsDoc(std::int64_t id, const QString& status = u"pending"_s, bool pdf = false)
{
    ImportedDocument d;
    d.id = id;
    d.status = status;
    if (pdf)
        d.pdfUrl = u"https://files.test/"_s + QString::number(id) + u".pdf"_s;
    return d;
}

// A negative `total` means "as many as the rows given". Tests about paging pass a larger one, such
// as 12 rows out of 112.
DocumentsPage docsPage(std::vector<ImportedDocument> docs, std::int64_t current = 1, std::int64_t last = 1,
                       std::int64_t total = -1)
{
    DocumentsPage p;
    // The size has to be read before the next line moves `docs` away; after the move the vector's
    // size can no longer be relied on.
    p.total = total < 0 ? static_cast<std::int64_t>(docs.size()) : total;
    p.data = std::move(docs);
    p.currentPage = current;
    p.lastPage = last;
    return p;
}

// `created` is optional because the merge has a rule of its own for undated imports; pass nullopt
// to reach it.
DocumentImport docsImport(std::int64_t id, const QString& status, std::optional<QDateTime> created)
{
    DocumentImport i;
    i.id = id;
    i.status = status;
    i.createdAt = created;
    i.originalName = u"file-"_s + QString::number(id);
    return i;
}

// A state over fake lists: every documents call is recorded, answers come from `page`, and
// `holdPage` keeps a call running until time moves on.
class DocsStateFixture : public ::testing::Test {
protected:
    // The locale belongs to the whole process, not to the fixture, so it is set before each test
    // and does not depend on which test ran earlier.
    void SetUp() override { AppLocale::instance().code.set(u"en"_s); }
    // Calls still waiting on the fake time end now, so none is left suspended.
    void TearDown() override { settle(); }

    // Builds a state whose calls, waits and refresh ticks are all driven by the fixture. Set
    // `signedIn`, `holdPage`, `imports` and `importDelay` before calling it, because the first
    // load starts here. The fakes capture the fixture, so a state must not outlive it.
    std::unique_ptr<DocumentsState> make()
    {
        DocumentsState::Dependencies deps;
        deps.session = signedIn;
        // Waits run on `time` while the refresh ticks run on `clock`. A test moves each one
        // separately, so ending a debounce with settle() does not bring the next refresh any
        // closer.
        deps.sleep = time.sleeper();
        deps.refreshTicker = clock.factory();
        deps.now = time.clock();
        // With the reference lists left out, the only recorded traffic is documents and imports,
        // and no third party is known by name.
        deps.loadReferenceLists = false;
        deps.fetchPage = [this](DocumentsQueryArgs args) -> QCoro::Task<DocumentsPage> {
            // Recorded before any wait, so `calls` counts requests started, not requests answered.
            // Tests can then check a call that is still held.
            calls.push_back(args);
            if (holdPage)
                co_await time.sleeper()(std::chrono::seconds(5));
            // The answer is a copy made when the call ends. A held call therefore returns what
            // `page` contains by then, and changes made by the state never reach the fixture's own
            // page.
            co_return DocumentsPage(page);
        };
        // One call per import status. With `importDelay` at 0 it answers without waiting;
        // otherwise it is suspended on the fake time like a held page.
        deps.fetchImports = [this](QString status) -> QCoro::Task<std::vector<DocumentImport>> {
            importCalls.push_back(status);
            if (importDelay > 0)
                co_await time.sleeper()(std::chrono::milliseconds(importDelay));
            // The failure comes after the delay, so the refused call has been running alongside
            // the other two rather than failing before they start.
            if (failingStatus == status)
                throw std::runtime_error("refused");
            // Indexing the map creates an empty list for a status the test did not fill, so an
            // unset status answers with no imports instead of failing.
            co_return std::vector<DocumentImport>(imports[status]);
        };
        auto state = std::make_unique<DocumentsState>(api, company(), docsYear(), deps);
        // Moves just far enough for the first imports to arrive. A page held for 5 seconds is
        // still running when make() returns, which lets a test look at the state between the two
        // answers.
        time.advance(std::chrono::milliseconds(importDelay));
        kvtest::drainEvents();
        return state;
    }

    Company company() const
    {
        Company c;
        c.publicToken = u"tok-docs"_s;
        c.code = u"D1"_s;
        c.name = u"Dossier"_s;
        return c;
    }

    // Lets a debounced run or a held call finish.
    void settle() { time.advance(std::chrono::seconds(6)); }

    // The order of these four members matters: `device` refers to `vault` and `prefs`, and `api`
    // to all three, so each must be built after what it uses and destroyed before it.
    Preferences prefs;
    kvtest::MemorySecretStore vault;
    DeviceIdentity device{vault, prefs};
    ApiClient api{ApiClient::dioFor(u"http://127.0.0.1:1"_s), prefs, vault, device};
    // The signed-in user's session the next state is made in; none: a view shown alone.
    Session* signedIn = nullptr;
    // Starts inside the fiscal year of docsYear(), and stands still until a test advances it.
    kvtest::ManualTime time{QDateTime(QDate(2026, 5, 4), QTime(10, 0))};
    kvtest::FakeClock clock;

    // Three documents for the default answer: one pending, one booked, and one pending with a
    // file. Tests that replace a record or compare rows count on this order.
    DocumentsPage page = docsPage({docsDoc(1), docsDoc(2, u"booked"_s), docsDoc(3, u"pending"_s, true)});
    // May be switched on after make() to hold only later loads, or before it to hold the very
    // first one.
    bool holdPage = false;
    std::vector<DocumentsQueryArgs> calls;
    QStringList importCalls;
    std::map<QString, std::vector<DocumentImport>> imports;
    // Nullopt matches no status, so by default no import call fails.
    std::optional<QString> failingStatus;
    // In milliseconds; make() advances by the same amount.
    int importDelay = 0;
};

// ---- what one list call asks -------------------------------------------------------------

TEST(DocumentsQueryArgsTest, FiltersBecomeTheCallsArguments)
{
    // `type` and `status` are what the user picked; the three fields after them are what the call
    // must carry.
    struct Case {
        const char* name;
        std::optional<QString> type;
        std::optional<QString> status;
        std::optional<QString> direction;
        std::optional<QString> apiType;
        std::optional<QString> apiStatus;
    };
    // Sale and purchase travel as a direction, credit notes and receipts as a type, never both at
    // once. A status passes through unchanged except to_validate, which is left out because those
    // rows come from the import calls.
    const Case cases[] = {
        {"all", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"sale", u"sale"_s, std::nullopt, u"sale"_s, std::nullopt, std::nullopt},
        {"purchase", u"purchase"_s, u"booked"_s, u"purchase"_s, std::nullopt, u"booked"_s},
        {"credit notes have no direction", u"credit"_s, std::nullopt, std::nullopt, u"credit-notes"_s, std::nullopt},
        {"receipts have no direction", u"receipts"_s, u"pending"_s, std::nullopt, u"receipts"_s, u"pending"_s},
        {"to_validate sends no status", u"sale"_s, u"to_validate"_s, u"sale"_s, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentFilters f;
        f.type = c.type;
        f.status = c.status;
        // Ascending is passed as true with no sort key on purpose: the check below expects false,
        // so the flag must be dropped along with the missing key. The padded search must come out
        // trimmed.
        const DocumentsQueryArgs args =
            buildDocumentsArgs(f, u"  acme  "_s, QDate(2026, 1, 1), QDate(2026, 12, 31), std::nullopt, true, 2, 25);
        EXPECT_EQ(args.direction, c.direction);
        EXPECT_EQ(args.type, c.apiType);
        EXPECT_EQ(args.status, c.apiStatus);
        EXPECT_EQ(args.q, u"acme"_s);
        EXPECT_EQ(args.page, 2);
        EXPECT_EQ(args.perPage, 25);
        EXPECT_FALSE(args.ascending) << "no direction without a sort key";
    }
}

TEST(DocumentsQueryArgsTest, PeriodOrFiscalYearAndTheSort)
{
    DocumentFilters f;
    // The fiscal year here straddles two calendar years, and with no period set its own bounds are
    // sent.
    DocumentsQueryArgs args =
        buildDocumentsArgs(f, u"   "_s, QDate(2025, 7, 1), QDate(2026, 6, 30), u"date"_s, false, 1, 50);
    EXPECT_EQ(args.from, QDate(2025, 7, 1));
    EXPECT_EQ(args.to, QDate(2026, 6, 30));
    EXPECT_TRUE(args.q.isEmpty()) << "a blank search is not sent";
    EXPECT_EQ(args.sort, u"date"_s);
    EXPECT_FALSE(args.ascending);

    // The quarter ends on the same day as the fiscal year, so the start date, moving from 1 July
    // 2025 to 1 April 2026, is what shows the period taking over.
    f.period = DateRange{QDate(2026, 4, 1), QDate(2026, 6, 30)};
    args = buildDocumentsArgs(f, {}, QDate(2025, 7, 1), QDate(2026, 6, 30), u"number"_s, true, 1, 50);
    EXPECT_EQ(args.from, QDate(2026, 4, 1));
    EXPECT_EQ(args.to, QDate(2026, 6, 30));
    EXPECT_EQ(args.sort, u"number"_s);
    EXPECT_TRUE(args.ascending);
}

// The link is stored on the session and taken by the next state made in it. It must be set before
// make(), since the search has to be in the first request rather than in a second one.
TEST_F(DocsStateFixture, ThePanelLinksSearchGoesInTheFirstRequestOnce)
{
    Session session(api);
    signedIn = &session;
    DocumentsState::setPendingLink(session, u"INV-77"_s, u"123456"_s);
    auto first = make();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().q, u"INV-77"_s);
    EXPECT_EQ(first->linkedBrevalundDocumentId(), u"123456"_s);
    EXPECT_EQ(calls.front().from, QDate(2026, 1, 1));
    EXPECT_EQ(calls.front().to, QDate(2026, 12, 31));
    EXPECT_EQ(calls.front().page, 1);
    EXPECT_EQ(calls.front().perPage, 50);
    EXPECT_FALSE(calls.front().sort);

    calls.clear();
    // Same session, still signed in: only the first state having consumed the link explains the
    // empty search here.
    auto second = make();
    ASSERT_FALSE(calls.empty());
    EXPECT_TRUE(calls.front().q.isEmpty()) << "a later tab starts without the link";
    EXPECT_FALSE(second->linkedBrevalundDocumentId());
}

// A link followed just before a sign-out is the user's: the next user's first tab opens without
// its search or its document.
TEST_F(DocsStateFixture, ALinkLeftInOneSessionIsNotTakenInTheNext)
{
    auto first = std::make_unique<Session>(api);
    DocumentsState::setPendingLink(*first, u"INV-77"_s, u"123456"_s);
    first.reset();
    Session next(api);
    auto state = make();
    ASSERT_FALSE(calls.empty());
    EXPECT_TRUE(calls.front().q.isEmpty());
    EXPECT_FALSE(state->linkedBrevalundDocumentId());
}

TEST_F(DocsStateFixture, TheWholeFilterAsksTheSameFiltersWithoutSort)
{
    auto state = make();
    state->setFilter([](DocumentFilters& f) {
        f.type = u"credit"_s;
        f.thirdPartyId = 9;
    });
    state->toggleSort(u"date"_s);
    state->setSearchText(u"x"_s);
    // Read without advancing the time: the arguments reflect the new search text at once, and only
    // the request itself waits for the debounce.
    const DocumentsQueryArgs page = state->documentsArgs();
    // Used to ask for the whole filtered set, so it takes its own page and size. It shares type,
    // party and search with the visible list but drops the sort.
    const DocumentsQueryArgs whole = state->filterArgs(1, 500);
    EXPECT_EQ(page.type, u"credit-notes"_s);
    EXPECT_EQ(whole.type, page.type);
    EXPECT_EQ(whole.thirdPartyId, 9);
    EXPECT_EQ(whole.q, u"x"_s);
    EXPECT_EQ(page.sort, u"date"_s);
    EXPECT_FALSE(whole.sort);
    EXPECT_EQ(whole.perPage, 500);
}

// ---- reloads ---------------------------------------------------------------------------------

TEST_F(DocsStateFixture, ToValidateIsNeitherReloadedNorRefreshed)
{
    // In this mode the rows are imports, so a documents request would be wasted. A manual reload
    // asks the three import statuses again, while the 20-second tick asks for nothing.
    auto state = make();
    state->setFilter([](DocumentFilters& f) { f.status = u"to_validate"_s; });
    // Lets whatever the filter change started finish first, so that the counts below belong to
    // reload() alone.
    settle();
    calls.clear();
    importCalls.clear();

    state->reload();
    settle();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(importCalls.size(), 3) << "the imports reload";

    // This moves the refresh clock by one full period; the settle() that follows gives any wrongly
    // started call time to show up.
    clock.advance(std::chrono::seconds(20));
    settle();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(importCalls.size(), 3) << "the timer never refreshes the imports";
}

TEST_F(DocsStateFixture, TheRefreshRunsOnlyWhenNothingElseDoes)
{
    // `arrange` puts a fresh state into one situation, and `refreshes` says whether the tick at 20
    // seconds may still load.
    struct Case {
        const char* name;
        std::function<void(DocumentsState&)> arrange;
        bool refreshes;
    };
    // Exporting is the one activity here that leaves the refresh running. A single busy document,
    // booking all, zipping and a held keyboard position each block it on their own.
    const std::vector<Case> cases = {
        {"idle", [](DocumentsState&) {}, true},
        {"an action runs", [](DocumentsState& s) { s.setBusyId(2); }, false},
        {"booking all", [](DocumentsState& s) { s.setBookingAll(true); }, false},
        {"zipping", [](DocumentsState& s) { s.setZipping(true); }, false},
        {"an export does not stop it", [](DocumentsState& s) { s.setExporting(true); }, true},
        {"the keyboard is in the list", [](DocumentsState& s) { s.setRefreshHeld(true); }, false},
        {"to_validate", [](DocumentsState& s) { s.setFilter([](DocumentFilters& f) { f.status = u"to_validate"_s; }); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = make();
        c.arrange(*state);
        settle();
        calls.clear();
        // The refresh clock has not moved since make(), as settle() advances the other one. So 19
        // seconds stay quiet and the twentieth is the exact moment of the tick.
        clock.advance(std::chrono::seconds(19));
        EXPECT_TRUE(calls.empty());
        clock.advance(std::chrono::seconds(1));
        EXPECT_EQ(calls.size(), c.refreshes ? 1u : 0u);
        // Finishes a refresh that did start before the state of this case is destroyed.
        settle();
    }
}

TEST_F(DocsStateFixture, TheRefreshWaitsForALoadThatRuns)
{
    auto state = make();
    // Switched on only after make(), so the first load is already complete and the reload below is
    // the one that keeps running.
    holdPage = true;
    state->reload();
    ASSERT_TRUE(state->documentsQuery().loading());
    calls.clear();
    // A tick during a load is skipped, not queued: after settle() ends the load, it takes another
    // tick to produce a request.
    state->tick();
    EXPECT_TRUE(calls.empty());
    settle();
    EXPECT_FALSE(state->documentsQuery().loading());
    state->tick();
    EXPECT_EQ(calls.size(), 1u);
    settle();
}

TEST_F(DocsStateFixture, TypingReloadsOncePerPause)
{
    auto state = make();
    // Page 3 and a set cursor give the typing something to undo. Both go back to their start on
    // the keystroke itself, before the debounced request leaves.
    state->goToPage(3);
    state->setCursor(1);
    calls.clear();
    state->setSearchText(u"a"_s);
    state->setSearchText(u"ac"_s);
    state->setSearchText(u"acm"_s);
    EXPECT_EQ(state->page(), 1);
    EXPECT_EQ(state->cursor(), -1);
    // The pause is 250 milliseconds after the last keystroke: nothing at 249, one request at 250,
    // carrying only the final text.
    time.advance(std::chrono::milliseconds(249));
    EXPECT_TRUE(calls.empty());
    time.advance(std::chrono::milliseconds(1));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls.front().q, u"acm"_s);
    EXPECT_EQ(calls.front().page, 1);
}

TEST_F(DocsStateFixture, FinishedImportsRerunTheImportsWhenTheirNumberChanges)
{
    auto state = make();
    importCalls.clear();
    // A new state starts from a count of 0, so reporting 0 is not a change and asks for nothing.
    state->onFinishedImportsCount(0);
    settle();
    EXPECT_TRUE(importCalls.isEmpty()) << "no change from the start";
    // Reporting 2 twice gives a single rerun, seen as 3 import calls below rather than 6.
    state->onFinishedImportsCount(2);
    state->onFinishedImportsCount(2);
    EXPECT_TRUE(importCalls.isEmpty()) << "debounced";
    settle();
    EXPECT_EQ(importCalls.size(), 3);
}

// ---- imports to validate -----------------------------------------------------------------------

TEST(DocumentsPendingImportsTest, MergedOnceNewestFirstUndatedAsTheYear2000)
{
    // Midnight on 1 January 2000, local time, is the date an undated import is sorted by. The two
    // records placed a minute on either side of it pin that value down.
    const QDateTime jan2000(QDate(2000, 1, 1), QTime(0, 0), Qt::LocalTime);
    // Each inner list is one call's answer. Import 1 appears in two of them, and import 9 carries
    // the status failed, which does not wait for validation.
    const std::vector<std::vector<DocumentImport>> answers = {
        {docsImport(1, u"ready"_s, QDateTime(QDate(2026, 3, 1), QTime(8, 0))), docsImport(2, u"ready"_s, std::nullopt),
         docsImport(9, u"failed"_s, QDateTime(QDate(2026, 3, 9), QTime(8, 0)))},
        {docsImport(3, u"needs_review"_s, jan2000.addSecs(-60)),
         docsImport(1, u"needs_review"_s, QDateTime(QDate(2026, 3, 1), QTime(8, 0)))},
        {docsImport(4, u"duplicate"_s, jan2000.addSecs(60))},
    };
    // Traced: 1 is from March 2026, 4 is a minute past the 2000 mark, 2 is undated and sits on it,
    // 3 is a minute before. Import 9 would come first by date but is dropped for its status.
    const std::vector<DocumentImport> merged = mergePendingImports(answers);
    std::vector<std::int64_t> ids;
    for (const auto& i : merged)
        ids.push_back(i.id);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 4, 2, 3}));
    EXPECT_EQ(merged.front().status, u"needs_review"_s) << "the later answer's record, in the first place";
}

TEST_F(DocsStateFixture, TheThreeImportCallsRunAtOnceAndOneFailureFailsTheLoad)
{
    importDelay = 100;
    // Only this status has a record; the other two answer with empty lists, so the merged list
    // holds one import.
    imports[u"ready"_s] = {docsImport(5, u"ready"_s, std::nullopt)};
    auto state = make();
    ASSERT_TRUE(state->pendingQuery().value());
    EXPECT_EQ(state->pendingQuery().value()->size(), 1u);

    importCalls.clear();
    failingStatus = u"needs_review"_s;
    // Time is not advanced before the next check, so three recorded calls mean that none waited
    // for another's answer.
    state->reload();
    EXPECT_EQ(importCalls.size(), 3) << "all three asked before any answered";
    // One refusal turns the whole load into an error, yet the previous value is kept beside it,
    // and the badge count is still taken from that value.
    settle();
    EXPECT_TRUE(state->pendingQuery().error());
    ASSERT_TRUE(state->pendingQuery().value()) << "the last list stays";
    EXPECT_EQ(state->pendingQuery().value()->size(), 1u);
    EXPECT_EQ(state->pendingImportCount(), 1);
}

// ---- amounts -----------------------------------------------------------------------------------

TEST(DocumentsAmountInputTest, TypedTextReadsAsABound)
{
    // `readable` and `value` are separate because a blank field is fine and means "no bound",
    // while nonsense is not fine and also has no value.
    struct Case {
        QString text;
        bool readable;
        std::optional<QString> value;
    };
    // Ordinary spaces are dropped and a comma serves as the decimal mark, so "1 234,50" equals
    // 1234.5. The whole text must be a number: "12abc" is refused rather than read as 12. No-break
    // spaces, a second comma, non-finite words and a 20-digit number are refused too.
    const Case cases[] = {
        {u"1 234,50"_s, true, u"1234.5"_s},
        {u"  12.5 "_s, true, u"12.5"_s},
        {u""_s, true, std::nullopt},
        {u"   "_s, true, std::nullopt},
        {u"abc"_s, false, std::nullopt},
        {u"12abc"_s, false, std::nullopt},
        {u"1\u00A0234"_s, false, std::nullopt},
        {u"1\u202F234"_s, false, std::nullopt},
        {u"NaN"_s, false, std::nullopt},
        {u"Infinity"_s, false, std::nullopt},
        {u"-inf"_s, false, std::nullopt},
        {u"99999999999999999999"_s, false, std::nullopt},
        {u"1,2,3"_s, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const AmountInput input = readAmountInput(c.text);
        EXPECT_EQ(input.readable, c.readable);
        EXPECT_EQ(input.value, c.value ? Decimal::parse(*c.value) : std::nullopt);
    }
}

TEST(DocumentsAmountInputTest, ExtremeBoundsReadWithinTheTypedLimitAndFormat)
{
    // The shared table says for each typed text whether it must be readable. Those that give a
    // value go on to be formatted as a filter bound.
    for (const kvtest::ExtremeAmount& c : kvtest::kExtremeAmounts) {
        const QString typed = QString::fromUtf16(c.typed);
        SCOPED_TRACE(typed.toStdString());
        const AmountInput input = readAmountInput(typed);
        EXPECT_EQ(input.readable, c.reads);
        if (!input.value)
            continue;
        DocumentFilters filters;
        // The same value on both sides still makes one summary item, since the two bounds are
        // described together.
        filters.amountMin = input.value;
        filters.amountMax = input.value;
        const std::vector<FilterSummaryItem> items = activeFilterSummary(filters, {}, QString());
        ASSERT_EQ(items.size(), 1u);
        ASSERT_TRUE(items.front().min);
        // What the active filters line writes for the bound.
        EXPECT_FALSE(formatAmount(*items.front().min, NumberFormatStyle::belgian, u"fr"_s).isEmpty());
    }
}

TEST_F(DocsStateFixture, CommittingAnAmountFiltersOnceAndKeepsUnreadableText)
{
    auto state = make();
    // Moves off the first page so that the commit's return to page 1 can be seen.
    state->goToPage(2);
    settle();
    calls.clear();

    // True selects the minimum bound. Typing only keeps the text; the commit turns it into a
    // filter, and the two together cost one request.
    state->setAmountText(true, u"1 234,50"_s);
    state->commitAmount(true);
    settle();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls.back().amountMin, Decimal::parse(u"1234.5"_s));
    EXPECT_EQ(calls.back().page, 1);

    state->commitAmount(true); // leaving the field again
    settle();
    EXPECT_EQ(calls.size(), 1u) << "the same value does not reload";

    // Unreadable text leaves the previous bound of 1234.5 in force and stays in the field for the
    // user to correct.
    state->setAmountText(true, u"douze"_s);
    state->commitAmount(true);
    settle();
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(state->filters().amountMin, Decimal::parse(u"1234.5"_s));
    EXPECT_EQ(state->amountText(true), u"douze"_s);

    // An emptied field is readable without a value, so committing it removes the bound, which is a
    // change and reloads.
    state->setAmountText(true, QString());
    state->commitAmount(true);
    settle();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_FALSE(calls.back().amountMin);
}

// ---- active filters ------------------------------------------------------------------------------

TEST_F(DocsStateFixture, ActiveFiltersCountAndSummary)
{
    using Kind = FilterSummaryItem::Kind;
    auto state = make();
    state->setSearchText(u" invoice "_s);
    EXPECT_EQ(state->activeFilterCount(), 0) << "the search is not a filter";
    EXPECT_TRUE(state->activeFilterSummary(true, false).empty());

    // Type, status, period, third party and amounts make five. The full summary has six entries
    // because it also lists the search.
    state->setFilter([](DocumentFilters& f) {
        f.type = u"receipts"_s;
        f.status = u"booked"_s;
        f.period = DateRange{QDate(2026, 1, 1), QDate(2026, 3, 31)};
        f.thirdPartyId = 404;
        f.amountMin = Decimal(10);
        f.amountMax = Decimal(20);
    });
    EXPECT_EQ(state->activeFilterCount(), 5) << "both amounts count once";

    const auto all = state->activeFilterSummary();
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all[0].kind, Kind::type);
    EXPECT_EQ(all[0].key, u"batch.filter_receipts"_s);
    EXPECT_EQ(all[1].key, u"documents.status_booked"_s);
    EXPECT_EQ(all[2].kind, Kind::period);
    EXPECT_EQ(all[3].text, u"#404"_s) << "a party not among the loaded ones";
    EXPECT_EQ(all[4].key, u"flt.amount_between"_s);
    EXPECT_EQ(all[5].key, u"flt.search"_s);
    EXPECT_EQ(all[5].text, u"invoice"_s);

    // The first flag covers the period and the second the search. With both off, four entries
    // remain and the third party moves from index 3 to index 2.
    const auto line = state->activeFilterSummary(false, false);
    ASSERT_EQ(line.size(), 4u);
    EXPECT_EQ(line[2].kind, Kind::thirdParty);

    // With only the maximum left, the amount entry changes from its "between" wording to its "up
    // to" wording.
    state->setFilter([](DocumentFilters& f) {
        f.amountMin.reset();
        f.type = u"weird"_s;
    });
    const auto onlyMax = state->activeFilterSummary(false, false);
    EXPECT_EQ(onlyMax.back().key, u"flt.amount_to"_s);
    EXPECT_TRUE(onlyMax.front().key.isEmpty()) << "an unknown type is shown as it is";
    EXPECT_EQ(onlyMax.front().text, u"weird"_s);

    // Typed but not committed, so no filter holds it; the reset has to clear the field's text as
    // well as the filters.
    state->setAmountText(true, u"5"_s);
    state->resetFilters();
    EXPECT_EQ(state->activeFilterCount(), 0);
    EXPECT_EQ(state->filters(), DocumentFilters{});
    EXPECT_TRUE(state->amountText(true).isEmpty());
    EXPECT_EQ(state->searchText(), u" invoice "_s) << "the reset keeps the search";
}

// ---- counts ------------------------------------------------------------------------------------

TEST(DocumentsCountsTest, SegmentBadges)
{
    // Counts may arrive under several spellings for one segment. Both credit note keys are present
    // with different numbers, 2 and 99, so the result shows which is looked up first.
    const QMap<QString, std::int64_t> counts{{u"sales"_s, 4},        {u"purchase"_s, 6}, {u"credit-notes"_s, 2},
                                             {u"credit_note"_s, 99}, {u"receipt"_s, 1},  {u"types_total"_s, 13},
                                             {u"pending"_s, 3},      {u"booked"_s, 5}};
    EXPECT_EQ(typeSegmentCount(counts, std::nullopt), 13);
    EXPECT_EQ(typeSegmentCount(counts, u"sale"_s), 4);
    EXPECT_EQ(typeSegmentCount(counts, u"purchase"_s), 6);
    EXPECT_EQ(typeSegmentCount(counts, u"credit"_s), 2) << "the first key present wins";
    EXPECT_EQ(typeSegmentCount(counts, u"receipts"_s), 1);
    EXPECT_EQ(typeSegmentCount(std::nullopt, u"sale"_s), std::nullopt) << "no answer yet";

    EXPECT_EQ(statusSegmentCount(counts, 0, std::nullopt), std::nullopt) << "needs all three";
    QMap<QString, std::int64_t> three = counts;
    // All statuses together need pending, booked and ignored. With ignored added the sum is 3 + 5
    // + 1 = 9; before that, a partial sum is withheld rather than shown too low.
    three.insert(u"ignored"_s, 1);
    EXPECT_EQ(statusSegmentCount(three, 0, std::nullopt), 9);
    EXPECT_EQ(statusSegmentCount(three, 0, u"pending"_s), 3);
    EXPECT_EQ(statusSegmentCount(counts, 0, u"ignored"_s), std::nullopt);
    EXPECT_EQ(statusSegmentCount(counts, 0, u"to_validate"_s), std::nullopt) << "shown from 1 up";
    // The to_validate badge comes from the imports, passed as the second argument, so it does not
    // need the documents' counts. At 0 it is hidden.
    EXPECT_EQ(statusSegmentCount(std::nullopt, 4, u"to_validate"_s), 4);
    EXPECT_EQ(statusSegmentCount(std::nullopt, 4, u"pending"_s), std::nullopt);
}

TEST(DocumentsCountsTest, TheCountsLineFallsBackToThePage)
{
    DocumentsPage p = docsPage({docsDoc(1), docsDoc(2), docsDoc(3), docsDoc(4, u"booked"_s), docsDoc(5, u"booked"_s)});
    EXPECT_EQ(pageStatusCounts(p), (StatusCounts{3, 2, 0}));
    // The fallback works per status: pending takes the server's 40, while booked, absent from the
    // counts, is still the 2 found on the page.
    p.counts = {{u"pending"_s, 40}};
    EXPECT_EQ(pageStatusCounts(p), (StatusCounts{40, 2, 0}));
}

TEST_F(DocsStateFixture, BadgesFollowTheLastAnswers)
{
    imports[u"duplicate"_s] = {docsImport(1, u"duplicate"_s, std::nullopt),
                               docsImport(2, u"duplicate"_s, std::nullopt)};
    // Set before make(), so the first documents call is still running while the imports have
    // already answered. The two badges must not wait for each other.
    holdPage = true;
    auto state = make();
    EXPECT_FALSE(state->lastCounts()) << "no documents answer yet";
    EXPECT_EQ(state->pendingImportCount(), 2);
    settle();
    ASSERT_TRUE(state->lastCounts());
}

// ---- paging ------------------------------------------------------------------------------------

TEST(DocumentsPagingTest, AnEmptyPageBeyondTheEndMovesToTheLast)
{
    // `to` is the page to ask for instead, or nullopt to stay.
    struct Case {
        std::int64_t current;
        std::int64_t last;
        bool empty;
        std::optional<int> to;
    };
    // A move needs all three conditions: no rows, a current page past the last, and a last page of
    // at least 1. An empty page 5 of 3 goes to 3; with a last page of 0 there is nowhere to go.
    const Case cases[] = {
        {5, 3, true, 3},
        {1, 0, true, std::nullopt},
        {2, 0, true, std::nullopt},
        {3, 3, true, std::nullopt},
        {5, 3, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << "/" << c.last);
        std::vector<ImportedDocument> docs;
        if (!c.empty)
            docs.push_back(docsDoc(1));
        EXPECT_EQ(pageToMoveTo(docsPage(docs, c.current, c.last)), c.to);
    }
}

TEST(DocumentsPagingTest, RangeAndButtons)
{
    std::vector<ImportedDocument> twelve;
    for (int i = 0; i < 12; ++i)
        twelve.push_back(docsDoc(i + 1));
    // Page 3 at 50 per page starts at 2 × 50 + 1 = 101, and its 12 rows end at 112. The end
    // follows the rows received, not the page size.
    const PaginationInfo third = paginationInfo(docsPage(twelve, 3, 3, 112), 50);
    EXPECT_EQ(third.from, 101);
    EXPECT_EQ(third.to, 112);
    EXPECT_EQ(third.total, 112);
    EXPECT_TRUE(third.canGoBack);
    EXPECT_FALSE(third.canGoForward);

    // A last page of 0 is treated as a single page, so the display never says "of 0" and the
    // forward button stays off.
    const PaginationInfo first = paginationInfo(docsPage(twelve, 1, 0, 12), 50);
    EXPECT_FALSE(first.canGoBack);
    EXPECT_FALSE(first.canGoForward) << "no further page when the answer gives none";
    EXPECT_EQ(first.pages, 1);
}

TEST_F(DocsStateFixture, PageAndPageSizeReloadOnlyOnAChange)
{
    auto state = make();
    calls.clear();
    // 50 rows and page 1 are the starting values, and page 0 does not exist, so none of these
    // three calls may cost a request.
    state->setPerPage(50);
    state->goToPage(1);
    state->goToPage(0);
    settle();
    EXPECT_TRUE(calls.empty());

    state->goToPage(4);
    settle();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls.back().page, 4);

    // Another page size changes which rows page 4 would contain, so the list restarts at page 1
    // within the same single request.
    state->setPerPage(100);
    settle();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls.back().page, 1);
    EXPECT_EQ(calls.back().perPage, 100);
}

// ---- server sort ---------------------------------------------------------------------------------

TEST_F(DocsStateFixture, ThreeClicksOnAHeader)
{
    struct Step {
        QString key;
        std::optional<QString> sort;
        bool ascending;
    };
    // A header goes through three steps: its own first direction, the opposite, then no sort. Date
    // and total start descending, number ascending. Clicking another header starts that one's
    // cycle afresh, as the last run shows.
    const std::vector<std::vector<Step>> runs = {
        {{u"date"_s, u"date"_s, false}, {u"date"_s, u"date"_s, true}, {u"date"_s, std::nullopt, false}},
        {{u"number"_s, u"number"_s, true}, {u"number"_s, u"number"_s, false}, {u"number"_s, std::nullopt, false}},
        {{u"total"_s, u"total"_s, false}, {u"number"_s, u"number"_s, true}},
    };
    for (const auto& run : runs) {
        auto state = make();
        // Starting from page 3 lets the first click prove that sorting returns to page 1.
        state->goToPage(3);
        settle();
        for (const Step& step : run) {
            SCOPED_TRACE(step.key.toStdString());
            calls.clear();
            state->toggleSort(step.key);
            settle();
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls.back().sort, step.sort);
            EXPECT_EQ(calls.back().ascending, step.ascending);
            EXPECT_EQ(calls.back().page, 1);
        }
    }
}

// ---- the cursor and the current row -----------------------------------------------------------

TEST(DocumentsCursorTest, StepsClampToTheRows)
{
    struct Case {
        int cursor, step, rows, expected;
    };
    // From no cursor (-1), either direction lands on the first row. Otherwise the result is held
    // between 0 and rows - 1: a stale cursor of 5 stepping back over 3 rows gives 4, held to 2.
    // With no rows it stays at -1.
    const Case cases[] = {
        {-1, 1, 3, 0}, {-1, -1, 3, 0}, {0, -1, 3, 0}, {2, 1, 3, 2}, {1, 1, 3, 2}, {5, -1, 3, 2}, {-1, 1, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(movedCursor(c.cursor, c.step, c.rows), c.expected)
            << c.cursor << " + " << c.step << " over " << c.rows;
}

TEST_F(DocsStateFixture, MovingOverThePageAndOpening)
{
    page = docsPage({});
    auto state = make();
    state->move(1);
    EXPECT_EQ(state->cursor(), -1) << "nothing to move over";
    EXPECT_FALSE(state->currentDoc());

    // The cursor moves over the rows the view reports here, not over the fetched page, which is
    // empty in this test.
    state->setVisibleDocs({docsDoc(10), docsDoc(11, u"booked"_s, true)}, 2);
    state->move(-1);
    EXPECT_EQ(state->cursor(), 0);
    state->move(1);
    // Already on the last of two rows, so this second step stays put instead of wrapping round.
    state->move(1);
    EXPECT_EQ(state->cursor(), 1);
    ASSERT_TRUE(state->currentDoc());
    EXPECT_EQ(state->currentDoc()->id, 11);

    // Toggling the same id twice opens and then closes it.
    state->toggleExpanded(11);
    EXPECT_EQ(state->expandedId(), 11);
    state->toggleExpanded(11);
    EXPECT_FALSE(state->expandedId());

    state->setFilter([](DocumentFilters& f) { f.status = u"booked"_s; });
    EXPECT_EQ(state->cursor(), -1) << "a filter change resets the cursor";
}

// ---- the header ---------------------------------------------------------------------------------

TEST(DocumentsHeaderTest, WidthRules)
{
    struct Case {
        int width;
        DocumentsHeaderLayout layout;
    };
    // The widths sit on either side of each switch: 900 and 1150 already belong to the wider
    // layout. The third value drops to 200 only in the middle band and is 240 below and above it.
    const Case cases[] = {
        {700, {true, true, 240}},   {899, {true, true, 240}},    {900, {false, true, 200}},
        {1149, {false, true, 200}}, {1150, {false, false, 240}}, {1600, {false, false, 240}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(documentsHeaderLayout(c.width), c.layout) << c.width;
}

// ---- shortcuts ------------------------------------------------------------------------------------

TEST(DocumentsShortcutsTest, AvailableIdsFollowTheSituation)
{
    const QSet<QString> always{u"find"_s, u"refresh"_s, u"create"_s, u"create_alt"_s};
    struct Case {
        const char* name;
        ShortcutSituation s;
        QSet<QString> extra;
    };
    // The situations are filled by position, so reordering that struct's fields would change the
    // meaning of these rows. The import row has no documents but two rows, which shows that next
    // and previous follow the rows while select_all follows the documents.
    const Case cases[] = {
        {"empty list", {}, {}},
        {"rows, no cursor", {0, 3, false, 3, false, false, false}, {u"select_all"_s, u"next"_s, u"previous"_s}},
        {"current document with a file",
         {0, 3, false, 3, true, true, false},
         {u"select_all"_s, u"next"_s, u"previous"_s, u"open"_s, u"preview"_s}},
        {"current document without file",
         {0, 3, false, 3, true, false, false},
         {u"select_all"_s, u"next"_s, u"previous"_s, u"open"_s}},
        {"current import", {0, 0, false, 2, false, false, true}, {u"next"_s, u"previous"_s, u"open"_s, u"delete"_s}},
        {"selection on, nothing selected",
         {0, 3, true, 3, false, false, false},
         {u"select_all"_s, u"close"_s, u"next"_s, u"previous"_s}},
        {"rows selected",
         {2, 3, true, 3, false, false, false},
         {u"export"_s, u"select_all"_s, u"close"_s, u"next"_s, u"previous"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(availableDocumentShortcuts(c.s), always + c.extra);
    }
    // The 4 permanent ids and the 8 that depend on the situation make 12. A new shortcut must be
    // added to this count and to the cases above.
    EXPECT_EQ(documentShortcutIds().size(), 12);
}

TEST_F(DocsStateFixture, ShortcutsOfTheImportsMode)
{
    auto state = make();
    state->setFilter([](DocumentFilters& f) { f.status = u"to_validate"_s; });
    state->setVisibleImports({docsImport(1, u"duplicate"_s, std::nullopt)});
    // This document has a file and would offer a preview if it were current. Giving both lists
    // shows that in this mode the cursor points into the imports alone.
    state->setVisibleDocs({docsDoc(3, u"pending"_s, true)}, 1);
    state->move(1);
    const QSet<QString> ids = state->availableShortcuts();
    EXPECT_TRUE(ids.contains(u"open"_s));
    EXPECT_TRUE(ids.contains(u"delete"_s));
    EXPECT_FALSE(ids.contains(u"preview"_s)) << "no current document among imports";
    ASSERT_TRUE(state->currentImport());
    EXPECT_FALSE(state->canExport());
}

// ---- records swapped, state gone ---------------------------------------------------------------

TEST_F(DocsStateFixture, AChangedDocumentIsSwappedIntoThePage)
{
    auto state = make();
    // Hands over the rows as a view would, because the replacement has to reach this list as well
    // as the loaded page.
    state->setVisibleDocs(page.data, page.total);
    ImportedDocument fresh = docsDoc(2, u"booked"_s);
    fresh.number = u"F-2"_s;
    std::optional<std::int64_t> announced;
    QObject::connect(state.get(), &DocumentsState::documentReplaced,
                     [&](const ImportedDocument& d) { announced = d.id; });
    // Document 2 is matched by its id. The loaded page and the visible rows both take the new
    // record, and the signal then tells listeners which one changed.
    state->replaceDocument(fresh);
    ASSERT_TRUE(state->documentsQuery().value());
    EXPECT_EQ(state->documentsQuery().value()->data[1].number, u"F-2"_s);
    EXPECT_EQ(state->visibleDocs()[1].number, u"F-2"_s);
    EXPECT_EQ(page.data[1].number, std::nullopt) << "the answer itself is not edited";
    EXPECT_EQ(announced, 2);
}

TEST_F(DocsStateFixture, NothingMovesAfterDispose)
{
    auto state = make();
    int changes = 0;
    // Connected after make(), so the changes of the first load are not counted.
    QObject::connect(state.get(), &DocumentsState::changed, [&] { ++changes; });
    state->dispose();
    calls.clear();
    state->reload();
    state->setFilter([](DocumentFilters& f) { f.type = u"sale"_s; });
    // Two full refresh periods: a ticker still running after dispose() would show up as calls
    // here.
    clock.advance(std::chrono::seconds(40));
    settle();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(changes, 0);
}

TEST(DocumentsEnginesTest, AiIsConfiguredUntilEnginesSayOtherwise)
{
    const auto engine = [](const char* id, bool configured) {
        ImportEngine e;
        e.id = QString::fromLatin1(id);
        e.configured = configured;
        return e;
    };
    // Nullopt and an empty list differ: before any answer AI counts as configured, so no banner
    // flashes up, while an answer without engines means it is not.
    EXPECT_TRUE(documentsAiConfigured(std::nullopt)) << "nothing loaded: no banner";
    EXPECT_FALSE(documentsAiConfigured(std::vector<ImportEngine>{}));
    // Being configured is not enough: xml, peppol and none do not count as AI, even all together.
    // One configured vision engine does, and an unconfigured one does not.
    EXPECT_FALSE(documentsAiConfigured(std::vector{engine("xml", true), engine("peppol", true), engine("none", true)}));
    EXPECT_FALSE(documentsAiConfigured(std::vector{engine("vision", false)}));
    EXPECT_TRUE(documentsAiConfigured(std::vector{engine("ubl", true), engine("vision", true)}));
}

} // namespace
