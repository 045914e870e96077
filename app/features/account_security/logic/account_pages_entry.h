#pragma once
// The account's own pages as the account security provides them to screens outside it (the
// phone layout's settings): the security page, the devices page and the account's deletion,
// each opened over the navigator of `from`. Found by type in the registry.
#include <functional>

#include "features/account_security/logic/app_lock.h"

class QWidget;

namespace kv {

class ApiClient;
class Session;

struct AccountPagesEntry {
    // `lock` is the lock the page shows and changes (the phone's is the open account's).
    std::function<void(QWidget* from, ApiClient& api, Session* session, AppLock lock)> openSecurity;
    std::function<void(QWidget* from, ApiClient& api)> openDevices;
    std::function<void(QWidget* from, ApiClient& api, Session* session)> startDeletion;
};

} // namespace kv
