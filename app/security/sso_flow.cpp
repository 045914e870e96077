/*
 * Takes one sign-on token through a small state machine. run() trades it through the client's sso
 * group; success finishes the flow, while an ApiException goes to handle(), which picks the next
 * state from the error code and keeps the ticket that state needs. submitTotp() and createFirm()
 * then spend those tickets. All three requests carry confirmer(), which decides whether a new
 * session may replace the current one. The flow can be destroyed during a wait, so each coroutine
 * checks a QPointer before it touches members again.
 */
#include "security/sso_flow.h"

#include <QPointer>
#include <QStringList>

#include "security/signin_link_hub.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/accounts.h"
#include "util/async.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

// A missing body, a missing key and a value that is not text all give none. The text is not
// trimmed, so a ticket goes back to the service exactly as it came.
std::optional<QString> bodyText(const std::optional<Json>& body, const char* key)
{
    if (!body)
        return std::nullopt;
    const Json* v = json::at(*body, key);
    if (!v || !v->is_string())
        return std::nullopt;
    return QString::fromStdString(v->get<std::string>());
}

// Only a text counts (the user's name and e-mail, a firm's name).
QString plainText(const Json& object, const char* key)
{
    const Json* v = json::at(object, key);
    return v && v->is_string() ? QString::fromStdString(v->get<std::string>()).trimmed() : QString();
}

// A proposal value as text: texts as they stand, numbers written out, anything else nothing.
QString plainValue(const Json& object, const char* key)
{
    const Json* v = json::at(object, key);
    if (!v)
        return {};
    if (v->is_string())
        return QString::fromStdString(v->get<std::string>()).trimmed();
    // Unsigned values are read as such, so one above the signed 64-bit maximum keeps its value. A
    // 0 becomes "0", which is not empty, so addRow() still lists it.
    if (v->is_number_integer())
        return v->is_number_unsigned() ? QString::number(v->get<std::uint64_t>())
                                       : QString::number(v->get<std::int64_t>());
    if (v->is_number_float())
        return QString::number(v->get<double>());
    return {};
}

// Joins the parts that are not empty; a missing part leaves no stray separator behind.
QString joined(const QStringList& parts, const QString& separator)
{
    QStringList kept;
    for (const QString& part : parts)
        if (!part.trimmed().isEmpty())
            kept << part.trimmed();
    return kept.join(separator);
}

void addRow(std::vector<SsoProposalRow>& rows, const QString& key, const QString& value)
{
    const QString text = value.trimmed();
    if (!text.isEmpty())
        rows.push_back({key, text});
}

} // namespace

// Reads the proposal leniently: a prefill that is not an object gives an empty result, a "firms"
// that is not an array leaves only the user row, and entries that are not objects are skipped. A
// firm without a name or rows is still listed.
SsoProposal describeSsoProposal(const Json& prefill)
{
    SsoProposal out;
    if (!prefill.is_object())
        return out;
    const QString dot = u" · "_s;
    const QString user = joined({plainText(prefill, "name"), plainText(prefill, "email")}, dot);
    if (!user.isEmpty())
        out.user = SsoProposalRow{u"sso.firm_user"_s, user};
    const Json* firms = json::at(prefill, "firms");
    if (!firms || !firms->is_array())
        return out;
    for (const Json& firm : *firms) {
        if (!firm.is_object())
            continue;
        SsoProposalFirm f;
        f.name = plainText(firm, "name");
        addRow(f.rows, u"sso.firm_vat"_s, plainValue(firm, "vat_number"));
        addRow(f.rows, u"sso.firm_company_number"_s, plainValue(firm, "company_number"));
        addRow(f.rows, u"sso.firm_itaa"_s, plainValue(firm, "itaa_number"));
        // Address "Main 1", postal code 1000 and city "Gent" give "Main 1, 1000 Gent". Without
        // postal code and city, place is empty and the outer joined() drops it together with the
        // comma.
        const QString place = joined({plainValue(firm, "postal_code"), plainValue(firm, "city")}, u" "_s);
        addRow(f.rows, u"sso.firm_address"_s, joined({plainValue(firm, "address"), place}, u", "_s));
        addRow(f.rows, u"sso.firm_contact"_s, joined({plainValue(firm, "email"), plainValue(firm, "phone")}, dot));
        addRow(f.rows, u"sso.firm_dossiers"_s, plainValue(firm, "dossiers"));
        out.firms.push_back(std::move(f));
    }
    return out;
}

SsoFlow::SsoFlow(ApiClient& api, QString token, Hooks hooks, QObject* parent)
    : QObject(parent), m_api(api), m_token(std::move(token)), m_hooks(std::move(hooks))
{}

void SsoFlow::setState(State state)
{
    m_state = state;
    Q_EMIT changed();
}

void SsoFlow::fail(const QString& message)
{
    m_failure = message;
    setState(State::Failed);
}

void SsoFlow::finish()
{
    // Several paths and the view's own actions end here; the check makes done() go out only once.
    if (m_state == State::Done)
        return;
    setState(State::Done);
    Q_EMIT done();
}

// Builds the callback handed to each sso request. It answers false unless a user is signed in, the
// hook exists and the hook says yes; a false answer also sets m_refused if the flow still lives.
std::function<QCoro::Task<bool>(CurrentUser)> SsoFlow::confirmer()
{
    QPointer<SsoFlow> self(this);
    auto ask = m_hooks.confirmReplace;
    ApiClient* api = &m_api;
    return [self, ask, api](CurrentUser incoming) -> QCoro::Task<bool> {
        bool replace = false;
        if (ask && api->user()) {
            // Copied because the client's user may change while the question is open.
            const CurrentUser current = *api->user();
            replace = co_await ask(current, incoming);
        }
        if (!replace && self)
            self->m_refused = true;
        co_return replace;
    };
}

QCoro::Task<void> SsoFlow::run()
{
    if (m_started)
        co_return;
    // Tested before m_started is set, so a run stopped by the gate leaves the token unspent and
    // gateChanged() can call run() again.
    if (m_hooks.gateOpen && !m_hooks.gateOpen()) {
        setState(State::WaitingForGate);
        co_return;
    }
    m_started = true;
    setState(State::Working);
    QPointer<SsoFlow> self(this);
    // The exception is carried out of the handler because C++ allows no co_await inside a catch
    // block, and handle() has to be awaited.
    std::optional<ApiException> failure;
    try {
        co_await m_api.sso().ssoExchange(m_token, confirmer());
    } catch (const ApiException& e) {
        failure = e;
    } catch (const std::exception& e) {
        if (self)
            fail(failureText(e));
        co_return;
    }
    if (!self)
        co_return;
    if (failure)
        co_await handle(*failure);
    else
        finish();
}

void SsoFlow::gateChanged()
{
    if (m_state == State::WaitingForGate && (!m_hooks.gateOpen || m_hooks.gateOpen()))
        launch(run(), u"sign-on exchange"_s);
}

// Takes the failure by value, so the body that the challenge and prefill pointers look into lives
// in this coroutine's frame across the wait. A code without a branch, or an approval without a
// usable challenge or hook, ends in fail().
QCoro::Task<void> SsoFlow::handle(ApiException failure)
{
    QPointer<SsoFlow> self(this);
    const QString code = failure.code.value_or(QString());
    if (code == u"approval_required"_s) {
        const Json* challenge = failure.body ? json::at(*failure.body, "challenge") : nullptr;
        if (challenge && challenge->is_object() && m_hooks.waitForApproval) {
            const Json copy = *challenge;
            co_await m_hooks.waitForApproval(copy);
            // The wait's result is not read: the flow finishes whether or not the approval was
            // given.
            if (self)
                finish();
            co_return;
        }
    } else if (code == u"totp_required"_s) {
        m_failure.reset();
        m_totpTicket = bodyText(failure.body, "ticket");
        // Without a ticket no code could be submitted, so the state becomes Empty instead of
        // SecondFactor.
        setState(m_totpTicket ? State::SecondFactor : State::Empty);
        co_return;
    } else if (code == u"no_account"_s) {
        m_failure.reset();
        m_firmTicket = bodyText(failure.body, "ticket");
        const Json* prefill = failure.body ? json::at(*failure.body, "prefill") : nullptr;
        if (prefill && prefill->is_object())
            m_proposal = *prefill;
        setState(m_firmTicket ? State::FirmProposal : State::Empty);
        co_return;
    } else if (code == u"sso_link_required"_s) {
        // Hands the e-mail to the link hub, then still falls through to fail() so that the
        // service's message is shown.
        if (const auto email = bodyText(failure.body, "email"))
            SignInLinkHub::instance().prefillEmail.set(*email);
    }
    fail(failure.message);
}

QCoro::Task<void> SsoFlow::submitTotp(QString code)
{
    code = code.trimmed();
    // Working is set before the request is awaited, so a second submit during the wait returns
    // here.
    if (!m_totpTicket || code.isEmpty() || m_state == State::Working)
        co_return;
    m_fieldError.reset();
    setState(State::Working);
    QPointer<SsoFlow> self(this);
    std::optional<ApiException> failure;
    try {
        co_await m_api.sso().ssoTotp(*m_totpTicket, code, confirmer());
    } catch (const ApiException& e) {
        failure = e;
    } catch (const std::exception& e) {
        if (self)
            fail(failureText(e));
        co_return;
    }
    if (!self)
        co_return;
    if (!failure) {
        finish();
        co_return;
    }
    // A 422 means the code can be corrected: the ticket stays and the message goes to the field.
    // An absent code also differs from "sso_invalid", so a bare 422 counts as well.
    if (failure->statusCode == 422 && failure->code != u"sso_invalid"_s) {
        m_fieldError = failure->message;
        setState(State::SecondFactor);
        co_return;
    }
    // Other failures give up the ticket, so later submits return at once.
    m_totpTicket.reset();
    fail(failure->message);
}

QCoro::Task<void> SsoFlow::createFirm()
{
    if (!m_firmTicket || m_state == State::Working)
        co_return;
    setState(State::Working);
    QPointer<SsoFlow> self(this);
    std::optional<ApiException> failure;
    try {
        co_await m_api.sso().ssoCreateFirm(*m_firmTicket, confirmer());
    } catch (const ApiException& e) {
        failure = e;
    } catch (const std::exception& e) {
        if (self)
            fail(failureText(e));
        co_return;
    }
    if (!self)
        co_return;
    // Uses handle() as run() does, so the service may answer the creation with an approval or an
    // authenticator step too.
    if (failure)
        co_await handle(*failure);
    else
        finish();
}

} // namespace kv
