// The bank model against the test service's large register (300 lines of 2025): one page of 200,
// the matching's count, booking every matched line with and without the medium proposals and
// the lines the service leaves pending.
#include <gtest/gtest.h>

#include "features/bank/logic/bank_view_model.h"
#include "l10n/app_locale.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/endpoints/bookkeeping.h"
#include "services/http/http_client.h"
#include "support/memory_secret_store.h"
#include "support/run_task.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Runs the model through a real ApiClient against the test service, so counts and messages come
// from the service's answers. A test calls make(), which returns a model whose first page has
// arrived; after a change of filter it must call settle() before it reads the rows.
class BankRegisterServiceTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        // The matching's message is compared with French text, so the language is set before a
        // model exists.
        AppLocale::instance().code.set(u"fr"_s);
        api = std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, vault, device, adminToken());
    }
    void TearDown() override
    {
        // Runs before the fixture's members are destroyed: a request still in flight could
        // otherwise answer into a client that is gone.
        kvtest::runUntil([this] { return api->httpClient()->inFlight() == 0; });
    }

    std::unique_ptr<BankViewModel> make()
    {
        Company c;
        c.publicToken = QString::fromStdString(seed().inbox.token);
        auto journals = kvtest::run(api->bookkeeping().journals(c.token()));
        EXPECT_TRUE(journals.value);
        if (journals.value)
            c.journals = *journals.value;
        FiscalYear y;
        y.code = u"2025"_s;
        y.startsOn = QDateTime(QDate(2025, 1, 1), QTime(0, 0));
        y.endsOn = QDateTime(QDate(2025, 12, 31), QTime(0, 0));
        auto model = std::make_unique<BankViewModel>(*api, c, y);
        settle(*model);
        return model;
    }
    void settle(BankViewModel& model)
    {
        // An earlier answer may still be readable while the next one loads, so a present value
        // alone proves nothing: the client must also be idle and the query no longer loading.
        EXPECT_TRUE(kvtest::runUntil(
            [&] { return api->httpClient()->inFlight() == 0 && !model.query().loading() && model.query().value(); }));
        kvtest::drainEvents();
    }
    // The pending lines of the whole register with a proposal of `confidence`, asked half a year
    // at a time so that no answer reaches the page's 200.
    int pendingProposals(const char* confidence)
    {
        int count = 0;
        // The halves share no day and leave no day of 2025 out, so a line is counted once.
        for (const auto& [from, to] : {std::pair{QDate(2025, 1, 1), QDate(2025, 6, 30)},
                                       std::pair{QDate(2025, 7, 1), QDate(2025, 12, 31)}}) {
            BankTransactionFilter half;
            half.from = from;
            half.to = to;
            half.status = u"pending"_s;
            auto out = kvtest::run(
                api->bank().bankTransactions(DossierToken{QString::fromStdString(seed().inbox.token)}, half));
            // Fewer rows than a page holds means nothing was cut off and the count is complete.
            EXPECT_LT(out.value->data.size(), 200u);
            for (const BankTransaction& t : out.value->data)
                count += t.hasProposal() && t.matchConfidence == QString::fromLatin1(confidence);
        }
        return count;
    }

    Preferences prefs;
    kvtest::MemorySecretStore vault;
    // Built from the vault and the preferences, so it must stay declared after them.
    DeviceIdentity device{vault, prefs};
    std::unique_ptr<ApiClient> api;
};

TEST_F(BankRegisterServiceTest, OnePageOfTwoHundredAndTheFilters)
{
    auto m = make();
    ASSERT_TRUE(m->query().value());
    EXPECT_EQ(m->rows().size(), 200u);
    EXPECT_EQ(m->query().value()->total, 300);

    struct Case {
        const char* status;
        bool (*holds)(const BankTransaction&);
    };
    const Case cases[] = {
        {"matched", [](const BankTransaction& t) { return t.hasProposal(); }},
        {"unmatched", [](const BankTransaction& t) { return t.status == u"pending"_s && !t.matchedEntry; }},
        {"booked", [](const BankTransaction& t) { return t.isBooked(); }},
        {"ignored", [](const BankTransaction& t) { return t.isIgnored(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        m->setFilter([&](BankFilters& f) { f.status = QString::fromLatin1(c.status); }, false);
        settle(*m);
        // An empty list would pass the loop below without checking a single line.
        ASSERT_FALSE(m->rows().empty());
        for (const BankTransaction& t : m->rows())
            EXPECT_TRUE(c.holds(t)) << t.id;
    }
    // Drops the last status, "ignored", so that the journal is the one filter in force for the
    // next answer.
    m->resetFilters();
    ASSERT_EQ(m->financialJournals().size(), 2u);
    m->setFilter([&](BankFilters& f) { f.journalId = m->financialJournals().back().id; });
    settle(*m);
    ASSERT_FALSE(m->rows().empty());
    for (const BankTransaction& t : m->rows())
        EXPECT_EQ(t.journal->id, m->financialJournals().back().id);
}

TEST_F(BankRegisterServiceTest, MatchThenBookMatchedWithAndWithoutMedium)
{
    auto m = make();
    // Counted before anything is booked, since a booked line is no longer pending and the totals
    // below need the starting numbers.
    const int high = pendingProposals("high");
    const int medium = pendingProposals("medium");
    ASSERT_GT(high, 0);
    ASSERT_GT(medium, 0);

    auto matched = kvtest::run(m->match());
    ASSERT_TRUE(matched.value);
    EXPECT_TRUE(matched.value->ok);
    EXPECT_TRUE(matched.value->message.endsWith(u"propositions de rapprochement"_s));
    EXPECT_FALSE(m->matching());
    settle(*m);

    BookMatchedResult result;
    auto first = kvtest::run(m->bookMatched(false, &result));
    ASSERT_TRUE(first.value);
    ASSERT_TRUE(first.value->ok) << first.value->message.toStdString();
    ASSERT_FALSE(result.skipped.empty());
    // A high proposal ends either booked or skipped, so the two counts add up to the number
    // pending at the start.
    EXPECT_EQ(result.booked + static_cast<std::int64_t>(result.skipped.size()), high);
    EXPECT_EQ(pendingProposals("medium"), medium) << "medium proposals wait without the box";
    bool withoutReason = false;
    // With id 17 and no reason the line reads "#17 · ": the separator stays and nothing follows
    // it.
    for (const SkippedBankTransaction& s : result.skipped)
        withoutReason = withoutReason || bankSkippedLine(s) == u"#"_s + QString::number(s.id) + u" · "_s;
    EXPECT_TRUE(withoutReason) << "a line left without reason is listed by its id alone";

    auto second = kvtest::run(m->bookMatched(true, &result));
    ASSERT_TRUE(second.value);
    // The same result object is passed again and holds the second call's count alone, not a sum
    // with the first.
    EXPECT_EQ(result.booked, medium);
    EXPECT_EQ(pendingProposals("medium"), 0);
    const auto requests =
        service().requestsTo("/v1/companies/" + seed().inbox.token + "/bank-transactions/book-matched");
    // One request for each call, with the choice about medium proposals sent as include_medium.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].jsonBody(), (Json{{"include_medium", false}}));
    EXPECT_EQ(requests[1].jsonBody(), (Json{{"include_medium", true}}));
}

} // namespace
