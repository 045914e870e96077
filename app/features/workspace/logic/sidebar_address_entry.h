#pragma once
// The line under the sidebar's version: where this computer reaches the service from (its
// country and public address), provided by the account security feature and found in the
// registry by type; without a provider the line stays empty.
#include <QString>

#include <functional>

class QObject;

namespace kv {

class ApiClient;
class Session;

struct SidebarAddressEntry {
    // Calls `show` with the line once it is known (at once when it already is), unless `owner`
    // has gone by then.
    std::function<void(ApiClient& api, Session& session, QObject* owner, std::function<void(QString line)> show)>
        follow;
};

} // namespace kv
