#include "features/workspace/logic/workspace_offline_contract.h"

#include <QRegularExpression>

#include <utility>
#include <vector>

#include "models/json_tools.h"
#include "services/offline_access.h"
#include "services/request_builders.h"

namespace kv {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

std::vector<PrefetchRequest> workspacePrefetch(const PrefetchScope& scope)
{
    // The quality check takes the service a while to work out.
    constexpr auto slow = std::chrono::milliseconds(120s);
    const QString base = requests::companyPath(scope.token);
    return {
        prefetchRequest(0, base),
        prefetchRequest(30, base + u"/settings"_s),
        prefetchRequest(330, base + u"/quality"_s, Json::object(), false, slow),
        prefetchRequest(350, base + u"/peppol"_s),
        prefetchRequest(360, base + u"/peppol/logs"_s, Json{{"limit", 50}}),
    };
}

// The dossier as cached with the edit merged over it; none can be made without the cached
// dossier.
QCoro::Task<OptimisticChange> dossierSettingsChange(OptimisticLookup& lookup, OutboxRoute route, Json data)
{
    const std::optional<Json> cached = co_await lookup.cachedDossier(route.company);
    if (!cached || !cached->is_object())
        throw OfflineException(u"offline.not_available"_s, false);
    OptimisticChange change;
    change.baseVersion = jsonId(json::at(*cached, "version"));
    if (const Json* name = json::at(*cached, "name"))
        change.subject = json::textOf(name);
    Json merged = deepMerge(*cached, data);
    merged["pending_sync"] = true;
    change.answer = std::move(merged);
    change.data = std::move(data);
    co_return change;
}

// A pending edit of the dossier's settings shows in the dossier's own answer (merged) and in
// its settings (their "settings" merged).
bool dossierSettingsTouches(const PendingMutation&, const QString& subPath)
{
    return subPath.isEmpty() || subPath == u"/settings"_s;
}

void dossierSettingsOverlay(const PendingMutation& m, const QString& subPath, std::optional<Json>& answer)
{
    if (!answer || !answer->is_object())
        return;
    if (subPath.isEmpty()) {
        Json merged = deepMerge(*answer, m.data);
        merged["pending_sync"] = true;
        answer = std::move(merged);
        return;
    }
    if (subPath != u"/settings"_s)
        return;
    const Json* settings = json::at(*answer, "settings");
    const Json* changed = json::at(m.data, "settings");
    if (!settings || !settings->is_object() || !changed || !changed->is_object())
        return;
    // The answer is the overlay's own: its settings are replaced where they stand.
    Json merged = deepMerge(*settings, *changed);
    (*answer)["settings"] = std::move(merged);
}

// In the dossier list, the dossier's row (by its token) takes the edit's plain members
// (neither objects nor lists: what a row shows).
QString dossierListKey(const PendingMutation& m) { return m.company; }

void dossierListRow(const PendingMutation& m, Json& row)
{
    if (m.data.is_object())
        for (auto it = m.data.begin(); it != m.data.end(); ++it)
            if (!it->is_object() && !it->is_array())
                row[it.key()] = it.value();
    row["pending_sync"] = true;
}

} // namespace

OfflineContract workspaceOfflineContract()
{
    OfflineContract contract;
    contract.feature = u"workspace"_s;
    contract.prefetch = &workspacePrefetch;
    // The dossier's fiscal years, which the workspace's year picker reads.
    contract.cacheFamilies = {
        CacheFamilyRule{CacheFamily{u"fiscal-years"_s, std::chrono::seconds(300)},
                        [](const QString& path) {
                            static const QRegularExpression years(
                                QRegularExpression::anchoredPattern(u"/fiscal-years(/[0-9]+)?"_s));
                            return years.match(subPathOf(path)).hasMatch();
                        }},
    };
    contract.queued = {
        QueuedRoute{{u"PATCH"_s, u"PUT"_s}, QString(), u"company_settings"_s, u"update"_s, 0, std::nullopt, false},
    };
    RecordBuilder settings;
    settings.resource = u"company_settings"_s;
    settings.change = &dossierSettingsChange;
    settings.overlay = &dossierSettingsOverlay;
    settings.touches = &dossierSettingsTouches;
    contract.builders = {std::move(settings)};
    contract.outsideOverlays = {
        OutsideOverlay{u"/companies"_s, u"company_settings"_s, "public_token", &dossierListKey, &dossierListRow}};
    // The dossier's settings, and the dossier as the service names it in pulled changes, are the
    // dossier's own answer.
    for (const QString& resource : {u"company"_s, u"companies"_s, u"company_settings"_s})
        contract.cachedPlaces.push_back(CachedPlace{resource, true, {}, {}});
    return contract;
}

} // namespace kv
