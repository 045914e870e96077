#include "models/history.h"

#include <cmath>
#include <limits>

namespace kv {

namespace history_json {

namespace {

constexpr double kInt64Limit = 9223372036854775808.0; // 2^63

std::optional<std::int64_t> truncated(double d)
{
    if (!std::isfinite(d))
        return std::nullopt;
    const double t = std::trunc(d);
    if (t >= kInt64Limit || t < -kInt64Limit)
        return std::nullopt;
    return static_cast<std::int64_t>(t);
}

} // namespace

std::optional<std::int64_t> intOrNull_(const Json* v)
{
    if (json::absent(v))
        return std::nullopt;
    if (v->is_number_unsigned()) {
        const auto u = v->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (v->is_number_integer())
        return v->get<std::int64_t>();
    if (v->is_number_float())
        return truncated(v->get<double>());
    return json::parseInteger(json::textOf(v));
}

std::int64_t int_(const Json* v) { return intOrNull_(v).value_or(0); }

std::optional<QString> str_(const Json* v)
{
    if (json::absent(v))
        return std::nullopt;
    QString t = json::textOf(v);
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

std::optional<QString> personName_(const Json* v)
{
    if (!json::absent(v) && v->is_object())
        return str_(json::at(*v, "name"));
    return str_(v);
}

bool flag_(const Json* v)
{
    if (json::absent(v))
        return false;
    if (v->is_boolean())
        return v->get<bool>();
    if (v->is_number())
        return v->get<double>() == 1.0;
    if (v->is_string()) {
        const auto& s = v->get_ref<const std::string&>();
        return s == "1" || s == "true";
    }
    return false;
}

} // namespace history_json

using namespace history_json;
using json::at;

namespace {

// A list of records whose non-object elements are skipped; only a value that is no
// list at all ends the read.
template <typename R>
std::vector<R> skipping(const Json* list, std::string_view key)
{
    std::vector<R> out;
    if (json::absent(list))
        return out;
    if (!list->is_array())
        json::fail(key, "a list");
    for (const Json& e : *list)
        if (e.is_object())
            out.push_back(R::fromJson(e));
    return out;
}

// An answer that is no object stands for its own "data".
const Json* dataOf(const Json& value) { return value.is_object() ? at(value, "data") : &value; }

std::int64_t pageNumber(const Json& paging, std::string_view key)
{
    const std::int64_t n = int_(at(paging, key));
    return n == 0 ? 1 : n;
}

} // namespace

HistoryChange HistoryChange::fromJson(const Json& json)
{
    return json::readRecord("HistoryChange", [&] {
        HistoryChange c;
        if (const Json* label = at(json, "label"))
            c.label = json::textOf(label);
        else if (const Json* field = at(json, "field"))
            c.label = json::textOf(field);
        if (const Json* old = at(json, "old"))
            c.oldValue = *old;
        if (const Json* now = at(json, "new"))
            c.newValue = *now;
        return c;
    });
}

HistoryRevision HistoryRevision::fromJson(const Json& json)
{
    return json::readRecord("HistoryRevision", [&] {
        HistoryRevision r;
        r.id = int_(at(json, "id"));
        r.action = json::textForm(json, "action", QStringLiteral("updated"));
        r.subjectType = json::textForm(json, "subject_type");
        r.subjectId = intOrNull_(at(json, "subject_id"));
        r.subjectLabel = str_(at(json, "subject_label"));
        r.userName = personName_(at(json, "user"));
        r.actorName = str_(at(json, "actor_name"));
        r.changes = skipping<HistoryChange>(at(json, "changes"), "changes");
        r.version = intOrNull_(at(json, "version"));
        r.operationId = str_(at(json, "operation_id"));
        r.origin = json::textForm(json, "origin", QStringLiteral("online"));
        r.deviceName = str_(at(json, "device_name"));
        r.occurredAt = json::lenientDate(json, "occurred_at");
        r.createdAt = json::lenientDate(json, "created_at");
        r.canRevert = flag_(at(json, "can_revert"));
        r.revertBlockedReason = str_(at(json, "revert_blocked_reason"));
        return r;
    });
}

HistoryPage HistoryPage::fromJson(const Json& value)
{
    return json::readRecord("HistoryPage", [&] {
        HistoryPage p;
        p.data = skipping<HistoryRevision>(dataOf(value), "data");
        const Json* meta = at(value, "meta");
        const Json& paging = meta && meta->is_object() ? *meta : value;
        p.currentPage = pageNumber(paging, "current_page");
        p.lastPage = pageNumber(paging, "last_page");
        return p;
    });
}

HistoryUser HistoryUser::fromJson(const Json& json)
{
    return json::readRecord("HistoryUser", [&] {
        HistoryUser u;
        u.id = int_(at(json, "id"));
        u.name = json::textForm(json, "name");
        return u;
    });
}

TrashItem TrashItem::fromJson(const Json& json)
{
    return json::readRecord("TrashItem", [&] {
        TrashItem t;
        t.type = json::textForm(json, "type");
        t.id = int_(at(json, "id"));
        t.label = json::textForm(json, "label");
        t.deletedAt = json::lenientDate(json, "deleted_at");
        t.deletedBy = personName_(at(json, "deleted_by"));
        t.purgeAt = json::lenientDate(json, "purge_at");
        const Json* restorable = at(json, "restorable");
        t.restorable = restorable ? flag_(restorable) : true;
        t.blockedReason = str_(at(json, "blocked_reason"));
        return t;
    });
}

TrashList TrashList::fromJson(const Json& value)
{
    return json::readRecord("TrashList", [&] {
        TrashList l;
        if (const Json* counts = at(value, "counts"); counts && counts->is_object())
            for (auto it = counts->begin(); it != counts->end(); ++it)
                l.counts.emplace_back(json::fromUtf8(it.key()), int_(&it.value()));
        l.data = skipping<TrashItem>(dataOf(value), "data");
        return l;
    });
}

std::int64_t TrashList::total() const
{
    if (counts.empty())
        return static_cast<std::int64_t>(data.size());
    std::int64_t sum = 0;
    for (const auto& [kind, n] : counts) {
        // Counts come from the service unchecked: saturate rather than wrap.
        if (__builtin_add_overflow(sum, n, &sum))
            return n > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    return sum;
}

ActivityItem ActivityItem::fromJson(const Json& json)
{
    return json::readRecord("ActivityItem", [&] {
        // The member `at` hides the accessor of the same name inside this class's scope.
        ActivityItem a;
        a.at = json::lenientDate(json, "at");
        a.userName = personName_(json::at(json, "user"));
        a.actionLabel = json::textForm(json, "action_label");
        a.subjectLabel = str_(json::at(json, "subject_label"));
        a.origin = json::textForm(json, "origin", QStringLiteral("online"));
        a.deviceName = str_(json::at(json, "device_name"));
        return a;
    });
}

} // namespace kv
