// The journal books and, inside the purchase and sales books, the VAT register of each
// journal.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "local_export/generators/local_reports.h"
#include "local_export/generators/report_cells.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// Turns a book code into the journal types it covers. An unrecognised code gives an empty list,
// which journalBook reads as "no filter": it then takes the lines of every journal type and writes
// no VAT registers.
QStringList journalTypesOf(const QString& code)
{
    if (code == u"purchases")
        return {u"purchase"_s, u"purchase_credit_note"_s};
    if (code == u"sales")
        return {u"sale"_s, u"sale_credit_note"_s};
    if (code == u"financial")
        return {u"financial"_s};
    if (code == u"miscellaneous")
        return {u"miscellaneous"_s};
    return {};
}

// An ordered map keyed by text that keeps the order keys were first met.
template <typename T>
struct InsertionMap {
    std::vector<std::pair<QString, T>> items;
    // Looks the key up by scanning the items and, on a miss, appends a value-initialised T, so
    // sums start at 0. The reference points into the vector: inserting another key can reallocate
    // it and leave earlier references dangling.
    T& operator[](const QString& key)
    {
        for (auto& item : items)
            if (item.first == key)
                return item.second;
        items.emplace_back(key, T{});
        return items.back().second;
    }
};

// A signed balance laid out on the debit side when 0 or more, else on the credit side.
std::pair<ReportValue, ReportValue> sides(std::int64_t amount)
{
    if (amount >= 0)
        return {cells::euros(amount), ReportValue{}};
    // The amount is negated so that the credit cell holds a positive figure: -250 gives an empty
    // debit and a credit of 250.
    return {ReportValue{}, cells::euros(-amount)};
}

} // namespace

// Splits total in proportion to weights, returning one share per weight in the same order. The
// shares add up to total exactly whenever the weights have a positive sum; otherwise they are all
// 0 and the caller has to place the amount elsewhere, as vatRegister does.
std::vector<std::int64_t> LocalReports::spreadVat(std::int64_t total, const std::vector<double>& weights)
{
    std::vector<std::int64_t> shares(weights.size(), 0);
    double sum = 0;
    for (const double w : weights)
        sum += w;
    // The negated test also catches a NaN sum. An empty weight list stops here too, before
    // shares[heaviest] could index an empty vector.
    if (!(sum > 0))
        return shares;
    std::int64_t spread = 0;
    std::size_t heaviest = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        shares[i] = static_cast<std::int64_t>(std::round(static_cast<double>(total) * weights[i] / sum));
        spread += shares[i];
        if (weights[i] > weights[heaviest])
            heaviest = i;
    }
    // Rounding each share separately can miss the total by a few units, so the heaviest weight
    // takes the difference. With a total of 100 and weights 1, 1, 1, the shares round to 33 each,
    // spread is 99, and the first becomes 34, since ties keep the earliest index.
    shares[heaviest] += total - spread;
    return shares;
}

// Sums debit minus credit over the ledger lines of one account, whichever journal they belong to,
// so a positive result is a debit balance. With opening set it gives the balance brought into the
// range, otherwise the balance up to and including end().
std::int64_t LocalReports::accountBalance(std::optional<std::int64_t> accountId, bool opening) const
{
    std::int64_t sum = 0;
    for (const LedgerLine& l : allLines()) {
        if (l.accountId() != accountId)
            continue;
        bool counted = false;
        if (opening) {
            // A line dated on or after start() still belongs to the opening balance when its
            // period has number 0. A line with no period is judged by its date alone.
            if (compareText(l.date(), start()) < 0)
                counted = true;
            else if (const Json* p = l.period())
                counted = idOf(fieldOf(*p, "number")) == 0;
        } else {
            counted = compareText(l.date(), end()) <= 0;
        }
        if (counted)
            sum += l.debit() - l.credit();
    }
    return sum;
}

Report LocalReports::journalBook(const QString& code) const
{
    requireEntries();
    using namespace cells;
    const ExportText& t = m_text;
    const QStringList types = journalTypesOf(code);
    Report report = titled(code, u"L"_s);

    // The sort key has five parts, matching the count given here. Journal code comes first so that
    // a journal's lines are adjacent, then number and entry id order the entries, and position and
    // line id order the lines within an entry.
    cells::Keyed<LedgerLine> keyed(5);
    for (const LedgerLine& l : lines(start(), end()))
        if (types.isEmpty() || types.contains(l.journalType()))
            keyed.add(l, {l.journalCode(), l.number(), l.entryId(), l.position(), l.lineId()});

    // Journal code, then entry id, then the entry's lines, in book order.
    InsertionMap<std::vector<std::pair<std::int64_t, std::vector<LedgerLine>>>> book;
    {
        QString currentCode;
        std::vector<std::pair<std::int64_t, std::vector<LedgerLine>>>* journal = nullptr;
        for (const LedgerLine& l : keyed.sorted()) {
            // The pointer is fetched again through operator[] at each change of journal, because
            // inserting a new key may move the vectors that the old pointer referred to. Groups
            // are created only when a line needs them, so the front() calls further down have an
            // element to return.
            if (!journal || l.journalCode() != currentCode) {
                currentCode = l.journalCode();
                journal = &book[currentCode];
            }
            auto it =
                std::find_if(journal->begin(), journal->end(), [&](const auto& e) { return e.first == l.entryId(); });
            if (it == journal->end()) {
                journal->emplace_back(l.entryId(), std::vector<LedgerLine>{});
                it = journal->end() - 1;
            }
            it->second.push_back(l);
        }
    }
    const QHash<std::int64_t, QString>& references = entryReferences();
    // Gives the reference of a linked entry for the reversal notes, or "?" when the id is missing
    // or not in the table of references.
    const auto referenceOf = [&](const Json* id) {
        const auto entryId = idOf(id);
        return entryId && references.contains(*entryId) ? references.value(*entryId) : u"?"_s;
    };

    // Per-journal sums for the closing summary table. Under each period label the array holds the
    // number of entries, the debit and the credit, in that order.
    struct Centralising {
        QString label;
        InsertionMap<std::array<std::int64_t, 3>> periods;
    };
    InsertionMap<Centralising> centralising;
    std::int64_t bookEntries = 0, bookDebit = 0, bookCredit = 0, reversed = 0;
    QStringList unbalanced;
    QStringList codes;

    for (auto& [journalCode, entries] : book.items) {
        codes.append(journalCode);
        const LedgerLine& firstLine = entries.front().second.front();
        const Json& j = firstLine.journal();
        const QString type = firstLine.journalType();
        // The control account may be given as a plain id or as an embedded object; the plain id
        // wins. If neither yields an id, control stays empty and a financial journal is printed
        // without its balance rows.
        std::optional<std::int64_t> control = idOf(fieldOf(j, "control_account_id"));
        if (!control)
            if (const Json* embedded = fieldOf(j, "control_account"); embedded && embedded->is_object())
                control = idOf(fieldOf(*embedded, "id"));
        // The register goes into the report ahead of the journal's own table. The test on types
        // keeps it out of the unfiltered book, even for purchase and sales journals.
        if (!types.isEmpty()
            && (type == u"purchase" || type == u"purchase_credit_note" || type == u"sale"
                || type == u"sale_credit_note")) {
            std::vector<std::vector<LedgerLine>> documents;
            for (const auto& e : entries)
                documents.push_back(e.second);
            vatRegister(report, journalCode, firstLine, documents, control);
        }
        const bool financial = type == u"financial" && control.has_value();
        // fieldOf returns a pointer into the temporary object built by the conditional, and that
        // object lives until the end of this statement. Keeping the pointer in a variable for
        // later use would leave it dangling.
        const QString controlNumber =
            textOfValue(fieldOf(accountById(control) ? *accountById(control) : Json::object(), "number"));

        ReportRows rows;
        const QString noKind;
        std::int64_t runDebit = 0, runCredit = 0;
        // Adds a row stamped with the running debit and credit at that moment, for columns 6 and
        // 7. The totals are captured by reference, so they must be updated before the row is added
        // if it is to include them.
        const auto carried = [&](ReportRow r) {
            r.carry = CarryValues{{6, euros(runDebit)}, {7, euros(runCredit)}};
            rows.push_back(std::move(r));
        };
        std::int64_t openingBalance = 0;
        if (financial) {
            // The opening balance is shown but not added to runDebit or runCredit, so the journal
            // total further down covers the movements of the range alone. showZeros is set because
            // a nil balance is still an amount to state here.
            openingBalance = accountBalance(control, true);
            auto [d, c] = sides(openingBalance);
            ReportRow r = row(u"sub"_s, {start(), u""_s, controlNumber, u""_s, t(u"opening_balance"_s), u""_s, d, c});
            r.showZeros = true;
            rows.push_back(std::move(r));
        }
        std::optional<QString> period;
        std::int64_t periodDebit = 0, periodCredit = 0;
        // Dereferences period, so it may be called only once a period has been opened; both
        // callers check this.
        const auto closePeriod = [&] {
            carried(row(u"sub"_s, {u""_s, u""_s, u""_s, u""_s, t(u"total_period"_s, {{u"period"_s, *period}}), u""_s,
                                   euros(periodDebit), euros(periodCredit)}));
        };
        // This reference stays valid for the whole journal because no other key is inserted into
        // centralising until the next one starts.
        Centralising& central = centralising[journalCode];
        central.label = textOfValue(fieldOf(j, "label"));
        for (const auto& [entryId, entryLines] : entries) {
            const LedgerLine& first = entryLines.front();
            const Json& e = first.entry();
            const QString p = periodLabel(first);
            // A heading appears whenever the label differs from that of the previous entry.
            // Entries follow number order, not period order, so a period whose entries are not
            // adjacent gets several headings and subtotals here, while the centralising table
            // gathers them on one line. The old period must be closed before period and its sums
            // are overwritten, since closePeriod reads them.
            if (!period || *period != p) {
                if (period)
                    closePeriod();
                period = p;
                periodDebit = periodCredit = 0;
                carried(row(u"group"_s, {t(u"period_heading"_s, {{u"period"_s, p}})}));
            }
            QStringList suffixes;
            if (const auto ref = nonEmptyText(fieldOf(e, "reference")))
                suffixes.append(t(u"ref_short"_s, {{u"ref"_s, *ref}}));
            // The count covers entries marked as reversed, not the entries that reverse them;
            // those get their own suffix below.
            if (textOfValue(fieldOf(e, "status")) == u"reversed") {
                suffixes.append(t(u"reversed_by"_s, {{u"ref"_s, referenceOf(fieldOf(e, "reversed_by_entry_id"))}}));
                ++reversed;
            }
            if (idOf(fieldOf(e, "reversed_entry_id")))
                suffixes.append(t(u"reversal_of"_s, {{u"ref"_s, referenceOf(fieldOf(e, "reversed_entry_id"))}}));
            QString label = textOfValue(fieldOf(e, "label"));
            if (!suffixes.isEmpty())
                label += u" \u00b7 "_s + suffixes.join(u" \u00b7 "_s);
            // The number is padded to six digits, so 42 becomes 000042; a longer number is kept
            // whole.
            const QString piece = QString::number(first.number()).rightJustified(6, u'0');
            carried(row(u"head"_s, {first.date(), piece, u""_s, u""_s, label.trimmed(), optText(first.etpName()),
                                    ReportValue{}, ReportValue{}}));
            std::int64_t entryDebit = 0, entryCredit = 0;
            // The running totals are raised before the line's row is written, so the carry values
            // on that row already include it.
            for (const LedgerLine& l : entryLines) {
                runDebit += l.debit();
                runCredit += l.credit();
                entryDebit += l.debit();
                entryCredit += l.credit();
                // A line's row goes straight into the table: the views' texts, no row made first.
                const Json* party = nullptr;
                if (const auto tpId = l.lineThirdPartyId())
                    if (const Json* tp = thirdParty(tpId))
                        party = nonEmptyField(*tp, "name");
                // Cells are positional: these eight calls must follow the column order of the
                // table built below, with two blanks for date and piece. A missing party still
                // needs its null cell, or debit and credit would shift one column to the left.
                rows.startRow(noKind);
                rows.addText(QStringView());
                rows.addText(QStringView());
                rows.addText(l.accountNumber());
                rows.addText(l.accountLabel());
                rows.addText(l.labelText());
                if (party)
                    rows.addText(textOfValue(party));
                else
                    rows.addNull();
                rows.addReal(eur(l.debit()));
                rows.addReal(eur(l.credit()));
                rows.addCarry(6, eur(runDebit));
                rows.addCarry(7, eur(runCredit));
            }
            // An entry that does not balance is still printed and counted in the totals. It gets a
            // different total label, and its journal code and piece are handed to the checks at
            // the end of the report.
            const bool balanced = entryDebit == entryCredit;
            if (!balanced)
                unbalanced.append(journalCode + u' ' + piece);
            carried(row(u"entrytotal"_s,
                        {u""_s, u""_s, u""_s, u""_s,
                         t(balanced ? u"entry_total_balanced"_s : u"entry_total_unbalanced"_s, {{u"piece"_s, piece}}),
                         u""_s, euros(entryDebit), euros(entryCredit)}));
            // A period met for the first time starts with three zeros, so the additions need no
            // set-up.
            auto& sums = central.periods[p];
            sums[0] += 1;
            sums[1] += entryDebit;
            sums[2] += entryCredit;
            periodDebit += entryDebit;
            periodCredit += entryCredit;
            ++bookEntries;
        }
        // Periods are otherwise closed when the next one begins, so the last one has to be closed
        // here.
        if (period)
            closePeriod();
        rows.push_back(
            row(u"total"_s, {u""_s, u""_s, u""_s, u""_s, t(u"total_journal"_s, {{u"journal"_s, journalCode}}), u""_s,
                             euros(runDebit), euros(runCredit)}));
        if (financial) {
            std::int64_t movements = 0;
            // Keeps to the control account's lines within this journal; the counterpart lines
            // would cancel them out.
            for (const auto& e : entries)
                for (const LedgerLine& l : e.second)
                    if (l.accountId() == control)
                        movements += l.debit() - l.credit();
            auto [md, mc] = sides(movements);
            rows.push_back(
                row(u"sub"_s, {u""_s, u""_s, controlNumber, u""_s, t(u"journal_account_movements"_s), u""_s, md, mc}));
            const std::int64_t closing = accountBalance(control, false);
            // What remains is the change in the account that this journal's lines do not explain,
            // such as postings made through another journal. With an opening of 1000, movements of
            // 250 and a closing of 1200, others is -50 and is shown as 50 on the credit side. The
            // rows printed therefore add up to the closing balance.
            const std::int64_t others = closing - openingBalance - movements;
            if (others != 0) {
                auto [od, oc] = sides(others);
                rows.push_back(row(
                    u"muted"_s, {u""_s, u""_s, controlNumber, u""_s, t(u"other_account_movements"_s), u""_s, od, oc}));
            }
            auto [cd, cc] = sides(closing);
            ReportRow r = row(u"total"_s, {end(), u""_s, controlNumber, u""_s, t(u"closing_balance"_s), u""_s, cd, cc});
            r.showZeros = true;
            rows.push_back(std::move(r));
        }
        QString title =
            t(u"journal_heading"_s, {{u"code"_s, journalCode}, {u"label"_s, textOfValue(fieldOf(j, "label"))}});
        if (const auto iban = nonEmptyText(fieldOf(j, "iban")))
            title += u" \u00b7 "_s + *iban;
        report.table({t.col(u"date"_s, u"date"_s, 1.3), t.col(u"piece"_s, u"text"_s, 1.2),
                      t.col(u"account"_s, u"text"_s, 1.3), t.col(u"account_label"_s, u"text"_s, 3.6),
                      t.col(u"label"_s, u"text"_s, 4.8), t.col(u"third_party"_s, u"text"_s, 3),
                      t.col(u"debit"_s, u"amount"_s, 2), t.col(u"credit"_s, u"amount"_s, 2)},
                     std::move(rows), {.title = title, .sheet = journalCode, .pageBreak = true, .carry = 4});
        bookDebit += runDebit;
        bookCredit += runCredit;
    }

    // Built from the sums gathered in the loop above, so it must come after it. If no line was
    // selected, the table still appears with a grand total of 0 entries.
    ReportRows central;
    for (const auto& [journalCode, record] : centralising.items) {
        std::int64_t n = 0, d = 0, c = 0;
        for (const auto& [p, sums] : record.periods.items) {
            central.push_back(plain({journalCode, record.label, p, sums[0], euros(sums[1]), euros(sums[2])}));
            n += sums[0];
            d += sums[1];
            c += sums[2];
        }
        central.push_back(row(u"sub"_s, {journalCode, t(u"total_journal"_s, {{u"journal"_s, journalCode}}), u""_s, n,
                                         euros(d), euros(c)}));
    }
    central.push_back(
        row(u"total"_s, {u""_s, t(u"grand_total"_s), u""_s, bookEntries, euros(bookDebit), euros(bookCredit)}));
    report.table({t.col(u"journal"_s, u"text"_s, 1.2), t.col(u"journal_label"_s, u"text"_s, 4),
                  t.col(u"period"_s, u"text"_s, 3), t.col(u"entries"_s, u"int"_s, 1.4),
                  t.col(u"debit"_s, u"money"_s, 2.2), t.col(u"credit"_s, u"money"_s, 2.2)},
                 std::move(central),
                 {.title = t(u"centralising_journal"_s), .sheet = t(u"centralising_sheet"_s), .pageBreak = true});
    // The overall equality and the list of unbalanced entries are separate checks: one entry 5
    // over in debit and another 5 over in credit cancel out in the book totals, yet both are
    // listed.
    report.checks(bookChecks(codes, bookDebit == bookCredit, unbalanced, reversed, bookEntries), t(u"checks_title"_s));
    return report;
}

// Works in two passes. The first reduces each entry to bases per rate, VAT, deductible VAT, gross
// and a remainder, and finds out which rates occur; the second lays out the rows, which cannot
// start earlier because the columns depend on those rates. The documents keep pointers into
// entries, which must therefore outlive the call.
void LocalReports::vatRegister(Report& report, const QString& code, const LedgerLine& first,
                               const std::vector<std::vector<LedgerLine>>& entries,
                               std::optional<std::int64_t> control) const
{
    using namespace cells;
    const ExportText& t = m_text;
    const bool sales = first.journalType().startsWith(u"sale"_s);
    const VatPrefixes prefixes = vatPrefixes();
    const QStringList& deductiblePrefixes = prefixes.deductible;
    const QStringList allPrefixes = prefixes.due + prefixes.deductible;
    const std::optional<QString> nonDeductible = nonDeductibleVatAccount();
    const auto rateValue = [](const QString& label) { return decimalOfText(label).value_or(0.0); };

    struct Document {
        InsertionMap<std::int64_t> bases;
        QHash<QString, std::int64_t> vat;
        std::int64_t deductible = 0, gross = 0, other = 0;
        const LedgerLine* first = nullptr;
    };
    std::vector<Document> documents;
    QStringList rates;
    bool hasOther = false;
    for (const auto& entryLines : entries) {
        Document doc;
        doc.first = &entryLines.front();
        std::int64_t vatTotal = 0;
        for (const LedgerLine& l : entryLines) {
            const std::int64_t d = l.debit(), c = l.credit();
            // The sign is chosen so that the bases and VAT of an ordinary invoice are positive and
            // those of a credit note negative. For a purchase with 100 and 21 in debit and 121 in
            // credit for the supplier, s is 100, 21 and -121.
            const std::int64_t s = sales ? c - d : d - c;
            const QString number = textOfValue(fieldOf(l.account(), "number"));
            // The order of the tests matters, as a line is counted in the first group it fits. The
            // third-party side has the opposite sign to the bases, so subtracting s turns the
            // supplier's -121 into a gross of 121.
            if (l.accountId() == control || idOf(fieldOf(l.line(), "third_party_id"))) {
                doc.gross -= s;
            } else if (startsWithAny(number, allPrefixes) || (nonDeductible && number == *nonDeductible)) {
                vatTotal += s;
                if (startsWithAny(number, deductiblePrefixes))
                    doc.deductible += d - c;
            } else if (!json::absent(fieldOf(l.line(), "vat_base"))) {
                const Json* vatCodeRecord = vatCode(idOf(fieldOf(l.line(), "vat_code_id")));
                if (vatCodeRecord && !json::absent(fieldOf(*vatCodeRecord, "rate"))) {
                    const QString rate = rateLabel(fieldOf(*vatCodeRecord, "rate"));
                    // The stored base counts by its size only; its sign comes from the side the
                    // line was posted on. A line whose VAT code or rate is not found adds no base,
                    // so its amount ends up in other.
                    const std::int64_t base = std::abs(amountCents(fieldOf(l.line(), "vat_base")));
                    doc.bases[rate] += s < 0 ? -base : base;
                    if (!rates.contains(rate))
                        rates.append(rate);
                }
            }
        }
        // Spread the VAT over the rates of the document, in the order they were met.
        std::vector<QString> weighted;
        std::vector<double> weights;
        for (const auto& [rate, base] : doc.bases.items) {
            const double value = rateValue(rate);
            if (value > 0) {
                weighted.push_back(rate);
                // The weight is the VAT expected from the base, up to a constant factor. Bases of
                // 10000 at 21 and 5000 at 6 weigh 210000 and 30000, so a VAT of 2400 splits into
                // 2100 and 300. The absolute value keeps the weights of credit notes positive.
                weights.push_back(std::fabs(static_cast<double>(base)) * value);
            }
        }
        double weightSum = 0;
        for (const double w : weights)
            weightSum += w;
        if (weightSum > 0) {
            const std::vector<std::int64_t> shares = spreadVat(vatTotal, weights);
            for (std::size_t i = 0; i < weighted.size(); ++i)
                doc.vat[weighted[i]] = shares[i];
        } else {
            // Without a rate above 0 there is no column to receive the VAT, so it is taken out of
            // the subtraction below and stays visible in other.
            vatTotal = 0;
        }
        std::int64_t bases = 0;
        for (const auto& item : doc.bases.items)
            bases += item.second;
        // By this definition bases, VAT and other add up to gross on every row. A single document
        // with a remainder is enough to give the whole register the extra column.
        doc.other = doc.gross - bases - vatTotal;
        hasOther = hasOther || doc.other != 0;
        documents.push_back(std::move(doc));
    }
    // Sorts by numeric value, since as text "21" would come before "6". A label that cannot be
    // read as a number counts as 0: it keeps its base column but gets no VAT column.
    std::stable_sort(rates.begin(), rates.end(),
                     [&](const QString& a, const QString& b) { return rateValue(a) < rateValue(b); });
    QStringList vatRates;
    for (const QString& r : rates)
        if (rateValue(r) > 0)
            vatRates.append(r);

    std::vector<ReportColumn> columns{
        t.col(u"date"_s, u"date"_s, 1.3), t.col(u"piece"_s, u"text"_s, 1.2), t.col(u"reference"_s, u"text"_s, 2),
        t.col(sales ? u"customer"_s : u"supplier"_s, u"text"_s, 3.4), t.col(u"vat_number"_s, u"text"_s, 2.2)};
    for (const QString& r : rates)
        columns.push_back({t(u"columns.base_rate"_s, {{u"rate"_s, r}}), u"amount"_s, 1.8});
    for (const QString& r : vatRates)
        columns.push_back({t(u"columns.vat_rate"_s, {{u"rate"_s, r}}), u"amount"_s, 1.7});
    if (hasOther)
        columns.push_back(t.col(u"other_amounts"_s, u"amount"_s, 1.7));
    columns.push_back(t.col(u"total_incl_vat"_s, u"money"_s, 1.9));
    if (!sales)
        columns.push_back(t.col(u"deductible_vat"_s, u"amount"_s, 1.8));

    // Five descriptive columns precede the amounts. That 5 also fixes the carry indexes below and
    // the five leading cells of the total row, so they must change together.
    const std::size_t valueCount = columns.size() - 5;
    std::vector<std::int64_t> totals(valueCount, 0);
    ReportRows rows;
    for (Document& doc : documents) {
        // The values must be pushed in the order in which the amount columns were added above,
        // under the same conditions. A rate absent from this document gives 0, which keeps the row
        // aligned.
        std::vector<std::int64_t> values;
        for (const QString& r : rates) {
            std::int64_t base = 0;
            for (const auto& item : doc.bases.items)
                if (item.first == r)
                    base = item.second;
            values.push_back(base);
        }
        for (const QString& r : vatRates)
            values.push_back(doc.vat.value(r, 0));
        if (hasOther)
            values.push_back(doc.other);
        values.push_back(doc.gross);
        if (!sales)
            values.push_back(doc.deductible);
        const Json& e = doc.first->entry();
        std::vector<ReportValue> rowCells{
            doc.first->date(), pieceNumber(fieldOf(e, "number") ? *fieldOf(e, "number") : Json()),
            optText(nonEmptyText(fieldOf(e, "reference"))), optText(doc.first->etpName())};
        const Json* party = thirdParty(doc.first->entryThirdPartyId());
        rowCells.push_back(optText(party ? nonEmptyText(fieldOf(*party, "vat_number")) : std::nullopt));
        std::map<int, ReportValue> carry;
        for (std::size_t i = 0; i < values.size(); ++i) {
            totals[i] += values[i];
            rowCells.push_back(euros(values[i]));
            // The totals are updated first, so the carry on a row includes the row itself.
            carry[static_cast<int>(i + 5)] = euros(totals[i]);
        }
        // Both the reversed entry and the one that reverses it are muted. This affects the row's
        // kind alone; their amounts remain in the totals.
        const bool muted = textOfValue(fieldOf(e, "status")) == u"reversed" || idOf(fieldOf(e, "reversed_entry_id"));
        ReportRow r = row(muted ? u"muted"_s : QString(), std::move(rowCells));
        r.carry = std::move(carry);
        rows.push_back(std::move(r));
    }
    std::vector<ReportValue> totalCells{u""_s, u""_s, u""_s, t(u"total_journal"_s, {{u"journal"_s, code}}), u""_s};
    for (const std::int64_t v : totals)
        totalCells.push_back(euros(v));
    rows.push_back(row(u"total"_s, std::move(totalCells)));
    report.table(std::move(columns), std::move(rows),
                 {.title = t(u"register_heading"_s,
                             {{u"code"_s, code}, {u"label"_s, textOfValue(fieldOf(first.journal(), "label"))}}),
                  .sheet = t(u"register_sheet"_s, {{u"code"_s, code}}),
                  .note = t(u"register_note"_s),
                  .pageBreak = true,
                  .carry = 3});
}

} // namespace kv
