// The import review's lines: how typed numbers are read, rounding, nets, VAT per rate group,
// gaps, the codes and sales accounts a rate calls for, direction switches and what is sent.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "features/imports/logic/import_lines.h"
#include "support/extreme_amounts.h"

using namespace kv;
using namespace kv::importlines;
using namespace Qt::StringLiterals;

namespace {

// For literals in this file only: the result is dereferenced unchecked, so the text must be one
// that Decimal::parse accepts. Typed texts go through parseNum instead.
Decimal linesDec(const char* text) { return *Decimal::parse(QString::fromLatin1(text)); }

// The nature defaults to standard because the search for a code by rate prefers that nature; a
// test that needs another one passes it.
VatCode linesCode(std::int64_t id, const QString& code, JsonNumber rate, const QString& direction,
                  const QString& nature = u"standard"_s)
{
    VatCode c;
    c.id = id;
    c.code = code;
    c.rate = rate;
    c.direction = direction;
    c.nature = nature;
    return c;
}

// The default code is what choosing the account may put on a line that has no code yet.
Account linesAccount(std::int64_t id, const QString& number, std::optional<VatCode> defaultCode = std::nullopt)
{
    Account a;
    a.id = id;
    a.number = number;
    a.label = u"Account "_s + number;
    a.defaultVatCode = std::move(defaultCode);
    return a;
}

// A Belgian dossier's chart with every sales account the rules name and a purchase account.
ImportLines::Setup linesSetup(const QString& direction = u"purchase"_s)
{
    ImportLines::Setup s;
    s.direction = direction;
    // The ids run from 1 in this order. The order matters: 700000 comes first, and a suggestion of
    // "70" has to find it.
    for (const char* number : {"700000", "700100", "700200", "700300", "700600", "704000", "700700", "705000"})
        s.accounts.push_back(linesAccount(s.accounts.size() + 1, QString::fromLatin1(number)));
    // Kept last and with id 50: tests take it with accounts.back() and expect 50 in what is sent.
    s.accounts.push_back(linesAccount(50, u"604000"_s));
    // The gaps are intended by the tests: no purchase code at 12 and no sale code at 6. Tests also
    // pick the first two codes by position, so new ones belong at the end.
    s.vatCodes = {
        linesCode(1, u"P21"_s, 21, u"purchase"_s), linesCode(2, u"P6"_s, 6, u"purchase"_s),
        linesCode(3, u"P0"_s, 0, u"purchase"_s),   linesCode(11, u"S21"_s, 21, u"sale"_s),
        linesCode(12, u"S12"_s, 12, u"sale"_s),    linesCode(13, u"S0"_s, 0, u"sale"_s),
    };
    return s;
}

// Lines given as (net, rate) texts.
std::vector<LineDraft> linesOf(std::initializer_list<std::pair<QString, QString>> lines)
{
    // Only net and rate are set. The lines start without code or account, and the net is not
    // worked out from quantity and price.
    std::vector<LineDraft> out;
    for (const auto& [net, rate] : lines) {
        LineDraft d = LineDraft::make(std::nullopt, Decimal());
        d.amountNet = net;
        d.vatRate = rate;
        out.push_back(d);
    }
    return out;
}

TEST(ImportLinesNumbers, ReadingTypedNumbers)
{
    struct Case {
        QString text;
        const char* value;
        bool unreadable;
    } cases[] = {
        {u"1 234,50"_s, "1234.5", false},
        {u"1\u00a0234,50"_s, "1234.5", false},
        {u"  12.5  "_s, "12.5", false},
        {u"-3,5"_s, "-3.5", false},
        {u"+7"_s, "7", false},
        {u",5"_s, "0.5", false},
        {u"5,"_s, "5", false},
        {u"1e3"_s, "1000", false},
        {u"125E-3"_s, "0.125", false},
        // Grouping with points reads 1.234.50: not a number, counted as 0 and shown as wrong.
        {u"1.234,50"_s, "0", true},
        {u"12a"_s, "0", true},
        {u"--1"_s, "0", true},
        {u"."_s, "0", true},
        // Digits of other scripts are not read as digits.
        {u"\u0661\u0662"_s, "0", true},
        // Past the decimal's range.
        {u"99999999999999"_s, "0", true},
        // Empty is 0 and not an error: a field not filled in yet.
        {QString(), "0", false},
        {u"   "_s, "0", false},
    };
    // Both functions are needed to tell the cases apart: an empty field and a bad one both read as
    // 0, and only isUnreadable separates them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(parseNum(c.text), linesDec(c.value));
        EXPECT_EQ(isUnreadable(c.text), c.unreadable);
    }
}

TEST(ImportLinesNumbers, RoundingAndTrimming)
{
    // Halves go away from zero on both sides, so a credit mirrors its invoice. 1.005 and 2.675 are
    // the telling cases: as binary doubles both lie just under the half and would round down.
    const std::pair<const char*, const char*> rounding[] = {
        {"0.125", "0.13"},    {"-0.125", "-0.13"}, {"1.005", "1.01"}, {"2.675", "2.68"},
        {"0.124999", "0.12"}, {"-1.005", "-1.01"}, {"0", "0"},
    };
    for (const auto& [in, out] : rounding)
        EXPECT_EQ(round2(linesDec(in)), linesDec(out)) << in;

    // The value is rounded first and then loses its trailing zeros after the point: 1.0005 at 3
    // digits is 1.001. Zeros before the point stay, as in 100, and -0.001 at 2 digits becomes 0
    // without a minus sign.
    struct Trim {
        const char* value;
        int digits;
        QString text;
    } trims[] = {
        {"21", 2, u"21"_s},       {"6.5", 2, u"6.5"_s},  {"0", 3, u"0"_s},          {"1.25", 3, u"1.25"_s},
        {"20.99", 2, u"20.99"_s}, {"-0.001", 2, u"0"_s}, {"1.0005", 3, u"1.001"_s}, {"100", 2, u"100"_s},
    };
    for (const Trim& t : trims)
        EXPECT_EQ(trimNum(linesDec(t.value), t.digits), t.text) << t.value;
}

TEST(ImportLinesNumbers, WrittenNumbersTakeTheUsersDecimalMark)
{
    struct Case {
        QString text;
        QChar mark;
        QString shown;
    } cases[] = {
        {u"0.0000"_s, u',', u"0,0000"_s},
        {u"-12.50"_s, u',', u"-12,50"_s},
        {u"0.0000"_s, u'.', u"0.0000"_s},
        {u"21"_s, u',', u"21"_s},
        // What the user typed stands as typed, readable or not.
        {u"1.234,50"_s, u',', u"1.234,50"_s},
        {u"12."_s, u',', u"12."_s},
        {u"1e3"_s, u',', u"1e3"_s},
        {u""_s, u',', u""_s},
    };
    // Only a plain number with a point and digits after it is rewritten. "12." and "1e3" come back
    // unchanged, so a field is not altered while someone is still typing in it.
    for (const Case& c : cases)
        EXPECT_EQ(withDecimalMark(c.text, c.mark), c.shown) << c.text.toStdString();

    // The two texts may differ in their decimal mark but not in their digits: 12,5 and 12.50 are
    // equal in value and still not the same text.
    EXPECT_TRUE(sameNumberText(u"12,50"_s, u"12.50"_s));
    EXPECT_FALSE(sameNumberText(u"12,5"_s, u"12.50"_s)) << "a field being typed keeps its own digits";
}

TEST(ImportLinesNumbers, NetsAreRoundedOnceFromTheExactProduct)
{
    struct Case {
        const char* quantity;
        const char* price;
        const char* net;
    } cases[] = {
        {"1", "0.125", "0.13"},
        {"-1", "0.125", "-0.13"},
        {"3", "0.335", "1.01"}, // 1.005
        // 0.0049995 is under half a cent; rounding to six places first would make it a cent.
        {"0.001", "4.9995", "0"},
        {"2.5", "0.002", "0.01"},
    };
    // The product stays exact until the single rounding: 3 x 0.335 is 1.005 and gives 1.01, and
    // 2.5 x 0.002 is 0.005 and gives 0.01.
    for (const Case& c : cases)
        EXPECT_EQ(netOf(linesDec(c.quantity), linesDec(c.price)), linesDec(c.net)) << c.quantity << " x " << c.price;
}

TEST(ImportLinesNumbers, RateFromTotalsAndJsonNumbers)
{
    // 17.35 / 82.64 is 20.9947 %, rounded to 20.99. The rate is not pulled to the nearby 21, so no
    // code at 21 is found for it later.
    EXPECT_EQ(rateFromTotals(linesDec("82.64"), linesDec("17.35")), linesDec("20.99"));
    EXPECT_EQ(rateFromTotals(linesDec("100"), linesDec("21")), linesDec("21"));
    // A net of zero gives a rate of 0 instead of a division by zero, even when there is VAT.
    EXPECT_EQ(rateFromTotals(Decimal(), linesDec("5")), Decimal());
    // On a credit both amounts are negative and the rate still comes out positive.
    EXPECT_EQ(rateFromTotals(linesDec("-100"), linesDec("-6")), linesDec("6"));

    // The dumped text is compared, not the value, so a binary tail such as 0.13000000000000001 or
    // a ".0" after a whole number would fail here.
    EXPECT_EQ(toJsonNumber(linesDec("0.13")).toJson().dump(), "0.13");
    EXPECT_EQ(toJsonNumber(linesDec("1234.5")).toJson().dump(), "1234.5");
    EXPECT_EQ(toJsonNumber(linesDec("21")).toJson().dump(), "21");
    EXPECT_EQ(toJsonNumber(linesDec("-4.2")).toJson().dump(), "-4.2");
    EXPECT_EQ(toJsonNumber(linesDec("9999999.999999")).toJson().dump(), "9999999.999999");
}

TEST(ImportLinesTotals, VatPerRateGroupAndGaps)
{
    // Nets are summed as typed and rounded once per group: 10.004 twice is 20.008, so 20.01, where
    // rounding each line first would give 20.00. In the credit, -0.125 becomes -0.13, its VAT
    // -0.03, and the gross is the sum of those two rounded amounts.
    struct Case {
        const char* name;
        std::vector<LineDraft> lines;
        const char* net;
        const char* vat;
        const char* gross;
    } cases[] = {
        // Per line this would be 0.01 + 0.01; per group it is round2(0.14 × 21 %).
        {"two small lines", linesOf({{u"0.07"_s, u"21"_s}, {u"0.07"_s, u"21"_s}}), "0.14", "0.03", "0.17"},
        {"21 and 21,00 form one group", linesOf({{u"0.07"_s, u"21"_s}, {u"0,07"_s, u"21,00"_s}}), "0.14", "0.03",
         "0.17"},
        {"unrounded nets", linesOf({{u"10.004"_s, u"21"_s}, {u"10.004"_s, u"21"_s}}), "20.01", "4.2", "24.21"},
        {"mixed rates", linesOf({{u"100"_s, u"21"_s}, {u"50"_s, u"6"_s}, {u"10"_s, u"0"_s}}), "160", "24", "184"},
        {"unreadable net counts 0", linesOf({{u"1.234,50"_s, u"21"_s}, {u"10"_s, u"21"_s}}), "10", "2.1", "12.1"},
        {"credit", linesOf({{u"-0.125"_s, u"21"_s}}), "-0.13", "-0.03", "-0.16"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImportLines lines(linesSetup());
        lines.setLines(c.lines);
        const LineTotals t = lines.totals();
        EXPECT_EQ(t.net, linesDec(c.net));
        EXPECT_EQ(t.vat, linesDec(c.vat));
        EXPECT_EQ(t.gross, linesDec(c.gross));
    }

    ImportLines lines(linesSetup());
    // Groups go by the value of the rate, not its text, so "21" and "21.00" meet in one group. Its
    // VAT is 21 % of 20.01, which is 4.2021 and rounds to 4.20.
    lines.setLines(linesOf({{u"10.004"_s, u"21"_s}, {u"10,004"_s, u"21.00"_s}, {u"5"_s, u"6"_s}}));
    const std::vector<RateGroup> groups = lines.breakdown();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].rate, Decimal(21));
    EXPECT_EQ(groups[0].base, linesDec("20.01"));
    EXPECT_EQ(groups[0].amount, linesDec("4.2"));
    EXPECT_EQ(groups[1].base, Decimal(5));
    EXPECT_EQ(groups[1].amount, linesDec("0.3"));
}

TEST(ImportLinesTotals, GapsAgainstTheReadTotals)
{
    // Read 100 / 21 / 121, one line at 21 %: a cent of difference is accepted, five are not.
    struct Case {
        QString net;
        bool netShown, vatShown, grossShown;
        const char* netGap;
        const char* grossGap;
    } cases[] = {
        {u"100"_s, false, false, false, "0", "0"},
        {u"100.01"_s, false, false, false, "0.01", "0.01"},
        {u"100.05"_s, true, false, true, "0.05", "0.06"},
        {u"99.94"_s, true, false, true, "-0.06", "-0.07"},
    };
    // A gap is the lines' total minus the read one, so too little gives a negative gap. For 100.05
    // the VAT is 21.0105, rounded to 21.01, and the gross 121.06: the VAT is a cent off and not
    // shown, while the gross is 0.06 off and shown.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.net.toStdString());
        ImportLines::Setup s = linesSetup();
        s.readNet = Decimal(100);
        s.readVat = Decimal(21);
        s.readGross = Decimal(121);
        ImportLines lines(s);
        lines.setLines(linesOf({{c.net, u"21"_s}}));
        const LineTotals t = lines.totals();
        EXPECT_TRUE(lines.hasReadTotals());
        EXPECT_EQ(isGapShown(gapOf(t.net, lines.readNet())), c.netShown);
        EXPECT_EQ(isGapShown(gapOf(t.vat, lines.readVat())), c.vatShown);
        EXPECT_EQ(isGapShown(gapOf(t.gross, lines.readGross())), c.grossShown);
        EXPECT_EQ(gapOf(t.net, lines.readNet()), linesDec(c.netGap));
        EXPECT_EQ(gapOf(t.gross, lines.readGross()), linesDec(c.grossGap));
    }
    // A setup without read totals has nothing to compare with, and hasReadTotals says so.
    EXPECT_FALSE(ImportLines(linesSetup()).hasReadTotals());
}

TEST(ImportLinesRules, CodeForRate)
{
    ImportLines::Setup s = linesSetup();
    // The first code at 21 is not the standard one: the standard one wins for a line without code.
    s.vatCodes.insert(s.vatCodes.begin(), linesCode(7, u"P21X"_s, 21, u"purchase"_s, u"exempt_cocontractant"_s));
    ImportLines lines(s);
    EXPECT_EQ(lines.codeForRate(Decimal(21))->id, 1);
    // The match allows a small difference: 21.009 still finds the code at 21, while 20.99, a full
    // cent away, does not.
    EXPECT_EQ(lines.codeForRate(linesDec("21.009"))->id, 1);
    EXPECT_FALSE(lines.codeForRate(linesDec("20.99")).has_value());
    EXPECT_FALSE(lines.codeForRate(Decimal(12)).has_value()); // only a sale code at 12

    // Both lines start without a code, so what each one has at the end comes from the calls below.
    lines.setLines(linesOf({{u"10"_s, u"0"_s}, {u"10"_s, u"0"_s}}));
    const std::int64_t bare = lines.lines()[0].id;
    const std::int64_t chosen = lines.lines()[1].id;
    // Choosing a code also writes the code's rate into the line, here 21 over the typed 0.
    lines.chooseVatCode(chosen, 7);
    EXPECT_EQ(lines.lines()[1].vatRate, u"21"_s);
    // The same new rate goes to both lines. The one without a code gets the standard code; the
    // other already holds a code at 21 and must not lose the user's choice, although a standard
    // one exists.
    lines.setVatRate(bare, u"21"_s);
    lines.setVatRate(chosen, u"21,00"_s);
    EXPECT_EQ(lines.line(bare)->vatCode->id, 1);
    EXPECT_EQ(lines.line(chosen)->vatCode->id, 7); // its own rate already matches: kept
    // Now the held code no longer fits the rate, so it gives way to the purchase code at 6.
    lines.setVatRate(chosen, u"6"_s);
    EXPECT_EQ(lines.line(chosen)->vatCode->id, 2);
    // No code at the rate leaves the line's code alone.
    lines.setVatRate(chosen, u"17"_s);
    EXPECT_EQ(lines.line(chosen)->vatCode->id, 2);

    // Without a code of the direction, every code is offered.
    ImportLines::Setup onlySales = linesSetup(u"purchase"_s);
    // A purchase with only a sale code in the list: an empty choice would leave the user nothing
    // to pick.
    onlySales.vatCodes = {linesCode(11, u"S21"_s, 21, u"sale"_s)};
    EXPECT_EQ(ImportLines(onlySales).codes().size(), 1u);
}

TEST(ImportLinesRules, SalesAccountsByRateAndCountry)
{
    struct Case {
        const char* name;
        std::optional<QString> country;
        const char* rate;
        bool belgian;
        QString direction;
        std::vector<QString> missing;
        std::optional<QString> account;
    } cases[] = {
        {"21 to France", u"FR"_s, "21", true, u"sale"_s, {}, u"700300"_s},
        {"12", u"BE"_s, "12", true, u"sale"_s, {}, u"700200"_s},
        {"6", std::nullopt, "6", true, u"sale"_s, {}, u"700100"_s},
        {"6.004 is 6", std::nullopt, "6.004", true, u"sale"_s, {}, u"700100"_s},
        {"0 to France", u"fr"_s, "0", true, u"sale"_s, {}, u"700600"_s},
        {"0 to France without 700600", u"FR"_s, "0", true, u"sale"_s, {u"700600"_s}, u"704000"_s},
        {"0 to Greece as GR", u"GR"_s, "0", true, u"sale"_s, {}, u"700600"_s},
        {"0 to Switzerland", u"CH"_s, "0", true, u"sale"_s, {}, u"700700"_s},
        {"0 to Switzerland without 700700", u"CH"_s, "0", true, u"sale"_s, {u"700700"_s}, u"705000"_s},
        {"0 in Belgium", u"BE"_s, "0", true, u"sale"_s, {}, u"700000"_s},
        {"0 without customer", std::nullopt, "0", true, u"sale"_s, {}, u"700000"_s},
        {"0 to a blank country", u""_s, "0", true, u"sale"_s, {}, u"700000"_s},
        {"no candidate in the chart", u"CH"_s, "0", true, u"sale"_s, {u"700700"_s, u"705000"_s}, std::nullopt},
        {"a purchase", u"FR"_s, "21", true, u"purchase"_s, {}, std::nullopt},
        {"a French dossier", u"FR"_s, "21", false, u"sale"_s, {}, std::nullopt},
    };
    // The rate decides first and the country only matters at 0 %: 21 to France gives 700300 like
    // any sale at 21. At 0 % the EU goes to 700600, other foreign countries to 700700, and Belgium
    // or no known country to 700000. The country is read in either case, and "GR" counts as
    // Greece.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImportLines::Setup s = linesSetup(c.direction);
        s.belgianDossier = c.belgian;
        s.thirdPartyCountry = c.country;
        // Taking accounts out of the chart shows the second choice: 704000 stands in for 700600
        // and 705000 for 700700. With both candidates gone the answer is none, not some other
        // account in 70.
        std::erase_if(s.accounts, [&](const Account& a) {
            return std::find(c.missing.begin(), c.missing.end(), a.number) != c.missing.end();
        });
        const auto account = ImportLines(s).salesAccountForRate(linesDec(c.rate));
        EXPECT_EQ(account ? std::optional<QString>(account->number) : std::nullopt, c.account);
    }
    // EL and XI are the VAT prefixes of Greece and Northern Ireland. They count as EU here
    // although they are not the usual country codes, and GB does not.
    EXPECT_TRUE(isEuCountry(u"EL"_s));
    EXPECT_TRUE(isEuCountry(u"XI"_s));
    EXPECT_FALSE(isEuCountry(u"GB"_s));
    EXPECT_FALSE(isEuCountry(u"CH"_s));
}

TEST(ImportLinesRules, RateChangesAndDirectionSwitches)
{
    ImportLines::Setup s = linesSetup(u"sale"_s);
    ImportLines lines(s);
    lines.setLines(linesOf({{u"10"_s, u"0"_s}, {u"10"_s, u"0"_s}}));
    // Both lines belong to a sale; the names tell which sort of account each one gets below. The
    // ids are kept because the lines are looked up by id after every edit.
    const std::int64_t sale = lines.lines()[0].id;
    const std::int64_t purchase = lines.lines()[1].id;
    lines.chooseAccount(sale, *lines.accountFor(u"704000"_s));
    lines.chooseAccount(purchase, *lines.accountFor(u"604000"_s));

    // A "70" account follows the rate; a purchase account stays.
    lines.setVatRate(sale, u"12"_s);
    lines.setVatRate(purchase, u"12"_s);
    // 704000 starts with 70, so the new rate of 12 moves it to 700200. 604000 was chosen outside
    // that range and is left as it is.
    EXPECT_EQ(lines.line(sale)->account->number, u"700200"_s);
    EXPECT_EQ(lines.line(purchase)->account->number, u"604000"_s);
    EXPECT_EQ(lines.line(sale)->vatCode->code, u"S12"_s);

    // Back to 704000 by hand: a round trip through purchase leaves it (class 7, not 700000).
    lines.chooseAccount(sale, *lines.accountFor(u"704000"_s));
    // A switch of direction checks each line again against the codes and accounts of the new
    // direction, while the typed rate stays at 12.
    lines.setDirection(u"purchase"_s);
    EXPECT_EQ(lines.line(sale)->account->number, u"704000"_s);
    // The sale code at 12 is not offered to a purchase and none of the purchase codes is at 12.
    EXPECT_FALSE(lines.line(sale)->vatCode.has_value());
    lines.setDirection(u"sale"_s);
    EXPECT_EQ(lines.line(sale)->account->number, u"704000"_s);
    // The purchase account is outside class 7: the switch to sale gives it the rate's account.
    EXPECT_EQ(lines.line(purchase)->account->number, u"700200"_s);
    // The code was dropped on the way to purchase and is found again from the rate, which is why
    // the rate must survive the switch.
    EXPECT_EQ(lines.line(sale)->vatCode->code, u"S12"_s);

    // The same direction again does nothing.
    QSignalSpy spy(&lines, &ImportLines::structureChanged);
    // The spy is made after the earlier switches, so only this call could raise its count.
    lines.setDirection(u"sale"_s);
    EXPECT_EQ(spy.count(), 0);
}

TEST(ImportLinesRules, EditsOfALine)
{
    ImportLines::Setup s = linesSetup();
    const VatCode p6 = s.vatCodes[1];
    // The order of these two accounts matters: they are picked further down as last and last but
    // one.
    s.accounts.push_back(linesAccount(60, u"610000"_s, p6));
    s.accounts.push_back(linesAccount(61, u"611000"_s, linesCode(12, u"S12"_s, 12, u"sale"_s)));
    ImportLines lines(s);
    // In an empty list there is no line to copy from, so the new one starts with quantity 1, zero
    // amounts, and 21 % with its standard code.
    lines.addLine();
    ASSERT_EQ(lines.lines().size(), 1u);
    // A copy, not a reference: adding a line later may move the stored lines. Current values are
    // read through line(id).
    const LineDraft first = lines.lines()[0];
    EXPECT_EQ(first.quantity, u"1"_s);
    EXPECT_EQ(first.unitPrice, u"0.0000"_s);
    EXPECT_EQ(first.amountNet, u"0.00"_s);
    EXPECT_EQ(first.vatRate, u"21"_s);
    EXPECT_EQ(first.vatCode->id, 1);
    // The last remaining line can't be removed. removeLine keeps that rule itself and does
    // nothing, so a caller that skips canRemove does no harm.
    EXPECT_FALSE(lines.canRemove());
    lines.removeLine(first.id);
    EXPECT_EQ(lines.lines().size(), 1u);

    // Quantity and price write the net; the net itself writes nothing else.
    lines.setUnitPrice(first.id, u"0,125"_s);
    // 1 x 0.125 is a half cent and rounds up to 0.13. With quantity -1 it becomes -0.13, away from
    // zero again.
    EXPECT_EQ(lines.line(first.id)->amountNet, u"0.13"_s);
    lines.setQuantity(first.id, u"-1"_s);
    EXPECT_EQ(lines.line(first.id)->amountNet, u"-0.13"_s);
    lines.setAmountNet(first.id, u"5"_s);
    // The net was set to 5 while quantity and price give -0.13: the user's net stands until one of
    // those two is edited again.
    EXPECT_EQ(lines.line(first.id)->quantity, u"-1"_s);

    // An account's default code only fills a line without code, and only when offered.
    lines.chooseVatCode(first.id, std::nullopt);
    EXPECT_EQ(lines.line(first.id)->vatRate, u"21"_s); // "no code" leaves the rate
    // This is 611000, whose default code is the sale code at 12. The account is taken, but the
    // line stays without a code because this is a purchase.
    lines.chooseAccount(first.id, s.accounts[s.accounts.size() - 1]);
    EXPECT_FALSE(lines.line(first.id)->vatCode.has_value()); // a sale code is not offered
    // This is 610000 with the purchase code at 6. It fills the empty code and brings its rate
    // along, so 21 turns into 6.
    lines.chooseAccount(first.id, s.accounts[s.accounts.size() - 2]);
    EXPECT_EQ(lines.line(first.id)->vatCode->id, p6.id);
    EXPECT_EQ(lines.line(first.id)->vatRate, u"6"_s);

    // A new line copies the last line's rate, code and account, not its amounts.
    lines.addLine();
    // A reference is enough here, since no line is added or removed after it.
    const LineDraft& second = lines.lines()[1];
    EXPECT_EQ(second.vatRate, u"6"_s);
    EXPECT_EQ(second.vatCode->id, p6.id);
    EXPECT_EQ(second.account->number, u"610000"_s);
    EXPECT_EQ(second.amountNet, u"0.00"_s);
    EXPECT_NE(second.id, first.id);
    EXPECT_TRUE(lines.canRemove());
}

TEST(ImportLinesBuild, FromExtractionAndFromTotals)
{
    ImportLines::Setup s = linesSetup(u"sale"_s);
    s.thirdPartyCountry = u"FR"_s;
    s.accounts.push_back(linesAccount(70, u"604100"_s));
    ImportLines lines(s);
    ExtractedDocument doc;
    ExtractedLine a;
    a.description = u"Chairs"_s;
    a.quantity = JsonNumber(2.5);
    a.unitPrice = JsonNumber(10.1);
    a.vatRate = JsonNumber(21);
    a.amountNet = JsonNumber(25.25);
    a.accountSuggestion = u"6041"_s; // a prefix of 604100
    ExtractedLine b;
    b.vatRate = JsonNumber(0);
    doc.lines = {a, b};
    // 50 is the third party's default account, 604000, used for the line without a suggestion.
    // Being a sale, neither line keeps its 604 account.
    lines.buildFromExtraction(doc, 50);
    ASSERT_EQ(lines.lines().size(), 2u);
    const LineDraft& first = lines.lines()[0];
    EXPECT_EQ(first.quantity, u"2.5"_s);
    // Each field has its own form: prices get four decimals, nets two, and quantities only the
    // digits they need.
    EXPECT_EQ(first.unitPrice, u"10.1000"_s);
    EXPECT_EQ(first.amountNet, u"25.25"_s);
    EXPECT_EQ(first.vatCode->code, u"S21"_s);
    // 604100 is outside class 7: the sale gives the line its sales account.
    EXPECT_EQ(first.account->number, u"700300"_s);
    // The suggestion is kept as read even though the account was replaced, so the line still shows
    // what the document called for.
    EXPECT_EQ(first.accountSuggestion, u"6041"_s);
    // No suggestion: the third party's default account first, then the sale's account at 0 %.
    EXPECT_EQ(lines.lines()[1].account->number, u"700600"_s);

    // Without lines, one line from the read totals.
    ExtractedDocument totalsOnly;
    totalsOnly.totals.net = JsonNumber(82.64);
    totalsOnly.totals.vat = JsonNumber(17.35);
    totalsOnly.counterparty.name = u"Brasserie"_s;
    ImportLines fromTotals(linesSetup());
    fromTotals.buildFromExtraction(totalsOnly);
    ASSERT_EQ(fromTotals.lines().size(), 1u);
    const LineDraft& only = fromTotals.lines()[0];
    // The rate comes from 17.35 / 82.64. It is a full cent away from 21, so the line gets no code
    // and the choice is left to the user.
    EXPECT_EQ(only.vatRate, u"20.99"_s);
    EXPECT_FALSE(only.vatCode.has_value());
    // With no line text to use, the counterparty's name describes the line.
    EXPECT_EQ(only.description, u"Brasserie"_s);
    EXPECT_EQ(only.unitPrice, u"82.6400"_s);
    EXPECT_EQ(only.amountNet, u"82.64"_s);

    // An import without extraction: one empty line at 0 %.
    ImportLines empty(linesSetup());
    // With neither lines nor totals the rate is 0, and the purchase code at 0 is attached to it
    // like any other match.
    empty.buildFromExtraction(ExtractedDocument{});
    ASSERT_EQ(empty.lines().size(), 1u);
    EXPECT_EQ(empty.lines()[0].vatRate, u"0"_s);
    EXPECT_EQ(empty.lines()[0].vatCode->id, 3);
}

TEST(ImportLinesBuild, AccountForASuggestion)
{
    ImportLines lines(linesSetup());
    struct Case {
        QString suggestion;
        std::optional<QString> number;
    } cases[] = {
        {u" 700200 "_s, u"700200"_s}, {u"6040"_s, u"604000"_s}, // a prefix of the account
        {u"60400012"_s, u"604000"_s},                           // the account is a prefix of it
        {u"70"_s, u"700000"_s},                                 // the first of several
        {QString(), std::nullopt},    {u"9"_s, std::nullopt},
    };
    // Spaces around the suggestion are ignored, and a match may run either way: 6040 begins
    // 604000, and 60400012 begins with it. An empty text must give none, or it would count as a
    // prefix of the whole chart.
    for (const Case& c : cases) {
        const auto a = lines.accountFor(c.suggestion);
        EXPECT_EQ(a ? std::optional<QString>(a->number) : std::nullopt, c.number) << c.suggestion.toStdString();
    }
}

TEST(ImportLinesSent, ExtremeTypedNumbersReadWithinTheBoundAndGoOut)
{
    // The table of amounts is shared with other code; each entry holds a typed text and whether it
    // should be readable.
    for (const kvtest::ExtremeAmount& c : kvtest::kExtremeAmounts) {
        const QString typed = QString::fromUtf16(c.typed);
        SCOPED_TRACE(typed.toStdString());
        EXPECT_EQ(isUnreadable(typed), !c.reads);
        ImportLines lines(linesSetup());
        // Two lines with the same amount, so the totals have to add it to itself and not just
        // carry it through.
        lines.setLines(linesOf({{typed, u"21"_s}, {typed, u"21"_s}}));
        const std::int64_t id = lines.lines().front().id;
        // With quantity and price both set to the typed number, the first line's net becomes its
        // square, far beyond the size of the number alone.
        lines.setQuantity(id, typed);
        lines.setUnitPrice(id, typed);
        // What the review sends and what it keeps of the lines: each line's net to the cent.
        EXPECT_EQ(lines.collectedLines().size(), 2u);
        EXPECT_EQ(lines.validationLinesJson().size(), 2u);
        // The result is not looked at: the call only has to return, since an exception would fail
        // the test.
        lines.totals();
    }
}

TEST(ImportLinesSent, CollectedLinesValidationAndDock)
{
    ImportLines::Setup s = linesSetup();
    ImportLines lines(s);
    // The first line has typed commas and spare digits, the second a net that cannot be read. The
    // steps below follow both through each form in which the lines leave the model.
    std::vector<LineDraft> drafts = linesOf({{u"10,004"_s, u"21,00"_s}, {u"1.234,50"_s, u"6"_s}});
    drafts[0].description = u"  Paper  "_s;
    drafts[0].quantity = u"2"_s;
    drafts[0].unitPrice = u"5,002"_s;
    // The last account of the setup is 604000 with id 50: its number goes out as the suggestion
    // below, its id in the validation.
    drafts[0].account = s.accounts.back();
    drafts[0].vatCode = s.vatCodes[0];
    drafts[1].description = u"   "_s;
    drafts[1].accountSuggestion = u"6100"_s;
    lines.setLines(drafts);

    const std::vector<ExtractedLine> collected = lines.collectedLines();
    ASSERT_EQ(collected.size(), 2u);
    // The whole text is compared, so the order of the keys counts too. The net of 10.004 goes out
    // as 10, and its VAT of 2.1 gives the gross of 12.1, while the unit price keeps its three
    // decimals.
    EXPECT_EQ(collected[0].toJson().dump(),
              R"({"description":"Paper","quantity":2,"unit_price":5.002,"vat_rate":21,"amount_net":10,)"
              R"("amount_vat":2.1,"amount_gross":12.1,"account_suggestion":"604000"})");
    // The unreadable net counts as 0; without account the line's own suggestion goes.
    EXPECT_EQ(collected[1].toJson().dump(),
              R"({"description":null,"quantity":1,"unit_price":0,"vat_rate":6,"amount_net":0,)"
              R"("amount_vat":0,"amount_gross":0,"account_suggestion":"6100"})");

    // The unreadable line still forms a group at 6 % with zero amounts, so its rate is not lost
    // from the breakdown.
    const ExtractedTotals totals = lines.collectedTotals();
    EXPECT_EQ(totals.toJson().dump(), R"({"net":10,"vat":2.1,"gross":12.1,"vat_breakdown":[)"
                                      R"({"rate":21,"base":10,"amount":2.1},{"rate":6,"base":0,"amount":0}]})");

    // The validation takes ids instead of numbers and suggestions, and carries no VAT or gross per
    // line. A missing account or code goes as null and does not drop its key.
    EXPECT_EQ(lines.validationLinesJson().dump(),
              R"([{"description":"Paper","quantity":2,"unit_price":5.002,"vat_rate":21,"amount_net":10,)"
              R"("account_id":50,"vat_code_id":1},{"description":null,"quantity":1,"unit_price":0,"vat_rate":6,)"
              R"("amount_net":0,"account_id":null,"vat_code_id":null}])");

    // The dock keeps the texts as typed; restoring reads them back through the same reading.
    const Json dock = lines.dockLinesJson();
    EXPECT_EQ(dock[1]["amount_net"], "1.234,50");
    ImportLines restored(s);
    // Account and code come back by id, so the restoring model needs the same chart and codes in
    // its setup.
    ASSERT_TRUE(restored.restoreDockLines(dock));
    ASSERT_EQ(restored.lines().size(), 2u);
    // Restored amounts are written afresh from the number read: "10,004" turns into 10.00 and the
    // unreadable net into 0.00, so the texts are not the typed ones any more.
    EXPECT_EQ(restored.lines()[0].amountNet, u"10.00"_s);
    EXPECT_EQ(restored.lines()[0].unitPrice, u"5.0020"_s);
    EXPECT_EQ(restored.lines()[0].vatRate, u"21"_s);
    EXPECT_EQ(restored.lines()[0].account->id, 50);
    EXPECT_EQ(restored.lines()[0].vatCode->id, 1);
    EXPECT_EQ(restored.lines()[1].amountNet, u"0.00"_s);
    EXPECT_EQ(restored.lines()[1].accountSuggestion, u"6100"_s);
    // An empty list and an object are both turned down, and the two lines already there must stay.
    // The size check below proves that.
    EXPECT_FALSE(restored.restoreDockLines(Json::array()));
    EXPECT_FALSE(restored.restoreDockLines(Json::parse(R"({"a":1})")));
    EXPECT_EQ(restored.lines().size(), 2u);
    // Malformed entries: a non-object is skipped, missing numbers take their defaults.
    ASSERT_TRUE(
        restored.restoreDockLines(Json::parse(R"([7, {"quantity": "x", "vat_rate": 12, "account_id": "50"}])")));
    ASSERT_EQ(restored.lines().size(), 1u);
    // A quantity that is there but not a number gives 0, not the 1 of a new line. The account id
    // written as text is not taken for 50, so the line has no account.
    EXPECT_EQ(restored.lines()[0].quantity, u"0"_s);
    EXPECT_EQ(restored.lines()[0].vatRate, u"12"_s);
    EXPECT_FALSE(restored.lines()[0].account.has_value());
}

TEST(ImportLinesSent, AmountsBeyondTheRangeDoNotThrow)
{
    ImportLines lines(linesSetup());
    // Each amount can be read on its own, but their sum of 18,000,000,000,000 does not fit the
    // decimal.
    lines.setLines(linesOf({{u"9000000000000"_s, u"21"_s}, {u"9000000000000"_s, u"21"_s}}));
    // The overflow is reported by a flag, and the breakdown is then empty and not partly filled.
    EXPECT_TRUE(lines.totals().outOfRange);
    EXPECT_TRUE(lines.breakdown().empty());
    EXPECT_NO_THROW(lines.collectedLines());
    const std::int64_t id = lines.lines()[0].id;
    // The price goes first, while the quantity is still 1, so this net fits. The quantity after it
    // asks for 9,000,000,000 squared, which does not; only the absence of an exception is pinned,
    // not the net that results.
    lines.setUnitPrice(id, u"9000000000"_s);
    EXPECT_NO_THROW(lines.setQuantity(id, u"9000000000"_s));
}

} // namespace
