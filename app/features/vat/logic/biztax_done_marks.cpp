/*
 * Keeps a list of distinct keys per dossier and fiscal year, stored in the preferences as a JSON
 * array of strings. It is read once, on construction; each later change writes the whole list
 * back.
 */
#include "features/vat/logic/biztax_done_marks.h"

#include "models/json_read.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;

namespace kv {

BiztaxDoneMarks::BiztaxDoneMarks(Preferences& store, const DossierToken& companyToken, std::int64_t fiscalYearId)
    : m_store(store), m_key(storeKey(companyToken, fiscalYearId))
{
    load();
}

QString BiztaxDoneMarks::storeKey(const DossierToken& companyToken, std::int64_t fiscalYearId)
{
    // Fiscal year 12 gives "biztax_done_", the dossier's token, then "_12", so years and dossiers
    // never share a list.
    return u"biztax_done_"_s + companyToken.text() + u'_' + QString::number(fiscalYearId);
}

void BiztaxDoneMarks::load()
{
    const std::optional<nlohmann::ordered_json> stored = m_store.value(m_key);
    // A missing or differently shaped value leaves the list empty.
    if (!stored || !stored->is_array())
        return;
    for (const auto& item : *stored) {
        if (!item.is_string())
            continue;
        const QString key = json::fromUtf8(item.get<std::string>());
        if (!m_keys.contains(key))
            m_keys.append(key);
    }
}

void BiztaxDoneMarks::toggle(const QString& key, std::optional<bool> value)
{
    // Without a value the mark flips; with one it is set to it, and repeating the call changes
    // nothing.
    const bool on = value.value_or(!m_keys.contains(key));
    if (on && !m_keys.contains(key))
        m_keys.append(key);
    else if (!on)
        m_keys.removeAll(key);
    save();
}

void BiztaxDoneMarks::reset()
{
    m_keys.clear();
    save();
}

void BiztaxDoneMarks::save()
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const QString& key : m_keys)
        list.push_back(json::toUtf8(key));
    m_store.setValue(m_key, list);
}

} // namespace kv
