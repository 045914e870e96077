// The VAT summary by grids, the VAT declaration and the annual customer listing, laid out from
// the figures the service computed and the offline cache kept.
#include <cmath>
#include <map>

#include "local_export/generators/local_reports.h"
#include "local_export/generators/report_cells.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// One block of the grid table. `total` and `totalLabel` are set together or both null, since
// gridTables reads the label whenever `total` is set.
struct GridFrame {
    const char16_t* key;
    std::vector<QString> grids;
    const char16_t* total; // the frame's total row, or nullptr
    const char16_t* totalLabel;
};

// The order of frames and grids here is the order of the printed rows. The list is built once and
// shared by reference. vatSummary names the grids of "due" and "deductible" again in its own sums,
// so a grid added to one of those frames must be added there too, or the frame's total and the
// balance will disagree.
const std::vector<GridFrame>& gridFrames()
{
    static const std::vector<GridFrame> frames{
        {u"outputs",
         {u"00"_s, u"01"_s, u"02"_s, u"03"_s, u"44"_s, u"45"_s, u"46"_s, u"47"_s, u"48"_s, u"49"_s},
         nullptr,
         nullptr},
        {u"inputs", {u"81"_s, u"82"_s, u"83"_s, u"84"_s, u"85"_s, u"86"_s, u"87"_s, u"88"_s}, nullptr, nullptr},
        {u"due", {u"54"_s, u"55"_s, u"56"_s, u"57"_s, u"61"_s, u"63"_s}, u"XX", u"vat_total_due"},
        {u"deductible", {u"59"_s, u"62"_s, u"64"_s}, u"YY", u"vat_total_deductible"},
        {u"balance", {u"71"_s, u"72"_s, u"91"_s}, nullptr, nullptr},
    };
    return frames;
}

QString jsonKeyText(const std::string& key) { return json::fromUtf8(key); }

} // namespace

// The pointers lead into m_data and hold as long as that entry is unchanged. Entries that are not
// objects are dropped and the cached order is kept, which vatSummary relies on when it reads the
// first and last period. Missing or misshapen data gives an empty list, and the callers decide
// whether that is an error.
std::vector<const Json*> LocalReports::vatPeriods() const
{
    std::vector<const Json*> out;
    const Json* declarations = m_data.entry("vat_declarations");
    if (!declarations || !declarations->is_object())
        return out;
    const Json* periods = fieldOf(*declarations, "periods");
    if (!periods || !periods->is_array())
        return out;
    for (const Json& p : *periods)
        if (p.is_object())
            out.push_back(&p);
    return out;
}

// Prints one row for each grid of gridFrames, whatever `amounts` holds: a known grid without an
// amount still gets its row, and a code outside the frames is not printed. Both the summary and
// the declaration pass their figures here as an object keyed by grid code.
void LocalReports::gridTables(Report& report, const Json& amounts) const
{
    using namespace cells;
    const ExportText& t = m_text;
    ReportRows rows;
    for (const GridFrame& frame : gridFrames()) {
        const QString key = QString::fromUtf16(frame.key);
        rows.push_back(row(u"group"_s, {t(u"vat_frame."_s + key)}));
        // Each frame starts again from zero. Adding whole cents keeps the total exact, where
        // adding decimal fractions such as 0.10 and 0.20 in floating point would not.
        std::int64_t sum = 0;
        for (const QString& grid : frame.grids) {
            const Json* amount = fieldOf(amounts, json::toUtf8(grid));
            // An absent grid reads as the text "0", a real zero.
            rows.push_back(plain(
                {grid, t(u"vat_grid."_s + grid), json::absent(amount) ? ReportValue{0.0} : decimalOrZero(amount)}));
            sum += amountCents(amount);
        }
        // The frame's total is computed here from its rows; "XX" and "YY" are not read from
        // `amounts`.
        if (frame.total)
            rows.push_back(
                row(u"sub"_s, {QString::fromUtf16(frame.total), t(QString::fromUtf16(frame.totalLabel)), euros(sum)}));
    }
    report.table({t.col(u"grid"_s, u"text"_s, 1), t.col(u"label"_s, u"text"_s, 8), t.col(u"amount"_s, u"money"_s, 2.4)},
                 std::move(rows), {.title = t(u"vat_grids_title"_s), .sheet = t(u"vat_grids_sheet"_s), .wrap = true});
}

// Adds up the cached periods that make up the requested range, then derives grids 71 and 72 again
// from the sums. A range that cuts through a period is refused, because the cache has no figures
// for part of a period.
Report LocalReports::vatSummary() const
{
    if (!m_fiscalYear)
        throw LocalDataMissing(u"fiscal_year"_s);
    const std::vector<const Json*> periods = vatPeriods();
    if (periods.empty())
        throw LocalDataMissing(u"vat-declarations"_s);
    const QString& s = start();
    const QString& e = end();
    std::vector<const Json*> inside;
    std::size_t touching = 0;
    // Dates are compared as text, which follows the calendar for yyyy-MM-dd. A period is inside
    // when both its ends lie in the range, and touching when it shares at least one day with it.
    for (const Json* p : periods) {
        const QString from = textOfValue(fieldOf(*p, "starts_on"));
        const QString to = textOfValue(fieldOf(*p, "ends_on"));
        if (compareText(from, s) >= 0 && compareText(to, e) <= 0)
            inside.push_back(p);
        if (compareText(from, e) <= 0 && compareText(to, s) >= 0)
            ++touching;
    }
    // Touching must equal inside, or some period crosses a limit of the range. With monthly
    // periods and a range from 2024-01-01 to 2024-02-15, January is inside but January and
    // February both touch, so 2 differs from 1 and the request is refused. The first period must
    // also start on the range's first day and the last must end on its last day, which needs the
    // periods in date order.
    if (inside.empty() || touching != inside.size() || textOfValue(fieldOf(*inside.front(), "starts_on")) != s
        || textOfValue(fieldOf(*inside.back(), "ends_on")) != e)
        throw LocalDataMissing(u"vat-declarations:range"_s);

    std::map<QString, std::int64_t> sums;
    std::int64_t entries = 0;
    QStringList warnings;
    for (const Json* p : inside) {
        // The declaration's figures come first, and the preview stands in when there is none. A
        // period with neither stops the whole report, since a sum that silently lacks a period
        // would look complete.
        const Json* figures = fieldOf(*p, "declaration");
        if (!figures || !figures->is_object())
            figures = fieldOf(*p, "preview");
        if (!figures || !figures->is_object())
            throw LocalDataMissing(u"vat-declarations:period"_s);
        // A code seen for the first time starts at 0 in the map, so grids present in some periods
        // and not in others add up correctly.
        if (const Json* grids = fieldOf(*figures, "grids"); grids && grids->is_object())
            for (auto it = grids->begin(); it != grids->end(); ++it)
                sums[jsonKeyText(it.key())] += amountCents(&it.value());
        entries += idOf(fieldOf(*figures, "entries")).value_or(0);
        if (const Json* list = fieldOf(*figures, "warnings"); list && list->is_array())
            for (const Json& w : *list)
                warnings.append(w.is_string() ? jsonKeyText(w.get<std::string>()) : json::textOf(w));
    }
    // Looks up with find and not with [], so that asking for an unused grid does not insert it in
    // `sums`, which is copied whole into the amounts below.
    const auto grid = [&](const char16_t* code) {
        const auto it = sums.find(QString::fromUtf16(code));
        return it == sums.end() ? std::int64_t(0) : it->second;
    };
    const std::int64_t due = grid(u"54") + grid(u"55") + grid(u"56") + grid(u"57") + grid(u"61") + grid(u"63");
    const std::int64_t deductible = grid(u"59") + grid(u"62") + grid(u"64");
    const std::int64_t balance = due - deductible;
    // These replace the sums of the periods' own 71 and 72, because a period to pay and a period
    // to refund must offset each other. With 100.00 due in one period and 30.00 refundable in the
    // next, the balance is 7000 cents: 71 becomes 70.00 and 72 becomes 0, where plain sums would
    // show 100.00 and 30.00.
    sums[u"71"_s] = balance >= 0 ? balance : 0;
    sums[u"72"_s] = balance <= 0 ? -balance : 0;

    const ExportText& t = m_text;
    Report report = titled(u"vat-summary"_s);
    // Cents go back to euros here, giving the same shape as the grids of a declaration. This must
    // follow the two assignments above, or the table would show the unadjusted balance.
    Json amounts = Json::object();
    for (const auto& [code, cents] : sums)
        amounts[json::toUtf8(code)] = eur(cents);
    gridTables(report, amounts);

    // Grids 01, 02 and 03 are taken as bases at 6, 12 and 21 %. With 100.00 in 01 and 1000.00 in
    // 03 this gives 600 + 21000 = 21600 cents, or 216.00. The sum is rounded once, at the end.
    const double theoretical = static_cast<double>(grid(u"01")) * 0.06 + static_cast<double>(grid(u"02")) * 0.12
                               + static_cast<double>(grid(u"03")) * 0.21;
    const std::int64_t theoreticalCents = static_cast<std::int64_t>(std::round(theoretical));
    const std::int64_t declared = grid(u"54");
    std::vector<CheckItem> checks;
    // A gap of up to 100 cents passes: against 216.00, a grid 54 of 215.50 is accepted and one of
    // 214.90 is not.
    checks.push_back({std::abs(theoreticalCents - declared) <= 100, t(u"vat_check_54"_s),
                      t(u"vat_check_54_detail"_s, {{u"theoretical"_s, m_formats.money(eur(theoreticalCents))},
                                                   {u"declared"_s, m_formats.money(eur(declared))}})});
    checks.push_back({sums[u"71"_s] - sums[u"72"_s] == balance, t(u"vat_check_balance"_s),
                      t(u"vat_check_balance_detail"_s, {{u"due"_s, m_formats.money(eur(due))},
                                                        {u"deductible"_s, m_formats.money(eur(deductible))},
                                                        {u"balance"_s, m_formats.money(eur(balance))}})});
    // The entry count is information without a verdict, while each warning carried over from the
    // periods is listed as a failed check.
    checks.push_back({std::nullopt, t(u"vat_check_entries"_s), QString::number(entries)});
    for (const QString& w : warnings)
        checks.push_back({false, t(u"vat_warning"_s), w});
    report.checks(std::move(checks), t(u"checks_title"_s));
    return report;
}

// Picks the declaration named by declaration_id or, without a usable id, the one with the latest
// end date, and hands it to vatDeclarationReport.
Report LocalReports::vatDeclaration() const
{
    const std::optional<std::int64_t> wanted = idOf(fieldOf(m_params, "declaration_id"));
    // The order of the two sources matters when a declaration is in both. With an id, the loop
    // does not stop at a match, so the last one, from vat_periods_all, is kept. Without an id,
    // only a strictly later end date replaces the choice, so the first one, from vatPeriods,
    // stays.
    std::vector<const Json*> periods = vatPeriods();
    for (const Json* p : m_data.records("vat_periods_all"))
        periods.push_back(p);
    std::optional<Json> selected;
    for (const Json* p : periods) {
        const Json* declaration = fieldOf(*p, "declaration");
        if (!declaration || !declaration->is_object())
            continue;
        // The cached record is read-only, so the label is filled in on a copy. It comes from the
        // enclosing period when the declaration has none of its own, and is null when neither has
        // one.
        Json copy = *declaration;
        if (json::absent(fieldOf(copy, "label")))
            copy["label"] = fieldOf(*p, "label") ? *fieldOf(*p, "label") : Json();
        if (wanted) {
            if (idOf(fieldOf(copy, "id")) == wanted)
                selected = std::move(copy);
        } else if (!selected
                   || compareText(textOfValue(fieldOf(copy, "ends_on")), textOfValue(fieldOf(*selected, "ends_on")))
                          > 0) {
            selected = std::move(copy);
        }
    }
    // Reached both when the wanted id is not in the cache and when no period carries a
    // declaration.
    if (!selected)
        throw LocalDataMissing(u"vat-declaration"_s);
    return vatDeclarationReport(*selected);
}

// Lays out one declaration with the figures stored in it. Unlike vatSummary, it takes the amounts
// due and refundable and grids 71 and 72 as they stand and does not derive them from the other
// grids.
Report LocalReports::vatDeclarationReport(const Json& d) const
{
    using namespace cells;
    const ExportText& t = m_text;
    Report report = titled(u"vat-declaration"_s);
    // Stands in for a missing date, because the formatter takes a reference and cannot be given a
    // null pointer.
    const Json none;
    const QString from = m_formats.date(fieldOf(d, "starts_on") ? *fieldOf(d, "starts_on") : none);
    const QString to = m_formats.date(fieldOf(d, "ends_on") ? *fieldOf(d, "ends_on") : none);
    const QString label = textOfValue(fieldOf(d, "label"));
    report.subtitle = t(u"vat_period"_s, {{u"period"_s, label}, {u"from"_s, from}, {u"to"_s, to}});
    const QString status = textOfValue(fieldOf(d, "status"));
    // Whatever is not "draft" gets the mark, an absent status included.
    report.finalMark = status != u"draft";
    // A missing date leaves the value empty, which is normal for a declaration not yet validated
    // or submitted. A date that is present but unreadable throws a plain runtime_error, not
    // LocalDataMissing, so it counts as broken data and not as data the cache lacks.
    const auto stamp = [&](std::string_view key) -> std::optional<QString> {
        const Json* value = fieldOf(d, key);
        if (json::absent(value))
            return std::nullopt;
        const auto parsed = json::parseIsoDate(textOfValue(value));
        if (!parsed || !parsed->isValid())
            throw std::runtime_error("vat declaration: unreadable " + std::string(key) + ": "
                                     + textOfValue(value).toStdString());
        return m_formats.dateTime(*parsed);
    };
    const auto moneyOf = [&](std::string_view key) {
        const Json* value = fieldOf(d, key);
        return m_formats.money(json::absent(value) ? 0.0 : decimalOf(*value).value_or(0.0));
    };
    const QString periodType = textOfValue(fieldOf(d, "period_type"));
    // A regime or status without a translation prints its full key, such as exports.vat_status.foo
    // for the status "foo", so an unknown value stays visible.
    std::vector<KeyValuePair> pairs{
        {t(u"vat_declaration_period"_s), label + u" ("_s + from + u" - "_s + to + u")"_s},
        {t(u"vat_declaration_regime"_s),
         t.maybe(u"vat_regime."_s + periodType).value_or(u"exports.vat_regime."_s + periodType)},
        {t(u"vat_declaration_status"_s),
         t.maybe(u"vat_status."_s + status).value_or(u"exports.vat_status."_s + status)},
        {t(u"vat_declaration_validated_at"_s), stamp("validated_at")},
        {t(u"vat_declaration_submitted_at"_s), stamp("submitted_at")},
        {t(u"vat_declaration_reference"_s), nonEmptyText(fieldOf(d, "submission_reference"))},
        {t(u"vat_grid.71"_s), moneyOf("amount_due")},
        {t(u"vat_grid.72"_s), moneyOf("amount_refund")},
    };
    report.keyValues(std::move(pairs), t(u"vat_declaration_identity"_s));
    // The known grids are first set to zero, then overwritten by those the declaration holds. The
    // order matters: filling the zeros last would erase the declared amounts.
    Json amounts = Json::object();
    for (const GridFrame& frame : gridFrames())
        for (const QString& grid : frame.grids)
            amounts[json::toUtf8(grid)] = "0.00";
    if (const Json* grids = fieldOf(d, "grids"); grids && grids->is_object())
        for (auto it = grids->begin(); it != grids->end(); ++it)
            amounts[it.key()] = it.value();
    gridTables(report, amounts);
    std::vector<CheckItem> warnings;
    if (const Json* list = fieldOf(d, "warnings"); list && list->is_array())
        for (const Json& w : *list)
            warnings.push_back(
                {false, t(u"vat_warning"_s), w.is_string() ? jsonKeyText(w.get<std::string>()) : json::textOf(w)});
    if (!warnings.empty())
        report.checks(std::move(warnings), t(u"checks_title"_s));
    return report;
}

// Returns copies of the declarations whose end date falls in the fiscal year, both limits
// included. The start date is not looked at, so a period that began before the year but ends in it
// is kept.
std::vector<Json> LocalReports::declarationsOfYear() const
{
    std::vector<Json> out;
    for (const Json* p : vatPeriods()) {
        const Json* declaration = fieldOf(*p, "declaration");
        if (!declaration || !declaration->is_object())
            continue;
        // The first ten characters keep the date of a date-time. Otherwise "2024-12-31T00:00:00"
        // would sort after the year's end "2024-12-31" and the last period would be lost.
        const QString ends = textOfValue(fieldOf(*declaration, "ends_on")).left(10);
        if (compareText(ends, m_fyStart) < 0 || compareText(ends, m_fyEnd) > 0)
            continue;
        Json copy = *declaration;
        if (json::absent(fieldOf(copy, "label")))
            copy["label"] = fieldOf(*p, "label") ? *fieldOf(*p, "label") : Json();
        out.push_back(std::move(copy));
    }
    return out;
}

Report LocalReports::customerListing() const
{
    using namespace cells;
    if (!m_fiscalYear)
        throw LocalDataMissing(u"fiscal_year"_s);
    // The default is the calendar year in which the fiscal year ends: a year from 2023-07-01 to
    // 2024-06-30 asks for 2024.
    const QString yearText = param(u"year"_s, m_fyEnd.left(4));
    // Without a year to ask for, no cached listing can serve the request.
    if (yearText.isEmpty())
        throw LocalDataMissing(u"client-listing"_s);
    const std::int64_t year = json::parseInteger(yearText).value_or(0);
    const Json* listing = m_data.entry("client_listing");
    // The cache entry holds the listing of a single year. Another year than the one asked, or a
    // listing without a year, is refused so that it is not printed under the wrong heading.
    if (!listing || !listing->is_object() || idOf(fieldOf(*listing, "year")) != year)
        throw LocalDataMissing(u"client-listing"_s);
    const ExportText& t = m_text;
    Report report = titled(u"customer-listing"_s);
    report.subtitle = t(u"calendar_year"_s, {{u"year"_s, year}});
    ReportRows rows;
    std::int64_t declared = 0, turnover = 0, vat = 0;
    if (const Json* clients = fieldOf(*listing, "clients"); clients && clients->is_array()) {
        for (const Json& client : *clients) {
            if (!client.is_object())
                continue;
            // Clients not to declare stay visible in muted rows, without a number and outside the
            // totals. With three clients of which the second is not declared, the numbers read 1,
            // empty, 2 and the total row counts 2.
            const bool declare = flagOf(fieldOf(client, "declare"));
            ReportValue sequence;
            if (declare) {
                sequence = ++declared;
                turnover += amountCents(fieldOf(client, "turnover"));
                vat += amountCents(fieldOf(client, "vat"));
            }
            rows.push_back(row(declare ? QString() : u"muted"_s,
                               {sequence, stored(fieldOf(client, "vat_number")), stored(fieldOf(client, "name")),
                                decimalOrZero(fieldOf(client, "turnover")), decimalOrZero(fieldOf(client, "vat")),
                                t(declare ? u"yes"_s : u"no"_s)}));
        }
    }
    // Because muted rows are left out, these totals can be lower than the sum of the columns above
    // them.
    rows.push_back(row(u"total"_s, {ReportValue{}, u""_s, t(u"customer_listing_total"_s, {{u"count"_s, declared}}),
                                    euros(turnover), euros(vat), u""_s}));
    report.table({t.col(u"sequence"_s, u"int"_s, 0.8), t.col(u"vat_number"_s, u"text"_s, 2.4),
                  t.col(u"name"_s, u"text"_s, 5.5), t.col(u"turnover_excl_vat"_s, u"money"_s, 2.3),
                  t.col(u"vat"_s, u"money"_s, 2), t.col(u"to_declare"_s, u"text"_s, 1.6)},
                 std::move(rows),
                 {.sheet = t(u"types.customer-listing.label"_s), .note = t(u"customer_listing_note"_s)});
    return report;
}

} // namespace kv
