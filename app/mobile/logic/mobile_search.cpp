/*
 * Finds records by comparing folded query words with texts folded in advance, and keeps the list
 * of recent searches. Both sides must go through fold(), since the comparison itself is a plain
 * substring test. run() walks the hub's records and their search texts side by side, while
 * remember() only computes a new list, which lasts once store() has written it.
 */
#include "mobile/logic/mobile_search.h"

#include <QRegularExpression>

#include "mobile/logic/mobile_data.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// Read in step with plain(): the letter at one index here is replaced by the letter at the same
// index there, so both must keep the same length and order. Each letter gives exactly one, so œ
// becomes o and æ becomes a.
const QString& accented()
{
    static const QString s = u"àáâäãåçèéêëìíîïñòóôöõùúûüýÿœæ"_s;
    return s;
}
const QString& plain()
{
    static const QString s = u"aaaaaaceeeeiiiinooooouuuuyyoa"_s;
    return s;
}

// Without these a number matches however it is punctuated: "0123.456.789" is kept as "0123456789",
// which contains both words of the query "0123 456-789", that is "0123" and "456789".
bool removed(QChar c) { return c == u'.' || c == u'-' || c == u'/' || c.isSpace(); }

QString joined(std::initializer_list<QString> parts)
{
    QString out;
    bool first = true;
    for (const QString& p : parts) {
        if (!first)
            out += u' ';
        out += p;
        first = false;
    }
    return out;
}

// texts[i] must belong to records[i]; the double bound only prevents reading past the shorter
// list. The results point into `records`, so they hold only while that vector is neither changed
// nor destroyed.
template <typename T>
void collect(const std::vector<T>& records, const std::vector<QString>& texts, const QStringList& words,
             std::vector<const T*>& out)
{
    for (std::size_t i = 0; i < records.size() && i < texts.size(); ++i) {
        bool all = true;
        for (const QString& w : words)
            if (!texts[i].contains(w)) {
                all = false;
                break;
            }
        if (!all)
            continue;
        out.push_back(&records[i]);
        // Stops at the first twenty matches in the records' own order; there is no ranking.
        if (out.size() == std::size_t(MobileSearchResults::kMaxPerList))
            return;
    }
}

} // namespace

QString MobileSearchResults::fold(const QString& text)
{
    const QString lower = text.toLower();
    QString out;
    out.reserve(lower.size());
    for (const QChar c : lower) {
        if (removed(c))
            continue;
        // The accented letters in the table all lie above 0xC0, so plain ASCII skips the lookup.
        const qsizetype at = c.unicode() < 0xC0 ? -1 : accented().indexOf(c);
        out += at < 0 ? c : plain()[at];
    }
    return out;
}

QStringList MobileSearchResults::words(const QString& query)
{
    QStringList out;
    // Split before folding, because fold() removes the white space that separates words: "Société
    // Générale" gives "societe" and "generale".
    for (const QString& piece : query.trimmed().split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts))
        out.append(fold(piece));
    return out;
}

MobileSearchResults MobileSearchResults::run(const MobileData& data, const QString& query)
{
    MobileSearchResults r;
    const QStringList w = words(query);
    // Without this a blank query would match every record, as collect() finds no word missing.
    if (w.isEmpty())
        return r;
    collect(data.companies(), data.dossierSearchTexts(), w, r.dossiers);
    collect(data.conversations(), data.conversationSearchTexts(), w, r.conversations);
    collect(data.contacts(), data.contactSearchTexts(), w, r.contacts);
    return r;
}

QString mobileSearchText(const Company& c)
{
    return MobileSearchResults::fold(joined({c.name, c.code.value_or(QString()), c.enterpriseNumber.value_or(QString()),
                                             c.vatNumber.value_or(QString()), c.city.value_or(QString())}));
}

QString mobileSearchText(const MobileConversation& c)
{
    return MobileSearchResults::fold(joined({c.name, c.code.value_or(QString()), c.sender(), c.preview()}));
}

QString mobileSearchText(const MobileContact& c)
{
    return MobileSearchResults::fold(joined({c.name, c.email, c.firm}));
}

const QString& RecentSearches::key()
{
    static const QString k = u"kestravon.mobile.recent_searches"_s;
    return k;
}

QStringList RecentSearches::load(const Preferences& prefs)
{
    QStringList out;
    const auto stored = prefs.value(key());
    if (!stored || !stored->is_array())
        return out;
    // Entries that are not strings are skipped one by one, so a damaged entry does not cost the
    // others.
    for (const auto& v : *stored) {
        if (!v.is_string())
            continue;
        out.append(QString::fromStdString(v.get<std::string>()));
        if (out.size() == kMax)
            break;
    }
    return out;
}

QStringList RecentSearches::remember(const QStringList& recent, const QString& text)
{
    const QString t = text.trimmed();
    if (t.size() < 2)
        return recent;
    QStringList out{t};
    const QString lower = t.toLower();
    for (const QString& r : recent) {
        if (out.size() == kMax)
            break;
        // The new spelling replaces the old: " dupont " added to "Dupont", "Martin" gives
        // "dupont", "Martin".
        if (r.toLower() != lower)
            out.append(r);
    }
    return out;
}

void RecentSearches::store(Preferences& prefs, const QStringList& recent)
{
    auto list = nlohmann::ordered_json::array();
    for (const QString& r : recent)
        list.push_back(r.toStdString());
    prefs.setValue(key(), list);
}

void RecentSearches::clear(Preferences& prefs) { prefs.remove(key()); }

} // namespace kv
