#include "offline/pending_mutation.h"

#include "models/json_tools.h"

namespace kv {

namespace {

using namespace Qt::StringLiterals;

const Json* member(const Json& json, const char* key)
{
    if (!json.is_object())
        return nullptr;
    auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return nullptr;
    return &*it;
}

QString textOf(const Json& json, const char* key, const QString& fallback)
{
    const Json* v = member(json, key);
    if (!v)
        return fallback;
    if (v->is_string())
        return QString::fromStdString(v->get<std::string>());
    return json::textOf(v);
}

std::optional<QString> textOrNone(const Json& json, const char* key)
{
    const Json* v = member(json, key);
    if (!v)
        return std::nullopt;
    if (v->is_string())
        return QString::fromStdString(v->get<std::string>());
    return json::textOf(v);
}

std::optional<qint64> idOf(const Json& json, const char* key)
{
    const Json* v = member(json, key);
    if (!v)
        return std::nullopt;
    return jsonId(*v);
}

std::optional<Json> objectOf(const Json& json, const char* key)
{
    const Json* v = member(json, key);
    if (!v || !v->is_object())
        return std::nullopt;
    return *v;
}

Json idJson(const std::optional<qint64>& v) { return v ? Json(*v) : Json(nullptr); }
Json textJson(const std::optional<QString>& v) { return v ? Json(v->toStdString()) : Json(nullptr); }
std::string utf8(const QString& s) { return s.toStdString(); }

QString isoUtc(const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs); }

} // namespace

QString PendingMutation::storeKeyOf(qint64 sequence) { return u"%1"_s.arg(sequence, 12, 10, QLatin1Char('0')); }

PendingMutation PendingMutation::fromJson(const Json& json, const QString& storeKey, const Now& now)
{
    PendingMutation m;
    m.clientMutationId = textOf(json, "client_mutation_id", {});
    m.operationId = textOf(json, "operation_id", {});
    m.userScope = textOf(json, "user_scope", {});
    m.company = textOf(json, "company", {});
    std::optional<QDateTime> occurred;
    if (const Json* v = member(json, "occurred_at"); v && v->is_string())
        occurred = json::parseIsoDate(QString::fromStdString(v->get<std::string>()));
    m.occurredAt = occurred ? occurred->toUTC() : nowFrom(now).toUTC();
    m.resource = textOf(json, "resource", {});
    m.op = textOf(json, "op", u"update"_s);
    m.priority = idOf(json, "priority").value_or(9);
    m.method = textOf(json, "method", u"POST"_s);
    m.path = textOf(json, "path", {});
    m.id = idOf(json, "id");
    m.parentId = idOf(json, "parent_id");
    m.tempId = idOf(json, "temp_id");
    m.clientTempId = textOrNone(json, "client_temp_id");
    m.baseVersion = idOf(json, "base_version");
    m.data = objectOf(json, "data").value_or(Json::object());
    m.action = textOrNone(json, "action");
    m.optimistic = objectOf(json, "optimistic");
    m.subject = textOrNone(json, "subject");
    m.status = textOf(json, "status", u"pending"_s);
    m.attempts = idOf(json, "attempts").value_or(0);
    m.error = textOrNone(json, "error");
    m.conflict = objectOf(json, "conflict");
    m.storeKey = storeKey;
    return m;
}

Json PendingMutation::toJson() const
{
    Json j = Json::object();
    j["client_mutation_id"] = utf8(clientMutationId);
    j["operation_id"] = utf8(operationId);
    j["user_scope"] = utf8(userScope);
    j["company"] = utf8(company);
    j["occurred_at"] = utf8(isoUtc(occurredAt));
    j["resource"] = utf8(resource);
    j["op"] = utf8(op);
    j["priority"] = priority;
    j["method"] = utf8(method);
    j["path"] = utf8(path);
    j["id"] = idJson(id);
    j["parent_id"] = idJson(parentId);
    j["temp_id"] = idJson(tempId);
    j["client_temp_id"] = textJson(clientTempId);
    j["base_version"] = idJson(baseVersion);
    j["data"] = data.is_object() ? data : Json::object();
    j["action"] = textJson(action);
    j["optimistic"] = optimistic ? *optimistic : Json(nullptr);
    j["subject"] = textJson(subject);
    j["status"] = utf8(status);
    j["attempts"] = attempts;
    j["error"] = textJson(error);
    j["conflict"] = conflict ? *conflict : Json(nullptr);
    return j;
}

Json PendingMutation::toPushJson() const
{
    Json j = Json::object();
    j["client_mutation_id"] = utf8(clientMutationId);
    j["operation_id"] = utf8(operationId);
    j["occurred_at"] = utf8(isoUtc(occurredAt));
    j["resource"] = utf8(resource);
    j["op"] = utf8(op);
    if (id)
        j["id"] = *id;
    if (parentId)
        j["parent_id"] = *parentId;
    if (clientTempId)
        j["client_temp_id"] = utf8(*clientTempId);
    if (baseVersion)
        j["base_version"] = *baseVersion;
    j["data"] = data.is_object() ? data : Json::object();
    if (action)
        j["action"] = utf8(*action);
    return j;
}

} // namespace kv
