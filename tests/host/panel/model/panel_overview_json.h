/*
 * Builds a minimal overview answer as the service would send it, from a user id and pairs of token
 * and name for the dossiers and firms.
 */
#pragma once
// Small overview answers for the model's tests.
#include "panel_values.h"

namespace kvtest::panel {

inline kv::panel::Json overview(qint64 user, const std::vector<std::pair<std::string, std::string>>& dossiers,
                                const std::vector<std::pair<std::string, std::string>>& firms = {})
{
    // Both lists start as empty arrays, so an overview without firms or dossiers still contains
    // them.
    kv::panel::Json answer = {
        {"user", {{"id", user}}}, {"firms", kv::panel::Json::array()}, {"dossiers", kv::panel::Json::array()}};
    for (const auto& [token, name] : firms)
        answer["firms"].push_back({{"token", token}, {"name", name}});
    for (const auto& [token, name] : dossiers)
        answer["dossiers"].push_back({{"token", token}, {"name", name}, {"linked", true}});
    return answer;
}

} // namespace kvtest::panel
