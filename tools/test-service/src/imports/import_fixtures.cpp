/*
 * Builds made-up results of reading an imported document, chosen by file name from a fixed table.
 * findImportFixture picks the entry, and fixtureExtraction turns it into the extraction JSON,
 * taking the supplier from fixtureParty and the figures from the entry, from a stored document or
 * from the import's id. Amounts travel as decimal text and become JSON only through decimalJson;
 * sums are made in whole cents. The database is only read, and the table is shared and constant,
 * so changes for one import are made on local copies. For the "xml" engine the file's own UBL
 * values are laid over the result last.
 */
#include "imports/import_fixtures.h"

#include "core/database.h"
#include "util/json_text.h"

#include <algorithm>
#include <cctype>

namespace kvts {

namespace {

// The seven parameters share one type, so the compiler will not notice two swapped amounts. Values
// stay text, which keeps "21" and "21.00" or "1.005" as written until the extraction is built.
ImportFixtureLine fxLine(std::string description, std::string quantity, std::string unitPrice, std::string rate,
                         std::string net, std::string vat, std::string gross)
{
    return ImportFixtureLine{std::move(description), std::move(quantity), std::move(unitPrice), std::move(rate),
                             std::move(net),         std::move(vat),      std::move(gross)};
}

// The table: each entry names only what differs from a plain purchase invoice that the
// dossier's first supplier sent and the reading found by its VAT number; the members it leaves
// out keep their defaults, which is the point (hence no warning about them).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
std::vector<ImportFixture> fxMakeFixtures()
{
    // File names must be written in lower case here, because the lookup lowers the wanted name and
    // then compares exactly. The named members of an entry must follow the order in which
    // ImportFixture declares them, or the code does not compile.
    return {
        // Two small lines whose VAT is rounded once per rate group: 2 × 0.07 at 21 % gives 0.03.
        {.fileName = "facture-21.pdf",
         .number = "F2025-0021",
         .lines = {fxLine("Enveloppes", "2", "0.07", "21", "0.14", "0.03", "0.17")}},
        // Every Belgian rate on one invoice, with "21" and "21.00" in one group and a price
        // of three decimals (2 × 10.004: base 20.01).
        {.fileName = "facture-taux.pdf",
         .partyBy = "iban",
         .number = "F2025-0612",
         .communication = "+++090/9337/55493+++",
         .lines = {fxLine("Prestations de conseil", "1", "100.00", "21", "100.00", "21.00", "121.00"),
                   fxLine("Frais de déplacement", "1", "50.00", "21.00", "50.00", "10.50", "60.50"),
                   fxLine("Repas d'affaires", "2", "10.004", "12", "20.01", "2.40", "22.41"),
                   fxLine("Livres", "1", "33.33", "6", "33.33", "2.00", "35.33"),
                   fxLine("Timbres", "1", "15.00", "0", "15.00", "0.00", "15.00")}},
        // A receipt found by the supplier's name alone, with halves to round: 0.125 and 1.005.
        {.fileName = "ticket-caisse.jpg",
         .partyBy = "name",
         .documentType = "receipt",
         .number = "T-88412",
         .dueDate = "",
         .lines = {fxLine("Café", "1", "1.005", "6", "1.005", "0.06", "1.07"),
                   fxLine("Croissant", "1", "0.125", "6", "0.125", "0.01", "0.14")},
         .totalNet = "1.13",
         .totalVat = "0.07",
         .totalGross = "1.20"},
        // A supplier the dossier does not know: the review offers to create it.
        {.fileName = "nouveau-fournisseur.pdf",
         .partyBy = "none",
         .number = "AN-2025-117",
         .lines = {fxLine("Travaux de peinture", "1", "1250.00", "21", "1250.00", "262.50", "1512.50")}},
        // Totals without lines: the review builds one line from them (82.64 + 17.35 is not 21 %).
        {.fileName = "totaux-seuls.pdf",
         .outcome = "needs_review",
         .number = "F2025-0099",
         .totalNet = "82.64",
         .totalVat = "17.35",
         .totalGross = "99.99",
         .warnings = {"lines_missing"}},
        // Lines whose sum leaves a gap to the printed totals.
        {.fileName = "ecart-totaux.pdf",
         .outcome = "needs_review",
         .number = "F2025-0100",
         .lines = {fxLine("Fournitures", "1", "100.00", "21", "100.00", "21.00", "121.00")},
         .totalNet = "100.05",
         .totalVat = "21.01",
         .totalGross = "121.06",
         .warnings = {"totals_mismatch"}},
        // A poor scan: read with little confidence.
        {.fileName = "scan-flou.jpeg",
         .outcome = "needs_review",
         .engine = "ai",
         .partyBy = "name",
         .number = "7781",
         .lines = {fxLine("Divers", "1", "45.50", "21", "45.50", "9.56", "55.06")},
         .warnings = {"low_confidence", "date_uncertain"},
         .confidence = "0.41"},
        // Nothing could be read from the file.
        {.fileName = "page-blanche.pdf", .outcome = "needs_review", .warnings = {"no_text"}, .noExtraction = true},
        {.fileName = "illisible.pdf", .outcome = "error", .error = "The file could not be read.", .noExtraction = true},
        // The same number and amount as a document the dossier holds.
        {.fileName = "doublon-probable.pdf",
         .outcome = "duplicate",
         .lines = {fxLine("Marchandises", "1", "0", "21", "0", "0", "0")},
         .duplicateLevel = "probable"},
        // A credit note of a supplier found by VAT number.
        {.fileName = "note-credit.pdf",
         .documentType = "credit_note",
         .number = "NC2025-004",
         .lines = {fxLine("Retour marchandises", "1", "-80.00", "21", "-80.00", "-16.80", "-96.80")}},
        // A UBL invoice: the "xml" engine reads the file's own values.
        {.fileName = "facture-ubl.xml",
         .engine = "xml",
         .number = "UBL-2025-001",
         .lines = {fxLine("Hébergement", "1", "240.00", "21", "240.00", "50.40", "290.40")},
         .confidence = "1"},
    };
}
#pragma GCC diagnostic pop

// One line of an extraction, as the service writes it.
Json fxLineJson(const std::string& description, Json quantity, Json unitPrice, Json rate, Json net, Json vat,
                Json gross)
{
    // The amounts arrive as ready JSON rather than text so that a caller can pass null for one it
    // does not have, as the UBL reader does for VAT and gross.
    return {{"description", description},       {"quantity", std::move(quantity)}, {"unit_price", std::move(unitPrice)},
            {"vat_rate", std::move(rate)},      {"amount_net", std::move(net)},    {"amount_vat", std::move(vat)},
            {"amount_gross", std::move(gross)}, {"account_suggestion", nullptr}};
}

std::string fxLower(std::string_view text)
{
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which the bytes of accented letters can be where char is signed.
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

// The text of the first <tag>...</tag> (any namespace prefix given in `tag`) at or after `from`.
std::optional<std::string> fxXmlText(const std::string& xml, const std::string& tag, std::size_t from = 0,
                                     std::size_t until = std::string::npos)
{
    // This search also hits longer tag names that merely begin with `tag`; the check of the next
    // character sorts those out. `until` limits where the opening tag may start, and npos means no
    // limit.
    const std::size_t open = xml.find("<" + tag, from);
    if (open == std::string::npos || (until != std::string::npos && open >= until))
        return std::nullopt;
    const char after = open + tag.size() + 1 < xml.size() ? xml[open + tag.size() + 1] : '\0';
    // Only '>' or a space ends the tag name. Otherwise the search goes on one character further,
    // with the same limit.
    if (after != '>' && after != ' ')
        return fxXmlText(xml, tag, open + 1, until);
    // Looking for '>' skips attributes such as a currency or unit code. If it is not found, the
    // next search starts at npos and fails too, so testing both afterwards is enough.
    const std::size_t start = xml.find('>', open);
    const std::size_t end = xml.find("</" + tag, start);
    if (start == std::string::npos || end == std::string::npos)
        return std::nullopt;
    return xml.substr(start + 1, end - start - 1);
}

// Overlays what a UBL invoice says about itself on the fixture's extraction.
void fxReadUbl(const std::string& xml, Json& out)
{
    // Content without the UBL namespace leaves the fixture's values untouched. Past this point a
    // missing element likewise keeps what the fixture gave.
    if (xml.find("urn:oasis:names:specification:ubl") == std::string::npos)
        return;
    if (const auto id = fxXmlText(xml, "cbc:ID"))
        out["number"] = *id;
    if (const auto date = fxXmlText(xml, "cbc:IssueDate"))
        out["date"] = *date;
    if (const auto due = fxXmlText(xml, "cbc:DueDate"))
        out["due_date"] = *due;
    // The customer's block uses the same element names, so the searches for name and VAT number
    // are held between these two positions.
    const std::size_t supplier = xml.find("<cac:AccountingSupplierParty");
    const std::size_t supplierEnd = xml.find("</cac:AccountingSupplierParty");
    if (supplier != std::string::npos) {
        // A reference, so the assignments below change the party inside `out` itself. The
        // registered name is preferred, and the plain name is the fallback.
        Json& party = out["counterparty"];
        if (const auto name = fxXmlText(xml, "cbc:RegistrationName", supplier, supplierEnd))
            party["name"] = *name;
        else if (const auto plain = fxXmlText(xml, "cbc:Name", supplier, supplierEnd))
            party["name"] = *plain;
        if (const auto vat = fxXmlText(xml, "cbc:CompanyID", supplier, supplierEnd))
            party["vat_number"] = *vat;
    }
    Json lines = Json::array();
    // Starting again at `at + 1` moves past the tag just found; without it the loop would find the
    // same line for ever.
    for (std::size_t at = xml.find("<cac:InvoiceLine"); at != std::string::npos;
         at = xml.find("<cac:InvoiceLine", at + 1)) {
        const std::size_t end = xml.find("</cac:InvoiceLine", at);
        // Defaults keep an incomplete line usable: a line that states only a net of 240.00 becomes
        // 1 × 240.00 at rate 0, because the price falls back to the net amount.
        const std::string quantity = fxXmlText(xml, "cbc:InvoicedQuantity", at, end).value_or("1");
        const std::string net = fxXmlText(xml, "cbc:LineExtensionAmount", at, end).value_or("0");
        const std::string rate = fxXmlText(xml, "cbc:Percent", at, end).value_or("0");
        lines.push_back(fxLineJson(fxXmlText(xml, "cbc:Name", at, end).value_or(""), decimalJson(quantity),
                                   decimalJson(fxXmlText(xml, "cbc:PriceAmount", at, end).value_or(net)),
                                   decimalJson(rate), decimalJson(net), nullptr, nullptr));
    }
    // An invoice in which no line was found keeps the fixture's lines instead of ending up with an
    // empty list.
    if (!lines.empty())
        out["lines"] = lines;
    if (const auto net = fxXmlText(xml, "cbc:TaxExclusiveAmount"))
        out["totals"]["net"] = decimalJson(*net);
    if (const auto vat = fxXmlText(xml, "cbc:TaxAmount"))
        out["totals"]["vat"] = decimalJson(*vat);
    if (const auto gross = fxXmlText(xml, "cbc:PayableAmount"))
        out["totals"]["gross"] = decimalJson(*gross);
}

// Both branches are wrapped in Json because a string and nullptr have no common type for the
// conditional.
Json fxTextOrNull(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// Cents of a decimal text, halves away from zero (only for the sums of the totals).
std::int64_t fxCents(const std::string& text)
{
    // std::stod throws on text that holds no number, so an empty amount is caught here and counts
    // as zero.
    if (text.empty())
        return 0;
    const double value = std::stod(text);
    // The cast cuts towards zero, so the half is added or subtracted according to the sign:
    // "0.125" gives 12.5 + 0.5 = 13 cents, and "-80.00" gives -8000.5, cut to -8000.
    return static_cast<std::int64_t>(value < 0 ? value * 100.0 - 0.5 : value * 100.0 + 0.5);
}

std::string fxCentsText(std::int64_t cents)
{
    // The sign is split off first because -5 / 100 is 0 in integers and would lose the minus; this
    // way -5 becomes "-0.05".
    const bool negative = cents < 0;
    const std::int64_t a = negative ? -cents : cents;
    // One digit of cents needs a leading zero, or 107 would read "1.7" instead of "1.07".
    std::string frac = std::to_string(a % 100);
    if (frac.size() < 2)
        frac.insert(0, "0");
    return (negative ? "-" : "") + std::to_string(a / 100) + "." + frac;
}

} // namespace

const std::vector<ImportFixture>& importFixtures()
{
    // Built on the first call and kept until the program ends, so the pointers handed out by
    // findImportFixture stay valid.
    static const std::vector<ImportFixture> table = fxMakeFixtures();
    return table;
}

// The whole name must match apart from case: "FACTURE-21.PDF" is found, the same name behind a
// folder is not. The result is null for an unknown name, and the table keeps ownership.
const ImportFixture* findImportFixture(std::string_view fileName)
{
    const std::string key = fxLower(fileName);
    for (const ImportFixture& f : importFixtures())
        if (f.fileName == key)
            return &f;
    return nullptr;
}

// Empty text becomes null, text that parses becomes the parsed value, and text the parser discards
// is passed on unchanged as a string, so a bad amount stays visible.
Json decimalJson(const std::string& text)
{
    if (text.empty())
        return nullptr;
    Json value = kv::parseJson(text);
    if (value.is_discarded())
        return text;
    return value;
}

FixtureParty fixtureParty(Database& db, std::int64_t companyId, const ImportFixture& fixture)
{
    // This party has no id and is returned before any query, so it does not depend on what the
    // dossier holds.
    if (fixture.partyBy == "none")
        return FixtureParty{std::nullopt, "Atelier Nouvel Horizon SRL", std::string("BE0799123414"),
                            std::string("BE71 0961 2345 6769"), std::string("Rue des Tanneurs 12, 1000 Bruxelles")};
    // Ordering by id makes the choice repeatable: the supplier with the lowest id in this company.
    auto q = db.prepare("SELECT id, name, vat_number, iban, address FROM third_parties WHERE company_id = ? "
                        "AND type = 'supplier' ORDER BY id LIMIT 1;");
    FixtureParty party;
    // A company without suppliers still gets a name, but no id, VAT number or IBAN, so those
    // fields are null in the extraction whatever `partyBy` says.
    if (!q.with(companyId).step())
        return FixtureParty{std::nullopt, "Fournisseur inconnu", std::nullopt, std::nullopt, std::nullopt};
    party.id = q.integer(0);
    party.name = q.text(1);
    party.vatNumber = q.textOrNull(2);
    party.iban = q.textOrNull(3);
    party.address = q.textOrNull(4);
    return party;
}

Json fixtureExtraction(Database& db, std::int64_t companyId, const ImportFixture& fixture, std::int64_t importId,
                       const std::string& content)
{
    // The caller receives JSON null, not an empty object, and the database is not touched.
    if (fixture.noExtraction)
        return nullptr;
    const FixtureParty party = fixtureParty(db, companyId, fixture);
    // What the document shows of its party depends on how the dossier recognises it.
    Json counterparty = {{"name", party.name},
                         {"vat_number", nullptr},
                         {"enterprise_number", nullptr},
                         {"address", fxTextOrNull(party.address)},
                         {"iban", nullptr},
                         {"bic", nullptr},
                         {"email", nullptr},
                         {"phone", nullptr}};
    // "vat" shows only the VAT number, "iban" only the account, "none" both, and "name" neither,
    // leaving the name as the clue.
    if (fixture.partyBy == "vat" || fixture.partyBy == "none")
        counterparty["vat_number"] = fxTextOrNull(party.vatNumber);
    if (fixture.partyBy == "iban" || fixture.partyBy == "none") {
        counterparty["iban"] = fxTextOrNull(party.iban);
        // Read off the letterhead in capitals, so only the account number finds it.
        std::string shouted = party.name;
        std::transform(shouted.begin(), shouted.end(), shouted.begin(),
                       [](unsigned char c) { return char(std::toupper(c)); });
        if (fixture.partyBy == "iban")
            counterparty["name"] = shouted;
    }

    // Entries without a number get one from the import's id, so two imports of such a file carry
    // different numbers.
    std::string number = fixture.number.empty() ? "IMP-" + std::to_string(importId) : fixture.number;
    std::vector<ImportFixtureLine> lines = fixture.lines;
    std::string totalNet = fixture.totalNet;
    std::string totalVat = fixture.totalVat;
    std::string totalGross = fixture.totalGross;
    if (fixture.duplicateLevel == "probable") {
        // Takes the newest numbered purchase document and repeats it as a single line of quantity
        // 1, so number and totals agree with it exactly. If the company has none, the entry's zero
        // line and the number made from the id remain.
        auto q = db.prepare("SELECT number, amount_net_cents, amount_vat_cents, amount_gross_cents FROM documents "
                            "WHERE company_id = ? AND direction = 'purchase' AND number IS NOT NULL "
                            "ORDER BY id DESC LIMIT 1;");
        if (q.with(companyId).step()) {
            number = q.text(0);
            totalNet = fxCentsText(q.integer(1));
            totalVat = fxCentsText(q.integer(2));
            totalGross = fxCentsText(q.integer(3));
            lines = {fxLine("Marchandises", "1", totalNet, "21", totalNet, totalVat, totalGross)};
        }
    }
    // The net total is tested so that an entry with totals but no lines stays without lines, and
    // the duplicate level so that a duplicate is not replaced.
    if (fixture.lines.empty() && fixture.totalNet.empty() && fixture.duplicateLevel.empty()) {
        // The plain invoice of a name the table does not know.
        const std::int64_t net = 20000 + importId * 100;
        lines = {fxLine("Marchandises", "1", fxCentsText(net), "21", fxCentsText(net), fxCentsText(net * 21 / 100),
                        fxCentsText(net + net * 21 / 100))};
    }

    Json rows = Json::array();
    std::int64_t sumNet = 0;
    std::int64_t sumVat = 0;
    std::int64_t sumGross = 0;
    Json breakdown = Json::array();
    for (const ImportFixtureLine& l : lines) {
        rows.push_back(fxLineJson(l.description, decimalJson(l.quantity), decimalJson(l.unitPrice),
                                  decimalJson(l.vatRate), decimalJson(l.amountNet), decimalJson(l.amountVat),
                                  decimalJson(l.amountGross)));
        // Each amount is rounded to cents before it is added, while the row above keeps its text
        // as written. For "facture-taux.pdf" the sums are 218.34, 35.90 and 254.24.
        sumNet += fxCents(l.amountNet);
        sumVat += fxCents(l.amountVat);
        sumGross += fxCents(l.amountGross);
    }
    // A total given by the entry wins over the sum, each on its own. That keeps the gap in
    // "ecart-totaux.pdf": 100.05 printed against 100.00 from the lines.
    Json totals = {{"net", decimalJson(totalNet.empty() ? fxCentsText(sumNet) : totalNet)},
                   {"vat", decimalJson(totalVat.empty() ? fxCentsText(sumVat) : totalVat)},
                   {"gross", decimalJson(totalGross.empty() ? fxCentsText(sumGross) : totalGross)},
                   {"vat_breakdown", breakdown}};
    // Empty due dates and communications are written as null, not as empty text. The payment IBAN
    // repeats the counterparty's, so it is null wherever the document shows no account.
    Json out = {
        {"document_type", fixture.documentType},
        {"direction", fixture.direction},
        {"counterparty", counterparty},
        {"number", number},
        {"date", fixture.date},
        {"due_date", fixture.dueDate.empty() ? Json(nullptr) : Json(fixture.dueDate)},
        {"structured_communication", fixture.communication.empty() ? Json(nullptr) : Json(fixture.communication)},
        {"currency", "EUR"},
        {"lines", rows},
        {"totals", totals},
        {"payment", {{"iban", counterparty["iban"]}, {"bic", nullptr}}},
        {"nature", fixture.documentType == "receipt" ? Json("receipt") : Json(nullptr)},
        {"confidence", decimalJson(fixture.confidence)},
        {"language", "fr"}};
    // Must come after `out` is complete, since it overwrites single fields and relies on the
    // fixture's values for those the file does not state.
    if (fixture.engine == "xml")
        fxReadUbl(content, out);
    return out;
}

} // namespace kvts
