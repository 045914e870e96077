#include "books/seed_books.h"

#include "core/database.h"
#include "core/records_json.h"
#include "core/seed.h"
#include "signin/signin_service.h"
#include "workspace/workspace_items.h"

#include <string>

namespace kvts {

namespace {

// The first column of the first row as an integer; 0 when there is no row or it is null.
std::int64_t firstInteger(Statement&& q) { return q.step() ? q.integerOrNull(0).value_or(0) : 0; }

std::string firstText(Statement&& q) { return q.step() ? q.textOrNull(0).value_or(std::string()) : std::string(); }

std::vector<std::int64_t> keptIds(Database& db, std::string_view kind, std::int64_t companyId)
{
    auto q = db.prepare("SELECT id FROM kept_records WHERE kind = ? AND company_id = ? ORDER BY id;");
    q.with(kind, companyId);
    std::vector<std::int64_t> ids;
    while (q.step())
        ids.push_back(q.integer(0));
    return ids;
}

std::int64_t companyOf(Database& db, const std::string& dossierToken)
{
    return firstInteger(std::move(db.prepare("SELECT id FROM companies WHERE public_token = ?;").with(dossierToken)));
}

// The rates an invoice form offers both ways: the pack's seeded codes lack a few purchase ones.
struct ExtraVatCode {
    const char* pack;
    const char* code;
    const char* label;
    double rate;
    const char* nature;
};

constexpr ExtraVatCode kExtraVatCodes[] = {
    {"BE", "A12", "Achats 12 %", 12, "reduced"},
    {"FR", "A10", "Achats 10 %", 10, "reduced"},
    {"FR", "A2.1", "Achats 2,1 %", 2.1, "super_reduced"},
};

// The two suppliers the invoice form's retention warning is about: a Belgian builder under
// the 30bis obligation, and a German supplier with the same status whose country keeps the
// warning off.
struct RetainedSupplier {
    const char* code;
    const char* name;
    const char* country;
    const char* vatNumber;
    const char* city;
};

constexpr RetainedSupplier kRetainedSuppliers[] = {
    {"F0901", "Constructions Lambert SRL", "BE", "BE0458312924", "Namur"},
    {"F0902", "Schmidt Bürotechnik GmbH", "DE", "DE811234567", "Aachen"},
};

// The retention facts and the heading marks have no column of the shared tables.
void createEntryFormTables(Database& db)
{
    db.execScript(R"sql(
        CREATE TABLE IF NOT EXISTS third_party_retainments (
            third_party_id INTEGER PRIMARY KEY, status TEXT NOT NULL, fiscal_pct INTEGER, social_pct INTEGER);
        CREATE TABLE IF NOT EXISTS heading_accounts (account_id INTEGER PRIMARY KEY);)sql");
}

std::int64_t vatCodeNamed(Database& db, std::int64_t companyId, std::string_view code)
{
    return firstInteger(
        std::move(db.prepare("SELECT id FROM vat_codes WHERE company_id = ? AND code = ?;").with(companyId, code)));
}

std::int64_t firstAccountLike(Database& db, std::int64_t companyId, std::string_view prefix)
{
    return firstInteger(std::move(
        db.prepare("SELECT id FROM accounts WHERE company_id = ? AND number LIKE ? || '%' ORDER BY number LIMIT 1;")
            .with(companyId, prefix)));
}

} // namespace

void seedEntryForms(Database& db, const SeedFacts& facts)
{
    createEntryFormTables(db);
    std::optional<std::size_t> firstOfPack[2];
    for (std::size_t i = 0; i < facts.dossiers.size(); ++i) {
        const SeedDossier& dossier = facts.dossiers[i];
        for (const ExtraVatCode& extra : kExtraVatCodes) {
            if (dossier.countryPack != extra.pack)
                continue;
            db.prepare(R"sql(INSERT INTO vat_codes (company_id, code, label, rate, direction, nature)
                             VALUES (?, ?, ?, ?, 'purchase', ?);)sql")
                .with(dossier.id, extra.code, extra.label, extra.rate, extra.nature)
                .run();
        }
        if (dossier.countryPack == "BE" && !firstOfPack[0])
            firstOfPack[0] = i;
        if (dossier.countryPack == "FR" && !firstOfPack[1])
            firstOfPack[1] = i;
    }
    // The suppliers and a heading account in the first Belgian and the first French dossier only,
    // so the other dossiers' lists stay as their tests know them.
    for (const auto& index : firstOfPack) {
        if (!index)
            continue;
        const SeedDossier& dossier = facts.dossiers[*index];
        const bool belgian = dossier.countryPack == "BE";
        const std::int64_t vatCode = vatCodeNamed(db, dossier.id, belgian ? "A21" : "A20");
        std::int64_t account = firstAccountLike(db, dossier.id, "61");
        if (account == 0)
            account = firstAccountLike(db, dossier.id, "62");
        for (const RetainedSupplier& supplier : kRetainedSuppliers) {
            db.prepare(R"sql(
                INSERT INTO third_parties (company_id, type, code, name, vat_number, country, city, language,
                                           payment_terms_days, default_vat_code_id, default_account_id)
                VALUES (?, 'supplier', ?, ?, ?, ?, ?, ?, 30, ?, ?);)sql")
                .with(dossier.id, supplier.code, supplier.name, supplier.vatNumber, supplier.country, supplier.city,
                      std::string_view(supplier.country) == "DE" ? "de" : "fr",
                      vatCode ? std::optional(vatCode) : std::nullopt, account ? std::optional(account) : std::nullopt)
                .run();
            db.prepare(R"sql(INSERT INTO third_party_retainments (third_party_id, status, fiscal_pct, social_pct)
                             VALUES (?, 'obligation', 15, 35);)sql")
                .with(db.lastInsertId())
                .run();
        }
        db.prepare("INSERT INTO accounts (company_id, number, label) VALUES (?, '60', ?);")
            .with(dossier.id, belgian ? "Approvisionnements et marchandises" : "Achats")
            .run();
        db.prepare("INSERT INTO heading_accounts (account_id) VALUES (?);").with(db.lastInsertId()).run();
    }
}

DossierBooks SeedData::books(const std::string& dossierToken)
{
    return m_store.run([&](Database& db) {
        DossierBooks b;
        createEntryFormTables(db);
        const std::int64_t c = companyOf(db, dossierToken);
        b.companyId = c;
        b.token = dossierToken;
        b.code = firstText(std::move(db.prepare("SELECT code FROM companies WHERE id = ?;").with(c)));
        b.enterpriseNumber =
            firstText(std::move(db.prepare("SELECT enterprise_number FROM companies WHERE id = ?;").with(c)));

        b.openYear = firstInteger(
            std::move(db.prepare("SELECT id FROM fiscal_years WHERE company_id = ? AND is_closed = 0;").with(c)));
        b.closedYear = firstInteger(
            std::move(db.prepare("SELECT id FROM fiscal_years WHERE company_id = ? AND is_closed = 1;").with(c)));
        b.latestYear = firstInteger(std::move(
            db.prepare("SELECT id FROM fiscal_years WHERE company_id = ? ORDER BY starts_on DESC LIMIT 1;").with(c)));
        b.openYearLastPeriod = firstInteger(
            std::move(db.prepare("SELECT id FROM periods WHERE fiscal_year_id = ? AND number = 12;").with(b.openYear)));

        b.financialJournal = firstInteger(
            std::move(db.prepare("SELECT id FROM journals WHERE company_id = ? AND type = 'financial';").with(c)));
        b.purchaseJournal = firstInteger(
            std::move(db.prepare("SELECT id FROM journals WHERE company_id = ? AND type = 'purchase';").with(c)));
        const auto journalOfType = [&](const char* type) {
            return firstInteger(
                std::move(db.prepare("SELECT id FROM journals WHERE company_id = ? AND type = ? ORDER BY id LIMIT 1;")
                              .with(c, type)));
        };
        b.purchaseCreditNoteJournal = journalOfType("purchase_credit_note");
        b.saleCreditNoteJournal = journalOfType("sale_credit_note");
        b.miscJournal = journalOfType("miscellaneous");
        b.saleJournal = firstInteger(std::move(
            db.prepare("SELECT id FROM journals WHERE company_id = ? AND type = 'sale' ORDER BY id LIMIT 1;").with(c)));

        b.bankAccount = firstInteger(
            std::move(db.prepare("SELECT id FROM accounts WHERE company_id = ? AND number LIKE '55%';").with(c)));
        b.payableAccount = firstInteger(
            std::move(db.prepare("SELECT id FROM accounts WHERE company_id = ? AND number LIKE '44%';").with(c)));
        b.expenseAccount = firstInteger(
            std::move(db.prepare("SELECT id FROM accounts WHERE company_id = ? AND number LIKE '61%';").with(c)));
        b.chargeAccount = firstInteger(
            std::move(db.prepare("SELECT id FROM accounts WHERE company_id = ? AND number LIKE '6%';").with(c)));
        b.highestChargeAccount = firstInteger(std::move(
            db.prepare("SELECT id FROM accounts WHERE company_id = ? AND number LIKE '6%' ORDER BY number DESC;")
                .with(c)));
        b.purchaseVatCode = firstInteger(
            std::move(db.prepare("SELECT id FROM vat_codes WHERE company_id = ? AND code = 'A21';").with(c)));

        b.firstThirdParty =
            firstInteger(std::move(db.prepare("SELECT MIN(id) FROM third_parties WHERE company_id = ?;").with(c)));
        b.firstCustomer = firstInteger(std::move(
            db.prepare("SELECT MIN(id) FROM third_parties WHERE company_id = ? AND type = 'customer';").with(c)));
        b.firstSupplier = firstInteger(std::move(
            db.prepare("SELECT MIN(id) FROM third_parties WHERE company_id = ? AND type = 'supplier';").with(c)));
        b.lastSupplier = firstInteger(std::move(db.prepare(R"sql(
            SELECT MAX(id) FROM third_parties WHERE company_id = ? AND type = 'supplier'
              AND id NOT IN (SELECT third_party_id FROM third_party_retainments);)sql")
                                                    .with(c)));
        b.retainedSupplier = firstInteger(std::move(db.prepare(R"sql(
            SELECT t.id FROM third_parties t JOIN third_party_retainments r ON r.third_party_id = t.id
            WHERE t.company_id = ? AND t.country = 'BE';)sql")
                                                        .with(c)));
        b.foreignSupplier = firstInteger(std::move(db.prepare(R"sql(
            SELECT t.id FROM third_parties t JOIN third_party_retainments r ON r.third_party_id = t.id
            WHERE t.company_id = ? AND t.country <> 'BE';)sql")
                                                       .with(c)));
        auto vatCodes = db.prepare("SELECT code, id FROM vat_codes WHERE company_id = ? ORDER BY id;");
        vatCodes.with(c);
        while (vatCodes.step())
            b.vatCodes[vatCodes.text(0)] = vatCodes.integer(1);
        b.headingAccount = firstInteger(std::move(db.prepare(R"sql(
            SELECT a.id FROM accounts a JOIN heading_accounts h ON h.account_id = a.id WHERE a.company_id = ?;)sql")
                                                      .with(c)));
        b.firstSupplierDue = firstInteger(std::move(
            db.prepare("SELECT credit_cents FROM entry_lines WHERE third_party_id = ?;").with(b.firstSupplier)));

        b.firstEntry =
            firstInteger(std::move(db.prepare("SELECT MIN(id) FROM journal_entries WHERE company_id = ?;").with(c)));
        b.firstEntryYear = firstInteger(
            std::move(db.prepare("SELECT fiscal_year_id FROM journal_entries WHERE id = ?;").with(b.firstEntry)));
        b.firstEntryJournal = firstInteger(
            std::move(db.prepare("SELECT journal_id FROM journal_entries WHERE id = ?;").with(b.firstEntry)));
        b.saleEntry = firstInteger(
            std::move(db.prepare(R"sql(SELECT e.id FROM journal_entries e JOIN journals j ON j.id = e.journal_id
                                                    WHERE e.company_id = ? AND j.type = 'sale';)sql")
                          .with(c)));
        b.miscEntry = firstInteger(
            std::move(db.prepare(R"sql(SELECT e.id FROM journal_entries e JOIN journals j ON j.id = e.journal_id
                                                    WHERE e.company_id = ? AND j.type = 'miscellaneous';)sql")
                          .with(c)));

        auto documents = db.prepare("SELECT id FROM documents WHERE company_id = ? ORDER BY id;");
        documents.with(c);
        while (documents.step())
            b.documents.push_back(documents.integer(0));
        auto pending = db.prepare("SELECT id, number, third_party_id FROM documents "
                                  "WHERE company_id = ? AND direction = 'purchase' AND status = 'pending';");
        if (pending.with(c).step()) {
            b.pendingPurchase = pending.integer(0);
            b.pendingPurchaseNumber = pending.textOrNull(1).value_or(std::string());
            b.pendingPurchaseSupplier = pending.integerOrNull(2).value_or(0);
        }
        b.pendingPurchaseLine = firstInteger(
            std::move(db.prepare("SELECT id FROM document_lines WHERE document_id = ?;").with(b.pendingPurchase)));
        b.creditNote = firstInteger(
            std::move(db.prepare("SELECT id FROM documents WHERE company_id = ? AND type = 'credit-notes';").with(c)));

        b.documentImports = keptIds(db, "document_import", c);
        b.bankTransactions = keptIds(db, "bank_transaction", c);
        b.codaFiles = keptIds(db, "coda_file", c);
        b.cardStatements = keptIds(db, "card_statement", c);
        auto drafts = db.prepare("SELECT key FROM kept_records WHERE kind = 'draft' AND company_id = ? ORDER BY id;");
        drafts.with(c);
        while (drafts.step())
            b.draftKeys.push_back(drafts.text(0));
        return b;
    });
}

std::vector<std::int64_t> SeedData::complianceNotificationIds(std::int64_t userId)
{
    return m_store.run([&](Database& db) {
        auto q = db.prepare("SELECT id FROM workspace_items WHERE scope = ? AND kind = 'compliance_notification' "
                            "ORDER BY id;");
        q.with("user:" + std::to_string(userId));
        std::vector<std::int64_t> ids;
        while (q.step())
            ids.push_back(q.integer(0));
        return ids;
    });
}

std::int64_t SeedData::accountsWithEmail(std::string_view email)
{
    return m_store.run([&](Database& db) {
        return firstInteger(std::move(db.prepare("SELECT COUNT(*) FROM users WHERE email = ?;").with(email)));
    });
}

void SeedData::requirePasswordChange(std::string_view email)
{
    m_store.run([&](Database& db) {
        db.prepare("UPDATE users SET must_change_password = 1 WHERE email = ?;").with(email).run();
    });
}

void SeedData::useTextMessages(std::string_view email, std::string_view phone)
{
    m_store.run([&](Database& db) {
        db.prepare("UPDATE users SET sms_2fa_enabled = 1, sms_2fa_phone = ?, totp_enabled = 0 WHERE email = ?;")
            .with(phone, email)
            .run();
    });
}

void SeedData::setDossierSource(const std::string& dossierToken, std::string_view source)
{
    m_store.run([&](Database& db) {
        db.prepare("UPDATE companies SET source = ? WHERE public_token = ?;").with(source, dossierToken).run();
    });
}

void SeedData::setSheetShape(const std::string& dossierToken, std::string_view shape, long long establishments)
{
    m_store.run([&](Database& db) {
        db.prepare(R"sql(INSERT INTO company_sheet_switches (company_id, shape, establishments)
                         SELECT id, ?, ? FROM companies WHERE public_token = ?
                         ON CONFLICT(company_id) DO UPDATE SET shape = excluded.shape,
                                                              establishments = excluded.establishments;)sql")
            .with(shape, establishments, dossierToken)
            .run();
    });
}

void SeedData::setCompanySettings(const std::string& dossierToken, const nlohmann::ordered_json& settings)
{
    m_store.run([&](Database& db) {
        db.prepare("UPDATE companies SET settings = ? WHERE public_token = ?;")
            .with(settings.dump(), dossierToken)
            .run();
    });
}

void SeedData::reopenFiscalYear(std::int64_t fiscalYearId)
{
    m_store.run([&](Database& db) {
        db.prepare("UPDATE fiscal_years SET is_closed = 0 WHERE id = ?;").with(fiscalYearId).run();
    });
}

namespace {

std::int64_t entriesSeedYear(Database& db, std::int64_t companyId, int year, bool closed)
{
    const std::string y = std::to_string(year);
    db.prepare("INSERT INTO fiscal_years (company_id, code, starts_on, ends_on, is_closed) VALUES (?, ?, ?, ?, ?);")
        .with(companyId, y, y + "-01-01", y + "-12-31", closed ? 1 : 0)
        .run();
    const std::int64_t id = db.lastInsertId();
    const char* starts[] = {"-01-01", "-04-01", "-07-01", "-10-01"};
    const char* ends[] = {"-03-31", "-06-30", "-09-30", "-12-31"};
    for (int q = 0; q < 4; ++q)
        db.prepare("INSERT INTO periods (fiscal_year_id, number, label, starts_on, ends_on, is_locked) "
                   "VALUES (?, ?, ?, ?, ?, ?);")
            .with(id, q + 1, "T" + std::to_string(q + 1) + " " + y, y + starts[q], y + ends[q], q == 0 ? 1 : 0)
            .run();
    return id;
}

} // namespace

void SeedData::seedYearEndFindings(const std::string& dossierToken)
{
    const DossierBooks b = books(dossierToken);
    m_store.run([&](Database& db) {
        Transaction transaction(db);
        db.execScript(
            "CREATE TABLE IF NOT EXISTS entry_periods (entry_id INTEGER PRIMARY KEY, period_id INTEGER NOT NULL);");
        const auto book = [&](std::int64_t journal, const std::string& date, const std::string& label, long long cents,
                              std::int64_t party) {
            auto last = db.prepare("SELECT COALESCE(MAX(number), 0) FROM journal_entries WHERE journal_id = ? AND "
                                   "fiscal_year_id = ?;");
            last.with(journal, b.openYear).step();
            const std::int64_t number = last.integer(0) + (journal == b.saleJournal ? 2 : 1);
            db.prepare(R"sql(
                INSERT INTO journal_entries (company_id, journal_id, fiscal_year_id, number, entry_date, label,
                                             third_party_id, status, posted_at)
                VALUES (?, ?, ?, ?, ?, ?, ?, 'posted', ?);)sql")
                .with(b.companyId, journal, b.openYear, number, date, label, party, date + "T10:00:00Z")
                .run();
            const std::int64_t entry = db.lastInsertId();
            db.prepare(R"sql(
                INSERT INTO entry_lines (entry_id, position, account_id, debit_cents, credit_cents, label)
                VALUES (?, 1, ?, ?, 0, ?), (?, 2, ?, 0, ?, ?);)sql")
                .with(entry, b.chargeAccount, cents, label, entry, b.payableAccount, cents, label)
                .run();
            return entry;
        };
        book(b.saleJournal, "2025-11-14", "Facture 2025/0412 Brasserie Vanderlinden", 242000, b.firstCustomer);
        book(b.miscJournal, "2026-01-05", "Loyer janvier 2026 - bureaux Namur", 125000, b.firstSupplier);
        const std::int64_t late =
            book(b.purchaseJournal, "2025-04-02", "Proximus - abonnement mars", 8954, b.firstSupplier);
        db.prepare(R"sql(
            INSERT INTO entry_periods (entry_id, period_id)
            SELECT ?, id FROM periods WHERE fiscal_year_id = ? AND number = 3;)sql")
            .with(late, b.openYear)
            .run();
        transaction.commit();
    });
}

std::int64_t SeedData::seedTrialBalanceCase(const std::string& dossierToken)
{
    const DossierBooks b = books(dossierToken);
    struct CaseLine {
        const char* number;
        const char* label;
        long long debit;
        long long credit;
    };
    // Both cases balance through a sale, so the result is that sale.
    static const CaseLine french[] = {
        {"512100", "Banque Crédit Lyonnais", 150000, 0},  {"530000", "Caisse", 20000, 0},
        {"411000", "Clients", 80000, 0},                   {"401000", "Fournisseurs", 0, 60000},
        {"445660", "TVA déductible sur ABS", 30000, 0},    {"445710", "TVA collectée", 0, 90000},
        {"707000", "Ventes de marchandises", 0, 130000},
    };
    static const CaseLine luxembourg[] = {
        {"401100", "Clients", 80000, 0},         {"401200", "Clients douteux", 15000, 0},
        {"513100", "Banque", 100000, 0},         {"516000", "Caisse", 5000, 0},
        {"441100", "Fournisseurs", 0, 40000},    {"421611", "TVA en amont", 12000, 0},
        {"461411", "TVA en aval", 0, 50000},     {"702100", "Ventes de marchandises", 0, 122000},
    };
    return m_store.run([&](Database& db) {
        Transaction transaction(db);
        auto pack = db.prepare("SELECT country_pack FROM companies WHERE id = ?;");
        pack.with(b.companyId).step();
        const bool lu = pack.text(0) == "LU";
        db.prepare("INSERT INTO fiscal_years (company_id, code, starts_on, ends_on, is_closed, closed_at) "
                   "VALUES (?, '2023', '2023-01-01', '2023-12-31', 1, '2024-04-30T16:00:00Z');")
            .with(b.companyId)
            .run();
        const std::int64_t year = db.lastInsertId();
        for (int month = 1; month <= 12; ++month) {
            const std::string mm = (month < 10 ? "0" : "") + std::to_string(month);
            db.prepare("INSERT INTO periods (fiscal_year_id, number, label, starts_on, ends_on, is_locked) "
                       "VALUES (?, ?, ?, ?, date(?, '+1 month', '-1 day'), 1);")
                .with(year, month, mm + "/2023", "2023-" + mm + "-01", "2023-" + mm + "-01")
                .run();
        }
        db.prepare(R"sql(
            INSERT INTO journal_entries (company_id, journal_id, fiscal_year_id, number, entry_date, label, status,
                                         posted_at)
            VALUES (?, ?, ?, 1, '2023-12-31', 'Balance de l''exercice 2023', 'posted', '2023-12-31T10:00:00Z');)sql")
            .with(b.companyId, b.miscJournal, year)
            .run();
        const std::int64_t entry = db.lastInsertId();
        int position = 0;
        const auto add = [&](const CaseLine& line) {
            db.prepare("INSERT OR IGNORE INTO accounts (company_id, number, label) VALUES (?, ?, ?);")
                .with(b.companyId, line.number, line.label)
                .run();
            auto account = db.prepare("SELECT id FROM accounts WHERE company_id = ? AND number = ?;");
            account.with(b.companyId, line.number).step();
            db.prepare("INSERT INTO entry_lines (entry_id, position, account_id, debit_cents, credit_cents, label) "
                       "VALUES (?, ?, ?, ?, ?, ?);")
                .with(entry, ++position, account.integer(0), line.debit, line.credit, line.label)
                .run();
        };
        if (lu)
            for (const CaseLine& line : luxembourg)
                add(line);
        else
            for (const CaseLine& line : french)
                add(line);
        transaction.commit();
        return year;
    });
}

EntriesRegisterSeed SeedData::seedEntriesRegister(const std::string& dossierToken, int openYearEntries,
                                                  int closedYearEntries, int lines)
{
    const DossierBooks b = books(dossierToken);
    return m_store.run([&](Database& db) {
        Transaction transaction(db);
        EntriesRegisterSeed seed;
        // Sub-cent amounts and the offline marks have no column: what a row sends differently
        // is kept as a JSON merge patch applied when the entry is listed.
        db.execScript(
            "CREATE TABLE IF NOT EXISTS entry_json_patches (entry_id INTEGER PRIMARY KEY, patch TEXT NOT NULL);");
        seed.closedYear = entriesSeedYear(db, b.companyId, 2021, true);
        seed.openYear = entriesSeedYear(db, b.companyId, 2022, false);
        const std::int64_t journals[] = {b.saleJournal, b.purchaseJournal, b.financialJournal};
        const char* words[] = {"Loyer", "Facture", "Electricite", "Abonnement", "Honoraires", "Carburant"};
        auto insertEntry = db.prepare(R"sql(
            INSERT INTO journal_entries (company_id, journal_id, fiscal_year_id, number, entry_date, label, reference,
                                         third_party_id, status, reversed_entry_id, posted_at, created_by)
            VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'posted', NULL, ?, NULL);)sql");
        auto insertLine = db.prepare(R"sql(
            INSERT INTO entry_lines (entry_id, position, account_id, debit_cents, credit_cents, label, third_party_id)
            VALUES (?, ?, ?, ?, ?, ?, ?);)sql");
        std::int64_t number = 900000;
        const auto add = [&](std::int64_t year, int yearNumber, int index) {
            const std::int64_t journal = journals[index % 3];
            const int dayOfYear = index % 360;
            const std::string date = std::to_string(yearNumber) + "-" + (dayOfYear / 30 + 1 < 10 ? "0" : "")
                                     + std::to_string(dayOfYear / 30 + 1) + "-" + (dayOfYear % 28 + 1 < 10 ? "0" : "")
                                     + std::to_string(dayOfYear % 28 + 1);
            const std::int64_t party = index % 2 == 0 ? b.firstSupplier : b.firstCustomer;
            const std::string label = std::string(words[index % 6]) + " " + std::to_string(index);
            insertEntry
                .with(b.companyId, journal, year, ++number, date, label, "R-" + std::to_string(index), party,
                      date + "T10:00:00Z")
                .run();
            insertEntry.reset();
            const std::int64_t entry = db.lastInsertId();
            const long long cents = 1000 + (index * 7919) % 500000;
            const int n = std::max(2, lines);
            for (int l = 0; l < n; ++l) {
                const bool debit = l < n - 1;
                const long long part = debit ? cents / (n - 1) + (l == 0 ? cents % (n - 1) : 0) : cents;
                insertLine
                    .with(entry, l + 1, debit ? b.chargeAccount : b.payableAccount, debit ? part : 0, debit ? 0 : part,
                          label, party)
                    .run();
                insertLine.reset();
            }
            return entry;
        };
        std::vector<std::int64_t> open;
        for (int i = 0; i < openYearEntries; ++i)
            open.push_back(add(seed.openYear, 2022, i));
        for (int i = 0; i < closedYearEntries; ++i)
            add(seed.closedYear, 2021, i);
        if (open.size() < 12)
            return seed;

        const auto patch = [&](std::int64_t entry, const Json& p) {
            db.prepare("INSERT OR REPLACE INTO entry_json_patches (entry_id, patch) VALUES (?, ?);")
                .with(entry, p.dump())
                .run();
        };
        seed.reversed = open[5];
        seed.reversal = open[6];
        db.prepare("UPDATE journal_entries SET status = 'reversed' WHERE id = ?;").with(seed.reversed).run();
        db.prepare("UPDATE journal_entries SET reversed_entry_id = ? WHERE id = ?;")
            .with(seed.reversed, seed.reversal)
            .run();
        seed.pending = open[7];
        patch(seed.pending, Json{{"pending_sync", true}, {"provisional_number", "P-7"}});
        seed.unbalancedCent = open[8];
        db.prepare("UPDATE entry_lines SET debit_cents = debit_cents + 1 WHERE entry_id = ? AND position = 1;")
            .with(seed.unbalancedCent)
            .run();
        seed.unbalancedFraction = open[9];
        patch(seed.unbalancedFraction, Json{{"first_debit_add", 0.004}});
        seed.locked = open[10];
        db.prepare("UPDATE journal_entries SET entry_date = '2022-02-14' WHERE id = ?;").with(seed.locked).run();
        seed.outOfYear = open[11];
        db.prepare("UPDATE journal_entries SET entry_date = '2023-01-15' WHERE id = ?;").with(seed.outOfYear).run();
        // Two entries with a document carrying both files, a third sharing the first one's.
        for (int k = 0; k < 2; ++k) {
            db.prepare(R"sql(
                INSERT INTO documents (company_id, external_id, type, direction, number, document_date, currency,
                                       amount_gross_cents, third_party_id, status, origin, created_at)
                VALUES (?, ?, 'purchases', 'purchase', ?, '2022-05-02', 'EUR', 12100, ?, 'booked', 'brevalund',
                        '2022-05-02T08:00:00Z');)sql")
                .with(b.companyId, "reg-" + std::to_string(k), "ACH-2022-00" + std::to_string(k + 1), b.firstSupplier)
                .run();
            seed.documents.push_back(db.lastInsertId());
        }
        for (int k = 0; k < 3; ++k) {
            const std::int64_t entry = open[std::size_t(12 + k)];
            const std::int64_t document = seed.documents[std::size_t(k == 2 ? 0 : k)];
            db.prepare("UPDATE journal_entries SET document_id = ? WHERE id = ?;").with(document, entry).run();
            seed.withDocument.push_back(entry);
            const std::string base = "/v1/companies/" + dossierToken + "/documents/" + std::to_string(document);
            patch(entry, Json{{"document", {{"pdf_url", base + "/pdf"}, {"xml_url", base + "/xml"}}}});
        }
        transaction.commit();
        return seed;
    });
}

std::int64_t SeedData::payFirstSupplier(const std::string& dossierToken)
{
    const DossierBooks b = books(dossierToken);
    return m_store.run([&](Database& db) {
        db.prepare(R"sql(
            INSERT INTO journal_entries (company_id, journal_id, fiscal_year_id, number, entry_date, label,
                                         third_party_id, status, posted_at, created_by)
            VALUES (?, ?, ?, 50, '2025-03-21', 'Paiement fournisseur', ?, 'posted',
                    '2025-03-21T09:00:00Z', NULL);)sql")
            .with(b.companyId, b.financialJournal, b.openYear, b.firstSupplier)
            .run();
        const std::int64_t entry = db.lastInsertId();
        db.prepare(R"sql(INSERT INTO entry_lines (entry_id, position, account_id, debit_cents, credit_cents,
                                             third_party_id)
                         VALUES (?, 1, ?, ?, 0, ?);)sql")
            .with(entry, b.payableAccount, b.firstSupplierDue, b.firstSupplier)
            .run();
        db.prepare(R"sql(INSERT INTO entry_lines (entry_id, position, account_id, debit_cents, credit_cents)
                         VALUES (?, 2, ?, 0, ?);)sql")
            .with(entry, b.bankAccount, b.firstSupplierDue)
            .run();
        return entry;
    });
}

std::int64_t SeedData::addSupplier(const std::string& dossierToken, std::string_view code, std::string_view name,
                                   std::string_view category)
{
    return m_store.run([&](Database& db) {
        db.prepare(R"sql(INSERT INTO third_parties (company_id, type, code, name, category)
                         VALUES (?, 'supplier', ?, ?, ?);)sql")
            .with(companyOf(db, dossierToken), code, name, category)
            .run();
        return db.lastInsertId();
    });
}

std::int64_t SeedData::addPendingCopy(std::int64_t documentId, std::string_view date, std::string_view origin)
{
    return m_store.run([&](Database& db) {
        db.prepare(R"sql(
            INSERT INTO documents (company_id, external_id, type, direction, number, document_date, due_date,
                                   currency, amount_net_cents, amount_vat_cents, amount_gross_cents,
                                   third_party_id, status, origin, created_at)
            SELECT company_id, 'copy', type, direction, number, ?, due_date, currency, amount_net_cents,
                   amount_vat_cents, amount_gross_cents, third_party_id, 'pending', ?, created_at
            FROM documents WHERE id = ?;)sql")
            .with(date, origin, documentId)
            .run();
        return db.lastInsertId();
    });
}

void SeedData::setFileAnswer(std::string_view path, std::optional<std::string> disposition, std::string content)
{
    m_store.run([&](Database& db) { workspace::setFileAnswer(db, path, std::move(disposition), std::move(content)); });
}

std::string SeedData::issueSignOnToken(std::string_view email)
{
    return m_store.run([&](Database& db) { return kvts::issueSignOnToken(db, email); });
}

std::string SeedData::issueNewcomerSignOnToken(std::string_view email, std::string_view name, std::string_view firmName)
{
    return m_store.run([&](Database& db) { return kvts::issueNewcomerSignOnToken(db, email, name, firmName); });
}

std::string SeedData::issueResetToken(std::string_view email)
{
    return m_store.run([&](Database& db) { return kvts::issueResetToken(db, email); });
}

void SeedData::trustDevice(std::int64_t userId, std::string_view deviceId)
{
    m_store.run([&](Database& db) { kvts::trustDevice(db, userId, deviceId); });
}

} // namespace kvts
