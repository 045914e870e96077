#pragma once
// What the host's window holds while the start-up runs: nothing at first, then the root
// view, or a plain error page when a step failed.
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

#include "shell/feature_registry.h"
#include "shell/startup.h"

namespace kv {

class RootView;

class StartupView : public QWidget {
    Q_OBJECT
public:
    // `features`: what the features registered; the root view is made with it.
    explicit StartupView(std::unique_ptr<FeatureRegistry> features, QWidget* parent = nullptr);
    ~StartupView() override;

    // Runs `steps` from the event loop; never throws.
    void start(StartupSteps steps);

    RootView* rootView() const { return m_root; }
    bool failed() const { return m_failed; }

Q_SIGNALS:
    void finished();

private:
    void showRoot(ApiClient* client, const StoreNotice& storeNotice, OfflineHub* offline);
    void showFailure(const QString& step);

    std::unique_ptr<FeatureRegistry> m_features;
    RootView* m_root = nullptr;
    QPointer<ApiClient> m_client;
    bool m_failed = false;
};

} // namespace kv
