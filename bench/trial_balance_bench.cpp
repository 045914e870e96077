// What the trial balance's exact sums cost against the same sums in binary floating point, in
// one run, as a ratio a slower machine keeps: the five figures by account prefix and the grid's
// four column totals over 20,000 lines, in decimals and in double; goal at most 3.0.
#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "features/dashboard/logic/trial_balance_figures.h"

using namespace kv;
using namespace kv::dashboard;
using namespace Qt::StringLiterals;

namespace {

template <typename F>
double bestOf5(F&& work)
{
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

TrialBalance ledgerOf(int lines)
{
    static const char* const kStarts[] = {"55", "57", "400", "440", "451", "411", "60", "70", "61", "12"};
    TrialBalance balance;
    for (int i = 0; i < lines; ++i) {
        TrialBalanceLine line;
        line.accountId = i + 1;
        line.number = QString::fromLatin1(kStarts[i % 10]) + QString::number(100000 + i);
        line.debit = double((i * 7919) % 100000) / 100.0;
        line.credit = double((i * 104729) % 100000) / 100.0;
        line.balance = line.debit.toDouble() - line.credit.toDouble();
        balance.lines.push_back(line);
    }
    return balance;
}

struct BinaryLine {
    QString number;
    double debit;
    double credit;
    double balance;
};

// The same work in double: the figures and totals as a binary sum would make them.
double doubleSums(const std::vector<BinaryLine>& lines, const AccountPrefixes& prefixes)
{
    const auto matches = [](const QString& number, const QStringList& list) {
        return std::any_of(list.begin(), list.end(), [&](const QString& p) { return number.startsWith(p); });
    };
    double cash = 0, customers = 0, suppliers = 0, vat = 0, debit = 0, credit = 0, debitSide = 0, creditSide = 0;
    for (const auto& line : lines) {
        const double amount = line.balance;
        if (matches(line.number, prefixes.cash))
            cash += amount;
        if (matches(line.number, prefixes.customers))
            customers += amount;
        if (matches(line.number, prefixes.suppliers))
            suppliers -= amount;
        if (matches(line.number, prefixes.vat))
            vat -= amount;
        debit += line.debit;
        credit += line.credit;
        debitSide += amount > 0 ? amount : 0;
        creditSide += amount < 0 ? -amount : 0;
    }
    return cash + customers + suppliers + vat + debit + credit + debitSide + creditSide;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 20000;
    const TrialBalance balance = ledgerOf(lines);
    const AccountPrefixes prefixes = accountPrefixes(u"BE"_s);
    // Both sides sum amounts read once from the answer, as the view reads them.
    const std::vector<AmountLine> exactLines = amountLines(balance.lines);
    std::vector<BinaryLine> binaryLines;
    for (const auto& line : balance.lines)
        binaryLines.push_back({line.number, line.debit.toDouble(), line.credit.toDouble(), line.balance.toDouble()});
    volatile double sink = 0;
    const double exact = bestOf5([&] {
        const auto figures = trialBalanceFigures(exactLines, Decimal{}, u"BE"_s);
        const auto totals = columnTotals(exactLines);
        sink = (figures.cash + figures.vat + totals.debit + totals.creditBalance).toDouble();
    });
    const double binary = bestOf5([&] { sink = doubleSums(binaryLines, prefixes); });
    const double ratio = exact / binary;
    std::printf("trial balance, %d lines: decimals %.4f s, double %.4f s\n", lines, exact, binary);
    std::printf("%-58s %7.2f  (goal <= 3.0) %s\n", "figures and totals, decimals / double", ratio,
                ratio <= 3.0 ? "met" : "MISSED");
    return 0;
}
