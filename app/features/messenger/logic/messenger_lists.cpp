/*
 * Reads conversation, inbox and people lists out of loose JSON for display, filtering and unread
 * counts. PaneConversations owns the pane's rows, and its other methods work on what take stored
 * last. Several functions return pointers into the rows they were given instead of copies, so a
 * result is valid only while those rows stay unchanged. The searches share one scheme: trim and
 * lower the query, then look for it as one piece in a joined text.
 */
#include "features/messenger/logic/messenger_lists.h"

#include "features/messenger/logic/messenger_records.h"
#include "l10n/strings.h"

using namespace Qt::StringLiterals;

namespace kv::messenger {

// 99 shows as "99", 100 as "99+".
QString badgeText(std::int64_t count) { return count >= 100 ? u"99+"_s : QString::number(count); }

std::int64_t unreadOf(const Json& row) { return tolerantId(json::at(row, "unread")).value_or(0); }

InboxBadge inboxBadgeOf(const Json& answer)
{
    const Json* enabled = json::at(answer, "enabled");
    const Json* items = json::at(answer, "items");
    // The count does not decide whether the badge is shown: with 0 unread it still is, provided
    // the service enabled it and there is at least one item.
    return {.unreadTotal = tolerantId(json::at(answer, "unread_total")).value_or(0),
            .shown = enabled && enabled->is_boolean() && enabled->get<bool>() && items && items->is_array()
                     && !items->empty()};
}

QString lastMessagePreview(const Json& row)
{
    const Json* last = json::at(row, "last_message");
    if (!last || !last->is_object())
        return {};
    const QString body = text(*last, "text");
    // Files without text give the general files label, with no sender in front; files with text
    // are previewed by their text.
    if (flag(*last, "has_files") && body.isEmpty())
        return Strings::of(u"messenger.files"_s);
    QString sender = flag(*last, "is_mine") ? Strings::of(u"messenger.you"_s) : text(*last, "sender_name");
    if (sender.isEmpty())
        return body;
    return Strings::of(u"common.labelled"_s, {{u"label"_s, sender}, {u"value"_s, body}});
}

// Replaces all rows, so pointers obtained earlier from group, privates or filtered must not be
// used after it.
void PaneConversations::take(const Json& answer)
{
    m_conversations = objects(answer, "conversations");
    m_privateEnabled = flag(answer, "private_enabled");
}

// The first row of kind "group" wins; null when there is none, which callers have to test.
const Json* PaneConversations::group() const
{
    for (const Json& c : m_conversations)
        if (text(c, "kind") == u"group"_s)
            return &c;
    return nullptr;
}

std::vector<const Json*> PaneConversations::privates() const
{
    std::vector<const Json*> out;
    for (const Json& c : m_conversations)
        if (text(c, "kind") == u"private"_s)
            out.push_back(&c);
    return out;
}

std::int64_t PaneConversations::privateUnread() const
{
    std::int64_t sum = 0;
    for (const Json* c : privates())
        sum += unreadOf(*c);
    return sum;
}

// An empty query keeps every private conversation. Otherwise member names and the last message are
// joined by spaces, so a query can run across two neighbouring names: "anna ben" finds a
// conversation with Anna followed by Ben.
std::vector<const Json*> PaneConversations::filtered(const QString& query) const
{
    const QString needle = query.trimmed().toLower();
    std::vector<const Json*> out;
    for (const Json* c : privates()) {
        if (needle.isEmpty()) {
            out.push_back(c);
            continue;
        }
        QStringList members;
        for (const Json& m : objects(*c, "members"))
            members << text(m, "name");
        const Json* last = json::at(*c, "last_message");
        const QString lastText = last && last->is_object() ? text(*last, "text") : QString();
        if ((members.join(u' ') + u' ' + lastText).toLower().contains(needle))
            out.push_back(c);
    }
    return out;
}

std::int64_t PaneConversations::othersUnread(std::optional<std::int64_t> selected) const
{
    // No selection stands for the group being on screen, so its own count is left out.
    if (!selected)
        return privateUnread();
    const Json* g = group();
    std::int64_t shown = 0;
    for (const Json* c : privates())
        if (tolerantId(json::at(*c, "id")) == selected)
            shown = unreadOf(*c);
    // With 2 unread in the group and 3 and 4 in two private conversations, selecting the one with
    // 3 gives 2 + 7 - 3 = 6. An id that matches no private row subtracts nothing and gives 9.
    return (g ? unreadOf(*g) : 0) + privateUnread() - shown;
}

QString PaneConversations::selectedTitle(std::optional<std::int64_t> selected) const
{
    if (!selected)
        return {};
    for (const Json* c : privates())
        if (tolerantId(json::at(*c, "id")) == selected)
            return text(*c, "title");
    return {};
}

QStringList PaneConversations::memberRoles(const Json& conversation)
{
    QStringList labels;
    for (const Json& m : objects(conversation, "members")) {
        QString role = text(m, "role");
        if (role.isEmpty())
            role = u"employee"_s;
        const QString label = Strings::of(u"msgp.role_"_s + role);
        // Compared by label, not by role word, so two roles with the same wording appear once, in
        // the order first met.
        if (!labels.contains(label))
            labels << label;
    }
    return labels;
}

// Name and code are searched together, and the order of the items is kept. The pointers lead into
// `items`, which the caller has to keep alive.
std::vector<const Json*> inboxVisible(const std::vector<Json>& items, const QString& query)
{
    const QString needle = query.trimmed().toLower();
    std::vector<const Json*> out;
    for (const Json& row : items)
        if (needle.isEmpty() || (text(row, "name") + u' ' + text(row, "code")).toLower().contains(needle))
            out.push_back(&row);
    return out;
}

namespace {

// Has only the company and the name; readers of other fields must cope with their absence.
Json madeRow(const QString& company, const QString& name)
{
    Json row = Json::object();
    row["company"] = json::toUtf8(company);
    row["name"] = json::toUtf8(name);
    return row;
}

} // namespace

// Returns a copy, so the chosen row outlives a reload of the items. The list is searched first,
// because its row holds more than a made one.
std::optional<Json> inboxChosen(const std::vector<Json>& items, const std::optional<QString>& selected,
                                const std::optional<QString>& initialCompany, const QString& initialName)
{
    if (!selected)
        return std::nullopt;
    for (const Json& row : items)
        if (text(row, "company") == *selected)
            return row;
    // The company the inbox was opened for may not be in the list, and still gets a row. Another
    // selection that is not in the list gives nothing.
    if (selected == initialCompany)
        return madeRow(*selected, initialName);
    return std::nullopt;
}

std::optional<Json> InboxInitial::takeAfterLoad(const std::vector<Json>& items)
{
    if (m_opened || !m_company)
        return std::nullopt;
    // Set before the search, so the initial company is handed out once, and later loads do not
    // pull the user back to it.
    m_opened = true;
    for (const Json& row : items)
        if (text(row, "company") == *m_company)
            return row;
    return madeRow(*m_company, m_name);
}

bool personMatches(const Json& person, const QString& query)
{
    const QString needle = query.trimmed().toLower();
    // The whole query must occur in one stretch of "name email job title"; its words are not
    // looked for separately.
    return needle.isEmpty()
           || (text(person, "name") + u' ' + text(person, "email") + u' ' + text(person, "job_title"))
                  .toLower()
                  .contains(needle);
}

std::vector<const Json*> peopleVisible(const std::vector<Json>& people, const QString& query)
{
    std::vector<const Json*> out;
    for (const Json& p : people)
        if (personMatches(p, query))
            out.push_back(&p);
    return out;
}

QStringList personRoles(const Json& person)
{
    const Json* kinds = json::at(person, "kinds");
    // A missing or malformed list counts as an employee, whereas an empty array gives no labels at
    // all. Entries that are not strings are skipped.
    if (!kinds || !kinds->is_array())
        return {Strings::of(u"msgp.role_employee"_s)};
    QStringList labels;
    for (const Json& word : *kinds)
        if (word.is_string())
            labels << Strings::of(u"msgp.role_"_s + json::fromUtf8(word.get<std::string>()));
    return labels;
}

// Setting the same state twice changes nothing, so an id is held at most once. The ids stay in the
// order they were chosen.
void PeopleChoice::set(std::int64_t id, bool chosen)
{
    const auto at = std::find(m_chosen.begin(), m_chosen.end(), id);
    if (chosen && at == m_chosen.end())
        m_chosen.push_back(id);
    else if (!chosen && at != m_chosen.end())
        m_chosen.erase(at);
}

bool PeopleChoice::isChosen(std::int64_t id) const
{
    return std::find(m_chosen.begin(), m_chosen.end(), id) != m_chosen.end();
}

QString PeopleChoice::openLabel() const
{
    // Zero or one person gives the plain label; from two on the label carries the count.
    if (m_chosen.size() < 2)
        return Strings::of(u"msgp.open"_s);
    return Strings::plural(u"msgp.open_n"_s, qint64(m_chosen.size()), {{u"n"_s, QString::number(m_chosen.size())}});
}

} // namespace kv::messenger
