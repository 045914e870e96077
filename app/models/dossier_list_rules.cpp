/*
 * Reduces the loaded dossiers to the visible ones and moves the selection over them, in free
 * functions that keep no state. visibleCompanies settles the active firm once and uses it for the
 * firm check of every dossier. The search check relies on a filter text that filterTextOf has
 * already lower-cased.
 */
#include "models/dossier_list_rules.h"

#include <algorithm>

namespace kv::dossiers {

std::optional<FirmRef> activeFirm(const CurrentUser* user, const std::optional<QString>& storedToken)
{
    if (!user || user->firms.empty())
        return std::nullopt;
    if (storedToken)
        for (const FirmRef& f : user->firms)
            if (f.publicToken == *storedToken)
                return f;
    // A stored token that matches none of the user's firms ends here too.
    return user->firms.front();
}

QString filterTextOf(const QString& typed) { return typed.toLower(); }

bool matchesSearch(const Company& company, const QString& filterText)
{
    if (filterText.isEmpty())
        return true;
    // Only the company's side is lower-cased here, so a filter with a capital letter matches
    // nothing.
    return company.name.toLower().contains(filterText) || company.code.value_or(QString()).toLower().contains(filterText)
           || company.vatNumber.value_or(QString()).toLower().contains(filterText);
}

bool passesFirmFilter(const Company& company, const CurrentUser* user, const std::optional<FirmRef>& active)
{
    if (!user || user->firms.size() < 2 || !active)
        return true;
    return !company.firmPublicToken || *company.firmPublicToken == active->publicToken;
}

std::vector<Company> visibleCompanies(const std::vector<Company>& loaded, const CurrentUser* user,
                                      const std::optional<QString>& storedFirmToken, const QString& filterText)
{
    const std::optional<FirmRef> active = activeFirm(user, storedFirmToken);
    std::vector<Company> out;
    for (const Company& c : loaded)
        if (passesFirmFilter(c, user, active) && matchesSearch(c, filterText))
            out.push_back(c);
    return out;
}

int movedSelection(int selected, int delta, int count)
{
    if (count <= 0)
        return selected;
    if (selected < 0)
        return 0;
    // With 5 rows, selection 4 and delta 1 give 5, clamped to 4.
    return std::clamp(selected + delta, 0, count - 1);
}

} // namespace kv::dossiers
