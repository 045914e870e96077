/*
 * Turns calls about a dossier's books into HTTP requests and their JSON answers into typed
 * records. Each coroutine builds a path under the company, awaits the group's `send`, and passes
 * the answer to a reader that either returns records or fails the read. Most readers are the
 * shared ones; the helpers at the top serve the three lists whose wrapping differs. Deletions
 * await the answer without reading it. The methods keep no state between calls, so they impose no
 * order on their callers.
 */
#include "services/endpoints/bookkeeping.h"

#include "services/record_answers.h"
#include "services/request_builders.h"

namespace kv {

using namespace requests;

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The list must stand under "data" in an object. A missing or differently typed "data" fails the
// read instead of giving an empty vector, so a malformed answer is not mistaken for a page without
// entries; `{"data": []}` is such a page.
std::vector<JournalEntry> entryPage(const HttpResponse& answer)
{
    return answers::readBody(answer, [](const auto& body) {
        const auto data = json::at(answers::object(body), "data");
        if (!data || !data->is_array())
            json::fail("data", "a list");
        return answers::elements<JournalEntry>(*data, "data");
    });
}

// Accepts two shapes: a bare array, or an object holding the list under "data" or "series". The
// array test comes first because the lookup by name only makes sense for an object. When neither
// shape fits, the read fails.
std::vector<DocumentSeries> seriesList(const HttpResponse& answer)
{
    return answers::readBody(answer, [](const auto& body) {
        if (body.is_array())
            return answers::elements<DocumentSeries>(body, "answer");
        const auto list = answers::firstList(body, {"data", "series"});
        if (!list)
            json::fail("series", "a list");
        return answers::elements<DocumentSeries>(*list, "series");
    });
}

// More lenient than the two readers above: when no list is found under "data", the result is an
// empty vector and not a failure. Callers therefore cannot tell a dossier without codes from an
// answer without the list.
std::vector<VatCode> vatCodeList(const HttpResponse& answer)
{
    return answers::readBody(answer, [](const auto& body) {
        const auto list = answers::namedList(body, {"data"});
        return list ? answers::elements<VatCode>(*list, "data") : std::vector<VatCode>{};
    });
}

} // namespace

// Filters that are not set are left out altogether, while the fiscal year, page and page size are
// sent every time. For example, sort "date", descending, year 7 and page 2 give sort=date,
// dir=desc, fiscal_year_id=7, page=2 and per_page=100.
Json ApiClientBookkeeping::entriesQuery(bool ascending, std::int64_t fiscalYearId, const std::optional<QString>& sort,
                                        const EntryFilter& filter)
{
    Json query = Json::object();
    // The direction travels only with a sort column; without one, `ascending` has no effect and
    // the order is left to the service.
    if (sort) {
        query["sort"] = u8(*sort);
        query["dir"] = ascending ? "asc" : "desc";
    }
    if (filter.journalId)
        query["journal_id"] = *filter.journalId;
    query["fiscal_year_id"] = fiscalYearId;
    // Each end of the range is tested by itself, so one date alone gives a range open on the other
    // side.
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
    // An empty text counts as no filter, just like an unset one; otherwise the query would carry
    // an `account` parameter without a value.
    if (filter.account && !filter.account->isEmpty())
        query["account"] = u8(*filter.account);
    query["page"] = filter.page;
    // The size is fixed here and not offered in the filter. Code that recognises the last page by
    // its having fewer than 100 entries depends on this number.
    query["per_page"] = 100;
    return query;
}

// The parameters are taken by value because the coroutine can suspend in `send` and resume after
// the caller's own arguments are gone; references could then dangle.
QCoro::Task<std::vector<JournalEntry>> ApiClientBookkeeping::entries(DossierToken company, bool ascending,
                                                                     std::int64_t fiscalYearId,
                                                                     std::optional<QString> sort, EntryFilter filter)
{
    const Json query = entriesQuery(ascending, fiscalYearId, sort, filter);
    co_return entryPage(co_await send(request(u"GET"_s, companyPath(company, u"/entries"_s), std::nullopt, query)));
}

QCoro::Task<JournalEntry> ApiClientBookkeeping::entry(DossierToken company, std::int64_t entryId)
{
    co_return answers::record<JournalEntry>(
        co_await send(request(u"GET"_s, companyPath(company, u"/entries/"_s + seg(entryId)))));
}

// Posts an empty JSON object, since the path alone says which entry is reversed.
QCoro::Task<JournalEntry> ApiClientBookkeeping::reverseEntry(DossierToken company, std::int64_t entryId)
{
    co_return answers::record<JournalEntry>(co_await send(
        request(u"POST"_s, companyPath(company, u"/entries/"_s + seg(entryId) + u"/reverse"_s), Json::object())));
}

// `fields` goes out as the caller built it: nothing is checked or added here, and the record
// returned is read from the service's answer, not from what was sent.
QCoro::Task<JournalEntry> ApiClientBookkeeping::recordEntry(DossierToken company, Json fields)
{
    co_return answers::record<JournalEntry>(
        co_await send(request(u"POST"_s, companyPath(company, u"/entries"_s), std::move(fields))));
}

QCoro::Task<std::vector<Journal>> ApiClientBookkeeping::journals(DossierToken company)
{
    co_return answers::array<Journal>(co_await send(request(u"GET"_s, companyPath(company, u"/journals"_s))));
}

QCoro::Task<Journal> ApiClientBookkeeping::createJournal(DossierToken company, Json fields)
{
    co_return answers::record<Journal>(
        co_await send(request(u"POST"_s, companyPath(company, u"/journals"_s), std::move(fields))));
}

// The PATCH carries just the keys present in `fields`; no current values are merged in before
// sending.
QCoro::Task<Journal> ApiClientBookkeeping::updateJournal(DossierToken company, std::int64_t journalId, Json fields)
{
    co_return answers::record<Journal>(
        co_await send(request(u"PATCH"_s, companyPath(company, u"/journals/"_s + seg(journalId)), std::move(fields))));
}

// There is no result to inspect: completion without an exception is the caller's only sign of
// success.
QCoro::Task<void> ApiClientBookkeeping::deleteJournal(DossierToken company, std::int64_t journalId)
{
    co_await send(request(u"DELETE"_s, companyPath(company, u"/journals/"_s + seg(journalId))));
}

QCoro::Task<std::vector<JournalRule>> ApiClientBookkeeping::journalRules(DossierToken company)
{
    co_return answers::array<JournalRule>(co_await send(request(u"GET"_s, companyPath(company, u"/journal-rules"_s))));
}

QCoro::Task<std::vector<DocumentSeries>> ApiClientBookkeeping::documentSeries(DossierToken company)
{
    co_return seriesList(co_await send(request(u"GET"_s, companyPath(company, u"/documents/series"_s))));
}

QCoro::Task<std::vector<Account>> ApiClientBookkeeping::accounts(DossierToken company)
{
    Json query = Json::object();
    // The service does the selecting; the returned list is not filtered again here.
    query["postable"] = 1;
    co_return answers::array<Account>(
        co_await send(request(u"GET"_s, companyPath(company, u"/accounts"_s), std::nullopt, query)));
}

QCoro::Task<std::vector<VatCode>> ApiClientBookkeeping::vatCodes(DossierToken company)
{
    co_return vatCodeList(co_await send(request(u"GET"_s, companyPath(company, u"/vat-codes"_s))));
}

// Reads the list by hand instead of through `answers::array`, because `RecurringEntry::fromJson`
// is given the reading time as a second argument.
QCoro::Task<std::vector<RecurringEntry>> ApiClientBookkeeping::recurringEntries(DossierToken company, Now now)
{
    const HttpResponse answer = co_await send(request(u"GET"_s, companyPath(company, u"/recurring-entries"_s)));
    co_return answers::readBody(answer, [&now](const auto& body) {
        if (!body.is_array())
            json::fail("answer", "a list");
        // Taken once, before the loop, so that all templates of one answer share the same moment.
        // Asking the clock per element could give two of them different days around midnight.
        const QDateTime readAt = nowFrom(now);
        std::vector<RecurringEntry> entries;
        for (const auto& one : body) {
            // One element that is not an object fails the whole read; no partial list is returned.
            if (!one.is_object())
                json::fail("answer", "a list of objects");
            entries.push_back(RecurringEntry::fromJson(one, readAt));
        }
        return entries;
    });
}

// ---- writes ------------------------------------------------------------------------------

QCoro::Task<FixedAsset> ApiClientBookkeeping::bookDepreciation(DossierToken company, std::int64_t assetId,
                                                               std::int64_t fiscalYearId)
{
    // Both ids are in the path and no body is sent: asset 12 in fiscal year 3 posts to
    // "/fixed-assets/12/book/3" under the company.
    co_return answers::record<FixedAsset>(co_await send(request(
        u"POST"_s, companyPath(company, u"/fixed-assets/"_s + seg(assetId) + u"/book/"_s + seg(fiscalYearId)))));
}

// The fiscal year is named by id in the path, but the period by its number in the body, unlike
// `updatePeriod`, which takes a period id.
QCoro::Task<PeriodBookingResult> ApiClientBookkeeping::bookDepreciationPeriod(DossierToken company,
                                                                              std::int64_t fiscalYearId,
                                                                              std::int64_t periodNumber)
{
    Json body = Json::object();
    body["period_number"] = periodNumber;
    HttpRequest r =
        request(u"POST"_s, companyPath(company, u"/fixed-assets/book-period/"_s + seg(fiscalYearId)), std::move(body));
    // Allows two minutes for the answer. If the client stopped waiting earlier, the caller would
    // see a failure although the service might still complete the booking. It has to be set before
    // the request is moved into `send`.
    r.receiveTimeout = 120s;
    co_return answers::record<PeriodBookingResult>(co_await send(std::move(r)));
}

QCoro::Task<JournalRule> ApiClientBookkeeping::updateJournalRule(DossierToken company, std::int64_t ruleId, Json fields)
{
    co_return answers::record<JournalRule>(co_await send(
        request(u"PATCH"_s, companyPath(company, u"/journal-rules/"_s + seg(ruleId)), std::move(fields))));
}

QCoro::Task<void> ApiClientBookkeeping::deleteJournalRule(DossierToken company, std::int64_t ruleId)
{
    co_await send(request(u"DELETE"_s, companyPath(company, u"/journal-rules/"_s + seg(ruleId))));
}

// The invoice has its own path, but what comes back is read as an ordinary journal entry.
QCoro::Task<JournalEntry> ApiClientBookkeeping::recordInvoice(DossierToken company, Json invoice)
{
    co_return answers::record<JournalEntry>(
        co_await send(request(u"POST"_s, companyPath(company, u"/entries/invoice"_s), std::move(invoice))));
}

QCoro::Task<RecurringEntry> ApiClientBookkeeping::updateRecurringEntry(DossierToken company, std::int64_t templateId,
                                                                       Json fields)
{
    co_return answers::record<RecurringEntry>(co_await send(
        request(u"PATCH"_s, companyPath(company, u"/recurring-entries/"_s + seg(templateId)), std::move(fields))));
}

QCoro::Task<void> ApiClientBookkeeping::deleteRecurringEntry(DossierToken company, std::int64_t templateId)
{
    co_await send(request(u"DELETE"_s, companyPath(company, u"/recurring-entries/"_s + seg(templateId))));
}

QCoro::Task<GenerateResult> ApiClientBookkeeping::generateRecurringEntries(DossierToken company,
                                                                           std::optional<std::int64_t> templateId)
{
    // Template 5 gives "/recurring-entries/5/generate", no template gives
    // "/recurring-entries/generate". The test is for presence, not value, so an id of 0 would
    // still count as a given template.
    const QString tail =
        templateId ? u"/recurring-entries/"_s + seg(*templateId) + u"/generate"_s : u"/recurring-entries/generate"_s;
    HttpRequest r = request(u"POST"_s, companyPath(company, tail));
    // Same two-minute allowance as the period booking, for the single template as well as for the
    // full run.
    r.receiveTimeout = 120s;
    co_return answers::record<GenerateResult>(co_await send(std::move(r)));
}

// Closing and reopening post to the same path and differ only in the body: `{}` closes,
// `{"reopen": true}` reopens. The key is never sent as false.
QCoro::Task<FiscalYear> ApiClientBookkeeping::closeFiscalYear(DossierToken company, std::int64_t fiscalYearId,
                                                              bool reopen)
{
    Json body = Json::object();
    if (reopen)
        body["reopen"] = true;
    co_return answers::record<FiscalYear>(co_await send(request(
        u"POST"_s, companyPath(company, u"/fiscal-years/"_s + seg(fiscalYearId) + u"/close"_s), std::move(body))));
}

// The flag is sent in both directions, so one call serves to lock (true) and to unlock (false).
QCoro::Task<Period> ApiClientBookkeeping::updatePeriod(DossierToken company, std::int64_t fiscalYearId,
                                                       std::int64_t periodId, bool locked)
{
    Json body = Json::object();
    body["is_locked"] = locked;
    co_return answers::record<Period>(co_await send(request(
        u"PATCH"_s, companyPath(company, u"/fiscal-years/"_s + seg(fiscalYearId) + u"/periods/"_s + seg(periodId)),
        std::move(body))));
}

} // namespace kv
