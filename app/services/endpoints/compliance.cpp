/*
 * Asks the service for compliance state, recomputation, notifications and the alerts export,
 * marking the JSON requests live. The calls about a single dossier unwrap the answer's "data"
 * object through dataObject, while the firm-wide, batch and notification calls return the whole
 * answer through answerMap. Slower operations set their own receive timeout on the request before
 * it is moved into send.
 */
#include "services/endpoints/compliance.h"
#include "services/record_answers.h"
#include "services/request_builders.h"

namespace kv {

using namespace requests;

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

Json ApiClientCompliance::answerMap(const HttpResponse& answer) { return answers::strictMap(answer); }

Json ApiClientCompliance::dataObject(const HttpResponse& answer)
{
    return answers::readBody(answer, [](const auto& body) {
        // The body is checked first, then "data": a missing key, a null and a list all end in the
        // same failure, so callers can rely on getting an object.
        const auto data = json::at(answers::strictObject(body), "data");
        if (!data || !data->is_object())
            json::fail("data", "an object");
        // The result leaves the reader and must own its values, whereas `body` is only available
        // inside this lambda.
        return json::copyOf(data);
    });
}

QCoro::Task<Json> ApiClientCompliance::compliance(DossierToken company)
{
    co_return dataObject(co_await send(live(u"GET"_s, companyPath(company, u"/compliance"_s))));
}

QCoro::Task<Json> ApiClientCompliance::refreshCompliance(DossierToken company)
{
    HttpRequest r = live(u"POST"_s, companyPath(company, u"/compliance/refresh"_s));
    r.receiveTimeout = 90s;
    co_return dataObject(co_await send(std::move(r)));
}

QCoro::Task<Json> ApiClientCompliance::complianceDashboard(std::optional<QString> firm)
{
    Json query = Json::object();
    // Without a firm the key is omitted, which asks for every dossier the user may see. An engaged
    // but empty string would still be sent as "".
    if (firm)
        query["firm"] = u8(*firm);
    HttpRequest r = live(u"GET"_s, u"/compliance"_s, std::nullopt, std::move(query));
    r.receiveTimeout = 60s;
    co_return answerMap(co_await send(std::move(r)));
}

QCoro::Task<Json> ApiClientCompliance::refreshComplianceBatch(QStringList companies)
{
    Json body = Json::object();
    // Creating the array before the loop makes an empty list go out as {"companies": []} instead
    // of a body without the key.
    body["companies"] = Json::array();
    for (const QString& company : companies)
        body["companies"].push_back(u8(company));
    HttpRequest r = live(u"POST"_s, u"/compliance/refresh"_s, std::move(body));
    r.receiveTimeout = 120s;
    co_return answerMap(co_await send(std::move(r)));
}

QCoro::Task<Json> ApiClientCompliance::complianceNotifications()
{
    co_return answerMap(co_await send(live(u"GET"_s, u"/compliance/notifications"_s)));
}

QCoro::Task<DownloadedFile> ApiClientCompliance::downloadComplianceExport(QString alert, std::optional<QString> firm,
                                                                          QString format, QString search, QString sort)
{
    Json query = Json::object();
    query["format"] = u8(format);
    query["alert"] = u8(alert);
    query["sort"] = u8(sort);
    // An empty search is left out of the query, unlike `alert` and `sort`, which are sent as
    // given.
    if (!search.isEmpty())
        query["q"] = u8(search);
    if (firm)
        query["firm"] = u8(*firm);
    // `format` selects the export and also becomes the file extension: "csv" gives
    // "alertes-conformite.csv".
    co_return co_await download(u"/compliance/export"_s, u"alertes-conformite."_s + format, 120s, std::move(query));
}

} // namespace kv
