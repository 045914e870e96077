/*
 * Fetches what a mailed report needs and previews or sends one. The methods share one route:
 * mailReportsPath gives the address, mailReportLive makes the request live with its long time-out,
 * and mailReportMap turns the answer into an object. A request that skips mailReportLive would
 * lose both the direct route and the longer wait.
 */
#include "services/endpoints/mail_reports.h"

#include "services/api_client.h"
#include "services/record_answers.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The tail is appended as it stands, so it must bring its own leading slash; without one the path
// is the history list.
QString mailReportsPath(const DossierToken& company, const QString& tail = {})
{
    return u"/companies/"_s + seg(company) + u"/mail-reports"_s + tail;
}

} // namespace

HttpRequest ApiClientMailReports::mailReportLive(HttpRequest request)
{
    request = requests::live(std::move(request));
    // Set after live(), so this limit holds whatever live() does to the request.
    request.receiveTimeout = 180s;
    return request;
}

Json ApiClientMailReports::mailReportMap(const HttpResponse& answer)
{
    return answers::mapOrEmpty(answer);
}

QCoro::Task<Json> ApiClientMailReports::mailReportRecipients(DossierToken company)
{
    co_return mailReportMap(
        co_await send(mailReportLive(requests::request(u"GET"_s, mailReportsPath(company, u"/recipients"_s)))));
}

QCoro::Task<Json> ApiClientMailReports::mailReportTemplates(DossierToken company)
{
    co_return mailReportMap(
        co_await send(mailReportLive(requests::request(u"GET"_s, mailReportsPath(company, u"/templates"_s)))));
}

QCoro::Task<Json> ApiClientMailReports::mailReportHistory(DossierToken company)
{
    // The page is fixed, so a 51st report is not asked for.
    Json query = Json::object();
    query["page"] = 1;
    query["per_page"] = 50;
    co_return mailReportMap(co_await send(
        mailReportLive(requests::request(u"GET"_s, mailReportsPath(company), std::nullopt, std::move(query)))));
}

QCoro::Task<Json> ApiClientMailReports::mailReportPreview(DossierToken company, Json reportMail)
{
    co_return mailReportMap(co_await send(
        mailReportLive(requests::request(u"POST"_s, mailReportsPath(company, u"/preview"_s), std::move(reportMail)))));
}

QCoro::Task<Json> ApiClientMailReports::mailReportSend(DossierToken company, Json reportMail)
{
    co_return mailReportMap(co_await send(
        mailReportLive(requests::request(u"POST"_s, mailReportsPath(company, u"/send"_s), std::move(reportMail)))));
}

} // namespace kv
