#pragma once
// What the dossier list asks once it has been shown: the update check, provided by the
// account security feature (which depends on this one) and found in the registry by type.
// The provider runs it at most once per run, however often the list is shown again.
#include <functional>

class QWidget;

namespace kv {

class ApiClient;

struct UpdateCheckEntry {
    std::function<void(QWidget* list, ApiClient& api)> checkOnce;
};

} // namespace kv
