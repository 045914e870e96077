/*
 * Turns a payroll answer into a Payroll and names its documents and periods. readPayroll walks the
 * two lists through eachObject, and its figures go through payrollAmount, which yields 0 for what
 * it cannot read, so a bad figure does not reject the payslip. Money stays in Decimal from reading
 * to formatting.
 */
#include "features/integrations/logic/partner/payroll_reading.h"

#include <cmath>

#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "util/app_preferences.h"
#include "util/formats.h"

namespace kv::partner {

using namespace Qt::StringLiterals;

namespace {

QString payrollText(const Json& object, std::string_view key)
{
    const Json* value = json::at(object, key);
    return json::absent(value) ? QString() : json::textOf(value);
}

// Whole numbers take the same path as amounts, so the text "3" and 3.0 both read as 3. The
// division drops a fraction, and a missing value gives 0.
std::int64_t wholeOf(const Json* value) { return payrollAmount(value).micros() / Decimal::kScale; }

bool exactlyTrue(const Json* value) { return value && value->is_boolean() && value->get<bool>(); }

template <typename Read>
void eachObject(const Json& answer, std::string_view key, Read read)
{
    if (const Json* list = json::at(answer, key); list && list->is_array())
        for (const Json& item : *list)
            if (item.is_object())
                read(item);
}

} // namespace

Decimal payrollAmount(const Json* value)
{
    if (json::absent(value))
        return {};
    // Tested before is_number, which is true for integers as well: a whole number then avoids the
    // detour through double, which is inexact above 2^53.
    if (value->is_number_integer())
        return Decimal(value->get<std::int64_t>());
    if (value->is_number())
        return Decimal::fromDouble(value->get<double>()).value_or(Decimal());
    return Decimal::parse(json::textOf(value)).value_or(Decimal());
}

Payroll readPayroll(const Json& answer)
{
    if (!answer.is_object())
        throw RecordReadError("payroll: the answer is no object");
    Payroll out;
    out.linked = exactlyTrue(json::at(answer, "linked"));
    eachObject(answer, "payslips", [&](const Json& item) {
        // Official needs a literal true. A missing flag or the text "true" makes the payslip
        // internal: it is counted, and none of its details are kept.
        if (!exactlyTrue(json::at(item, "official"))) {
            ++out.internalCount;
            return;
        }
        Payslip p;
        p.employee = payrollText(item, "employee");
        p.secretariat = payrollText(item, "secretariat");
        // Left unset when absent, so that unknown days differ from 0 days worked.
        if (!json::absent(json::at(item, "days_worked")))
            p.daysWorked = payrollAmount(json::at(item, "days_worked"));
        p.month = static_cast<int>(wholeOf(json::at(item, "month")));
        p.year = payrollText(item, "year");
        p.gross = payrollAmount(json::at(item, "gross"));
        // One figure here, though the totals below keep the two parts apart.
        p.onss = payrollAmount(json::at(item, "onss_employee")) + payrollAmount(json::at(item, "onss_employer"));
        p.withholding = payrollAmount(json::at(item, "withholding"));
        p.net = payrollAmount(json::at(item, "net"));
        p.employerCost = payrollAmount(json::at(item, "employer_cost"));
        p.hasPdf = exactlyTrue(json::at(item, "has_pdf"));
        p.id = wholeOf(json::at(item, "id"));
        out.official.push_back(std::move(p));
    });
    eachObject(answer, "company_documents", [&](const Json& item) {
        EmployerDocument d;
        d.title = payrollText(item, "title");
        if (!json::absent(json::at(item, "month")))
            d.month = static_cast<int>(wholeOf(json::at(item, "month")));
        d.year = payrollText(item, "year");
        d.id = wholeOf(json::at(item, "id"));
        out.documents.push_back(std::move(d));
    });
    const Json* totals = json::at(answer, "totals");
    // These are the service's own figures, not a sum over the official payslips kept above.
    // Without a totals object they stay 0.
    if (totals && totals->is_object()) {
        const Json& t = *totals;
        out.totals.gross = payrollAmount(json::at(t, "gross"));
        out.totals.payslips = wholeOf(json::at(t, "payslips"));
        out.totals.onssEmployee = payrollAmount(json::at(t, "onss_employee"));
        out.totals.onssEmployer = payrollAmount(json::at(t, "onss_employer"));
        out.totals.withholding = payrollAmount(json::at(t, "withholding"));
        out.totals.net = payrollAmount(json::at(t, "net"));
        out.totals.employerCost = payrollAmount(json::at(t, "employer_cost"));
    }
    return out;
}

QString monthName(int month)
{
    // A payslip's month that could not be read arrives as 0 and ends here with an empty name, so
    // no catalogue key is built for it.
    if (month < 1 || month > 12)
        return {};
    return Strings::of(u"rqpay.month_"_s + QString::number(month));
}

QString payslipTitle(const Payslip& payslip)
{
    return payslip.employee + u" · "_s + monthName(payslip.month) + u' ' + payslip.year;
}

QString payslipSummary(const Payslip& payslip)
{
    // Looks up the number format and the language at each call, so a changed preference shows the
    // next time a summary is built.
    const auto money = [](Decimal value) {
        return formatAmount(value, AppPreferences::instance().current().numberFormat,
                            AppLocale::instance().code.value());
    };
    return Strings::of(u"rqpay.col_gross"_s) + u' ' + money(payslip.gross) + u" · "_s
           + Strings::of(u"rqpay.col_withholding"_s) + u' ' + money(payslip.withholding) + u" · "_s
           + Strings::of(u"rqpay.col_net"_s) + u' ' + money(payslip.net);
}

QString documentPeriod(const EmployerDocument& document)
{
    if (!document.month)
        return {};
    return monthName(*document.month) + u' ' + document.year;
}

QString payrollFileName(const QString& kind, std::int64_t id)
{
    return (kind == u"payslip" ? u"fiche-de-paie"_s : u"document-employeur"_s) + u'-' + QString::number(id) + u".pdf"_s;
}

// The kind is part of the key because ids come from two separate lists: a payslip 7 and an
// employer document 7 would otherwise share one.
QString openingKey(const QString& kind, std::int64_t id) { return kind + u'-' + QString::number(id); }

std::vector<int> payrollYears(int currentYear)
{
    // For 2024 the loop gives 2024, 2023, 2022, 2021 and 2020.
    std::vector<int> years;
    for (int i = 0; i < 5; ++i)
        years.push_back(currentYear - i);
    return years;
}

} // namespace kv::partner
