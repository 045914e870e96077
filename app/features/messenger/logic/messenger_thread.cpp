/*
 * Keeps one conversation's messages in a list, with a map from message id to list position beside
 * it. loadFirstPage replaces everything; polls and sends append, and older pages go in front, each
 * skipping ids already in the map. The poll cursor is separate state: only the first page and the
 * polls move it, through follow. Every change of the list must keep the map in step, since
 * lookups, deletions and file changes all go through it.
 */
#include "features/messenger/logic/messenger_thread.h"

#include <algorithm>
#include <unordered_set>

#include "features/messenger/logic/messenger_records.h"

namespace kv::messenger {

namespace {

Json objectOrEmpty(const Json& answer, std::string_view key)
{
    const Json* v = json::at(answer, key);
    return v && v->is_object() ? *v : Json::object();
}

bool hasMoreIn(const Json& answer)
{
    const Json* pagination = json::at(answer, "pagination");
    return pagination && flag(*pagination, "has_more");
}

} // namespace

void MessengerThread::reindex()
{
    // Positions are rebuilt from scratch, which is needed whenever messages move. Messages without
    // a usable id stay in the list but cannot be found by id, and of two with the same id the
    // first is indexed.
    m_index.clear();
    for (std::size_t i = 0; i < m_messages.size(); ++i)
        if (const auto id = tolerantId(json::at(m_messages[i], "id")))
            m_index.emplace(*id, i);
}

Json* MessengerThread::findMutable(std::int64_t id)
{
    const auto it = m_index.find(id);
    return it == m_index.end() ? nullptr : &m_messages[it->second];
}

const Json* MessengerThread::find(std::int64_t id) const
{
    const auto it = m_index.find(id);
    // The pointer leads into m_messages, so it holds only until the list next grows or is
    // replaced.
    return it == m_index.end() ? nullptr : &m_messages[it->second];
}

void MessengerThread::clear()
{
    m_messages.clear();
    m_index.clear();
    m_conversation = Json::object();
    m_reads = Json::object();
    m_typing.clear();
    m_hasMore = false;
    m_canWrite = false;
    m_cursor.reset();
    m_outOfLine.reset();
}

// How far `id` lies beyond `from` (id > from), exact over the whole range of ids: the
// difference of two of them does not always fit one.
static std::uint64_t beyond(std::int64_t id, std::int64_t from)
{
    // Unsigned subtraction wraps instead of overflowing: from -5 to 3 it still gives 8.
    return static_cast<std::uint64_t>(id) - static_cast<std::uint64_t>(from);
}

void MessengerThread::follow(std::int64_t id)
{
    // The service gives a conversation's messages oldest first; the last one it gave is where
    // the next poll starts. A later message with a lower id than the cursor (a first page in
    // the order of writing) puts it back: polling from too low only repeats messages.
    if (m_outOfLine && id > *m_outOfLine && beyond(id, *m_outOfLine) <= std::uint64_t(kIdJump)) {
        // A second id close above the stray one confirms the new line. With the cursor at 500,
        // 5000000 is held back; if 5000001 follows, the cursor jumps to it.
        m_cursor = id;
        m_outOfLine.reset();
    } else if (!m_cursor || id <= *m_cursor || beyond(id, *m_cursor) <= std::uint64_t(kIdJump)) {
        m_cursor = id;
    } else {
        // The cursor stays where it was, so the next poll still asks for what follows it. Only the
        // latest such id is remembered.
        m_outOfLine = id;
    }
}

void MessengerThread::loadFirstPage(const Json& answer)
{
    m_conversation = objectOrEmpty(answer, "conversation");
    m_messages = objects(answer, "messages");
    m_hasMore = hasMoreIn(answer);
    if (m_messages.size() > m_pageLimit) {
        // The oldest are dropped from the front: of 250 messages with a limit of 200, the first 50
        // go. They can still be fetched, hence m_hasMore is set whatever the answer said.
        m_messages.erase(m_messages.begin(), m_messages.end() - static_cast<std::ptrdiff_t>(m_pageLimit));
        m_hasMore = true;
    }
    m_reads = objectOrEmpty(answer, "reads");
    m_canWrite = flag(answer, "can_write");
    m_typing = names(json::at(answer, "typing_users"));
    reindex();
    // The old cursor must go before the ids are followed, or the new page would be measured
    // against the previous load.
    m_cursor.reset();
    m_outOfLine.reset();
    for (const Json& m : m_messages)
        if (const auto id = tolerantId(json::at(m, "id")))
            follow(*id);
}

std::int64_t MessengerThread::lastId() const
{
    // The map has no order, so every id is looked at; starting from 0 gives 0 for an empty thread.
    std::int64_t last = 0;
    for (const auto& [id, at] : m_index)
        last = std::max(last, id);
    return last;
}

MessengerThread::Change MessengerThread::applyPoll(const Json& answer)
{
    Change change;
    std::vector<Json> received = objects(answer, "messages");
    const auto fresh = std::count_if(received.begin(), received.end(), [&](const Json& m) {
        const auto id = tolerantId(json::at(m, "id"));
        return id && !m_index.contains(*id);
    });
    // This is decided before anything is modified, so on a reload the list, the cursor, the typing
    // names and the read marks are all as before.
    if (static_cast<std::size_t>(fresh) > m_pageLimit) {
        change.reload = true;
        return change;
    }
    // Measured against the list as it stands now: polls overlap and a send may have come first.
    for (Json& m : received) {
        const auto id = tolerantId(json::at(m, "id"));
        if (!id)
            continue;
        // A message this client sent still moves the cursor once a poll brings it.
        follow(*id);
        if (m_index.contains(*id))
            continue;
        // The position is taken before the push, when the size is the index the message will get.
        // Adding it at once also catches a repeat within the same answer.
        m_index.emplace(*id, m_messages.size());
        m_messages.push_back(std::move(m));
        change.appended.push_back(*id);
    }
    if (const Json* deleted = json::at(answer, "deleted_ids"); deleted && deleted->is_array()) {
        for (const Json& raw : *deleted) {
            const auto id = tolerantId(&raw);
            // An id that is not loaded or is already deleted is not reported, so repeated
            // deletions cause no work.
            if (id && markDeleted(*id))
                change.touched.push_back(*id);
        }
    }
    const QStringList typingNow = names(json::at(answer, "typing_users"));
    change.typingChanged = typingNow.join(QString()) != m_typing.join(QString());
    m_typing = typingNow;
    const Json readsNow = objectOrEmpty(answer, "reads");
    change.readsChanged = readsNow != m_reads;
    m_reads = readsNow;
    return change;
}

MessengerThread::Change MessengerThread::applyOlderPage(const Json& answer)
{
    Change change;
    std::vector<Json> older;
    std::unordered_set<std::int64_t> inPage;
    for (Json& m : objects(answer, "messages")) {
        const auto id = tolerantId(json::at(m, "id"));
        // Messages that arrived meanwhile shift the offsets: a page may repeat loaded ones.
        if (id && m_index.contains(*id))
            continue;
        // An id repeated within the page itself is taken once.
        if (id && !inPage.insert(*id).second)
            continue;
        older.push_back(std::move(m));
    }
    m_hasMore = hasMoreIn(answer);
    if (older.size() > m_pageLimit) {
        older.erase(older.begin(), older.end() - static_cast<std::ptrdiff_t>(m_pageLimit));
        m_hasMore = true;
    }
    change.prepended = static_cast<int>(older.size());
    m_messages.insert(m_messages.begin(), std::make_move_iterator(older.begin()), std::make_move_iterator(older.end()));
    // Every loaded message has moved back by the number put in front, so the old positions are all
    // wrong.
    reindex();
    return change;
}

MessengerThread::Change MessengerThread::appendSent(const Json& message)
{
    Change change;
    const auto id = tolerantId(json::at(message, "id"));
    // The cursor is not followed here: with it at 10, a sent 12 would make the next poll miss
    // another person's 11.
    if (!message.is_object() || (id && m_index.contains(*id)))
        return change;
    if (id) {
        m_index.emplace(*id, m_messages.size());
        change.appended.push_back(*id);
    }
    m_messages.push_back(message);
    return change;
}

bool MessengerThread::markDeleted(std::int64_t id)
{
    Json* m = findMutable(id);
    if (!m || flag(*m, "is_deleted"))
        return false;
    (*m)["is_deleted"] = true;
    (*m)["message"] = "";
    (*m)["attachments"] = Json::array();
    return true;
}

bool MessengerThread::removeAttachment(std::int64_t messageId, std::int64_t attachmentId)
{
    Json* m = findMutable(messageId);
    if (!m)
        return false;
    const std::vector<Json> files = objects(*m, "attachments");
    Json kept = Json::array();
    // A file without a usable id compares unequal to any number and is kept.
    for (const Json& a : files)
        if (tolerantId(json::at(a, "id")) != attachmentId)
            kept.push_back(a);
    // A file it no longer holds (the message was deleted meanwhile) changes nothing.
    if (kept.size() == files.size())
        return false;
    // Noted before the move, which leaves `kept` without a dependable content.
    const bool empty = kept.empty();
    (*m)["attachments"] = std::move(kept);
    if (empty && text(*m, "message").trimmed().isEmpty())
        (*m)["is_deleted"] = true;
    return true;
}

bool MessengerThread::setFiling(std::int64_t messageId, std::int64_t attachmentId, const Json& filing)
{
    Json* m = findMutable(messageId);
    // The const lookup is reused for writing; the message itself comes from findMutable and is not
    // const.
    Json* files = m ? const_cast<Json*>(json::at(*m, "attachments")) : nullptr;
    if (!files || !files->is_array())
        return false;
    bool changed = false;
    for (Json& a : *files)
        if (a.is_object() && tolerantId(json::at(a, "id")) == attachmentId) {
            a["filing"] = filing;
            changed = true;
        }
    return changed;
}

} // namespace kv::messenger
