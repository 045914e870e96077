/*
 * Holds the fixed list of partners and works out what the catalogue page shows of it.
 * listedEntries first narrows the list by whether the firm has a WinAuditor item; filterEntries
 * and countIn then work on that result, so counts and cards agree on what is listed. Names and
 * descriptions are kept as text keys built from the slug, and the caller supplies the lookup. The
 * account's status and dossier number are read from the item's state.
 */
#include "features/connector/logic/firm_catalogue.h"

#include <algorithm>

namespace kv::connector {

using namespace Qt::StringLiterals;

QString CatalogueEntry::nameKey() const
{
    // The slug is part of the key: "exact" gives "fcat.exact.name". A new entry therefore needs
    // its texts in the catalogue under its slug.
    return slug == u"winauditor" ? u"fi.wa_label"_s : u"fcat."_s + slug + u".name"_s;
}

QString CatalogueEntry::descriptionKey() const
{
    return slug == u"winauditor" ? u"fi.wa_desc"_s : u"fcat."_s + slug + u".desc"_s;
}

const std::vector<CatalogueEntry>& catalogue()
{
    static const std::vector<CatalogueEntry> entries{
        {u"winauditor"_s, u"closing"_s, true},   {u"exact"_s, u"accounting"_s, false},
        {u"odoo"_s, u"accounting"_s, false},     {u"yuki"_s, u"accounting"_s, false},
        {u"octopus"_s, u"accounting"_s, false},  {u"horus"_s, u"accounting"_s, false},
        {u"silverfin"_s, u"closing"_s, false},   {u"teamleader"_s, u"crm"_s, false},
        {u"google_calendar"_s, u"crm"_s, false}, {u"outlook"_s, u"crm"_s, false},
    };
    return entries;
}

const QStringList& catalogueCategories()
{
    static const QStringList categories{u"accounting"_s, u"closing"_s, u"crm"_s};
    return categories;
}

QString categoryLabelKey(const QString& category) { return u"fcat.cat."_s + category; }

QString catalogueCategoryIcon(const QString& category)
{
    if (category == u"accounting")
        return u"calculate"_s;
    if (category == u"closing")
        return u"checklist"_s;
    // "crm" takes this icon, and so does a category not known.
    return u"event_note"_s;
}

std::optional<Json> winauditorItem(const Json& answer)
{
    // objectsOf returns copies held only for this loop, so the item found is returned by value.
    for (const Json& item : objectsOf(json::at(answer, "items")))
        if (textOf(json::at(item, "provider")) == u"winauditor")
            return item;
    return std::nullopt;
}

std::vector<CatalogueEntry> listedEntries(bool hasWinauditor)
{
    std::vector<CatalogueEntry> out;
    // One flag decides for every live entry, which fits while WinAuditor is the only one marked
    // live.
    for (const CatalogueEntry& entry : catalogue())
        if (!entry.live || hasWinauditor)
            out.push_back(entry);
    return out;
}

std::vector<CatalogueEntry> filterEntries(const std::vector<CatalogueEntry>& listed, const QString& category,
                                          const QString& search, const std::function<QString(const QString&)>& text)
{
    const QString query = search.trimmed().toLower();
    std::vector<CatalogueEntry> out;
    for (const CatalogueEntry& entry : listed) {
        if (category != u"all" && entry.category != category)
            continue;
        // One match among name, description, category label and slug is enough. The slug is
        // compared as it stands, which works because slugs are written in lower case, like the
        // query.
        if (!query.isEmpty() && !text(entry.nameKey()).toLower().contains(query)
            && !text(entry.descriptionKey()).toLower().contains(query)
            && !text(categoryLabelKey(entry.category)).toLower().contains(query) && !entry.slug.contains(query))
            continue;
        out.push_back(entry);
    }
    return out;
}

int countIn(const std::vector<CatalogueEntry>& listed, const QString& category)
{
    return int(std::count_if(listed.begin(), listed.end(), [&](const CatalogueEntry& entry) {
        return category == u"all" || entry.category == category;
    }));
}

int gridColumns(int width, bool narrow)
{
    if (narrow)
        return 1;
    // 1050 and more gives three columns, 640 to 1049 two, less one.
    if (width >= 1050)
        return 3;
    return width >= 640 ? 2 : 1;
}

AccountStatus accountStatus(const Json& state)
{
    // Checked first, so an account not configured shows no earlier test result.
    if (!isTrue(json::at(state, "configured")))
        return {u"fi.status_none"_s, Role::muted, {}};
    const Json* tested = json::at(state, "last_test_ok");
    if (isTrue(tested))
        return {u"fi.status_ok"_s, Role::success, u"check_circle"_s};
    if (isFalse(tested))
        return {u"fi.status_ko"_s, Role::error, u"error"_s};
    // Neither true nor false: no test result has been given yet.
    return {u"fi.status_untested"_s, Role::warning, {}};
}

std::optional<std::int64_t> visibleDossiers(const Json& state)
{
    const Json* count = json::at(state, "dossiers_count");
    // The type is checked first because integerOf would also read the text "12" as 12, which must
    // not count here.
    if (!count || !count->is_number())
        return std::nullopt;
    const std::int64_t n = integerOf(count);
    return n > 0 ? std::optional(n) : std::nullopt;
}

bool credentialsMissing(bool configured, const QString& login, const QString& key)
{
    // Blanks alone count as empty.
    return !configured && (login.trimmed().isEmpty() || key.trimmed().isEmpty());
}

} // namespace kv::connector
