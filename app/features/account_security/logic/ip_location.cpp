/*
 * Finds this computer's public address and country with two chained requests, the answer of the
 * first shaping the address of the second. ensureLoaded queues the caller and starts lookUp once;
 * lookUp stores both values together, then wakes the queued listeners whether or not it succeeded.
 * One object hangs on each session, so its screens share the result. The lookup may outlive that
 * object, which is why it checks m_alive after each wait before touching a member.
 */
#include "features/account_security/logic/ip_location.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrlQuery>

#include <QCoro/QCoroNetworkReply>

#include "session/session.h"
#include "util/async.h"
#include "util/json_text.h"
#include "util/json_view.h"

// The build's addresses (app/CMakeLists.txt).
#include "update_build_trust.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kMostAnswerBytes = 16 * 1024;
constexpr int kReceiveLimitMs = 8000;

// Both overloads expect a value already known to be a string: textAt tests that first, and this
// one dereferences the pointer unchecked.
QString stringOf(const Json* v) { return json::fromUtf8(v->get_ref<const std::string&>()); }
QString stringOf(const JsonView& v) { return v.text(); }

// Written as a template so that the same reading serves a parsed Json tree and a JsonView;
// overload resolution on stringOf picks the matching text access.
template <typename V>
QString textAt(const V& object, std::string_view key)
{
    const auto value = json::at(object, key);
    if (json::absent(value))
        return {};
    return value->is_string() ? stringOf(value) : json::textOf(value);
}

// What the look-up reads of one answer, read where its text lies: whether it is an object,
// whether it says it failed, and its address and country.
struct Located {
    bool object = false;
    bool refused = false;
    QString ip;
    QString countryCode;
};

template <typename V>
Located locatedOf(const V& answer)
{
    Located out;
    if (!answer.is_object())
        return out;
    out.object = true;
    const auto success = json::at(answer, "success");
    // Only an explicit false counts as a refusal. An answer without "success", such as one holding
    // just an address, is not refused.
    out.refused = success && success->is_boolean() && !json::truthOf(success);
    out.ip = textAt(answer, "ip");
    out.countryCode = textAt(answer, "country_code");
    return out;
}

} // namespace

// The service root matters in the test build alone, where both paths replace whatever path the
// root has and plain http to loopback is let through.
IpLocation::Services IpLocation::builtIn(const QString& serviceRoot)
{
    Services services;
#if KV_UPDATE_TEST_SERVICE
    const QUrl root(serviceRoot);
    services.ipv4 = root.resolved(QUrl(u"/ip"_s));
    services.geo = root.resolved(QUrl(u"/geo/"_s));
    services.loopbackHttp = true;
#else
    Q_UNUSED(serviceRoot);
    services.ipv4 = QUrl(QStringLiteral(KV_IP_V4_URL));
    services.geo = QUrl(QStringLiteral(KV_IP_GEO_URL));
#endif
    return services;
}

IpLocation::IpLocation(Services services) : m_services(std::move(services)) {}

// Defined here, where QNetworkAccessManager is a complete type; the header only declares it, and
// the unique_ptr could not delete it there.
IpLocation::~IpLocation() = default;

// The root is used only when the session has no attachment yet; later calls get the existing
// object whatever root they pass.
IpLocation& IpLocation::of(Session& session, const QString& serviceRoot)
{
    if (IpLocation* found = session.attachment<IpLocation>())
        return *found;
    return session.attach(std::make_unique<IpLocation>(builtIn(serviceRoot)));
}

// An empty address fails here, which is how an unset build setting turns the lookup off. Addresses
// carrying a user name or password are refused too.
bool IpLocation::allowed(const QUrl& url) const
{
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    if (url.scheme() == u"https"_s)
        return true;
    // QHostAddress parses numeric addresses and resolves no names, so "localhost" does not pass as
    // loopback.
    return m_services.loopbackHttp && url.scheme() == u"http"_s && QHostAddress(url.host()).isLoopback();
}

void IpLocation::ensureLoaded(QObject* owner, std::function<void()> listener)
{
    if (m_ip)
        return;
    // Queued before the launch because lookUp can reach its end without ever waiting, when an
    // address is not allowed, and the listener must already be in the list by then.
    m_listeners.emplace_back(QPointer<QObject>(owner), std::move(listener));
    if (m_started)
        return;
    // Never reset, so one object makes at most one lookup, even after a failure.
    m_started = true;
    launch(lookUp(), u"ip location"_s);
}

QCoro::Task<void> IpLocation::lookUp()
{
    const std::weak_ptr<bool> alive = m_alive;
    if (allowed(m_services.ipv4) && allowed(m_services.geo)) {
        m_network = std::make_unique<QNetworkAccessManager>();
        m_network->setTransferTimeout(kReceiveLimitMs);
        QNetworkAccessManager* network = m_network.get();
        // One answer, bounded; none on any failure.
        auto fetch = [network](QUrl url) -> QCoro::Task<Located> {
            QNetworkRequest request(url);
            // Redirects are not followed, since their target would not have gone through
            // allowed().
            request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
            std::unique_ptr<QNetworkReply> reply(network->get(request));
            co_await qCoro(reply.get()).waitForFinished();
            if (reply->error() != QNetworkReply::NoError)
                co_return Located{};
            // One byte more than the limit: a body that is too long arrives as 16385 bytes and
            // exceeds the limit given to the reader, instead of being cut to a length that looks
            // complete.
            const QByteArray text = reply->read(kMostAnswerBytes + 1);
            co_return readJsonText(std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
                                   [](const auto& answer) { return locatedOf(answer); }, nullptr,
                                   static_cast<std::size_t>(kMostAnswerBytes))
                .value_or(Located{});
        };
        QUrl ipv4Url = m_services.ipv4;
        QUrlQuery query(ipv4Url);
        query.addQueryItem(u"format"_s, u"json"_s);
        ipv4Url.setQuery(query);
        const Located mine = co_await fetch(ipv4Url);
        if (alive.expired())
            co_return;
        QString ipv4 = mine.ip;
        static const QRegularExpression kDotted(u"^\\d{1,3}(\\.\\d{1,3}){3}$"_s);
        // The pattern tests the shape only, four groups of one to three digits, not that each
        // stays within 255. Anything else, an IPv6 address or an empty text included, is cleared,
        // and the second request then goes to the service's root.
        if (!kDotted.match(ipv4).hasMatch())
            ipv4.clear();
        QUrl geoUrl = m_services.geo;
        QString path = geoUrl.path();
        // "/geo" and "/geo/" both end up as "/geo/", so the address is appended as its own path
        // segment.
        if (!path.endsWith(u'/'))
            path += u'/';
        geoUrl.setPath(path + ipv4);
        const Located located = co_await fetch(geoUrl);
        if (alive.expired())
            co_return;
        if (located.object && !located.refused) {
            // An answer without "ip" still sets the optional, to an empty text, so ensureLoaded
            // takes the address as known from then on.
            m_ip = located.ip;
            m_countryCode = located.countryCode;
        }
    }
    // Every waiting caller once, in order, if its widget is still there.
    auto listeners = std::move(m_listeners);
    m_listeners.clear();
    for (auto& [owner, listener] : listeners) {
        if (owner && listener)
            listener();
    }
}

} // namespace kv
