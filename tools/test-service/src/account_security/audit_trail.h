#pragma once
// A dossier's audit trail as the service keeps it: 6,000 events, newest first, the same for
// every dossier and every run, with the people who appear in it and the state of its hash
// chain; filtered and paged the way the service does it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kvts {

using Json = nlohmann::ordered_json;

struct AuditTrailQuery {
    std::optional<std::string> family;
    std::optional<std::string> search;
    std::optional<std::int64_t> userId;
    std::optional<std::string> from; // "yyyy-MM-dd", from its first second
    std::optional<std::string> to;   // "yyyy-MM-dd" (that day's first second) or "yyyy-MM-dd HH:mm:ss"
    int page = 1;
    int perPage = 50;
};

inline constexpr int kAuditEvents = 6000;

// {"items", "total", "chain", "actors", "current_page", "per_page"}.
Json auditTrailPage(const AuditTrailQuery& query);
// The matching events as a file: "csv" or "pdf".
std::string auditTrailFile(const AuditTrailQuery& query, const std::string& format);

} // namespace kvts
