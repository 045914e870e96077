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

#include "models/dossier_token.h"
#include "models/company.h"
#include "models/json_read.h"
#include "services/api_exception.h"
#include "services/downloaded_file.h"
#include "services/http/http_client.h"
#include "services/http/rate_limit_retry.h"
#include "services/offline_access.h"
#include "services/path_segment.h"
#include "util/notifier.h"

namespace kv {

class DemoMode;
class Preferences;
class PreferencesSync;
class ScreenTracker;
class UserTime;
class SecretStore;
class DeviceIdentity;
class ApiClientAccountDeletion;
class ApiClientAccounts;
class ApiClientBank;
class ApiClientBatches;
class ApiClientBookkeeping;
class ApiClientCalendar;
class ApiClientCloud;
class ApiClientCompanies;
class ApiClientCompliance;
class ApiClientComplianceNotifications;
class ApiClientDemo;
class ApiClientDeveloper;
class ApiClientDevice;
class ApiClientDocumentImports;
class ApiClientDocuments;
class ApiClientDossierRecords;
class ApiClientDrafts;
class ApiClientExports;
class ApiClientFidu;
class ApiClientFirmIntegrations;
class ApiClientFirmTeam;
class ApiClientHistory;
class ApiClientIntegrations;
class ApiClientLinkRequests;
class ApiClientLookups;
class ApiClientMailReports;
class ApiClientMcp;
class ApiClientMessenger;
class ApiClientPeppol;
class ApiClientQxSync;
class ApiClientReports;
class ApiClientSecurity;
class ApiClientSso;
class ApiClientTaxFiles;
class ApiClientThirdParties;
class ApiClientTransfer;
class ApiClientUiPreferences;
class ApiClientVat;
class ApiClientZorv;

// Second-factor fields of a password sign-in, and how its password was given; empty texts are
// not sent.
struct LoginCodes {
    std::optional<QString> totpCode;
    std::optional<QString> smsCode;
    std::optional<QString> mfaToken;
    // "auth_hint": "biometric" when the password was released from the saved login.
    std::optional<QString> authHint;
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
    // The session token in use (the user's own, never a demo's).
    const std::optional<QString>& token() const { return m_token; }
    // The user of the session, once known.
    const std::optional<CurrentUser>& user() const { return m_user; }
    // Raised while a session (the user's own or a demo) is in use.
    const Notifier<bool>& loggedIn() const { return m_loggedIn; }
    // Raised when the service refused a call until the password is changed.
    const Notifier<bool>& mustChangePassword() const { return m_mustChangePassword; }
    // The password of the sign-in that ended on a forced change, kept for that change.
    const std::optional<QString>& pendingPassword() const { return m_pendingPassword; }
    // A password sign-in brought its token into use with a login the user may keep: passed on
    // to whoever offers saving it (loginOffered), and kept nowhere here.
    void offerLogin(const QString& email, const QString& password) { Q_EMIT loginOffered(email, password); }
    // The offline layer once it started (it also attaches its hook to httpClient()).
    OfflineAccess* offline() const { return m_offline; }
    void setOffline(OfflineAccess* offline) { m_offline = offline; }
    // Deletes the local mirror of dossier cloud documents (installed by the cloud mirror).
    void setCloudMirrorPurge(std::function<QCoro::Task<void>()> purge) { m_purgeCloudMirror = std::move(purge); }
    // The signed-in user's session (app/session), opaque at this layer; none while signed out.
    // The session plugs in the hubs the client's calls write, and takes them back.
    QObject* session() const { return m_session.data(); }
    void setSession(QObject* session) { m_session = session; }
    PreferencesSync* preferencesSync() const { return m_preferencesSync; }
    void setPreferencesSync(PreferencesSync* sync) { m_preferencesSync = sync; }
    // The current session's usage log (none while signed out), flushed before a sign-out.
    ScreenTracker* screenTracker() const { return m_screenTracker; }
    void setScreenTracker(ScreenTracker* tracker) { m_screenTracker = tracker; }
    // The current session's time zone (none while signed out), which the zone calls set.
    UserTime* userTime() const { return m_userTime; }
    void setUserTime(UserTime* time) { m_userTime = time; }
    // Where the usage log's batches go: the service, for the application's own client; none
    // (nothing is sent) for a client made by hand.
    const std::function<QCoro::Task<bool>(Json views)>& screenViewSender() const { return m_screenViewSender; }
    // The current session's demo flag (none while signed out), which the demo calls set.
    DemoMode* demoMode() const { return m_demoMode; }
    void setDemoMode(DemoMode* mode);
    // Whether the demo runs: the current session's flag, false without a session. Its
    // changes, from either cause, come as demoChanged().
    bool demoActive() const;

    HttpClient* httpClient() const { return m_http; }
    Preferences& preferences() const { return m_prefs; }
    SecretStore& vault() const { return m_vault; }
    DeviceIdentity& deviceIdentity() const { return m_device; }
    RateLimitRetryInterceptor* rateLimitRetry() const;

    // The "Authorization" value in use, empty when none.
    QString authorization() const;
    // The service's address as configured: the base URL without its final "/v1".
    QString baseUrl() const;
    // Whether the keychain did not answer when the stored session was read at creation.
    bool storedSessionUnreadable() const { return m_storedSessionUnreadable; }
    // Trims the address and its trailing "/", then uses and stores it. Only https, or http
    // to this computer, is accepted; anything else is refused and the address stays.
    QCoro::Task<void> changeUrl(QString address);
    // The device name sent with every sign-in and registration: the platform family.
    static QString deviceName();

    static QString downloadKey(const QString& path, const Json& query = Json::object());

    // ---- session, sign-in and account ------------------------------------------------
    QCoro::Task<CurrentUser> login(QString email, QString password, LoginCodes codes = {});
    QCoro::Task<CurrentUser> me();
    QCoro::Task<void> changePassword(QString currentPassword, QString newPassword);
    QCoro::Task<void> logout();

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

    // ---- previews and signed files ----------------------------------------------------
    QCoro::Task<QString> previewUrl(DossierToken company, QString url);
    QCoro::Task<QByteArray> fetchSignedBytes(QString url);

    // ---- method groups ---------------------------------------------------------------
    // Each group is made on first use and lives as long as the client.
    ApiClientAccountDeletion& accountDeletion();
    ApiClientAccounts& accounts();
    ApiClientBank& bank();
    ApiClientBatches& batches();
    ApiClientBookkeeping& bookkeeping();
    ApiClientCalendar& calendar();
    ApiClientCloud& cloud();
    ApiClientCompanies& companies();
    ApiClientCompliance& compliance();
    ApiClientComplianceNotifications& complianceNotifications();
    ApiClientDemo& demo();
    ApiClientDeveloper& developer();
    ApiClientDevice& device();
    ApiClientDocumentImports& documentImports();
    ApiClientDocuments& documents();
    ApiClientDossierRecords& dossierRecords();
    ApiClientDrafts& drafts();
    ApiClientExports& exports();
    ApiClientFidu& fidu();
    ApiClientFirmIntegrations& firmIntegrations();
    ApiClientFirmTeam& firmTeam();
    ApiClientHistory& history();
    ApiClientIntegrations& integrations();
    ApiClientLinkRequests& linkRequests();
    ApiClientLookups& lookups();
    ApiClientMailReports& mailReports();
    ApiClientMcp& mcp();
    ApiClientMessenger& messenger();
    ApiClientPeppol& peppol();
    ApiClientQxSync& qxSync();
    ApiClientReports& reports();
    ApiClientSecurity& security();
    ApiClientSso& sso();
    ApiClientTaxFiles& taxFiles();
    ApiClientThirdParties& thirdParties();
    ApiClientTransfer& transfer();
    ApiClientUiPreferences& uiPreferences();
    ApiClientVat& vat();
    ApiClientZorv& zorv();

    // Expires with the client: callbacks handed to process-wide services (the preference
    // synchronisation) hold it so that they never reach a client that is gone.
    std::weak_ptr<const bool> lifetime() const { return m_lifetime; }

Q_SIGNALS:
    // A 401 to the token in use has ended the session (the session is already cleared).
    void sessionExpired();
    // A token is about to come into use: the session it belongs to must exist before the
    // demo flag or the signed-in flag rise.
    void sessionOpening();
    // The token's owner changed: another id, or one now known or gone.
    void userChanged();
    // The service refused an action because the demo runs.
    void demoActionRefused();
    // demoActive() changed.
    void demoChanged();
    // See offerLogin(): heard once, right after the sign-in it comes from.
    void loginOffered(const QString& email, const QString& password);

private:
    // The endpoint groups reach what follows through their base, and only through it.
    friend class ApiGroup;
    // Defined by the tests only: they race and reset the session directly.
    friend struct ApiClientTestAccess;

    // ---- sending ----------------------------------------------------------------------
    // Sends `request` through the HTTP client and gives its answer; every failure of the
    // HTTP layer comes out as the one ApiException. Endpoint methods read the answer after
    // it, so a reader's own error passes unchanged, and this one coroutine is compiled once
    // instead of once per reader.
    QCoro::Task<HttpResponse> send(HttpRequest request);
    // Turns a failure of the HTTP layer into the client's exception (signing out on a 401
    // that carried the token in use); for a call that reads a refusal itself first.
    QCoro::Task<ApiException> translate(HttpError failure);
    // A file by GET: its bytes and the name the answer gives, else `defaultName`.
    QCoro::Task<DownloadedFile> download(QString path, QString defaultName, std::chrono::milliseconds receiveTimeout,
                                         Json query = Json::object());

    // ---- session token ---------------------------------------------------------------
    // Puts a new session token in use; false when a sign-out overtook it while the keychain wrote.
    // Keeps the token and opens the session; `newUser`, when known, is in place (with its
    // language) before the signed-in flag rises, so screens built on that change see it.
    QCoro::Task<bool> storeToken(QString newToken, std::optional<CurrentUser> newUser = std::nullopt);
    // The interface follows the language of the user's account, when it names one.
    static void applyLanguage(const CurrentUser& u);
    QCoro::Task<void> clearToken();
    void setAuthorization(const std::optional<QString>& bearerToken);
    QCoro::Task<CurrentUser> openSession(QString newToken, CurrentUser newUser);
    // {"token": text, "user": object} of a sign-in answer; a wrong shape fails the read.
    static std::pair<QString, CurrentUser> signInAnswer(const HttpResponse& answer);
    // Adds "device_name" and the device fields to a sign-in body.
    QCoro::Task<Json> withDevice(Json body);
    QCoro::Task<QString> relayPreviewUrl(DossierToken company, QString url);

    // Sets the token's owner, announcing a change of owner (presence or id).
    void setUser(std::optional<CurrentUser> newUser);

    template <typename Group>
    Group& group(std::unique_ptr<Group>& slot);

    std::optional<QString> m_token;
    std::optional<CurrentUser> m_user;
    Notifier<bool> m_loggedIn{false};
    Notifier<bool> m_mustChangePassword{false};
    std::optional<QString> m_pendingPassword;
    OfflineAccess* m_offline = nullptr;
    std::function<QCoro::Task<void>()> m_purgeCloudMirror;
    QPointer<QObject> m_session;
    PreferencesSync* m_preferencesSync = nullptr;
    ScreenTracker* m_screenTracker = nullptr;
    UserTime* m_userTime = nullptr;
    std::function<QCoro::Task<bool>(Json views)> m_screenViewSender;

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

    std::unique_ptr<ApiClientAccountDeletion> m_accountDeletion;
    std::unique_ptr<ApiClientAccounts> m_accounts;
    std::unique_ptr<ApiClientBank> m_bank;
    std::unique_ptr<ApiClientBatches> m_batches;
    std::unique_ptr<ApiClientBookkeeping> m_bookkeeping;
    std::unique_ptr<ApiClientCalendar> m_calendar;
    std::unique_ptr<ApiClientCloud> m_cloud;
    std::unique_ptr<ApiClientCompanies> m_companies;
    std::unique_ptr<ApiClientCompliance> m_compliance;
    std::unique_ptr<ApiClientComplianceNotifications> m_complianceNotifications;
    std::unique_ptr<ApiClientDemo> m_demo;
    std::unique_ptr<ApiClientDeveloper> m_developer;
    std::unique_ptr<ApiClientDevice> m_deviceCalls;
    std::unique_ptr<ApiClientDocumentImports> m_documentImports;
    std::unique_ptr<ApiClientDocuments> m_documents;
    std::unique_ptr<ApiClientDossierRecords> m_dossierRecords;
    std::unique_ptr<ApiClientDrafts> m_drafts;
    std::unique_ptr<ApiClientExports> m_exports;
    std::unique_ptr<ApiClientFidu> m_fidu;
    std::unique_ptr<ApiClientFirmIntegrations> m_firmIntegrations;
    std::unique_ptr<ApiClientFirmTeam> m_firmTeam;
    std::unique_ptr<ApiClientHistory> m_history;
    std::unique_ptr<ApiClientIntegrations> m_integrations;
    std::unique_ptr<ApiClientLinkRequests> m_linkRequests;
    std::unique_ptr<ApiClientLookups> m_lookups;
    std::unique_ptr<ApiClientMailReports> m_mailReports;
    std::unique_ptr<ApiClientMcp> m_mcp;
    std::unique_ptr<ApiClientMessenger> m_messenger;
    std::unique_ptr<ApiClientPeppol> m_peppol;
    std::unique_ptr<ApiClientQxSync> m_qxSync;
    std::unique_ptr<ApiClientReports> m_reports;
    std::unique_ptr<ApiClientSecurity> m_security;
    std::unique_ptr<ApiClientSso> m_sso;
    std::unique_ptr<ApiClientTaxFiles> m_taxFiles;
    std::unique_ptr<ApiClientThirdParties> m_thirdParties;
    std::unique_ptr<ApiClientTransfer> m_transfer;
    std::unique_ptr<ApiClientUiPreferences> m_uiPreferences;
    std::unique_ptr<ApiClientVat> m_vat;
    std::unique_ptr<ApiClientZorv> m_zorv;
};

} // namespace kv
