// The documents list, the bank statements and the fixed-asset schedule.
#include <array>
#include <map>

#include "local_export/generators/local_reports.h"
#include "local_export/generators/report_cells.h"

using namespace Qt::StringLiterals;

namespace kv {

// Picks the documents dated within the fiscal year, both end days included, and returns pointers
// into the dataset rather than copies, ordered by day and then id.
std::vector<const Json*> LocalReports::documentsOfYear() const
{
    if (!m_fiscalYear)
        throw LocalDataMissing(u"fiscal_year"_s);
    // An absent list is an error, while a list that is present but empty gives a report with
    // nothing but its total row.
    if (!m_data.entry("documents"))
        throw LocalDataMissing(u"documents"_s);
    cells::Keyed<const Json*> kept(2);
    for (const Json* d : m_data.records("documents")) {
        // Days are compared as text, so the filter relies on a form whose text order is date
        // order, as 2024-03-09 before 2024-03-10. A document without a readable day belongs to no
        // year and is dropped.
        const auto day = cells::dayOrNothing(fieldOf(*d, "document_date"));
        if (!day || compareText(*day, m_fyStart) < 0 || compareText(*day, m_fyEnd) > 0)
            continue;
        // A missing id counts as 0. Documents that share both day and id keep their dataset order,
        // so the list comes out the same on each run.
        kept.add(d, {*day, idOf(fieldOf(*d, "id")).value_or(0)});
    }
    return kept.sorted();
}

// One pass over the year's documents builds the rows and the sums together. Rows show the amounts
// as stored; the total row is computed from whole cents.
Report LocalReports::documents() const
{
    using namespace cells;
    const std::vector<const Json*> docs = documentsOfYear();
    const ExportText& t = m_text;
    Report report = titled(u"documents"_s, u"L"_s);
    ReportRows rows;
    std::int64_t booked = 0, net = 0, vat = 0, gross = 0;
    for (const Json* d : docs) {
        const bool creditNote = flagOf(fieldOf(*d, "is_credit_note"));
        const QString direction = nonEmptyText(fieldOf(*d, "direction")).value_or(u"other"_s);
        // A direction with no translation is shown under its raw name, so an unknown one still
        // gives a readable row.
        QString type = t.maybe(u"document_direction."_s + direction).value_or(direction);
        if (creditNote)
            type += u" \u00b7 "_s + t(u"credit_note_short"_s);
        rows.push_back(plain({day(fieldOf(*d, "document_date")), type, stored(fieldOf(*d, "number")),
                              stored(fieldOf(*d, "third_party_name")), stored(fieldOf(*d, "third_party_vat")),
                              decimalOrNothing(fieldOf(*d, "amount_net")), decimalOrNothing(fieldOf(*d, "amount_vat")),
                              decimalOrNothing(fieldOf(*d, "amount_gross")),
                              t(flagOf(fieldOf(*d, "is_paid")) ? u"yes"_s : u"no"_s), documentStatusOf(*d),
                              entryReferenceOf(*d)}));
        const Json* entryId = fieldOf(*d, "journal_entry_id");
        // Any number counts as a link to an entry, but a text counts only when it reads as an id;
        // null and other kinds leave the document unbooked.
        if (entryId && (entryId->is_number() || (entryId->is_string() && idOf(entryId))))
            ++booked;
        // The sign affects the totals only: an invoice of 100.00 and a credit note stored as 30.00
        // show as 100.00 and 30.00 in their rows and add up to 70.00.
        const std::int64_t sign = creditNote ? -1 : 1;
        net += sign * amountCents(fieldOf(*d, "amount_net"));
        vat += sign * amountCents(fieldOf(*d, "amount_vat"));
        gross += sign * amountCents(fieldOf(*d, "amount_gross"));
    }
    // Eleven cells, one per column below, with the empty texts keeping the sums under net, VAT and
    // gross. A column added to the table needs a cell here and in the document rows as well.
    rows.push_back(
        row(u"total"_s, {u""_s, u""_s, u""_s,
                         t(u"documents_total"_s, {{u"count"_s, std::int64_t(docs.size())}, {u"booked"_s, booked}}),
                         u""_s, euros(net), euros(vat), euros(gross), u""_s, u""_s, u""_s}));
    report.table({t.col(u"date"_s, u"date"_s, 1.3), t.col(u"type"_s, u"text"_s, 1.8),
                  t.col(u"number"_s, u"text"_s, 2.2), t.col(u"third_party"_s, u"text"_s, 4),
                  t.col(u"vat_number"_s, u"text"_s, 2.2), t.col(u"net"_s, u"money"_s, 1.8),
                  t.col(u"vat"_s, u"money"_s, 1.6), t.col(u"gross"_s, u"money"_s, 1.8),
                  t.col(u"paid"_s, u"text"_s, 0.9), t.col(u"status"_s, u"text"_s, 1.6),
                  t.col(u"entry_reference"_s, u"text"_s, 1.9)},
                 std::move(rows), {.sheet = report.title});
    return report;
}

// Builds two tables, the statement files and then the movements, both limited to the days from
// start() to end(). Either dataset alone is enough; the report fails only when both are absent.
Report LocalReports::bankStatements() const
{
    using namespace cells;
    if (!m_data.entry("bank_transactions") && !m_data.entry("coda_files"))
        throw LocalDataMissing(u"bank-transactions"_s);
    const ExportText& t = m_text;
    Report report = titled(u"bank-statements"_s, u"L"_s);

    cells::Keyed<const Json*> keyedMovements(2);
    for (const Json* m : m_data.records("bank_transactions")) {
        // An unreadable value day becomes the empty text, which sorts before any real start day,
        // so such a movement is left out.
        const QString valueDate = day(fieldOf(*m, "value_date"));
        if (compareText(valueDate, start()) < 0 || compareText(valueDate, end()) > 0)
            continue;
        keyedMovements.add(m, {valueDate, idOf(fieldOf(*m, "id")).value_or(0)});
    }
    // This one list feeds the movement rows, their total and the per-file counts, so a file never
    // counts a movement that the second table does not show.
    const std::vector<const Json*> movements = keyedMovements.sorted();
    // A file's movements are those of the list below that belong to it, not the number the
    // bank announced: the copy on this device may hold only part of them, and a statement
    // that counts ten above three rows reads as a fault. A movement names its file when the
    // service tied it to one; one that names none belongs to the file of its account whose
    // days hold its value day.
    const auto ibanOf = [](const Json& record) { return textOfValue(fieldOf(record, "account_iban")).remove(u' '); };
    // Counts by scanning the whole movement list again for each file, so the cost grows with files
    // times movements.
    const auto listedOf = [&](const Json& file) {
        const std::optional<std::int64_t> id = idOf(fieldOf(file, "id"));
        const QString iban = ibanOf(file);
        const auto from = dayOrNothing(fieldOf(file, "period_from"));
        const auto to = dayOrNothing(fieldOf(file, "period_to"));
        std::int64_t count = 0;
        for (const Json* m : movements) {
            const Json* payload = fieldOf(*m, "payload");
            const std::optional<std::int64_t> named =
                payload && payload->is_object() ? idOf(fieldOf(*payload, "coda_file_id")) : std::nullopt;
            // A named file settles the matter: the movement counts there or nowhere, even if its
            // account and day would fit another file. A file without a readable id gets no named
            // movements.
            if (named) {
                count += id && *named == *id;
                continue;
            }
            const QString valueDate = day(fieldOf(*m, "value_date"));
            // Accounts are compared without spaces, and an empty one matches nothing, or movements
            // without an account would all fall to files without one. A missing period bound is
            // open, and both bounds are inclusive.
            count += !iban.isEmpty() && ibanOf(*m) == iban && (!from || compareText(valueDate, *from) >= 0)
                     && (!to || compareText(valueDate, *to) <= 0);
        }
        return count;
    };

    cells::Keyed<const Json*> files(3);
    for (const Json* f : m_data.records("coda_files")) {
        const auto to = dayOrNothing(fieldOf(*f, "period_to"));
        const auto from = dayOrNothing(fieldOf(*f, "period_from"));
        // A file stays when its period overlaps the window, and a missing bound cannot exclude it.
        // For a window of 2024, a file from 2023-12-28 to 2024-01-03 is listed, but counts only
        // its January movements.
        if ((to && compareText(*to, start()) < 0) || (from && compareText(*from, end()) > 0))
            continue;
        // Sorted by account, then first day, then id. A missing first day is given as an empty
        // text, so that file comes first within its account.
        files.add(f, {textOfValue(fieldOf(*f, "account_iban")), from.value_or(QString()),
                      idOf(fieldOf(*f, "id")).value_or(0)});
    }
    ReportRows fileRows;
    for (const Json* f : files.sorted()) {
        const auto sequence = nonEmptyText(fieldOf(*f, "statement_number"));
        // The balances are the file's own stored values, not worked out from the movements, which
        // may be only a part of the statement.
        fileRows.push_back(plain(
            {stored(fieldOf(*f, "account_iban")), stored(fieldOf(*f, "account_bank")),
             sequence.value_or(textOfValue(fieldOf(*f, "sequence"))), optText(dayOrNothing(fieldOf(*f, "period_from"))),
             optText(dayOrNothing(fieldOf(*f, "period_to"))), QString::number(listedOf(*f)),
             decimalOrZero(fieldOf(*f, "opening_balance")), decimalOrZero(fieldOf(*f, "closing_balance"))}));
    }
    const QString filesTitle = t(u"bank_statements_files"_s);
    report.table({t.col(u"iban"_s, u"text"_s, 3), t.col(u"bank"_s, u"text"_s, 2.6),
                  t.col(u"sequence"_s, u"text"_s, 0.9), t.col(u"period_from"_s, u"date"_s, 1.5),
                  t.col(u"period_to"_s, u"date"_s, 1.5), t.col(u"movements"_s, u"text"_s, 1.2),
                  t.col(u"opening_balance"_s, u"money"_s, 2), t.col(u"closing_balance"_s, u"money"_s, 2)},
                 std::move(fileRows), {.title = filesTitle, .sheet = filesTitle});

    ReportRows rows;
    std::int64_t total = 0;
    for (const Json* m : movements) {
        // The description stands in only when the communication is empty.
        const QString communication =
            nonEmptyText(fieldOf(*m, "communication")).value_or(textOfValue(fieldOf(*m, "description"))).trimmed();
        rows.push_back(
            plain({day(fieldOf(*m, "value_date")), stored(fieldOf(*m, "account_iban")),
                   stored(fieldOf(*m, "counterpart_name")), communication, decimalOrZero(fieldOf(*m, "amount"))}));
        total += amountCents(fieldOf(*m, "amount"));
    }
    rows.push_back(
        row(u"total"_s, {u""_s, u""_s, u""_s, t(u"movements_total"_s, {{u"count"_s, std::int64_t(movements.size())}}),
                         euros(total)}));
    const QString movementsTitle = t(u"bank_statements_movements"_s);
    report.table({t.col(u"date"_s, u"date"_s, 1.4), t.col(u"iban"_s, u"text"_s, 2.8),
                  t.col(u"counterpart"_s, u"text"_s, 3.4), t.col(u"communication"_s, u"text"_s, 5.2),
                  t.col(u"amount"_s, u"money"_s, 1.9)},
                 std::move(rows), {.title = movementsTitle, .sheet = movementsTitle});
    return report;
}

// Gathers the assets acquired by the year end into groups, with figures per asset, per group and
// overall. It uses the fiscal-year bounds without checking them, so the caller must make sure
// there is a fiscal year.
LocalReports::AssetGroups LocalReports::groupsReport() const
{
    AssetGroups out;
    // Maps each group key to its place in out.groups. Places stay valid when the vector grows,
    // where pointers to groups would not.
    std::map<QString, std::size_t, decltype([](const QString& a, const QString& b) { return compareText(a, b) < 0; })>
        index;
    for (const Json* a : m_data.records("fixed_assets")) {
        // An asset without a readable acquisition day has an empty text here, which passes the
        // test, so it stays in the schedule.
        const QString acquired = cells::day(fieldOf(*a, "acquisition_date"));
        if (compareText(acquired, m_fyEnd) > 0)
            continue;
        const QString key = nonEmptyText(fieldOf(*a, "asset_group")).value_or(textOfValue(fieldOf(*a, "category")));
        auto it = index.find(key);
        if (it == index.end()) {
            // The place is taken from the size before the new group is appended; the other way
            // round it would point one past the group.
            it = index.emplace(key, out.groups.size()).first;
            out.groups.emplace_back().key = key;
        }
        AssetFigures asset;
        asset.record = a;
        asset.acquisitionDate = acquired;
        asset.cost = amountCents(fieldOf(*a, "acquisition_cost"));
        bool yearFound = false;
        if (const Json* lines = fieldOf(*a, "lines"); lines && lines->is_array()) {
            for (const Json& l : *lines) {
                if (!l.is_object())
                    continue;
                const QString periodEnd = cells::day(fieldOf(l, "period_end"));
                const std::int64_t amount = amountCents(fieldOf(l, "amount"));
                // With yearly lines of 200.00 ending in 2022, 2023 and 2024 and a 2024 year,
                // accumulated is 600.00 and the year's part 200.00. For a cost of 1000.00 the net
                // book value is then 400.00. Lines ending after the year are ignored.
                if (compareText(periodEnd, m_fyEnd) <= 0)
                    asset.accumulated += amount;
                // The year's depreciation is the first line ending within the year, in stored
                // order, not a sum of several.
                if (!yearFound && compareText(periodEnd, m_fyStart) >= 0 && compareText(periodEnd, m_fyEnd) <= 0) {
                    asset.yearDepreciation = amount;
                    yearFound = true;
                }
            }
        }
        asset.disposedOn = cells::dayOrNothing(fieldOf(*a, "disposed_on"));
        // Disposal goes by date: an asset disposed of after the year end is still held for this
        // year and keeps its value. The net book value never drops below zero.
        const bool disposed = asset.disposedOn && compareText(*asset.disposedOn, m_fyEnd) <= 0;
        asset.netBookValue = disposed ? 0 : std::max<std::int64_t>(asset.cost - asset.accumulated, 0);
        AssetGroup& g = out.groups[it->second];
        ++g.count;
        // An asset disposed of by the year end stays listed and counted, but its cost and
        // accumulated depreciation leave the group's sums.
        if (!disposed) {
            g.cost += asset.cost;
            g.accumulated += asset.accumulated;
        }
        g.netBookValue += asset.netBookValue;
        g.yearDepreciation += asset.yearDepreciation;
        g.assets.push_back(asset);
    }
    // Groups were appended as first met; walking the map puts them in key order. Each place occurs
    // once in the map, so no group is moved from twice.
    std::vector<AssetGroup> ordered;
    for (const auto& [key, i] : index)
        ordered.push_back(std::move(out.groups[i]));
    out.groups = std::move(ordered);
    for (const AssetGroup& g : out.groups) {
        out.totals.cost += g.cost;
        out.totals.accumulated += g.accumulated;
        out.totals.netBookValue += g.netBookValue;
        out.totals.yearDepreciation += g.yearDepreciation;
    }
    return out;
}

// Lays out the result of groupsReport: a heading per group, its assets, a subtotal, and one grand
// total at the end.
Report LocalReports::fixedAssets() const
{
    using namespace cells;
    if (!m_fiscalYear)
        throw LocalDataMissing(u"fiscal_year"_s);
    if (!m_data.entry("fixed_assets"))
        throw LocalDataMissing(u"fixed-assets"_s);
    const ExportText& t = m_text;
    Report report = titled(u"fixed-assets"_s, u"L"_s);
    const AssetGroups groups = groupsReport();
    // The order must match the five money columns: cost, prior, year, accumulated, net book value.
    // Prior depreciation is not stored but derived, as 600.00 accumulated less 200.00 for the year
    // gives 400.00.
    const auto figures = [](const AssetGroup& g) {
        return std::array<std::int64_t, 5>{g.cost, g.accumulated - g.yearDepreciation, g.yearDepreciation,
                                           g.accumulated, g.netBookValue};
    };
    ReportRows rows;
    for (const AssetGroup& g : groups.groups) {
        const QString label = t.maybe(u"asset_group."_s + g.key).value_or(g.key);
        rows.push_back(row(u"group"_s, {label}));
        for (const AssetFigures& a : g.assets) {
            QString name = textOfValue(fieldOf(*a.record, "name"));
            // The disposal date is shown even when it lies after the year end, while the muted
            // style follows the stored status instead.
            if (a.disposedOn)
                name += u" \u00b7 "_s + t(u"disposed_on"_s, {{u"date"_s, m_formats.date(*a.disposedOn)}});
            const bool muted = textOfValue(fieldOf(*a.record, "status")) == u"disposed";
            rows.push_back(row(muted ? u"muted"_s : QString(),
                               {stored(fieldOf(*a.record, "reference")), name, a.acquisitionDate, euros(a.cost),
                                euros(a.accumulated - a.yearDepreciation), euros(a.yearDepreciation),
                                euros(a.accumulated), euros(a.netBookValue)}));
        }
        // Three leading cells and five amounts fill the eight columns; the empty value holds the
        // place of the acquisition date.
        rows.push_back(
            row(u"sub"_s, withEuros({u""_s, t(u"total_group"_s, {{u"group"_s, label}}), ReportValue{}}, figures(g))));
    }
    rows.push_back(row(u"total"_s, withEuros({u""_s, t(u"grand_total"_s), ReportValue{}}, figures(groups.totals))));
    report.table({t.col(u"reference"_s, u"text"_s, 1.8), t.col(u"asset"_s, u"text"_s, 5.5),
                  t.col(u"acquisition_date"_s, u"date"_s, 1.5), t.col(u"acquisition_cost"_s, u"money"_s, 2.1),
                  t.col(u"prior_depreciation"_s, u"money"_s, 2.1), t.col(u"year_depreciation"_s, u"money"_s, 2.1),
                  t.col(u"accumulated_depreciation"_s, u"money"_s, 2.1), t.col(u"net_book_value"_s, u"money"_s, 2.1)},
                 std::move(rows), {.sheet = report.title, .note = t(u"fixed_assets_note"_s)});
    return report;
}

} // namespace kv
