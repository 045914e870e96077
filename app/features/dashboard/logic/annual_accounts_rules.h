#pragma once
// What the annual accounts screen decides itself: the notes and headers around the service's
// statements, how each income-statement line shows, the columns of the balance by period and
// the formats its export buttons offer.
#include "models/bookkeeping.h"
#include "models/company.h"
#include "models/export_catalogue.h"
#include "models/report.h"
#include "util/decimal.h"
#include "util/formats.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kv::dashboard::annual {

// From this width the statements' cards stand two by two.
inline constexpr int kTwoColumnWidth = 980;

// The line under the toolbar: this year's dates (the statements', else the year's own) and the
// previous year's, or the first-year text when the statements name no previous year.
QString yearsNote(const FinancialStatements& statements, const FiscalYear& year, const DateFormat& dates);

// The two amount columns' headers: this year, then the previous one by its code or by name.
QStringList amountHeaders(const QString& code, const std::optional<QString>& previousCode);

// How one income-statement line shows. Amounts left empty are blank.
struct IncomeLineLook {
    bool subtotal = false; // on a shaded band, bold amount coloured by its sign
    bool detail = false;   // indented further, muted label
    bool negative = false; // the subtotal's amount is below zero
    std::optional<Decimal> amount;
    std::optional<Decimal> previous;
};
IncomeLineLook incomeLineLook(const StatementLine& line);

// "Bénéfice" or "Perte", then " · {code} : {amount}" when the statements give a previous result
// (`previousAmount` is that result as shown).
QString resultCaption(Decimal result, const std::optional<QString>& previousAmount, const QString& previousCode);

// A period column's heading: its number, but the opening (0) and closing (99) periods by label.
QString periodHeading(const Period& period);

// The formats of an export code in the catalogue, in its order; "csv" alone without one.
QStringList formatsOf(const std::optional<ExportCatalog>& catalog, const QString& code);
// The annual-accounts filing's formats: the catalogue's, else PDF and Excel.
QStringList annualAccountsFormats(const std::optional<ExportCatalog>& catalog);
// "pdf" when offered, else the first.
QString defaultFormat(const QStringList& formats);
// The export running is "code:format"; a button is busy only for its own code.
bool exportBusy(const std::optional<QString>& running, const QString& code);
// Only the statements are dated by the as-of date; every other export covers the whole year.
std::optional<QDate> exportTo(const QString& code, const std::optional<QDate>& asOf);

// The line under an entry's label in the list of entries dated outside the year:
// "date · number", then " · party" when it names one.
QString outsideEntryLine(const JournalEntry& entry, const DateFormat& dates);

} // namespace kv::dashboard::annual
