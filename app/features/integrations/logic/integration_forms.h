#pragma once
// The forms of the integrations catalogue without their widgets: the settings a dialog starts
// from and sends, where the service's refusals go, the file an import may send, the client's
// recorded agreement, the state the connect dialog shows, and which authorisation addresses
// may be opened.
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "models/integration.h"
#include "models/json_read.h"

namespace kv {
class ApiException;
}

namespace kv::integrations {

// ---- settings -----------------------------------------------------------------------------------
struct ConfigFieldValue {
    IntegrationConfigField field;
    bool on = false;               // "bool"
    std::optional<QString> choice; // "select"
    QString text;                  // every other type
    // The masked value the service keeps, for a secret in configuration mode only.
    std::optional<QString> storedSecret;
};

// One entry per schema field, filled from the connection's stored (masked) settings.
std::vector<ConfigFieldValue> startValues(const Integration& integration, bool activating);

struct ConfigSubmission {
    Json values = Json::object();
    QMap<QString, QString> errors; // field key -> message, empty when it may be sent
};
ConfigSubmission submission(const std::vector<ConfigFieldValue>& fields);

struct RefusalPlacement {
    QMap<QString, QString> fieldErrors; // messages joined by line feeds
    std::optional<QString> general;
};
RefusalPlacement placeRefusal(const ApiException& refusal, const std::vector<IntegrationConfigField>& schema);

// The stored settings as the service sent them, in its order.
std::vector<std::pair<QString, QString>> storedSettings(const Integration& integration);

// ---- file import --------------------------------------------------------------------------------
// Only an existing regular file (links followed) that can be read is sent: a directory, a pipe
// or a device would have no end or no outcome.
bool isSendableFile(const QString& path);

// ---- client-account consent ------------------------------------------------------------------
// "2026-03-04T09:15:00.123Z", the microseconds only when they are not zero.
QString consentInstant(const QDateTime& utc, int microseconds = 0);
Json consentPayload(const QString& name, const QDateTime& now, int microseconds = 0);

enum class ConnectBadge { connected, notConnected, error, pending };
struct ConnectState {
    bool connected = false;
    ConnectBadge badge = ConnectBadge::notConnected;
    std::optional<QString> authorizeUrl;
};
ConnectState connectState(const Integration& integration, const std::optional<IntegrationTestResult>& lastTest);

// Whether an authorisation address from the service may go to the browser: http and https only.
bool isOpenableAuthorisation(const QString& address);

// ---- detail ------------------------------------------------------------------------------------
struct DetailSections {
    bool capabilities = false;
    bool connectorDeposits = false;
    bool bookings = false;
    bool missingDocuments = false;
    bool mandateCard = false;
    bool overviewPanel = false;
    bool settings = false;
    bool runs = false;
};
DetailSections detailSections(const Integration& integration);

enum class StatusColour { success, error, warning, muted };
StatusColour connectionColour(const QString& status);
StatusColour runColour(const QString& status);
// The deposits history's status: its text key and colour.
std::pair<QString, StatusColour> depositStatus(const QString& status);

} // namespace kv::integrations
