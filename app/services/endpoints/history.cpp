/*
 * Reads and changes a dossier's history, trash and activity, and fetches document previews that
 * can be kept for offline use. Most methods put their filters in a query, await the inherited send
 * and give the answer to a record reader. The two preview methods work as a pair through one store
 * key: the fetch names the key under which the bytes are kept, and the local read looks them up
 * under it. Unlike the other calls, those two report failure as an empty result.
 */
#include "services/endpoints/history.h"

#include "models/json_tools.h"
#include "services/api_client.h"
#include "services/record_answers.h"
#include "services/request_builders.h"

namespace kv {

using namespace requests;

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Serves the two plain lists, history users and activity, whose rows are looked up under "data".
template <typename R>
std::vector<R> dataRows(const HttpResponse& answer)
{
    return answers::namedRecords<R>(answer, {"data"});
}

HistoryPage historyPage(const HttpResponse& answer)
{
    return answers::readBody(answer, [](const auto& body) { return HistoryPage::fromJson(body); });
}

// An empty reason gives {}, so a revert sends a JSON object as its body either way.
Json reasonBody(const QString& reason)
{
    Json body = Json::object();
    if (!reason.isEmpty())
        body["reason"] = u8(reason);
    return body;
}

} // namespace

// Builds the query for both the list and its export, so the two filter alike. Type, action and
// search are dropped when empty, while user and page are tested for presence, not value, so a user
// id of 0 would be sent. A filter on type "entries" with page 2 gives {"subject_type": "entries",
// "page": 2}.
Json ApiClientHistory::historyQuery(const HistoryFilter& filter, std::optional<int> page)
{
    Json query = Json::object();
    if (filter.subjectType && !filter.subjectType->isEmpty())
        query["subject_type"] = u8(*filter.subjectType);
    if (filter.userId)
        query["user_id"] = *filter.userId;
    if (filter.action && !filter.action->isEmpty())
        query["action"] = u8(*filter.action);
    if (filter.from)
        query["from"] = u8(*filter.from);
    if (filter.to)
        query["to"] = u8(*filter.to);
    if (!filter.search.isEmpty())
        query["q"] = u8(filter.search);
    if (page)
        query["page"] = *page;
    return query;
}

// Saving and reading both take their key from here. If the format changes, previews kept under the
// old keys are no longer found.
QString ApiClientHistory::previewStoreKey(const QString& previewUrl)
{
    return u"preview|"_s + stableFileKey(previewUrl);
}

QCoro::Task<HistoryPage> ApiClientHistory::history(DossierToken company, HistoryFilter filter, int page)
{
    // The nullopt fills the place of the JSON body, which this GET does not have; the filters
    // travel in the query after it.
    co_return historyPage(co_await send(
        request(u"GET"_s, companyPath(company, u"/history"_s), std::nullopt, historyQuery(filter, page))));
}

QCoro::Task<HistoryPage> ApiClientHistory::subjectHistory(DossierToken company, QString kind, std::int64_t id)
{
    // Both parts go through seg: kind "entries" and id 12 give "/entries/12/history" under the
    // dossier. The answer is read as the same page record as the full history.
    co_return historyPage(
        co_await send(request(u"GET"_s, companyPath(company, u"/"_s + seg(kind) + u"/"_s + seg(id) + u"/history"_s))));
}

QCoro::Task<std::vector<HistoryUser>> ApiClientHistory::historyUsers(DossierToken company)
{
    co_return dataRows<HistoryUser>(co_await send(request(u"GET"_s, companyPath(company, u"/history/users"_s))));
}

QCoro::Task<TrashList> ApiClientHistory::trash(DossierToken company, QString search, std::optional<QString> type)
{
    Json query = Json::object();
    // A missing type and an empty one mean the same here: no "type" is sent and the trash is not
    // narrowed by it.
    if (type && !type->isEmpty())
        query["type"] = u8(*type);
    if (!search.isEmpty())
        query["q"] = u8(search);
    const auto read = [](const HttpResponse& answer) {
        return answers::readBody(answer, [](const auto& body) { return TrashList::fromJson(body); });
    };
    co_return read(co_await send(request(u"GET"_s, companyPath(company, u"/trash"_s), std::nullopt, std::move(query))));
}

QCoro::Task<void> ApiClientHistory::restoreTrash(DossierToken company, QString type, std::int64_t id)
{
    co_await send(
        request(u"POST"_s, companyPath(company, u"/trash/"_s + seg(type) + u"/"_s + seg(id) + u"/restore"_s)));
}

QCoro::Task<std::vector<ActivityItem>> ApiClientHistory::activity(DossierToken company, std::optional<QString> from,
                                                                  std::optional<QString> to,
                                                                  std::optional<std::int64_t> userId)
{
    Json query = Json::object();
    if (userId)
        query["user_id"] = *userId;
    // The dates are tested for presence only, as in historyQuery, so an empty text that is given
    // is still sent.
    if (from)
        query["from"] = u8(*from);
    if (to)
        query["to"] = u8(*to);
    co_return dataRows<ActivityItem>(
        co_await send(request(u"GET"_s, companyPath(company, u"/activity"_s), std::nullopt, std::move(query))));
}

QCoro::Task<std::optional<QByteArray>> ApiClientHistory::localPreviewBytes(QString previewUrl)
{
    OfflineAccess* offline = m_api.offline();
    if (!offline)
        co_return std::nullopt;
    std::optional<QByteArray> stored;
    try {
        std::optional<QByteArray> read = co_await offline->readFile(previewStoreKey(previewUrl));
        stored = std::move(read);
    } catch (...) {
        // A store that cannot be read counts as one that holds nothing, so the caller has a single
        // case to handle.
        stored.reset();
    }
    if (stored && stored->isEmpty())
        stored.reset();
    co_return stored;
}

QCoro::Task<std::optional<QByteArray>> ApiClientHistory::previewBytes(QString previewUrl, QString fetchUrl)
{
    // Checked before the request is built: with no offline layer there is nowhere to keep the
    // bytes, and no traffic is caused.
    if (!m_api.offline())
        co_return std::nullopt;
    HttpRequest r = request(u"GET"_s, fetchUrl);
    r.responseType = ResponseType::Bytes;
    r.receiveTimeout = 60s;
    // The key comes from previewUrl although the bytes come from fetchUrl. localPreviewBytes knows
    // only previewUrl, so a key made from the fetch address would not be found again.
    r.extra.cacheFile = previewStoreKey(previewUrl);
    std::optional<HttpResponse> answer;
    try {
        // Fetched without send, since each failure ends as none and needs no translation into an
        // ApiException.
        answer = co_await m_api.httpClient()->fetch(std::move(r));
    } catch (...) {
        // Transport, status and offline refusals alike: the caller falls back to the kept copy.
        co_return std::nullopt;
    }
    // The kind is tested first, so the bytes are used only when the body really arrived as bytes.
    if (answer->body.kind != HttpBody::Kind::Bytes || answer->body.bytes.isEmpty())
        co_return std::nullopt;
    co_return answer->body.bytes;
}

// ---- writes --------------------------------------------------------------------------------

QCoro::Task<void> ApiClientHistory::revertRevision(DossierToken company, std::int64_t revisionId, QString reason)
{
    // The revision is named in the path; the body has room only for the reason.
    co_await send(
        request(u"POST"_s, companyPath(company, u"/history/"_s + seg(revisionId) + u"/revert"_s), reasonBody(reason)));
}

QCoro::Task<void> ApiClientHistory::revertOperation(DossierToken company, QString operationId, QString reason)
{
    co_await send(request(u"POST"_s, companyPath(company, u"/history/operations/"_s + seg(operationId) + u"/revert"_s),
                          reasonBody(reason)));
}

QCoro::Task<DownloadedFile> ApiClientHistory::exportHistoryCsv(DossierToken company, HistoryFilter filter)
{
    // No page is passed to historyQuery, so the export asks for the whole filtered history instead
    // of one page. It is given two minutes.
    co_return co_await download(companyPath(company, u"/history/export"_s), u"history.csv"_s, 120s,
                                historyQuery(filter));
}

QCoro::Task<void> ApiClientHistory::purgeTrash(DossierToken company, QString type, std::int64_t id)
{
    // The same path as restoreTrash without "/restore"; the DELETE method is what makes it a
    // purge.
    co_await send(request(u"DELETE"_s, companyPath(company, u"/trash/"_s + seg(type) + u"/"_s + seg(id))));
}

} // namespace kv
