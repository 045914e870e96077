/*
 * Finds mentions in text for three uses: the query being typed at the caret, the ids a message
 * carries and the highlighted runs of a shown one. All three rely on the same boundary test for
 * where a mention may start. The menu state ties the first use together: refresh reads the query
 * and filters the candidates, keys move the highlight, and pick returns an edited text for the
 * caller to apply. A picked or dismissed "@" is remembered by its position, so later refreshes
 * keep the menu closed there.
 */
#include "features/messenger/logic/mentions.h"

#include <QRegularExpression>

#include <algorithm>

#include "features/messenger/logic/messenger_records.h"

using namespace Qt::StringLiterals;

namespace kv::messenger {

namespace {

constexpr int kMenuSize = 8;
constexpr int kLongestQuery = 40;

// The characters a query may hold while it is typed. The empty query passes too, so a bare "@"
// opens the menu with everyone, up to its size.
const QRegularExpression& mentionChars()
{
    static const QRegularExpression re(u"^[\\p{L}\\p{M}0-9' .-]*$"_s, QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

// A single word without spaces, beginning with a letter or a combining mark; used to highlight
// when no names are known.
const QRegularExpression& mentionWord()
{
    static const QRegularExpression re(u"^[\\p{L}\\p{M}][\\p{L}\\p{M}0-9'.-]*"_s,
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

bool startsMention(const QString& text, qsizetype at) { return at == 0 || isMentionBoundary(text.at(at - 1)); }

bool endsMention(const QString& text, qsizetype end) { return end >= text.size() || isMentionBoundary(text.at(end)); }

} // namespace

bool isMentionBoundary(QChar c)
{
    static const QString marks = u"(),;:!?.\"«»"_s;
    return c.isSpace() || marks.contains(c);
}

std::vector<MentionCandidate> MentionCandidate::fromParticipants(const Json* list)
{
    std::vector<MentionCandidate> out;
    // Keeps an absent field apart from one that is present but empty.
    const auto optionalText = [](const Json& o, std::string_view key) -> std::optional<QString> {
        const Json* v = json::at(o, key);
        if (json::absent(v))
            return std::nullopt;
        return text(o, key);
    };
    for (const Json& o : objects(list)) {
        const Json* rawId = json::at(o, "id");
        std::optional<std::int64_t> id;
        if (rawId && rawId->is_number())
            id = tolerantId(rawId);
        MentionCandidate c{.id = id.value_or(0),
                           .name = text(o, "name").trimmed(),
                           .avatar = optionalText(o, "avatar"),
                           .initials = optionalText(o, "initials"),
                           .side = optionalText(o, "side")};
        // The 0 put in for an entry without a numeric id goes no further than this check.
        if (!id || c.name.isEmpty())
            continue;
        const auto same = std::find_if(out.begin(), out.end(), [&](const MentionCandidate& e) { return e.id == c.id; });
        if (same != out.end())
            *same = std::move(c);
        else
            out.push_back(std::move(c));
    }
    return out;
}

// Looks back from the caret to the nearest "@". In "Hi @Ann" with the caret at 7 the result is
// start 3 and query "Ann"; "a@b" gives nothing, as the "@" follows a letter.
std::optional<MentionQuery> mentionQueryAt(const QString& text, int cursor)
{
    if (cursor <= 0 || cursor > text.size())
        return std::nullopt;
    const QString before = text.left(cursor);
    const qsizetype at = before.lastIndexOf(u'@');
    if (at < 0 || !startsMention(before, at))
        return std::nullopt;
    const QString query = before.mid(at + 1);
    // The newline needs its own test, because "$" in the pattern also matches just before a final
    // newline. One trailing space is allowed, since names can have several words; two end the
    // query.
    if (query.size() > kLongestQuery || query.contains(u'\n') || query.endsWith(u"  "_s)
        || !mentionChars().match(query).hasMatch())
        return std::nullopt;
    return MentionQuery{static_cast<int>(at), query};
}

// Lower-cases and strips accents so that "Œuvre" and "oeuvre" compare equal. One character can
// become two, so positions in the result do not correspond to positions in the input.
QString foldForSearch(const QString& text)
{
    static const QHash<char32_t, QString> table = [] {
        QHash<char32_t, QString> t;
        const auto put = [&](const QString& chars, const QString& to) {
            for (const char32_t c : chars.toUcs4())
                t.insert(c, to);
        };
        put(u"àáâäãå"_s, u"a"_s);
        put(u"ç"_s, u"c"_s);
        put(u"èéêë"_s, u"e"_s);
        put(u"ìíîï"_s, u"i"_s);
        put(u"ñ"_s, u"n"_s);
        put(u"òóôöõø"_s, u"o"_s);
        put(u"ùúûü"_s, u"u"_s);
        put(u"ýÿ"_s, u"y"_s);
        put(u"ß"_s, u"ss"_s);
        put(u"æ"_s, u"ae"_s);
        put(u"œ"_s, u"oe"_s);
        return t;
    }();
    QString out;
    // Lower-casing comes first because the table holds only small letters. Going by code points
    // keeps characters outside the basic plane whole.
    for (const char32_t c : text.toLower().toUcs4()) {
        const auto it = table.constFind(c);
        if (it != table.constEnd())
            out += *it;
        else
            out += QString::fromUcs4(&c, 1);
    }
    return out;
}

std::vector<MentionCandidate> filterMentions(const std::vector<MentionCandidate>& candidates, const QString& query)
{
    const QString folded = foldForSearch(query.trimmed());
    std::vector<MentionCandidate> first;
    std::vector<MentionCandidate> second;
    static const QRegularExpression words(u"[\\s-]+"_s);
    for (const MentionCandidate& c : candidates) {
        const QString name = foldForSearch(c.name);
        // For "ma", "Marc" lands in the first group and "Anne-Marie" in the second, because names
        // are also split at hyphens. Within each group the candidates' order is kept.
        if (folded.isEmpty() || name.startsWith(folded))
            first.push_back(c);
        else if (std::ranges::any_of(name.split(words, Qt::SkipEmptyParts),
                                     [&](const QString& w) { return w.startsWith(folded); }))
            second.push_back(c);
    }
    first.insert(first.end(), second.begin(), second.end());
    // Cutting after the join means that matches inside a name are dropped before matches at its
    // start.
    if (std::ssize(first) > kMenuSize)
        first.resize(kMenuSize);
    return first;
}

std::vector<std::int64_t> mentionIdsIn(const QString& text, const std::vector<MentionCandidate>& candidates)
{
    std::vector<std::int64_t> ids;
    for (const MentionCandidate& c : candidates) {
        const QString needle = u'@' + c.name;
        const qsizetype at = text.indexOf(needle);
        if (at < 0)
            continue;
        // The end test keeps "@Annabel" from counting as a mention of "Anna". Ids come out in the
        // candidates' order, not the text's.
        if (startsMention(text, at) && endsMention(text, at + needle.size())
            && std::find(ids.begin(), ids.end(), c.id) == ids.end())
            ids.push_back(c.id);
    }
    return ids;
}

// Cuts the text into plain and mention runs which, joined again, give the text unchanged. With the
// name "Anna", "a@b @Anna!" becomes "a@b ", "@Anna" and "!".
std::vector<MentionSpan> mentionSpans(const QString& text, const QStringList& names)
{
    QStringList sorted;
    for (const QString& n : names) {
        const QString t = n.trimmed();
        if (!t.isEmpty() && !sorted.contains(t))
            sorted << t;
    }
    // Longest first, since a space is a boundary: otherwise "Anna" would win over "Anna Maria" in
    // "@Anna Maria".
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    std::vector<MentionSpan> spans;
    qsizetype pos = 0;
    const auto plain = [&](const QString& run) {
        if (run.isEmpty())
            return;
        // Joining neighbouring plain runs keeps an "@" that is no mention from splitting the text.
        if (!spans.empty() && !spans.back().mention)
            spans.back().text += run;
        else
            spans.push_back({run, false});
    };
    while (pos < text.size()) {
        const qsizetype at = text.indexOf(u'@', pos);
        if (at < 0) {
            plain(text.mid(pos));
            break;
        }
        QString found;
        if (startsMention(text, at)) {
            for (const QString& name : sorted)
                if (QStringView(text).mid(at + 1).startsWith(name) && endsMention(text, at + 1 + name.size())) {
                    found = name;
                    break;
                }
            // The one-word guess applies only when no usable name was given; with names at hand,
            // an unknown "@word" stays plain.
            if (sorted.isEmpty()) {
                const auto m = mentionWord().match(text.mid(at + 1));
                if (m.hasMatch())
                    found = m.captured(0);
            }
        }
        if (found.isEmpty()) {
            plain(text.mid(pos, at + 1 - pos));
            // Stepping past the "@" makes sure the loop advances.
            pos = at + 1;
            continue;
        }
        plain(text.mid(pos, at - pos));
        spans.push_back({u'@' + found, true});
        pos = at + 1 + found.size();
    }
    return spans;
}

bool MentionMenuState::refresh(const QString& text, int cursor, const std::vector<MentionCandidate>& candidates)
{
    const auto q = mentionQueryAt(text, cursor);
    // A dismissal holds only while the caret's query starts at the same "@"; leaving it or moving
    // to another forgets it.
    if (!q || q->start != m_dismissedAt)
        m_dismissedAt.reset();
    const bool hidden = !q || q->start == m_dismissedAt;
    std::vector<MentionCandidate> items =
        hidden ? std::vector<MentionCandidate>{} : filterMentions(candidates, q->query);
    QString signature;
    if (!hidden) {
        QStringList ids;
        for (const auto& c : items)
            ids << QString::number(c.id);
        // Never empty when a query is shown, so it cannot equal the empty signature of a hidden
        // menu.
        signature = QString::number(q->start) + u'|' + q->query + u'|' + ids.join(u',');
    }
    if (signature == m_signature)
        return false;
    m_signature = signature;
    m_query = hidden ? std::nullopt : q;
    m_items = std::move(items);
    m_index = 0;
    return true;
}

bool MentionMenuState::select(int i)
{
    if (i < 0 || i >= std::ssize(m_items) || i == m_index)
        return false;
    m_index = i;
    return true;
}

std::optional<MentionMenuState::Edit> MentionMenuState::pick(const MentionCandidate& candidate, const QString& text,
                                                             int cursor)
{
    if (!m_query)
        return std::nullopt;
    // Replaces everything from the "@" to the caret. Picking "Anna" in "Hi @An" with the caret at
    // 6 gives "Hi @Anna " and caret 9.
    const int start = m_query->start;
    const QString inserted = u'@' + candidate.name + u' ';
    const QString after = cursor < text.size() ? text.mid(cursor) : QString();
    // The text after a pick still reads as the query "Anna ", so without this mark the next
    // refresh would open the menu again.
    m_dismissedAt = start;
    return Edit{text.left(start) + inserted + after, start + static_cast<int>(inserted.size())};
}

void MentionMenuState::dismiss(const QString& text, int cursor, const std::vector<MentionCandidate>& candidates)
{
    if (!m_query)
        return;
    // The mark must be set before the refresh, which then finds the query hidden and empties the
    // menu.
    m_dismissedAt = m_query->start;
    refresh(text, cursor, candidates);
}

bool MentionMenuState::handleKey(Key key, const QString& text, int cursor,
                                 const std::vector<MentionCandidate>& candidates, std::optional<Edit>* edit)
{
    if (!visible())
        return false;
    // At least 1, as a visible menu has items, so the remainders below are defined.
    const int n = static_cast<int>(m_items.size());
    switch (key) {
    case Key::Down:
        m_index = (m_index + 1) % n;
        return true;
    case Key::Up:
        // Adding n first avoids a negative remainder: from 0 with three items, Up goes to 2.
        m_index = (m_index + n - 1) % n;
        return true;
    case Key::Pick: {
        // The index is in range because refresh sets it to 0 whenever it replaces the items.
        auto done = pick(m_items[static_cast<std::size_t>(m_index)], text, cursor);
        if (edit)
            *edit = done;
        return true;
    }
    case Key::Escape:
        dismiss(text, cursor, candidates);
        return true;
    case Key::Other:
        return false;
    }
    return false;
}

} // namespace kv::messenger
