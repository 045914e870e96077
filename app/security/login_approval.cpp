/*
 * Keeps the service's latest view of one challenge in m_state and derives most of what is
 * displayed from it. refresh() merges polled answers into that state and calls complete() once it
 * reads approved; verify() reaches complete() directly after an accepted code. complete(),
 * cancel() and back() all end in finish(), where the first result stands. m_busy guards the user's
 * requests and m_completing the final step. After each wait the coroutines check that the object
 * still exists, because a listener may have deleted it.
 */
#include "security/login_approval.h"

#include <QPointer>

#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/device.h"
#include "util/async.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

// A missing value and one of another type both read as an empty string, so callers need only one
// test.
QString text(const Json& object, const char* key)
{
    const Json* v = json::at(object, key);
    return v && v->is_string() ? QString::fromStdString(v->get<std::string>()) : QString();
}

bool isTrue(const Json& object, const char* key)
{
    const Json* v = json::at(object, key);
    return v && v->is_boolean() && v->get<bool>();
}

// Fractions are cut off, so 12.9 gives 12; a missing or non-numeric value gives none, which
// callers can tell from 0.
std::optional<int> integer(const Json& object, const char* key)
{
    const Json* v = json::at(object, key);
    if (!v || !v->is_number())
        return std::nullopt;
    return v->is_number_integer() ? int(v->get<std::int64_t>()) : int(v->get<double>());
}

} // namespace

LoginApproval::LoginApproval(ApiClient& api, Json challenge, TickerFactory tickers, QObject* parent)
    : QObject(parent), m_api(api), m_tickers(tickers ? std::move(tickers) : qtTickers()),
      m_state(challenge.is_object() ? std::move(challenge) : Json::object())
{
    // Copied out once, so the answers merged into m_state later cannot change what the requests
    // are sent with.
    m_token = text(m_state, "token");
    m_secret = text(m_state, "poll_secret");
    m_left = integer(m_state, "seconds_left").value_or(300);
    // Without a trusted device to wait for, a code is the way left, so the form is open from the
    // start. This reads m_state, which the initializer list has already filled.
    m_codeForm = !hasDevice();
}

LoginApproval::~LoginApproval() = default;

void LoginApproval::start()
{
    // The timers are stopped but never reset, so a later start() returns here and does not revive
    // them.
    if (m_statusTimer || isFinished())
        return;
    m_statusTimer = m_tickers();
    m_clockTimer = m_tickers();
    connect(m_statusTimer.get(), &Ticker::tick, this, [this] { launch(refresh(), u"approval status"_s); });
    connect(m_clockTimer.get(), &Ticker::tick, this, &LoginApproval::onClock);
    m_statusTimer->start(kStatusInterval);
    m_clockTimer->start(kClockInterval);
}

QString LoginApproval::status() const
{
    // A state without a status counts as pending, which keeps the timers asking.
    const QString s = text(m_state, "status");
    return s.isEmpty() ? u"pending"_s : s;
}

QString LoginApproval::clockText(int seconds)
{
    // Negative values show as zero and seconds are padded to two digits: 125 gives 125 / 60 = 2
    // and 125 % 60 = 5, so "2:05", and -3 gives "0:00".
    seconds = std::max(0, seconds);
    return QString::number(seconds / 60) + u':' + QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

bool LoginApproval::hasDevice() const
{
    const Json* methods = json::at(m_state, "methods");
    return methods && methods->is_object() && isTrue(*methods, "device");
}

bool LoginApproval::hasTotp() const
{
    const Json* methods = json::at(m_state, "methods");
    return methods && methods->is_object() && isTrue(*methods, "totp");
}

std::optional<QString> LoginApproval::number() const
{
    const Json* v = json::at(m_state, "number");
    if (!v || v->is_null())
        return std::nullopt;
    // A string is kept as sent, so leading zeros survive; a JSON number such as 42 becomes "42".
    return v->is_string() ? QString::fromStdString(v->get<std::string>()) : QString::fromStdString(v->dump());
}

QStringList LoginApproval::trustedDeviceNames() const
{
    QStringList names;
    const Json* list = json::at(m_state, "trusted_devices");
    if (list && list->is_array())
        for (const Json& d : *list)
            if (d.is_object())
                if (const QString name = text(d, "name"); !name.isEmpty())
                    names << name;
    return names;
}

QString LoginApproval::email() const { return text(m_state, "email"); }

bool LoginApproval::showsAskCodeHint() const
{
    // A successful sendEmail() sets m_info even when the service sends no message, so the hint
    // goes away at once, without waiting for a poll to report email_code_sent.
    return m_codeForm && hasDevice() && m_method == u"email"_s && !isTrue(m_state, "email_code_sent") && !m_info;
}

bool LoginApproval::timersRunning() const { return m_statusTimer && m_statusTimer->isActive(); }

void LoginApproval::chooseMethod(const QString& method)
{
    if (method != u"email"_s && method != u"totp"_s)
        return;
    m_method = method;
    Q_EMIT changed();
}

void LoginApproval::showCodeForm()
{
    m_codeForm = true;
    Q_EMIT changed();
}

void LoginApproval::stopTimers()
{
    if (m_statusTimer)
        m_statusTimer->stop();
    if (m_clockTimer)
        m_clockTimer->stop();
}

void LoginApproval::finish(bool signedIn)
{
    if (m_result)
        return;
    // Stored before the signal goes out, so a listener that calls back into this object already
    // finds it finished.
    m_result = signedIn;
    stopTimers();
    Q_EMIT finished(signedIn);
}

void LoginApproval::onClock()
{
    if (isFinished())
        return;
    if (m_left > 0)
        --m_left;
    Q_EMIT changed();
    // The count stays at 0 and each further tick asks again, until the status changes or an answer
    // brings a new seconds_left and the countdown goes on from there.
    if (m_left == 0 && status() == u"pending"_s)
        launch(refresh(), u"approval status"_s);
}

QCoro::Task<void> LoginApproval::refresh()
{
    if (m_completing || isFinished())
        co_return;
    QPointer<LoginApproval> self(this);
    Json answer;
    try {
        answer = co_await m_api.device().challengeStatus(m_token, m_secret);
    } catch (const ApiException&) {
        co_return; // the next tick asks again
    }
    // The user may have cancelled during the request; a late answer must not change a finished
    // challenge.
    if (!self || isFinished())
        co_return;
    // Merged key by key, so a short answer such as {"status": "approved"} leaves the methods, the
    // e-mail address and the device names as they were.
    if (answer.is_object())
        for (const auto& [key, value] : answer.items())
            m_state[key] = value;
    if (const auto left = integer(answer, "seconds_left"))
        m_left = *left;
    Q_EMIT changed();
    if (status() == u"approved"_s)
        co_await complete();
    // complete() may have emitted finished(), and a listener may have deleted this object in
    // response.
    if (!self)
        co_return;
    if (status() != u"pending"_s)
        stopTimers();
}

QCoro::Task<void> LoginApproval::complete()
{
    if (m_completing || isFinished())
        co_return;
    // Shuts out a second completion and further status requests while this one runs, since an
    // approval and an accepted code can arrive close together. It is cleared only on failure.
    m_completing = true;
    Q_EMIT changed();
    QPointer<LoginApproval> self(this);
    std::optional<QString> failure;
    try {
        co_await m_api.device().challengeComplete(m_token, m_secret);
    } catch (const ApiException& e) {
        failure = e.message;
    } catch (const std::exception& e) {
        // An answer that cannot be read fails the completion too; it must not block a retry.
        failure = failureText(e);
    }
    if (!self)
        co_return;
    if (failure) {
        // A later approved status or an accepted code may complete again.
        m_error = failure;
        m_completing = false;
        Q_EMIT changed();
        co_return;
    }
    finish(true);
}

QCoro::Task<void> LoginApproval::verify(QString code)
{
    code = code.trimmed();
    if (code.isEmpty() || m_busy || isFinished())
        co_return;
    m_busy = true;
    m_error.reset();
    Q_EMIT changed();
    QPointer<LoginApproval> self(this);
    std::optional<QString> failure;
    try {
        co_await m_api.device().challengeVerify(m_token, m_secret, m_method, code);
    } catch (const ApiException& e) {
        failure = e.message;
    }
    if (!self)
        co_return;
    if (failure) {
        // The error is set before the refresh, which leaves it alone, so the message stays visible
        // with the new status. m_busy holds until that refresh is over.
        m_error = failure;
        Q_EMIT changed();
        // A refused code may have ended the challenge.
        co_await refresh();
    } else {
        co_await complete();
    }
    if (!self)
        co_return;
    m_busy = false;
    Q_EMIT changed();
}

QCoro::Task<void> LoginApproval::sendEmail()
{
    if (m_busy || isFinished())
        co_return;
    m_busy = true;
    m_error.reset();
    // Switches to the e-mail form before the request, so the form is shown even if sending fails
    // and the error has a place beside it.
    m_method = u"email"_s;
    m_codeForm = true;
    Q_EMIT changed();
    QPointer<LoginApproval> self(this);
    std::optional<QString> failure;
    Json answer;
    try {
        answer = co_await m_api.device().challengeSendEmail(m_token, m_secret);
    } catch (const ApiException& e) {
        failure = e.message;
    }
    if (!self)
        co_return;
    if (failure)
        m_error = failure;
    else
        m_info = text(answer, "message");
    m_busy = false;
    Q_EMIT changed();
}

QCoro::Task<void> LoginApproval::cancel()
{
    if (isFinished())
        co_return;
    QPointer<LoginApproval> self(this);
    // Only a pending challenge is withdrawn at the service. The timers stop first, so no new
    // status request starts during the wait, and finish(false) follows even if the request fails.
    if (status() == u"pending"_s) {
        stopTimers();
        try {
            co_await m_api.device().challengeCancel(m_token, m_secret);
        } catch (const ApiException&) {
            // Closing does not depend on the service hearing it.
        }
    }
    if (self)
        finish(false);
}

void LoginApproval::back() { finish(false); }

} // namespace kv
