#pragma once
// What the help keeps for the run: the panel's state, the documentation client, the versions
// the service publishes and the addresses. The help registration makes one and provides it;
// its screens find it through the registry of their window.
#include <QObject>
#include <QPointer>

#include <memory>

#include "features/help/logic/docs_client.h"
#include "features/help/logic/help_addresses.h"
#include "features/help/logic/help_controller.h"
#include "features/help/logic/online_versions.h"
#include "offline/offline_hub.h"

namespace kv {

class WindowTour;

class HelpRuntime : public QObject {
    Q_OBJECT
public:
    explicit HelpRuntime(HelpAddresses addresses, QObject* parent = nullptr);
    ~HelpRuntime() override;

    HelpController& controller() { return m_controller; }
    DocsClient& docs() { return *m_docs; }
    OnlineVersions& versions() { return *m_versions; }
    const HelpAddresses& addresses() const { return m_addresses; }

    // The offline layer of this run: stored copies go to its answer cache (none: memory only).
    void setOfflineHub(OfflineHub* hub);
    OfflineHub* offlineHub() const { return m_hub.data(); }
    // Tests put a client of their own in place.
    void setDocs(std::unique_ptr<DocsClient> docs);
    void setVersions(std::unique_ptr<OnlineVersions> versions) { m_versions = std::move(versions); }

    // Whether a guided tour holds the keyboard now (the help keys then do nothing).
    std::function<bool()> tourRunning;

    // The guided tour of this window, made at first use.
    WindowTour& tour();

private:
    HelpAddresses m_addresses;
    HelpController m_controller;
    std::unique_ptr<DocsClient> m_docs;
    std::unique_ptr<OnlineVersions> m_versions;
    QPointer<OfflineHub> m_hub;
    std::unique_ptr<WindowTour> m_tour;
};

// Found by type in the registry.
struct HelpServices {
    std::shared_ptr<HelpRuntime> runtime;
    static HelpRuntime* of(const QObject* context);
};

} // namespace kv
