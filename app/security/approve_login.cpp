/*
 * Holds one login challenge as JSON and lets the user approve or deny it. The JSON arrives through
 * the constructor, the fetch in start() or the service's answers, and goes through set(), which
 * replaces the whole challenge and its countdown. The readers derive their values from that JSON
 * on each call, so they follow it without copies to keep in step. A one-second ticker lowers the
 * countdown and marks a pending challenge expired locally. Approving needs a selected choice and a
 * pending status; denying needs neither. Coroutines that wait on the service or the owner check
 * test a QPointer before touching members again.
 */
#include "security/approve_login.h"

#include <QPointer>

#include <cmath>

#include "l10n/strings.h"
#include "security/device_owner_check.h"
#include "security/login_approval.h"
#include "services/api_client.h"
#include "services/endpoints/device.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

// Strings come out without JSON quotes; other values use their JSON form, so both 42 and "42" give
// 42.
QString asText(const Json& v)
{
    return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString::fromStdString(v.dump());
}

// A text value of the challenge; empty when absent or null.
QString textOf(const Json& challenge, const char* key)
{
    const Json* v = json::at(challenge, key);
    return v && !v->is_null() ? asText(*v) : QString();
}

} // namespace

// Joins the parts from narrow to wide, leaving out empty, non-text and repeated ones: city
// "Singapore", region "Singapore" and country_code "SG" give "Singapore, SG".
QString loginPlace(const Json& event)
{
    QStringList parts;
    for (const char* key : {"city", "region", "country_code"}) {
        const Json* v = json::at(event, key);
        if (!v || !v->is_string())
            continue;
        const QString text = QString::fromStdString(v->get<std::string>()).trimmed();
        if (!text.isEmpty() && !parts.contains(text))
            parts << text;
    }
    return parts.join(u", "_s);
}

// Accepts a JSON number or numeric text, so 52.5 and " 52.5 " give the same result. Anything else
// yields no value rather than 0, which would be a real coordinate.
std::optional<double> loginCoordinate(const Json* value)
{
    if (!value)
        return std::nullopt;
    double out = 0;
    if (value->is_number()) {
        out = value->get<double>();
    } else if (value->is_string()) {
        bool ok = false;
        out = QString::fromStdString(value->get<std::string>()).trimmed().toDouble(&ok);
        if (!ok)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (!std::isfinite(out))
        return std::nullopt;
    return out;
}

ApproveLogin::ApproveLogin(ApiClient& api, QString token, std::optional<Json> challenge, DeviceOwnerCheck* ownerCheck,
                           TickerFactory tickers, QObject* parent)
    : QObject(parent), m_api(api), m_token(std::move(token)),
      m_ownerCheck(ownerCheck ? ownerCheck : &DeviceOwnerCheck::instance()),
      m_tickers(tickers ? std::move(tickers) : qtTickers())
{
    if (challenge && challenge->is_object())
        set(*challenge);
}

ApproveLogin::~ApproveLogin() = default;

// A value that is not an object is ignored and the previous challenge stays. A new one also
// overrides a status that tick() had set locally.
void ApproveLogin::set(const Json& challenge)
{
    if (!challenge.is_object())
        return;
    m_challenge = challenge;
    const Json* left = json::at(challenge, "seconds_left");
    // A fraction is cut off, so 89.7 becomes 89. A missing or non-numeric value counts as 0, and
    // the next tick then expires a pending challenge.
    m_left = left && left->is_number()
                 ? (left->is_number_integer() ? int(left->get<std::int64_t>()) : int(left->get<double>()))
                 : 0;
    Q_EMIT changed();
}

// Empty without a challenge or a text status, so comparisons with "pending" fail in those cases.
QString ApproveLogin::status() const
{
    if (!m_challenge)
        return {};
    const Json* s = json::at(*m_challenge, "status");
    return s && s->is_string() ? QString::fromStdString(s->get<std::string>()) : QString();
}

QString ApproveLogin::clockText() const { return LoginApproval::clockText(m_left); }

QString ApproveLogin::place() const { return m_challenge ? loginPlace(*m_challenge) : QString(); }

QString ApproveLogin::countryCode() const { return m_challenge ? textOf(*m_challenge, "country_code") : QString(); }

// Both coordinates must be readable; one alone gives no position.
std::optional<GeoPoint> ApproveLogin::position() const
{
    if (!m_challenge)
        return std::nullopt;
    const auto lat = loginCoordinate(json::at(*m_challenge, "lat"));
    const auto lng = loginCoordinate(json::at(*m_challenge, "lng"));
    if (!lat || !lng)
        return std::nullopt;
    return GeoPoint{*lat, *lng};
}

// The place, ip, device and time rows are present whenever there is a challenge, even if their
// text is empty; an empty place is replaced by the "unknown" text.
QList<ApproveLogin::Detail> ApproveLogin::details() const
{
    QList<Detail> rows;
    if (!m_challenge)
        return rows;
    const Json& c = *m_challenge;
    const QString where = place();
    rows.append({u"place"_s, where.isEmpty() ? Strings::of(u"da.field.unknown"_s) : where});
    rows.append({u"ip"_s, textOf(c, "ip")});
    // Optional rows: shown only when the service sent a value (an empty text still counts).
    if (const Json* isp = json::at(c, "isp"); isp && !isp->is_null())
        rows.append({u"isp"_s, asText(*isp)});
    rows.append({u"device"_s, textOf(c, "device_label")});
    if (const Json* browser = json::at(c, "browser"); browser && !browser->is_null())
        rows.append({u"browser"_s, asText(*browser)});
    rows.append({u"time"_s, textOf(c, "time_local")});
    return rows;
}

QStringList ApproveLogin::choices() const
{
    QStringList out;
    if (!m_challenge)
        return out;
    const Json* list = json::at(*m_challenge, "choices");
    if (list && list->is_array())
        for (const Json& c : *list)
            out << asText(c);
    return out;
}

// The clock is created only once, so a further call just fetches the challenge again. It starts
// before the fetch, so a challenge passed to the constructor counts down while the answer is
// awaited.
QCoro::Task<void> ApproveLogin::start()
{
    if (!m_clock) {
        m_clock = m_tickers();
        connect(m_clock.get(), &Ticker::tick, this, &ApproveLogin::tick);
        m_clock->start(std::chrono::seconds(1));
    }
    QPointer<ApproveLogin> self(this);
    try {
        const Json loaded = co_await m_api.device().loginChallenge(m_token);
        if (self)
            set(loaded);
    } catch (const ApiException& e) {
        // With a challenge already held, a failed fetch changes nothing; the load error is kept
        // only when there is nothing to show.
        if (self && !m_challenge) {
            m_loadError = e.message;
            Q_EMIT changed();
        }
    }
}

// With one second left and status "pending", this tick gives 0 and "expired", after which
// approve() returns at its first check. At 0 the countdown stays there.
void ApproveLogin::tick()
{
    if (!m_challenge)
        return;
    if (m_left > 0)
        --m_left;
    // The tick that reaches zero ends the challenge: Approve must not stay offered at 0:00.
    if (m_left == 0 && status() == u"pending"_s)
        (*m_challenge)["status"] = "expired"; // local only; nothing is sent
    Q_EMIT changed();
}

void ApproveLogin::select(const QString& choice)
{
    if (m_busy)
        return;
    m_selected = choice;
    Q_EMIT changed();
}

QCoro::Task<void> ApproveLogin::approve()
{
    if (!m_selected || m_busy || status() != u"pending"_s)
        co_return;
    QPointer<ApproveLogin> self(this);
    // Copied before the first wait, so a later select() does not change what is sent.
    const QString choice = *m_selected;
    const bool canCheck = co_await m_ownerCheck->available();
    if (!self)
        co_return;
    if (canCheck) {
        const bool confirmed = co_await m_ownerCheck->authenticate(Strings::of(u"da.approve.reason"_s));
        // A declined check returns before any state changes, so the selection stays and the user
        // can try again.
        if (!self || !confirmed)
            co_return;
    }
    m_busy = true;
    m_error.reset();
    Q_EMIT changed();
    try {
        const Json answer = co_await m_api.device().approveLoginChallenge(m_token, choice);
        if (!self)
            co_return;
        if (const Json* c = json::at(answer, "challenge"); c && c->is_object())
            set(*c);
    } catch (const ApiException& e) {
        if (!self)
            co_return;
        // After a refusal the user has to pick again, since approve() does nothing without a
        // selection.
        m_selected.reset();
        // A refusal can carry a challenge too; taking it over refreshes status, choices and
        // countdown together.
        const Json* c = e.body ? json::at(*e.body, "challenge") : nullptr;
        if (c && c->is_object())
            set(*c);
        // The type is tested before get, which throws on a value that is not a string.
        const Json* reason = e.body ? json::at(*e.body, "reason") : nullptr;
        m_error = reason && reason->is_string() && reason->get<std::string>() == "wrong_number"
                      ? Strings::of(u"da.approve.wrong_number"_s)
                      : e.message;
    }
    m_busy = false;
    Q_EMIT changed();
}

// Works in any status and without the owner check. Unlike approve(), a failure leaves the
// selection in place and takes only the message from the error.
QCoro::Task<void> ApproveLogin::deny()
{
    if (m_busy)
        co_return;
    QPointer<ApproveLogin> self(this);
    m_busy = true;
    m_error.reset();
    Q_EMIT changed();
    try {
        const Json answer = co_await m_api.device().denyLoginChallenge(m_token);
        if (!self)
            co_return;
        if (const Json* c = json::at(answer, "challenge"); c && c->is_object())
            set(*c);
    } catch (const ApiException& e) {
        if (!self)
            co_return;
        m_error = e.message;
    }
    m_busy = false;
    Q_EMIT changed();
}

} // namespace kv
