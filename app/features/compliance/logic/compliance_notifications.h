#pragma once
// The bell's count and the notifications panel without their widgets: the text of a
// notification, the badge, and the list as the panel keeps it between the service's answers
// (read and delete change it at once; the service is told after).
#include <QString>

#include <optional>
#include <vector>

#include "models/compliance_words.h"

namespace kv {

// The status block a "<kind>_changed" type speaks of ("bce", "vat", "ret", "pp"), else empty.
QString notificationBlock(const QString& type);
// What a notification says: the alert's text, or the status change with the cessation's day.
QString notificationLabel(const Json& notification, const QString& zone);
// The notification's id as a number, none when it has none.
std::optional<std::int64_t> notificationId(const Json& notification);
bool notificationRead(const Json& notification);

// Unread notifications plus, where the bell's host shows them, pending link requests.
int bellTotal(int unread, int pendingLinkRequests, bool countsLinkRequests);
// Empty for 0, the number up to 99, then "99+".
QString bellBadgeText(int total);

class NotificationList {
public:
    // A list answer: its object entries in order and its unread count.
    void load(const Json& answer);
    bool loaded() const { return m_items.has_value(); }
    const std::vector<Json>& items() const;
    int unread() const { return m_unread; }

    // The entries the panel shows: all, or only the unread ones.
    std::vector<int> shown(bool unreadOnly) const;
    bool anyRead() const;

    // Flips the read flag of entry `index` and the count with it; answers whether it was read.
    bool toggleRead(int index);
    void markRead(int index);
    // Removes entry `index`; an unread one lowers the count, never below 0.
    void remove(int index);

private:
    std::optional<std::vector<Json>> m_items;
    int m_unread = 0;
};

} // namespace kv
