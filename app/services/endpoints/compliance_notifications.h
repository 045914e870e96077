#pragma once
// Marking the user's compliance notifications read or unread and deleting them. Always
// asked of the service; answers must be JSON objects.
#include <optional>
#include <vector>

#include "services/api_group.h"

namespace kv {

class ApiClientComplianceNotifications : ApiGroup {
public:
    // Sends only what is given: "ids" when given, "all" only when true.
    QCoro::Task<Json> readComplianceNotifications(std::optional<std::vector<std::int64_t>> ids = std::nullopt,
                                                  bool all = false);
    QCoro::Task<Json> unreadComplianceNotifications(std::vector<std::int64_t> ids);
    // `scope`: "read" for the read ones, "all" for every one.
    QCoro::Task<Json> deleteComplianceNotifications(std::optional<std::vector<std::int64_t>> ids = std::nullopt,
                                                    std::optional<QString> scope = std::nullopt);

private:
    // Made by the client only: it owns one of each group.
    friend class ApiClient;
    explicit ApiClientComplianceNotifications(ApiClient& api) : ApiGroup(api) {}
};

} // namespace kv
