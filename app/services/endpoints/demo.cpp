#include "services/endpoints/demo.h"

#include <exception>

#include <QPointer>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/secret_store.h"
#include "services/api_client.h"
#include "services/record_answers.h"
#include "util/app_preferences.h"
#include "util/async.h"
#include "util/demo_mode.h"
#include "util/preferences.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

// What starting the demo answers: its token (none when missing, empty or no text) and its user
// when the answer names one, or why that user could not be read. The start keeps the token
// before it takes the user, so that failure is raised only once the token is kept.
struct DemoStart {
    std::optional<QString> token;
    std::optional<CurrentUser> user;
    std::exception_ptr userFailure;
};

DemoStart demoStart(const HttpResponse& answer)
{
    return answers::readBody(answer, [](const auto& b) {
        DemoStart out;
        const auto t = json::at(b, "token");
        const QString token = t && t->is_string() ? json::textOf(t) : QString();
        if (token.isEmpty())
            return out;
        out.token = token;
        if (const auto u = json::at(b, "user"); u && u->is_object()) {
            try {
                out.user = CurrentUser::fromJson(*u);
            } catch (...) {
                out.userFailure = std::current_exception();
            }
        }
        return out;
    });
}

// The names of the events a firm's webhooks may follow: "available_events", else "events";
// an event is an object's "name" (else its "key") or a bare value, and empty names are left out.
template <typename V>
QStringList webhookEvents(const V& b)
{
    QStringList out;
    if (!b.is_object())
        return out;
    auto events = json::at(b, "available_events");
    if (json::absent(events))
        events = json::at(b, "events");
    if (!events || !events->is_array())
        return out;
    for (const auto& e : *events) {
        QString name;
        if (e.is_object()) {
            auto n = json::at(e, "name");
            if (json::absent(n))
                n = json::at(e, "key");
            name = json::absent(n) ? QString() : json::textOf(n);
        } else {
            name = json::textOf(e);
        }
        if (!name.isEmpty())
            out << name;
    }
    return out;
}

} // namespace

bool ApiClientDemo::isDemo() const { return m_api.demoActive(); }

QCoro::Task<void> ApiClientDemo::initDemo()
{
    m_api.preferences().remove(ApiClient::kDemoTokenKey);
    co_await m_api.vault().remove(ApiClient::kDemoTokenKey);
}

void ApiClientDemo::useDemoToken(const QString& demoToken)
{
    m_demoToken = demoToken;
    setAuthorization(demoToken);
    if (m_api.offline())
        m_api.offline()->enterDemoScope();
    // The demo's session exists before its flag rises (its user, when the answer named one,
    // made it already).
    Q_EMIT m_api.sessionOpening();
    if (m_api.demoMode())
        m_api.demoMode()->active.set(true);
    setLoggedIn(true);
    if (!m_api.token())
        AppPreferences::instance().loadTourState(u"demo"_s);
}

bool ApiClientDemo::noteDemoUser(const CurrentUser& user)
{
    if (user.isDemo && m_api.demoMode())
        m_api.demoMode()->active.set(true);
    return m_api.demoActive();
}

QCoro::Task<CurrentUser> ApiClientDemo::startDemo()
{
    HttpClient* http = m_api.httpClient();
    const std::optional<QString> ownAuthorization = http->headers().value(u"Authorization"_s);
    http->headers().remove(u"Authorization"_s);
    ApiClient* api = &m_api;
    auto restore = [api, http, ownAuthorization]() {
        if (ownAuthorization && !api->demoActive())
            http->headers().set(u"Authorization"_s, *ownAuthorization);
    };

    Json body = Json::object();
    body["device_name"] = ApiClient::deviceName().toStdString();
    body["locale"] = AppLocale::instance().code.value().toStdString();

    std::optional<HttpError> failure;
    HttpResponse answer;
    try {
        answer = co_await http->fetch(requests::live(requests::request(u"POST"_s, u"/auth/demo"_s, body)));
    } catch (const HttpError& e) {
        failure = e;
    }
    if (failure) {
        restore();
        QString message;
        std::optional<int> status;
        if (!failure->response) {
            message = Strings::of(u"error.cannot_reach_server"_s, {{u"url"_s, m_api.baseUrl()}});
        } else {
            status = failure->response->status;
            const auto said = RateLimitRetryInterceptor::readBody(
                failure->response, [](const auto& decoded) -> std::optional<QString> {
                    const auto m = json::at(decoded, "message");
                    if (!m || !m->is_string())
                        return std::nullopt;
                    return json::textOf(m);
                });
            message = said && *said ? **said : Strings::of(u"demo.start_failed"_s);
        }
        throw ApiException(message, status);
    }

    // Whatever fails past here (a refusal, an answer the records cannot read, the vault), the
    // user's own sign-in is put back before the failure goes on.
    std::exception_ptr refusal;
    std::optional<CurrentUser> demoUser;
    try {
        DemoStart started = demoStart(answer);
        if (!started.token)
            throw ApiException(Strings::of(u"demo.start_failed"_s), answer.status);
        const QString demoToken = *started.token;
        co_await m_api.vault().write(ApiClient::kDemoTokenKey, demoToken);
        if (started.userFailure)
            std::rethrow_exception(started.userFailure);
        setUser(std::move(started.user));
        useDemoToken(demoToken);
        if (!m_api.user())
            co_await m_api.me();
        demoUser = m_api.user();
    } catch (...) {
        refusal = std::current_exception();
    }
    if (refusal) {
        restore();
        std::rethrow_exception(refusal);
    }
    co_return demoUser.value_or(CurrentUser{});
}

QCoro::Task<void> ApiClientDemo::exitDemo()
{
    if (m_demoToken) {
        // The service sign-out of the demo is best effort and waited for at most a few seconds.
        auto gate = std::make_shared<Gate>();
        auto signOut = [](HttpClient* h, std::shared_ptr<Gate> g) -> QCoro::Task<void> {
            try {
                co_await h->fetch(requests::live(requests::request(u"POST"_s, u"/auth/logout"_s)));
            } catch (...) {
            }
            g->open();
        };
        launch(signOut(m_api.httpClient(), gate), u"demo sign-out"_s);
        co_await gate->wait(exitLimit);
    }
    co_await clearToken();
}

QCoro::Task<bool> ApiClientDemo::endDemoSession()
{
    if (!m_demoToken) {
        if (m_api.demoMode())
            m_api.demoMode()->active.set(false);
        co_return false;
    }
    m_demoToken.reset();
    setAuthorization(m_api.token());
    // The demo's owner is gone: its session (and its flag) goes with it.
    setUser(std::nullopt);
    if (m_api.offline())
        m_api.offline()->leaveDemoScope();
    if (m_api.demoMode())
        m_api.demoMode()->active.set(false);
    setLoggedIn(m_api.token().has_value());
    co_await m_api.vault().remove(ApiClient::kDemoTokenKey);
    if (m_api.token()) {
        // Back in the user's own session: load its user again, so the views do not run
        // signed in without a user.
        try {
            co_await m_api.me();
        } catch (...) {
        }
    }
    co_return true;
}

QCoro::Task<ApiClientDemo::Webhooks> ApiClientDemo::firmWebhooks(QString firm)
{
    const auto read = [](const HttpResponse& r) {
        return answers::readBody(r, [](const auto& b) {
            Webhooks out;
            out.events = webhookEvents(b);
            out.webhooks = answers::rows(b, {u"data"_s, u"webhooks"_s});
            return out;
        });
    };
    co_return read(co_await send(requests::request(u"GET"_s, u"/firms/"_s + seg(firm) + u"/webhooks"_s)));
}

QCoro::Task<std::vector<Json>> ApiClientDemo::firmWebhookDeliveries(QString firm, std::int64_t webhookId)
{
    const auto read = [](const HttpResponse& r) { return answers::rows(r, {u"data"_s, u"deliveries"_s}); };
    co_return read(co_await send(
        requests::request(u"GET"_s, u"/firms/"_s + seg(firm) + u"/webhooks/"_s + seg(webhookId) + u"/deliveries"_s)));
}

QCoro::Task<std::vector<Json>> ApiClientDemo::firmWebhookDeliveries(QString firm, QString webhookId)
{
    const auto read = [](const HttpResponse& r) { return answers::rows(r, {u"data"_s, u"deliveries"_s}); };
    co_return read(co_await send(
        requests::request(u"GET"_s, u"/firms/"_s + seg(firm) + u"/webhooks/"_s + seg(webhookId) + u"/deliveries"_s)));
}

QCoro::Task<std::vector<Json>> ApiClientDemo::integrationTokens()
{
    const auto read = [](const HttpResponse& r) { return answers::rows(r, {u"data"_s, u"tokens"_s}); };
    co_return read(co_await send(requests::request(u"GET"_s, u"/auth/tokens"_s)));
}

} // namespace kv
