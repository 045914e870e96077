// The bulk Peppol check's two loops against scripted answers: what is counted, when both
// stop, how long a rate limit waits, and which failures pass on.
#include <gtest/gtest.h>

#include <QTimer>

#include <deque>
#include <variant>

#include <qcoro/qcorotimer.h>

#include "features/third_parties/logic/bulk_peppol_check.h"
#include "l10n/app_locale.h"
#include "services/api_exception.h"
#include "support/run_task.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// The counts and the length of the results list are set apart, so a case can answer with counts
// yet no results, as batch(2, 1, 0, 40, 0) does. With results 3 the ids are 100, 101 and 102, and
// the even positions are registered, whatever the registered count says.
PeppolCheckAllResult batch(std::int64_t checked, std::int64_t registered, std::int64_t errors, std::int64_t remaining,
                           int results)
{
    Json items = Json::array();
    for (int i = 0; i < results; ++i)
        items.push_back(Json{{"id", 100 + i}, {"registered", i % 2 == 0}});
    return PeppolCheckAllResult::fromJson(Json{{"checked", checked},
                                               {"registered", registered},
                                               {"errors", errors},
                                               {"remaining", remaining},
                                               {"results", items}});
}

// An answer of the script: a batch, a refusal with its status, or a failure of the client.
using Step = std::variant<PeppolCheckAllResult, std::pair<int, QString>, std::monostate>;

// Both loops draw from one queue, so the steps go out in the order of the requests, whichever loop
// asks. The lambdas made by check() capture this: the Script has to stay alive and in place until
// the run has ended.
struct Script {
    std::deque<Step> steps;
    int calls = 0;
    int batches = 0;
    std::vector<std::chrono::milliseconds> waits;
    bool shown = true;
    int hideAfterBatches = -1;

    BulkPeppolCheck check()
    {
        return BulkPeppolCheck{
            .fetch = [this]() -> QCoro::Task<PeppolCheckAllResult> {
                ++calls;
                // The step is copied before the pop and before the wait: a reference to the front
                // would dangle once it is popped. Past its end the script answers with an empty
                // batch and nothing remaining, so a loop that asks once more counts nothing and
                // ends.
                Step step = steps.empty() ? Step(batch(0, 0, 0, 0, 0)) : steps.front();
                if (!steps.empty())
                    steps.pop_front();
                // Every answer comes back later, as the service's does: the loops interleave.
                QTimer timer;
                timer.setSingleShot(true);
                timer.start(0);
                co_await timer;
                // Refusals and failures are thrown after the wait, when the other loop has already
                // sent its own request. That is why the tests below still count a second call
                // after a first step that fails.
                if (auto* refusal = std::get_if<std::pair<int, QString>>(&step))
                    throw ApiException(refusal->second, refusal->first);
                if (std::holds_alternative<std::monostate>(step))
                    throw std::runtime_error("broken answer");
                co_return std::get<PeppolCheckAllResult>(step);
            },
            .sleep = [this](std::chrono::milliseconds wait) -> QCoro::Task<void> {
                // Records the wait and returns at once, so a test can check ten-second pauses
                // without living through them.
                waits.push_back(wait);
                co_return;
            },
            .alive = [this] { return shown; },
            .onBatch =
                [this](const PeppolCheckAllResult&) {
                    // The count is raised before it is compared, so it is at least 1 here and the
                    // default of -1 never hides the view.
                    if (++batches == hideAfterBatches)
                        shown = false;
                },
        };
    }
};

TEST(BulkPeppolCheck, CountsAndStops)
{
    struct Case {
        const char* name;
        std::deque<Step> steps;
        std::int64_t checked, registered, errors;
        QString message;
        int calls;
        int waits;
    };
    // In the first case both loops are refused and each waits once; one then gets the batch of 8
    // and the other the empty batch past the script's end, hence 4 calls. In the last case the
    // third request is already out when the 500 arrives, so its answer still counts: 8 + 8
    // checked, 2 + 8 registered, and no fourth call.
    const Case cases[] = {
        {"rate limited twice, then the last batch: the refusals count nothing",
         {std::pair(429, u"slow down"_s), std::pair(429, u"slow down"_s), batch(8, 3, 1, 0, 8)},
         8, 3, 1, {}, 4, 2},
        {"first answers without results end after one request per loop",
         {batch(2, 1, 0, 40, 0), batch(1, 0, 1, 40, 0)}, 3, 1, 1, {}, 2, 0},
        {"batches until none remain",
         {batch(8, 2, 0, 16, 8), batch(8, 2, 0, 8, 8), batch(8, 1, 0, 0, 8)}, 24, 5, 0, {}, 4, 0},
        {"another refusal stops both loops; its wording is kept",
         {batch(8, 2, 0, 30, 8), std::pair(500, u"Service en panne"_s), batch(8, 8, 0, 22, 8)},
         16, 10, 0, u"Service en panne"_s, 3, 0},
    };
    for (const Case& c : cases) {
        Script script;
        script.steps = c.steps;
        const auto outcome = kvtest::run(script.check().run());
        ASSERT_TRUE(outcome.value.has_value()) << c.name;
        EXPECT_EQ(outcome.value->checked, c.checked) << c.name;
        EXPECT_EQ(outcome.value->registered, c.registered) << c.name;
        EXPECT_EQ(outcome.value->errors, c.errors) << c.name;
        EXPECT_EQ(outcome.value->message, c.message) << c.name;
        EXPECT_EQ(script.calls, c.calls) << c.name;
        ASSERT_EQ(static_cast<int>(script.waits.size()), c.waits) << c.name;
        for (const auto wait : script.waits)
            EXPECT_EQ(wait, std::chrono::milliseconds(10000)) << c.name;
    }
}

// The check covers the whole dossier while the list shows one kind: its count says so, and
// each count agrees with its number.
TEST(BulkPeppolCheck, TheFinishedCheckSaysWhatItCovered)
{
    AppLocale::instance().set(u"fr"_s);
    // French takes the singular for zero ("0 erreur") and the plural for 726; the Dutch line below
    // has the singular for 1 and the plural for 2.
    EXPECT_EQ(peppolCheckedText({.checked = 726, .registered = 1, .errors = 0}),
              u"726 tiers vérifiés dans tout le dossier · 1 inscrit sur Peppol · 0 erreur"_s);
    AppLocale::instance().set(u"nl"_s);
    EXPECT_EQ(peppolCheckedText({.checked = 1, .registered = 0, .errors = 2}),
              u"1 derde gecontroleerd in het hele dossier · 0 geregistreerd op Peppol · 2 fouten"_s);
    // The locale is one shared instance, so the test leaves it on French instead of Dutch for
    // whatever runs next in the process.
    AppLocale::instance().set(u"fr"_s);
}

TEST(BulkPeppolCheck, AViewThatGoesAwayAppliesNoLaterAnswer)
{
    Script script;
    script.steps = {batch(8, 1, 0, 50, 8), batch(8, 1, 0, 42, 8), batch(8, 1, 0, 34, 8)};
    // The first batch hides the view while the second request is still out. That second answer is
    // dropped, so the total is 8 and not 16, and the third step is not asked for.
    script.hideAfterBatches = 1;
    const auto outcome = kvtest::run(script.check().run());
    ASSERT_TRUE(outcome.value.has_value());
    EXPECT_EQ(script.batches, 1); // the other loop's answer arrived after the view went
    EXPECT_EQ(script.calls, 2);
    EXPECT_EQ(outcome.value->checked, 8);
}

TEST(BulkPeppolCheck, AFailureOfTheClientPassesOnAndStopsTheOtherLoop)
{
    Script script;
    // The first step is no ApiException, so it reaches the caller as an error instead of becoming
    // the outcome's message. The other loop's batch says 50 remain, yet no third request follows.
    script.steps = {std::monostate{}, batch(8, 1, 0, 50, 8), batch(8, 1, 0, 42, 8)};
    const auto outcome = kvtest::run(script.check().run());
    EXPECT_FALSE(outcome.value.has_value());
    EXPECT_TRUE(outcome.error);
    EXPECT_EQ(script.calls, 2);
}

} // namespace
