#pragma once
// The loaded part of one conversation and how the service's answers change it. The view keeps
// one bubble per message id and asks this model what an answer changed, so that a poll adds
// bubbles at the end, an older page adds them at the top and a deletion touches only its own
// bubble: nothing is ever laid out again from scratch.
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "models/json_read.h"

namespace kv::messenger {

class MessengerThread {
public:
    // What one answer changed.
    struct Change {
        std::vector<std::int64_t> appended; // new messages at the end, in order
        std::vector<std::int64_t> touched;  // messages changed in place (deleted)
        int prepended = 0;                  // older messages put in front
        bool typingChanged = false;
        bool readsChanged = false;
        // A poll brought more new messages than one page holds: nothing of them was taken, the
        // conversation is to be loaded again from its newest page.
        bool reload = false;
        // Whether anything the user sees changed at all (a poll that brings nothing causes no work).
        bool any() const
        {
            return !appended.empty() || !touched.empty() || prepended > 0 || typingChanged || readsChanged || reload;
        }
    };

    // An id more than this beyond the poll cursor is out of line (see pollCursor()).
    static constexpr std::int64_t kIdJump = 1'000'000;
    // The most messages one answer adds: a longer page keeps its newest, next to those loaded
    // (the older ones come with the next page, asked by how many are loaded).
    static constexpr std::size_t kPageLimit = 200;

    void setPageLimit(std::size_t limit) { m_pageLimit = std::max<std::size_t>(limit, 1); }

    // The newest page replaces whatever was loaded.
    void loadFirstPage(const Json& answer);
    // Messages after pollCursor(), deletions, read marks and typing names.
    Change applyPoll(const Json& answer);
    // A page of older messages: those not yet loaded go in front, in the page's order.
    Change applyOlderPage(const Json& answer);
    // The stored message of a send, unless a poll brought it first. It leaves the poll cursor
    // where it was: others may have written in the meantime, under lower ids.
    Change appendSent(const Json& message);
    // The message reads as deleted: no text, no files.
    bool markDeleted(std::int64_t id);
    // One file less; a message left with neither file nor text reads as deleted.
    bool removeAttachment(std::int64_t messageId, std::int64_t attachmentId);
    // Every file of the message with this id gets a copy of `filing`.
    bool setFiling(std::int64_t messageId, std::int64_t attachmentId, const Json& filing);
    void clear();

    // The largest id loaded, 0 when there is none.
    std::int64_t lastId() const;
    // The id the next poll asks for messages after: the last one the first page and the polls
    // brought, in the service's order, 0 when there is none. What this client sent does not
    // move it, nor does an id out of line (far beyond the cursor, as a stray record's may be)
    // until a message following it confirms the line: the next polls bring that message again
    // (it is shown once) and every message after the cursor, never skipping one.
    std::int64_t pollCursor() const { return m_cursor.value_or(0); }
    bool contains(std::int64_t id) const { return m_index.contains(id); }
    const Json* find(std::int64_t id) const;
    const std::vector<Json>& messages() const { return m_messages; }
    // The records stay as received; the conversation, the marks and the rights of the last load.
    const Json& conversation() const { return m_conversation; }
    const Json& reads() const { return m_reads; }
    const QStringList& typing() const { return m_typing; }
    bool hasMore() const { return m_hasMore; }
    bool canWrite() const { return m_canWrite; }

private:
    void reindex();
    Json* findMutable(std::int64_t id);
    // Moves the cursor over one received id, in the order the service gave it.
    void follow(std::int64_t id);

    std::vector<Json> m_messages;
    std::unordered_map<std::int64_t, std::size_t> m_index;
    Json m_conversation = Json::object();
    Json m_reads = Json::object();
    QStringList m_typing;
    bool m_hasMore = false;
    bool m_canWrite = false;
    std::size_t m_pageLimit = kPageLimit;
    std::optional<std::int64_t> m_cursor;
    // The latest id out of line, waiting for a successor that confirms it.
    std::optional<std::int64_t> m_outOfLine;
};

} // namespace kv::messenger
