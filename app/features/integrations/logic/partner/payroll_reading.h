#pragma once
// A year of the sibling product's payroll as the payslips tab reads it: the official payslips
// it lists (the internal ones only counted), the employer's documents, the year's totals, and
// the names the documents are previewed under.
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "models/json_read.h"
#include "util/decimal.h"

namespace kv::partner {

// A number as sent, or its text read as a decimal; 0 otherwise. Exact: the shortest text of
// a fraction, so that 250.5 adds as 250.5.
Decimal payrollAmount(const Json* value);

struct Payslip {
    QString employee;
    QString secretariat;
    std::optional<Decimal> daysWorked;
    int month = 0;
    QString year; // as sent
    Decimal gross;
    Decimal onss; // the employee's and the employer's parts together
    Decimal withholding;
    Decimal net;
    Decimal employerCost;
    bool hasPdf = false;
    std::int64_t id = 0;
};

struct EmployerDocument {
    QString title;
    std::optional<int> month;
    QString year;
    std::int64_t id = 0;
};

struct PayrollTotals {
    Decimal gross;
    std::int64_t payslips = 0;
    Decimal onssEmployee;
    Decimal onssEmployer;
    Decimal withholding;
    Decimal net;
    Decimal employerCost;
};

struct Payroll {
    bool linked = false;
    std::vector<Payslip> official;
    int internalCount = 0;
    std::vector<EmployerDocument> documents;
    PayrollTotals totals;
    bool empty() const { return official.empty() && documents.empty(); }
};

// Fails (RecordReadError) when the answer is no object.
Payroll readPayroll(const Json& answer);

// The month's name ("rqpay.month_" and the number); empty outside 1 to 12.
QString monthName(int month);
// "employee · month year": the row's and the preview's title.
QString payslipTitle(const Payslip& payslip);
// A narrow window's tile under the title: the gross, the withholding and the net, each after
// its column's name.
QString payslipSummary(const Payslip& payslip);
// "month year", or empty without a month.
QString documentPeriod(const EmployerDocument& document);
// "fiche-de-paie-42.pdf" for a payslip, "document-employeur-7.pdf" for any other kind.
QString payrollFileName(const QString& kind, std::int64_t id);
// The opening key of one document: kind, "-" and id.
QString openingKey(const QString& kind, std::int64_t id);
// The five years offered, `currentYear` first.
std::vector<int> payrollYears(int currentYear);

} // namespace kv::partner
