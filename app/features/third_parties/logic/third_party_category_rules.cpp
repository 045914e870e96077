/*
 * Gathers category names into one sorted list without exact repeats, and turns typed text into a
 * name or none; neither function keeps state.
 */
#include "features/third_parties/logic/third_party_category_rules.h"

#include <algorithm>

namespace kv {

QStringList categoryChoices(const std::vector<ThirdPartyCategory>& categories, const QString& current)
{
    QStringList names;
    for (const ThirdPartyCategory& c : categories)
        if (!names.contains(c.name))
            names << c.name;
    if (!current.isEmpty() && !names.contains(current))
        names << current;
    // Stable, so names equal but for case, such as "Bar" and "bar", keep the order they were
    // gathered in.
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
    return names;
}

std::optional<QString> categoryName(const QString& typed)
{
    // Trimmed before the cut, so leading blanks use up none of the limit.
    const QString name = typed.trimmed().left(kCategoryNameLimit);
    return name.isEmpty() ? std::nullopt : std::optional(name);
}

} // namespace kv
