// The reading of a dossier's data-quality report: the score's tone at its thresholds, where
// each check leads, which details are worth unfolding, the lines they make, and the words of
// the suspected duplicate pairs.
#include <gtest/gtest.h>

#include "features/compliance/logic/quality_pairs.h"
#include "features/compliance/logic/quality_rules.h"
#include "l10n/app_locale.h"

using namespace Qt::StringLiterals;
using namespace kv;
using namespace kv::quality;

namespace {

// Checks how a data-quality report becomes what the user reads: tones, tabs, unfolded lines,
// hints, filtered lists and the texts of duplicate pairs. Most expectations are literal French
// texts, so the fixture sets the language to French before each test and formats() fixes the date
// and number styles. The language lives in the AppLocale singleton, shared by the whole process,
// so a test that changes it affects what runs after. Details and samples go in as parsed JSON with
// the formats and come out as ready lines, while pairs are first read through
// DuplicatePair::fromJson.
class QualityRules : public ::testing::Test {
protected:
    void SetUp() override { AppLocale::instance().code.set(u"fr"_s); }
    // French dates and the continental number style (dots between thousands), whatever the
    // machine prefers.
    Formats formats() const
    {
        // Date pattern and locale are both passed in, so neither is left to the machine's
        // settings.
        return {{NumberFormatStyle::continental, u"fr"_s}, DateFormat(datePatternFor(u"fr"_s), QLocale(u"fr_BE"_s))};
    }
};

TEST_F(QualityRules, ScoreToneAtItsThresholds)
{
    struct Case {
        std::int64_t score, total;
        Tone tone;
    };
    // The thresholds belong to the better tone: 27/30 is 0.9 and green, 18/30 is 0.6 and amber,
    // while 26/30 and 17/30 fall just under. A total of 0 is red even with a score of 1.
    const Case cases[] = {
        {27, 30, Tone::green},                                               // exactly nine tenths
        {30, 30, Tone::green}, {26, 30, Tone::amber}, {18, 30, Tone::amber}, // exactly six tenths
        {17, 30, Tone::red},   {0, 0, Tone::red}, // nothing checked: 0/0 is red, not a division
        {1, 0, Tone::red},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scoreTone(c.score, c.total), c.tone) << c.score << "/" << c.total;
    // The ratio must be a plain 0 here, because 0.0/0.0 would give NaN, which equals nothing.
    EXPECT_EQ(scoreRatio(0, 0), 0.0);
}

TEST_F(QualityRules, EachCheckLeadsToItsTab)
{
    // Tab and action are kept apart because they can differ: depreciations_unbooked opens the tab
    // "fixed_assets" by the action "assets", and a check can have an action without a tab.
    struct Case {
        const char* code;
        std::optional<QString> tab, action;
    };
    const Case cases[] = {
        {"unbalanced_entries", u"entries"_s, u"entries"_s},
        {"documents_overdue_unpaid", u"documents"_s, u"documents"_s},
        {"missing_coda_periods", u"bank"_s, u"bank"_s},
        {"depreciations_unbooked", u"fixed_assets"_s, u"assets"_s},
        {"suspense_accounts_open", u"balance"_s, u"balance"_s},
        {"fiscal_years_not_closed", u"annual_accounts"_s, u"periods"_s},
        {"vat_amount_inconsistent", u"vat"_s, u"vat"_s},
        {"zero_rated_sales_vat_invalid", u"third_parties"_s, u"third_parties"_s},
        {"sales_invoices_not_sent_peppol", u"peppol"_s, u"peppol"_s},
        // The duplicates open their dialog, not a tab.
        {"document_duplicates", std::nullopt, u"duplicates"_s},
        {"pending_documents", std::nullopt, std::nullopt}, // a code the client does not know
        {"", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tabOf(QString::fromLatin1(c.code)), c.tab) << c.code;
        EXPECT_EQ(actionOf(QString::fromLatin1(c.code)), c.action) << c.code;
    }
}

TEST_F(QualityRules, WhatIsWorthUnfolding)
{
    struct Case {
        const char* detail;
        bool has;
    };
    // Nought means the integer 0 or the text "0" as written; 0.0 still counts as a detail. A null
    // error or an empty sample is treated like an absent one.
    const Case cases[] = {
        {R"({})", false},
        {R"(null)", false},
        {R"({"error": "timeout"})", true},
        {R"({"error": null})", false},
        {R"({"sample": []})", false},
        {R"({"sample": [{"id": 1}]})", true},
        // The year, the date and the Peppol identity alone say nothing to unfold.
        {R"({"fiscal_year": "2024", "as_of": "2024-12-31"})", false},
        {R"({"peppol": "0208:0417497106"})", false},
        // A count behind the hint is a detail unless it is nought, as number or text.
        {R"({"unmatched": 1})", true},
        {R"({"unmatched": 0})", false},
        {R"({"unmatched": "0"})", false},
        {R"({"unmatched": 0.0})", true},
        {R"({"accounts": ["499000"]})", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hasDetail(Json::parse(c.detail)), c.has) << c.detail;
}

TEST_F(QualityRules, SampleLines)
{
    struct Case {
        const char* sample;
        QString line;
    };
    // Parts follow the order of the sample's keys, with gap before from, not the alphabet. The id
    // appears as "#9" when number is missing or null. Figures such as gap or statement_balance
    // carry their key as a label, while amount and the document's own dates stand alone. A date
    // that cannot be read keeps its text, "n/a", but the unreadable diff "abc" becomes 0,00.
    const Case cases[] = {
        // The id goes when a number names the entry; the journal goes with the number.
        {R"({"id": 7, "journal": "VEN", "number": 12, "amount": 1250.5, "date": "2024-03-05"})",
         u"VEN 12 · 1.250,50 · 05/03/2024"_s},
        {R"({"id": 9, "days": 75})", u"#9 · 75 j"_s},
        {R"({"id": 9, "number": null, "journal": "ACH"})", u"#9 · ACH"_s},
        {R"({"gap": "-12.3", "from": "2024-01-01", "to": "2024-01-31T10:00:00Z"})",
         u"gap -12,30 · from 01/01/2024 · to 31/01/2024"_s},
        // Empty and null values add nothing; an unreadable date or number is shown as it came.
        {R"({"label": "", "memo": null, "due_date": "n/a", "diff": "abc"})", u"n/a · diff 0,00"_s},
        {R"({"statement_balance": 100, "book_balance": 99.99, "ok": true})",
         u"statement_balance 100,00 · book_balance 99,99 · true"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sampleLine(Json::parse(c.sample), formats()), c.line) << c.sample;
}

TEST_F(QualityRules, AmountsAreReadAsDecimalsNotDoubles)
{
    // 0.1 + 0.2 rounds as written, and a figure beyond a double's 15 digits stays whole.
    EXPECT_EQ(formats().amount(Json::parse("0.125")), u"0,13"_s);
    // Sixteen digits with a final 5 to round: the cents must go from ,455 to ,46 without
    // disturbing the digits before them.
    EXPECT_EQ(formats().amount(Json::parse("\"1234567890123.455\"")), u"1.234.567.890.123,46"_s);
    // A boolean is not a number, so it gives 0,00 and not 1,00.
    EXPECT_EQ(formats().amount(Json(true)), u"0,00"_s);
}

TEST_F(QualityRules, DetailLinesKeepTheirOrderAndLeaveTheHintCounts)
{
    // The keys are deliberately out of order. Known facts come out in their own fixed order, so
    // sale, sent before fiscal_year, lands after the Peppol line, and other keys such as threshold
    // follow. The counts unmatched and exact are left out, as is the nested object. With sale
    // alone, purchases read as 0.
    const Json detail = Json::parse(R"({"error": "timeout", "unmatched": 3, "sale": 4, "fiscal_year": "2024",
        "as_of": "2024-12-31", "journals_checked": 2, "peppol": "none", "threshold": 10, "nested": {"a": 1},
        "exact": 1, "sample": [{"id": 1}, 5, {"number": "A-1"}]})");
    const DetailLines lines = detailLines(detail, formats());
    EXPECT_EQ(lines.error, u"Contrôle indisponible : timeout"_s);
    EXPECT_EQ(lines.facts, (QStringList{u"Exercice 2024"_s, u"au 31/12/2024"_s, u"2 journaux financiers comparés"_s,
                                        u"Le dossier n'a pas d'identité Peppol active."_s, u"Achats : 0 · Ventes : 4"_s,
                                        u"threshold : 10"_s}));
    // The bare 5 is not an object and makes no line.
    EXPECT_EQ(lines.samples, (QStringList{u"#1"_s, u"A-1"_s}));
}

// The details are the service's to fill: thousands of values or samples unfold their first
// ones, the year's facts still leading.
TEST_F(QualityRules, AHugeDetailUnfoldsItsFirstFactsAndSamples)
{
    Json detail = Json{{"fiscal_year", "2024"}};
    Json samples = Json::array();
    for (int i = 0; i < 5000; ++i) {
        // Starting at 100000 gives every key the same width, so the order of the keys as text is
        // also their order by number.
        detail["k" + std::to_string(100000 + i)] = i;
        samples.push_back(Json{{"id", i}});
    }
    detail["sample"] = samples;
    const DetailLines lines = detailLines(detail, formats());
    // Must hold before front() and back() are read, which an empty list does not allow.
    ASSERT_EQ(lines.facts.size(), kMostFacts);
    EXPECT_EQ(lines.facts.front(), u"Exercice 2024"_s);
    // The year takes one of the kMostFacts places, leaving kMostFacts - 1 for the keys, numbered
    // from 0. With a limit of 10 the last would be "k100008 : 8".
    EXPECT_EQ(lines.facts.back(), u"k%1 : %2"_s.arg(100000 + kMostFacts - 2).arg(kMostFacts - 2));
    ASSERT_EQ(lines.samples.size(), kMostSamples);
    // Nothing leads the samples, so the last one shown has the id kMostSamples - 1.
    EXPECT_EQ(lines.samples.back(), u"#%1"_s.arg(kMostSamples - 1));
}

TEST_F(QualityRules, HintsOfOpenAndConformingChecks)
{
    QualityCheck bank;
    bank.code = u"bank_pending"_s;
    bank.severity = u"warning"_s;
    bank.count = 4;
    // The share without a proposal comes from the detail, the 4 from the check's count. When the
    // detail lacks it, the whole clause goes.
    bank.detail = Json{{"unmatched", 1}};
    EXPECT_EQ(hintOf(bank), u"4 mouvements à traiter, dont 1 sans proposition de rapprochement."_s);
    bank.detail = Json::object();
    EXPECT_EQ(hintOf(bank), u"4 mouvements à traiter."_s) << "no hole where the share is not known";
    // Severity picks the sentence: the count is still 4, yet "ok" gives the text for a conforming
    // check.
    bank.severity = u"ok"_s;
    EXPECT_EQ(hintOf(bank), u"Tous les mouvements bancaires sont traités."_s);
    // A code the client does not know reads as a check of its own kind, never as its keys.
    QualityCheck unknown;
    unknown.code = u"pending_documents"_s;
    unknown.severity = u"info"_s;
    // A count of 1 takes the singular in French and Dutch. The severity "notice" is not a known
    // word either and still reads as an open check.
    const struct {
        const char* language;
        std::int64_t count;
        const char* severity;
        QString title, hint;
    } unknowns[] = {
        {"fr", 1, "info", u"Autre contrôle du service"_s, u"1 point signalé par ce contrôle."_s},
        {"fr", 3, "warning", u"Autre contrôle du service"_s, u"3 points signalés par ce contrôle."_s},
        {"nl", 1, "notice", u"Andere controle van de dienst"_s, u"1 punt gemeld door deze controle."_s},
        {"en", 0, "ok", u"Other check by the service"_s, u"Nothing to report for this check."_s},
    };
    for (const auto& u : unknowns) {
        // Set before the texts are asked for, as titleOf and hintOf use the language current at
        // the call.
        AppLocale::instance().code.set(QString::fromLatin1(u.language));
        unknown.count = u.count;
        unknown.severity = QString::fromLatin1(u.severity);
        EXPECT_EQ(titleOf(unknown), u.title) << u.language;
        EXPECT_EQ(hintOf(unknown), u.hint) << u.language << " " << u.count;
    }
    // The last case leaves English behind in the shared locale, so French is put back for whatever
    // runs next in this process.
    AppLocale::instance().code.set(u"fr"_s);
    EXPECT_EQ(severityTone(u"info"_s), Tone::blue);
}

TEST_F(QualityRules, ListsByFilterInReportOrder)
{
    QualityReport report;
    for (const char* s : {"warning", "ok", "info", "ok"}) {
        QualityCheck c;
        // The size is read before the push, so it is the check's own position: warning0, ok1,
        // info2, ok3.
        c.code = QString::fromLatin1(s) + QString::number(report.checks.size());
        c.severity = QString::fromLatin1(s);
        report.checks.push_back(c);
    }
    const Lists lists = listsOf(report);
    const auto codes = [](const std::vector<QualityCheck>& checks) {
        QStringList out;
        for (const auto& c : checks)
            out << c.code;
        return out;
    };
    // "All" is the open checks followed by the conforming ones, so info2 moves ahead of ok1, and
    // within each group the report's order holds. An "info" check counts as open.
    EXPECT_EQ(codes(lists.shown(Filter::all)), (QStringList{u"warning0"_s, u"info2"_s, u"ok1"_s, u"ok3"_s}));
    EXPECT_EQ(codes(lists.shown(Filter::open)), (QStringList{u"warning0"_s, u"info2"_s}));
    EXPECT_EQ(codes(lists.shown(Filter::ok)), (QStringList{u"ok1"_s, u"ok3"_s}));
}

TEST_F(QualityRules, PairScoresAndLabels)
{
    struct Case {
        const char* pair;
        QString badge;
        DuplicateLevelTone tone;
        QString a, reasons;
    };
    // Scores are held within 0 to 100, so 130 shows 100 % and -5 shows 0 %, and the error tone
    // starts at 90. A label falls back on "#12" when there is neither number nor name, and a name
    // equal to the number is shown once. A missing amount reads 0,00, whereas a missing date
    // leaves no part. The same amount with a close date makes one phrase, and an unknown reason
    // shows its code with spaces for underscores.
    const Case cases[] = {
        {R"({"score": 130, "a": {"id": 4, "third_party_name": "ACME"}, "reasons": ["same_amount", "close_date"]})",
         u"Similarité 100 %"_s, DuplicateLevelTone::error, u"ACME · 0,00"_s, u"même montant et date proche"_s},
        {R"({"score": 90, "a": {"id": 4, "number": "F-1", "third_party_name": "ACME", "amount_gross": "1210",
             "document_date": "2025-06-30"}, "reasons": ["same_number", "same_vat_total"]})",
         u"Similarité 90 %"_s, DuplicateLevelTone::error, u"F-1 · ACME · 1.210,00 · 30/06/2025"_s,
         u"même numéro · same vat total"_s},
        {R"({"score": 89, "a": {"id": 12}})", u"Similarité 89 %"_s, DuplicateLevelTone::warning, u"#12 · 0,00"_s, {}},
        {R"({"score": -5, "a": {"id": 5, "number": "X", "third_party_name": "X"}})",
         u"Similarité 0 %"_s,
         DuplicateLevelTone::warning,
         u"X · 0,00"_s,
         {}},
    };
    for (const Case& c : cases) {
        const DuplicatePair pair = DuplicatePair::fromJson(Json::parse(c.pair));
        EXPECT_EQ(pairScoreText(pair.score), c.badge) << c.pair;
        EXPECT_EQ(pairTone(pair.score), c.tone) << c.pair;
        EXPECT_EQ(pairDocumentLabel(pair.a, formats()), c.a) << c.pair;
        EXPECT_EQ(pairReasonsLine(pair.reasons), c.reasons) << c.pair;
    }
}

TEST_F(QualityRules, SettledPairMessagesNameTheRightDocument)
{
    const DuplicatePair pair =
        DuplicatePair::fromJson(Json::parse(R"({"a": {"id": 1, "number": "A"}, "b": {"id": 2, "number": "B"}})"));
    // Without a document in the merge result, b is taken as the one kept. When the result names
    // one, that one wins, here A.
    EXPECT_EQ(pairMergedMessage(MergeResult::fromJson(Json::object()), pair), u"Document fusionné dans B."_s);
    EXPECT_EQ(pairMergedMessage(MergeResult::fromJson(Json{{"document", {{"id", 1}, {"number", "A"}}}}), pair),
              u"Document fusionné dans A."_s);
    EXPECT_EQ(pairDismissedMessage(pair), u"Doublon écarté : B ne sera plus signalé pour ce document."_s);
    // The candidate offered for a pair is its b side, the same document the dismissal message
    // names.
    const DuplicateCandidate candidate = pairCandidate(pair);
    EXPECT_EQ(candidate.shortLabel(), u"B"_s);
}

} // namespace
