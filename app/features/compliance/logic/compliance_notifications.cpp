/*
 * Words the notifications and the bell's badge, and keeps the loaded list together with its unread
 * count. The count comes from the answer and is then adjusted step by step by toggleRead, markRead
 * and remove, never recounted from the items. Callers address items by index, as given by shown,
 * and those indices hold until the next load or remove.
 */
#include "features/compliance/logic/compliance_notifications.h"

#include <algorithm>

#include "features/compliance/logic/compliance_card.h"
#include "l10n/strings.h"
#include "models/json_read.h"

namespace kv {

using namespace Qt::StringLiterals;

namespace {

// An explicit JSON null counts as absent here, so callers need a single check.
const Json* memberOf(const Json& parent, std::string_view key)
{
    if (!parent.is_object())
        return nullptr;
    const auto found = parent.find(key);
    return found == parent.end() || found->is_null() ? nullptr : &*found;
}

// A negative or missing count becomes 0.
int countOf(const Json& answer, std::string_view key)
{
    const Json* v = memberOf(answer, key);
    return v ? int(std::max<std::int64_t>(0, json::int_(v))) : 0;
}

} // namespace

// The result is the group name that cpStatusLabel takes, so it must match the names used for the
// card's rows. An unlisted type gives an empty text.
QString notificationBlock(const QString& type)
{
    if (type == u"bce_changed")
        return u"bce"_s;
    if (type == u"vat_changed")
        return u"vat"_s;
    if (type == u"retainment_changed")
        return u"ret"_s;
    if (type == u"peppol_changed")
        return u"pp"_s;
    return {};
}

QString notificationLabel(const Json& notification, const QString& zone)
{
    const QString type = cpWord(memberOf(notification, "type"));
    const Json& details = cpMap(notification, "data");
    // Types that report no change share the alert texts of the card.
    if (!type.endsWith(u"_changed"))
        return Strings::of(u"cp.alert."_s + type);
    const QString block = notificationBlock(type);
    const QString to = cpWord(memberOf(details, "to"));
    const QString toLabel = cpStatusLabel(block, to);
    const Json* fromValue = memberOf(details, "from");
    const QString from = cpWord(fromValue);
    // Without a meaningful earlier status there is no change to tell: from "unknown" to "active"
    // is worded as a first result, while "active" to "ceased" names both.
    QString label = !fromValue || from == u"unknown" || from == u"unchecked"
                        ? Strings::of(u"cp.n.first"_s, {{u"to"_s, toLabel}})
                        : Strings::of(u"cp.n."_s + type, {{u"from"_s, cpStatusLabel(block, from)}, {u"to"_s, toLabel}});
    if (const Json* since = memberOf(details, "since"); since && to == u"ceased")
        label += u" ("_s + cpDate(since, zone) + u')';
    return label;
}

// An id that is missing or not a number gives no value, so a caller cannot mistake it for id 0.
std::optional<std::int64_t> notificationId(const Json& notification)
{
    const Json* id = memberOf(notification, "id");
    if (!id || !id->is_number())
        return std::nullopt;
    return json::num_(id).toInt();
}

// Anything but a boolean true, a missing flag included, counts as unread.
bool notificationRead(const Json& notification)
{
    const Json* read = memberOf(notification, "read");
    return read && read->is_boolean() && read->get<bool>();
}

int bellTotal(int unread, int pendingLinkRequests, bool countsLinkRequests)
{
    // Each part is clamped on its own, so -1 unread and 3 requests give 3, not 2.
    return std::max(0, unread) + (countsLinkRequests ? std::max(0, pendingLinkRequests) : 0);
}

QString bellBadgeText(int total)
{
    if (total <= 0)
        return {};
    // 99 is still written out; 100 becomes "99+".
    return total <= 99 ? QString::number(total) : u"99+"_s;
}

// After this the list counts as loaded, even when the answer held no items.
void NotificationList::load(const Json& answer)
{
    m_items = cpObjects(answer, "data");
    m_unread = countOf(answer, "unread");
}

const std::vector<Json>& NotificationList::items() const
{
    static const std::vector<Json> none;
    return m_items ? *m_items : none;
}

std::vector<int> NotificationList::shown(bool unreadOnly) const
{
    std::vector<int> out;
    const auto& list = items();
    for (int i = 0; i < int(list.size()); ++i)
        if (!unreadOnly || !notificationRead(list[std::size_t(i)]))
            out.push_back(i);
    return out;
}

bool NotificationList::anyRead() const
{
    const auto& list = items();
    return std::any_of(list.begin(), list.end(), [](const Json& n) { return notificationRead(n); });
}

// Returns the state before the change, and false as well for an index out of range, where nothing
// changes. With 4 unread, toggling an unread item leaves 3 and returns false.
bool NotificationList::toggleRead(int index)
{
    if (!m_items || index < 0 || index >= int(m_items->size()))
        return false;
    Json& item = (*m_items)[std::size_t(index)];
    const bool wasRead = notificationRead(item);
    item["read"] = !wasRead;
    m_unread = std::max(0, m_unread + (wasRead ? 1 : -1));
    return wasRead;
}

void NotificationList::markRead(int index)
{
    // The read test makes a repeated call harmless; without it the second would turn the item
    // unread again.
    if (m_items && index >= 0 && index < int(m_items->size()) && !notificationRead((*m_items)[std::size_t(index)]))
        toggleRead(index);
}

void NotificationList::remove(int index)
{
    if (!m_items || index < 0 || index >= int(m_items->size()))
        return;
    // Must look at the item before it is erased. Afterwards every later item moves down by one
    // index.
    if (!notificationRead((*m_items)[std::size_t(index)]))
        m_unread = std::max(0, m_unread - 1);
    m_items->erase(m_items->begin() + index);
}

} // namespace kv
