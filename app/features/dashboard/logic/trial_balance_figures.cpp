/*
 * Sums the trial balance's lines into summary figures and column totals, in exact decimals.
 * amountLines converts the service's numbers once, and the summing functions work on its result.
 * Which figure a line counts towards depends on the first digits of its account number, looked up
 * per country pack. Balances are debit-positive, so the credit-side figures change sign on the way
 * out.
 */
#include "features/dashboard/logic/trial_balance_figures.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace kv::dashboard {

// The braces follow the field order of AccountPrefixes: cash, customers, suppliers, VAT.
AccountPrefixes accountPrefixes(const QString& countryPack)
{
    if (countryPack == u"FR"_s)
        return {{u"512"_s, u"53"_s}, {u"411"_s}, {u"401"_s}, {u"445"_s}};
    if (countryPack == u"LU"_s)
        return {{u"513"_s, u"516"_s}, {u"4011"_s}, {u"4411"_s}, {u"4216"_s, u"4614"_s}};
    return {{u"55"_s, u"57"_s}, {u"400"_s}, {u"440"_s}, {u"451"_s, u"411"_s}};
}

namespace {

bool startsWithAny(const QString& number, const QStringList& prefixes)
{
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const QString& prefix) { return number.startsWith(prefix); });
}

} // namespace

std::vector<AmountLine> amountLines(const std::vector<TrialBalanceLine>& lines)
{
    std::vector<AmountLine> read;
    read.reserve(lines.size());
    for (const auto& line : lines)
        read.push_back({line.number, line.debit.toDecimal(), line.credit.toDecimal(), line.balance.toDecimal()});
    return read;
}

Decimal sumByPrefixes(const std::vector<AmountLine>& lines, const QStringList& prefixes)
{
    Decimal sum;
    for (const auto& line : lines)
        if (startsWithAny(line.number, prefixes))
            sum += line.balance;
    return sum;
}

TrialBalanceFigures trialBalanceFigures(const std::vector<AmountLine>& lines, Decimal result,
                                        const QString& countryPack)
{
    const AccountPrefixes prefixes = accountPrefixes(countryPack);
    Decimal cash, customers, suppliers, vat;
    for (const auto& line : lines) {
        // The four tests are independent, so a line matching two groups would count in both.
        // Within a country the lists above share no prefix and none begins another, which keeps a
        // line in one figure at most.
        const bool inCash = startsWithAny(line.number, prefixes.cash);
        const bool inCustomers = startsWithAny(line.number, prefixes.customers);
        const bool inSuppliers = startsWithAny(line.number, prefixes.suppliers);
        const bool inVat = startsWithAny(line.number, prefixes.vat);
        const Decimal amount = line.balance;
        cash += inCash ? amount : Decimal{};
        customers += inCustomers ? amount : Decimal{};
        suppliers += inSuppliers ? amount : Decimal{};
        vat += inVat ? amount : Decimal{};
    }
    // A suppliers balance of -1200 shows as 1200; customers and cash keep their sign.
    return {.result = result, .cash = cash, .customers = customers, .suppliers = -suppliers, .vat = -vat};
}

Decimal debitBalance(Decimal balance) { return balance > Decimal{} ? balance : Decimal{}; }

Decimal creditBalance(Decimal balance) { return balance < Decimal{} ? -balance : Decimal{}; }

TrialBalanceTotals columnTotals(const std::vector<AmountLine>& lines)
{
    TrialBalanceTotals totals;
    for (const auto& line : lines) {
        totals.debit += line.debit;
        totals.credit += line.credit;
        // Split line by line before summing: balances of 300 and -300 add 300 to both columns
        // instead of cancelling out.
        totals.debitBalance += debitBalance(line.balance);
        totals.creditBalance += creditBalance(line.balance);
    }
    return totals;
}

} // namespace kv::dashboard
