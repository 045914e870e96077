/*
 * Builds the bank requests of one company and turns the answers into records, counts or bytes.
 * Each call assembles a path, with a query or body where needed, passes it to send() and reads the
 * answer through a small function that often accepts both Json and JsonView, hence the templates
 * behind the paired static overloads. Single-file downloads share keptBytes(), which gives them a
 * cache key; the ZIP of a period does not. No state is held here between calls.
 */
#include "services/endpoints/bank.h"

#include <cmath>
#include <limits>

#include "services/api_client.h"
#include "services/api_client_bytes.h"
#include "services/api_values.h"
#include "services/record_answers.h"
#include "services/request_builders.h"

namespace kv {

using namespace requests;

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The two bounds as the service's "from" and "to", shared by the ZIP export and the card statement
// list. The bank line and CODA lists write the same names themselves, beside their other filters.
Json period(QDate from, QDate to)
{
    Json query = Json::object();
    query["from"] = values::date(from);
    query["to"] = values::date(to);
    return query;
}

// A JSON number truncated toward zero; 0 when it does not fit.
template <typename V>
std::int64_t truncated(const V& number)
{
    // An integer past the signed range reads as 0 there too.
    if (number.is_number_integer())
        return json::int_(number);
    // Drops the fraction on either side of zero: 3.9 gives 3 and -3.9 gives -3.
    const double v = std::trunc(json::num_(number).toDouble());
    // Casting a double outside the integer's range is undefined in C++. The limit of 9.2e18 lies
    // just inside the 64-bit maximum of about 9.223e18, and the finite test also stops NaN, which
    // would pass both comparisons.
    if (!std::isfinite(v) || v < -9.2e18 || v > 9.2e18)
        return 0;
    return static_cast<std::int64_t>(v);
}

// An absent count reads as 0, but one that is present and not a number is an error: {"proposals":
// 4.7} gives 4, while {"proposals": "4"} goes to json::fail.
template <typename V>
std::int64_t proposalsOf(const V& answer)
{
    const auto proposals = json::at(answers::object(answer), "proposals");
    if (!proposals)
        return 0;
    if (!proposals->is_number())
        json::fail("proposals", "a number");
    return truncated(*proposals);
}

// More lenient than proposalsOf(): a value that is not a number also reads as 0, so {"generated":
// "3"} gives 0 and {"generated": 3} gives 3.
template <typename V>
std::int64_t generatedCountOf(const V& answer)
{
    const auto generated = json::at(answer, "generated");
    return generated && generated->is_number() ? truncated(*generated) : 0;
}

// Lets the templates hand either kind of answer to json::objectOrNothing: a Json goes by pointer,
// a JsonView by value. The pointer refers to the caller's own value, so it must not be kept beyond
// that value's life.
const Json* bankHandleOf(const Json& value) { return &value; }
JsonView bankHandleOf(const JsonView& value) { return value; }

// Accepts the statement wrapped or bare: {"data": {...}} reads the inner object, and an answer
// without "data", or with one that is no object, is read as the statement itself.
template <typename V>
CardStatement statementOf(const V& answer)
{
    if (const auto data = json::at(answer, "data"); data && data->is_object())
        return CardStatement::fromJson(*data);
    return CardStatement::fromJson(json::objectOrNothing(bankHandleOf(answer)));
}

} // namespace

// ---- building blocks ---------------------------------------------------------------------------------

Json ApiClientBank::transactionsQuery(const BankTransactionFilter& filter)
{
    // Optional filters are left out when unset, while both dates are always written. An amount is
    // tested for presence and not for value, so a minimum of 0 is still sent.
    Json query = Json::object();
    if (filter.journalId)
        query["journal_id"] = *filter.journalId;
    if (filter.status)
        query["status"] = values::text(*filter.status);
    if (!filter.q.isEmpty())
        query["q"] = values::text(filter.q);
    // Sent only when set; false adds no parameter, so matched and unmatched lines both qualify.
    if (filter.unmatched)
        query["unmatched"] = 1;
    query["from"] = values::date(filter.from);
    query["to"] = values::date(filter.to);
    if (filter.amountMin)
        query["amount_min"] = values::amount(*filter.amountMin);
    if (filter.amountMax)
        query["amount_max"] = values::amount(*filter.amountMax);
    if (filter.accountPrefix && !filter.accountPrefix->isEmpty())
        query["account"] = values::text(*filter.accountPrefix);
    // No further page is requested anywhere in this group, so a caller with more than 200 matching
    // lines has to narrow the filter.
    query["page"] = 1;
    query["per_page"] = 200;
    return query;
}

Json ApiClientBank::bookBody(std::optional<std::int64_t> accountId, const std::optional<QString>& label,
                             std::optional<std::int64_t> thirdPartyId)
{
    // Only what the caller chose is named, so with nothing chosen the body is an empty object. An
    // empty label is left out and not sent as an empty text.
    Json body = Json::object();
    if (accountId)
        body["account_id"] = *accountId;
    if (thirdPartyId)
        body["third_party_id"] = *thirdPartyId;
    if (label && !label->isEmpty())
        body["label"] = values::text(*label);
    return body;
}

std::int64_t ApiClientBank::proposals(const Json& answer) { return proposalsOf(answer); }
std::int64_t ApiClientBank::proposals(const JsonView& answer) { return proposalsOf(answer); }
std::int64_t ApiClientBank::generatedCount(const Json& answer) { return generatedCountOf(answer); }
std::int64_t ApiClientBank::generatedCount(const JsonView& answer) { return generatedCountOf(answer); }
CardStatement ApiClientBank::statement(const Json& answer) { return statementOf(answer); }
CardStatement ApiClientBank::statement(const JsonView& answer) { return statementOf(answer); }

QCoro::Task<QByteArray> ApiClientBank::keptBytes(QString path)
{
    // The cache key comes from the path alone, so this suits only downloads whose path fully names
    // the file. A query would not be part of the key.
    HttpRequest r = request(u"GET"_s, path);
    r.responseType = ResponseType::Bytes;
    r.receiveTimeout = 120s;
    r.extra.cacheFile = ApiClient::downloadKey(path);
    co_return answerBytes(co_await send(std::move(r)));
}

// ---- bank transactions ------------------------------------------------------------------------

QCoro::Task<PagedResult<BankTransaction>> ApiClientBank::bankTransactions(DossierToken company,
                                                                          BankTransactionFilter filter)
{
    // Reads the page envelope together with its lines, as codaFiles() does for files.
    const auto read = [](const HttpResponse& r) { return answers::page<BankTransaction>(r); };
    co_return read(co_await send(
        request(u"GET"_s, companyPath(company, u"/bank-transactions"_s), std::nullopt, transactionsQuery(filter))));
}

QCoro::Task<std::int64_t> ApiClientBank::matchBankTransactions(DossierToken company)
{
    // The generic lambda lets readBody() pass either body type; overload resolution then picks the
    // matching proposals().
    const auto read = [](const HttpResponse& r) {
        return answers::readBody(r, [](const auto& body) { return proposals(body); });
    };
    co_return read(co_await send(request(u"POST"_s, companyPath(company, u"/bank-transactions/match"_s))));
}

QCoro::Task<BankTransaction> ApiClientBank::bookBankTransaction(DossierToken company, std::int64_t transactionId,
                                                                std::optional<std::int64_t> accountId,
                                                                std::optional<QString> label,
                                                                std::optional<std::int64_t> thirdPartyId)
{
    // The answer is the line as the service holds it after booking, so the caller can replace its
    // own copy with it.
    co_return answers::record<BankTransaction>(co_await send(
        request(u"POST"_s, companyPath(company, u"/bank-transactions/"_s + seg(transactionId) + u"/book"_s),
                bookBody(accountId, label, thirdPartyId))));
}

QCoro::Task<BankTransaction> ApiClientBank::ignoreBankTransaction(DossierToken company, std::int64_t transactionId,
                                                                  bool restore)
{
    // Setting aside posts an empty object; only bringing back names "restore".
    Json body = Json::object();
    if (restore)
        body["restore"] = true;
    co_return answers::record<BankTransaction>(co_await send(
        request(u"POST"_s, companyPath(company, u"/bank-transactions/"_s + seg(transactionId) + u"/ignore"_s),
                std::move(body))));
}

QCoro::Task<BookMatchedResult> ApiClientBank::bookMatchedBankTransactions(DossierToken company, bool includeMedium)
{
    Json body = Json::object();
    // Written also when false, unlike the optional members of bookBody().
    body["include_medium"] = includeMedium;
    HttpRequest r = request(u"POST"_s, companyPath(company, u"/bank-transactions/book-matched"_s), std::move(body));
    // One request books all the matched lines, so both directions get five minutes.
    r.sendTimeout = 300s;
    r.receiveTimeout = 300s;
    co_return answers::record<BookMatchedResult>(co_await send(std::move(r)));
}

// ---- statement files ---------------------------------------------------------------------------

QCoro::Task<PagedResult<CodaFile>> ApiClientBank::codaFiles(DossierToken company, QDate from,
                                                            std::optional<std::int64_t> journalId, QDate to)
{
    Json query = Json::object();
    if (journalId)
        query["journal_id"] = *journalId;
    query["from"] = values::date(from);
    query["to"] = values::date(to);
    // As with the bank lines, only this page is ever asked for; older or further files need
    // another period or journal.
    query["page"] = 1;
    query["per_page"] = 50;
    const auto read = [](const HttpResponse& r) { return answers::page<CodaFile>(r); };
    co_return read(
        co_await send(request(u"GET"_s, companyPath(company, u"/coda-files"_s), std::nullopt, std::move(query))));
}

QCoro::Task<QByteArray> ApiClientBank::codaFilePdf(DossierToken company, std::int64_t fileId)
{
    // Differs from downloadCodaFile() only in the last path segment. That segment goes into the
    // cache key too, so the readable PDF and the raw file are not asked for under the same path.
    co_return co_await keptBytes(companyPath(company, u"/coda-files/"_s + seg(fileId) + u"/pdf"_s));
}

QCoro::Task<QByteArray> ApiClientBank::downloadCodaFile(DossierToken company, std::int64_t fileId)
{
    co_return co_await keptBytes(companyPath(company, u"/coda-files/"_s + seg(fileId) + u"/download"_s));
}

QCoro::Task<QByteArray> ApiClientBank::downloadCodaZip(DossierToken company, QDate from, QDate to)
{
    // Built without keptBytes(): the period stands in the query and the path is the same for every
    // period, so a key made from the path would mix up the archives of different periods.
    HttpRequest r =
        request(u"GET"_s, companyPath(company, u"/coda-files/export-zip"_s), std::nullopt, period(from, to));
    r.responseType = ResponseType::Bytes;
    r.receiveTimeout = 180s;
    co_return answerBytes(co_await send(std::move(r)));
}

QCoro::Task<std::int64_t> ApiClientBank::generateCoda(DossierToken company)
{
    const auto read = [](const HttpResponse& r) {
        // An answer without a usable count gives 0 and does not fail, so 0 does not prove that the
        // service reported zero.
        return answers::readBody(r, [](const auto& body) { return generatedCount(body); });
    };
    co_return read(co_await send(request(u"POST"_s, companyPath(company, u"/coda/generate"_s))));
}

// ---- card statements ----------------------------------------------------------------------------

QCoro::Task<CardStatementsResult> ApiClientBank::cardStatements(DossierToken company, QDate from, QDate to)
{
    const auto read = [](const HttpResponse& r) {
        return answers::readBody(r, [](const auto& body) {
            // The body is read as the result itself; a "data" wrapper gets no special treatment
            // here, unlike in cardStatement().
            return CardStatementsResult::fromJson(json::objectOrNothing(bankHandleOf(body)));
        });
    };
    co_return read(
        co_await send(request(u"GET"_s, companyPath(company, u"/card-statements"_s), std::nullopt, period(from, to))));
}

QCoro::Task<CardStatement> ApiClientBank::cardStatement(DossierToken company, std::int64_t statementId)
{
    const auto read = [](const HttpResponse& r) {
        // Goes through statement(), so both answer shapes described at statementOf() are accepted.
        return answers::readBody(r, [](const auto& body) { return statement(body); });
    };
    co_return read(co_await send(request(u"GET"_s, companyPath(company, u"/card-statements/"_s + seg(statementId)))));
}

QCoro::Task<QByteArray> ApiClientBank::downloadCardStatement(DossierToken company, std::int64_t statementId)
{
    co_return co_await keptBytes(companyPath(company, u"/card-statements/"_s + seg(statementId) + u"/download"_s));
}

} // namespace kv
