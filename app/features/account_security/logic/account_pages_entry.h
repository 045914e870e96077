#pragma once
// The account's security page and its deletion as the account security provides them to
// screens outside it (the phone layout's settings), each opened over the navigator of `from`;
// the devices page has its own entry (devices_entry.h). Found by type in the registry.
#include <functional>

#include "features/account_security/logic/app_lock.h"

class QWidget;

namespace kv {

class ApiClient;
class Session;

struct AccountPagesEntry {
    // `lock` is the lock the page shows and changes (the phone's is the open account's).
    std::function<void(QWidget* from, ApiClient& api, Session* session, AppLock lock)> openSecurity;
    std::function<void(QWidget* from, ApiClient& api, Session* session)> startDeletion;
};

} // namespace kv
