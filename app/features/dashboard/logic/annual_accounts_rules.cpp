/*
 * Turns the statements, the periods, the journal entries and the export catalogue into the texts,
 * line looks and format lists of the annual accounts screen. The functions keep no state between
 * calls: each result comes from the arguments, with the wording looked up in Strings. Dates shown
 * to the user pass through one helper, which turns a missing date into empty text. Missing amounts
 * and formats are settled here too, so a caller can show what it receives.
 */
#include "features/dashboard/logic/annual_accounts_rules.h"

#include "l10n/strings.h"

using namespace Qt::StringLiterals;

namespace kv::dashboard::annual {

namespace {

QString shownDate(const std::optional<QDateTime>& value, const DateFormat& dates)
{
    // An absent or invalid date gives an empty string, so it can go into a text without a check by
    // the caller.
    return value && value->isValid() ? dates.format(*value) : QString();
}

} // namespace

QString yearsNote(const FinancialStatements& statements, const FiscalYear& year, const DateFormat& dates)
{
    // Each end falls back by itself: statements that name a start but no end take only the end
    // from the year.
    const QString from =
        shownDate(statements.fiscalYearStartsOn ? statements.fiscalYearStartsOn : std::optional(year.startsOn), dates);
    const QString to =
        shownDate(statements.fiscalYearEndsOn ? statements.fiscalYearEndsOn : std::optional(year.endsOn), dates);
    // The previous code alone picks the wording, and this return is what makes reading it below
    // valid. The previous dates may still be missing, and their places are then filled with empty
    // text.
    if (!statements.previousFiscalYearCode)
        return Strings::of(u"annual.years_note_first"_s, {{u"code"_s, year.code}, {u"from"_s, from}, {u"to"_s, to}});
    return Strings::of(u"annual.years_note"_s, {{u"code"_s, year.code},
                                                {u"from"_s, from},
                                                {u"to"_s, to},
                                                {u"pcode"_s, *statements.previousFiscalYearCode},
                                                {u"pfrom"_s, shownDate(statements.previousFiscalYearStartsOn, dates)},
                                                {u"pto"_s, shownDate(statements.previousFiscalYearEndsOn, dates)}});
}

QStringList amountHeaders(const QString& code, const std::optional<QString>& previousCode)
{
    return {Strings::of(u"annual.col_year"_s, {{u"code"_s, code}}),
            previousCode ? Strings::of(u"annual.col_year"_s, {{u"code"_s, *previousCode}})
                         : Strings::of(u"annual.col_previous"_s)};
}

IncomeLineLook incomeLineLook(const StatementLine& line)
{
    IncomeLineLook look;
    look.subtotal = line.side == u"subtotal";
    // Subtotal wins over detail: a line marked as both shows its zero amounts and can be negative.
    look.detail = line.detail && !look.subtotal;
    const std::optional<Decimal> amount =
        line.amount ? std::optional(line.amount->toDecimal()) : std::optional<Decimal>();
    const std::optional<Decimal> previous =
        line.previousAmount ? std::optional(line.previousAmount->toDecimal()) : std::optional<Decimal>();
    if (look.detail) {
        // Detail lines leave out what is zero, so that the headings' figures stand out.
        look.amount = amount && !amount->isZero() ? amount : std::nullopt;
        look.previous = previous && !previous->isZero() ? previous : std::nullopt;
        return look;
    }
    // Headings and subtotals show a missing amount as zero, which also lets the sign test below
    // read it unchecked. A missing previous amount stays blank, while a previous zero is shown.
    look.amount = amount.value_or(Decimal{});
    look.previous = previous;
    look.negative = look.subtotal && *look.amount < Decimal{};
    return look;
}

QString resultCaption(Decimal result, const std::optional<QString>& previousAmount, const QString& previousCode)
{
    // A result of exactly zero reads as a profit.
    QString caption = Strings::of(result >= Decimal{} ? u"annual.profit"_s : u"annual.loss"_s);
    if (previousAmount)
        caption +=
            u" · "_s
            + Strings::of(u"annual.previous_value"_s, {{u"code"_s, previousCode}, {u"amount"_s, *previousAmount}});
    return caption;
}

QString periodHeading(const Period& period)
{
    return period.number == 0 || period.number == 99 ? period.label : QString::number(period.number);
}

QStringList formatsOf(const std::optional<ExportCatalog>& catalog, const QString& code)
{
    const std::optional<ExportDefinition> definition = catalog ? catalog->byCode(code) : std::nullopt;
    // A code listed with no formats is treated like an unknown one, so the list returned is never
    // empty.
    if (!definition || definition->formats.isEmpty())
        return {u"csv"_s};
    return definition->formats;
}

QStringList annualAccountsFormats(const std::optional<ExportCatalog>& catalog)
{
    const std::optional<ExportDefinition> definition = catalog ? catalog->byCode(u"annual-accounts"_s) : std::nullopt;
    if (!definition || definition->formats.isEmpty())
        return {u"pdf"_s, u"xlsx"_s};
    return definition->formats;
}

QString defaultFormat(const QStringList& formats)
{
    if (formats.contains(u"pdf"_s))
        return u"pdf"_s;
    // Even an empty list yields a usable format.
    return formats.isEmpty() ? u"csv"_s : formats.front();
}

bool exportBusy(const std::optional<QString>& running, const QString& code)
{
    // The colon is part of the prefix, so a code that merely begins another does not match: while
    // "balance-full:csv" runs, "balance" is not busy.
    return running && running->startsWith(code + u':');
}

std::optional<QDate> exportTo(const QString& code, const std::optional<QDate>& asOf)
{
    return code == u"financial-statements" ? asOf : std::nullopt;
}

QString outsideEntryLine(const JournalEntry& entry, const DateFormat& dates)
{
    QString line = shownDate(entry.entryDate, dates) + u" · "_s + entry.formattedNumber();
    // An empty name is skipped like an absent one, so that no separator is left at the end.
    if (entry.thirdPartyName && !entry.thirdPartyName->isEmpty())
        line += u" · "_s + *entry.thirdPartyName;
    return line;
}

} // namespace kv::dashboard::annual
