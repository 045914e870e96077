#pragma once
// What the phone's dossiers and messages tabs show of the hub: the dossiers left by the firm
// choice, a filter and a typed text, in their order; the conversations left by the unread
// filter and a typed text; the short time of a conversation's last message; and the firm the
// user chose for the phone, remembered beside the desktop list's.
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

#include "models/company.h"
#include "util/notifier.h"

namespace kv {

class MobileData;
class Preferences;
struct MobileConversation;

enum class DossierFilter { all, unread, documents };
enum class ConversationFilter { all, unread };

// The dossiers the tab shows: those of the chosen firm (when the user has more than one)
// and those naming none, passing the filter and the text (dots ignored on both sides); first
// those with activity, then the others, each by name.
std::vector<const Company*> visibleDossiers(const MobileData& data, const std::optional<FirmRef>& firm,
                                            const std::vector<FirmRef>& firms, DossierFilter filter,
                                            const QString& query);

// The conversations passing the filter and the text, in the hub's order.
std::vector<const MobileConversation*> visibleConversations(const MobileData& data, ConversationFilter filter,
                                                            const QString& query);

// The time of a last message as the list shows it, counted in calendar days of the user's
// zone: today the time, yesterday the word, within the week (or in the future) the weekday,
// else the date. Empty without a time.
QString mobileStamp(const std::optional<QDateTime>& at, const QDateTime& now, const QString& zone,
                    const QString& language);

// The firm chosen for the phone's lists, shared with the desktop dossier list's choice.
class MobileFirm {
public:
    static const QString& key(); // "kestravon.firm"

    explicit MobileFirm(Preferences* prefs) : m_prefs(prefs) {}
    Notifier<std::optional<QString>> token;

    std::optional<QString> load();
    void set(const std::optional<QString>& chosen);
    // The user's firm under the token, else the first; none without firms.
    static std::optional<FirmRef> current(const std::vector<FirmRef>& firms, const std::optional<QString>& token);

private:
    Preferences* m_prefs;
};

} // namespace kv
