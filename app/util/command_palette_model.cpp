/*
 * Builds the palette's list from the caller's sources and narrows it by a typed query.
 * buildPaletteItems fixes the order, filterPalette returns positions in that list, and paletteStep
 * and paletteClamp work on a position and a count alone. Nothing is kept between calls, so the
 * caller holds the items, the query and the selection.
 */
#include "util/command_palette_model.h"

#include <QRegularExpression>

#include <algorithm>

#include "l10n/strings.h"

using namespace Qt::StringLiterals;

namespace kv {

QString paletteSectionKey(PaletteSection section)
{
    switch (section) {
    case PaletteSection::views:
        return u"palette.section.views"_s;
    case PaletteSection::actions:
        return u"palette.section.actions"_s;
    case PaletteSection::sheets:
        return u"palette.section.sheets"_s;
    case PaletteSection::companies:
        return u"palette.section.companies"_s;
    }
    return {};
}

const QStringList& paletteHiddenIds()
{
    static const QStringList ids{u"palette"_s, u"next"_s, u"previous"_s, u"open"_s, u"close"_s, u"ignore"_s};
    return ids;
}

std::vector<PaletteItem> buildPaletteItems(const PaletteSources& sources)
{
    std::vector<PaletteItem> items;
    QSet<QString> views;
    for (const auto& view : sources.views) {
        // Recorded even when the view is unavailable, so that its row in the shortcut table does
        // not come back as an action.
        views.insert(view.id);
        if (sources.available.contains(view.id))
            items.push_back({PaletteSection::views, view.label, std::nullopt, view.id, PaletteTarget::action, view.id,
                             view.id, view.icon});
    }

    QSet<QString> listed;
    for (const auto& row : sources.table) {
        // The first row of an id wins; later ones with the same id are dropped.
        if (views.contains(row.id) || paletteHiddenIds().contains(row.id) || listed.contains(row.id)
            || !sources.available.contains(row.id))
            continue;
        listed.insert(row.id);
        items.push_back({PaletteSection::actions, row.label, std::nullopt, row.id, PaletteTarget::action, row.id,
                         row.id, row.icon});
    }

    for (const auto& sheet : sources.sheets) {
        std::optional<QString> subtitle;
        if (sheet.otherCompanyCode)
            subtitle = Strings::of(u"dock.other_company"_s, {{u"code"_s, *sheet.otherCompanyCode}});
        // Sheets and companies are not checked against the available ids, and they carry no action
        // id.
        items.push_back(
            {PaletteSection::sheets, sheet.title, subtitle, std::nullopt, PaletteTarget::sheet, sheet.id, sheet.kind});
    }

    for (const auto& company : sources.companies) {
        // Without a current token every company is listed.
        if (sources.currentCompanyToken && company.token == *sources.currentCompanyToken)
            continue;
        QStringList parts;
        if (company.code && !company.code->isEmpty())
            parts << *company.code;
        if (company.vatNumber && !company.vatNumber->isEmpty())
            parts << *company.vatNumber;
        // Stays unset, rather than empty, when the company has neither code nor VAT number.
        std::optional<QString> subtitle;
        if (!parts.isEmpty())
            subtitle = parts.join(u" · "_s);
        items.push_back({PaletteSection::companies, company.name, subtitle, std::nullopt, PaletteTarget::company,
                         company.token, QString()});
    }
    return items;
}

QStringList paletteTerms(const QString& query)
{
    static const QRegularExpression blanks(u"\\s+"_s);
    const QString q = query.trimmed().toLower();
    if (q.isEmpty())
        return {};
    return q.split(blanks, Qt::SkipEmptyParts);
}

bool paletteMatches(const PaletteItem& item, const QStringList& terms, const QString& sectionTitle)
{
    if (terms.isEmpty())
        return true;
    // The section title takes part, so typing it keeps the whole section. Terms hold no white
    // space, so none can match across the blanks between the fields.
    const QString haystack = (item.label + u' ' + item.subtitle.value_or(QString()) + u' ' + sectionTitle).toLower();
    return std::all_of(terms.begin(), terms.end(), [&](const QString& t) { return haystack.contains(t); });
}

std::vector<int> filterPalette(const std::vector<PaletteItem>& items, const QString& query,
                               const std::function<QString(PaletteSection)>& sectionTitle)
{
    const QStringList terms = paletteTerms(query);
    std::vector<int> kept;
    // The results are indexes, valid only for the list that was passed in.
    for (int i = 0; i < int(items.size()); ++i)
        if (paletteMatches(items[size_t(i)], terms, sectionTitle(items[size_t(i)].section)))
            kept.push_back(i);
    return kept;
}

int paletteStep(int index, int count, int delta)
{
    if (count <= 0)
        return 0;
    // An index left over from a longer list is first brought back to the last item.
    const int from = paletteClamp(index, count);
    // The remainder of a negative number is negative in C++, hence the added count: from 0 of 5
    // with delta -1 it goes -1, then 4.
    return ((from + delta) % count + count) % count;
}

int paletteClamp(int index, int count)
{
    if (count <= 0)
        return 0;
    return std::clamp(index, 0, count - 1);
}

} // namespace kv
