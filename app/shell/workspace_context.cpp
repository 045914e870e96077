#include "shell/workspace_context.h"

#include "kit/dock/sheet_dock.h"
#include "offline/offline_hub.h"
#include "session/session.h"

namespace kv {

WorkspaceContext::WorkspaceContext(DossierScope scope, const FeatureRegistry* features, QObject* parent)
    : QObject(parent), m_scope(std::move(scope)), m_features(features)
{}

} // namespace kv
