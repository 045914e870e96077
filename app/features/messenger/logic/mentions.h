#pragma once
// Mentions: "@" and a person's display name, standing at the start of the text or after a
// boundary and followed by the end or a boundary. The menu offers the people matching what is
// typed after an "@"; a sent message carries the ids of the people it mentions; a shown one
// highlights the names.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

#include "models/json_read.h"

namespace kv::messenger {

struct MentionCandidate {
    std::int64_t id = 0;
    QString name;
    std::optional<QString> avatar;
    std::optional<QString> initials;
    std::optional<QString> side;

    // The conversation's participants, one per id (a later entry's data at the first one's place).
    static std::vector<MentionCandidate> fromParticipants(const Json* list);
};

struct MentionQuery {
    int start = 0; // position of the "@"
    QString query;
    bool operator==(const MentionQuery&) const = default;
};

struct MentionSpan {
    QString text;
    bool mention = false;
    bool operator==(const MentionSpan&) const = default;
};

bool isMentionBoundary(QChar c);
std::optional<MentionQuery> mentionQueryAt(const QString& text, int cursor);
QString foldForSearch(const QString& text);
// Names starting with the query first, then names with a word starting with it; at most 8.
std::vector<MentionCandidate> filterMentions(const std::vector<MentionCandidate>& candidates, const QString& query);
// Only the first "@name" of each candidate is looked at.
std::vector<std::int64_t> mentionIdsIn(const QString& text, const std::vector<MentionCandidate>& candidates);
std::vector<MentionSpan> mentionSpans(const QString& text, const QStringList& names);

// The menu's state as the composer's text and cursor move. Headless: the composer feeds it
// text and cursor and applies the text a pick returns.
class MentionMenuState {
public:
    enum class Key { Down, Up, Pick, Escape, Other };
    struct Edit {
        QString text;
        int cursor = 0;
    };

    // Re-reads the text; true when what the menu shows changed (its highlight is reset then).
    bool refresh(const QString& text, int cursor, const std::vector<MentionCandidate>& candidates);
    bool visible() const { return m_query.has_value() && !m_items.empty(); }
    const std::vector<MentionCandidate>& items() const { return m_items; }
    int index() const { return m_index; }
    const std::optional<MentionQuery>& query() const { return m_query; }
    bool select(int i);
    // The text with "@name " in place of the typed mention, and the caret after the space.
    std::optional<Edit> pick(const MentionCandidate& candidate, const QString& text, int cursor);
    void dismiss(const QString& text, int cursor, const std::vector<MentionCandidate>& candidates);
    // Whether the key was used; a pick comes back in `edit`.
    bool handleKey(Key key, const QString& text, int cursor, const std::vector<MentionCandidate>& candidates,
                   std::optional<Edit>* edit);

private:
    std::optional<MentionQuery> m_query;
    std::vector<MentionCandidate> m_items;
    int m_index = 0;
    std::optional<int> m_dismissedAt;
    QString m_signature;
};

} // namespace kv::messenger
