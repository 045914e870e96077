// The card-statements card without a widget: cards taken from the statements, the card filter,
// year groups, the row chips, the line details and justification, and the line requests made
// once per statement between reloads.
#include <gtest/gtest.h>

#include <coroutine>
#include <utility>

#include "features/bank/logic/card_statements_state.h"
#include "l10n/app_locale.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Every card gets the same name, so the tests tell cards apart by last_four and card_type.
Json cardsCard(const char* lastFour, const char* type = "visa")
{
    return {{"name", "Carte société"}, {"last_four", lastFour}, {"card_type", type}};
}

// The statement goes through CardStatement::fromJson, so a key left out of extra is read the way a
// missing field in an answer is. The extra keys are written after the id and would replace it if
// they held one.
CardStatement cardsStatement(std::int64_t id, Json extra = Json::object())
{
    Json j = {{"id", id}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        j[it.key()] = it.value();
    return CardStatement::fromJson(j);
}

CardStatementLine cardsLine(Json j) { return CardStatementLine::fromJson(j); }

// The order of the list is kept, so comparing the ids also checks the order of the statements.
std::vector<std::int64_t> cardsIds(const std::vector<CardStatement>& list)
{
    std::vector<std::int64_t> ids;
    for (const CardStatement& s : list)
        ids.push_back(s.id);
    return ids;
}

class CardRules : public ::testing::Test {
protected:
    // The expected texts are French, and AppLocale is one shared instance, so the language is set
    // again before each test instead of relying on what an earlier one left.
    void SetUp() override { AppLocale::instance().code.set(u"fr"_s); }
};

// Five statements give two cards: 4242 appears twice but counts once, statement 3 has no card, and
// statement 4 has a card with an empty name and no digits, which does not count as one.
TEST_F(CardRules, CardsComeFromTheStatementsWhenTheAnswerHasNone)
{
    CardStatementsResult result;
    result.data = {cardsStatement(1, {{"card", cardsCard("4242")}}), cardsStatement(2, {{"card", cardsCard("4242")}}),
                   cardsStatement(3), cardsStatement(4, {{"card", {{"name", ""}}}}),
                   cardsStatement(5, {{"card", cardsCard("1111", "mastercard")}})};
    const std::vector<CardStatementCard> cards = statementCards(result);
    // ASSERT stops the test here on a wrong size, since the next lines index into the vector.
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0].label(), u"VISA •••• 4242"_s);
    EXPECT_EQ(cardKey(cards[1]), u"1111"_s);

    // Filtered by a card: the statements without one are left out.
    EXPECT_EQ(cardsIds(shownStatements(result, u"4242"_s)), (std::vector<std::int64_t>{1, 2}));
    // A card that vanished after a reload: the filter no longer holds and every statement shows.
    EXPECT_EQ(effectiveCardFilter(cards, u"9999"_s), std::nullopt);
    // shownStatements checks the filter itself: 9999 belongs to none of the cards, so all five
    // statements come back, including 3 and 4 that have no card.
    EXPECT_EQ(cardsIds(shownStatements(result, u"9999"_s)), (std::vector<std::int64_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(cardsIds(shownStatements(result, std::nullopt)).size(), 5u);
}

TEST_F(CardRules, YearGroupsNewestFirstAndTheUndatedLast)
{
    // Each statement tests one date source. Statement 3 has just a start and statement 4 just a
    // debit date, yet both get a year. Statement 5 starts in 2023 and ends in 2024, and lands in
    // 2024, so the end of the period wins over its start.
    const std::vector<CardStatement> shown{
        cardsStatement(1, {{"period_end", "2023-05-31"}}),
        cardsStatement(2, {}),
        cardsStatement(3, {{"period_start", "2024-02-01"}}),
        cardsStatement(4, {{"debit_date", "2023-07-05"}}),
        cardsStatement(5, {{"period_end", "2024-01-31"}, {"period_start", "2023-12-01"}}),
    };
    const std::vector<CardYearGroup> groups = cardYearGroups(shown);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].year, 2024);
    // The indices are positions in shown, not ids: statement 3 is at 2 and statement 5 at 4.
    EXPECT_EQ(groups[0].indices, (std::vector<int>{2, 4}));
    EXPECT_EQ(groups[1].year, 2023);
    // Inside a year the input order is kept, not a date order: here May comes before July, while
    // in 2024 February comes before January.
    EXPECT_EQ(groups[1].indices, (std::vector<int>{0, 3}));
    EXPECT_EQ(groups[2].year, std::nullopt);
    // The undated statement was second in the input but its group still comes after the dated
    // years.
    EXPECT_EQ(groups[2].indices, (std::vector<int>{1}));
}

TEST_F(CardRules, RowChips)
{
    struct Case {
        const char* name;
        Json extra;
        // The expected chips in display order. The whole vector is compared, so a missing or extra
        // chip fails the case too.
        std::vector<QString> texts;
    };
    // A missing balance, or one that is not a boolean, gives no gap chip; just an explicit false
    // gives "Écart". With no open lines, a lines_count or a parser is enough to read "Tout
    // justifié", and with neither the row reads "Non analysé". An empty bank_transaction object
    // already counts as a linked debit, and a missing total shows as 0,00.
    const std::vector<Case> cases{
        {"unlinked, balance unknown, not read",
         {{"total", -12.5}},
         {u"-12,50"_s, u"Débit non lié"_s, u"Non analysé"_s}},
        {"balanced as text is not read as a boolean",
         {{"total", 10}, {"balanced", "maybe"}, {"lines_count", 3}},
         {u"10,00"_s, u"Débit non lié"_s, u"Tout justifié"_s}},
        {"gap and open lines",
         {{"total", 10}, {"balanced", false}, {"open_lines", 2}, {"bank_transaction", {{"value_date", "2025-03-05"}}}},
         {u"10,00"_s, u"Débité le 05/03"_s, u"Écart"_s, u"2 à justifier"_s}},
        {"debit date stands in for the value date",
         {{"total", 0},
          {"balanced", true},
          {"parser", "amex"},
          {"debit_date", "2025-04-02"},
          {"bank_transaction", Json::object()}},
         {u"0,00"_s, u"Débité le 02/04"_s, u"Tout justifié"_s}},
        {"linked without any date",
         {{"bank_transaction", Json::object()}},
         {u"0,00"_s, u"Débit lié"_s, u"Non analysé"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<BankChip> chips = statementChips(cardsStatement(1, c.extra), u"fr"_s);
        std::vector<QString> texts;
        // Spaces around a chip's text are trimmed before the comparison, so padding does not
        // matter here.
        for (const BankChip& chip : chips)
            texts.push_back(chip.text.trimmed());
        EXPECT_EQ(texts, c.texts);
    }
    const std::vector<BankChip> negative = statementChips(cardsStatement(1, {{"total", -1}}), u"fr"_s);
    // The amount is the first chip, so index 0 is the one that turns red for a total of -1.
    EXPECT_EQ(negative[0].tone, Tone::red);
    // A statement holding nothing but an id shows the fallbacks: the PDF is announced as not yet
    // available, and the card is named by the plain word "Carte".
    EXPECT_EQ(statementPdfTooltip(cardsStatement(1)), u"Le PDF de ce relevé n'est pas encore disponible."_s);
    EXPECT_EQ(statementCardText(cardsStatement(1)), u"Carte"_s);
}

// Each count of the summary agrees with its own number.
TEST_F(CardRules, SummaryCountsAgree)
{
    // Zero takes the singular in French, hence "0 paiement retrouvé" next to "12 lignes" and "2
    // justifiées" in the same text.
    const struct {
        Json counts;
        QString text;
    } cases[] = {
        {{{"lines_count", 1}, {"matched_lines", 1}, {"justified_lines", 1}},
         u"1 ligne · 1 paiement retrouvé · 1 justifiée"_s},
        {{{"lines_count", 12}, {"matched_lines", 0}, {"justified_lines", 2}},
         u"12 lignes · 0 paiement retrouvé · 2 justifiées"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(statementSummaryText(cardsStatement(1, c.counts)), c.text) << c.counts.dump();
}

TEST_F(CardRules, LineDetailsAndJustification)
{
    // The merchant differs from the description, so it is worth showing. In the second line below
    // both are SHELL, and the merchant is left out.
    const CardStatementLine abroad = cardsLine({{"description", "HOTEL"},
                                                {"merchant", "Hotel Roma"},
                                                {"city", "Roma"},
                                                {"country", "IT"},
                                                {"original_amount", 100},
                                                {"original_currency", "USD"},
                                                {"exchange_rate", 1.0825},
                                                {"amount", -92.38}});
    // The original amount gets two decimals and a point even though the language is French, and
    // the rate keeps its four decimals. The charged amount, -92.38, is not part of the details.
    EXPECT_EQ(cardLineDetails(abroad), u"Hotel Roma · Roma · IT · 100.00 USD · Taux 1.0825"_s);
    // Paid in its own currency: neither the original amount nor the rate.
    const CardStatementLine home = cardsLine({{"description", "SHELL"},
                                              {"merchant", "SHELL"},
                                              {"original_amount", 50},
                                              {"original_currency", "EUR"},
                                              {"exchange_rate", 1},
                                              {"amount", -50}});
    // With the merchant, the amount and the rate all left out, no separator may remain either. A
    // null and an empty QString compare equal, so either passes.
    EXPECT_EQ(cardLineDetails(home), QString());
    // Without a description, the payment label names the line.
    EXPECT_EQ(cardLineLabel(cardsLine({{"payment_label", "Loyer"}})), u"Loyer"_s);

    struct Case {
        const char* name;
        Json line;
        // The chip is compared as a whole, so tone, icon, tooltip and address have to match along
        // with the text.
        BankChip want;
    };
    // A document number replaces the status words as the chip's text, and the tooltip joins
    // status, type and number. The type "odd" has no wording and adds nothing. For a justified
    // line, the justification wins over the payment label: "document" beats "Frais" and is shown
    // as a French phrase, while unknown text is kept verbatim. A status that is not recognised
    // still reads as to be justified.
    const std::vector<Case> cases{
        {"matched without document",
         {{"status", "matched"}},
         {u"Paiement retrouvé"_s, Tone::green, u"receipt"_s, u"Paiement retrouvé"_s, {}}},
        {"matched with document",
         {{"status", "matched"}, {"document", {{"number", "F-12"}, {"type", "purchases"}}}},
         {u"F-12"_s, Tone::green, u"receipt"_s, u"Paiement retrouvé · Achat · F-12"_s, {}}},
        {"matched with an unknown type",
         {{"status", "matched"}, {"document", {{"type", "odd"}}}},
         {u"Paiement retrouvé"_s, Tone::green, u"receipt"_s, u"Paiement retrouvé"_s, {}}},
        {"supporting with address",
         {{"status", "supporting"}, {"supporting", {{"label", "Ticket"}, {"file_url", "https://f.test/1"}}}},
         {u"Justificatif"_s, Tone::green, u"attach_file"_s, u"Ticket · Ouvrir le justificatif"_s,
          u"https://f.test/1"_s}},
        {"justified falls back to the payment label",
         {{"status", "justified"}, {"payment_label", "Frais"}},
         {u"Frais"_s, Tone::violet, u"label"_s, {}, {}}},
        {"justified by the service's own word reads as its name",
         {{"status", "justified"}, {"justification", "document"}, {"payment_label", "Frais"}},
         {u"Justifié par une pièce"_s, Tone::violet, u"label"_s, {}, {}}},
        {"justified by a person's text shows it as written",
         {{"status", "justified"}, {"justification", "Repas client Dupont"}},
         {u"Repas client Dupont"_s, Tone::violet, u"label"_s, {}, {}}},
        {"other word", {{"status", "disputed"}}, {u"À justifier"_s, Tone::amber, u"help_outline"_s, {}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cardLineJustification(cardsLine(c.line)), c.want);
    }
}

// Suspends a loader until the test releases it.
struct CardsGate {
    // Room for one suspended loader: a second wait before the release would overwrite the first
    // handle, and that loader would never resume.
    std::coroutine_handle<> waiting;
    bool open = false;
    struct Awaiter {
        // A plain pointer, so the gate has to outlive the loader suspended on it.
        CardsGate* gate;
        // Once the gate is open, later waits pass straight through without suspending.
        bool await_ready() const { return gate->open; }
        void await_suspend(std::coroutine_handle<> h) { gate->waiting = h; }
        void await_resume() const {}
    };
    Awaiter wait() { return Awaiter{this}; }
    void release()
    {
        open = true;
        // The handle is cleared before resuming, so a second release cannot resume the same
        // coroutine again. The loader runs inside this call, which is why the tests can check the
        // state right after release().
        if (auto h = std::exchange(waiting, {}))
            h.resume();
    }
};

TEST_F(CardRules, LinesAreFetchedOnceAndAgainForTheExpandedAfterAReload)
{
    std::vector<std::int64_t> detailsAsked;
    int version = 0;
    // Null lets the loader answer at once. The loader captures the pointer by reference, so
    // setting it later holds back the requests made from then on.
    CardsGate* gate = nullptr;
    CardStatementsState state(
        [](QDate, QDate) -> QCoro::Task<CardStatementsResult> {
            CardStatementsResult r;
            r.data = {cardsStatement(1), cardsStatement(2)};
            co_return r;
        },
        [&](std::int64_t id) -> QCoro::Task<CardStatement> {
            // Recorded before the wait, so the list shows requests made, including those still
            // unanswered.
            detailsAsked.push_back(id);
            // Copied before the loader can suspend: the answer then carries the version at the
            // time of the request, not at the time of the release.
            const int seen = version;
            if (gate)
                co_await gate->wait();
            co_return cardsStatement(id, {{"lines", Json::array({{{"description", "v" + std::to_string(seen)}}})}});
        });
    EXPECT_TRUE(state.expanded());
    state.reload(QDate(2025, 1, 1), QDate(2025, 12, 31));
    // A QCoro::Task starts running when called and this loader never suspends, so the list is
    // already there when reload returns.
    EXPECT_EQ(state.totalCount(), 2);

    state.toggleStatement(1);
    state.toggleStatement(1); // collapse
    state.toggleStatement(1); // the stored request is reused
    EXPECT_EQ(detailsAsked, (std::vector<std::int64_t>{1}));
    ASSERT_NE(state.detail(1), nullptr);
    EXPECT_EQ(cardLineLabel(state.detail(1)->statement->lines.at(0)), u"v0"_s);
    // Statement 2 is in the list but was never opened, so nothing was asked or stored for it.
    EXPECT_EQ(state.detail(2), nullptr);

    CardsGate slow;
    gate = &slow;
    version = 1;
    state.reload(QDate(2025, 1, 1), QDate(2025, 12, 31));
    // The reload asks again for statement 1, which is expanded, and not for statement 2.
    EXPECT_EQ(detailsAsked, (std::vector<std::int64_t>{1, 1}));
    ASSERT_NE(state.detail(1), nullptr);
    // The entry exists while its answer is pending, so the loading mark can be read before the
    // gate opens.
    EXPECT_TRUE(state.detail(1)->loading);
    slow.release();
    EXPECT_FALSE(state.detail(1)->loading);
    EXPECT_EQ(cardLineLabel(state.detail(1)->statement->lines.at(0)), u"v1"_s);
}

TEST_F(CardRules, ALateLineAnswerFromBeforeAReloadIsDropped)
{
    CardsGate first;
    int calls = 0;
    // The list stays empty in this test. Statement 4 is still asked again on reload, because it
    // was expanded.
    CardStatementsState state(
        [](QDate, QDate) -> QCoro::Task<CardStatementsResult> { co_return CardStatementsResult{}; },
        [&](std::int64_t id) -> QCoro::Task<CardStatement> {
            // The call number is fixed before the wait and returned as lines_count, so the stored
            // value tells which request it came from.
            const int call = ++calls;
            if (call == 1)
                co_await first.wait();
            co_return cardsStatement(id, {{"lines_count", call}});
        });
    state.toggleStatement(4);
    // The first request is still suspended here. The second is not held back, so its answer, 2, is
    // stored before reload returns.
    state.reload({}, {});
    ASSERT_EQ(calls, 2);
    EXPECT_EQ(state.detail(4)->statement->linesCount, 2);
    // The first loader now finishes with 1. Storing it would put lines from before the reload over
    // the newer ones.
    first.release();
    EXPECT_EQ(state.detail(4)->statement->linesCount, 2);
}

} // namespace
