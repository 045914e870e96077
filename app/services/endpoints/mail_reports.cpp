#include "services/endpoints/mail_reports.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

QString mailReportsPath(const QString& company, const QString& tail = {})
{
    return u"/companies/"_s + seg(company) + u"/mail-reports"_s + tail;
}

} // namespace

HttpRequest ApiClientMailReports::mailReportLive_(HttpRequest request)
{
    request = ApiClient::live_(std::move(request));
    request.receiveTimeout = 180s;
    return request;
}

Json ApiClientMailReports::mailReportMap_(const HttpResponse& answer)
{
    return ApiClient::map_(answer.body.value());
}

QCoro::Task<Json> ApiClientMailReports::mailReportRecipients(QString company)
{
    co_return mailReportMap_(co_await m_api.send(
        mailReportLive_(ApiClient::request_(u"GET"_s, mailReportsPath(company, u"/recipients"_s)))));
}

QCoro::Task<Json> ApiClientMailReports::mailReportTemplates(QString company)
{
    co_return mailReportMap_(
        co_await m_api.send(mailReportLive_(ApiClient::request_(u"GET"_s, mailReportsPath(company, u"/templates"_s)))));
}

QCoro::Task<Json> ApiClientMailReports::mailReportHistory(QString company)
{
    Json query = Json::object();
    query["page"] = 1;
    query["per_page"] = 50;
    co_return mailReportMap_(co_await m_api.send(
        mailReportLive_(ApiClient::request_(u"GET"_s, mailReportsPath(company), std::nullopt, std::move(query)))));
}

QCoro::Task<Json> ApiClientMailReports::mailReportPreview(QString company, Json reportMail)
{
    co_return mailReportMap_(co_await m_api.send(mailReportLive_(
        ApiClient::request_(u"POST"_s, mailReportsPath(company, u"/preview"_s), std::move(reportMail)))));
}

QCoro::Task<Json> ApiClientMailReports::mailReportSend(QString company, Json reportMail)
{
    co_return mailReportMap_(co_await m_api.send(
        mailReportLive_(ApiClient::request_(u"POST"_s, mailReportsPath(company, u"/send"_s), std::move(reportMail)))));
}

} // namespace kv
