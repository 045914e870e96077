#pragma once
// The trial balance's summary figures and its balance columns. The service sends each
// account's balance; which accounts make up cash, customers, suppliers and VAT depends on the
// dossier's chart of accounts, so the sums by account-number prefix are made here, in decimals.
#include "models/report.h"
#include "util/decimal.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace kv::dashboard {

struct AccountPrefixes {
    QStringList cash;
    QStringList customers;
    QStringList suppliers;
    QStringList vat;
};

// "FR" and "LU" (exactly, in capitals) have their own charts; anything else is Belgian.
AccountPrefixes accountPrefixes(const QString& countryPack);

// A line's amounts read once from the answer, so that every figure and total is an exact sum.
struct AmountLine {
    QString number;
    Decimal debit;
    Decimal credit;
    Decimal balance;
};
std::vector<AmountLine> amountLines(const std::vector<TrialBalanceLine>& lines);

// The balances of the lines whose number starts with one of `prefixes`, each line once.
Decimal sumByPrefixes(const std::vector<AmountLine>& lines, const QStringList& prefixes);

struct TrialBalanceFigures {
    Decimal result;
    Decimal cash;
    Decimal customers;
    Decimal suppliers; // a normal credit balance shows positive
    Decimal vat;       // positive: owed to the State; negative: to recover
};
TrialBalanceFigures trialBalanceFigures(const std::vector<AmountLine>& lines, Decimal result,
                                        const QString& countryPack);

// A debit balance is above 0, a credit balance below; each column shows only its own side.
Decimal debitBalance(Decimal balance);
Decimal creditBalance(Decimal balance);

struct TrialBalanceTotals {
    Decimal debit;
    Decimal credit;
    Decimal debitBalance;
    Decimal creditBalance;
};
// The grid's totals row: the four amount columns summed over the lines.
TrialBalanceTotals columnTotals(const std::vector<AmountLine>& lines);

} // namespace kv::dashboard
