/*
 * Turns bookkeeping calls on a company (entries, journals, rules, accounts, fixed assets, fiscal
 * years) into HTTP requests and their answers into typed records. Each method builds a path with
 * companyPath, makes a request, sends it through m_api.send_ and lets m_api.call_ apply a reader
 * to the answer. Most readers come from answers; the local ones serve answers whose list may sit
 * under a key. The methods keep no state of their own between calls. Arguments are taken by value
 * so that the coroutine still owns them after it suspends.
 */
#include "services/api_client_bookkeeping.h"

#include "services/record_answers.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

std::string u8(const QString& s) { return s.toStdString(); }
// Gives yyyy-MM-dd, so 5 March 2024 becomes "2024-03-05"; an invalid QDate gives an empty text.
std::string isoDate(const QDate& d) { return d.toString(Qt::ISODate).toStdString(); }

QString companyPath(const QString& company, const QString& tail) { return u"/companies/"_s + seg(company) + tail; }

// The query comes last, so a GET with a query has to pass std::nullopt for the body first, as
// entries and accounts do.
HttpRequest request(const QString& method, const QString& path, std::optional<Json> body = std::nullopt,
                    Json query = Json::object())
{
    return ApiClient::request_(method, path, std::move(body), std::move(query));
}

// Only the list under "data" is handed on; anything beside it in the answer, such as paging
// details, does not reach the caller.
std::vector<JournalEntry> entryPage(const HttpResponse& answer)
{
    const Json& body = answers::object(answer);
    const Json* data = json::at(body, "data");
    // json::fail has to leave the function here, because the next step dereferences data.
    if (!data || !data->is_array())
        json::fail("data", "a list");
    return answers::elements<JournalEntry>(*data, "data");
}

// Accepts two shapes: a bare list, or an object holding the list under "data" or "series". The
// bare list is tested first, since the key lookup is meant for an object.
std::vector<DocumentSeries> seriesList(const HttpResponse& answer)
{
    const Json& body = answer.body.value();
    if (body.is_array())
        return answers::elements<DocumentSeries>(body, "answer");
    const Json* list = answers::firstList(body, {"data", "series"});
    if (!list)
        json::fail("series", "a list");
    return answers::elements<DocumentSeries>(*list, "series");
}

std::vector<VatCode> vatCodeList(const HttpResponse& answer)
{
    const Json* list = answers::namedList(answer.body.value(), {"data"});
    // No list reads as no codes, whereas entryPage and seriesList fail in that case. A caller
    // therefore can't tell a missing list from an empty one.
    if (!list)
        return {};
    return answers::elements<VatCode>(*list, "data");
}

} // namespace

// Builds the query for one page of entries. The fiscal year, page and page size are sent every
// time; a filter that is not set leaves its key out altogether, rather than sending null.
Json ApiClientBookkeeping::entriesQuery_(bool ascending, std::int64_t fiscalYearId, const std::optional<QString>& sort,
                                         const EntryFilter& filter)
{
    Json query = Json::object();
    // The direction goes only with a sort: without one, ascending has no effect and neither key is
    // sent.
    if (sort) {
        query["sort"] = u8(*sort);
        query["dir"] = ascending ? "asc" : "desc";
    }
    if (filter.journalId)
        query["journal_id"] = *filter.journalId;
    query["fiscal_year_id"] = fiscalYearId;
    // The two dates are independent, so a range may stay open at either end: with from alone set
    // to 1 January 2024, the query holds from=2024-01-01 and no "to".
    if (filter.from)
        query["from"] = isoDate(*filter.from);
    if (filter.to)
        query["to"] = isoDate(*filter.to);
    if (filter.thirdPartyId)
        query["third_party_id"] = *filter.thirdPartyId;
    // Written as the numbers they are: "12.5", never "12.500000".
    if (filter.amountMin)
        query["amount_min"] = u8(filter.amountMin->toString());
    if (filter.amountMax)
        query["amount_max"] = u8(filter.amountMax->toString());
    // An empty account text counts as no filter, the same as an unset one.
    if (filter.account && !filter.account->isEmpty())
        query["account"] = u8(*filter.account);
    query["page"] = filter.page;
    // The page size is fixed here, so a caller moves through the entries by changing filter.page
    // alone.
    query["per_page"] = 100;
    return query;
}

// Fetches a single page, not the whole year; a caller who wants more calls again with another
// filter.page.
QCoro::Task<std::vector<JournalEntry>> ApiClientBookkeeping::entries(QString company, bool ascending,
                                                                     std::int64_t fiscalYearId,
                                                                     std::optional<QString> sort, EntryFilter filter)
{
    const Json query = entriesQuery_(ascending, fiscalYearId, sort, filter);
    co_return co_await m_api.call_(
        m_api.send_(request(u"GET"_s, companyPath(company, u"/entries"_s), std::nullopt, query)), &entryPage);
}

QCoro::Task<JournalEntry> ApiClientBookkeeping::entry(QString company, std::int64_t entryId)
{
    co_return co_await m_api.call_(m_api.send_(request(u"GET"_s, companyPath(company, u"/entries/"_s + seg(entryId)))),
                                   &answers::record<JournalEntry>);
}

// Posts an empty JSON object, where bookDepreciation posts no body at all. Nothing is reversed
// locally: the result is the one entry read from the answer.
QCoro::Task<JournalEntry> ApiClientBookkeeping::reverseEntry(QString company, std::int64_t entryId)
{
    co_return co_await m_api.call_(
        m_api.send_(request(u"POST"_s, companyPath(company, u"/entries/"_s + seg(entryId) + u"/reverse"_s),
                            Json::object())),
        &answers::record<JournalEntry>);
}

// The fields go out as given, with no check here, and the caller gets the entry as the answer
// states it, not as it was sent.
QCoro::Task<JournalEntry> ApiClientBookkeeping::recordEntry(QString company, Json fields)
{
    co_return co_await m_api.call_(
        m_api.send_(request(u"POST"_s, companyPath(company, u"/entries"_s), std::move(fields))),
        &answers::record<JournalEntry>);
}

QCoro::Task<std::vector<Journal>> ApiClientBookkeeping::journals(QString company)
{
    co_return co_await m_api.call_(m_api.send_(request(u"GET"_s, companyPath(company, u"/journals"_s))),
                                   &answers::array<Journal>);
}

QCoro::Task<Journal> ApiClientBookkeeping::createJournal(QString company, Json fields)
{
    co_return co_await m_api.call_(
        m_api.send_(request(u"POST"_s, companyPath(company, u"/journals"_s), std::move(fields))),
        &answers::record<Journal>);
}

QCoro::Task<Journal> ApiClientBookkeeping::updateJournal(QString company, std::int64_t journalId, Json fields)
{
    co_return co_await m_api.call_(
        m_api.send_(request(u"PATCH"_s, companyPath(company, u"/journals/"_s + seg(journalId)), std::move(fields))),
        &answers::record<Journal>);
}

QCoro::Task<void> ApiClientBookkeeping::deleteJournal(QString company, std::int64_t journalId)
{
    co_await m_api.call_(m_api.send_(request(u"DELETE"_s, companyPath(company, u"/journals/"_s + seg(journalId)))),
                         &ApiClient::ignore_);
}

QCoro::Task<std::vector<JournalRule>> ApiClientBookkeeping::journalRules(QString company)
{
    co_return co_await m_api.call_(m_api.send_(request(u"GET"_s, companyPath(company, u"/journal-rules"_s))),
                                   &answers::array<JournalRule>);
}

QCoro::Task<std::vector<DocumentSeries>> ApiClientBookkeeping::documentSeries(QString company)
{
    // seriesList is the reader because this answer may be a bare list or an object around one.
    co_return co_await m_api.call_(m_api.send_(request(u"GET"_s, companyPath(company, u"/documents/series"_s))),
                                   &seriesList);
}

QCoro::Task<std::vector<Account>> ApiClientBookkeeping::accounts(QString company)
{
    Json query = Json::object();
    // Asks for postable accounts only, so the result is not the full chart of accounts.
    query["postable"] = 1;
    co_return co_await m_api.call_(
        m_api.send_(request(u"GET"_s, companyPath(company, u"/accounts"_s), std::nullopt, query)),
        &answers::array<Account>);
}

QCoro::Task<std::vector<VatCode>> ApiClientBookkeeping::vatCodes(QString company)
{
    co_return co_await m_api.call_(m_api.send_(request(u"GET"_s, companyPath(company, u"/vat-codes"_s))),
                                   &vatCodeList);
}

QCoro::Task<std::vector<RecurringEntry>> ApiClientBookkeeping::recurringEntries(QString company)
{
    co_return co_await m_api.call_(m_api.send_(request(u"GET"_s, companyPath(company, u"/recurring-entries"_s))),
                                   &answers::array<RecurringEntry>);
}

// ---- writes ------------------------------------------------------------------------------

QCoro::Task<FixedAsset> ApiClientBookkeeping::bookDepreciation(QString company, std::int64_t assetId,
                                                               std::int64_t fiscalYearId)
{
    // The asset comes before the fiscal year in the path, and both are plain integers, so swapped
    // arguments would still compile. Asset 12 in year 5 posts to /fixed-assets/12/book/5 under the
    // company.
    co_return co_await m_api.call_(
        m_api.send_(request(u"POST"_s, companyPath(company, u"/fixed-assets/"_s + seg(assetId) + u"/book/"_s
                                                                 + seg(fiscalYearId)))),
        &answers::record<FixedAsset>);
}

QCoro::Task<PeriodBookingResult>
ApiClientBookkeeping::bookDepreciationPeriod(QString company, std::int64_t fiscalYearId, std::int64_t periodNumber)
{
    // The year goes in the path but the period number in the body; unlike bookDepreciation, this
    // names no asset.
    Json body = Json::object();
    body["period_number"] = periodNumber;
    HttpRequest r = request(u"POST"_s, companyPath(company, u"/fixed-assets/book-period/"_s + seg(fiscalYearId)),
                            std::move(body));
    // Allows two minutes for the answer, and must be set before r is moved into send_.
    r.receiveTimeout = 120s;
    co_return co_await m_api.call_(m_api.send_(std::move(r)), &answers::record<PeriodBookingResult>);
}

QCoro::Task<JournalRule> ApiClientBookkeeping::updateJournalRule(QString company, std::int64_t ruleId, Json fields)
{
    co_return co_await m_api.call_(
        m_api.send_(request(u"PATCH"_s, companyPath(company, u"/journal-rules/"_s + seg(ruleId)), std::move(fields))),
        &answers::record<JournalRule>);
}

QCoro::Task<void> ApiClientBookkeeping::deleteJournalRule(QString company, std::int64_t ruleId)
{
    co_await m_api.call_(m_api.send_(request(u"DELETE"_s, companyPath(company, u"/journal-rules/"_s + seg(ruleId)))),
                         &ApiClient::ignore_);
}

// Posts an invoice but reads back a JournalEntry, so callers can treat the result like that of
// recordEntry.
QCoro::Task<JournalEntry> ApiClientBookkeeping::recordInvoice(QString company, Json invoice)
{
    co_return co_await m_api.call_(
        m_api.send_(request(u"POST"_s, companyPath(company, u"/entries/invoice"_s), std::move(invoice))),
        &answers::record<JournalEntry>);
}

// templateId is the id under /recurring-entries/, the same one that deleteRecurringEntry and
// generateRecurringEntries take.
QCoro::Task<RecurringEntry> ApiClientBookkeeping::updateRecurringEntry(QString company, std::int64_t templateId,
                                                                       Json fields)
{
    co_return co_await m_api.call_(
        m_api.send_(request(u"PATCH"_s, companyPath(company, u"/recurring-entries/"_s + seg(templateId)),
                            std::move(fields))),
        &answers::record<RecurringEntry>);
}

QCoro::Task<void> ApiClientBookkeeping::deleteRecurringEntry(QString company, std::int64_t templateId)
{
    co_await m_api.call_(
        m_api.send_(request(u"DELETE"_s, companyPath(company, u"/recurring-entries/"_s + seg(templateId)))),
        &ApiClient::ignore_);
}

QCoro::Task<GenerateResult> ApiClientBookkeeping::generateRecurringEntries(QString company,
                                                                          std::optional<std::int64_t> templateId)
{
    // With an id, one template is generated: 4 gives /recurring-entries/4/generate. Without one,
    // the path names no template. The test is for presence, so an id of 0 still counts as given.
    const QString tail = templateId ? u"/recurring-entries/"_s + seg(*templateId) + u"/generate"_s
                                    : u"/recurring-entries/generate"_s;
    HttpRequest r = request(u"POST"_s, companyPath(company, tail));
    r.receiveTimeout = 120s;
    co_return co_await m_api.call_(m_api.send_(std::move(r)), &answers::record<GenerateResult>);
}

QCoro::Task<FiscalYear> ApiClientBookkeeping::closeFiscalYear(QString company, std::int64_t fiscalYearId, bool reopen)
{
    // Closing and reopening share one endpoint. Closing sends an empty object, reopening sends
    // {"reopen": true}; the flag is never sent as false.
    Json body = Json::object();
    if (reopen)
        body["reopen"] = true;
    co_return co_await m_api.call_(
        m_api.send_(request(u"POST"_s, companyPath(company, u"/fiscal-years/"_s + seg(fiscalYearId) + u"/close"_s),
                            std::move(body))),
        &answers::record<FiscalYear>);
}

QCoro::Task<Period> ApiClientBookkeeping::updatePeriod(QString company, std::int64_t fiscalYearId,
                                                       std::int64_t periodId, bool locked)
{
    // The flag is sent for either value, so the same call locks and unlocks a period. In the path
    // the fiscal year comes before the period.
    Json body = Json::object();
    body["is_locked"] = locked;
    co_return co_await m_api.call_(
        m_api.send_(request(u"PATCH"_s,
                            companyPath(company, u"/fiscal-years/"_s + seg(fiscalYearId) + u"/periods/"_s
                                                     + seg(periodId)),
                            std::move(body))),
        &answers::record<Period>);
}

} // namespace kv
