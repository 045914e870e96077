// The CODA files and card statements of the second dossier: two public CODA samples (described
// from their records 1 and 8; they date from March 2015, so the dossier also keeps a closed 2015
// year), the second one's readable PDF not ready, a file of 2025 listed but not held;
// a second card, statements of every line status, one without file, "balanced" false and absent.
#include "bank/coda_samples.h"
#include "core/database.h"
#include "core/http_util.h"
#include "core/seed.h"
#include "documents/routes_documents.h"

#include <sstream>

namespace kvts {

namespace {

// Turns the six-digit day, month, year form into yyyy-MM-dd, so "160315" gives "2015-03-16". The
// century is always 20, and a text of another length gives "", but the characters themselves are
// not checked.
std::string bfDate(const std::string& ddmmyy)
{
    if (ddmmyy.size() != 6)
        return {};
    return "20" + ddmmyy.substr(4, 2) + "-" + ddmmyy.substr(2, 2) + "-" + ddmmyy.substr(0, 2);
}

// Gives signed whole cents. Text that does not start with a number makes stoll throw, which
// readCodaSummary catches.
long long bfCents(char sign, const std::string& digits)
{
    // 15 digits with three decimals; sign "1" is a debit.
    const long long thousandths = std::stoll(digits);
    // Drops the third decimal by integer division: "000000001234560" is 1234560 thousandths, which
    // gives 123456 cents, or 1234.56.
    const long long cents = thousandths / 10;
    return sign == '1' ? -cents : cents;
}

// Amounts stay whole cents until this point and become a decimal number only when written to JSON.
Json bfMoney(long long cents) { return static_cast<double>(cents) / 100.0; }

} // namespace

// Reads the fixed-width records of a file in one pass, choosing by the first character of each
// line. It gives a summary only when an opening and a closing record were both read. If a file
// holds several of them, the last values win while the movements keep adding up.
std::optional<CodaSummary> readCodaSummary(const std::string& bytes)
{
    std::istringstream in(bytes);
    std::string line;
    CodaSummary s;
    bool opened = false;
    bool closed = false;
    try {
        while (std::getline(in, line)) {
            // getline removes only the line feed, so the carriage return of a CRLF file is taken
            // off here and does not count towards the length.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // Lines under 128 characters are skipped, not treated as errors. This also guarantees
            // that the fixed offsets below lie inside the line.
            if (line.size() < 128)
                continue;
            if (line[0] == '1') {
                // Offsets count from 0: the statement number takes positions 2 to 4 and the
                // account the twelve from 5. A number that does not parse throws and rejects the
                // whole file.
                s.statementNumber = std::stoi(line.substr(2, 3));
                s.account = line.substr(5, 12);
                s.openingCents = bfCents(line[42], line.substr(43, 15));
                s.openingDate = bfDate(line.substr(58, 6));
                opened = true;
            } else if (line[0] == '2' && line[1] == '1') {
                // Only lines starting with "21" are counted, so the other records beginning with 2
                // that belong to the same movement do not raise the total.
                ++s.movements;
            } else if (line[0] == '8') {
                // The sign, amount and date sit one position earlier than in record 1 (41, 42 and
                // 57 against 42, 43 and 58), so the offsets cannot be shared.
                s.closingCents = bfCents(line[41], line.substr(42, 15));
                s.closingDate = bfDate(line.substr(57, 6));
                closed = true;
            }
        }
    } catch (const std::exception&) {
        // One bad number discards everything read so far, so a caller never sees a half-filled
        // summary.
        return std::nullopt;
    }
    if (!opened || !closed)
        return std::nullopt;
    return s;
}

// Builds the IBAN from a twelve-digit account by computing its two check digits. The account must
// hold digits only, since each character is turned into a number without a test. For
// "539007547034" the remainder is 30, so the check is 98 - 30 = 68 and the result
// BE68539007547034.
std::string belgianIban(const std::string& account)
{
    // ISO 13616: the account, then "BE00" as digits (B=11, E=14), modulo 97.
    const std::string digits = account + "111400";
    // The remainder is carried digit by digit because the 18-digit number does not fit an int. It
    // stays below 97, so the intermediate value never exceeds 969.
    int rest = 0;
    for (char c : digits)
        rest = (rest * 10 + (c - '0')) % 97;
    // The result lies between 2 and 98, so a value under 10 needs a leading zero to keep two
    // digits.
    const int check = 98 - rest;
    return "BE" + std::string(check < 10 ? "0" : "") + std::to_string(check) + account;
}

// Needs the companies and their journals to be in the database already. With fewer than two
// companies it adds nothing.
void seedBankFiles(Database& db)
{
    auto second = db.prepare("SELECT id FROM companies ORDER BY id LIMIT 1 OFFSET 1;");
    if (!second.step())
        return;
    const std::int64_t companyId = second.integer(0);

    // The samples date from March 2015: a closed 2015 year lets the user pick the year they fall in.
    db.prepare(R"sql(
        INSERT INTO fiscal_years (company_id, code, starts_on, ends_on, is_closed, closed_at)
        VALUES (?, '2015', '2015-01-01', '2015-12-31', 1, '2016-04-30T16:00:00Z');)sql")
        .with(companyId)
        .run();
    // Read straight after the insert, before another one changes it; the twelve periods below
    // refer to this year.
    const std::int64_t yearId = db.lastInsertId();
    auto insertPeriod = db.prepare(R"sql(
        INSERT INTO periods (fiscal_year_id, number, label, starts_on, ends_on, is_locked)
        VALUES (?, ?, ?, ?, ?, 1);)sql");
    // February has 28 days because 2015 is not a leap year. The table would be wrong for a leap
    // year.
    static constexpr int kBfMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int month = 1; month <= 12; ++month) {
        const std::string mm = (month < 10 ? "0" : "") + std::to_string(month);
        insertPeriod
            .with(yearId, month, mm + "/2015", "2015-" + mm + "-01",
                  "2015-" + mm + "-" + std::to_string(kBfMonthDays[month - 1]))
            .run();
        // The same prepared statement serves the twelve months, so it is reset before the next
        // round binds new values.
        insertPeriod.reset();
    }

    // Stays null when the dossier has no financial journal, and the first sample is then stored
    // without one.
    Json journal = nullptr;
    auto bank = db.prepare("SELECT id, code, label, iban FROM journals WHERE company_id = ? AND type = 'financial' "
                           "ORDER BY id LIMIT 1;");
    if (bank.with(companyId).step())
        journal = Json{{"id", bank.integer(0)},
                       {"code", bank.textOrNull(1).value_or("")},
                       {"label", bank.textOrNull(2).value_or("")},
                       {"type", "financial"},
                       {"iban", bank.textOrNull(3) ? Json(*bank.textOrNull(3)) : Json(nullptr)}};

    // Numbers the samples that could be read, not their place in the list. If the first were
    // unreadable, the next would become number 1 and take the journal and the "booked" status.
    int n = 0;
    for (const CodaSample& sample : codaSamples()) {
        const std::optional<CodaSummary> s = readCodaSummary(sample.bytes);
        if (!s)
            continue;
        ++n;
        Json body{{"external_id", "coda-sample-" + std::to_string(n)},
                  {"filename", sample.fileName},
                  {"account_iban", belgianIban(s->account)},
                  // The first sample is the bank journal's; the second an account no journal holds.
                  {"journal", n == 1 ? journal : Json(nullptr)},
                  {"statement_number", s->statementNumber},
                  {"sequence", n},
                  {"opening_balance", bfMoney(s->openingCents)},
                  {"closing_balance", bfMoney(s->closingCents)},
                  {"period_from", s->openingDate},
                  {"period_to", s->closingDate},
                  {"transactions_count", s->movements},
                  {"status", n == 1 ? "booked" : "imported"},
                  {"storage_path", "coda/samples/" + sample.fileName}};
        // The service has not rendered the second one yet.
        if (n == 2)
            body["pdf_ready"] = false;
        // The original bytes are kept as the record's content, which the download route sends back
        // unchanged; the body holds only what was read from them.
        keepRecord(db, "coda_file", companyId, std::nullopt, std::move(body), {}, sample.bytes);
    }
    // Announced by the bank, not received: listed, neither previewed nor downloaded.
    keepRecord(db, "coda_file", companyId, std::nullopt,
               Json{{"external_id", "coda-sample-missing"},
                    {"filename", "sample-missing.cod"},
                    {"account_iban", nullptr},
                    {"journal", nullptr},
                    {"statement_number", nullptr},
                    {"period_from", "2025-04-01"},
                    {"period_to", "2025-04-01"},
                    {"transactions_count", 0},
                    {"status", "pending"}});

    // Shared by both statements below, which is why its statements_count is 2.
    const Json mastercard = {{"id", 2},
                             {"name", "Mastercard Gold"},
                             {"last_four", "5454"},
                             {"card_type", "mastercard"},
                             {"statements_count", 2}};
    // The amounts add up to the statement's total: -24.90 - 6.00 - 110.56 + 15.00 = -126.46. The
    // foreign line is consistent too: -120.00 at 0.9213 rounds to -110.56. Members differ from
    // line to line on purpose of coverage: one has only a booking_date, and the last has no
    // status.
    const Json lines = Json::array(
        {{{"transaction_date", "2025-03-03"},
          {"description", "LIBRAIRIE"},
          {"merchant", "Librairie du Parc"},
          {"city", "Liège"},
          {"country", "BE"},
          {"amount", -24.9},
          {"status", "matched"},
          {"document", {{"number", "ACH-2025-031"}, {"type", "purchases"}}}},
         {{"transaction_date", "2025-03-09"},
          {"description", "PARKING"},
          {"channel", "contactless"},
          {"amount", -6.0},
          {"status", "supporting"},
          {"supporting", {{"label", "Ticket de parking"}, {"file_url", "https://files.example.test/parking.pdf"}}}},
         {{"booking_date", "2025-03-12"},
          {"merchant", "Hotel Roma"},
          {"city", "Roma"},
          {"country", "IT"},
          {"original_amount", -120.0},
          {"original_currency", "USD"},
          {"exchange_rate", 0.9213},
          {"amount", -110.56},
          {"status", "justified"},
          {"payment_label", "Séjour client"}},
         {{"transaction_date", "2025-03-20"}, {"description", "REMBOURSEMENT"}, {"amount", 15.0}}});
    // The counts follow from the lines: one matched, two justified (the "supporting" and
    // "justified" ones) and the one without a status open, four in total. Change them together
    // with the lines. The PDF passed as content goes with has_file being true, as the download
    // route asks for both.
    keepRecord(db, "card_statement", companyId, std::nullopt,
               Json{{"external_id", "card-mc-2025-03"},
                    {"file_name", "mastercard-2025-03.pdf"},
                    {"card", mastercard},
                    {"period_start", "2025-03-01"},
                    {"period_end", "2025-03-31"},
                    {"debit_date", "2025-04-04"},
                    {"total", -126.46},
                    {"lines_count", 4},
                    {"matched_lines", 1},
                    {"justified_lines", 2},
                    {"open_lines", 1},
                    {"balanced", false},
                    {"parser", "mastercard"},
                    {"bank_transaction", {{"value_date", "2025-04-04"}}},
                    {"has_file", true},
                    {"lines", lines}},
               {}, simplePdf({"Releve Mastercard Gold **** 5454", "Mars 2025", "Total: -126.46 EUR"}));
    // Received without its file and not read yet; "balanced" not said.
    keepRecord(db, "card_statement", companyId, std::nullopt,
               Json{{"external_id", "card-mc-2025-04"},
                    {"file_name", nullptr},
                    {"card", mastercard},
                    {"period_start", "2025-04-01"},
                    {"period_end", "2025-04-30"},
                    {"total", 0},
                    {"lines_count", 0},
                    {"has_file", false},
                    {"lines", Json::array()}});
}

} // namespace kvts
