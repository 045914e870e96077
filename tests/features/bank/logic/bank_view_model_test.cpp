// The bank tab without a widget: what the transactions call asks for each filter, the typed
// bounds, the client-side filters, the selection keys, which shortcuts answer, the booking choice
// and the texts of the rows (reconciliation, link chips, styles).
#include <gtest/gtest.h>

#include "features/bank/logic/bank_view_model.h"
#include "l10n/app_locale.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "support/extreme_amounts.h"
#include "support/manual_time.h"
#include "support/memory_secret_store.h"
#include "support/wait.h"
#include "util/doc_selection.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// The barest line: no journal, proposal, entry or link. While pending it therefore counts as
// unjustified and can be booked by hand only. The amount of -10 is what the total of two lines,
// -20, relies on.
BankTransaction bvmTx(std::int64_t id, const QString& status = u"pending"_s)
{
    BankTransaction t;
    t.id = id;
    t.status = status;
    t.amount = JsonNumber(std::int64_t(-10));
    return t;
}

// A matched entry on a pending line is what makes a proposal. Journal VEN and number 42 show up in
// the row texts as "VEN 000042". Passing nullopt gives a proposal without any confidence.
BankTransaction bvmProposal(std::int64_t id, std::optional<QString> confidence)
{
    BankTransaction t = bvmTx(id);
    MatchedEntryRef ref;
    ref.number = 42;
    ref.journalCode = u"VEN"_s;
    t.matchedEntry = ref;
    t.matchConfidence = std::move(confidence);
    return t;
}

// One default link, with no type or file, is enough for a line to stop being unjustified. The line
// is taken by value, so the caller's own copy stays without the link.
BankTransaction bvmLinked(BankTransaction t)
{
    t.links.push_back(BankTransactionLink{});
    return t;
}

// The default type marks a bank journal; a test passes another type, such as "sale", for a journal
// of a different kind.
Journal bvmJournal(std::int64_t id, const QString& code, const QString& type = u"financial"_s)
{
    Journal j;
    j.id = id;
    j.code = code;
    j.type = type;
    return j;
}

// A model over fake lists: every transactions call is recorded and answered with `page`.
class BankModelFixture : public ::testing::Test {
protected:
    void SetUp() override { AppLocale::instance().code.set(u"fr"_s); }
    // Lets sleeps still waiting on the manual clock run out. The test's model is a local of the
    // test body and is already destroyed here, while the clock is still alive.
    void TearDown() override { time.advance(std::chrono::seconds(5)); }

    std::unique_ptr<BankViewModel> make()
    {
        // The lists come from these functions and time from the manual clock, so a test decides
        // both what is answered and when a delay ends.
        BankViewModel::Dependencies deps;
        deps.sleep = time.sleeper();
        deps.now = time.clock();
        // The filter is recorded as soon as the model asks, which is why tests can check `calls`
        // right after a change. The rows are read from `page` at that moment, so a test fills
        // `page` before make(); seeing the answer in the model takes a drainEvents().
        deps.fetchTransactions = [this](BankTransactionFilter f) -> QCoro::Task<BankTransactionsPage> {
            calls.push_back(f);
            BankTransactionsPage p;
            p.data = page;
            p.total = static_cast<std::int64_t>(page.size());
            co_return p;
        };
        deps.codaFiles = [this](CodaQuery q) -> QCoro::Task<PagedResult<CodaFile>> {
            codaCalls.push_back(q);
            PagedResult<CodaFile> p;
            p.data = coda;
            co_return p;
        };
        // The dates are ignored: whatever the period, the answer is the list the test prepared.
        deps.cardStatements = [this](QDate, QDate) -> QCoro::Task<CardStatementsResult> {
            co_return CardStatementsResult(statements);
        };
        deps.cardStatement = [](std::int64_t) -> QCoro::Task<CardStatement> { co_return CardStatement(); };
        Company c;
        c.publicToken = u"tok-bank"_s;
        c.journals = {bvmJournal(3, u"BNK"_s), bvmJournal(4, u"VEN"_s, u"sale"_s), bvmJournal(5, u"KBC"_s)};
        FiscalYear y;
        y.code = u"2025"_s;
        y.startsOn = QDateTime(QDate(2025, 1, 1), QTime(0, 0));
        y.endsOn = QDateTime(QDate(2025, 12, 31), QTime(0, 0));
        auto model = std::make_unique<BankViewModel>(api, c, y, deps);
        // Lets the answers to the model's first calls arrive, so that a test starts from loaded
        // lists.
        kvtest::drainEvents();
        return model;
    }

    Preferences prefs;
    kvtest::MemorySecretStore vault;
    DeviceIdentity device{vault, prefs};
    // The client is needed to construct the model, but the lists under test come from the
    // functions in make(). It takes the preferences, vault and device, which must be declared
    // before it.
    ApiClient api{ApiClient::dioFor(u"http://127.0.0.1:1"_s), prefs, vault, device};
    kvtest::ManualTime time{QDateTime(QDate(2025, 6, 4), QTime(10, 0))};

    // The first three members are the answers, set before make(); the last two record what the
    // model asked, in order.
    std::vector<BankTransaction> page;
    std::vector<CodaFile> coda;
    CardStatementsResult statements;
    std::vector<BankTransactionFilter> calls;
    std::vector<CodaQuery> codaCalls;
};

// ---- the query -----------------------------------------------------------------------------

TEST(BankQueryTest, EachStatusFilterSendsWhatTheServiceKnows)
{
    struct Case {
        const char* status;
        const char* sent; // nullptr: no "status"
        bool unmatched;
    };
    // "matched" and "unmatched" are both sent as "pending". "unmatched" adds a flag to the query,
    // while "matched" sends nothing more and is narrowed by the model once the answer is there.
    const Case cases[] = {
        {"all", nullptr, false},        {"pending", "pending", false}, {"matched", "pending", false},
        {"unmatched", "pending", true}, {"booked", "booked", false},   {"ignored", "ignored", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        BankFilters f;
        f.status = QString::fromLatin1(c.status);
        const Json q = ApiClientBank::transactionsQuery(
            bankTransactionFilter(f, u"  acme "_s, QDate(2025, 1, 1), QDate(2025, 12, 31)));
        // value() with a default would read a missing key as an empty string, so absence is
        // checked with contains().
        if (c.sent)
            EXPECT_EQ(q.value("status", ""), c.sent);
        else
            EXPECT_FALSE(q.contains("status"));
        EXPECT_EQ(q.contains("unmatched"), c.unmatched);
        EXPECT_EQ(q.value("q", ""), "acme");
        EXPECT_EQ(q.value("from", ""), "2025-01-01");
        EXPECT_EQ(q.value("to", ""), "2025-12-31");
        EXPECT_EQ(q.value("page", 0), 1);
        EXPECT_EQ(q.value("per_page", 0), 200);
        EXPECT_FALSE(q.contains("journal_id"));
        EXPECT_FALSE(q.contains("account"));
        EXPECT_FALSE(q.contains("amount_min"));
    }
}

TEST(BankQueryTest, TypedBoundsAndPrefixAreReadLeniently)
{
    struct Case {
        const char* typed;
        BankAmountCommit::Kind kind;
        const char* value;
    };
    // "-1 250,50" loses its sign and its space, and the comma becomes the decimal point: 1250.5. A
    // plain space and a no-break space are treated alike, but a point used for thousands makes the
    // text unreadable.
    const Case cases[] = {
        {"-1 250,50", BankAmountCommit::Kind::set, "1250.5"},
        {"1\u00a0250,50", BankAmountCommit::Kind::set, "1250.5"},
        {" 12.3 ", BankAmountCommit::Kind::set, "12.3"},
        {"-0", BankAmountCommit::Kind::set, "0"},
        {"", BankAmountCommit::Kind::clear, "0"},
        {"   ", BankAmountCommit::Kind::clear, "0"},
        {"12abc", BankAmountCommit::Kind::keep, "0"},
        {"1.234,50", BankAmountCommit::Kind::keep, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const BankAmountCommit commit = readAmountBound(QString::fromUtf8(c.typed));
        // `keep` and `clear` both carry the value 0, and "-0" is a real bound of 0, so a caller
        // must look at the kind before it uses the value.
        EXPECT_EQ(commit.kind, c.kind);
        EXPECT_EQ(commit.value.toString(), QString::fromLatin1(c.value));
    }
    // Spaces inside the prefix go as well as those around it.
    EXPECT_EQ(readAccountPrefix(u" 61 5 "_s), u"615"_s);
}

TEST(BankQueryTest, ExtremeBoundsReadWithinTheTypedLimitAndShowInTheSummary)
{
    for (const kvtest::ExtremeAmount& c : kvtest::kExtremeAmounts) {
        const QString typed = QString::fromUtf16(c.typed);
        SCOPED_TRACE(typed.toStdString());
        const BankAmountCommit commit = readAmountBound(typed);
        EXPECT_EQ(commit.kind, c.reads ? BankAmountCommit::Kind::set : BankAmountCommit::Kind::keep);
        // A refused amount has no bound to show, so the summary is checked for readable ones
        // alone.
        if (commit.kind != BankAmountCommit::Kind::set)
            continue;
        BankFilters filters;
        filters.amountMin = commit.value;
        filters.amountMax = commit.value;
        const QStringList parts = bankActiveFilterSummary(filters, {}, QString(), u"fr"_s);
        // Minimum and maximum share one entry of the summary, so two bounds still give one part.
        ASSERT_EQ(parts.size(), 1);
        EXPECT_TRUE(parts.front().contains(u"000"_s)) << parts.front().toStdString();
    }
}

TEST_F(BankModelFixture, FiltersReachTheCallAndOnlySomeReloadTheCodaFiles)
{
    auto m = make();
    // Construction asks for each list once; the counts below build on these first calls.
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(codaCalls.size(), 1u);
    EXPECT_EQ(calls.back().from, QDate(2025, 1, 1)) << "no period: the fiscal year";
    EXPECT_EQ(calls.back().to, QDate(2025, 12, 31));

    // Setting the text asks nothing; the commit reads it and reloads if the bound changed. `true`
    // stands for the minimum and `false` for the maximum.
    m->setAmountText(true, u"-1 250,50"_s);
    m->commitAmount(true);
    ASSERT_EQ(calls.size(), 2u);
    // The bound is held as 1250.5 but sent with two decimals.
    EXPECT_EQ(ApiClientBank::transactionsQuery(calls.back()).value("amount_min", ""), "1250.50");
    m->setAmountText(true, u"1250,5x"_s);
    m->commitAmount(true);
    EXPECT_EQ(calls.size(), 2u) << "an unreadable bound leaves the one in force, and asks nothing";
    // 12505 units with one decimal is 1250.5, the bound from the first commit.
    EXPECT_EQ(m->filters().amountMin, Decimal::fromUnits(12505, 1));
    m->setAmountText(true, u"1 250.50"_s);
    m->commitAmount(true);
    EXPECT_EQ(calls.size(), 2u) << "the same value is no change";

    m->setAccountText(u"61 5"_s);
    m->commitAccount();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(ApiClientBank::transactionsQuery(calls.back()).value("account", ""), "615");
    // With `false` as second argument the transactions reload without the CODA files; left out, as
    // for the period below, both lists reload.
    m->setFilter([](BankFilters& f) { f.status = u"booked"_s; }, false);
    EXPECT_EQ(codaCalls.size(), 1u) << "amounts, account and status leave the CODA files alone";

    m->setFilter([](BankFilters& f) { f.range = DateRange{QDate(2025, 3, 1), QDate(2025, 3, 31)}; });
    ASSERT_EQ(codaCalls.size(), 2u);
    EXPECT_EQ(codaCalls.back().from, QDate(2025, 3, 1));
    EXPECT_EQ(calls.back().to, QDate(2025, 3, 31));
    m->setFilter([](BankFilters& f) { f.range.reset(); });
    EXPECT_EQ(calls.back().from, QDate(2025, 1, 1)) << "clearing the period returns to the year";
    EXPECT_EQ(calls.back().to, QDate(2025, 12, 31));

    // The period has been cleared and no longer counts, which leaves "booked", "615" and the
    // minimum.
    EXPECT_EQ(m->activeFilterCount(), 3); // status, account, amounts
    m->setAmountText(false, u"2000"_s);
    m->commitAmount(false);
    EXPECT_EQ(m->activeFilterCount(), 3) << "both bounds count once";
    m->setSearchText(u"loyer"_s);
    EXPECT_EQ(m->activeFilterCount(), 3) << "the search never counts";

    // The period was set and then cleared, and each change reloaded the CODA files, so the reset
    // is measured from the present count.
    const std::size_t coda = codaCalls.size();
    m->resetFilters();
    EXPECT_EQ(codaCalls.size(), coda + 1) << "reset reloads the CODA files";
    EXPECT_EQ(m->filters(), BankFilters());
    // The typed texts are held apart from the filters, so the reset has to empty them too, or a
    // field would show a bound that is not in force.
    EXPECT_TRUE(m->amountText(true).isEmpty());
    EXPECT_TRUE(m->accountText().isEmpty());
    EXPECT_EQ(m->searchText(), u"loyer"_s) << "reset keeps the search";
}

TEST_F(BankModelFixture, SearchWaitsForTheTypingToStop)
{
    auto m = make();
    // Drops the call made on construction, so that what is left comes from typing.
    calls.clear();
    m->setSearchText(u"l"_s);
    // The second letter restarts the wait. After 400 ms in all, "lo" is just 200 ms old and
    // nothing has been asked; 60 ms later a single call goes out with "lo", and "l" alone is never
    // sent.
    time.advance(std::chrono::milliseconds(200));
    m->setSearchText(u"lo"_s);
    time.advance(std::chrono::milliseconds(200));
    EXPECT_TRUE(calls.empty());
    time.advance(std::chrono::milliseconds(60));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls.front().q, u"lo"_s);
    EXPECT_EQ(codaCalls.size(), 1u) << "typing never reloads the CODA files";
}

// ---- rows, keys and shortcuts ----------------------------------------------------------------

TEST_F(BankModelFixture, ClientFiltersKeepProposalsAndUnjustifiedRows)
{
    // The four rows pair a proposal or none with a link or none, so each client filter removes a
    // different set.
    page = {bvmProposal(1, u"high"_s), bvmLinked(bvmProposal(2, u"medium"_s)), bvmTx(3), bvmLinked(bvmTx(4))};
    auto m = make();
    EXPECT_EQ(m->rows().size(), 4u);
    // Reads the rows afresh at each call, since every filter change replaces them.
    const auto ids = [&] {
        std::vector<std::int64_t> out;
        for (const auto& t : m->rows())
            out.push_back(t.id);
        return out;
    };
    m->setFilter([](BankFilters& f) { f.status = u"matched"_s; }, false);
    kvtest::drainEvents();
    EXPECT_EQ(ids(), (std::vector<std::int64_t>{1, 2}));
    // The change is applied to the filters in force, so "matched" still holds: row 2 goes because
    // it has a link, and row 3 stays out because it has no proposal.
    m->setFilter([](BankFilters& f) { f.unjustifiedOnly = true; }, false);
    kvtest::drainEvents();
    EXPECT_EQ(ids(), (std::vector<std::int64_t>{1}));
    // Without the status, row 3 comes back; rows 2 and 4 remain hidden by their links.
    m->setFilter([](BankFilters& f) { f.status = u"all"_s; }, false);
    kvtest::drainEvents();
    EXPECT_EQ(ids(), (std::vector<std::int64_t>{1, 3}));
    EXPECT_EQ(m->highConfidenceCount(), 1) << "counted on the answer, before the client filters";
}

TEST_F(BankModelFixture, VisibleKeysAndSelectAllOfTheShortcut)
{
    page = {bvmTx(1), bvmLinked(bvmTx(2))};
    CodaFile f;
    f.id = 9;
    coda = {f};
    CardStatement withFile;
    withFile.id = 5;
    withFile.hasFile = true;
    CardStatement without;
    without.id = 6;
    statements.data = {withFile, without};
    auto m = make();
    kvtest::drainEvents();
    // Keys come in a fixed order, CODA files, card statements, then transactions, each prefixed by
    // its kind so that equal ids of two kinds cannot clash.
    EXPECT_EQ(m->selection().visibleKeys(), (QStringList{u"coda:9"_s, u"card_statement:5"_s, u"card_statement:6"_s,
                                                         u"bank_transaction:1"_s, u"bank_transaction:2"_s}));
    // Takes what has a document behind it: the CODA file, the statement with a file and the linked
    // transaction.
    m->selectAllDocuments();
    EXPECT_EQ(m->selection().selectedKeys(), (QStringList{u"coda:9"_s, u"card_statement:5"_s, u"bank_transaction:2"_s}))
        << "unjustified rows and statements without file are left out";
    EXPECT_TRUE(m->selection().selectionMode());
    // Emptied first, so that the toggle starts from nothing and its count is its own: one CODA
    // file, two statements and two transactions.
    m->selection().clear();
    m->selection().toggleAllVisible();
    EXPECT_EQ(m->selection().count(), 5) << "the bar's select-all takes every visible key";
}

TEST_F(BankModelFixture, CursorAndRowShortcuts)
{
    // Four rows that differ in journal and status, the two things the row shortcuts depend on
    // here.
    BankTransaction noJournal = bvmProposal(1, u"high"_s);
    BankTransaction withJournal = bvmTx(2);
    withJournal.journal = bvmJournal(3, u"BNK"_s);
    BankTransaction ignored = bvmTx(3, u"ignored"_s);
    ignored.journal = withJournal.journal;
    BankTransaction booked = bvmTx(4, u"booked"_s);
    booked.journal = withJournal.journal;
    page = {noJournal, withJournal, ignored, booked};
    auto m = make();
    // No row is under the cursor yet, so a shortcut that acts on a row is not offered.
    EXPECT_FALSE(m->availableShortcuts().contains(u"letter"_s));
    m->move(-1);
    EXPECT_EQ(m->cursor(), 0) << "from no row, either step lands on the first";
    m->move(-1);
    EXPECT_EQ(m->cursor(), 0) << "previous on the first row stays there";

    struct Case {
        int row;
        bool letter;
        bool ignore;
    };
    // Row 0 lacks a journal and so has no "letter". Row 2 is ignored: it loses "letter" but keeps
    // "ignore". Row 3 is booked and has neither.
    const Case cases[] = {{0, false, true}, {1, true, true}, {2, false, true}, {3, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        m->setCursor(c.row);
        const QSet<QString> ids = m->availableShortcuts();
        EXPECT_EQ(ids.contains(u"letter"_s), c.letter);
        EXPECT_EQ(ids.contains(u"ignore"_s), c.ignore);
        EXPECT_TRUE(ids.contains(u"next"_s));
        EXPECT_TRUE(ids.contains(u"match"_s));
        EXPECT_FALSE(ids.contains(u"export"_s)) << "no CODA files listed";
    }
    // From row 3, the last of four, a step of 5 is held at the end instead of running past it.
    m->move(5);
    EXPECT_EQ(m->cursor(), 3);
}

// ---- booking -------------------------------------------------------------------------------

TEST(BankBookingRulesTest, OnlyMediumAsksAndNoProposalOpensTheDialog)
{
    struct Case {
        const char* name;
        BankTransaction t;
        BankBookChoice choice;
    };
    // Keeps its matched entry after booking, to show that the status decides first and the entry
    // no longer counts as a proposal.
    BankTransaction bookedWithEntry = bvmProposal(5, u"medium"_s);
    bookedWithEntry.status = u"booked"_s;
    // A low or missing confidence is booked like a high one, without a question; "medium" is the
    // one value that asks for confirmation.
    const Case cases[] = {
        {"high", bvmProposal(1, u"high"_s), BankBookChoice::proposal},
        {"medium", bvmProposal(2, u"medium"_s), BankBookChoice::confirmMedium},
        {"low", bvmProposal(3, u"low"_s), BankBookChoice::proposal},
        {"no confidence", bvmProposal(4, std::nullopt), BankBookChoice::proposal},
        {"no proposal", bvmTx(6), BankBookChoice::manual},
        {"booked is no proposal", bookedWithEntry, BankBookChoice::manual},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bankBookChoice(c.t), c.choice);
    }
}

TEST(BankBookingRulesTest, ClassesFourToSevenInTheOrderReceived)
{
    const auto account = [](std::int64_t id, const char* number) {
        Account a;
        a.id = id;
        a.number = QString::fromLatin1(number);
        return a;
    };
    // The first digit decides: 1 and 8 fall outside, and an empty number is dropped. 612000 comes
    // before 400000 to show that the result is not sorted.
    const std::vector<Account> all = {account(1, "100000"), account(2, "612000"), account(3, "400000"),
                                      account(4, "550000"), account(5, "700000"), account(6, "800000"),
                                      account(7, ""),       account(8, "499000")};
    std::vector<std::int64_t> kept;
    for (const Account& a : bankBookingAccounts(all))
        kept.push_back(a.id);
    EXPECT_EQ(kept, (std::vector<std::int64_t>{2, 3, 4, 5, 8}));
}

// ---- row texts -----------------------------------------------------------------------------

TEST(BankRowTextsTest, ReconciliationOfEachState)
{
    // This test has no fixture to set the language, and the texts below are French.
    AppLocale::instance().code.set(u"fr"_s);
    BankTransaction bookedBare = bvmTx(1, u"booked"_s);
    // With no entry loaded, the text falls back to the entry's id: "#77".
    BankTransaction bookedById = bvmTx(2, u"booked"_s);
    bookedById.journalEntryId = 77;
    BankTransaction bookedFull = bvmTx(3, u"booked"_s);
    MatchedEntryRef entry;
    entry.number = 12;
    entry.journalCode = u"BNK"_s;
    bookedFull.journalEntry = entry;
    bookedFull.bookedAccount = AccountRef{9, u"612000"_s, u"Frais bancaires"_s};
    BankTransaction ignoredWithProposal = bvmProposal(4, u"high"_s);
    ignoredWithProposal.status = u"ignored"_s;
    BankTransaction withParty = bvmProposal(5, u"low"_s);
    // The entry can be changed directly because bvmProposal() has set it.
    withParty.matchedEntry->thirdPartyName = u"Acme"_s;
    struct Case {
        const char* name;
        BankTransaction t;
        QString text;
    };
    // Entry numbers are padded to six digits, so 12 reads 000012. A booked line without entry or
    // id keeps the space after the word, and a party, if any, stands between the number and the
    // confidence.
    const Case cases[] = {
        {"booked without entry", bookedBare, u"Comptabilisé "_s},
        {"booked by id", bookedById, u"Comptabilisé #77"_s},
        {"booked with account", bookedFull, u"Comptabilisé BNK 000012 · 612000  Frais bancaires"_s},
        {"ignored keeps no proposal", ignoredWithProposal, u"Ignoré"_s},
        {"no proposal", bvmTx(6), u"Aucune proposition"_s},
        {"proposal high", bvmProposal(7, u"high"_s), u"VEN 000042 · Sûr"_s},
        {"proposal low with party", withParty, u"VEN 000042 · Acme · Probable"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bankReconciliationText(c.t), c.text);
    }
    // Status and proposal come before links: an ignored line is muted despite its proposal, and a
    // proposal keeps its own style although it has no link. A missing link shows as unjustified on
    // a pending line but not on a booked one.
    EXPECT_EQ(bankRowStyle(ignoredWithProposal), BankRowStyle::muted);
    EXPECT_EQ(bankRowStyle(withParty), BankRowStyle::proposalOther);
    EXPECT_EQ(bankRowStyle(bvmProposal(8, u"high"_s)), BankRowStyle::proposalHigh);
    EXPECT_EQ(bankRowStyle(bvmTx(9)), BankRowStyle::unjustified);
    EXPECT_EQ(bankRowStyle(bookedBare), BankRowStyle::plain);
    EXPECT_EQ(bankRowStyle(bvmLinked(bvmTx(10))), BankRowStyle::plain);
}

TEST(BankRowTextsTest, LinkChipsFallBackAndKeepZeroOutOfTheTooltip)
{
    AppLocale::instance().code.set(u"fr"_s);
    // The type is unknown and nothing else is set, so both text and tooltip must fall back to the
    // general name.
    BankTransactionLink bare;
    bare.type = u"mystery"_s;
    BankTransactionLink labelled;
    labelled.type = u"transfer"_s;
    labelled.label = u"Vers épargne"_s;
    labelled.reference = u"REF-1"_s;
    labelled.amount = JsonNumber(0.0);
    labelled.fileUrl = u"https://files.test/t.pdf"_s;
    BankTransactionLink referenced;
    referenced.type = u"vat_declaration"_s;
    referenced.reference = u"TVA-Q1"_s;
    referenced.amount = JsonNumber(std::int64_t(150));
    // Carries two files, one on the link and one on its document, to show which is taken.
    BankTransactionLink document;
    document.type = u"document"_s;
    document.fileUrl = u"https://files.test/other.pdf"_s;
    LinkedDocumentRef doc;
    doc.thirdPartyName = u"Acme"_s;
    doc.pdfUrl = u"https://files.test/doc.pdf"_s;
    document.document = doc;

    const BankLinkChip a = bankLinkChip(bare, u"fr"_s);
    EXPECT_EQ(a.text, u"Autre"_s);
    EXPECT_EQ(a.tone, Tone::slate);
    EXPECT_EQ(a.tooltip, u"Autre"_s);
    EXPECT_TRUE(a.fileUrl.isEmpty()) << "no file: no eye, no preview";

    // The label becomes the text, while the tooltip names the type and adds the reference.
    const BankLinkChip b = bankLinkChip(labelled, u"fr"_s);
    EXPECT_EQ(b.text, u"Vers épargne"_s);
    EXPECT_EQ(b.tooltip, u"Transfert interne · REF-1"_s) << "a zero amount is left out";
    EXPECT_EQ(b.fileUrl, u"https://files.test/t.pdf"_s);

    // Without a label the reference is the text. Only the start of the tooltip is compared, which
    // leaves the rest of the amount's format open.
    const BankLinkChip c = bankLinkChip(referenced, u"fr"_s);
    EXPECT_EQ(c.text, u"TVA-Q1"_s);
    EXPECT_TRUE(c.tooltip.startsWith(u"Déclaration TVA · TVA-Q1 · 150"_s)) << c.tooltip.toStdString();

    const BankLinkChip d = bankLinkChip(document, u"fr"_s);
    EXPECT_TRUE(d.text.startsWith(u"Acme · 0"_s)) << "no number; an absent gross is zero: " << d.text.toStdString();
    EXPECT_EQ(d.fileUrl, u"https://files.test/doc.pdf"_s) << "the document's PDF before the link's file";
    EXPECT_EQ(d.tone, Tone::violet);
}

TEST(BankRowTextsTest, SkippedLinesAndBookedMessage)
{
    AppLocale::instance().code.set(u"fr"_s);
    EXPECT_EQ(bankSkippedLine(SkippedBankTransaction{17, {}}), u"#17 · "_s);
    EXPECT_EQ(bankSkippedLine(SkippedBankTransaction{18, u"amount_mismatch"_s}), u"#18 · amount_mismatch"_s);
    // Neither entry nor id is known here, so the number sign stands alone.
    EXPECT_EQ(bankBookedDoneText(bvmTx(1)), u"Paiement comptabilisé : #"_s);
    BankTransaction byId = bvmTx(2);
    byId.journalEntryId = 5;
    EXPECT_EQ(bankBookedDoneText(byId), u"Paiement comptabilisé : #5"_s);
    EXPECT_EQ(bankRowsTotal({bvmTx(1), bvmTx(2)}), Decimal(-20));
}

TEST(BankFilterSummaryTest, PartsInOrderWithUnknownJournalById)
{
    AppLocale::instance().code.set(u"fr"_s);
    BankFilters f;
    // No journal with this id is in the list given below, so its id has to stand in for the code.
    f.journalId = 99;
    f.status = u"unmatched"_s;
    f.unjustifiedOnly = true;
    f.range = DateRange{QDate(2025, 3, 1), QDate(2025, 3, 31)};
    f.accountPrefix = u"61"_s;
    f.amountMax = Decimal(50);
    // The period's label is supplied by the caller and appears unchanged as the fourth part.
    const QStringList parts = bankActiveFilterSummary(f, {bvmJournal(3, u"BNK"_s)}, u"mars 2025"_s, u"fr"_s);
    ASSERT_EQ(parts.size(), 6);
    EXPECT_EQ(parts[0], u"#99"_s);
    EXPECT_EQ(parts[1], u"Non rapprochés"_s);
    EXPECT_EQ(parts[2], u"Non justifiées"_s);
    EXPECT_EQ(parts[3], u"mars 2025"_s);
    // With a maximum alone the amount reads as "up to"; it comes last, after the account.
    EXPECT_TRUE(parts[5].startsWith(u"jusqu"_s)) << parts[5].toStdString();
    // Each part here matches one counted filter, so the count agrees with the size of the summary.
    EXPECT_EQ(bankActiveFilterCount(f), 6);
}

} // namespace
