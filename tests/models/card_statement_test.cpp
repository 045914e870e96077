/*
 * Checks how card statement answers are read from JSON whose values may have unexpected kinds, and
 * which texts the records build for display. The readers int_, boolOrNull_, str_ and date_ are
 * first called directly with a pointer to a parsed value, and then whole records are read through
 * fromJson. Reading is lenient throughout these tests: an odd value ends up as zero, none, false
 * or an empty list, and a throw would fail the test. The labels for periods, cards, original
 * amounts and downloads are checked last, with the order in which they fall back from one member
 * to another.
 */
#include <gtest/gtest.h>

#include <QDate>

#include "json_text.h"
#include "models/card_statement.h"

using namespace kv;

namespace {

// ---- the module's own readers -------------------------------------------------------

TEST(CardStatementReaders, IntCutsTheFractionInsteadOfRefusingIt)
{
    // The cut goes toward zero, so -2.5 gives -2 where rounding down would give -3, and a number
    // inside a text is treated alike. Values beyond the 64-bit signed range, such as 1e300, give 0
    // and neither wrap nor stop at the limit. A boolean is no number here: true gives 0, not 1.
    struct C {
        const char* json;
        std::int64_t expected;
    } cases[] = {
        {"12", 12},
        {"12.7", 12},
        {"\"12.7\"", 12},
        {"-2.5", -2},
        {"\"-2.5\"", -2},
        {"\"3.0\"", 3},
        {"3.0", 3},
        {"\"abc\"", 0},
        {"null", 0},
        {"\"\"", 0},
        {"\" 42 \"", 42},
        {"\"0x1F\"", 31},
        {"true", 0},
        {"[1]", 0},
        {"1e300", 0},
        // A tiny fraction prints with an exponent ("1.5e-7"); it is still 0, not 1.
        {"1.5e-7", 0},
        {"18446744073709551615", 0},
    };
    for (const auto& c : cases) {
        const Json v = parse(c.json);
        EXPECT_EQ(card_statements::int_(&v), c.expected) << c.json;
    }
    EXPECT_EQ(card_statements::int_(nullptr), 0);
}

TEST(CardStatementReaders, BoolOrNullKnowsOnlyTheUsualSpellings)
{
    // Numbers count by value, so 1.0 is the same as 1, while texts must match exactly and "TRUE"
    // gives none. None and false are different results, and comparing optionals keeps them apart.
    struct C {
        const char* json;
        std::optional<bool> expected;
    } cases[] = {
        {"true", true},
        {"false", false},
        {"1", true},
        {"1.0", true},
        {"0", false},
        {"0.0", false},
        {"\"1\"", true},
        {"\"true\"", true},
        {"\"0\"", false},
        {"\"false\"", false},
        {"\"yes\"", std::nullopt},
        {"\"TRUE\"", std::nullopt},
        {"2", std::nullopt},
        {"null", std::nullopt},
        {"{}", std::nullopt},
        {"\"maybe\"", std::nullopt},
    };
    for (const auto& c : cases) {
        const Json v = parse(c.json);
        EXPECT_EQ(card_statements::boolOrNull_(&v), c.expected) << c.json;
    }
}

TEST(CardStatementReaders, StrAndDateNeverFail)
{
    // Numbers and booleans become text as written, so 3.0 keeps its ".0". Arrays and objects give
    // none. An empty text gives none too, but a single blank is kept, which shows that nothing is
    // trimmed.
    struct C {
        const char* json;
        std::optional<QString> expected;
    } cases[] = {
        {"\"x\"", QStringLiteral("x")}, {"\"\"", std::nullopt},           {"12", QStringLiteral("12")},
        {"3.0", QStringLiteral("3.0")}, {"true", QStringLiteral("true")}, {"[\"a\"]", std::nullopt},
        {"{}", std::nullopt},           {"null", std::nullopt},           {"\" \"", QStringLiteral(" ")},
    };
    for (const auto& c : cases) {
        const Json v = parse(c.json);
        EXPECT_EQ(card_statements::str_(&v), c.expected) << c.json;
    }

    const Json day = parse("\"2025-03-01\"");
    EXPECT_EQ(card_statements::date_(&day), QDateTime(QDate(2025, 3, 1), QTime(0, 0), Qt::LocalTime));
    // A day-first text is refused here even though formatDate_ writes that very form, so a shown
    // date can't be read back through date_.
    for (const char* odd : {"5", "\"01/03/2025\"", "{}", "\"\""}) {
        const Json v = parse(odd);
        EXPECT_EQ(card_statements::date_(&v), std::nullopt) << odd;
    }
}

TEST(CardStatementReaders, FormatsDatesDayFirstWithTwoDigits)
{
    EXPECT_EQ(card_statements::two_(7), QStringLiteral("07"));
    EXPECT_EQ(card_statements::two_(10), QStringLiteral("10"));
    EXPECT_EQ(card_statements::formatDate_(QDateTime(QDate(2025, 1, 31), QTime(0, 0))), QStringLiteral("31/01/2025"));
    // A zoned text is a UTC instant; its UTC calendar day is shown, not the local one.
    const Json zoned = parse("\"2025-03-31T23:30:00-02:00\"");
    // 23:30 at two hours behind UTC is 01:30 UTC on the next day, hence 1 April although the text
    // says 31 March.
    EXPECT_EQ(card_statements::formatDate_(*card_statements::date_(&zoned)), QStringLiteral("01/04/2025"));
}

// ---- records ----------------------------------------------------------------------

TEST(CardStatementsResult, EmptyAnswerHasNoStatementsNorCards)
{
    const auto r = CardStatementsResult::fromJson(parse("{}"));
    EXPECT_TRUE(r.data.empty());
    EXPECT_TRUE(r.cards.empty());
}

TEST(CardStatementsResult, SkipsWhatIsNotAnObject)
{
    // Entries that are not objects are left out and the rest keep their order, so id 2 moves from
    // the fifth place to index 1. An object where the list of cards should be counts as an empty
    // list.
    const auto r = CardStatementsResult::fromJson(parse(R"({
        "data": [{"id": 1}, 3, "x", null, {"id": 2}],
        "cards": {"name": "not a list"}
    })"));
    ASSERT_EQ(r.data.size(), 2u);
    EXPECT_EQ(r.data[0].id, 1);
    EXPECT_EQ(r.data[1].id, 2);
    EXPECT_TRUE(r.cards.empty());
    EXPECT_TRUE(CardStatement::listFromJson(parse("{}")).empty());
    EXPECT_TRUE(CardStatementLine::listFromJson(parse("\"x\"")).empty());
}

TEST(CardStatement, NoValueOfAnUnexpectedKindFailsTheRead)
{
    // Puts an odd value in many members at once, so a single strict reader among them would throw
    // and fail the test.
    const auto s = CardStatement::fromJson(parse(R"({
        "id": "17.9", "file_name": {}, "card": [1], "period_start": 5, "period_label": "",
        "total": "abc", "lines_count": "3.0", "balanced": "maybe", "parser": [],
        "bank_transaction": "x", "has_file": "yes", "lines": {"id": 1}, "synced_at": true
    })"));
    EXPECT_EQ(s.id, 17);
    EXPECT_EQ(s.fileName, std::nullopt);
    EXPECT_EQ(s.card, std::nullopt);
    EXPECT_EQ(s.periodStart, std::nullopt);
    EXPECT_EQ(s.total, JsonNumber(std::int64_t(0)));
    EXPECT_EQ(s.linesCount, 3);
    EXPECT_EQ(s.balanced, std::nullopt);
    EXPECT_EQ(s.parser, std::nullopt);
    EXPECT_FALSE(s.bankTransaction.has_value());
    EXPECT_FALSE(s.hasFile);
    EXPECT_TRUE(s.lines.empty());
    EXPECT_EQ(s.periodLabel(), QString());
    // Two fallbacks meet here: "17.9" was cut to 17, and the unusable file_name gave none, so the
    // name is built from the id.
    EXPECT_EQ(s.downloadName(), QStringLiteral("card-statement-17.pdf"));
}

TEST(CardStatement, HasFileAndBalancedFlags)
{
    // Both members get unknown words in the third row but end differently: hasFile is a plain bool
    // and falls to false, while balanced can stay undecided.
    struct C {
        const char* json;
        bool hasFile;
        std::optional<bool> balanced;
    } cases[] = {
        {R"({})", false, std::nullopt},
        {R"({"has_file": "1", "balanced": 0})", true, false},
        {R"({"has_file": "yes", "balanced": "maybe"})", false, std::nullopt},
        {R"({"has_file": true, "balanced": "true"})", true, true},
    };
    for (const auto& c : cases) {
        const auto s = CardStatement::fromJson(parse(c.json));
        EXPECT_EQ(s.hasFile, c.hasFile) << c.json;
        EXPECT_EQ(s.balanced, c.balanced) << c.json;
    }
}

TEST(CardStatement, PeriodLabelAndDownloadName)
{
    // A label that was sent wins over the dates. A single date is shown alone, without an arrow,
    // whichever end of the period it is.
    struct C {
        const char* json;
        const char16_t* label;
    } cases[] = {
        {R"({"period_label": "Mars 2025", "period_start": "2025-03-01"})", u"Mars 2025"},
        {R"({"period_start": "2025-03-01"})", u"01/03/2025"},
        {R"({"period_end": "2025-03-31"})", u"31/03/2025"},
        {R"({"period_start": "2025-03-01", "period_end": "2025-03-31"})", u"01/03/2025 \u2192 31/03/2025"},
        {R"({})", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CardStatement::fromJson(parse(c.json)).periodLabel(), QString::fromUtf16(c.label)) << c.json;

    EXPECT_EQ(CardStatement::fromJson(parse(R"({"id": 17})")).downloadName(), QStringLiteral("card-statement-17.pdf"));
    EXPECT_EQ(CardStatement::fromJson(parse(R"({"id": 17, "file_name": "visa-03.pdf"})")).downloadName(),
              QStringLiteral("visa-03.pdf"));
}

TEST(CardStatement, ReadsNestedRecords)
{
    // The two lines carry different attachments, a document on the first and a supporting file on
    // the second, and each must land in its own optional member.
    const auto s = CardStatement::fromJson(parse(R"({
        "id": 5, "total": -123.45, "debit_date": "2025-04-05",
        "card": {"name": "Company card", "last_four": "4242", "card_type": "VISA", "statements_count": "2"},
        "bank_transaction": {"imported_bank_transaction_id": 9, "value_date": "2025-04-06", "amount": -123.45},
        "lines": [
            {"id": 1, "amount": "-12.5", "status": "matched",
             "document": {"number": "F-1", "type": "purchases"}},
            {"id": 2, "amount": 10, "status": "supporting",
             "supporting": {"label": "Ticket", "file_url": "https://files.example/t.pdf"}}
        ]
    })"));
    ASSERT_TRUE(s.card.has_value());
    // The name "Company card" is left out, because a Visa card is labelled by its type and last
    // digits.
    EXPECT_EQ(s.card->label(), QStringLiteral("VISA \u2022\u2022\u2022\u2022 4242"));
    EXPECT_EQ(s.card->statementsCount, 2);
    ASSERT_TRUE(s.bankTransaction.has_value());
    EXPECT_EQ(s.bankTransaction->valueDate, QDateTime(QDate(2025, 4, 6), QTime(0, 0), Qt::LocalTime));
    EXPECT_EQ(s.total, JsonNumber(-123.45));
    ASSERT_EQ(s.lines.size(), 2u);
    EXPECT_EQ(s.lines[0].amount, JsonNumber(-12.5));
    ASSERT_TRUE(s.lines[0].document.has_value());
    EXPECT_EQ(s.lines[0].document->number, QStringLiteral("F-1"));
    ASSERT_TRUE(s.lines[1].supporting.has_value());
    EXPECT_EQ(s.lines[1].supporting->fileUrl, QStringLiteral("https://files.example/t.pdf"));
}

TEST(CardStatementLine, DefaultsCurrencyAndStatus)
{
    // An empty text and a null both lead to the default. originalAmount has none and stays empty,
    // so that no original amount differs from an original amount of zero.
    const auto l = CardStatementLine::fromJson(parse(R"({"currency": "", "status": null})"));
    EXPECT_EQ(l.currency, QStringLiteral("EUR"));
    EXPECT_EQ(l.status, QStringLiteral("open"));
    EXPECT_EQ(l.amount, JsonNumber(std::int64_t(0)));
    EXPECT_EQ(l.originalAmount, std::nullopt);
}

TEST(CardStatementLine, OriginalAmountLabelOnlyForAnotherCurrency)
{
    // Needs both an amount and a currency that differs from the line's own. That one defaults to
    // EUR, which is why an original EUR amount gives none even without a currency member. Amounts
    // get two decimals: 12.345 becomes 12.35 and -7 becomes -7.00.
    struct C {
        const char* json;
        std::optional<QString> expected;
    } cases[] = {
        {R"({"original_amount": 12.5, "original_currency": "USD"})", QStringLiteral("12.50 USD")},
        {R"({"original_amount": "12.345", "original_currency": "GBP", "currency": "EUR"})",
         QStringLiteral("12.35 GBP")},
        {R"({"original_amount": -7, "original_currency": "CHF"})", QStringLiteral("-7.00 CHF")},
        {R"({"original_amount": 12.5, "original_currency": "EUR"})", std::nullopt},
        {R"({"original_amount": 12.5, "original_currency": "USD", "currency": "USD"})", std::nullopt},
        {R"({"original_currency": "USD"})", std::nullopt},
        {R"({"original_amount": 12.5})", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CardStatementLine::fromJson(parse(c.json)).originalAmountLabel(), c.expected) << c.json;
}

TEST(CardStatementCard, Labels)
{
    // Visa and Mastercard are recognised whatever their case and get a fixed spelling; for Visa,
    // the second row shows the name being ignored. The amex row uses the name instead, with outer
    // blanks removed. The bullets appear only with last digits, and a numeric 5 is shown as "5",
    // not padded to four places.
    struct C {
        const char* json;
        const char16_t* label;
    } cases[] = {
        {R"({"card_type": "Visa"})", u"VISA"},
        {R"({"card_type": "visa", "name": "Ignored", "last_four": "4242"})", u"VISA \u2022\u2022\u2022\u2022 4242"},
        {R"({"card_type": "MASTERCARD", "last_four": ""})", u"Mastercard"},
        {R"({"card_type": "amex", "name": "  Gold card  ", "last_four": "0005"})",
         u"Gold card \u2022\u2022\u2022\u2022 0005"},
        {R"({"last_four": 5})", u"\u2022\u2022\u2022\u2022 5"},
        {R"({})", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CardStatementCard::fromJson(parse(c.json)).label(), QString::fromUtf16(c.label)) << c.json;
}

} // namespace
