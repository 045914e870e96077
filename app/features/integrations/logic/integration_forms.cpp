/*
 * Holds the rules behind the integration screens, without any widgets. For the connection form,
 * startValues() turns schema and stored settings into field values, submission() turns the edited
 * values into a request body with local errors, and placeRefusal() sorts the service's refusal
 * back onto the fields. The other functions check files and addresses before use, build the
 * consent record, and choose the badge, sections and colours from the integration's state.
 */
#include "features/integrations/logic/integration_forms.h"

#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

#include "features/integrations/logic/integration_rules.h"
#include "l10n/strings.h"
#include "services/api_exception.h"

namespace kv::integrations {

using namespace Qt::StringLiterals;

namespace {

QMap<QString, QString> maskedOf(const Integration& integration)
{
    return integration.connection ? integration.connection->configMasked : QMap<QString, QString>();
}

} // namespace

// Gives one value per schema field, in schema order. Which member is filled depends on the type:
// on, choice, storedSecret or, for every other type, text.
std::vector<ConfigFieldValue> startValues(const Integration& integration, bool activating)
{
    const QMap<QString, QString> stored = maskedOf(integration);
    std::vector<ConfigFieldValue> out;
    for (const IntegrationConfigField& field : integration.configSchema) {
        ConfigFieldValue value;
        value.field = field;
        const std::optional<QString> kept =
            stored.contains(field.key) ? std::optional<QString>(stored.value(field.key)) : std::nullopt;
        if (field.type == u"bool") {
            // Only "1" and "true" count as on; a missing value or any other text is off.
            value.on = kept && (*kept == u"1" || *kept == u"true");
        } else if (field.type == u"select") {
            // A stored choice that is no longer offered is dropped. With options a and b and "c"
            // stored, a required field starts at a, and an optional one starts without a choice.
            const bool known = kept && std::any_of(field.options.begin(), field.options.end(),
                                                   [&](const IntegrationConfigOption& o) { return o.value == *kept; });
            if (known)
                value.choice = *kept;
            else if (field.required && !field.options.empty())
                value.choice = field.options.front().value;
        } else if (field.type == u"secret") {
            // The masked secret goes to storedSecret and never to text, so the mask cannot be sent
            // back as the secret. When activating it is left out, which makes submission() demand
            // a required secret anew.
            if (!activating && kept && !kept->isEmpty())
                value.storedSecret = *kept;
        } else {
            value.text = kept.value_or(QString());
        }
        out.push_back(std::move(value));
    }
    return out;
}

// Values are collected even for fields in error: a required text left empty gives both an error
// and "". Callers must therefore look at errors before they send values.
ConfigSubmission submission(const std::vector<ConfigFieldValue>& fields)
{
    ConfigSubmission out;
    const QString required = Strings::of(u"integrations.field_required"_s);
    for (const ConfigFieldValue& value : fields) {
        const IntegrationConfigField& field = value.field;
        const std::string key = json::toUtf8(field.key);
        if (field.type == u"bool") {
            out.values[key] = value.on;
        } else if (field.type == u"select") {
            if (field.required && (!value.choice || value.choice->isEmpty()))
                out.errors.insert(field.key, required);
            // An optional select without a choice is left out of the body altogether.
            if (value.choice)
                out.values[key] = json::toUtf8(*value.choice);
        } else {
            const QString text = value.text.trimmed();
            if (!text.isEmpty()) {
                out.values[key] = json::toUtf8(text);
                continue;
            }
            // A required secret may stay empty when one is already stored; a required text may
            // not.
            if (field.required && !value.storedSecret)
                out.errors.insert(field.key, required);
            // An empty secret is never sent: the service keeps the one it holds.
            if (field.type != u"secret")
                out.values[key] = "";
        }
    }
    return out;
}

// Messages for fields in the schema go beside those fields, the rest into the general text. The
// refusal's own message is used only when neither holds anything, so it does not repeat the
// details.
RefusalPlacement placeRefusal(const ApiException& refusal, const std::vector<IntegrationConfigField>& schema)
{
    RefusalPlacement out;
    QStringList rest;
    for (const auto& [name, messages] : refusal.fieldErrors) {
        // "config." has 7 characters, so "config.api_key" becomes "api_key"; a name without the
        // prefix is compared as it is.
        const QString key = name.startsWith(u"config."_s) ? name.mid(7) : name;
        const bool known = std::any_of(schema.begin(), schema.end(),
                                       [&](const IntegrationConfigField& f) { return f.key == key; });
        if (known)
            out.fieldErrors.insert(key, messages.join(u'\n'));
        else
            rest.append(messages);
    }
    if (!rest.isEmpty())
        out.general = rest.join(u'\n');
    else if (out.fieldErrors.isEmpty())
        out.general = refusal.message;
    return out;
}

std::vector<std::pair<QString, QString>> storedSettings(const Integration& integration)
{
    if (!integration.connection)
        return {};
    return integration.connection->configInOrder;
}

// True for an existing regular file that this process may read at this moment; folders, devices
// and missing paths are refused. The file can still change before it is opened.
bool isSendableFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QByteArray local = path.toLocal8Bit();
    struct stat info {};
    // stat follows links: a link to a device or a pipe is judged by what it points at.
    if (::stat(local.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    return ::access(local.constData(), R_OK) == 0;
}

// QDateTime holds milliseconds, so the last three digits come from microseconds: 09.123 seconds
// with 123456 gives "09.123456Z", and with 0 it stays "09.123Z".
QString consentInstant(const QDateTime& utc, int microseconds)
{
    const QDateTime at = utc.toUTC();
    QString text = at.toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
    if (microseconds > 0)
        text += u"%1"_s.arg(microseconds % 1000, 3, 10, QChar(u'0'));
    return text + u'Z';
}

Json consentPayload(const QString& name, const QDateTime& now, int microseconds)
{
    Json payload = Json::object();
    payload["given"] = true;
    // Records the consent label in the language in force, with the name filled in.
    payload["text"] = json::toUtf8(Strings::of(u"disc.int.consent_label"_s, {{u"name"_s, name}}));
    payload["channel"] = "app";
    payload["given_at"] = json::toUtf8(consentInstant(now, microseconds));
    return payload;
}

// The latest test outweighs the stored state: a failed test shows an error even on a connected
// integration. An authorisation address comes before both, so a test that failed but brought one
// is pending, not an error.
ConnectState connectState(const Integration& integration, const std::optional<IntegrationTestResult>& lastTest)
{
    ConnectState out;
    if (lastTest && lastTest->authorizeUrl && !lastTest->authorizeUrl->isEmpty())
        out.authorizeUrl = lastTest->authorizeUrl;
    out.connected = isConnected(integration) && (!lastTest || (lastTest->ok && !out.authorizeUrl));
    if (out.connected)
        out.badge = ConnectBadge::connected;
    else if (out.authorizeUrl)
        out.badge = ConnectBadge::pending;
    else if (lastTest && !lastTest->ok)
        out.badge = ConnectBadge::error;
    else
        out.badge = ConnectBadge::notConnected;
    return out;
}

bool isOpenableAuthorisation(const QString& address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == u"https" || scheme == u"http";
}

DetailSections detailSections(const Integration& integration)
{
    // A slug may stand in both sets and then gets both the deposits and the overview panel.
    static const QSet<QString> depositSlugs = {u"wings"_s, u"exact"_s, u"horus"_s, u"octopus"_s};
    static const QSet<QString> panelSlugs = {u"winauditor"_s, u"brevalund"_s, u"winbooks"_s,
                                             u"exact"_s,      u"horus"_s,     u"octopus"_s};
    DetailSections out;
    const bool active = isConnected(integration);
    const std::optional<IntegrationSyncSummary> last =
        integration.connection ? integration.connection->lastResult : std::nullopt;
    out.capabilities = !integration.capabilities.isEmpty();
    out.connectorDeposits = active && depositSlugs.contains(integration.slug);
    // Bookings and missing documents depend on the last result alone, so they can still show after
    // the connection has ended.
    out.bookings = last && (last->booked || last->bookedTotal);
    out.missingDocuments = last && (last->present || last->missing) && integration.slug != u"winauditor";
    out.mandateCard = active && integration.slug == u"brevalund";
    out.overviewPanel = active && panelSlugs.contains(integration.slug);
    out.settings = active;
    out.runs = !integration.isComingSoon();
    return out;
}

StatusColour connectionColour(const QString& status)
{
    if (status == u"connected")
        return StatusColour::success;
    if (status == u"error")
        return StatusColour::error;
    return StatusColour::muted;
}

StatusColour runColour(const QString& status)
{
    if (status == u"success")
        return StatusColour::success;
    if (status == u"error")
        return StatusColour::error;
    if (status == u"running")
        return StatusColour::warning;
    return StatusColour::muted;
}

// The word must end in a known translation key, so an unknown status such as "queued" reads as
// sent; the colour is chosen from the status itself and stays a warning for it, as for pending and
// pushed.
std::pair<QString, StatusColour> depositStatus(const QString& status)
{
    static const QSet<QString> known = {u"sent"_s,   u"failed"_s,   u"pending"_s, u"pushed"_s,
                                        u"booked"_s, u"rejected"_s, u"missing"_s};
    const QString word = known.contains(status) ? status : u"sent"_s;
    StatusColour colour = StatusColour::warning;
    if (status == u"sent" || status == u"booked")
        colour = StatusColour::success;
    else if (status == u"failed" || status == u"rejected" || status == u"missing")
        colour = StatusColour::error;
    return {u"integrations.wings_status_"_s + word, colour};
}

} // namespace kv::integrations
