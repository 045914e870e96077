// Seed data of the document, bank and draft features, for every dossier: two document
// imports (one ready for review, one whose analysis failed), three bank lines of February
// (one matched with high confidence, one with medium confidence, one unmatched) and the
// CODA file they came in, one payment-card statement of two lines, and two sales drafts.
// Everything derives from the dossier's seeded books, so it is the same on every run.
#include "documents/routes_documents.h"

#include "core/database.h"
#include "core/records_json.h"
#include "core/secrets.h"
#include "core/seed.h"

#include <string>

namespace kvts {

namespace {

// A party as the seed records need it. The defaults stand for "none found": id 0 and an empty
// name. vat and iban are optional because their columns can be null, and an empty one is written
// as JSON null.
struct Party {
    std::int64_t id = 0;
    std::string name;
    std::optional<std::string> vat;
    std::optional<std::string> iban;
};

// What the seeders need to know about one dossier, filled by seedDocumentFlows before any of them
// runs. An empty bankJournal means the dossier has no financial journal, and seedBank then writes
// nothing. bankIban can be empty while bankJournal is set, because the journal's iban column may
// be null.
struct Books {
    std::int64_t companyId = 0;
    std::string code;
    std::optional<std::int64_t> bankJournal;
    std::optional<std::string> bankIban;
    Party customer;
    Party supplier;
};

// Takes the party of that type with the lowest id, so the choice does not change between runs. A
// dossier without such a party is no error: the caller gets the default Party and carries on with
// id 0 and an empty name.
Party firstParty(Database& db, std::int64_t companyId, const char* type)
{
    auto q = db.prepare(
        "SELECT id, name, vat_number, iban FROM third_parties WHERE company_id = ? AND type = ? ORDER BY id LIMIT 1;");
    Party p;
    if (q.with(companyId, type).step()) {
        p.id = q.integer(0);
        p.name = q.text(1);
        p.vat = q.textOrNull(2);
        p.iban = q.textOrNull(3);
    }
    return p;
}

// The booked document of a direction with the entry that booked it.
struct BookedDocument {
    // Whole cents, so that seedBank can add amounts up without rounding; money() is applied only
    // where a record is written.
    std::int64_t grossCents = 0;
    std::string number;
    Json entry; // as a bank line's "matched_entry"
};

// Finds the booked document with the lowest id in one direction. The inner joins drop a document
// without a journal entry, while the left join keeps one without a third party, whose name then
// becomes null in the entry. An empty result makes seedBank fall back to fixed amounts and leave
// the line unmatched.
std::optional<BookedDocument> bookedDocument(Database& db, std::int64_t companyId, const char* direction)
{
    // The columns are read below by position, 0 to 7, so adding or moving one here means
    // renumbering those reads.
    auto q = db.prepare(R"sql(
        SELECT d.amount_gross_cents, d.number, e.id, e.number, e.label, e.reference, j.code, t.name
        FROM documents d
        JOIN journal_entries e ON e.id = d.journal_entry_id
        JOIN journals j ON j.id = e.journal_id
        LEFT JOIN third_parties t ON t.id = d.third_party_id
        WHERE d.company_id = ? AND d.direction = ? AND d.status = 'booked'
        ORDER BY d.id LIMIT 1;)sql");
    if (!q.with(companyId, direction).step())
        return std::nullopt;
    BookedDocument b;
    b.grossCents = q.integer(0);
    // A document without a number gives an empty string, which ends up as the bank line's
    // communication.
    b.number = q.textOrNull(1).value_or("");
    b.entry = Json{{"id", q.integer(2)},
                   {"number", q.integer(3)},
                   {"label", q.text(4)},
                   {"reference", q.textOrNull(5) ? Json(*q.textOrNull(5)) : Json(nullptr)},
                   {"journal", {{"code", q.text(6)}}},
                   {"third_party", {{"name", q.textOrNull(7) ? Json(*q.textOrNull(7)) : Json(nullptr)}}}};
    return b;
}

// Builds the analysis result of a one-line purchase invoice. Since there is only one line, its
// net, VAT and gross are also the totals and the sole entry of the VAT breakdown; a second line
// would need real sums.
Json extraction(const Party& supplier, const std::string& number, std::int64_t netCents, int rate)
{
    // Integer division drops fractions of a cent: 10000 at 21 gives 2100 and a gross of 12100,
    // while 10001 would also give 2100.
    const std::int64_t vatCents = netCents * rate / 100;
    return Json{
        {"document_type", "invoice"},
        {"direction", "purchase"},
        {"counterparty",
         {{"name", supplier.name},
          {"vat_number", supplier.vat ? Json(*supplier.vat) : Json(nullptr)},
          {"iban", supplier.iban ? Json(*supplier.iban) : Json(nullptr)}}},
        {"number", number},
        {"date", "2025-03-10"},
        {"due_date", "2025-04-09"},
        {"structured_communication", nullptr},
        {"currency", "EUR"},
        {"lines", Json::array({{{"description", "Fournitures de bureau"},
                                {"quantity", 1},
                                {"unit_price", money(netCents)},
                                {"vat_rate", rate},
                                {"amount_net", money(netCents)},
                                {"amount_vat", money(vatCents)},
                                {"amount_gross", money(netCents + vatCents)}}})},
        {"totals",
         {{"net", money(netCents)},
          {"vat", money(vatCents)},
          {"gross", money(netCents + vatCents)},
          {"vat_breakdown", Json::array({{{"rate", rate}, {"base", money(netCents)}, {"amount", money(vatCents)}}})}}},
        {"confidence", 0.92},
        {"language", "fr"}};
}

// Writes both imports under one batch id, the first with a complete extraction and the second
// stopped by an error.
void seedImports(Database& db, const Books& b)
{
    const std::string batch = "seed-" + b.code;
    const std::string number = "IMP-" + b.code + "-001";
    // The total printed in the PDF is fixed text. It agrees with the extraction below, 10000 cents
    // net at 21 percent being 121.00, so the two have to be changed together.
    std::string pdf = simplePdf({"Facture " + number, b.supplier.name, "Total: 121.00 EUR"});
    // The size is taken before the call because the bytes are moved into it. C++ does not fix the
    // order in which arguments are evaluated, so reading pdf.size() inside the Json could see a
    // string that has already been moved from.
    const auto pdfSize = static_cast<std::int64_t>(pdf.size());
    keepRecord(db, "document_import", b.companyId, std::nullopt,
               Json{{"batch_id", batch},
                    {"original_name", "facture-fournisseur.pdf"},
                    {"mime", "application/pdf"},
                    {"size", pdfSize},
                    {"kind", "pdf"},
                    {"status", "ready"},
                    {"progress", 100},
                    {"step", "done"},
                    {"engine", "builtin"},
                    {"extracted", extraction(b.supplier, number, 10000, 21)},
                    {"warnings", Json::array()},
                    {"error", nullptr},
                    {"suggested_third_party_id", b.supplier.id},
                    {"suggested_third_party_via", "vat"},
                    {"suggested_direction", "purchase"},
                    {"imported_document_id", nullptr},
                    {"brevalund_document_id", nullptr},
                    {"created_at", "2025-03-11T09:15:00Z"},
                    {"finished_at", "2025-03-11T09:15:20Z"},
                    {"duplicates", Json::array()},
                    {"duplicate_level", nullptr}},
               {}, std::move(pdf));
    // The failed import keeps the progress and step at which it stopped, has null for "extracted",
    // and leaves out the suggestion keys that the ready one carries. Its "size" of 4 is the length
    // passed with the bytes at the end, so both change together.
    keepRecord(db, "document_import", b.companyId, std::nullopt,
               Json{{"batch_id", batch},
                    {"original_name", "scan-illisible.jpg"},
                    {"mime", "image/jpeg"},
                    {"size", 4},
                    {"kind", "image"},
                    {"status", "error"},
                    {"progress", 40},
                    {"step", "text"},
                    {"engine", "builtin"},
                    {"extracted", nullptr},
                    {"warnings", Json::array()},
                    {"error", "The text of the file could not be read."},
                    {"created_at", "2025-03-11T09:16:00Z"},
                    {"finished_at", "2025-03-11T09:16:05Z"},
                    {"duplicates", Json::array()}},
               {}, std::string("\xff\xd8\xff\xd9", 4));
}

// Writes the CODA file first and the three lines after it, because each line refers to the file's
// id. The amounts come from the booked sale and purchase where they exist, so that a matched line
// agrees with the gross amount of its document.
void seedBank(Database& db, const Books& b)
{
    if (!b.bankJournal)
        return;
    Json journal = journalJson(db, *b.bankJournal);
    // Only three keys of the journal are kept; the file and every line share this short form.
    const Json journalRef = {{"id", journal["id"]}, {"code", journal["code"]}, {"label", journal["label"]}};
    const auto sale = bookedDocument(db, b.companyId, "sale");
    const auto purchase = bookedDocument(db, b.companyId, "purchase");
    // Without a booked document the line is still written, with 1210.00 for the sale or 544.50 for
    // the purchase, but without a match.
    const std::int64_t saleCents = sale ? sale->grossCents : 121000;
    const std::int64_t purchaseCents = purchase ? purchase->grossCents : 54450;
    const std::int64_t fuelCents = 4590;
    const std::int64_t opening = 1000000;
    // The closing balance must equal the opening one plus the three lines written below. With the
    // fallback amounts that is 1000000 + 121000 - 54450 - 4590 = 1061960, or 10619.60. A new line
    // has to be counted here and in "transactions_count".
    const std::int64_t closing = opening + saleCents - purchaseCents - fuelCents;

    const std::string fileName = "CODA-" + b.code + "-2025-001.cod";
    // The balances go into the text as plain cents, whereas the record below holds them through
    // money(). A missing IBAN adds nothing to the text and is null in the record.
    const std::string coda = "0000001022530005        00000000  " + b.code
                             + "                 BBRUBEBB   00000000000 00000 2\n"
                               "1 001"
                             + std::string(b.bankIban.value_or("")) + " EUR 0000000" + std::to_string(opening)
                             + "010225\n"
                               "8001"
                             + std::to_string(closing)
                             + "280225\n"
                               "9               000004000000000000000000000000000000000                        2\n";
    // The returned record is kept for its id, which each line stores as "coda_file_id" in its
    // payload.
    const KeptRecord file = keepRecord(db, "coda_file", b.companyId, std::nullopt,
                                       Json{{"external_id", "coda-" + b.code + "-1"},
                                            {"filename", fileName},
                                            {"account_iban", b.bankIban ? Json(*b.bankIban) : Json(nullptr)},
                                            {"account_bank", "BNP Paribas Fortis"},
                                            {"journal", journalRef},
                                            {"statement_number", 1},
                                            {"sequence", 1},
                                            {"opening_balance", money(opening)},
                                            {"closing_balance", money(closing)},
                                            {"period_from", "2025-02-01"},
                                            {"period_to", "2025-02-28"},
                                            {"transactions_count", 3},
                                            {"status", "imported"},
                                            {"storage_path", "coda/" + b.code + "/" + fileName}},
                                       {}, coda);

    // Writes one bank line. The sign of cents gives the direction, negative for money going out. A
    // null party, confidence or reason becomes JSON null, and "matched_at" is filled only when
    // there is a confidence, so an unmatched line carries no match time. The status is "pending"
    // even for a matched line.
    auto line = [&](std::int64_t cents, const char* date, const Party* party, const std::string& communication,
                    const std::string& description, Json matched, const char* confidence, const char* reason) {
        keepRecord(db, "bank_transaction", b.companyId, std::nullopt,
                   Json{{"amount", money(cents)},
                        {"currency", "EUR"},
                        {"value_date", date},
                        {"journal", journalRef},
                        {"account_iban", b.bankIban ? Json(*b.bankIban) : Json(nullptr)},
                        {"account_bank", "BNP Paribas Fortis"},
                        {"counterpart_name", party ? Json(party->name) : Json(nullptr)},
                        {"counterpart_iban", party && party->iban ? Json(*party->iban) : Json(nullptr)},
                        {"communication", communication},
                        {"description", description},
                        {"status", "pending"},
                        {"payload", {{"coda_file_id", file.id}}},
                        {"links", Json::array()},
                        {"matched_entry", std::move(matched)},
                        {"match_confidence", confidence ? Json(confidence) : Json(nullptr)},
                        {"match_reason", reason ? Json(reason) : Json(nullptr)},
                        {"matched_at", confidence ? Json("2025-03-01T06:00:00Z") : Json(nullptr)},
                        {"booked_account", nullptr},
                        {"journal_entry_id", nullptr},
                        {"journal_entry", nullptr}});
    };
    // The entry, confidence and reason all hang on the same test, so the line is either fully
    // matched or not at all.
    line(saleCents, "2025-02-10", &b.customer, sale ? sale->number : "", "Virement reçu",
         sale ? sale->entry : Json(nullptr), sale ? "high" : nullptr, sale ? "structured_communication" : nullptr);
    // Same pattern as the sale, but with a negated amount and the weaker match: medium confidence,
    // on amount and third party.
    line(-purchaseCents, "2025-02-18", &b.supplier, purchase ? purchase->number : "", "Virement émis",
         purchase ? purchase->entry : Json(nullptr), purchase ? "medium" : nullptr,
         purchase ? "amount_and_third_party" : nullptr);
    // This line is unmatched in every dossier: no party, no entry and no confidence, for an amount
    // of -45.90.
    line(-fuelCents, "2025-02-21", nullptr, "", "Paiement carte station-service", nullptr, nullptr, nullptr);
}

// The amounts here are fixed and do not follow the dossier's books; only the external id changes
// with the dossier code.
void seedCardStatement(Database& db, const Books& b)
{
    const Json card = {
        {"id", 1}, {"name", "Visa Business"}, {"last_four", "4242"}, {"card_type", "visa"}, {"statements_count", 1}};
    // The first line is justified by a document, the second is open and has neither
    // "justification" nor "document". Only the second carries the original currency keys, and its
    // amount follows from them: -49.0 times 0.9347 is -45.80 after rounding.
    const Json lines = Json::array({{{"transaction_date", "2025-02-04"},
                                     {"booking_date", "2025-02-05"},
                                     {"description", "Restaurant Le Cercle"},
                                     {"merchant", "Le Cercle"},
                                     {"city", "Namur"},
                                     {"country", "BE"},
                                     {"amount", -86.5},
                                     {"currency", "EUR"},
                                     {"status", "justified"},
                                     {"justification", "document"},
                                     {"document", {{"id", 1}, {"number", "TK-2025-118"}}}},
                                    {{"transaction_date", "2025-02-19"},
                                     {"booking_date", "2025-02-20"},
                                     {"description", "CLOUD HOSTING"},
                                     {"merchant", "Cloud Hosting Ltd"},
                                     {"city", "Dublin"},
                                     {"country", "IE"},
                                     {"original_amount", -49.0},
                                     {"original_currency", "USD"},
                                     {"exchange_rate", 0.9347},
                                     {"amount", -45.8},
                                     {"currency", "EUR"},
                                     {"status", "open"}}});
    // The total and the counters are written by hand and must follow the lines above: -86.5 and
    // -45.8 make -132.3, with two lines, one justified and one open. The PDF text repeats the
    // total.
    keepRecord(db, "card_statement", b.companyId, std::nullopt,
               Json{{"external_id", "card-" + b.code + "-2025-02"},
                    {"file_name", "releve-carte-2025-02.pdf"},
                    {"card", card},
                    {"period_start", "2025-02-01"},
                    {"period_end", "2025-02-28"},
                    {"period_label", nullptr},
                    {"debit_date", "2025-03-05"},
                    {"total", -132.3},
                    {"lines_count", 2},
                    {"matched_lines", 1},
                    {"justified_lines", 1},
                    {"open_lines", 1},
                    {"balanced", true},
                    {"parser", "generic"},
                    {"bank_transaction", nullptr},
                    {"has_file", true},
                    {"lines", lines}},
               {}, simplePdf({"Releve carte Visa Business **** 4242", "Fevrier 2025", "Total: -132.30 EUR"}));
}

void seedDrafts(Database& db, const Books& b)
{
    // Drafts in the keys the client reads: one sale not issued yet, sent over Peppol; one B2B
    // invoice not sent yet, by e-mail.
    for (int n = 1; n <= 2; ++n) {
        // Multiplying by 10 leaves room for n, so each draft of each dossier has its own input:
        // company 3 gives 31 and 32. This holds while n stays below 10. The token is both a field
        // of the body and the record's key, the argument that inboxRecord uses for its own key.
        const std::string token = derivedToken("draft", b.companyId * 10 + n);
        const std::int64_t netCents = n == 1 ? 150000 : 42000;
        // Gives 31500 on 150000, for a total of 1815.00, and 8820 on 42000, for 508.20.
        const std::int64_t vatCents = netCents * 21 / 100;
        // Line ids are 11 and 12 in the first draft, 21 and 22 in the second; they repeat from one
        // dossier to the next. The text line has no price, so the draft's total comes from the
        // product line alone.
        Json lines = Json::array({{{"id", n * 10 + 1},
                                   {"type", "product"},
                                   {"product_name", n == 1 ? "Prestations de mars" : "Maintenance annuelle"},
                                   {"quantity", 1},
                                   {"sale_price", money(netCents)},
                                   {"discount", 0},
                                   {"tax_rate", 21}},
                                  {{"id", n * 10 + 2}, {"type", "text"}, {"text", "Merci pour votre confiance."}}});
        keepRecord(db, "draft", b.companyId, std::nullopt,
                   Json{{"token", token},
                        {"number", "BR-2025-000" + std::to_string(n)},
                        {"status", "draft"},
                        {"reason", n == 1 ? "not_issued" : "b2b_not_sent"},
                        {"customer", {{"id", b.customer.id}, {"name", b.customer.name}}},
                        {"date", "2025-03-20"},
                        {"due_date", "2025-04-19"},
                        {"currency", "EUR"},
                        {"lines", std::move(lines)},
                        {"amount_ttc", money(netCents + vatCents)},
                        {"trace", Json::array({{{"text", "Créé dans la boutique le 20/03/2025"}}})},
                        {"can_edit", true},
                        {"edit_lock_reason", nullptr},
                        {"can_send", true},
                        {"send", {{"channel", n == 1 ? "peppol" : "email"},
                                  {"recipient", n == 1 ? "0417.497.106 (Peppol)" : "compta@client.example"},
                                  {"blocked", nullptr}}},
                        {"notes", ""},
                        {"lock", nullptr},
                        {"updated_at", "2025-03-20T10:00:00Z"}},
                   token);
    }
}

} // namespace

// Entry point of the seed. It reads companies, journals, third parties and booked documents, so
// those rows must be in the database before it is called. createKeptRecords comes before the first
// keepRecord.
void seedDocumentFlows(Database& db)
{
    createKeptRecords(db);
    auto companies = db.prepare("SELECT id, code FROM companies ORDER BY id;");
    // The dossiers are collected first and seeded in a second loop, so nothing is written while
    // the companies query is still being stepped through.
    std::vector<Books> all;
    while (companies.step()) {
        Books b;
        b.companyId = companies.integer(0);
        // A company without a code gets "D" and its id, such as D7 for company 7. The code goes
        // into batch ids, file names and external ids, where it keeps the dossiers apart.
        b.code = companies.textOrNull(1).value_or(std::string("D").append(std::to_string(b.companyId)));
        all.push_back(std::move(b));
    }
    for (auto& b : all) {
        // The financial journal with the lowest id serves as the bank account. When there is none,
        // both optionals stay empty and the other seeders still run.
        auto bank = db.prepare(
            "SELECT id, iban FROM journals WHERE company_id = ? AND type = 'financial' ORDER BY id LIMIT 1;");
        if (bank.with(b.companyId).step()) {
            b.bankJournal = bank.integer(0);
            b.bankIban = bank.textOrNull(1);
        }
        // Both parties must be set before the calls below, since the seeders read them from b and
        // do not look them up again.
        b.customer = firstParty(db, b.companyId, "customer");
        b.supplier = firstParty(db, b.companyId, "supplier");
        seedImports(db, b);
        seedBank(db, b);
        seedCardStatement(db, b);
        seedDrafts(db, b);
    }
}

} // namespace kvts
