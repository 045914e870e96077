// The large bank register of the inbox dossier (the last one): 300 statement lines of 2025 over
// two financial journals, so that every filter of the bank tab has something to find and a page
// of 200 is full. Lines are pending, booked or ignored; proposals are "high", "medium" or "low"
// with each reason; justifications of the six link types with and without a document or a file;
// money in and out; a few lines on an account no journal holds; most from a CODA file.
//
// Everything derives from the line's number, so the register is the same on every run.
#include "core/database.h"
#include "core/records_json.h"
#include "core/seed.h"
#include "documents/routes_documents.h"

#include <array>
#include <optional>
#include <string>

namespace kvts {

namespace {

struct BankSeedJournal {
    std::int64_t id = 0;
    std::string code;
    std::string label;
    std::string iban;
};

Json bankSeedJournalRef(const BankSeedJournal& j)
{
    return Json{{"id", j.id}, {"code", j.code}, {"label", j.label}, {"type", "financial"}, {"iban", j.iban}};
}

Json bankSeedEntry(std::int64_t id, std::int64_t number, const char* journal, const char* party)
{
    Json entry = {{"id", id}, {"number", number}, {"journal", {{"code", journal}}}};
    if (party)
        entry["third_party"] = {{"name", party}};
    return entry;
}

// One link of each type, with or without a document or a file, by the line's number.
Json bankSeedLinks(int n)
{
    static const std::array<const char*, 6> types = {"document",        "transfer", "credit", "supporting_document",
                                                     "vat_declaration", "loyalty"};
    if (n % 3 != 0)
        return Json::array();
    const char* type = types[static_cast<std::size_t>(n / 3) % types.size()];
    Json link = {{"type", type}, {"amount", (n % 2) ? Json(12.5 * n) : Json(0)}};
    if (std::string(type) == "document" && n % 2 == 0)
        link["document"] = {{"id", 5000 + n},
                            {"number", "F2025-" + std::to_string(n)},
                            {"amount_gross", 10.0 * n},
                            {"third_party", {{"name", "Office Plus SA"}}},
                            {"pdf_url", "/files/bank-link-" + std::to_string(n) + ".pdf"}};
    else if (n % 4 == 0)
        link["label"] = std::string("Pièce ") + std::to_string(n);
    else if (n % 5 == 0)
        link["reference"] = "REF-" + std::to_string(n);
    if (n % 6 == 0 && !link.contains("document"))
        link["file_url"] = "/files/bank-support-" + std::to_string(n) + ".pdf";
    return Json::array({link});
}

} // namespace

void seedBankRegister(Database& db, const SeedFacts& facts)
{
    const std::int64_t companyId = facts.dossiers.back().id;
    std::vector<BankSeedJournal> journals;
    {
        auto q = db.prepare("SELECT id, code, label, COALESCE(iban, '') FROM journals WHERE company_id = ? "
                            "AND type = 'financial' ORDER BY id;");
        q.with(companyId);
        while (q.step())
            journals.push_back({q.integer(0), q.text(1), q.text(2), q.text(3)});
    }
    if (journals.empty())
        return;
    if (journals.size() < 2) {
        // Its own bank account when the chart has a second one, else the first journal's.
        std::optional<std::int64_t> control;
        auto first = db.prepare("SELECT control_account_id FROM journals WHERE id = ?;");
        if (first.with(journals.front().id).step() && !first.isNull(0))
            control = first.integer(0);
        auto other = db.prepare("SELECT id FROM accounts WHERE company_id = ? AND number LIKE '55%' AND id <> ? "
                                "ORDER BY number LIMIT 1;");
        if (other.with(companyId, control.value_or(0)).step())
            control = other.integer(0);
        auto insert = db.prepare("INSERT INTO journals (company_id, code, label, type, control_account_id, iban) "
                                 "VALUES (?, 'KBC', 'KBC Business', 'financial', ?, 'BE68539007547034');");
        insert.with(companyId, control).run();
        journals.push_back({db.lastInsertId(), "KBC", "KBC Business", "BE68539007547034"});
    }

    static const std::array<const char*, 5> parties = {"Office Plus SA", "Électricité Gilson SRL",
                                                       "Collège Saint-Louis ASBL", "Menuiserie Hansen SRL",
                                                       "Station Jambes SA"};
    static const std::array<const char*, 4> reasons = {"structured_communication", "brevalund_link",
                                                       "amount_and_third_party", "amount_only"};
    static const std::array<const char*, 3> confidences = {"high", "medium", "low"};
    // The three lines of every dossier are already there: 297 more make 300.
    for (int n = 1; n <= 297; ++n) {
        const BankSeedJournal& journal = journals[static_cast<std::size_t>(n % 2)];
        const bool noJournal = n % 37 == 0;
        const char* party = parties[static_cast<std::size_t>(n) % parties.size()];
        const bool incoming = n % 4 == 0;
        const std::int64_t cents = (incoming ? 1 : -1) * (1500 + (n * 7919) % 250000);
        const int month = 1 + n % 12;
        const int day = 1 + n % 28;
        char date[11];
        std::snprintf(date, sizeof date, "2025-%02d-%02d", month, day);
        std::string status = "pending";
        if (n % 5 == 1)
            status = "booked";
        else if (n % 11 == 2)
            status = "ignored";
        Json matched = nullptr;
        Json confidence = nullptr;
        Json reason = nullptr;
        if (status != "booked" && n % 3 != 2) {
            matched = bankSeedEntry(80000 + n, 1000 + n, incoming ? "VEN" : "ACH", n % 2 ? party : nullptr);
            confidence = n % 13 == 0 ? Json(nullptr) : Json(confidences[static_cast<std::size_t>(n / 3) % 3]);
            reason = n % 17 == 0 ? Json("other_rule") : Json(reasons[static_cast<std::size_t>(n / 2) % 4]);
        }
        Json line = {{"amount", money(cents)},
                     {"currency", "EUR"},
                     {"value_date", date},
                     {"journal", noJournal ? Json(nullptr) : bankSeedJournalRef(journal)},
                     {"account_iban", noJournal ? Json("BE71096123456769") : Json(journal.iban)},
                     {"counterpart_name", n % 19 == 0 ? Json(nullptr) : Json(party)},
                     {"counterpart_iban", "BE" + std::to_string(10 + n % 89) + "0001234567" + std::to_string(n % 10)},
                     {"communication", n % 7 == 0 ? Json(nullptr)
                                                  : Json("+++090/" + std::to_string(1000 + n) + "/"
                                                         + std::to_string(10000 + n) + "+++")},
                     {"description", std::string(incoming ? "Virement reçu " : "Paiement ") + std::to_string(n)},
                     {"status", status},
                     {"payload", n % 8 == 0 ? Json::object() : Json{{"coda_file_id", 900 + n % 4}}},
                     {"links", bankSeedLinks(n)},
                     {"matched_entry", matched},
                     {"match_confidence", confidence},
                     {"match_reason", reason},
                     {"booked_account", nullptr},
                     {"journal_entry_id", status == "booked" ? Json(70000 + n) : Json(nullptr)},
                     {"journal_entry",
                      // A booked line names its entry, as the real service's do.
                      status == "booked" ? bankSeedEntry(70000 + n, 500 + n, "BNK", nullptr) : Json(nullptr)}};
        // A few high-confidence proposals the service will not book all at once, one of them
        // without a reason.
        if (status == "pending" && confidence == "high" && n % 10 == 3)
            line["skip_reason"] = n % 20 == 3 ? "" : "Le montant de la facture a changé.";
        keepRecord(db, "bank_transaction", companyId, std::nullopt, std::move(line));
    }
}

} // namespace kvts
