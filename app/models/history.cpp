/*
 * Reads the change history, the trash and the activity feed from JSON, accepting several forms of
 * the same value. The history_json helpers turn numbers, names and flags into plain values, with
 * none, 0 or false for what they cannot use; small accessor overloads let one template serve both
 * Json pointers and JsonView. The record readers further down are built on these helpers. Pages of
 * history and the trash list may come as a bare list or as an object holding it under "data".
 */
#include "models/history.h"

#include <cmath>
#include <limits>

namespace kv {

namespace history_json {

namespace {

// A double holds 2^63 exactly, but not the largest int64, 2^63 - 1, which would round up to it.
// That is why the limit is written as the first value that no longer fits.
constexpr double kInt64Limit = 9223372036854775808.0; // 2^63

// Drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
std::optional<std::int64_t> truncated(double d)
{
    // NaN and the infinities must go before the cast, since converting a value the integer type
    // cannot hold is undefined behaviour.
    if (!std::isfinite(d))
        return std::nullopt;
    const double t = std::trunc(d);
    // The two tests differ because the range does: -2^63 fits in an int64, 2^63 does not.
    if (t >= kInt64Limit || t < -kInt64Limit)
        return std::nullopt;
    return static_cast<std::int64_t>(t);
}

// A number as get<std::uint64_t>(), get<std::int64_t>() and get<double>() give it, and a
// string's bytes, for either kind of value.
std::uint64_t unsignedOf(const Json* v) { return v->get<std::uint64_t>(); }
std::uint64_t unsignedOf(const JsonView& v) { return v.uint64(); }
std::int64_t signedOf(const Json* v) { return v->get<std::int64_t>(); }
std::int64_t signedOf(const JsonView& v) { return v.int64(); }
double doubleOf(const Json* v) { return v->get<double>(); }
double doubleOf(const JsonView& v) { return v.number(); }
// The result points into the value's own string, so it must not outlive the value. get_ref throws
// for any other kind, so callers test is_string first.
std::string_view bytesOf(const Json* v) { return v->get_ref<const std::string&>(); }
std::string_view bytesOf(const JsonView& v) { return v.string(); }

// Gives none for an absent value, for a number outside the int64 range and for text that is no
// integer. A float loses its fraction, so 3.7 gives 3.
template <typename P>
std::optional<std::int64_t> intOrNullOf(const P& v)
{
    if (json::absent(v))
        return std::nullopt;
    // Must come before the integer test: is_number_integer is true for unsigned numbers too, and a
    // large one would then be read as signed.
    if (v->is_number_unsigned()) {
        const auto u = unsignedOf(v);
        // Past the largest int64 the cast would change the number: 18446744073709551615 would turn
        // into -1.
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (v->is_number_integer())
        return signedOf(v);
    if (v->is_number_float())
        return truncated(doubleOf(v));
    // Whatever is not a number is tried through its text form, so an id sent as the string "42"
    // can still be read.
    return json::parseInteger(json::textOf(v));
}

// Folds the empty text into none, so callers have a single case for "nothing to show".
template <typename P>
std::optional<QString> strOf(const P& v)
{
    if (json::absent(v))
        return std::nullopt;
    QString t = json::textOf(v);
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

// A person may come as a bare name or as an object: "ab" and {"name": "ab"} both give "ab". An
// object without a usable name gives none, not the text of the object.
template <typename P>
std::optional<QString> personNameOf(const P& v)
{
    if (!json::absent(v) && v->is_object())
        return strOf(json::at(*v, "name"));
    return strOf(v);
}

// Set means true, a number equal to 1, or exactly the string "1" or "true". Everything else is
// false, including 2, "TRUE", lists and objects.
template <typename P>
bool flagOf(const P& v)
{
    if (json::absent(v))
        return false;
    if (v->is_boolean())
        return json::truthOf(v);
    // Comparing as a double lets 1 and 1.0 pass by the same test, whichever number kind the value
    // has.
    if (v->is_number())
        return doubleOf(v) == 1.0;
    if (v->is_string()) {
        const std::string_view s = bytesOf(v);
        return s == "1" || s == "true";
    }
    return false;
}

} // namespace

// Use intOrNull_ where "unknown" must stay apart from 0. int_ gives 0 for both.
std::optional<std::int64_t> intOrNull_(const Json* v) { return intOrNullOf(v); }
std::optional<std::int64_t> intOrNull_(const JsonView& v) { return intOrNullOf(v); }
std::int64_t int_(const Json* v) { return intOrNullOf(v).value_or(0); }
std::int64_t int_(const JsonView& v) { return intOrNullOf(v).value_or(0); }
std::optional<QString> str_(const Json* v) { return strOf(v); }
std::optional<QString> str_(const JsonView& v) { return strOf(v); }
std::optional<QString> personName_(const Json* v) { return personNameOf(v); }
std::optional<QString> personName_(const JsonView& v) { return personNameOf(v); }
bool flag_(const Json* v) { return flagOf(v); }
bool flag_(const JsonView& v) { return flagOf(v); }

} // namespace history_json

using namespace history_json;
using json::at;

namespace {

// A list of records whose non-object elements are skipped; only a value that is no
// list at all ends the read.
template <typename R, typename P>
std::vector<R> skipping(const P& list, std::string_view key)
{
    // Order is kept and dropped elements leave no trace: a list of one object, a null and a 3
    // gives one record. An absent list gives an empty result.
    std::vector<R> out;
    if (json::absent(list))
        return out;
    if (!list->is_array())
        json::fail(key, "a list");
    for (const auto& e : *list)
        if (e.is_object())
            out.push_back(R::fromJson(e));
    return out;
}

// An answer that is no object stands for its own "data".
const Json* dataOf(const Json& value) { return value.is_object() ? at(value, "data") : &value; }
// Lets [..] and {"data": [..]} reach `skipping` as the same list. A bare text or number comes back
// as itself and is refused there as no list. The Json overload returns a pointer into its
// argument, which must stay alive meanwhile.
JsonView dataOf(const JsonView& value) { return value.is_object() ? at(value, "data") : value; }

// A page number that is missing, unreadable or 0 becomes 1; any other is kept as sent.
template <typename V>
std::int64_t pageNumber(const V& paging, std::string_view key)
{
    const std::int64_t n = int_(at(paging, key));
    return n == 0 ? 1 : n;
}

} // namespace

namespace {

template <typename V>
HistoryChange readHistoryChange(const V& json)
{
    return json::readRecord("HistoryChange", [&] {
        HistoryChange c;
        // "field" is consulted only when there is no "label"; with neither, the label keeps its
        // initial value.
        if (const auto label = at(json, "label"))
            c.label = json::textOf(label);
        else if (const auto field = at(json, "field"))
            c.label = json::textOf(field);
        // The old and new values are kept as JSON, not as text. A side that is missing leaves its
        // field at its initial value.
        if (const auto old = at(json, "old"))
            c.oldValue = json::copyOf(old);
        if (const auto now = at(json, "new"))
            c.newValue = json::copyOf(now);
        return c;
    });
}

} // namespace

HistoryChange HistoryChange::fromJson(const Json& json) { return readHistoryChange(json); }
HistoryChange HistoryChange::fromJson(const JsonView& json) { return readHistoryChange(json); }

namespace {

template <typename V>
HistoryRevision readHistoryRevision(const V& json)
{
    return json::readRecord("HistoryRevision", [&] {
        HistoryRevision r;
        r.id = int_(at(json, "id"));
        // A revision sent without an action reads as "updated", and one without an origin, below,
        // as "online".
        r.action = json::textForm(json, "action", QStringLiteral("updated"));
        r.subjectType = json::textForm(json, "subject_type");
        // Subject id and version may be unknown, which is kept apart from 0; the revision's own id
        // falls back to 0.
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
        // Without the flag a revision cannot be reverted. TrashItem takes the opposite default for
        // "restorable".
        r.canRevert = flag_(at(json, "can_revert"));
        r.revertBlockedReason = str_(at(json, "revert_blocked_reason"));
        return r;
    });
}

} // namespace

HistoryRevision HistoryRevision::fromJson(const Json& json) { return readHistoryRevision(json); }
HistoryRevision HistoryRevision::fromJson(const JsonView& json) { return readHistoryRevision(json); }

namespace {

template <typename V>
HistoryPage readHistoryPage(const V& value)
{
    return json::readRecord("HistoryPage", [&] {
        HistoryPage p;
        p.data = skipping<HistoryRevision>(dataOf(value), "data");
        const auto meta = at(value, "meta");
        // The page figures are taken from "meta" when it is an object, else from beside the list.
        // When they are in neither place, pageNumber makes both 1, so the result reads as a single
        // page.
        const V& paging = meta && meta->is_object() ? *meta : value;
        p.currentPage = pageNumber(paging, "current_page");
        p.lastPage = pageNumber(paging, "last_page");
        return p;
    });
}

} // namespace

HistoryPage HistoryPage::fromJson(const Json& value) { return readHistoryPage(value); }
HistoryPage HistoryPage::fromJson(const JsonView& value) { return readHistoryPage(value); }

namespace {

template <typename V>
HistoryUser readHistoryUser(const V& json)
{
    return json::readRecord("HistoryUser", [&] {
        HistoryUser u;
        u.id = int_(at(json, "id"));
        u.name = json::textForm(json, "name");
        return u;
    });
}

} // namespace

HistoryUser HistoryUser::fromJson(const Json& json) { return readHistoryUser(json); }
HistoryUser HistoryUser::fromJson(const JsonView& json) { return readHistoryUser(json); }

namespace {

template <typename V>
TrashItem readTrashItem(const V& json)
{
    return json::readRecord("TrashItem", [&] {
        TrashItem t;
        t.type = json::textForm(json, "type");
        t.id = int_(at(json, "id"));
        t.label = json::textForm(json, "label");
        t.deletedAt = json::lenientDate(json, "deleted_at");
        t.deletedBy = personName_(at(json, "deleted_by"));
        t.purgeAt = json::lenientDate(json, "purge_at");
        const auto restorable = at(json, "restorable");
        // A missing flag means the item can be restored. One that is present goes through flag_,
        // so 0 or "no" gives false.
        t.restorable = restorable ? flag_(restorable) : true;
        t.blockedReason = str_(at(json, "blocked_reason"));
        return t;
    });
}

} // namespace

TrashItem TrashItem::fromJson(const Json& json) { return readTrashItem(json); }
TrashItem TrashItem::fromJson(const JsonView& json) { return readTrashItem(json); }

namespace {

template <typename V>
TrashList readTrashList(const V& value)
{
    return json::readRecord("TrashList", [&] {
        TrashList l;
        // Each member becomes a pair of kind and number, in the order visited. An unreadable
        // number becomes 0 but keeps its pair. A "counts" that is no object is ignored, and
        // total() then goes by the items.
        if (const auto counts = at(value, "counts"); counts && counts->is_object())
            json::forEachMember(*counts, [&](std::string_view key, const auto& count) {
                l.counts.emplace_back(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())), int_(count));
            });
        l.data = skipping<TrashItem>(dataOf(value), "data");
        return l;
    });
}

} // namespace

TrashList TrashList::fromJson(const Json& value) { return readTrashList(value); }
TrashList TrashList::fromJson(const JsonView& value) { return readTrashList(value); }

// The counts take precedence over the items present: counts of 12 and 3 give 15 even if `data`
// holds 10 items. Only with no counts at all is the number of items used.
std::int64_t TrashList::total() const
{
    if (counts.empty())
        return static_cast<std::int64_t>(data.size());
    std::int64_t sum = 0;
    // An addition can overflow only when both terms have the same sign, so the sign of `n` tells
    // which limit was passed. The return is immediate: counts after that point are not added, even
    // if they would bring the sum back into range.
    for (const auto& [kind, n] : counts) {
        // Counts come from the service unchecked: saturate rather than wrap.
        if (__builtin_add_overflow(sum, n, &sum))
            return n > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    return sum;
}

namespace {

template <typename V>
ActivityItem readActivityItem(const V& json)
{
    return json::readRecord("ActivityItem", [&] {
        // The member `at` hides the accessor of the same name inside this class's scope.
        ActivityItem a;
        a.at = json::lenientDate(json, "at");
        a.userName = personName_(json::at(json, "user"));
        a.actionLabel = json::textForm(json, "action_label");
        a.subjectLabel = str_(json::at(json, "subject_label"));
        // Uses the same fallback as HistoryRevision, so an entry without an origin reads alike in
        // both lists.
        a.origin = json::textForm(json, "origin", QStringLiteral("online"));
        a.deviceName = str_(json::at(json, "device_name"));
        return a;
    });
}

} // namespace

ActivityItem ActivityItem::fromJson(const Json& json) { return readActivityItem(json); }
ActivityItem ActivityItem::fromJson(const JsonView& json) { return readActivityItem(json); }

} // namespace kv
