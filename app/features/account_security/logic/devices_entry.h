#pragma once
// The user's devices page, for screens outside this feature that offer it (the phone's account
// panel): provided by the account security feature, found in the registry by type.
#include <functional>

class QWidget;

namespace kv {

class ApiClient;

struct MyDevicesEntry {
    // Pushes the devices page on the navigator of `from`.
    std::function<void(QWidget* from, ApiClient& api)> open;
};

} // namespace kv
