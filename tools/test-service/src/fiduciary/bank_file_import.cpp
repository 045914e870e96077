/*
 * Turns the text of a bank statement file into JSON statements and movements, picking the XML or
 * the fixed-width reader by looking for one marker in the content. Both readers count in whole
 * signed cents, debits negative, and sum the movements of a statement so that statementJson can
 * check them against its opening and closing balance. Movements of all statements go into one flat
 * list, linked to their account by IBAN. A file that gives no statement, or makes a reader throw,
 * ends as nullopt rather than as an exception.
 */
#include "fiduciary/bank_file_import.h"

#include "bank/coda_samples.h"

#include <sstream>

namespace kvts {

namespace {

// Digits with `decimals` implied decimals to cents; none when they are no digits.
std::optional<long long> statementCents(const std::string& digits, int decimals)
{
    // The digits-only test also refuses signs and spaces, so callers must apply the sign
    // themselves.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    // A value too big for long long makes stoll throw, which readStatementFile turns into nullopt.
    long long value = std::stoll(digits);
    // Extra decimals are cut, not rounded: "000000001234560" with 3 decimals is 1234560, then
    // 123456 cents, or 1234.56.
    for (int i = decimals; i > 2; --i)
        value /= 10;
    return value;
}

std::string trimmedText(std::string text)
{
    const auto first = text.find_first_not_of(' ');
    // Text of only spaces must leave here, since substr from npos would throw.
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Balances come in as cents and leave as decimal amounts, but balance_ok is decided on the
// integers, so no floating-point rounding can upset it: 100000 - 2500 == 97500 holds exactly. A
// null trailerOk leaves the key out altogether.
Json statementJson(const std::string& iban, const Json& sequence, long long opening, long long closing, long long moved,
                   const Json& trailerOk)
{
    Json statement{{"iban", iban},
                   {"sequence", sequence},
                   {"opening_balance", double(opening) / 100.0},
                   {"closing_balance", double(closing) / 100.0},
                   {"balance_ok", opening + moved == closing}};
    if (!trailerOk.is_null())
        statement["trailer_ok"] = trailerOk;
    return statement;
}

std::optional<ImportedStatementFile> readCoda(const std::string& content)
{
    std::istringstream in(content);
    std::string line;
    ImportedStatementFile file{.kind = "coda"};
    std::string account;
    long long opening = 0;
    long long moved = 0;
    int sequence = 0;
    bool open = false;
    bool trailer = false;
    std::vector<std::size_t> pending; // statements waiting for the trailer's word
    while (std::getline(in, line)) {
        // Drops the CR of a CRLF line end so that it doesn't count towards the 128 characters
        // below.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The fixed columns read below end at 115, so this length check keeps every index and
        // substr inside the line.
        if (line.size() < 128)
            continue;
        if (line[0] == '1') {
            sequence = std::atoi(line.substr(2, 3).c_str());
            account = line.substr(5, 12);
            const auto cents = statementCents(line.substr(43, 15), 3);
            if (!cents)
                return std::nullopt;
            // A sign column of '1' means debit, here as in the movement and closing records.
            opening = line[42] == '1' ? -*cents : *cents;
            moved = 0;
            // Movements and closing balances count only between a header and its closing record;
            // others are skipped.
            open = true;
        } else if (line[0] == '2' && line[1] == '1' && open && line.substr(6, 4) == "0000") {
            // Only a movement's first record counts: its details (numbered from 0001) repeat it.
            const auto cents = statementCents(line.substr(32, 15), 3);
            if (!cents)
                return std::nullopt;
            const long long amount = line[31] == '1' ? -*cents : *cents;
            moved += amount;
            const std::string day = line.substr(47, 6); // DDMMYY
            // The century is fixed at 20: "150324" becomes "2024-03-15".
            file.movements.push_back(
                Json{{"value_date", "20" + day.substr(4, 2) + "-" + day.substr(2, 2) + "-" + day.substr(0, 2)},
                     {"cents", amount},
                     {"communication", trimmedText(line.substr(62, 53))},
                     {"account_iban", belgianIban(account)}});
        } else if (line[0] == '8' && open) {
            const auto cents = statementCents(line.substr(42, 15), 3);
            if (!cents)
                return std::nullopt;
            const long long closing = line[41] == '1' ? -*cents : *cents;
            file.statements.push_back(statementJson(belgianIban(account), sequence, opening, closing, moved, nullptr));
            // The trailer comes after the statements, so their indices are kept and trailer_ok is
            // filled in once the whole file is read.
            pending.push_back(file.statements.size() - 1);
            open = false;
        } else if (line[0] == '9') {
            trailer = true;
        }
    }
    if (file.statements.empty())
        return std::nullopt;
    for (const std::size_t i : pending)
        file.statements[i]["trailer_ok"] = trailer;
    return file;
}

// The text of the first <tag>...</tag> in [from, to), empty when there is none.
std::string element(const std::string& xml, const std::string& tag, std::size_t from, std::size_t to)
{
    const std::string open = "<" + tag;
    for (std::size_t at = xml.find(open, from); at != std::string::npos && at < to; at = xml.find(open, at + 1)) {
        // Rejects longer names that merely begin with the tag: a search for "Cd" must pass over
        // "<CdtDbtInd>".
        const char next = xml[at + open.size()];
        if (next != '>' && next != ' ')
            continue;
        // Starting after the '>' skips attributes, so <Amt Ccy="EUR">12.50</Amt> gives "12.50".
        const std::size_t start = xml.find('>', at) + 1;
        const std::size_t end = xml.find("</" + tag + ">", start);
        if (end == std::string::npos || end > to)
            return {};
        return xml.substr(start, end - start);
    }
    return {};
}

long long signedCents(const std::string& amount, const std::string& indicator)
{
    const auto point = amount.find('.');
    const std::string whole = amount.substr(0, point);
    // Padding with zeros and keeping two digits makes "12.5" into "12" and "50", so 1250 cents;
    // further decimals are cut.
    std::string fraction = point == std::string::npos ? "00" : amount.substr(point + 1) + "00";
    const auto cents = statementCents(whole + fraction.substr(0, 2), 2).value_or(0);
    return indicator == "DBIT" ? -cents : cents;
}

std::optional<ImportedStatementFile> readCamt(const std::string& xml)
{
    ImportedStatementFile file{.kind = "camt.053"};
    for (std::size_t at = xml.find("<Stmt>"); at != std::string::npos; at = xml.find("<Stmt>", at + 1)) {
        const std::size_t end = xml.find("</Stmt>", at);
        if (end == std::string::npos)
            break;
        const std::string iban = element(xml, "IBAN", at, end);
        std::string sequence = element(xml, "ElctrncSeqNb", at, end);
        long long opening = 0;
        long long closing = 0;
        for (std::size_t b = xml.find("<Bal>", at); b != std::string::npos && b < end; b = xml.find("<Bal>", b + 1)) {
            const std::size_t bEnd = xml.find("</Bal>", b);
            const std::string code = element(xml, "Cd", b, bEnd);
            const long long cents = signedCents(element(xml, "Amt", b, bEnd), element(xml, "CdtDbtInd", b, bEnd));
            // Balances with other codes are ignored, and one that is absent stays 0.
            if (code == "OPBD")
                opening = cents;
            else if (code == "CLBD")
                closing = cents;
        }
        long long moved = 0;
        for (std::size_t n = xml.find("<Ntry>", at); n != std::string::npos && n < end; n = xml.find("<Ntry>", n + 1)) {
            const std::size_t nEnd = xml.find("</Ntry>", n);
            const long long cents = signedCents(element(xml, "Amt", n, nEnd), element(xml, "CdtDbtInd", n, nEnd));
            moved += cents;
            // Without a value date in this entry the search lands past nEnd or on npos, and
            // element then returns an empty string.
            const std::size_t valueDate = xml.find("<ValDt>", n);
            file.movements.push_back(Json{{"value_date", element(xml, "Dt", valueDate, nEnd)},
                                          {"cents", cents},
                                          {"communication", element(xml, "Ustrd", n, nEnd)},
                                          {"account_iban", iban}});
        }
        // An absent sequence number becomes JSON null, because stoll would throw on empty text.
        file.statements.push_back(statementJson(iban, sequence.empty() ? Json(nullptr) : Json(std::stoll(sequence)),
                                                opening, closing, moved, nullptr));
    }
    if (file.statements.empty())
        return std::nullopt;
    return file;
}

} // namespace

std::optional<ImportedStatementFile> readStatementFile(const std::string& content)
{
    // Catches what stoll and substr throw on malformed numbers or positions; one such value
    // rejects the whole file, including statements already read.
    try {
        if (content.find("BkToCstmrStmt") != std::string::npos)
            return readCamt(content);
        return readCoda(content);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace kvts
