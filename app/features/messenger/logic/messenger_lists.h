#pragma once
// What the dossier pane and the firm inbox derive from their answers: the group and private
// conversations, the previews of last messages, the searches, the unread badges and the
// widths at which each switches to one column.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

#include "models/json_read.h"

namespace kv::messenger {

constexpr int kPaneWideFrom = 760;  // below: the compact bar over the conversation
constexpr int kInboxWideFrom = 720; // below: the list alone, a dossier on a page of its own
constexpr int kPaneListWidth = 280;
constexpr int kInboxListWidth = 340;

inline bool paneIsWide(int width) { return width >= kPaneWideFrom; }
inline bool inboxIsWide(int width) { return width >= kInboxWideFrom; }

// The count of an unread badge; "99+" from 100.
QString badgeText(std::int64_t count);
std::int64_t unreadOf(const Json& row);

// What the title bars' inbox button makes of the inbox's answer: the total of unread messages
// (0 when missing) and whether it shows at all (the messenger on and at least one dossier).
struct InboxBadge {
    std::int64_t unreadTotal = 0;
    bool shown = false;
};
InboxBadge inboxBadgeOf(const Json& answer);

// "Vous : text", "Name : text", the text, "Fichier(s) joint(s)" or empty without last message.
QString lastMessagePreview(const Json& row);

class PaneConversations {
public:
    void take(const Json& answer);
    const std::vector<Json>& all() const { return m_conversations; }
    bool privateEnabled() const { return m_privateEnabled; }
    const Json* group() const;
    std::vector<const Json*> privates() const;
    std::int64_t privateUnread() const;
    std::vector<const Json*> filtered(const QString& query) const;
    // The badge of the compact bar: the unread of the conversations not shown.
    std::int64_t othersUnread(std::optional<std::int64_t> selected) const;
    // The compact bar's title: the selected private conversation's, else empty (the group's).
    QString selectedTitle(std::optional<std::int64_t> selected) const;
    // The role labels of a private conversation's members, each once.
    static QStringList memberRoles(const Json& conversation);

private:
    std::vector<Json> m_conversations;
    bool m_privateEnabled = false;
};

// The inbox rows shown for a search of name and code.
std::vector<const Json*> inboxVisible(const std::vector<Json>& items, const QString& query);
// The inbox shows its rows a page at a time: a firm with thousands of dossiers gets the first
// page at once, and the next page when it asks.
constexpr int kInboxPage = 100;
// The row of `company`, or the one made for the dossier the inbox was opened on.
std::optional<Json> inboxChosen(const std::vector<Json>& items, const std::optional<QString>& selected,
                                const std::optional<QString>& initialCompany, const QString& initialName);

// The dossier the inbox was opened on opens once, after the first load, failed or not.
class InboxInitial {
public:
    InboxInitial(std::optional<QString> company, QString name) : m_company(std::move(company)), m_name(std::move(name))
    {}
    std::optional<Json> takeAfterLoad(const std::vector<Json>& items);

private:
    std::optional<QString> m_company;
    QString m_name;
    bool m_opened = false;
};

// The people picker's search over name, e-mail and job title.
bool personMatches(const Json& person, const QString& query);
std::vector<const Json*> peopleVisible(const std::vector<Json>& people, const QString& query);
// The labels of a person's roles ("kinds", missing: an employee), in their order.
QStringList personRoles(const Json& person);

// Who the people picker has ticked, in the order of ticking. A person filtered out by the
// search stays ticked.
class PeopleChoice {
public:
    static constexpr std::size_t kSearchFrom = 7; // fewer people are read at a glance
    static bool showsSearch(std::size_t people) { return people >= kSearchFrom; }

    void set(std::int64_t id, bool chosen);
    bool isChosen(std::int64_t id) const;
    const std::vector<std::int64_t>& chosen() const { return m_chosen; }
    bool canOpen() const { return !m_chosen.empty(); }
    // "msgp.open" below two people, "msgp.open_n" with their number from two on.
    QString openLabel() const;

private:
    std::vector<std::int64_t> m_chosen;
};

} // namespace kv::messenger
