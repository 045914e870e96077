// The financial statements, laid out from the service's statements of the fiscal year beside
// those of the previous year.
#include "local_export/generators/local_reports.h"
#include "local_export/generators/report_cells.h"

using namespace Qt::StringLiterals;

namespace kv {

// Builds two balance sheet tables, the income statement and a closing list of checks. A missing
// fiscal year or missing statements, an end date inside the year and a closed year each raise
// LocalDataMissing before any table is laid out. Figures of the previous year are optional and
// leave their column empty when absent.
Report LocalReports::financialStatements() const
{
    using namespace cells;
    if (!m_fiscalYear)
        throw LocalDataMissing(u"fiscal_year"_s);
    const std::optional<Json> statements = m_data.map("financial_statements");
    if (!statements)
        throw LocalDataMissing(u"financial-statements"_s);
    // A request passes with no end date or with the year's own end. For a year ending 2024-12-31,
    // asking up to 2024-06-30 throws, because the statements are read as one set of figures with
    // no breakdown by date.
    if (m_to && *m_to != m_fyEnd)
        throw LocalDataMissing(u"financial-statements:to"_s);
    if (flagOf(fieldOf(*m_fiscalYear, "is_closed")))
        throw LocalDataMissing(u"financial-statements:closed"_s);
    // These two are looked up separately: the first fills the amounts of the last column, the
    // second gives its heading. One can be there without the other.
    const std::optional<Json> previous = m_data.map("financial_statements_previous");
    const std::optional<Json> previousYear = m_data.map("previous_fiscal_year");
    const ExportText& t = m_text;
    Report report = titled(u"financial-statements"_s);
    report.negatives = u"paren"_s;
    const std::vector<ReportColumn> columns{
        t.col(u"rubric"_s, u"text"_s, 7),
        t.col(u"codes"_s, u"text"_s, 1.3),
        {t(u"columns.fiscal_year_n"_s, {{u"code"_s, fyCode().value_or(QString())}}), u"money"_s, 2.3},
        {previousYear ? t(u"columns.fiscal_year_n"_s, {{u"code"_s, textOfValue(fieldOf(*previousYear, "code"))}})
                      : t(u"columns.previous_year"_s),
         u"money"_s, 2.3}};
    // Finds the amount by code, and the first record with that code decides. An unmatched code
    // gives an empty value and not 0, so a missing comparison stays distinct from a real zero.
    const auto previousOf = [&](std::string_view section, const QString& code) -> ReportValue {
        if (!previous)
            return {};
        const Json* list = fieldOf(*previous, section);
        if (!list || !list->is_array())
            return {};
        for (const Json& r : *list) {
            if (!r.is_object() || textOfValue(fieldOf(r, "code")) != code)
                continue;
            return decimalOrNothing(fieldOf(r, "amount"));
        }
        return {};
    };
    // These pointers lead into `statements` and `previous`, so both optionals must stay alive and
    // unchanged until the report is built.
    const Json* sheet = fieldOf(*statements, "balance_sheet");
    const Json* totals = fieldOf(*statements, "totals");
    const Json* previousTotals = previous ? fieldOf(*previous, "totals") : nullptr;
    const auto totalOf = [](const Json* record, std::string_view key) {
        return record && record->is_object() ? fieldOf(*record, key) : nullptr;
    };
    struct Side {
        const char16_t* side;
        std::string_view totalsKey;
        const char16_t* title;
        const char16_t* totalLabel;
    };
    // Each pass walks the same balance sheet list and keeps the rows of its own side. A row with
    // any other side appears in neither table.
    for (const Side& side : {Side{u"asset", "assets", u"assets", u"total_assets"},
                             Side{u"liability", "liabilities", u"liabilities", u"total_liabilities"}}) {
        ReportRows rows;
        if (sheet && sheet->is_array()) {
            for (const Json& r : *sheet) {
                if (!r.is_object() || textOfValue(fieldOf(r, "side")) != QString::fromUtf16(side.side))
                    continue;
                if (flagOf(fieldOf(r, "group"))) {
                    rows.push_back(row(u"group"_s, {textOfValue(fieldOf(r, "label"))}));
                    continue;
                }
                const QString code = textOfValue(fieldOf(r, "code"));
                rows.push_back(plain({textOfValue(fieldOf(r, "label")), code, decimalOrZero(fieldOf(r, "amount")),
                                      previousOf("balance_sheet", code)}));
            }
        }
        // The total is the service's own figure, not a sum of the rows above, so skipping a row
        // does not change it.
        rows.push_back(row(
            u"total"_s, {t(QString::fromUtf16(side.totalLabel)), u""_s, decimalOrZero(totalOf(totals, side.totalsKey)),
                         previous ? decimalOrNothing(totalOf(previousTotals, side.totalsKey)) : ReportValue{}}));
        const QString title = t(QString::fromUtf16(side.title));
        report.table(columns, std::move(rows), {.title = title, .sheet = title, .wrap = true});
    }
    ReportRows income;
    if (const Json* list = fieldOf(*statements, "income_statement"); list && list->is_array()) {
        for (const Json& r : *list) {
            if (!r.is_object())
                continue;
            const bool detail = flagOf(fieldOf(r, "detail"));
            const bool subtotal = textOfValue(fieldOf(r, "side")) == u"subtotal";
            const QString code = textOfValue(fieldOf(r, "code"));
            // Subtotal wins over detail for the row's style, while the indent follows detail
            // alone: a row with both marks is styled as "sub" and still indented.
            income.push_back(row(subtotal ? u"sub"_s : (detail ? u"muted"_s : QString()),
                                 {(detail ? u"    "_s : QString()) + textOfValue(fieldOf(r, "label")), code,
                                  decimalOrZero(fieldOf(r, "amount")), previousOf("income_statement", code)}));
        }
    }
    const QString incomeTitle = t(u"income_statement"_s);
    report.table(columns, std::move(income),
                 {.title = incomeTitle, .sheet = incomeTitle, .pageBreak = true, .wrap = true});
    // An absent or unreadable amount shows as zero money, so a check line has a figure in any
    // case.
    const auto moneyOf = [&](const Json* value) {
        return m_formats.money(json::absent(value) ? 0.0 : decimalOf(*value).value_or(0.0));
    };
    // The verdict is the service's is_balanced flag; the two amounts beside it are shown, not
    // compared. The result line has no verdict, hence nullopt.
    report.checks({{flagOf(totalOf(totals, "is_balanced")), t(u"check_assets_liabilities"_s),
                    moneyOf(totalOf(totals, "assets")) + u" / "_s + moneyOf(totalOf(totals, "liabilities"))},
                   {std::nullopt, t(u"check_result"_s), moneyOf(fieldOf(*statements, "result"))}},
                  t(u"checks_title"_s));
    return report;
}

} // namespace kv
