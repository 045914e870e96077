#pragma once
// What the Peppol registration works out before asking the service: the participant
// identifier a dossier would receive and the contact details found in its settings.
#include <QString>

#include <optional>

#include "models/company.h"
#include "models/json_read.h"

namespace kv {

// A Belgian dossier with a ten-digit enterprise number (the VAT number's digits when it has no
// enterprise number at all; an empty one counts as given) is registered under that number
// (0208); any other dossier under its VAT number with its country's scheme (BE 9925, FR 9957,
// LU 9938, NL 9944, DE 9930); none when neither applies.
std::optional<QString> plannedParticipantId(const Company& company);

// The first non-blank text under `key` in a tree of settings, trimmed: the map's own entry
// first, then each of its values in order, depth first. Lists are not searched.
std::optional<QString> findSetting(const Json& settings, std::string_view key);

} // namespace kv
