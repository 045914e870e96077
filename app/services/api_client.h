#pragma once
// The application's one client of the accounting service. Every endpoint method sends its
// request through send(), which turns every failure of the HTTP layer into the one
// ApiException, then reads the answer; a reader's own error passes unchanged.
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/company.h"
#include "models/json_read.h"
#include "services/api_exception.h"
#include "services/http/http_client.h"
#include "services/offline_access.h"
#include "services/http/rate_limit_retry.h"
#include "util/notifier.h"

namespace kv {

class DemoMode;
class Preferences;
class PreferencesSync;
class ScreenTracker;
class UserTime;
class SecretStore;
class DeviceIdentity;
class ApiClientDemo;
class ApiClientDevice;
class ApiClientCloud;
class ApiClientUiPreferences;
class ApiClientAccounts;
class ApiClientSso;
class ApiClientSecurity;
class ApiClientAccountDeletion;

// A file fetched from the service.
struct DownloadedFile {
    QString fileName;
    QByteArray bytes;
    bool fromCache = false;
};

// A path segment: percent-encoded; "." and ".." (and the empty text) are refused with an
// ApiException, so a value from outside never changes which resource a path names.
QString seg(const QString& value);
QString seg(std::int64_t value);

// Second-factor fields of a password sign-in; empty texts are not sent.
struct LoginCodes {
    std::optional<QString> totpCode;
    std::optional<QString> smsCode;
    std::optional<QString> mfaToken;
};

class ApiClient : public QObject {
    Q_OBJECT
public:
    static const QString kTokenKey;     // "kestravon.token"
    static const QString kDemoTokenKey; // "kestravon.demo_token"
    static const QString kApiUrlKey;    // "kestravon.api_url"

    ApiClient(HttpClient* http, Preferences& prefs, SecretStore& vault, DeviceIdentity& device,
              std::optional<QString> token = std::nullopt, QObject* parent = nullptr);
    ~ApiClient() override;

    // The application's client: address as util/service_address chooses it (environment,
    // preference, build default), token from the keychain, registered as the sender of the
    // screen-view log. A keychain that does not answer within `keyringLimit` means no
    // stored session (storedSessionUnreadable() then says so).
    static QCoro::Task<ApiClient*> create(std::chrono::milliseconds keyringLimit = std::chrono::seconds(2));
    // The HTTP client of an address: base URL address + "/v1", time-outs, "Accept", and the
    // hooks in order: the common request hook, then the rate-limit retry.
    static HttpClient* dioFor(const QString& address);
    // The stored session token; a token an earlier build left in the preferences moves to the keychain.
    static QCoro::Task<std::optional<QString>> loadToken(Preferences& prefs, SecretStore& vault);
    static const QRegularExpression& userLocalePath();

    // ---- state -----------------------------------------------------------------------
    std::optional<QString> token;
    Notifier<bool> loggedIn{false};
    Notifier<bool> mustChangePassword{false};
    std::optional<CurrentUser> user;
    std::function<void()> onSessionExpired;
    std::optional<QString> pendingPassword;
    // The offline layer once it started (it also attaches its hook to httpClient()).
    OfflineAccess* offline = nullptr;
    // Deletes the local mirror of dossier cloud documents (installed by the cloud mirror).
    std::function<QCoro::Task<void>()> purgeCloudMirror;
    // The signed-in user's session (app/session), opaque at this layer; none while signed out.
    // The session installs the two hubs the client's calls write, and takes them back.
    QPointer<QObject> session;
    PreferencesSync* preferencesSync = nullptr;
    // The current session's usage log (none while signed out), flushed before a sign-out.
    ScreenTracker* screenTracker = nullptr;
    // The current session's time zone (none while signed out), which the zone calls set.
    UserTime* userTime = nullptr;
    // Where the usage log's batches go: the service, for the application's own client; none
    // (nothing is sent) for a client made by hand.
    std::function<QCoro::Task<bool>(Json views)> screenViewSender;
    // The current session's demo flag (none while signed out), which the demo calls set.
    DemoMode* demoMode() const { return m_demoMode; }
    void setDemoMode_(DemoMode* mode);
    // Whether the demo runs: the current session's flag, false without a session. Its
    // changes, from either cause, come as demoChanged().
    bool demoActive() const;
    // Sets the token's owner, announcing a change of owner (presence or id).
    void setUser_(std::optional<CurrentUser> newUser);

    HttpClient* httpClient() const { return m_http; }
    Preferences& preferences() const { return m_prefs; }
    SecretStore& vault() const { return m_vault; }
    DeviceIdentity& deviceIdentity() const { return m_device; }
    RateLimitRetryInterceptor* rateLimitRetry() const;

    // The service's address as configured: the base URL without its final "/v1".
    QString baseUrl() const;
    // Whether the keychain did not answer when the stored session was read at creation.
    bool storedSessionUnreadable() const { return m_storedSessionUnreadable; }
    // Trims the address and its trailing "/", then uses and stores it. Only https, or http
    // to this computer, is accepted; anything else is refused and the address stays.
    QCoro::Task<void> changeUrl(QString address);
    // The device name sent with every sign-in and registration: the platform family.
    static QString deviceName_();

    // ---- sending ----------------------------------------------------------------------
    // Sends `request` through the HTTP client and gives its answer; every failure of the
    // HTTP layer comes out as the one ApiException. Endpoint methods read the answer after
    // it, so a reader's own error passes unchanged, and this one coroutine is compiled once
    // instead of once per reader.
    QCoro::Task<HttpResponse> send(HttpRequest request);
    // Turns a failure of the HTTP layer into the client's exception (signing out on a 401
    // that carried the token in use).
    QCoro::Task<ApiException> translate_(HttpError failure);

    static HttpRequest request_(const QString& method, const QString& path, std::optional<Json> body = std::nullopt,
                                Json query = Json::object());
    static HttpRequest live_(HttpRequest request);

    // ---- shared readers ------------------------------------------------------------
    static QString scope_(const QString& company);
    static std::vector<Json> dataList_(const Json& body);
    static std::vector<Json> rows_(const Json& body, const QStringList& keys);
    static Json row_(const Json& body);
    static Json map_(const Json& body); // a copy of an object, the empty object otherwise
    static Json strictMap_(const Json& body); // a copy of an object; anything else fails the read
    static std::int64_t int_(const Json* value);
    static bool bool_(const Json* value);
    // Help hints for refused demo actions and locked periods; never fails.
    static void noteApiError_(std::optional<int> status, const std::optional<QString>& code, const std::optional<Json>& body);

    // ---- session token ---------------------------------------------------------------
    // Puts a new session token in use; false when a sign-out overtook it while the keychain wrote.
    // Keeps the token and opens the session; `newUser`, when known, is in place (with its
    // language) before the signed-in flag rises, so screens built on that change see it.
    QCoro::Task<bool> storeToken_(QString newToken, std::optional<CurrentUser> newUser = std::nullopt);
    // The interface follows the language of the user's account, when it names one.
    static void applyLanguage_(const CurrentUser& u);
    QCoro::Task<void> clearToken_();
    // The "Authorization" value in use, empty when none.
    QString authorization_() const;
    void setAuthorization_(const std::optional<QString>& bearerToken);

    // ---- session, sign-in and account ------------------------------------------------
    QCoro::Task<CurrentUser> login(QString email, QString password, LoginCodes codes = {});
    QCoro::Task<CurrentUser> me();
    QCoro::Task<void> changePassword(QString currentPassword, QString newPassword);
    QCoro::Task<void> logout();
    QCoro::Task<CurrentUser> openSession_(QString newToken, CurrentUser newUser);
    // {"token": text, "user": object} of a sign-in answer; a wrong shape fails the read.
    static std::pair<QString, CurrentUser> signInAnswer_(const HttpResponse& answer);
    // Adds "device_name" and the device fields to a sign-in body.
    QCoro::Task<Json> withDevice_(Json body);

    // ---- sign-in aids, second factor, profile and sign-up ------------------------------
    QCoro::Task<QString> requestLoginSms(QString mfaToken);
    QCoro::Task<QString> forgotPassword(QString email, QString locale);
    QCoro::Task<QString> resetPassword(QString email, QString password, QString passwordConfirmation, QString token);
    QCoro::Task<QString> sms2faSetup(QString phone);
    QCoro::Task<QString> sms2faConfirm(QString code);
    QCoro::Task<void> sms2faDisable(QString password);
    struct TotpSetup {
        QString otpauthUrl;
        QString secret;
    };
    QCoro::Task<TotpSetup> totpSetup();
    QCoro::Task<QStringList> totpConfirm(QString totpCode);
    QCoro::Task<void> totpDisable(QString totpCode);
    QCoro::Task<CurrentUser> updateProfile(std::optional<QString> name, std::optional<QString> phone,
                                           std::optional<QString> phoneCountry);
    QCoro::Task<void> submitSignupRequest(Json fields);
    QCoro::Task<std::vector<Json>> signupFiduciaries(QString q);

    // ---- downloads, previews and signed files ------------------------------------------
    static QString downloadKey(const QString& path, const Json& query = Json::object());
    static std::optional<QString> dispositionFilename_(const QString& header);
    QCoro::Task<DownloadedFile> download_(QString path, QString defaultName, std::chrono::milliseconds receiveTimeout,
                                          Json query = Json::object());
    QCoro::Task<QString> previewUrl(QString company, QString url);
    QCoro::Task<QString> relayPreviewUrl_(QString company, QString url);
    QCoro::Task<QByteArray> fetchSignedBytes(QString url);

    // ---- method groups ---------------------------------------------------------------
    ApiClientDemo& demo() { return *m_demo; }
    ApiClientDevice& device() { return *m_deviceCalls; }
    ApiClientCloud& cloud() { return *m_cloud; }
    ApiClientUiPreferences& uiPreferences() { return *m_uiPreferences; }
    ApiClientAccounts& accounts() { return *m_accounts; }
    ApiClientSso& sso() { return *m_sso; }
    ApiClientSecurity& security() { return *m_security; }
    ApiClientAccountDeletion& accountDeletion() { return *m_accountDeletion; }

    // Expires with the client: callbacks handed to process-wide services (the preference
    // synchronisation) hold it so that they never reach a client that is gone.
    std::weak_ptr<const bool> lifetime() const { return m_lifetime; }

Q_SIGNALS:
    // A token is about to come into use: the session it belongs to must exist before the
    // demo flag or the signed-in flag rise.
    void sessionOpening();
    // The token's owner changed: another id, or one now known or gone.
    void userChanged();
    // The service refused an action because the demo runs.
    void demoActionRefused();
    // demoActive() changed.
    void demoChanged();

private:
    bool m_storedSessionUnreadable = false;
    HttpClient* m_http;
    Preferences& m_prefs;
    SecretStore& m_vault;
    DeviceIdentity& m_device;
    // Raised by every sign-out, so a sign-in still writing its token knows it was overtaken.
    quint64 m_signOuts = 0;
    DemoMode* m_demoMode = nullptr;
    QMetaObject::Connection m_demoListener;
    bool m_demoSeen = false;
    std::shared_ptr<const bool> m_lifetime = std::make_shared<const bool>(true);

    std::unique_ptr<ApiClientDemo> m_demo;
    std::unique_ptr<ApiClientDevice> m_deviceCalls;
    std::unique_ptr<ApiClientCloud> m_cloud;
    std::unique_ptr<ApiClientUiPreferences> m_uiPreferences;
    std::unique_ptr<ApiClientAccounts> m_accounts;
    std::unique_ptr<ApiClientSso> m_sso;
    std::unique_ptr<ApiClientSecurity> m_security;
    std::unique_ptr<ApiClientAccountDeletion> m_accountDeletion;
};

} // namespace kv
