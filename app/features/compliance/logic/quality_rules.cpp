/*
 * Turns the checks of a data-quality report into what the user reads: tones and icons, the place
 * where a check is fixed, titles and hints, and the lines of its details. A check's code is the
 * key to the destination table and to the catalogue texts, with a general text for codes the
 * catalogue lacks. The details are free-form JSON: hasDetail() decides whether they are worth
 * unfolding, and detailLines() then splits them into an error, facts and samples, using
 * sampleLine() for a sample and Formats for amounts and dates. The functions keep no state of
 * their own between calls.
 */
#include "features/compliance/logic/quality_rules.h"

#include <array>
#include <utility>

#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "l10n/word_text.h"

using namespace Qt::StringLiterals;

namespace kv::quality {

namespace {

using json::absent;
using json::at;
using json::textOf;

// Tab and action are kept apart because they can differ: "past_periods_unlocked" leads to the tab
// "annual_accounts", while its action key reads "periods".
struct Destination {
    const char* code;
    const char* tab;    // workspace tab id
    const char* action; // word of the action key
};

// The first row with a matching code wins, so a code belongs here once. "document_duplicates" has
// no row: actionOf() answers it before looking here, and tabOf() finds no tab for it.
constexpr std::array kDestinations{
    Destination{"invoice_lines_without_vat_code", "entries", "entries"},
    Destination{"recurring_entries_due", "entries", "entries"},
    Destination{"purchase_sales_entries_without_document", "entries", "entries"},
    Destination{"unbalanced_entries", "entries", "entries"},
    Destination{"entries_without_third_party", "entries", "entries"},
    Destination{"documents_pending", "documents", "documents"},
    Destination{"documents_overdue_unpaid", "documents", "documents"},
    Destination{"bank_pending", "bank", "bank"},
    Destination{"bank_movements_without_document", "bank", "bank"},
    Destination{"bank_balance_mismatch", "bank", "bank"},
    Destination{"missing_coda_periods", "bank", "bank"},
    Destination{"depreciations_unbooked", "fixed_assets", "assets"},
    Destination{"suspense_accounts_open", "balance", "balance"},
    Destination{"past_periods_unlocked", "annual_accounts", "periods"},
    Destination{"fiscal_years_not_closed", "annual_accounts", "periods"},
    Destination{"vat_returns_missing", "vat", "vat"},
    Destination{"vat_amount_inconsistent", "vat", "vat"},
    Destination{"suppliers_without_vat_number", "third_parties", "third_parties"},
    Destination{"customer_items_overdue_60d", "third_parties", "third_parties"},
    Destination{"third_parties_inactive_with_documents", "third_parties", "third_parties"},
    Destination{"zero_rated_sales_vat_invalid", "third_parties", "third_parties"},
    Destination{"sales_invoices_not_sent_peppol", "peppol", "peppol"},
};

// The pointer leads into the constant table, so it stays valid and nobody has to free it; null
// means the code has no row.
const Destination* destinationOf(const QString& code)
{
    for (const Destination& d : kDestinations)
        if (code == QLatin1StringView(d.code))
            return &d;
    return nullptr;
}

bool set(const Json* value) { return !absent(value); }

// The fact line leaves these to their own lines, or to nobody (the counts behind the hint).
bool ownFact(const std::string& key)
{
    // The size must match the number of names: a larger one would fill the rest with null
    // pointers, which the loop below would compare with a string.
    static const std::array<const char*, 11> kOwn{"fiscal_year", "as_of", "purchase",  "sale",  "journals_checked",
                                                  "peppol",      "error", "unmatched", "exact", "probable",
                                                  "sample"};
    for (const char* k : kOwn)
        if (key == k)
            return true;
    return false;
}

} // namespace

// A report without checks gives 0.0 instead of a division by zero; 27 of 30 gives 0.9.
double scoreRatio(std::int64_t score, std::int64_t total) { return total == 0 ? 0.0 : double(score) / double(total); }

Tone scoreTone(std::int64_t score, std::int64_t total)
{
    // Compared in whole numbers: 27 of 30 is exactly nine tenths, whatever a double makes of it.
    if (total <= 0)
        return Tone::red;
    // With 30 checks, 27 in order gives 270 against 270 and is green, while 26 gives 260 and falls
    // through to amber. Amber ends at 18 (180 against 180); 17 is red.
    if (score * 10 >= total * 9)
        return Tone::green;
    if (score * 10 >= total * 6)
        return Tone::amber;
    return Tone::red;
}

Tone severityTone(const QString& severity)
{
    if (severity == u"ok")
        return Tone::green;
    if (severity == u"warning")
        return Tone::amber;
    return Tone::blue;
}

QString severityIcon(const QString& severity)
{
    if (severity == u"ok")
        return u"check_circle_outline"_s;
    if (severity == u"warning")
        return u"warning_amber"_s;
    return u"info_outline"_s;
}

std::optional<QString> tabOf(const QString& code)
{
    if (const Destination* d = destinationOf(code))
        return QString::fromLatin1(d->tab);
    return std::nullopt;
}

std::optional<QString> actionOf(const QString& code)
{
    // The duplicates are asked about first, since the table does not know them and they would end
    // up without an action.
    if (opensDuplicates(code))
        return u"duplicates"_s;
    if (const Destination* d = destinationOf(code))
        return QString::fromLatin1(d->action);
    return std::nullopt;
}

std::vector<QualityCheck> Lists::shown(Filter filter) const
{
    switch (filter) {
    case Filter::open:
        return open;
    case Filter::ok:
        return ok;
    case Filter::all:
        break;
    }
    // Open checks come before those in order, and both keep the order they had in the report,
    // since listsOf() appends them as it meets them. The caller gets copies.
    std::vector<QualityCheck> all = open;
    all.insert(all.end(), ok.begin(), ok.end());
    return all;
}

Lists listsOf(const QualityReport& report)
{
    Lists lists;
    for (const QualityCheck& check : report.checks)
        (check.isOk() ? lists.ok : lists.open).push_back(check);
    return lists;
}

QString titleOf(const QualityCheck& check)
{
    return codeText(u"quality.check."_s, check.code, u"quality.check_unknown"_s);
}

// A check in order takes its text from a separate set of keys and needs no count. The others pass
// the count twice: as the number that picks the plural form and as the argument "n" inside the
// text.
QString hintOf(const QualityCheck& check)
{
    if (check.isOk())
        return codeText(u"quality.ok_hint."_s, check.code, u"quality.ok_hint_unknown"_s);
    const Json* unmatched = at(check.detail, "unmatched");
    const StringArgs args{{u"n"_s, QString::number(check.count)},
                          {u"unmatched"_s, set(unmatched) ? textOf(unmatched) : QString()}};
    // Without the unmatched share the hint says the count alone, rather than leave a hole.
    QString key = u"quality.hint."_s + check.code;
    // "bank_pending" without an unmatched share reads the key "quality.hint.bank_pending_total"
    // instead of "quality.hint.bank_pending".
    if (check.code == u"bank_pending" && !set(unmatched))
        key += u"_total"_s;
    // The catalogue is asked before the key is used, so a code without a hint in the current
    // language gets the general hint. An empty code is sent there directly.
    if (!check.code.isEmpty() && Strings::has(AppLocale::instance().code.value(), key))
        return Strings::plural(key, check.count, args);
    return Strings::plural(u"quality.hint_unknown"_s, check.count, args);
}

bool hasDetail(const Json& detail)
{
    if (!detail.is_object() || detail.empty())
        return false;
    // An error is enough by itself, and so is a sample list with at least one entry; the single
    // values are looked at after these two.
    if (set(at(detail, "error")))
        return true;
    if (const Json* sample = at(detail, "sample"); sample && sample->is_array() && !sample->empty())
        return true;
    for (auto it = detail.begin(); it != detail.end(); ++it) {
        const std::string& key = it.key();
        if (key == "sample" || key == "fiscal_year" || key == "as_of" || key == "peppol")
            continue;
        // Values are compared as text, so the number 0 and the text "0" both count as nothing to
        // show. Details of {"fiscal_year": 2024, "days": 0} stay folded; with 3 days they unfold.
        if (!it.value().is_null() && textOf(it.value()) != u"0")
            return true;
    }
    return false;
}

// Null and text that does not parse as a number both become the default Decimal, so callers can
// format the result without a check.
Decimal numberOf(const Json& value)
{
    if (value.is_null())
        return Decimal();
    // A number goes through its text as well, so 1250.5 is read as written and not as the
    // nearest double.
    return Decimal::parse(textOf(value)).value_or(Decimal());
}

Formats Formats::current() { return {docdetails::AmountFormat::current(), dateFormat()}; }

QString Formats::amount(const Json& value) const
{
    return formatAmount(numberOf(value), amounts.style, amounts.language);
}

QString Formats::date(const QString& text) const
{
    const std::optional<QDateTime> parsed = json::parseIsoDate(text);
    // Text that is not a valid date is handed back unchanged, so the user still sees what the
    // service sent.
    return parsed && parsed->isValid() ? dates.format(*parsed) : text;
}

QString sampleLine(const Json& sample, const Formats& formats)
{
    if (!sample.is_object())
        return {};
    // Whether the sample has a number is settled before the loop, because it decides about other
    // fields whatever their order. With journal "ACH", number 12 and id 7 the line reads "ACH 12",
    // and the id is dropped. Without the number, journal and id stand for themselves, the id as
    // "#7".
    const bool numbered = set(at(sample, "number"));
    const Json* journal = at(sample, "journal");
    QStringList parts;
    for (auto it = sample.begin(); it != sample.end(); ++it) {
        const Json& value = it.value();
        if (value.is_null())
            continue;
        const QString text = textOf(value);
        if (text.isEmpty())
            continue;
        const std::string& key = it.key();
        const QString name = QString::fromStdString(key);
        if (key == "id") {
            if (!numbered)
                parts << u"#"_s + text;
        } else if (key == "amount" || key == "balance") {
            parts << formats.amount(value);
        } else if (key == "gap" || key == "diff" || key == "statement_balance" || key == "book_balance" || key == "vat"
                   || key == "lines_vat") {
            // These amounts keep their field name in front, since several of them can stand in one
            // line and would be told apart by nothing else. "amount" and "balance" go without a
            // name.
            parts << name + u' ' + formats.amount(value);
        } else if (key == "date" || key == "due_date") {
            parts << formats.date(text);
        } else if (key == "from" || key == "to") {
            parts << name + u' ' + formats.date(text);
        } else if (key == "days") {
            parts << text + u" j"_s;
        } else if (key == "number") {
            parts << (set(journal) ? textOf(journal) + u' ' + text : text);
        } else if (key == "journal") {
            if (!numbered)
                parts << text;
        } else {
            // A field without a rule of its own is shown as its bare text, so a new field from the
            // service still appears.
            parts << text;
        }
    }
    return parts.join(u" · "_s);
}

// The facts with texts of their own come first and in a fixed order; what remains follows as
// "label, value" lines in the order of the object. Details that are not an object give empty
// lines.
DetailLines detailLines(const Json& detail, const Formats& formats)
{
    DetailLines lines;
    if (!detail.is_object())
        return lines;
    if (const Json* error = at(detail, "error"))
        lines.error = Strings::of(u"quality.detail.error"_s, {{u"error"_s, textOf(error)}});
    if (const Json* year = at(detail, "fiscal_year"))
        lines.facts << Strings::of(u"quality.detail.fiscal_year"_s, {{u"code"_s, textOf(year)}});
    if (const Json* asOf = at(detail, "as_of"))
        lines.facts << Strings::of(u"quality.detail.as_of"_s, {{u"date"_s, formats.date(textOf(asOf))}});
    if (const Json* journals = at(detail, "journals_checked"))
        lines.facts << Strings::plural(u"quality.detail.journals_checked"_s, textOf(journals).toLongLong(),
                                       {{u"n"_s, textOf(journals)}});
    if (const Json* peppol = at(detail, "peppol"))
        lines.facts << (textOf(peppol) == u"none"
                            ? Strings::of(u"quality.detail.peppol_none"_s)
                            : Strings::of(u"quality.detail.peppol_id"_s, {{u"id"_s, textOf(peppol)}}));
    const Json* purchase = at(detail, "purchase");
    const Json* sale = at(detail, "sale");
    // One side is enough for the line, and the missing one reads "0": 3 purchases without a "sale"
    // field show as 3 and 0.
    if (purchase || sale)
        lines.facts << Strings::of(
            u"quality.detail.purchase_sale"_s,
            {{u"purchase"_s, purchase ? textOf(purchase) : u"0"_s}, {u"sale"_s, sale ? textOf(sale) : u"0"_s}});
    // The limit counts the facts already added above: after a fiscal year and a date, 22 of the 24
    // places are left. Nested objects and arrays are passed over because they have no one-line
    // text.
    for (auto it = detail.begin(); it != detail.end() && lines.facts.size() < kMostFacts; ++it) {
        const Json& value = it.value();
        if (ownFact(it.key()) || value.is_null() || value.is_object() || value.is_array())
            continue;
        lines.facts << Strings::of(u"common.labelled"_s,
                                   {{u"label"_s, QString::fromStdString(it.key())}, {u"value"_s, textOf(value)}});
    }
    if (const Json* sample = at(detail, "sample"); sample && sample->is_array())
        for (const Json& entry : *sample) {
            // The limit counts lines made, not entries read, so an entry that is not an object is
            // skipped without using up one of the 20 places.
            if (lines.samples.size() == kMostSamples)
                break;
            if (entry.is_object())
                lines.samples << sampleLine(entry, formats);
        }
    return lines;
}

} // namespace kv::quality
