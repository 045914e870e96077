/*
 * Reads the stored flag on the first call of seen and answers from m_seen afterwards; markSeen
 * therefore sets both.
 */
#include "features/messenger/logic/messenger_tips.h"

#include "util/preferences.h"

namespace kv::messenger {

MessengerTips::MessengerTips(Preferences* prefs, QObject* parent) : QObject(parent), m_prefs(prefs) {}

bool MessengerTips::seen()
{
    if (!m_seen) {
        // Without preferences, or with a value that is no boolean, it counts as unseen.
        const auto stored = m_prefs ? m_prefs->value(kSeenKey) : std::nullopt;
        m_seen = stored && stored->is_boolean() && stored->get<bool>();
    }
    return *m_seen;
}

void MessengerTips::markSeen()
{
    m_seen = true;
    if (m_prefs)
        m_prefs->setValue(kSeenKey, true);
}

} // namespace kv::messenger
