#pragma once
// The fiscal-year reports the service computes for a dossier: trial balance,
// balance sheet and income statement, balances per period, the bookkeeping
// consistency check, and the answer of closing a fiscal year.
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "models/bank.h"
#include "models/company.h"
#include "models/json_read.h"

namespace kv {

// One account of the trial balance.
struct TrialBalanceLine {
    std::int64_t accountId = 0;
    QString number;
    QString label;
    JsonNumber debit;
    JsonNumber credit;
    JsonNumber balance;

    static TrialBalanceLine fromJson(const Json& json);
    static TrialBalanceLine fromJson(const JsonView& json);
};

// The trial balance of a fiscal year.
struct TrialBalance {
    std::vector<TrialBalanceLine> lines;
    // From the "totals" block.
    JsonNumber debit;
    JsonNumber credit;
    JsonNumber result;
    bool isBalanced = false;

    static TrialBalance fromJson(const Json& json);
    static TrialBalance fromJson(const JsonView& json);
};

// One line of the balance sheet or the income statement.
struct StatementLine {
    QString code;
    QString label;
    QString side;        // "asset" or "liability"; "subtotal" in the income statement
    bool group = false;  // a heading of the balance sheet
    bool detail = false; // a detail line under a heading
    std::optional<JsonNumber> amount;
    std::optional<JsonNumber> previousAmount;

    static StatementLine fromJson(const Json& json);
    static StatementLine fromJson(const JsonView& json);
};

// The balance sheet and income statement of a fiscal year, with last year's figures.
struct FinancialStatements {
    std::vector<StatementLine> balanceSheet;
    std::vector<StatementLine> incomeStatement;
    JsonNumber totalAssets;
    JsonNumber totalLiabilities;
    bool isBalanced = false;
    JsonNumber result;
    std::optional<QDateTime> fiscalYearStartsOn;
    std::optional<QDateTime> fiscalYearEndsOn;
    std::optional<QString> previousFiscalYearCode;
    std::optional<QDateTime> previousFiscalYearStartsOn;
    std::optional<QDateTime> previousFiscalYearEndsOn;
    // None, not zero, when the service sent no previous year.
    std::optional<JsonNumber> previousTotalAssets;
    std::optional<JsonNumber> previousTotalLiabilities;
    std::optional<JsonNumber> previousResult;

    static FinancialStatements fromJson(const Json& json);
    static FinancialStatements fromJson(const JsonView& json);

    // The balance-sheet lines of one side, in the sheet's order.
    std::vector<StatementLine> assets() const;
    std::vector<StatementLine> liabilities() const;
};

// One account's balance per period.
struct PeriodBalanceRow {
    QString number;
    QString label;
    std::vector<JsonNumber> periods; // in the order of the table's columns
    JsonNumber total;

    static PeriodBalanceRow fromJson(const Json& json);
    static PeriodBalanceRow fromJson(const JsonView& json);
};

// The balance of every account per period of a fiscal year.
struct PeriodBalance {
    // The columns. The answer gives no dates, so every period starts and ends on
    // 1 January 2000; only id, number, label and lock are meaningful.
    std::vector<Period> periods;
    std::vector<PeriodBalanceRow> accounts;

    static PeriodBalance fromJson(const Json& json);
    static PeriodBalance fromJson(const JsonView& json);
};

// The numbering gaps of one journal.
struct NumberingGap {
    QString journal;
    std::int64_t count = 0;
    std::int64_t last = 0;
    std::vector<std::int64_t> missing;

    static NumberingGap fromJson(const Json& json);
    static NumberingGap fromJson(const JsonView& json);
};

// One entry whose period and date disagree.
struct PeriodMismatch {
    std::int64_t entryId = 0;
    QString reference;
    std::optional<QDateTime> entryDate;
    QString period;

    static PeriodMismatch fromJson(const Json& json);
    static PeriodMismatch fromJson(const JsonView& json);
};

// The consistency check of a fiscal year's bookkeeping.
struct ConsistencyReport {
    QString fiscalYear;
    std::vector<NumberingGap> missingNumbers;
    std::vector<PeriodMismatch> periodMismatches;
    std::int64_t entriesOutsideFiscalYear = 0;
    bool isConsistent = false;

    static ConsistencyReport fromJson(const Json& json);
    static ConsistencyReport fromJson(const JsonView& json);
};

// The answer of closing a fiscal year.
struct YearEndResult {
    std::optional<MatchedEntryRef> closingEntry;
    std::optional<MatchedEntryRef> openingEntry;
    FiscalYear nextFiscalYear;

    // The answer must also carry the closed "fiscal_year", readable as one.
    static YearEndResult fromJson(const Json& json);
    static YearEndResult fromJson(const JsonView& json);
};

} // namespace kv
