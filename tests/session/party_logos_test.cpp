// The session's table of counterparty logos: loaded once per dossier, looked up by id then name.
#include <gtest/gtest.h>

#include <stdexcept>

#include "session/party_logos.h"
#include "support/run_task.h"
#include "util/async.h"

using namespace kv;

namespace {

TEST(PartyLogos, TableLoadsOncePerDossierAndFailuresRetry)
{
    PartyLogos logos;
    int calls = 0;
    bool fail = false;
    // Counts calls before it can throw, so failed loads are counted too; `calls` and `fail` are
    // captured by reference, so the test can switch the outcome between loads.
    PartyLogos::Fetch fetch = [&](QString) -> QCoro::Task<std::vector<Json>> {
        ++calls;
        if (fail)
            throw std::runtime_error("offline");
        co_return std::vector<Json>{
            Json{{"id", 7}, {"name", "Dupont"}, {"url", "https://cdn.example.com/7.png"}},
            Json{{"id", 8}, {"name", "  DUPONT "}, {"url", "https://cdn.example.com/8.png"}},
            Json{{"id", 9}, {"name", "No logo"}},
            Json{{"id", "x1"}, {"name", "  "}, {"url", "https://cdn.example.com/x1.png"}},
        };
    };
    kvtest::run(logos.ensure(fetch, QStringLiteral("dossier-a")));
    // The id wins over the name: "Dupont" alone gives 7.png, but id "8" gives 8.png, and the
    // numeric id 8 is found by its text.
    EXPECT_EQ(logos.lookup(QStringLiteral("8"), QStringLiteral("Dupont")),
              QStringLiteral("https://cdn.example.com/8.png"));
    // Names match without regard to case or outer blanks, so rows 7 and 8 share one name and the
    // first row keeps it.
    EXPECT_EQ(logos.lookup(std::nullopt, QStringLiteral("dupont")), QStringLiteral("https://cdn.example.com/7.png"));
    EXPECT_EQ(logos.lookup(QStringLiteral("x1"), std::nullopt), QStringLiteral("https://cdn.example.com/x1.png"));
    EXPECT_FALSE(logos.lookup(QStringLiteral("9"), QStringLiteral("No logo")));
    // Row x1 has a blank name and a logo, yet a blank name must not find it.
    EXPECT_FALSE(logos.lookup(std::nullopt, QStringLiteral("  ")));
    kvtest::run(logos.ensure(fetch, QStringLiteral("dossier-a")));
    EXPECT_EQ(calls, 1);

    fail = true;
    kvtest::run(logos.ensure(fetch, QStringLiteral("dossier-b")));
    // The logos of dossier-a must not remain in the table once dossier-b is asked for, even when
    // its load fails.
    EXPECT_TRUE(logos.map.value().isEmpty());
    fail = false;
    kvtest::run(logos.ensure(fetch, QStringLiteral("dossier-b")));
    // One load for dossier-a, then the failed and the repeated one for dossier-b: 1 + 1 + 1 = 3.
    EXPECT_EQ(calls, 3) << "a failed load is asked again";
}

// The session may go while the table loads: the answer then writes nowhere.
TEST(PartyLogos, ALoadOutlivedByItsTableWritesNothing)
{
    auto logos = std::make_unique<PartyLogos>();
    std::optional<QCoro::Task<void>> load;
    bool answered = false;
    auto gate = std::make_shared<Gate>();
    PartyLogos::Fetch fetch = [&answered, gate](QString) -> QCoro::Task<std::vector<Json>> {
        co_await gate->wait(std::chrono::seconds(5));
        answered = true;
        co_return std::vector<Json>{Json{{"id", 1}, {"name", "Dupont"}, {"url", "https://cdn.example.com/1.png"}}};
    };
    // A QCoro task starts at the call, so the load is already waiting at the gate when the table
    // is destroyed; opening the gate before the reset would lose that order.
    load.emplace(logos->ensure(fetch, QStringLiteral("d")));
    logos.reset();
    gate->open();
    kvtest::run(std::move(*load));
    // Shows that the fetch did resume and answer after the table went, rather than being dropped
    // at the gate.
    EXPECT_TRUE(answered);
}

} // namespace
