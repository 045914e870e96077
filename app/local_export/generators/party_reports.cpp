// The balances and aged balances of customers and suppliers, the third parties and the chart
// of accounts.
#include "local_export/generators/local_reports.h"
#include "local_export/generators/report_cells.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// Spaces and middle dots at both ends go: a party without code heads its group by its name.
QString trimDots(const QString& text)
{
    // A group heading is built as code, separator, name. With an empty code " · Dupont" becomes
    // "Dupont", and with an empty name "C01 · " becomes "C01"; a dot between two filled parts
    // stays.
    const auto strip = [](QChar c) { return c == u' ' || c == QChar(0x00b7); };
    qsizetype first = 0, last = text.size();
    while (first < last && strip(text[first]))
        ++first;
    // The `last > first` bound matters for a text made only of spaces and dots: the first loop has
    // already moved `first` up to `last`, so nothing is read before the start and the result is
    // empty.
    while (last > first && strip(text[last - 1]))
        --last;
    return text.mid(first, last - first);
}

} // namespace

// Raises LocalDataMissing when the balances are not cached, or when they were cached for a date
// later than the end of the report. The pointers returned point into the dataset.
std::vector<const Json*> LocalReports::tpBalance(const QString& kind) const
{
    const std::string name = "tp_balance_" + kind.toStdString();
    if (!m_data.entry(name))
        throw LocalDataMissing(u"third-party-balance/"_s + kind);
    // A cached balance cannot be wound back: with a source date of 2024-12-31, an end of
    // 2024-06-30 raises, while the same day or a later one passes. Without a source date the check
    // is skipped.
    if (const auto stored = m_data.sourceAt(u"tp_balance_"_s + kind))
        if (compareText(end(), ExportFormats::isoDate(*stored)) < 0)
            throw LocalDataMissing(u"third-party-balance/"_s + kind + u":to"_s);
    return m_data.records(name);
}

// Two tables from two sources: the summary repeats the cached balances, while the open items are
// rebuilt from the ledger lines. Neither is derived from the other, so a change to the filter
// below does not move the summary's figures.
Report LocalReports::balance(const QString& kind) const
{
    using namespace cells;
    const ExportText& t = m_text;
    const QString code = kind == u"customer" ? u"customer-balance"_s : u"supplier-balance"_s;
    const std::vector<const Json*> balances = tpBalance(kind);
    Report report = titled(code);
    report.subtitle = t(u"as_of"_s, {{u"date"_s, m_formats.date(end())}});
    ReportRows summary;
    std::int64_t debit = 0, credit = 0, outstanding = 0, openItems = 0;
    for (const Json* r : balances) {
        const std::int64_t items = idOf(fieldOf(*r, "open_items")).value_or(0);
        summary.push_back(
            plain({stored(fieldOf(*r, "code")), stored(fieldOf(*r, "name")), decimalOrZero(fieldOf(*r, "debit")),
                   decimalOrZero(fieldOf(*r, "credit")), decimalOrZero(fieldOf(*r, "outstanding")), items}));
        // The totals are summed in whole cents, apart from the cells, so no floating-point error
        // builds up over many parties; an unreadable amount adds 0.
        debit += amountCents(fieldOf(*r, "debit"));
        credit += amountCents(fieldOf(*r, "credit"));
        outstanding += amountCents(fieldOf(*r, "outstanding"));
        openItems += items;
    }
    summary.push_back(
        row(u"total"_s, {u""_s, t(u"grand_total"_s), euros(debit), euros(credit), euros(outstanding), openItems}));
    report.table({t.col(u"code"_s, u"text"_s, 1.4), t.col(u"name"_s, u"text"_s, 5.6), t.col(u"debit"_s, u"money"_s, 2),
                  t.col(u"credit"_s, u"money"_s, 2), t.col(u"outstanding"_s, u"money"_s, 2.2),
                  t.col(u"open_items"_s, u"int"_s, 1.3)},
                 std::move(summary),
                 {.title = t(u"balance_summary"_s), .sheet = t(u"balance_summary"_s), .note = t(u"open_items_note"_s)});

    cells::Keyed<LedgerLine> open(4);
    // Keeps a line only if its party is indexed and of the wanted kind. The loop that writes the
    // rows relies on this: it dereferences the line's party id and its party without checking them
    // again.
    const auto keep = [&](const LedgerLine& l) {
        const auto tpId = idOf(fieldOf(l.line(), "third_party_id"));
        if (!tpId)
            return;
        const Json* party = thirdParty(tpId);
        if (!party || textOfValue(fieldOf(*party, "type")) != kind)
            return;
        // There is no lower date bound, so an item still open from before the start of the report
        // is kept. A line without a date has the empty text, which sorts before any date, and is
        // kept too.
        if (nonEmptyText(fieldOf(l.line(), "reconciliation_code")) || compareText(l.date(), end()) > 0)
            return;
        // The name puts the parties in text order, and the id right after it keeps two parties of
        // the same name apart. Without it the lines of two "Martin" with ids 7 and 12 would mix by
        // date, and a new group would open at each switch.
        open.add(l, {textOfValue(fieldOf(*party, "name")), *tpId, l.date(), l.entryId()});
    };
    for (const LedgerLine& l : allLines())
        keep(l);
    // An item left open in another cached fiscal year still counts, so those lines pass the same
    // filter; the sort then merges both sets within each party.
    for (const LedgerLine& l : otherYearLines())
        keep(l);
    ReportRows rows;
    std::optional<std::int64_t> current;
    QString currentName;
    std::int64_t running = 0;
    // Writes the subtotal of the party just finished, then resets the running balance. It reads
    // `currentName`, so it must run before the next party's name is stored. On the first call
    // `current` is empty and no row is written.
    const auto close = [&] {
        if (current)
            rows.push_back(row(u"sub"_s, {u""_s, u""_s, u""_s, t(u"total_third_party"_s, {{u"name"_s, currentName}}),
                                          u""_s, ReportValue{}, ReportValue{}, euros(running)}));
        running = 0;
    };
    for (const LedgerLine& l : open.sorted()) {
        const std::int64_t tpId = *idOf(fieldOf(l.line(), "third_party_id"));
        // An empty optional differs from any id, so the first line opens a group as well.
        if (current != tpId) {
            close();
            current = tpId;
            const Json* party = thirdParty(tpId);
            currentName = textOfValue(fieldOf(*party, "name"));
            rows.push_back(
                row(u"group"_s, {trimDots(textOfValue(fieldOf(*party, "code")) + u" \u00b7 "_s + currentName)}));
        }
        // The sign makes the amount owed positive for both kinds. For a customer, a debit of
        // 121.00 then a credit of 50.00 runs 12100, then 7100 cents; for a supplier, a credit of
        // 121.00 gives 12100.
        running += kind == u"customer" ? l.debit() - l.credit() : l.credit() - l.debit();
        // First the entry's reference, then the line's own label, then the entry's label, which
        // may be empty.
        const QString reference =
            nonEmptyText(fieldOf(l.entry(), "reference"))
                .value_or(nonEmptyText(fieldOf(l.line(), "label")).value_or(textOfValue(fieldOf(l.entry(), "label"))));
        // Entry number 42 shows as "000042"; a number longer than six digits is not cut.
        rows.push_back(plain({l.date(), l.journalCode(), QString::number(l.number()).rightJustified(6, u'0'), reference,
                              optText(dayOrNothing(fieldOf(l.entry(), "due_date"))), euros(l.debit()),
                              euros(l.credit()), euros(running)}));
    }
    // The loop closes a party only when the next one begins, so the last subtotal is written here,
    // before the rows are moved into the table.
    close();
    report.table({t.col(u"date"_s, u"date"_s, 1.3), t.col(u"journal_short"_s, u"text"_s, 0.9),
                  t.col(u"piece"_s, u"text"_s, 1.2), t.col(u"reference"_s, u"text"_s, 4.6),
                  t.col(u"due_date"_s, u"date"_s, 1.4), t.col(u"debit"_s, u"amount"_s, 1.9),
                  t.col(u"credit"_s, u"amount"_s, 1.9), t.col(u"balance"_s, u"money"_s, 2)},
                 std::move(rows), {.title = t(u"open_items"_s), .sheet = t(u"open_items"_s), .pageBreak = true});
    return report;
}

// Shows the cached ageing as it stands: no bucket is recomputed from the ledger. `record` is held
// for the whole method because the pointers taken below point into it.
Report LocalReports::aged(const QString& kind) const
{
    using namespace cells;
    const QString code = kind == u"customer" ? u"aged-customers"_s : u"aged-suppliers"_s;
    const std::string name = "aged_" + kind.toStdString();
    const std::optional<Json> record = m_data.map(name);
    if (!record)
        throw LocalDataMissing(u"aged-balance/"_s + kind);
    if (const auto stored = m_data.sourceAt(u"aged_"_s + kind))
        if (compareText(end(), ExportFormats::isoDate(*stored)) < 0)
            throw LocalDataMissing(u"aged-balance/"_s + kind + u":to"_s);
    const ExportText& t = m_text;
    Report report = titled(code, u"L"_s);
    // The subtitle carries the date of the cached ageing, not `end()`, since the buckets were
    // computed for that date and the report may end later.
    const Json* asOf = fieldOf(*record, "to");
    report.subtitle = t(u"as_of"_s, {{u"date"_s, m_formats.date(asOf ? *asOf : Json())}});
    // The order must match the six amount columns declared at the end, for the rows as well as for
    // the total: cells are placed by position.
    static constexpr std::string_view kBuckets[] = {"current", "d30", "d60", "d90", "d90plus", "total"};
    ReportRows rows;
    if (const Json* list = fieldOf(*record, "rows"); list && list->is_array()) {
        for (const Json& r : *list) {
            // An element that is not an object is skipped; otherwise it would add a party row
            // without code or name.
            if (!r.is_object())
                continue;
            std::vector<ReportValue> c{stored(fieldOf(r, "code")), stored(fieldOf(r, "name"))};
            for (const std::string_view bucket : kBuckets)
                c.push_back(decimalOrZero(fieldOf(r, bucket)));
            rows.push_back(plain(std::move(c)));
        }
    }
    // The totals are those of the cached record, not a sum of the rows above. When they are
    // missing, each bucket is read as an absent value and the row is still written.
    std::vector<ReportValue> total{u""_s, t(u"grand_total"_s)};
    const Json* totals = fieldOf(*record, "totals");
    for (const std::string_view bucket : kBuckets)
        total.push_back(decimalOrZero(totals && totals->is_object() ? fieldOf(*totals, bucket) : nullptr));
    rows.push_back(row(u"total"_s, std::move(total)));
    report.table({t.col(u"code"_s, u"text"_s, 1.5), t.col(u"name"_s, u"text"_s, 5),
                  t.col(u"aged_current"_s, u"amount"_s, 2), t.col(u"aged_30"_s, u"amount"_s, 2),
                  t.col(u"aged_60"_s, u"amount"_s, 2), t.col(u"aged_90"_s, u"amount"_s, 2),
                  t.col(u"aged_90_plus"_s, u"amount"_s, 2), t.col(u"total"_s, u"money"_s, 2.2)},
                 std::move(rows), {.sheet = report.title, .note = t(u"aged_note"_s)});
    return report;
}

Report LocalReports::sheets() const
{
    using namespace cells;
    if (!m_data.entry("third_parties") || !m_data.sourceAt(u"third_parties"_s))
        throw LocalDataMissing(u"third-parties"_s);
    const ExportText& t = m_text;
    Report report = titled(u"third-parties"_s, u"L"_s);
    const std::vector<const Json*> parties = m_data.records("third_parties");
    for (const QString& kind : {u"customer"_s, u"supplier"_s}) {
        // On a repeated party id the later balance replaces the earlier one. Records without a
        // readable id share a single slot, where again the last one wins.
        QHash<std::int64_t, const Json*> balances;
        std::optional<const Json*> noId;
        for (const Json* r : m_data.records("tp_balance_" + kind.toStdString())) {
            if (const auto id = idOf(fieldOf(*r, "third_party_id")))
                balances.insert(*id, r);
            else
                noId = r;
        }
        std::vector<const Json*> ofKind;
        for (const Json* p : parties)
            if (textOfValue(fieldOf(*p, "type")) == kind)
                ofKind.push_back(p);
        // Names compare by UTF-16 code units, so "Zoe" comes before "adam" and "Émile" after both.
        // The stable sort leaves parties of the same name in cached order.
        std::stable_sort(ofKind.begin(), ofKind.end(), [](const Json* a, const Json* b) {
            return compareText(textOfValue(fieldOf(*a, "name")), textOfValue(fieldOf(*b, "name"))) < 0;
        });
        ReportRows rows;
        std::int64_t total = 0;
        for (const Json* p : ofKind) {
            const auto id = idOf(fieldOf(*p, "id"));
            // A party without a readable id takes the balance kept under no id. One without any
            // balance is still listed, with 0 outstanding, and counts in the total row.
            const Json* b = id ? balances.value(*id, nullptr) : noId.value_or(nullptr);
            const std::int64_t outstanding = b ? amountCents(fieldOf(*b, "outstanding")) : 0;
            total += outstanding;
            QString street = textOfValue(fieldOf(*p, "address"));
            // The pair goes first: replacing the lone line feed before it would leave a carriage
            // return in the cell.
            street.replace(u"\r\n"_s, u" "_s).replace(u'\n', u' ');
            const QString town =
                QString(textOfValue(fieldOf(*p, "postal_code")) + u' ' + textOfValue(fieldOf(*p, "city"))).trimmed();
            QStringList parts;
            for (const QString& part : {street, town, textOfValue(fieldOf(*p, "country"))})
                if (!part.isEmpty())
                    parts.append(part);
            // Both numbers share one column: the enterprise number shows only when the VAT number
            // is empty.
            const auto vat = nonEmptyText(fieldOf(*p, "vat_number"));
            rows.push_back(plain({stored(fieldOf(*p, "code")), stored(fieldOf(*p, "name")),
                                  optText(vat ? vat : nonEmptyText(fieldOf(*p, "enterprise_number"))),
                                  parts.join(u' ').trimmed(), stored(fieldOf(*p, "iban")), stored(fieldOf(*p, "email")),
                                  stored(fieldOf(*p, "payment_terms_days")), euros(outstanding)}));
        }
        rows.push_back(row(u"total"_s, {u""_s, t(u"total_count"_s, {{u"count"_s, std::int64_t(ofKind.size())}}), u""_s,
                                        u""_s, u""_s, u""_s, ReportValue{}, euros(total)}));
        const QString title = t(kind == u"customer" ? u"customers"_s : u"suppliers"_s);
        report.table({t.col(u"code"_s, u"text"_s, 1.4), t.col(u"name"_s, u"text"_s, 4.2),
                      t.col(u"vat_number"_s, u"text"_s, 2.2), t.col(u"address"_s, u"text"_s, 5.2),
                      t.col(u"iban"_s, u"text"_s, 3), t.col(u"email"_s, u"text"_s, 3.4),
                      t.col(u"payment_terms"_s, u"int"_s, 1.1), t.col(u"outstanding"_s, u"money"_s, 2)},
                     std::move(rows), {.title = title, .sheet = title, .pageBreak = kind == u"supplier"});
    }
    return report;
}

Report LocalReports::accountsReport() const
{
    using namespace cells;
    const std::vector<const Json*> accounts = sortedAccounts();
    const ExportText& t = m_text;
    Report report = titled(u"accounts"_s);
    ReportRows rows;
    // Empty until the first account, so that even an account without a number, whose class is the
    // empty text, gets its heading. A heading is written at each change of class, which gives one
    // per class only while the accounts arrive in number order.
    std::optional<QString> previousClass;
    for (const Json* a : accounts) {
        const QString number = textOfValue(fieldOf(*a, "number"));
        const QString cls = number.left(1);
        if (!previousClass || *previousClass != cls)
            rows.push_back(row(u"group"_s, {t(u"class_heading"_s, {{u"class"_s, cls}})}));
        previousClass = cls;
        const Json* postableFlag = fieldOf(*a, "is_postable");
        // A missing flag means postable, whereas a missing "is_reconcilable" below means no.
        const bool postable = json::absent(postableFlag) || flagOf(postableFlag);
        const bool reconcilable = flagOf(fieldOf(*a, "is_reconcilable"));
        const QString type = textOfValue(fieldOf(*a, "type"));
        // The code embedded in the account wins; the index is consulted by id only when it is
        // absent or empty.
        std::optional<QString> vatCodeText;
        if (const Json* embedded = fieldOf(*a, "default_vat_code"); embedded && embedded->is_object())
            vatCodeText = nonEmptyText(fieldOf(*embedded, "code"));
        // The id is tested as well as the record found, because an index may hold a record under
        // no id, and an account without a default VAT code must not pick that one up.
        if (!vatCodeText)
            if (const Json* v = vatCode(idOf(fieldOf(*a, "default_vat_code_id")));
                v && idOf(fieldOf(*a, "default_vat_code_id")))
                vatCodeText = nonEmptyText(fieldOf(*v, "code"));
        // Accounts that cannot be posted to take the "sub" style. A type without a text in the
        // report's language shows its key, prefix included.
        rows.push_back(row(postable ? QString() : u"sub"_s,
                           {number, textOfValue(fieldOf(*a, "label")),
                            t.maybe(u"account_type."_s + type).value_or(u"exports.account_type."_s + type),
                            t(postable ? u"yes"_s : u"no"_s), t(reconcilable ? u"yes"_s : u"no"_s),
                            textOfValue(fieldOf(*a, "purchase_grid")), optText(vatCodeText)}));
    }
    report.table({t.col(u"account"_s, u"text"_s, 1.4), t.col(u"label"_s, u"text"_s, 6.5),
                  t.col(u"type"_s, u"text"_s, 1.8), t.col(u"postable"_s, u"text"_s, 1.2),
                  t.col(u"reconcilable"_s, u"text"_s, 1.2), t.col(u"purchase_grid"_s, u"text"_s, 1.1),
                  t.col(u"vat_code"_s, u"text"_s, 1.2)},
                 std::move(rows), {.sheet = report.title});
    return report;
}

} // namespace kv
