#include "services/api_client.h"

#include <QHostAddress>
#include <QPointer>
#include <QUrl>

#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/device_identity.h"
#include "security/screen_tracker.h"
#include "security/secure_vault.h"
#include "security/session_context.h"
#include "services/endpoints/accounts.h"
#include "services/endpoints/bank.h"
#include "services/endpoints/batches.h"
#include "services/endpoints/bookkeeping.h"
#include "services/endpoints/calendar.h"
#include "services/endpoints/cloud.h"
#include "services/endpoints/companies.h"
#include "services/endpoints/compliance.h"
#include "services/endpoints/compliance_notifications.h"
#include "services/endpoints/demo.h"
#include "services/endpoints/developer.h"
#include "services/endpoints/device.h"
#include "services/endpoints/document_imports.h"
#include "services/endpoints/documents.h"
#include "services/endpoints/dossier_records.h"
#include "services/endpoints/drafts.h"
#include "services/endpoints/exports.h"
#include "services/endpoints/fidu.h"
#include "services/endpoints/firm_integrations.h"
#include "services/endpoints/firm_team.h"
#include "services/endpoints/history.h"
#include "services/endpoints/integrations.h"
#include "services/endpoints/link_requests.h"
#include "services/endpoints/lookups.h"
#include "services/endpoints/mail_reports.h"
#include "services/endpoints/mcp.h"
#include "services/endpoints/messenger.h"
#include "services/endpoints/peppol.h"
#include "services/endpoints/qx_sync.h"
#include "services/endpoints/reports.h"
#include "services/endpoints/tax_files.h"
#include "services/endpoints/third_parties.h"
#include "services/endpoints/transfer.h"
#include "services/endpoints/vat.h"
#include "services/endpoints/zorv.h"
#include "services/request_builders.h"
#include "util/app_preferences.h"
#include "util/async.h"
#include "util/demo_mode.h"
#include "util/help_hints.h"
#include "util/preferences.h"
#include "util/preferences_sync.h"
#include "util/service_address.h"
#include "util/user_time.h"

namespace kv {

using namespace Qt::StringLiterals;

const QString ApiClient::kTokenKey = u"kestravon.token"_s;
const QString ApiClient::kDemoTokenKey = u"kestravon.demo_token"_s;
const QString ApiClient::kApiUrlKey = u"kestravon.api_url"_s;

namespace {

const QString kAuthorization = u"Authorization"_s;

// Runs before every request: the interface language, the locale query of the families the
// service words in the user's language, and the application headers.
class CommonRequestHook : public HttpInterceptor {
public:
    QCoro::Task<HookOutcome> onRequest(HttpRequest& request) override
    {
        const QString language = AppLocale::instance().code.value();
        request.headers.set(u"Accept-Language"_s, language);
        if (ApiClient::userLocalePath().match(request.path).hasMatch()
            && (!request.query.is_object() || !request.query.contains("locale"))) {
            Json query = request.query.is_object() ? request.query : Json::object();
            const bool known = AppLocale::offered().contains(language);
            query["locale"] = (known ? language : u"en"_s).toStdString();
            request.query = std::move(query);
        }
        request.headers.merge(SessionContext::headers());
        co_return HookOutcome::next();
    }
};

} // namespace

// ---- paths ---------------------------------------------------------------------------

QString seg(const QString& value)
{
    if (value.isEmpty() || value == u"."_s || value == u".."_s)
        throw ApiException(Strings::of(u"error.invalid_request"_s));
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString seg(std::int64_t value) { return QString::number(value); }

// ---- construction ----------------------------------------------------------------------

ApiClient::ApiClient(HttpClient* http, Preferences& prefs, SecretStore& vault, DeviceIdentity& device,
                     std::optional<QString> storedToken, QObject* parent)
    : QObject(parent), m_http(http), m_prefs(prefs), m_vault(vault), m_device(device)
{
    m_http->setParent(this);
    // An empty token is no token.
    if (storedToken && !storedToken->isEmpty()) {
        m_token = storedToken;
        setAuthorization(m_token);
        m_loggedIn.set(true);
    }
}

ApiClient::~ApiClient() = default;

// ---- method groups -----------------------------------------------------------------------

template <typename Group>
Group& ApiClient::group(std::unique_ptr<Group>& slot)
{
    if (!slot)
        slot.reset(new Group(*this)); // the groups let only the client make them
    return *slot;
}

ApiClientAccountDeletion& ApiClient::accountDeletion() { return group(m_accountDeletion); }
ApiClientAccounts& ApiClient::accounts() { return group(m_accounts); }
ApiClientBank& ApiClient::bank() { return group(m_bank); }
ApiClientBatches& ApiClient::batches() { return group(m_batches); }
ApiClientBookkeeping& ApiClient::bookkeeping() { return group(m_bookkeeping); }
ApiClientCalendar& ApiClient::calendar() { return group(m_calendar); }
ApiClientCloud& ApiClient::cloud() { return group(m_cloud); }
ApiClientCompanies& ApiClient::companies() { return group(m_companies); }
ApiClientCompliance& ApiClient::compliance() { return group(m_compliance); }
ApiClientComplianceNotifications& ApiClient::complianceNotifications() { return group(m_complianceNotifications); }
ApiClientDemo& ApiClient::demo() { return group(m_demo); }
ApiClientDeveloper& ApiClient::developer() { return group(m_developer); }
ApiClientDevice& ApiClient::device() { return group(m_deviceCalls); }
ApiClientDocumentImports& ApiClient::documentImports() { return group(m_documentImports); }
ApiClientDocuments& ApiClient::documents() { return group(m_documents); }
ApiClientDossierRecords& ApiClient::dossierRecords() { return group(m_dossierRecords); }
ApiClientDrafts& ApiClient::drafts() { return group(m_drafts); }
ApiClientExports& ApiClient::exports() { return group(m_exports); }
ApiClientFidu& ApiClient::fidu() { return group(m_fidu); }
ApiClientFirmIntegrations& ApiClient::firmIntegrations() { return group(m_firmIntegrations); }
ApiClientFirmTeam& ApiClient::firmTeam() { return group(m_firmTeam); }
ApiClientHistory& ApiClient::history() { return group(m_history); }
ApiClientIntegrations& ApiClient::integrations() { return group(m_integrations); }
ApiClientLinkRequests& ApiClient::linkRequests() { return group(m_linkRequests); }
ApiClientLookups& ApiClient::lookups() { return group(m_lookups); }
ApiClientMailReports& ApiClient::mailReports() { return group(m_mailReports); }
ApiClientMcp& ApiClient::mcp() { return group(m_mcp); }
ApiClientMessenger& ApiClient::messenger() { return group(m_messenger); }
ApiClientPeppol& ApiClient::peppol() { return group(m_peppol); }
ApiClientQxSync& ApiClient::qxSync() { return group(m_qxSync); }
ApiClientReports& ApiClient::reports() { return group(m_reports); }
ApiClientSecurity& ApiClient::security() { return group(m_security); }
ApiClientSso& ApiClient::sso() { return group(m_sso); }
ApiClientTaxFiles& ApiClient::taxFiles() { return group(m_taxFiles); }
ApiClientThirdParties& ApiClient::thirdParties() { return group(m_thirdParties); }
ApiClientTransfer& ApiClient::transfer() { return group(m_transfer); }
ApiClientUiPreferences& ApiClient::uiPreferences() { return group(m_uiPreferences); }
ApiClientVat& ApiClient::vat() { return group(m_vat); }
ApiClientZorv& ApiClient::zorv() { return group(m_zorv); }

// ---- session hubs ------------------------------------------------------------------------

bool ApiClient::demoActive() const { return m_demoMode && m_demoMode->active.value(); }

void ApiClient::setDemoMode(DemoMode* mode)
{
    QObject::disconnect(m_demoListener);
    m_demoMode = mode;
    const auto follow = [this] {
        const bool now = demoActive();
        if (now == m_demoSeen)
            return;
        m_demoSeen = now;
        Q_EMIT demoChanged();
    };
    if (m_demoMode)
        m_demoListener = connect(&m_demoMode->active, &NotifierBase::changed, this, follow);
    follow();
}

void ApiClient::setUser(std::optional<CurrentUser> newUser)
{
    const bool changed = m_user.has_value() != newUser.has_value() || (m_user && newUser && m_user->id != newUser->id);
    m_user = std::move(newUser);
    if (changed)
        Q_EMIT userChanged();
}

HttpClient* ApiClient::dioFor(const QString& address)
{
    auto* http = new HttpClient(address + u"/v1"_s);
    http->headers().set(u"Accept"_s, u"application/json"_s);
    http->addInterceptor(std::make_shared<CommonRequestHook>());
    http->addInterceptor(std::make_shared<RateLimitRetryInterceptor>(http));
    return http;
}

RateLimitRetryInterceptor* ApiClient::rateLimitRetry() const
{
    for (const auto& hook : m_http->interceptors())
        if (auto* retry = dynamic_cast<RateLimitRetryInterceptor*>(hook.get()))
            return retry;
    return nullptr;
}

QCoro::Task<std::optional<QString>> ApiClient::loadToken(Preferences& prefs, SecretStore& vault)
{
    if (auto legacy = prefs.string(kTokenKey)) {
        const QString found = *legacy;
        co_await vault.write(kTokenKey, found);
        // Removed whatever the keychain answered: the token never stays in the clear.
        prefs.remove(kTokenKey);
        if (found.isEmpty())
            co_return std::nullopt;
        co_return found;
    }
    auto stored = co_await vault.read(kTokenKey);
    if (stored && stored->isEmpty())
        co_return std::nullopt;
    co_return stored;
}

QCoro::Task<ApiClient*> ApiClient::create(std::chrono::milliseconds keyringLimit)
{
    Preferences& prefs = Preferences::shared();
    AppLocale::instance().setPreferences(&prefs);
    const QUrl address = serviceAddress(prefs.string(kApiUrlKey));
    if (address.isEmpty())
        throw ApiException(Strings::of(u"error.invalid_address"_s));
    HttpClient* http = dioFor(address.toString());
    SecureVault& vault = SecureVault::instance();
    // Both outlive a late answer: they live as long as the process.
    const auto storedToken = co_await withTimeLimit(loadToken(prefs, vault), keyringLimit);
    auto* client = new ApiClient(http, prefs, vault, DeviceIdentity::instance(), storedToken.value_or(std::nullopt));
    client->m_storedSessionUnreadable = !storedToken || vault.unanswered();
    QPointer<ApiClient> guard(client);
    client->m_screenViewSender = [guard](Json views) -> QCoro::Task<bool> {
        if (!guard)
            co_return false;
        co_return co_await guard->security().sendScreenViews(std::move(views));
    };
    co_return client;
}

QString ApiClient::baseUrl() const
{
    QString base = m_http->baseUrl();
    if (base.endsWith(u"/v1"_s))
        base.chop(3);
    return base;
}

QCoro::Task<void> ApiClient::changeUrl(QString address)
{
    // An address the user typed counts only when it would be accepted at the next start.
    const std::optional<QUrl> cleaned = acceptedServiceAddress(address);
    if (!cleaned)
        throw ApiException(Strings::of(u"error.invalid_address"_s));
    m_http->setBaseUrl(cleaned->toString() + u"/v1"_s);
    m_prefs.setString(kApiUrlKey, cleaned->toString());
    co_return;
}

// The computer's name, as the device list and the offline layer show it.
QString ApiClient::deviceName() { return DeviceIdentity::deviceName(); }

const QRegularExpression& ApiClient::userLocalePath()
{
    static const QRegularExpression pattern(
        u"(^|/)(compliance|brevalund-zorv|activity|history|trash|document-batches|brevalund/(inventory|payroll)|"
        "brevalund-history|deadlines|belcotax|corporate-tax|self-employed-summary|advance-payments|appropriation|"
        "annual-accounts|aml|engagement-letters|integrity|access-log|backups|gdpr-export|mandates|vat-declarations|"
        "intervat|dossier-migration)(/|\\.|$)"_s);
    return pattern;
}

// ---- requests ------------------------------------------------------------------------------

QCoro::Task<HttpResponse> ApiClient::send(HttpRequest request)
{
    std::optional<HttpError> failure;
    try {
        co_return co_await m_http->fetch(std::move(request));
    } catch (const HttpError& e) {
        failure = e;
    }
    // Named first: GCC 12 mishandles the temporary of `throw co_await ...`.
    ApiException translated = co_await translate(std::move(*failure));
    throw translated;
}

// ---- failure translation ---------------------------------------------------------------------

namespace {

// A text's value of either kind of value; none for any other kind.
std::optional<QString> stringOf(const Json* v)
{
    return v && v->is_string() ? std::optional<QString>(json::fromUtf8(v->get_ref<const std::string&>()))
                               : std::nullopt;
}
std::optional<QString> stringOf(const JsonView& v) { return v.is_string() ? std::optional<QString>(v.text()) : std::nullopt; }
// Whether an object names `key`, null as its value included.
bool names(const Json& obj, std::string_view key) { return obj.contains(std::string(key)); }
bool names(const JsonView& obj, std::string_view key) { return obj.find(key).exists(); }
Json copyOfBody(const Json& body) { return body; }
Json copyOfBody(const JsonView& body) { return body.toJson(); }

// What the translation of a failure reads of its error answer, read in place from the answer's
// text as from a tree: the answer becomes a value of its own only for the exceptions that keep
// it (the duplicates, merge options, challenges and tickets their callers read).
struct ErrorAnswer {
    bool object = false;
    std::optional<QString> code;
    std::optional<FieldErrors> fields; // when "errors" is an object, in the service's order
    std::optional<QString> message;    // "message", when it is a text
    bool lockedField = false;          // "errors" names "period_locked"
    std::optional<QString> entryDate;  // the text of "errors"' "entry_date", when present
    std::optional<Json> kept;
};

template <typename V>
ErrorAnswer readErrorAnswer(const V& body, std::optional<int> status)
{
    ErrorAnswer out;
    if (!body.is_object())
        return out;
    out.object = true;
    out.code = stringOf(json::at(body, "code"));
    if (const auto errors = json::at(body, "errors"); errors && errors->is_object()) {
        FieldErrors fields;
        json::forEachMember(*errors, [&fields](std::string_view key, const auto& value) {
            QStringList messages;
            if (value->is_array()) {
                for (const auto& m : *value)
                    messages << json::textOf(m);
            } else {
                messages << json::textOf(value);
            }
            fields.append({json::fromUtf8(std::string(key)), messages});
        });
        out.fields = std::move(fields);
        out.lockedField = names(*errors, "period_locked");
        if (const auto d = json::at(*errors, "entry_date"))
            out.entryDate = json::textOf(d);
    }
    out.message = stringOf(json::at(body, "message"));
    // The exceptions of a rate limit, of field errors and of the service's own message keep the
    // answer; a session's end and a demo's refusal do not.
    if (status != 401 && (status == 429 || (out.code != u"demo_mode"_s && (out.fields || out.message))))
        out.kept = copyOfBody(body);
    return out;
}

// Help hints for refused demo actions and locked periods; never fails.
void noteApiError(std::optional<int> status, const ErrorAnswer& answer)
{
    try {
        const std::optional<QString>& code = answer.code;
        if (code == u"demo_mode"_s) {
            HelpHints::instance().show(u"demo.action_disabled"_s, u"getting-started/demo"_s);
            return;
        }
        bool locked = code == u"period_locked"_s || answer.lockedField;
        if (!locked && status == 422 && answer.object) {
            QStringList parts;
            if (answer.message)
                parts << *answer.message;
            if (answer.entryDate)
                parts << *answer.entryDate;
            static const QRegularExpression words(u"verrouill|vergrendel|locked|gesperrt"_s,
                                                  QRegularExpression::CaseInsensitiveOption);
            locked = words.match(parts.join(u' ')).hasMatch();
        }
        if (locked)
            HelpHints::instance().show(u"help.hint.period_locked"_s, u"closing/periods"_s);
    } catch (...) {
        // Hints never change the error that is raised.
    }
}

} // namespace

QCoro::Task<ApiException> ApiClient::translate(HttpError failure)
{
    // 1. The offline layer's own refusal.
    std::optional<OfflineException> offlineRefusal;
    if (failure.cause) {
        try {
            std::rethrow_exception(failure.cause);
        } catch (const OfflineException& e) {
            offlineRefusal = e;
        } catch (...) {
        }
    }
    if (offlineRefusal)
        co_return ApiException(Strings::of(offlineRefusal->messageKey), std::nullopt, {},
                               offlineRefusal->requiresConnection ? u"requires_connection"_s : u"offline"_s);

    // An answer refused for its size is no failure of the network: the user is told what it is.
    if (failure.tooLarge) {
        const qint64 limit = failure.request.maxBytes.value_or(0);
        const QString megabytes = QString::number(std::max<qint64>(1, (limit + (1 << 20) - 1) >> 20));
        co_return ApiException(Strings::of(u"error.download_too_large"_s, {{u"size"_s, megabytes}}),
                               failure.response ? std::optional<int>(failure.response->status) : std::nullopt);
    }
    if (failure.refused == JsonFault::TooLarge)
        co_return ApiException(Strings::of(u"error.answer_too_large"_s),
                               failure.response ? std::optional<int>(failure.response->status) : std::nullopt);

    // 2. Status and decoded body.
    std::optional<int> status;
    if (failure.response && failure.response->status > 0)
        status = failure.response->status;
    const ErrorAnswer answer =
        RateLimitRetryInterceptor::readBody(failure.response, [status](const auto& body) {
            return readErrorAnswer(body, status);
        }).value_or(ErrorAnswer{});

    // 3. Session expired. Only an answer to a request that carried the token in use ends the
    // session: an answer to an older token, or to a request sent while a demo swapped the
    // header, must not sign the user out.
    if (status == 401) {
        const QString sent = failure.request.sentHeaders.value(kAuthorization).value_or(QString());
        if (!sent.isEmpty() && sent == authorization()) {
            co_await clearToken();
            Q_EMIT sessionExpired();
        }
        co_return ApiException(Strings::of(u"error.session_expired"_s), 401);
    }

    // 4. Code.
    const std::optional<QString>& code = answer.code;

    // 5. Forced password change.
    if (status == 403 && code == u"password_change_required"_s)
        m_mustChangePassword.set(true);

    // 6. Help hints.
    noteApiError(status, answer);
    if (code == u"demo_mode"_s)
        Q_EMIT demoActionRefused();

    const std::optional<Json>& bodyCopy = answer.kept;

    // 7. Rate limited.
    if (status == 429) {
        const auto delay = RateLimitRetryInterceptor::retryAfter(failure.response);
        const std::int64_t secs = delay ? delay->count() / 1000000 : 0;
        const QString message = secs < 1 ? Strings::of(u"error.too_many_requests_soon"_s)
                                         : Strings::of(u"error.too_many_requests"_s, {{u"s"_s, QString::number(secs)}});
        co_return ApiException(message, 429, {}, code.value_or(u"too_many_requests"_s), bodyCopy);
    }

    // 8. Refused by the demo session.
    if (code == u"demo_mode"_s)
        co_return ApiException(Strings::of(u"demo.action_disabled"_s), status, {}, code);

    // 9. Field errors.
    if (answer.fields) {
        QStringList all;
        for (const auto& field : *answer.fields)
            all << field.second;
        co_return ApiException(all.join(u'\n'), status, *answer.fields, code, bodyCopy);
    }
    // 10. The service's own message.
    if (answer.message)
        co_return ApiException(*answer.message, status, {}, code, bodyCopy);

    // 11. No code: transport failures and other answers.
    if (!code) {
        QString message;
        if (failure.kind == HttpError::Kind::ConnectionError || failure.kind == HttpError::Kind::ConnectionTimeout)
            message = Strings::of(u"error.cannot_reach_server"_s, {{u"url"_s, baseUrl()}});
        else if (!failure.description.isEmpty())
            message = failure.description;
        else
            message = Strings::of(u"error.network"_s);
        co_return ApiException(message, status);
    }

    // 12. A code of the service.
    co_return ApiException(Strings::of(u"lookup.error."_s + *code), status, {}, code);
}

// ---- session token ------------------------------------------------------------------------------

QString ApiClient::authorization() const { return m_http->headers().value(kAuthorization).value_or(QString()); }

void ApiClient::setAuthorization(const std::optional<QString>& bearerToken)
{
    if (bearerToken && !bearerToken->isEmpty())
        m_http->headers().set(kAuthorization, u"Bearer "_s + *bearerToken);
    else
        m_http->headers().remove(kAuthorization);
}

QCoro::Task<bool> ApiClient::storeToken(QString newToken, std::optional<CurrentUser> newUser)
{
    if (newToken.isEmpty()) {
        // An empty token is no token: nothing to keep.
        co_await clearToken();
        co_return false;
    }
    const quint64 signOutsBefore = m_signOuts;
    m_token = newToken;
    const bool kept = co_await m_vault.write(kTokenKey, newToken);
    if (m_signOuts != signOutsBefore) {
        // A sign-out ran while the keychain wrote; its delete is queued behind this write,
        // so the keychain ends empty, and the session is not put back in use here.
        co_return false;
    }
    if (kept)
        m_prefs.remove(kTokenKey);
    if (!demo().isDemo())
        setAuthorization(m_token);
    if (newUser) {
        setUser(std::move(newUser));
        applyLanguage(*m_user);
    }
    Q_EMIT sessionOpening();
    m_loggedIn.set(true);
    co_return true;
}

void ApiClient::applyLanguage(const CurrentUser& u)
{
    // The account's language is the start; once the person chose one here, reading the
    // account again (the dossier list and the security page do) must not undo that choice.
    if (u.locale && !AppLocale::instance().chosenByUser())
        AppLocale::instance().set(*u.locale);
}

QCoro::Task<void> ApiClient::clearToken()
{
    const bool demoEnded = co_await demo().endDemoSession();
    if (demoEnded)
        co_return;
    ++m_signOuts;
    if (m_preferencesSync)
        m_preferencesSync->disconnect();
    m_token.reset();
    m_prefs.remove(kTokenKey);
    setAuthorization(std::nullopt);
    setUser(std::nullopt);
    m_mustChangePassword.set(false);
    m_pendingPassword.reset();
    m_loggedIn.set(false);
    co_await m_vault.remove(kTokenKey);
}

} // namespace kv
