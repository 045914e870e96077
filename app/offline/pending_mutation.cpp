/*
 * Converts a queued change to and from its stored JSON object, and builds the smaller object that
 * is pushed to the service. fromJson and toJson are counterparts: a key added to one must be added
 * to the other, or its value is lost on the next reload. toPushJson only writes, and nothing here
 * reads its result back.
 */
#include "offline/pending_mutation.h"

#include "models/json_tools.h"

namespace kv {

namespace {

using namespace Qt::StringLiterals;

// An absent value becomes an explicit null, so the key itself stays in the stored object.
Json idJson(const std::optional<qint64>& v) { return v ? Json(*v) : Json(nullptr); }
Json textJson(const std::optional<QString>& v) { return v ? Json(v->toStdString()) : Json(nullptr); }
std::string utf8(const QString& s) { return s.toStdString(); }

// Converted to UTC before formatting, so the text doesn't depend on the offset the time was held
// in.
QString isoUtc(const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs); }

} // namespace

// Padding makes text order match numeric order: 42 gives "000000000042", which sorts before
// "000000000100". The width is a minimum, so a thirteen-digit number is not cut and would break
// that order.
QString PendingMutation::storeKeyOf(qint64 sequence) { return u"%1"_s.arg(sequence, 12, 10, QLatin1Char('0')); }

// The store key comes from the caller because the JSON doesn't hold it. `sent` isn't restored
// either: a reloaded change starts with false.
PendingMutation PendingMutation::fromJson(const Json& json, const QString& storeKey, const Now& now)
{
    PendingMutation m;
    m.clientMutationId = json::textForm(json, "client_mutation_id", {});
    m.operationId = json::textForm(json, "operation_id", {});
    m.userScope = json::textForm(json, "user_scope", {});
    m.company = json::textForm(json, "company", {});
    std::optional<QDateTime> occurred;
    if (const Json* v = json::at(json, "occurred_at"); v && v->is_string())
        occurred = json::parseIsoDate(QString::fromStdString(v->get<std::string>()));
    m.occurredAt = occurred ? occurred->toUTC() : nowFrom(now).toUTC();
    m.resource = json::textForm(json, "resource", {});
    m.op = json::textForm(json, "op", u"update"_s);
    // The fallbacks here repeat the member initialisers in the header; change both together.
    m.priority = jsonId(json::at(json, "priority")).value_or(9);
    m.method = json::textForm(json, "method", u"POST"_s);
    m.path = json::textForm(json, "path", {});
    m.id = jsonId(json::at(json, "id"));
    m.parentId = jsonId(json::at(json, "parent_id"));
    m.tempId = jsonId(json::at(json, "temp_id"));
    m.clientTempId = json::textFormOrNone(json, "client_temp_id");
    m.baseVersion = jsonId(json::at(json, "base_version"));
    m.data = json::mapOrNull_(json::at(json, "data")).value_or(Json::object());
    m.action = json::textFormOrNone(json, "action");
    m.optimistic = json::mapOrNull_(json::at(json, "optimistic"));
    m.subject = json::textFormOrNone(json, "subject");
    m.status = json::textForm(json, "status", u"pending"_s);
    m.attempts = jsonId(json::at(json, "attempts")).value_or(0);
    m.error = json::textFormOrNone(json, "error");
    m.conflict = json::mapOrNull_(json::at(json, "conflict"));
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
    // `data` is a public member that can hold any JSON, so anything but an object is written as
    // {}.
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

// Unlike toJson, absent optionals are left out instead of written as null, and local bookkeeping
// such as status, attempts, priority and the optimistic record stays behind.
Json PendingMutation::toPushJson() const
{
    Json j = Json::object();
    j["client_mutation_id"] = utf8(clientMutationId);
    j["operation_id"] = utf8(operationId);
    j["occurred_at"] = utf8(isoUtc(occurredAt));
    j["resource"] = utf8(resource);
    j["op"] = utf8(op);
    // Tests presence, not value: an id of 0 is still sent.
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
