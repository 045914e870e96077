// What building records costs on top of parsing the service's JSON, on the two largest
// pages the application reads: 10,000 inbox documents and 10,000 journal entries, made
// up here with the shape and variety of real answers; and a page of 10,000 bank statement
// lines and one of 10,000 revisions of a dossier's history, read from the tree against read in
// place (the "Bank" and "History" runs).
//
// Goals: building the records adds at most 50% to nlohmann's parse (ratio <= 1.5), and a
// record takes at most three times the bytes of its JSON text. The same text is read both by
// nlohmann's parser (Json::parse, the reading of old) and by parseJson (simdjson underneath,
// the "Fast" runs): the tree alone at least 6 times faster. The program reads an answer's
// text in place, with no tree made (readJsonText, the "InPlace" runs): text to records at
// least 6 times faster than nlohmann's path.
//
// Memory is measured with glibc's mallinfo2(): the bytes the allocator has handed out
// (uordblks, plus hblkhd for blocks it mapped directly) before and after the records are
// built from an already parsed page, divided by the number of records. That counts every
// allocation, the QString buffers that Qt takes with malloc included, and the
// allocator's own per-block overhead, as the process really pays it. The JSON text of a
// record is its compact dump. The same is measured for the page read in place from its text
// (goal: at most twice the text), and what stays once its records went (no tree).
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <QDateTime>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <map>
#include <optional>
#include <random>
#include <string>

#include "models/bank.h"
#include "models/bookkeeping.h"
#include "models/document.h"
#include "models/history.h"
#include "models/paged_result.h"
#include "util/json_text.h"
#include "util/json_view.h"

using namespace kv;

namespace {

constexpr int kRecords = 10'000;

const char* const kSuppliers[] = {
    "Meunerie Stas SA",       "Énergies Mosanes SA",     "Transports Collignon SRL",     "Garage Lambert SA",
    "Télécom Meuse SA",       "Moulins de Lorraine SAS", "Atelier Pâtissier Renard SRL", "Dubois Immo SRL",
    "Imprimerie Delvaux SRL", "Brasserie Van Acker BV",  "Hôtel Le Beffroi SRL",         "Café De Kroon BV",
};
const char* const kVatNumbers[] = {
    "BE0812.345.603", "BE0892.177.393", "BE0520.399.159", "BE0411.289.797", "BE0488.712.328", "FR40303265045",
    "BE0667.712.069", "BE0701.245.563", "BE0845.006.689", "BE0403.881.274", "BE0654.321.022", "BE0776.123.427",
};
const char* const kLineTexts[] = {
    "Farine de froment T65 - sac 25 kg", "Levure fraîche - bloc 500 g",   "Frais de livraison",
    "Beurre de laiterie 82 % - 10 kg",   "Électricité - acompte mensuel", "Carburant camionnette",
    "Pains de campagne 800 g",           "Croissants pur beurre",         "Entretien four à soles",
};
const char* const kAccounts[][2] = {
    {"604000", "Achats de marchandises"},
    {"604100", "Matières premières boulangerie"},
    {"612000", "Électricité"},
    {"613500", "Frais de transport"},
    {"700000", "Ventes de marchandises"},
    {"611000", "Entretien et réparations"},
};

std::string date(std::mt19937& rng, int year)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, static_cast<int>(rng() % 12) + 1,
                  static_cast<int>(rng() % 28) + 1);
    return buf;
}

std::string timestamp(std::mt19937& rng)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "2024-%02d-%02dT%02d:%02d:%02d.000000Z", static_cast<int>(rng() % 12) + 1,
                  static_cast<int>(rng() % 28) + 1, static_cast<int>(rng() % 24), static_cast<int>(rng() % 60),
                  static_cast<int>(rng() % 60));
    return buf;
}

// Amounts as the service sends them: mostly numbers, the decimal columns as texts.
Json money(std::mt19937& rng, double value)
{
    const double cents = static_cast<double>(static_cast<std::int64_t>(value * 100)) / 100;
    if (rng() % 3 == 0) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.2f", cents);
        return buf;
    }
    return cents;
}

Json accountRef(std::mt19937& rng)
{
    const auto& a = kAccounts[rng() % std::size(kAccounts)];
    return Json{{"id", 90600 + static_cast<int>(rng() % 40)}, {"number", a[0]}, {"label", a[1]}};
}

Json document(std::mt19937& rng, int i)
{
    const std::size_t party = rng() % std::size(kSuppliers);
    const bool purchase = rng() % 3 != 0;
    const bool booked = rng() % 4 != 0;
    const std::string number = (purchase ? "ACH-24-" : "F-2024-") + std::to_string(10000 + i);
    Json lines = Json::array();
    double net = 0;
    const int lineCount = 1 + static_cast<int>(rng() % 4);
    for (int l = 0; l < lineCount; ++l) {
        const double qty = 1 + static_cast<double>(rng() % 60);
        const double price = static_cast<double>(rng() % 5000) / 100 + 0.5;
        net += qty * price;
        lines.push_back({{"id", 990000 + i * 4 + l},
                         {"description", kLineTexts[rng() % std::size(kLineTexts)]},
                         {"quantity", qty},
                         {"unit_price", price},
                         {"tax_rate", rng() % 2 ? 6 : 21},
                         {"amount_net", money(rng, qty * price)},
                         {"recorded_account_number", "604000"},
                         {"recorded_account", accountRef(rng)},
                         {"actual_account", nullptr},
                         {"corrected_at", rng() % 10 == 0 ? Json(timestamp(rng)) : Json(nullptr)}});
    }
    const std::string base =
        "https://api.kestravon.example/v1/companies/c7Hq2LmX9pA4vR1sT/documents/" + std::to_string(88000 + i);
    Json doc = {
        {"id", 88000 + i},
        {"external_id", "inv_2024_" + std::to_string(i)},
        {"type", purchase ? "purchases" : "invoices"},
        {"direction", purchase ? "purchase" : "sale"},
        {"is_credit_note", rng() % 20 == 0},
        {"number", number},
        {"document_date", date(rng, 2024)},
        {"due_date", date(rng, 2024)},
        {"subject", std::string(kLineTexts[rng() % std::size(kLineTexts)]) + " - novembre"},
        {"communication", "+++124/0018/71206+++"},
        {"currency", "EUR"},
        {"amount_net", money(rng, net)},
        {"amount_vat", money(rng, net * 0.06)},
        {"amount_gross", money(rng, net * 1.06)},
        {"is_paid", booked && rng() % 2 == 0},
        {"third_party_id", 4400 + static_cast<int>(party)},
        {"third_party", {{"id", 4400 + static_cast<int>(party)}, {"name", kSuppliers[party]}}},
        {"third_party_vat", kVatNumbers[party]},
        {"pdf_url", base + "/pdf"},
        {"pdf_generated", !purchase},
        {"thumbnail_url", base + "/thumbnail"},
        {"xml_url", rng() % 3 == 0 ? Json(base + "/xml") : Json(nullptr)},
        {"status", booked ? "booked" : "pending"},
        {"journal_entry_id", booked ? Json(400000 + i) : Json(nullptr)},
        {"lines", lines},
        {"origin", purchase ? "brevalund" : "kestravon"},
        {"accountant_locked", rng() % 5 == 0},
        {"brevalund_push_status", booked ? Json("pushed") : Json(nullptr)},
        {"files", Json::array({{{"kind", "main"},
                                {"name", number + ".pdf"},
                                {"mime", "application/pdf"},
                                {"size", 100000 + static_cast<int>(rng() % 200000)},
                                {"file_url", "https://files.kestravon.example/s/" + std::to_string(rng()) + "/" + number
                                                 + ".pdf"}}})},
        {"has_probable_duplicate", rng() % 30 == 0},
        {"merged_into_document_id", nullptr},
    };
    if (rng() % 3 == 0)
        doc["payload"] = {{"accountant_sends",
                           Json::array({{{"email", "c.lemaire@fiduciaire-lemaire.be"}, {"sent_at", timestamp(rng)}}})},
                          {"accounting_software",
                           {{"software", "winauditor"},
                            {"ref", "ACH-2024-" + std::to_string(i)},
                            {"status", "applied"},
                            {"synced_at", timestamp(rng)}}}};
    return doc;
}

Json entry(std::mt19937& rng, int i)
{
    const std::size_t party = rng() % std::size(kSuppliers);
    const bool purchase = rng() % 2 == 0;
    Json lines = Json::array();
    double total = 0;
    const int lineCount = 2 + static_cast<int>(rng() % 3);
    for (int l = 0; l < lineCount - 1; ++l) {
        const double amount = static_cast<double>(rng() % 200000) / 100;
        total += amount;
        lines.push_back({{"account", accountRef(rng)},
                         {"debit", purchase ? money(rng, amount) : Json(0)},
                         {"credit", purchase ? Json(0) : money(rng, amount)},
                         {"label", kLineTexts[rng() % std::size(kLineTexts)]},
                         {"reconciliation_code", nullptr},
                         {"third_party_id", nullptr}});
    }
    lines.push_back({{"account",
                      {{"id", purchase ? 90518 : 90412},
                       {"number", purchase ? "440000" : "400000"},
                       {"label", purchase ? "Fournisseurs" : "Clients"}}},
                     {"debit", purchase ? Json(0) : money(rng, total)},
                     {"credit", purchase ? money(rng, total) : Json(0)},
                     {"label", nullptr},
                     {"reconciliation_code", rng() % 2 ? Json("A" + std::to_string(i % 97)) : Json(nullptr)},
                     {"third_party_id", 4400 + static_cast<int>(party)}});
    return {
        {"id", 400000 + i},
        {"number", 1 + i},
        {"entry_date", date(rng, 2024)},
        {"due_date", purchase ? Json(date(rng, 2024)) : Json(nullptr)},
        {"label", std::string(kSuppliers[party]) + " - " + std::to_string(10000 + i)},
        {"journal",
         {{"id", purchase ? 5121 : 5120},
          {"code", purchase ? "ACH" : "VNT"},
          {"label", purchase ? "Achats" : "Ventes"},
          {"type", purchase ? "purchase" : "sale"},
          {"is_active", true},
          {"is_default", 1}}},
        {"reference", std::to_string(10000 + i)},
        {"third_party", {{"id", 4400 + static_cast<int>(party)}, {"name", kSuppliers[party]}}},
        {"lines", lines},
        {"status", rng() % 50 == 0 ? "reversed" : "posted"},
        {"reversed_entry_id", nullptr},
        {"posted_at", timestamp(rng)},
        {"created_by", 91},
        {"provisional_number", nullptr},
        {"document", rng() % 2 ? Json{{"id", 88000 + i},
                                      {"type", "purchases"},
                                      {"number", "ACH-24-" + std::to_string(i)},
                                      {"third_party_name", kSuppliers[party]},
                                      {"pdf_url", nullptr},
                                      {"xml_url", nullptr}}
                               : Json(nullptr)},
    };
}

// A bank statement line with its proposal or its booking, and a justification for half of them.
Json bankLine(std::mt19937& rng, int i)
{
    const std::size_t party = rng() % std::size(kSuppliers);
    const bool booked = rng() % 3 != 0;
    const std::string reference = "ACH-24-" + std::to_string(10000 + i);
    Json links = Json::array();
    if (rng() % 2 == 0)
        links.push_back({{"id", 700000 + i},
                         {"type", "document"},
                         {"amount", money(rng, -20.0 - static_cast<double>(rng() % 90000) / 100)},
                         {"label", kLineTexts[rng() % std::size(kLineTexts)]},
                         {"reference", reference},
                         {"file_url", nullptr},
                         {"document",
                          {{"id", 88000 + i},
                           {"number", reference},
                           {"type", "purchases"},
                           {"document_date", date(rng, 2024)},
                           {"amount_gross", money(rng, static_cast<double>(rng() % 90000) / 100)},
                           {"third_party_name", kSuppliers[party]},
                           {"pdf_url", "https://files.example.test/documents/" + std::to_string(88000 + i) + ".pdf"},
                           {"status", "booked"}}}});
    const Json entry = {{"number", 1 + i},
                        {"journal", {{"code", booked ? "BQ1" : "ACH"}}},
                        {"third_party", {{"name", kSuppliers[party]}}}};
    return Json{
        {"id", 500000 + i},
        {"amount", money(rng, static_cast<double>(rng() % 400000) / 100 - 2000.0)},
        {"currency", "EUR"},
        {"value_date", date(rng, 2024)},
        {"journal", {{"id", 5121}, {"code", "BQ1"}, {"label", "Banque KBC"}, {"type", "bank"}, {"is_active", true}}},
        {"account_iban", "BE71096123456769"},
        {"account_bank", "KBC"},
        {"counterpart_name", kSuppliers[party]},
        {"counterpart_iban", "BE68539007547034"},
        {"communication", "+++124/0018/" + std::to_string(10000 + i) + "+++"},
        {"description", nullptr},
        {"status", booked ? "booked" : "pending"},
        {"payload", {{"coda_file_id", 31 + i / 500}}},
        {"links", links},
        {"matched_entry", booked ? Json(nullptr) : entry},
        {"match_confidence", booked ? Json(nullptr) : Json("high")},
        {"match_reason", booked ? Json(nullptr) : Json("structured_communication")},
        {"matched_at", booked ? Json(nullptr) : Json(timestamp(rng))},
        {"booked_account", booked ? accountRef(rng) : Json(nullptr)},
        {"journal_entry_id", booked ? Json(400000 + i) : Json(nullptr)},
        {"journal_entry", booked ? entry : Json(nullptr)},
    };
}

// A revision of the dossier's history, with the changes of an edit of a document or an entry.
Json revision(std::mt19937& rng, int i)
{
    const bool edit = rng() % 3 != 0;
    Json changes = Json::array();
    if (edit)
        for (int c = 0, n = 1 + static_cast<int>(rng() % 4); c < n; ++c)
            changes.push_back({{"label", kLineTexts[rng() % std::size(kLineTexts)]},
                               {"field", "amount_net"},
                               {"old", money(rng, static_cast<double>(rng() % 90000) / 100)},
                               {"new", c % 2 ? Json(rng() % 2 == 0) : money(rng, static_cast<double>(rng() % 90000) / 100)}});
    return Json{{"id", 900000 + i},
                {"action", edit ? "updated" : "created"},
                {"subject_type", i % 2 ? "document" : "journal_entry"},
                {"subject_id", 88000 + i},
                {"subject_label", "ACH-24-" + std::to_string(1000 + i)},
                {"user", {{"id", 91}, {"name", "Claire Delvaux"}}},
                {"actor_name", nullptr},
                {"changes", changes},
                {"version", 1 + i % 7},
                {"operation_id", "op-" + std::to_string(i)},
                {"origin", i % 5 ? "online" : "offline_sync"},
                {"device_name", i % 5 ? Json(nullptr) : Json("PC Bureau")},
                {"occurred_at", timestamp(rng)},
                {"created_at", timestamp(rng)},
                {"can_revert", edit},
                {"revert_blocked_reason", edit ? Json(nullptr) : Json("created")}};
}

template <typename Make>
std::string page(Make make, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    Json data = Json::array();
    for (int i = 0; i < kRecords; ++i)
        data.push_back(make(rng, i));
    return Json{{"data", data}, {"total", 48211}, {"current_page", 1}, {"last_page", 5}, {"counts", {{"pending", 12}}}}
        .dump();
}

const std::string& documentsPage()
{
    static const std::string text = page(document, 20241118);
    return text;
}
const std::string& entriesPage()
{
    static const std::string text = page(entry, 20241119);
    return text;
}
const std::string& bankPage()
{
    static const std::string text = page(bankLine, 20241120);
    return text;
}
const std::string& historyPage()
{
    static const std::string text = page(revision, 20241121);
    return text;
}

// Every run below times what it makes and nothing of its undoing: the value of the round
// before is destroyed with the timer paused. Destroying a tree is nlohmann's own code for
// both parsers' trees alike (a tenth of a second for a page, a third of the fast path's time
// if it were counted), and records' destructors are the same on both sides.

// Each run starts from a heap handed back to the system: what one run leaves behind (nlohmann's
// parse frees as much as it keeps) would otherwise slow whichever run comes after it.
void freshHeap() { malloc_trim(0); }

// `parse` makes the tree, in the round's time; with `dropTree` its destruction counts too.
template <typename Parse>
void tree(benchmark::State& state, const std::string& text, Parse parse, bool dropTree)
{
    freshHeap();
    std::optional<Json> kept;
    for (auto _ : state) {
        state.PauseTiming();
        kept.reset();
        state.ResumeTiming();
        kept.emplace(parse(text));
        if (dropTree)
            kept.reset();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

// Text to records: the tree is made, read and dropped in the round's time.
template <typename R, typename Parse>
void records(benchmark::State& state, const std::string& text, Parse parse)
{
    freshHeap();
    std::optional<PagedResult<R>> kept;
    for (auto _ : state) {
        state.PauseTiming();
        kept.reset();
        state.ResumeTiming();
        const Json json = parse(text);
        kept.emplace(PagedResult<R>::fromJson(json));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

// Text to records as the program reads an answer: the readers read the parsed text in place.
template <typename R>
void recordsInPlace(benchmark::State& state, const std::string& text)
{
    freshHeap();
    std::optional<PagedResult<R>> kept;
    for (auto _ : state) {
        state.PauseTiming();
        kept.reset();
        state.ResumeTiming();
        kept = readJsonText(text, [](const auto& root) { return PagedResult<R>::fromJson(root); });
    }
    if (!kept)
        state.SkipWithError("the page did not read");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

// The readers alone, from a tree made once: what neither parser can take away.
template <typename R>
void readersOnly(benchmark::State& state, const std::string& text)
{
    freshHeap();
    const Json json = parseJson(text);
    std::optional<PagedResult<R>> kept;
    for (auto _ : state) {
        state.PauseTiming();
        kept.reset();
        state.ResumeTiming();
        kept.emplace(PagedResult<R>::fromJson(json));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

Json nlohmannParse(const std::string& text) { return Json::parse(text); }
Json fastParse(const std::string& text) { return parseJson(text); }

void BM_DocumentsParse(benchmark::State& s) { tree(s, documentsPage(), nlohmannParse, false); }
void BM_DocumentsParseAndDrop(benchmark::State& s) { tree(s, documentsPage(), nlohmannParse, true); }
void BM_DocumentsParseAndBuild(benchmark::State& s) { records<ImportedDocument>(s, documentsPage(), nlohmannParse); }
void BM_EntriesParse(benchmark::State& s) { tree(s, entriesPage(), nlohmannParse, false); }
void BM_EntriesParseAndDrop(benchmark::State& s) { tree(s, entriesPage(), nlohmannParse, true); }
void BM_EntriesParseAndBuild(benchmark::State& s) { records<JournalEntry>(s, entriesPage(), nlohmannParse); }
void BM_DocumentsParseFast(benchmark::State& s) { tree(s, documentsPage(), fastParse, false); }
void BM_DocumentsParseAndDropFast(benchmark::State& s) { tree(s, documentsPage(), fastParse, true); }
void BM_DocumentsParseAndBuildFast(benchmark::State& s) { records<ImportedDocument>(s, documentsPage(), fastParse); }
void BM_EntriesParseFast(benchmark::State& s) { tree(s, entriesPage(), fastParse, false); }
void BM_EntriesParseAndDropFast(benchmark::State& s) { tree(s, entriesPage(), fastParse, true); }
void BM_EntriesParseAndBuildFast(benchmark::State& s) { records<JournalEntry>(s, entriesPage(), fastParse); }
void BM_DocumentsReadInPlace(benchmark::State& s) { recordsInPlace<ImportedDocument>(s, documentsPage()); }
void BM_EntriesReadInPlace(benchmark::State& s) { recordsInPlace<JournalEntry>(s, entriesPage()); }
void BM_BankParseAndBuildFast(benchmark::State& s) { records<BankTransaction>(s, bankPage(), fastParse); }
void BM_BankReadInPlace(benchmark::State& s) { recordsInPlace<BankTransaction>(s, bankPage()); }
void BM_HistoryParseAndBuildFast(benchmark::State& s) { records<HistoryRevision>(s, historyPage(), fastParse); }
void BM_HistoryReadInPlace(benchmark::State& s) { recordsInPlace<HistoryRevision>(s, historyPage()); }
void BM_DocumentsReaders(benchmark::State& s) { readersOnly<ImportedDocument>(s, documentsPage()); }
void BM_EntriesReaders(benchmark::State& s) { readersOnly<JournalEntry>(s, entriesPage()); }

// A page takes about a second to parse: a few runs each keep the ratio steady.
BENCHMARK(BM_DocumentsParse)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_DocumentsParseAndDrop)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_DocumentsParseAndBuild)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_EntriesParse)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_EntriesParseAndDrop)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_EntriesParseAndBuild)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_DocumentsParseFast)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_DocumentsParseAndDropFast)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_DocumentsParseAndBuildFast)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_EntriesParseFast)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_EntriesParseAndDropFast)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_EntriesParseAndBuildFast)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_DocumentsReadInPlace)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_EntriesReadInPlace)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_BankParseAndBuildFast)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_BankReadInPlace)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_HistoryParseAndBuildFast)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_HistoryReadInPlace)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_DocumentsReaders)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_EntriesReaders)->Unit(benchmark::kMillisecond)->MinTime(3.0);

std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Bytes per record of the built page against the bytes of a record's JSON text.
template <typename R>
void reportMemory(const char* name, const std::string& text)
{
    const Json json = Json::parse(text);
    std::size_t textBytes = 0;
    for (const Json& e : json.at("data"))
        textBytes += e.dump().size();
    malloc_trim(0);
    const std::size_t before = heapInUse();
    {
        const auto records = PagedResult<R>::fromJson(json);
        const std::size_t after = heapInUse();
        const double perRecord = static_cast<double>(after - before) / static_cast<double>(records.data.size());
        const double perText = static_cast<double>(textBytes) / static_cast<double>(records.data.size());
        std::printf("%-10s memory per record %7.0f B, JSON text per record %6.0f B: %.2fx (goal <= 3x)\n", name,
                    perRecord, perText, perRecord / perText);
    }
    // Read in place from the text, as the program reads a page: what the heap holds once the
    // page is read is the records alone (a tree left alive would add some ten times the
    // text). The parser's buffers, kept for the next text, are made by a first reading.
    (void)readJsonText(text, [](const auto& root) { return PagedResult<R>::fromJson(root).data.size(); });
    malloc_trim(0);
    const std::size_t beforeText = heapInUse();
    {
        const auto records = readJsonText(text, [](const auto& root) { return PagedResult<R>::fromJson(root); });
        const std::size_t after = heapInUse();
        const double count = static_cast<double>(records->data.size());
        const double perRecord = static_cast<double>(after - beforeText) / count;
        const double perText = static_cast<double>(textBytes) / count;
        std::printf("%-10s read in place: memory per record %7.0f B, JSON text per record %6.0f B: %.2fx (goal <= "
                    "2x)\n",
                    name, perRecord, perText, perRecord / perText);
    }
    const std::size_t afterDrop = heapInUse();
    std::printf("%-10s read in place: left on the heap once the records went: %.0f B per record\n", name,
                (static_cast<double>(afterDrop) - static_cast<double>(beforeText)) / kRecords);
}

// Keeps the console output and remembers each benchmark's times for the ratios. The
// ratio is given on CPU time too: both sides run on one thread, and on a busy machine
// the wall clock also counts the time other processes had the core.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                m_times[run.run_name.function_name] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
        ConsoleReporter::ReportRuns(runs);
    }

    // `what` is printed with the ratio of the time of `over` to the time of `under`.
    void printRatio(const char* name, const char* what, const std::string& over, const std::string& under) const
    {
        const auto o = m_times.find(over);
        const auto u = m_times.find(under);
        if (o == m_times.end() || u == m_times.end() || u->second.first <= 0 || u->second.second <= 0)
            return; // filtered out on the command line
        std::printf("%-10s %s = %.1f / %.1f ms = %.2f wall, %.2f CPU\n", name, what, o->second.first, u->second.first,
                    o->second.first / u->second.first, o->second.second / u->second.second);
    }

private:
    std::map<std::string, std::pair<double, double>> m_times; // wall, CPU
};

} // namespace

int main(int argc, char** argv)
{
    // Zone-less dates read as local time: use the zone most users live in, as the tests do.
    setenv("TZ", "Europe/Brussels", 1);
    tzset();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter(isatty(fileno(stdout)) ? benchmark::ConsoleReporter::OO_Defaults
                                                  : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    for (const auto& [name, kind] : {std::pair{"documents", "Documents"}, std::pair{"entries", "Entries"}}) {
        const std::string bm = std::string("BM_") + kind;
        reporter.printRatio(name, "(parse + build) / parse, nlohmann (goal <= 1.5)", bm + "ParseAndBuild",
                            bm + "ParseAndDrop");
        reporter.printRatio(name, "(parse + build) / parse, parseJson", bm + "ParseAndBuildFast",
                            bm + "ParseAndDropFast");
        reporter.printRatio(name, "tree made, nlohmann parse / parseJson (goal >= 6)", bm + "Parse", bm + "ParseFast");
        reporter.printRatio(name, "tree made and destroyed, nlohmann / parseJson", bm + "ParseAndDrop",
                            bm + "ParseAndDropFast");
        reporter.printRatio(name, "text to records, nlohmann / parseJson's tree", bm + "ParseAndBuild",
                            bm + "ParseAndBuildFast");
        reporter.printRatio(name, "text to records, nlohmann / read in place (goal >= 6)", bm + "ParseAndBuild",
                            bm + "ReadInPlace");
        // Were the tree free, text to records could be no faster than this: the readers stay.
        reporter.printRatio(name, "text to records, nlohmann / the readers alone (the bound)", bm + "ParseAndBuild",
                            bm + "Readers");
    }
    // Bank lines were read from parseJson's tree before they had a reader of the text.
    reporter.printRatio("bank", "text to records, parseJson's tree / read in place", "BM_BankParseAndBuildFast",
                        "BM_BankReadInPlace");
    // So were a dossier's history revisions.
    reporter.printRatio("history", "text to records, parseJson's tree / read in place", "BM_HistoryParseAndBuildFast",
                        "BM_HistoryReadInPlace");
    reportMemory<ImportedDocument>("documents", documentsPage());
    reportMemory<JournalEntry>("entries", entriesPage());
    benchmark::Shutdown();
    return 0;
}
