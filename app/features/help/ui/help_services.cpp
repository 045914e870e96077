/*
 * Wires together the help objects one run shares: the documentation client, the source of
 * published versions and a window tour made on demand. A hub gives the client its store source,
 * and a replaced client is wired to the same hub. Screens reach the runtime by a registry lookup
 * that yields null when nothing is registered.
 */
#include "features/help/ui/help_services.h"

#include "features/help/ui/window_tour.h"
#include "offline/offline_hub.h"
#include "shell/feature_registry.h"
#include "util/service_address.h"

namespace kv {

HelpRuntime::HelpRuntime(HelpAddresses addresses, QObject* parent)
    : QObject(parent), m_addresses(std::move(addresses)), m_docs(std::make_unique<DocsClient>(m_addresses.docs)),
      // The published versions come from the service's own address, never a configured one.
      m_versions(std::make_unique<OnlineVersions>(chooseServiceAddress(
          qEnvironmentVariable(kServiceAddressEnvironment.data()), std::nullopt, defaultServiceAddress())))
{}

HelpRuntime::~HelpRuntime() = default;

WindowTour& HelpRuntime::tour()
{
    if (!m_tour) {
        m_tour = std::make_unique<WindowTour>(m_controller);
        // A callback already set from outside is kept.
        if (!tourRunning)
            tourRunning = [this] { return m_tour && m_tour->runner().running.value(); };
    }
    return *m_tour;
}

void HelpRuntime::setOfflineHub(OfflineHub* hub)
{
    m_hub = hub;
    if (!hub)
        return;
    // The guarded pointer lets the callback return null once the hub is destroyed.
    QPointer<OfflineHub> held(hub);
    m_docs->setStoreSource([held]() -> std::shared_ptr<LocalStore> { return held ? held->sharedStore() : nullptr; });
}

void HelpRuntime::setDocs(std::unique_ptr<DocsClient> docs)
{
    m_docs = std::move(docs);
    // The store source was set on the replaced client, so the current hub is applied again.
    setOfflineHub(m_hub);
}

HelpRuntime* HelpServices::of(const QObject* context)
{
    const auto* services = FeatureRegistry::find<HelpServices>(context);
    return services ? services->runtime.get() : nullptr;
}

} // namespace kv
