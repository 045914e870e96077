#pragma once
// A dossier's settings document: the settings by section and the dossier's journals.
#include <vector>

#include "models/bookkeeping.h"
#include "models/json_read.h"

namespace kv {

struct CompanySettings {
    // One entry per section ("vat", "auto_entries", ...), kept as the service sent it.
    Json settings = Json::object();
    std::vector<Journal> journals;

    // Fails the read when "journals" is there but is not a list of objects.
    static CompanySettings fromJson(const Json& json);
    static CompanySettings fromJson(const JsonView& json);
};

} // namespace kv
