// The flat CSV files the service writes for the CSV format: one header row of French column
// names, then one row per item, without titles or totals of the report layout. Headers, value
// forms and orders are those of the service's own files.
#include <algorithm>
#include <map>

#include "local_export/generators/local_reports.h"
#include "local_export/generators/report_cells.h"
#include "local_export/writers/csv_writer.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

using CsvRow = std::vector<ReportValue>;

// A missing amount gives a blank cell, not a zero, so a reader of the file can tell "not stored"
// from "stored as 0". Callers may pass a null pointer, as the `total` lambda of the financial
// statements does.
QString amountOf(const Json* value) { return json::absent(value) ? QString() : CsvWriter::num2(*value); }
// For sums held in whole cents: 12345 is turned into 123.45 and then written with the same
// two-decimal form as stored amounts. A sum of zero is still written, unlike an absent value in
// `amountOf`.
QString amountOfCents(std::int64_t cents) { return CsvWriter::num2(ReportValue{eur(cents)}); }
QString yesNo(bool yes) { return yes ? u"oui"_s : u"non"_s; }
QString csvDay(const Json* value) { return cells::day(value); }
QString nonEmptyOrBlank(const Json* value) { return nonEmptyText(value).value_or(QString()); }

} // namespace

// Maps a report code to its generator. An unknown code gives nullopt, while a known code whose
// data is lacking makes some generators throw `LocalDataMissing`, so the caller can tell the two
// cases apart.
std::optional<QByteArray> LocalReports::legacyCsv(const QString& code) const
{
    // The type filters handed to `journalLinesCsv` by address. Credit notes have a journal type of
    // their own, so they must be listed beside the purchases and the sales or they would drop out
    // of those files.
    static const QStringList purchases{u"purchase"_s, u"purchase_credit_note"_s};
    static const QStringList sales{u"sale"_s, u"sale_credit_note"_s};
    static const QStringList financial{u"financial"_s};
    static const QStringList miscellaneous{u"miscellaneous"_s};
    // A null filter takes the lines of every journal type.
    if (code == u"journals")
        return journalLinesCsv(nullptr, false);
    if (code == u"purchases")
        return journalLinesCsv(&purchases, false);
    if (code == u"sales")
        return journalLinesCsv(&sales, false);
    if (code == u"financial")
        return journalLinesCsv(&financial, false);
    if (code == u"miscellaneous")
        return journalLinesCsv(&miscellaneous, false);
    // Same rows and columns as "journals"; what changes is the order, by account instead of by
    // journal.
    if (code == u"general-ledger")
        return journalLinesCsv(nullptr, true);
    if (code == u"trial-balance")
        return trialBalanceCsv();
    if (code == u"balance-by-period")
        return balanceByPeriodCsv();
    if (code == u"financial-statements")
        return financialStatementsCsv();
    if (code == u"third-parties")
        return thirdPartiesCsv();
    if (code == u"accounts")
        return accountsCsv();
    if (code == u"customer-listing")
        return customerListingCsv();
    if (code == u"vat-summary")
        return vatSummaryCsv();
    if (code == u"documents")
        return documentsCsv();
    return std::nullopt;
}

// One row per ledger line between `m_from` and `m_to`. `types` narrows the journal types, null
// meaning no filter; `byAccount` picks the sort order and leaves the columns alone.
QByteArray LocalReports::journalLinesCsv(const QStringList* types, bool byAccount) const
{
    requireEntries();
    // The number given here is the count of sort keys and has to agree with the lists passed to
    // `add` below: four by account, three by journal. A key added to one of those lists must be
    // counted here too.
    cells::Keyed<LedgerLine> keyed(byAccount ? 4 : 3);
    for (const LedgerLine& l : lines(m_from, m_to)) {
        if (types && !types->contains(l.journalType()))
            continue;
        // Position comes last in both orders, so the lines of one entry keep their own sequence
        // when they tie on the keys before it.
        if (byAccount)
            keyed.add(l, {l.accountNumber(), l.date(), l.entryId(), l.position()});
        else
            keyed.add(l, {l.journalCode(), l.number(), l.position()});
    }
    const std::vector<LedgerLine> selected = keyed.sorted();
    const QString fy = fyCode().value_or(QString());
    const Json* users = m_data.entry("users");
    std::vector<CsvRow> rows;
    rows.reserve(selected.size());
    for (const LedgerLine& l : selected) {
        const Json& e = l.entry();
        const Json& line = l.line();
        // Taken from the line's own third party id. Where the line has none, or the id is not
        // found, the three party columns stay blank; the party of the entry is not used instead.
        const Json* party = nullptr;
        const auto partyId = idOf(fieldOf(line, "third_party_id"));
        if (partyId)
            party = thirdParty(partyId);
        const Json* vat = nullptr;
        if (const auto vatId = idOf(fieldOf(line, "vat_code_id")))
            vat = vatCode(vatId);
        // `users` is an object keyed by user id, and JSON keys are text, so the id in `created_by`
        // is turned into text before the lookup. An unknown user, or no user map at all, leaves
        // the author blank without failing the export.
        QString author;
        if (users && users->is_object() && !json::absent(fieldOf(e, "created_by")))
            author = nonEmptyOrBlank(fieldOf(*users, json::toUtf8(textOfValue(fieldOf(e, "created_by")))));
        // The cells are matched to the headers below by position alone, 22 of each, so a column
        // has to be added or moved in both lists. Piece 42 is written 000042; a number longer than
        // six digits is kept whole.
        rows.push_back({l.journalCode(),
                        fy,
                        QString::number(l.number()).rightJustified(6, u'0'),
                        l.date(),
                        csvDay(fieldOf(e, "due_date")),
                        l.accountNumber(),
                        l.accountLabel(),
                        party ? nonEmptyOrBlank(fieldOf(*party, "code")) : QString(),
                        party ? nonEmptyOrBlank(fieldOf(*party, "name")) : QString(),
                        party ? nonEmptyOrBlank(fieldOf(*party, "vat_number")) : QString(),
                        l.labelText().toString(),
                        nonEmptyOrBlank(fieldOf(e, "reference")),
                        nonEmptyOrBlank(fieldOf(e, "structured_communication")),
                        vat ? nonEmptyOrBlank(fieldOf(*vat, "code")) : QString(),
                        amountOf(fieldOf(line, "vat_base")),
                        amountOf(fieldOf(line, "debit")),
                        amountOf(fieldOf(line, "credit")),
                        nonEmptyOrBlank(fieldOf(line, "reconciliation_code")),
                        cells::stored(fieldOf(e, "status")),
                        nonEmptyOrBlank(fieldOf(e, "origin")),
                        author,
                        cells::optText(dbDateTime(fieldOf(e, "posted_at")))});
    }
    return CsvWriter::table(QStringList{u"Journal"_s,       u"Exercice"_s,     u"N° pièce"_s,       u"Date"_s,
                                        u"Échéance"_s,      u"Compte"_s,       u"Libellé compte"_s, u"Code tiers"_s,
                                        u"Tiers"_s,         u"N° TVA tiers"_s, u"Libellé"_s,        u"Référence"_s,
                                        u"Communication"_s, u"Code TVA"_s,     u"Base TVA"_s,       u"Débit"_s,
                                        u"Crédit"_s,        u"Lettrage"_s,     u"Statut"_s,         u"Origine"_s,
                                        u"Auteur"_s,        u"Validée le"_s},
                            rows);
}

// Adds up debits and credits per account from `start()` to `end()`, then appends a totals row and
// a result row. Sums stay in integer cents until they are written, so no rounding error builds up.
QByteArray LocalReports::trialBalanceCsv() const
{
    requireEntries();
    struct Sums {
        QString number, label, type;
        std::int64_t debit = 0, credit = 0;
    };
    // Grouped by account id, not by number: two accounts that share a number keep separate rows,
    // and the stable sort below leaves them in the order they had.
    cells::ByAccount<Sums> byAccount;
    for (const LedgerLine& l : lines(start(), end())) {
        Sums& sums = byAccount.at(l.accountId(), [&] {
            return Sums{l.accountNumber(), l.accountLabel(), textOfValue(fieldOf(l.account(), "type"))};
        });
        sums.debit += l.debit();
        sums.credit += l.credit();
    }
    std::vector<Sums>& accounts = byAccount.items;
    std::stable_sort(accounts.begin(), accounts.end(),
                     [](const Sums& a, const Sums& b) { return compareText(a.number, b.number) < 0; });
    std::vector<CsvRow> rows;
    std::int64_t debit = 0, credit = 0, result = 0;
    for (const Sums& a : accounts) {
        // The net balance goes to one side and the other shows zero. With 1000 cents of debit and
        // 300 of credit, the debit balance is 7.00 and the credit balance 0; equal sums give zero
        // on both sides.
        rows.push_back({a.number, a.label, a.type, amountOfCents(a.debit), amountOfCents(a.credit),
                        amountOfCents(std::max<std::int64_t>(a.debit - a.credit, 0)),
                        amountOfCents(std::max<std::int64_t>(a.credit - a.debit, 0))});
        debit += a.debit;
        credit += a.credit;
        // Credit minus debit over income and expense accounts gives profit as a positive figure:
        // 5000 cents of income credited and 3000 of expense debited make 2000. A loss comes out
        // negative. Other account types do not touch it.
        if (a.type == u"income" || a.type == u"expense")
            result += a.credit - a.debit;
    }
    // The two balance cells are left blank on purpose-built rows like this one, but they must be
    // present: a row has seven cells, as the header has.
    rows.push_back({u""_s, u"TOTAUX"_s, u""_s, amountOfCents(debit), amountOfCents(credit), u""_s, u""_s});
    rows.push_back({u""_s, u"RÉSULTAT (produits - charges)"_s, u""_s, u""_s, u""_s, amountOfCents(result), u""_s});
    return CsvWriter::table(QStringList{u"Compte"_s, u"Libellé"_s, u"Type"_s, u"Débit"_s, u"Crédit"_s,
                                        u"Solde débiteur"_s, u"Solde créditeur"_s},
                            rows);
}

// The width of this table depends on the data: three fixed columns, one per period, then the
// total.
QByteArray LocalReports::balanceByPeriodCsv() const
{
    requireEntries();
    // One sorted list serves both the headers and `balanceByPeriodData`, which keeps each amount
    // under the label of its period. Sorting or filtering it between the two uses would shift the
    // columns.
    const std::vector<const Json*> periods = sortedPeriods();
    QStringList header{u"Compte"_s, u"Libellé"_s, u"Type"_s};
    for (const Json* p : periods)
        header.append(textOfValue(fieldOf(*p, "label")));
    header.append(u"Total"_s);
    std::vector<CsvRow> rows;
    for (const PeriodSums& a : balanceByPeriodData(periods)) {
        CsvRow r{a.number, a.label, a.type};
        for (const std::int64_t v : a.periods)
            r.push_back(amountOfCents(v));
        r.push_back(amountOfCents(a.total));
        rows.push_back(std::move(r));
    }
    return CsvWriter::table(header, rows);
}

// Copies the stored statements into two blocks, balance sheet then income statement, under one
// header. Nothing is recomputed from the ledger lines.
QByteArray LocalReports::financialStatementsCsv() const
{
    const std::optional<Json> statements = m_data.map("financial_statements");
    if (!statements || !m_fiscalYear)
        throw LocalDataMissing(u"financial-statements"_s);
    // The stored statements cannot be cut at another date, so an end date other than the last day
    // of the fiscal year is refused. No end date at all is accepted.
    if (m_to && *m_to != m_fyEnd)
        throw LocalDataMissing(u"financial-statements:to"_s);
    std::vector<CsvRow> rows;
    rows.push_back({u"BILAN"_s, u""_s, u""_s, u""_s});
    // The assets and the liabilities, as the report lays them out: a row of another side (a memo
    // line) is neither, and its amount would stand in the file alone.
    if (const Json* sheet = fieldOf(*statements, "balance_sheet"); sheet && sheet->is_array())
        for (const Json& r : *sheet) {
            // An element that is not an object gets an empty side and so falls out with the rows
            // of other sides.
            const QString side = r.is_object() ? textOfValue(fieldOf(r, "side")) : QString();
            if (side == u"asset" || side == u"liability")
                rows.push_back({cells::stored(fieldOf(r, "code")), cells::stored(fieldOf(r, "label")),
                                side == u"asset" ? u"Actif"_s : u"Passif"_s, amountOf(fieldOf(r, "amount"))});
        }
    const Json* totals = fieldOf(*statements, "totals");
    // Totals are read as stored, not added up from the rows above. If the totals object or one of
    // its keys is missing, the total row is still written, with a blank amount.
    const auto total = [&](std::string_view key) {
        return amountOf(totals && totals->is_object() ? fieldOf(*totals, key) : nullptr);
    };
    rows.push_back({u""_s, u"TOTAL ACTIF"_s, u""_s, total("assets")});
    rows.push_back({u""_s, u"TOTAL PASSIF"_s, u""_s, total("liabilities")});
    // A blank row between the two blocks, with four empty cells so that it has the width of the
    // others.
    rows.push_back({u""_s, u""_s, u""_s, u""_s});
    rows.push_back({u"COMPTE DE RÉSULTATS"_s, u""_s, u""_s, u""_s});
    if (const Json* income = fieldOf(*statements, "income_statement"); income && income->is_array())
        for (const Json& r : *income)
            if (r.is_object())
                rows.push_back(
                    {cells::stored(fieldOf(r, "code")),
                     (flagOf(fieldOf(r, "detail")) ? u"   "_s : QString()) + textOfValue(fieldOf(r, "label")),
                     cells::stored(fieldOf(r, "side")), amountOf(fieldOf(r, "amount"))});
    return CsvWriter::table(QStringList{u"Rubrique"_s, u"Libellé"_s, u"Côté"_s, u"Montant"_s}, rows);
}

// Joins the third parties with their customer or supplier balances, by id, and lists them by type
// and then by name.
QByteArray LocalReports::thirdPartiesCsv() const
{
    // Without this check a source that was never cached would look like an empty list, and the
    // file would hold nothing but its headers.
    if (!m_data.sourceAt(u"third_parties"_s))
        throw LocalDataMissing(u"third-parties"_s);
    // Maps a third party id to its balance record. Records without a usable id are skipped, and if
    // an id occurs twice the later record replaces the earlier. The map holds pointers into
    // `m_data`, not copies.
    const auto indexOf = [&](std::string_view name) {
        QHash<std::int64_t, const Json*> out;
        for (const Json* r : m_data.records(name))
            if (const auto id = idOf(fieldOf(*r, "third_party_id")))
                out.insert(*id, r);
        return out;
    };
    const QHash<std::int64_t, const Json*> customers = indexOf("tp_balance_customer");
    const QHash<std::int64_t, const Json*> suppliers = indexOf("tp_balance_supplier");
    cells::Keyed<const Json*> parties(2);
    for (const Json* p : m_data.records("third_parties"))
        parties.add(p, {textOfValue(fieldOf(*p, "type")), textOfValue(fieldOf(*p, "name"))});
    std::vector<CsvRow> rows;
    for (const Json* p : parties.sorted()) {
        // Any type other than "customer" is shown as a supplier and looked up among the supplier
        // balances. The two maps stay apart so that an id found in both cannot bring in the
        // balance of the wrong side.
        const bool customer = textOfValue(fieldOf(*p, "type")) == u"customer";
        const auto id = idOf(fieldOf(*p, "id"));
        const Json* b = id ? (customer ? customers : suppliers).value(*id, nullptr) : nullptr;
        // Line breaks would spread one party over several lines of the file. CR and LF are
        // replaced one by one, so a CRLF pair becomes two spaces.
        QString address = textOfValue(fieldOf(*p, "address"));
        address.replace(u'\r', u' ').replace(u'\n', u' ');
        const Json* outstanding = b ? fieldOf(*b, "outstanding") : nullptr;
        // Here a missing balance is written as zero, not left blank as `amountOf` would do: a
        // party without a balance record has nothing outstanding and 0 open items.
        rows.push_back({customer ? u"Client"_s : u"Fournisseur"_s, cells::stored(fieldOf(*p, "code")),
                        cells::stored(fieldOf(*p, "name")), cells::stored(fieldOf(*p, "vat_number")),
                        cells::stored(fieldOf(*p, "country")), address, cells::stored(fieldOf(*p, "iban")),
                        cells::stored(fieldOf(*p, "email")),
                        json::absent(outstanding) ? u"0,00"_s : amountOf(outstanding),
                        QString::number(b ? idOf(fieldOf(*b, "open_items")).value_or(0) : 0)});
    }
    return CsvWriter::table(QStringList{u"Type"_s, u"Code"_s, u"Nom"_s, u"N° TVA"_s, u"Pays"_s, u"Adresse"_s, u"IBAN"_s,
                                        u"E-mail"_s, u"Encours"_s, u"Postes ouverts"_s},
                            rows);
}

QByteArray LocalReports::accountsCsv() const
{
    std::vector<CsvRow> rows;
    for (const Json* a : sortedAccounts()) {
        // An account that does not say whether it is postable counts as postable, hence the test
        // for absence before the flag is read.
        const Json* postable = fieldOf(*a, "is_postable");
        // The code embedded in the account is preferred. The lookup by id serves when there is no
        // embedded object or its code is empty; if that fails too, the cell stays blank.
        QString vatCodeText;
        if (const Json* embedded = fieldOf(*a, "default_vat_code"); embedded && embedded->is_object())
            vatCodeText = nonEmptyOrBlank(fieldOf(*embedded, "code"));
        if (vatCodeText.isEmpty())
            if (const auto id = idOf(fieldOf(*a, "default_vat_code_id")))
                if (const Json* v = vatCode(id))
                    vatCodeText = nonEmptyOrBlank(fieldOf(*v, "code"));
        rows.push_back({cells::stored(fieldOf(*a, "number")), cells::stored(fieldOf(*a, "label")),
                        cells::stored(fieldOf(*a, "type")), yesNo(json::absent(postable) || flagOf(postable)),
                        yesNo(flagOf(fieldOf(*a, "is_reconcilable"))), cells::stored(fieldOf(*a, "purchase_grid")),
                        vatCodeText});
    }
    return CsvWriter::table(QStringList{u"Compte"_s, u"Libellé"_s, u"Type"_s, u"Imputable"_s, u"Lettrable"_s,
                                        u"Grille achat"_s, u"Code TVA par défaut"_s},
                            rows);
}

// Turnover and VAT per customer with a Belgian VAT number. Lines are first gathered by entry,
// since the sign of the turnover is decided for a whole entry, and the entries are then added up
// by VAT number. It reads `allLines()`, so `m_from` and `m_to` do not narrow it.
QByteArray LocalReports::customerListingCsv() const
{
    requireEntries();
    // Entries are kept in the order they are first met, and `position` gives the index of an entry
    // by its id. An entry is created with its first line, so `front()` below is valid.
    std::vector<std::pair<std::int64_t, std::vector<LedgerLine>>> entries;
    QHash<std::int64_t, std::size_t> position;
    // A reversed entry and its reversal both count, as in the service's listing: together they
    // come to nothing, where the reversal alone would take back a sale the listing never had.
    for (const LedgerLine& l : allLines()) {
        if (l.journalType() != u"sale" && l.journalType() != u"sale_credit_note")
            continue;
        const auto it = position.constFind(l.entryId());
        if (it == position.constEnd()) {
            // The size is read before the append, which makes it the index of the entry about to
            // be added. Swapping these two statements would point one place too far.
            position.insert(l.entryId(), entries.size());
            entries.emplace_back(l.entryId(), std::vector<LedgerLine>{l});
        } else {
            entries[*it].second.push_back(l);
        }
    }
    struct Customer {
        QString name;
        std::int64_t turnover = 0, vat = 0;
    };
    // The comparison both orders the rows of the file and decides which VAT numbers are one
    // customer.
    std::map<QString, Customer, decltype([](const QString& a, const QString& b) { return compareText(a, b) < 0; })>
        customers;
    for (const auto& [id, entryLines] : entries) {
        const LedgerLine& first = entryLines.front();
        const Json* party = first.entryThirdParty();
        // Upper case comes first, so "be" and "BE" pass the same test and fall under one customer.
        // An entry without a party gives an empty text, which fails the prefix test and is
        // skipped.
        const QString vatNumber = party ? textOfValue(fieldOf(*party, "vat_number")).toUpper() : QString();
        if (!vatNumber.startsWith(u"BE"_s))
            continue;
        std::int64_t base = 0, vat = 0;
        for (const LedgerLine& l : entryLines) {
            if (!json::absent(fieldOf(l.line(), "vat_base")))
                base += amountCents(fieldOf(l.line(), "vat_base"));
            if (l.accountNumber().startsWith(u"451"_s))
                vat += l.credit() - l.debit();
        }
        // A credit note takes turnover back, and so does the reversal of an invoice; the
        // reversal of a credit note gives it again.
        const bool creditNote = first.journalType() == u"sale_credit_note";
        // Being a credit note and being a reversal each flip the sign, so both together cancel
        // out: invoice +, credit note -, reversed invoice -, reversed credit note +.
        const bool reversal = idOf(fieldOf(first.entry(), "reversed_entry_id")).has_value();
        // The name is taken from the first entry met for this VAT number; later entries add
        // amounts but do not change it.
        auto it = customers.find(vatNumber);
        if (it == customers.end())
            it = customers.emplace(vatNumber, Customer{first.etpName().value_or(QString())}).first;
        // `abs` drops whatever sign the stored bases carry, leaving the kind of entry to decide.
        // An invoice of 10000 cents and its reversal give 10000 - 10000 = 0.
        it->second.turnover += (creditNote != reversal ? -1 : 1) * std::abs(base);
        // VAT needs no such sign rule: credit minus debit on the 451 accounts already turns
        // negative when an entry takes VAT back.
        it->second.vat += vat;
    }
    std::vector<CsvRow> rows;
    // The threshold is in cents and strict: 25000 gives "non", 25001 gives "oui". Customers under
    // it are still listed.
    for (const auto& [vatNumber, c] : customers)
        rows.push_back({vatNumber, c.name, amountOfCents(c.turnover), amountOfCents(c.vat), yesNo(c.turnover > 25000)});
    return CsvWriter::table(
        QStringList{u"N° TVA client"_s, u"Nom"_s, u"Chiffre d'affaires HT"_s, u"TVA"_s, u"À reprendre (> 250 €)"_s},
        rows);
}

// Fills the VAT grids from the ledger lines of the period, then adds the VAT due, the deductible
// VAT and their difference as three more rows.
QByteArray LocalReports::vatSummaryCsv() const
{
    requireEntries();
    if (!m_data.sourceAt(u"vat_codes"_s))
        throw LocalDataMissing(u"vat-codes"_s);
    std::vector<std::pair<QString, std::int64_t>> grids;
    // A grid field may name several grids separated by semicolons. Each receives the full amount,
    // not a share: "81; 82" with 5000 adds 5000 to both. Empty parts are passed over, so an empty
    // field adds nothing.
    const auto addTo = [&](const QString& list, std::int64_t amount) {
        for (const QString& part : list.split(u';')) {
            const QString code = part.trimmed();
            if (code.isEmpty())
                continue;
            auto it = std::find_if(grids.begin(), grids.end(), [&](const auto& g) { return g.first == code; });
            if (it == grids.end())
                grids.emplace_back(code, amount);
            else
                it->second += amount;
        }
    };
    std::int64_t due = 0, deductible = 0;
    // Reversed entries count with their reversals, as in the declarations the PDF and the
    // workbook show: the pair comes to nothing.
    for (const LedgerLine& l : lines(m_from, m_to)) {
        const QString number = l.accountNumber();
        // Due and deductible VAT depend on the account number alone. They are added before the
        // test on the VAT code below, which skips lines that may still carry such an account.
        if (number.startsWith(u"451"_s))
            due += l.credit() - l.debit();
        if (number.startsWith(u"411"_s))
            deductible += l.debit() - l.credit();
        const auto vatId = idOf(fieldOf(l.line(), "vat_code_id"));
        const Json* code = vatId ? vatCode(vatId) : nullptr;
        // `vat_base` is tested for presence and its value is not used; the amount for the grids
        // comes from the debit and credit of the line.
        if (!code || json::absent(fieldOf(l.line(), "vat_base")))
            continue;
        const bool sale = textOfValue(fieldOf(*code, "direction")) == u"sale";
        // Each direction is counted on its normal side, so a sale credited for 10000 and a
        // purchase debited for 10000 are both positive, and a credit note booked the other way
        // lowers the grid.
        const std::int64_t amount = sale ? l.credit() - l.debit() : l.debit() - l.credit();
        // A purchase can feed two sets of grids with the same amount: those of its account and,
        // just below, those of its VAT code.
        if (!sale)
            if (const auto purchaseGrid = nonEmptyText(fieldOf(l.account(), "purchase_grid")))
                addTo(*purchaseGrid, amount);
        addTo(textOfValue(fieldOf(*code, "base_grid")), amount);
    }
    // Replaces where `addTo` would add: a grid already stored under the same text is removed
    // first, so the computed figure stands alone.
    const auto set = [&](const QString& key, std::int64_t amount) {
        std::erase_if(grids, [&](const auto& g) { return g.first == key; });
        grids.emplace_back(key, amount);
    };
    set(u"54+55+56+57 (TVA due)"_s, due);
    set(u"59 (TVA déductible)"_s, deductible);
    set(u"71/72 (solde)"_s, due - deductible);
    // Sorted after the three computed rows are in, so that they take their place among the grids
    // and do not trail at the end.
    std::stable_sort(grids.begin(), grids.end(),
                     [](const auto& a, const auto& b) { return naturalCompare(a.first, b.first) < 0; });
    std::vector<CsvRow> rows;
    for (const auto& [code, amount] : grids)
        rows.push_back({u"Grille "_s + code, amountOfCents(amount)});
    return CsvWriter::table(QStringList{u"Grille"_s, u"Montant"_s}, rows);
}

// One row per document of the year, read from the document records. The party name and VAT number
// are those stored on the document, with no lookup among the third parties, and missing amounts
// stay blank.
QByteArray LocalReports::documentsCsv() const
{
    std::vector<CsvRow> rows;
    for (const Json* d : documentsOfYear()) {
        // Sixteen cells, matched by position to the sixteen headers below.
        rows.push_back({cells::stored(fieldOf(*d, "type")), cells::stored(fieldOf(*d, "direction")),
                        yesNo(flagOf(fieldOf(*d, "is_credit_note"))), cells::stored(fieldOf(*d, "number")),
                        csvDay(fieldOf(*d, "document_date")), csvDay(fieldOf(*d, "due_date")),
                        cells::stored(fieldOf(*d, "third_party_name")), cells::stored(fieldOf(*d, "third_party_vat")),
                        amountOf(fieldOf(*d, "amount_net")), amountOf(fieldOf(*d, "amount_vat")),
                        amountOf(fieldOf(*d, "amount_gross")), yesNo(flagOf(fieldOf(*d, "is_paid"))),
                        cells::stored(fieldOf(*d, "status")), entryReferenceOf(*d),
                        cells::stored(fieldOf(*d, "pdf_url")), cells::stored(fieldOf(*d, "external_id"))});
    }
    return CsvWriter::table(QStringList{u"Type"_s, u"Sens"_s, u"Note de crédit"_s, u"N°"_s, u"Date"_s, u"Échéance"_s,
                                        u"Tiers"_s, u"N° TVA tiers"_s, u"HT"_s, u"TVA"_s, u"TTC"_s, u"Payé"_s,
                                        u"Statut"_s, u"Pièce comptable"_s, u"PDF"_s, u"Réf. Brevalund"_s},
                            rows);
}

} // namespace kv
