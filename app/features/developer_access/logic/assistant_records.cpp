/*
 * Turns the service's JSON about assistant access into typed records and builds the small bodies
 * that change a firm's policy. Reading is tolerant: a missing field leaves a default instead of
 * failing the whole record. A policy change is one body, built by enableChange, roleChange or
 * memberChange, which PolicyChange::applyTo replays on a local McpPolicy. The replay ends in
 * recompute, because a member's level in force is stored and depends on the switch, the role
 * levels and the overrides together.
 */
#include "features/developer_access/logic/assistant_records.h"

#include <algorithm>

#include "features/developer_access/logic/developer_records.h"
#include "l10n/strings.h"

namespace kv::developer {

using namespace Qt::StringLiterals;

namespace {

const Json* member(const Json& object, const char* key) { return json::at(object, key); }
// Only the JSON boolean true counts: a missing field, 1 or the string "true" reads as false.
bool holdsTrue(const Json* value) { return value && value->is_boolean() && value->get<bool>(); }

bool isLevel(const QString& level) { return level == u"off" || level == u"read" || level == u"write"; }

} // namespace

QString knownLevel(const QString& level) { return isLevel(level) ? level : u"off"_s; }

QString levelKey(const QString& level, bool shortLabel)
{
    // knownLevel keeps the key to one of three levels: "admin" with shortLabel gives
    // "mcp.level_short.off".
    return (shortLabel ? u"mcp.level_short."_s : u"mcp.level."_s) + knownLevel(level);
}

QString roleLabel(const QString& role)
{
    const QString key = u"mcp.role."_s + role;
    const QString text = Strings::of(key);
    // Getting the key itself back is taken to mean that the catalogue has no text for the role.
    return text == key ? role : text;
}

McpFirmStatus McpFirmStatus::read(const Json& row)
{
    McpFirmStatus out;
    out.token = textOf(member(row, "token"));
    out.name = textOf(member(row, "name"));
    out.enabled = holdsTrue(member(row, "enabled"));
    out.myRole = textOf(member(row, "my_role"));
    // Assigned only when the field is there, so that a missing level keeps the default "off"
    // instead of turning into an empty string.
    if (const Json* level = member(row, "my_level"))
        out.myLevel = textOf(level);
    out.canManage = holdsTrue(member(row, "can_manage"));
    return out;
}

McpStatus readStatus(const Json& answer, const QString& firm, const QString& defaultUrl)
{
    McpStatus out;
    out.serverUrl = textOf(member(answer, "server_url"));
    if (out.serverUrl.isEmpty())
        out.serverUrl = defaultUrl;
    if (const Json* firms = member(answer, "firms"); firms && firms->is_array())
        for (const Json& row : *firms)
            if (row.is_object())
                out.firms.push_back(McpFirmStatus::read(row));
    // With firms A, B, C and `firm` C the list becomes C, A, B. An empty `firm` matches nothing,
    // so entries without a token are not pulled forward by it.
    std::stable_partition(out.firms.begin(), out.firms.end(),
                          [&](const McpFirmStatus& status) { return !firm.isEmpty() && status.token == firm; });
    const Json* access = member(answer, "has_access");
    // Depends on the firms read above. A has_access that is missing or not a boolean does not
    // count as no access.
    out.noAccess = access && access->is_boolean() && !access->get<bool>() && !out.firms.empty();
    const Json* independent = member(answer, "independent_dossiers");
    out.independentDossiers = json::absent(independent) ? 0 : wholeOf(independent).value_or(0);
    return out;
}

McpToken McpToken::read(const Json& row)
{
    McpToken out;
    out.id = textOf(member(row, "id"));
    if (const Json* kind = member(row, "kind"))
        out.kind = textOf(kind);
    out.name = textOf(member(row, "name"));
    if (const Json* client = member(row, "client_name"))
        out.clientName = textOf(client);
    // An array replaces the default scope even when it is empty: [] gives a token without scopes,
    // a missing field leaves "read".
    if (const Json* scopes = member(row, "scopes"); scopes && scopes->is_array()) {
        out.scopes.clear();
        for (const Json& scope : *scopes)
            out.scopes << textOf(&scope);
    }
    // The optional is filled before the loop because an empty list differs from none: [] names no
    // dossier, while no list stands for every dossier.
    if (const Json* companies = member(row, "companies"); companies && companies->is_array()) {
        out.companies = QStringList();
        for (const Json& entry : *companies)
            if (entry.is_object())
                *out.companies << textOf(member(entry, "name"));
    }
    out.createdAt = instantOf(member(row, "created_at"));
    out.expiresAt = instantOf(member(row, "expires_at"));
    out.lastUsedAt = instantOf(member(row, "last_used_at"));
    return out;
}

QString McpToken::label() const
{
    if (isOauth() && clientName && !clientName->isEmpty())
        return *clientName;
    return name;
}

// ---- the firm's policy --------------------------------------------------------------------

McpMember McpMember::read(const Json& row)
{
    McpMember out;
    out.userId = wholeOf(member(row, "user_id")).value_or(0);
    out.name = textOf(member(row, "name"));
    out.email = textOf(member(row, "email"));
    out.role = textOf(member(row, "role"));
    // Null, a missing field or an unknown word leaves no override, and the member then follows the
    // role.
    if (const Json* level = member(row, "override"); level && level->is_string() && isLevel(json::textOf(level)))
        out.override = json::textOf(level);
    if (const Json* effective = member(row, "effective"))
        out.effective = textOf(effective);
    return out;
}

McpPolicy McpPolicy::read(const Json& answer)
{
    McpPolicy out;
    out.enabled = holdsTrue(member(answer, "enabled"));
    if (const Json* roles = member(answer, "roles"); roles && roles->is_object())
        for (const auto& [role, level] : roles->items())
            out.roles.emplace_back(json::fromUtf8(role), textOf(&level));
    if (const Json* order = member(answer, "role_order"); order && order->is_array())
        for (const Json& role : *order)
            out.roleOrder << textOf(&role);
    // Runs after both lists are read: roles that have a level but no place in role_order go to the
    // end, so walking roleOrder misses none. Order [a] with roles a and b becomes [a, b].
    for (const auto& [role, level] : out.roles)
        if (!out.roleOrder.contains(role))
            out.roleOrder << role;
    if (const Json* members = member(answer, "members"); members && members->is_array())
        for (const Json& row : *members)
            if (row.is_object())
                out.members.push_back(McpMember::read(row));
    out.canManage = holdsTrue(member(answer, "can_manage"));
    return out;
}

// Writes the keys that read() looks up. A member without an override gets an explicit null, which
// read() takes as none.
Json McpPolicy::toJson() const
{
    Json roleMap = Json::object();
    for (const auto& [role, level] : roles)
        roleMap[json::toUtf8(role)] = json::toUtf8(level);
    Json order = Json::array();
    for (const QString& role : roleOrder)
        order.push_back(json::toUtf8(role));
    Json memberList = Json::array();
    for (const McpMember& member : members)
        memberList.push_back(Json{{"user_id", member.userId},
                                  {"name", json::toUtf8(member.name)},
                                  {"email", json::toUtf8(member.email)},
                                  {"role", json::toUtf8(member.role)},
                                  {"override", member.override ? Json(json::toUtf8(*member.override)) : Json()},
                                  {"effective", json::toUtf8(member.effective)}});
    return Json{{"enabled", enabled},
                {"roles", roleMap},
                {"role_order", order},
                {"members", memberList},
                {"can_manage", canManage}};
}

std::optional<QString> McpPolicy::roleLevel(const QString& role) const
{
    for (const auto& [name, level] : roles)
        if (name == role)
            return level;
    return std::nullopt;
}

// Has to run after a change to enabled, roles or overrides; read() does not call it and keeps the
// levels the answer gave. An override can also lower a level: role level "write" with override
// "read" gives "read".
void McpPolicy::recompute()
{
    for (McpMember& member : members) {
        if (!enabled)
            member.effective = u"off"_s;
        else if (member.override)
            member.effective = *member.override;
        else
            member.effective = roleLevel(member.role).value_or(u"off"_s);
    }
}

void PolicyChange::applyTo(McpPolicy& policy) const
{
    if (const Json* enabled = json::at(body, "enabled"))
        policy.enabled = holdsTrue(enabled);
    // A known role is changed in place and keeps its position; a new one is appended to roles and,
    // if missing there, to roleOrder.
    if (const Json* roles = json::at(body, "roles"); roles && roles->is_object())
        for (const auto& [role, level] : roles->items()) {
            const QString name = json::fromUtf8(role);
            const auto known = std::find_if(policy.roles.begin(), policy.roles.end(),
                                            [&](const auto& entry) { return entry.first == name; });
            if (known != policy.roles.end())
                known->second = textOf(&level);
            else
                policy.roles.emplace_back(name, textOf(&level));
            if (!policy.roleOrder.contains(name))
                policy.roleOrder << name;
        }
    // Keys are user ids as decimal text. {"7": "write"} sets the override of member 7 and {"7":
    // null} clears it; an id that does not parse or belongs to no member changes nothing.
    if (const Json* overrides = json::at(body, "overrides"); overrides && overrides->is_object())
        for (const auto& [id, level] : overrides->items()) {
            const auto userId = json::parseInteger(json::fromUtf8(id));
            for (McpMember& member : policy.members)
                if (userId && member.userId == *userId)
                    member.override = level.is_string() ? std::optional(json::textOf(&level)) : std::nullopt;
        }
    policy.recompute();
}

// Carries the switch alone, so role levels and overrides survive switching off and take effect
// again when it is switched on.
PolicyChange enableChange(bool enabled) { return {Json{{"enabled", enabled}}}; }

PolicyChange roleChange(const QString& role, const QString& level)
{
    Json roles = Json::object();
    roles[json::toUtf8(role)] = json::toUtf8(level);
    return {Json{{"roles", roles}}};
}

PolicyChange memberChange(std::int64_t userId, const std::optional<QString>& level)
{
    Json overrides = Json::object();
    // Without a level the entry is null rather than left out, since applyTo leaves members it
    // finds no entry for unchanged.
    overrides[std::to_string(userId)] = level ? Json(json::toUtf8(*level)) : Json();
    return {Json{{"overrides", overrides}}};
}

} // namespace kv::developer
