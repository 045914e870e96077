#pragma once
// The phone's search over what its data hub already holds: dossiers, conversations and
// contacts, matched without accents, case or punctuation, every word of the query anywhere.
// It asks nothing of the service. Also the user's last six searches.
#include <QString>
#include <QStringList>

#include <vector>

namespace kv {

class MobileData;
class Preferences;
struct Company;
struct MobileConversation;
struct MobileContact;

struct MobileSearchResults {
    static constexpr int kMaxPerList = 20;

    std::vector<const Company*> dossiers;
    std::vector<const MobileConversation*> conversations;
    std::vector<const MobileContact*> contacts;

    bool isEmpty() const { return dossiers.empty() && conversations.empty() && contacts.empty(); }

    // Lower case, the accented letters of French and its neighbours by their base letter, and
    // no dots, hyphens, slashes or white space: "SOCIÉTÉ-GÉNÉRALE" is "societegenerale".
    static QString fold(const QString& text);
    // The query's words, folded; empty when it holds none.
    static QStringList words(const QString& query);
    static MobileSearchResults run(const MobileData& data, const QString& query);
};

// The searchable texts, folded, of one record of each kind.
QString mobileSearchText(const Company& company);
QString mobileSearchText(const MobileConversation& conversation);
QString mobileSearchText(const MobileContact& contact);

// The user's last searches, newest first.
class RecentSearches {
public:
    static constexpr int kMax = 6;
    static const QString& key(); // "kestravon.mobile.recent_searches"

    // A missing or unreadable list is empty.
    static QStringList load(const Preferences& prefs);
    // `text` trimmed in front of the others, without those equal to it in lower case, six at
    // most; a text shorter than two characters leaves the list as it is.
    static QStringList remember(const QStringList& recent, const QString& text);
    static void store(Preferences& prefs, const QStringList& recent);
    static void clear(Preferences& prefs);
};

} // namespace kv
