/*
 * Picks and orders what the phone's lists show, from what the data hub already holds, and writes
 * the short time beside an entry. The two filters return pointers into the hub's own lists, so a
 * result lasts only until the hub replaces that list. The firm choice is kept in the preferences
 * and matched against the firms passed in.
 */
#include "mobile/logic/mobile_lists.h"

#include "l10n/strings.h"
#include "mobile/logic/mobile_data.h"
#include "util/date_skeleton.h"
#include "util/formats.h"
#include "util/preferences.h"
#include "util/user_time.h"

using namespace Qt::StringLiterals;

namespace kv {

std::vector<const Company*> visibleDossiers(const MobileData& data, const std::optional<FirmRef>& firm,
                                            const std::vector<FirmRef>& firms, DossierFilter filter,
                                            const QString& query)
{
    // Folded as the filter texts are, so 0123.456 finds 0123456789. A query of dots alone becomes
    // empty and filters nothing.
    const QString q = query.trimmed().toLower().remove(u'.');
    const auto& companies = data.companies();
    const auto& texts = data.dossierFilterTexts();
    const auto& facts = data.dossierFacts();
    std::vector<const Company*> active, quiet;
    // With a single firm the choice is ignored. Under a chosen firm, dossiers that name no firm
    // still pass.
    const bool byFirm = firms.size() > 1 && firm.has_value();
    // Walked in name order, so that each group keeps it without sorting on a keystroke.
    const auto& byName = data.dossiersByName();
    for (std::size_t at = 0; at < byName.size(); ++at) {
        const MobileData::DossierFacts& n = facts[at];
        if (byFirm && n.firm && *n.firm != firm->publicToken)
            continue;
        if (filter == DossierFilter::unread && n.unread <= 0)
            continue;
        if (filter == DossierFilter::documents && n.pending <= 0)
            continue;
        if (!q.isEmpty() && !texts[at].contains(q))
            continue;
        (n.unread + n.pending > 0 ? active : quiet).push_back(&companies[std::size_t(byName[at])]);
    }
    // Dossiers with unread messages or pending documents come first, each group by name.
    active.insert(active.end(), quiet.begin(), quiet.end());
    return active;
}

std::vector<const MobileConversation*> visibleConversations(const MobileData& data, ConversationFilter filter,
                                                            const QString& query)
{
    // Dots stay here, unlike in the dossier search, because the text compared below keeps its own.
    const QString q = query.trimmed().toLower();
    std::vector<const MobileConversation*> out;
    for (const MobileConversation& c : data.conversations()) {
        if (filter == ConversationFilter::unread && c.unread <= 0)
            continue;
        if (!q.isEmpty()) {
            const QString text =
                (c.name + u' ' + c.code.value_or(QString()) + u' ' + c.preview() + u' ' + c.sender()).toLower();
            if (!text.contains(q))
                continue;
        }
        out.push_back(&c);
    }
    return out;
}

QString mobileStamp(const std::optional<QDateTime>& at, const QDateTime& now, const QString& zone,
                    const QString& language)
{
    if (!at || !at->isValid())
        return {};
    const QDate day = UserTime::wallIn(zone, *at).date();
    const QDate today = UserTime::wallIn(zone, now).date();
    // Calendar days in the given zone, not spans of 24 hours: 23:50 seen at 00:10 is one day back
    // and reads as yesterday.
    const qint64 d = day.daysTo(today);
    const QLocale locale(intlTagFor(language));
    if (d == 0) {
        const QDateTime wall = UserTime::wallIn(zone, *at);
        return formatSkeleton(locale, DateSkeleton::Hm, day, wall.time().hour() * 60 + wall.time().minute());
    }
    if (d == 1)
        return Strings::in(language, u"mob.yesterday"_s);
    // Six days back still gives the weekday; at seven it would be the same weekday as today, so
    // the date is written instead.
    if (d < 7)
        return formatSkeleton(locale, DateSkeleton::E, day);
    return locale.toString(day, datePatternFor(language));
}

const QString& MobileFirm::key()
{
    static const QString k = u"kestravon.firm"_s;
    return k;
}

std::optional<QString> MobileFirm::load()
{
    std::optional<QString> stored = m_prefs ? m_prefs->string(key()) : std::nullopt;
    token.set(stored);
    return stored;
}

void MobileFirm::set(const std::optional<QString>& chosen)
{
    token.set(chosen);
    if (!m_prefs)
        return;
    // No choice removes the entry, so that the next load() finds none rather than an empty one.
    if (chosen)
        m_prefs->setString(key(), *chosen);
    else
        m_prefs->remove(key());
}

std::optional<FirmRef> MobileFirm::current(const std::vector<FirmRef>& firms, const std::optional<QString>& token)
{
    if (firms.empty())
        return std::nullopt;
    for (const FirmRef& f : firms)
        if (token && f.publicToken == *token)
            return f;
    // A token that matches none of the firms falls back to the first one; the stored preference is
    // left as it is.
    return firms.front();
}

} // namespace kv
