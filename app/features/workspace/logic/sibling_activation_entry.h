#pragma once
// The invitation of a linked dossier's client to the sibling product, which the integrations
// provide: the group the compliance view holds, and the same group in a dialog of its own for
// the workspace's narrow menu. Declared here, where both the compliance view and the
// integrations reach it.
#include <functional>

#include <qcoro/qcorotask.h>

class QWidget;

namespace kv {

class ApiClient;
struct DossierScope;

struct SiblingActivation {
    // The group for the dossier of `scope`, owned by `parent`; none when the dossier is not
    // linked or the session is a demonstration.
    std::function<QWidget*(QWidget* parent, ApiClient& api, const DossierScope& scope)> group;
    // The group alone in a dialog over `context`; completes when it closes.
    std::function<QCoro::Task<void>(QWidget* context, ApiClient& api, const DossierScope& scope)> showDialog;
};

} // namespace kv
