#include "security/approve_login.h"

#include <QPointer>

#include "l10n/strings.h"
#include "security/device_owner_check.h"
#include "services/api_client.h"
#include "services/api_client_device.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

QString asText(const Json& v)
{
    return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString::fromStdString(v.dump());
}

} // namespace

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

void ApproveLogin::set(const Json& challenge)
{
    if (!challenge.is_object())
        return;
    m_challenge = challenge;
    const Json* left = json::at(challenge, "seconds_left");
    m_left = left && left->is_number() ? (left->is_number_integer() ? int(left->get<std::int64_t>()) : int(left->get<double>()))
                                       : 0;
    Q_EMIT changed();
}

QString ApproveLogin::status() const
{
    if (!m_challenge)
        return {};
    const Json* s = json::at(*m_challenge, "status");
    return s && s->is_string() ? QString::fromStdString(s->get<std::string>()) : QString();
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
        if (self && !m_challenge) {
            m_loadError = e.message;
            Q_EMIT changed();
        }
    }
}

void ApproveLogin::tick()
{
    if (!m_challenge)
        return;
    if (m_left > 0)
        --m_left;
    else if (status() == u"pending"_s)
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
    const QString choice = *m_selected;
    const bool canCheck = co_await m_ownerCheck->available();
    if (!self)
        co_return;
    if (canCheck) {
        const bool confirmed = co_await m_ownerCheck->authenticate(Strings::of(u"da.approve.reason"_s));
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
        m_selected.reset();
        const Json* c = e.body ? json::at(*e.body, "challenge") : nullptr;
        if (c && c->is_object())
            set(*c);
        const Json* reason = e.body ? json::at(*e.body, "reason") : nullptr;
        m_error = reason && reason->is_string() && reason->get<std::string>() == "wrong_number"
                      ? Strings::of(u"da.approve.wrong_number"_s)
                      : e.message;
    }
    m_busy = false;
    Q_EMIT changed();
}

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
