/*
 * Turns integration records, a search filter and a pixel width into plain values that a view can
 * paint: kept entries, grid measures, badges, icons, control lists and logo choices. The functions
 * keep no state between calls; only constant tables are static, and the texts depend on the
 * current interface language. The active connection, read through one test, outranks the catalogue
 * status in the badge and decides which controls a card gets. A logo is looked up first among the
 * built-in monograms, and a colour hashed from the slug is there for the rest.
 */
#include "features/integrations/logic/integration_rules.h"

#include <algorithm>
#include <cmath>

#include "l10n/app_locale.h"
#include "l10n/strings.h"

namespace kv::integrations {

using namespace Qt::StringLiterals;

const QStringList& knownCategories()
{
    static const QStringList categories = {u"accounting"_s, u"banking"_s, u"e_invoicing"_s,
                                           u"documents"_s,  u"payments"_s, u"api"_s};
    return categories;
}

std::vector<Integration> filtered(const std::vector<Integration>& all, const CatalogueFilter& filter)
{
    // Trimming means a search of blanks alone filters nothing; otherwise the needle may sit in the
    // name, the description or the slug, whatever the case.
    const QString needle = filter.search.trimmed().toLower();
    std::vector<Integration> kept;
    for (const Integration& integration : all) {
        if (filter.category && integration.category != *filter.category)
            continue;
        if (filter.availability == Availability::available && integration.isComingSoon())
            continue;
        if (filter.availability == Availability::coming && !integration.isComingSoon())
            continue;
        if (!needle.isEmpty() && !integration.name.toLower().contains(needle)
            && !integration.description.toLower().contains(needle) && !integration.slug.toLower().contains(needle))
            continue;
        kept.push_back(integration);
    }
    return kept;
}

QStringList chipCategories(const std::vector<Integration>& all)
{
    QStringList chips;
    // Walking the known categories rather than the list fixes the chip order and drops duplicates.
    // An integration of an unknown category gets no chip, yet is still kept when no category is
    // chosen.
    for (const QString& category : knownCategories())
        if (std::any_of(all.begin(), all.end(), [&](const Integration& i) { return i.category == category; }))
            chips.append(category);
    return chips;
}

std::optional<QString> toggledCategory(const std::optional<QString>& current, const QString& chosen)
{
    // An empty current choice equals no category, so the first click always selects.
    if (current == chosen)
        return std::nullopt;
    return chosen;
}

int gridColumns(double width)
{
    if (width >= 1500)
        return 4;
    if (width >= 1050)
        return 3;
    if (width >= 700)
        return 2;
    return 1;
}

double cardTextWidth(double width, int columns, double cardSpacing)
{
    // At least one column, so the division below can't be by zero.
    const int n = std::max(1, columns);
    // The gaps between columns come off first, then the insets on both sides of the card. With
    // width 1050, 3 columns and spacing 12: (1050 - 28) / 3 is about 340.7, less 32 and 2 leaves
    // about 306.7.
    return (width - kGridGap * (n - 1)) / n - 2 * (cardSpacing + 4) - 2;
}

int gridRowHeight(int largestLineCount, double lineHeight)
{
    // The base height already covers three lines. With a line height of 20, four lines give 304 +
    // 20 = 324, and nine lines stop at 344.
    const int extra = std::clamp(std::max(1, largestLineCount) - 3, 0, 2);
    // Rounded up, so a fractional line height never costs the last line a pixel.
    return static_cast<int>(std::ceil(kBaseRowHeight + extra * lineHeight));
}

bool isClientAccount(const Integration& integration)
{
    static const QSet<QString> slugs = {u"exact"_s,   u"horus"_s,      u"octopus"_s,
                                        u"winbooks"_s, u"winauditor"_s, u"wings"_s};
    return slugs.contains(integration.slug);
}

bool isConnected(const Integration& integration)
{
    // A connection that is recorded but inactive counts as not connected.
    return integration.connection && integration.connection->isActive;
}

StatusBadgeRule statusBadgeOf(const Integration& integration)
{
    // Tested first: a connected integration shows the link badge even when its status is beta. A
    // status not named here falls through to the coming soon badge.
    if (isConnected(integration))
        return {StatusBadgeRule::Colour::violet, u"integration.status.connected"_s, u"link"_s};
    if (integration.status == u"available")
        return {StatusBadgeRule::Colour::success, u"integration.status.available"_s, u"check_circle_outline"_s};
    if (integration.status == u"beta")
        return {StatusBadgeRule::Colour::warning, u"integration.status.beta"_s, u"science"_s};
    return {StatusBadgeRule::Colour::muted, u"integration.status.coming_soon"_s, u"schedule"_s};
}

QString wordText(const QString& prefix, const QString& word)
{
    const QString key = prefix + word;
    // The lookup is made for the current language only, and an empty word never reaches it as a
    // bare prefix.
    if (word.isEmpty() || !Strings::has(AppLocale::instance().code.value(), key))
        return word;
    return Strings::of(key);
}

QString categoryIcon(const QString& category)
{
    if (category == u"accounting")
        return u"calculate"_s;
    if (category == u"banking")
        return u"account_balance"_s;
    if (category == u"e_invoicing")
        return u"hub"_s;
    if (category == u"documents")
        return u"folder"_s;
    if (category == u"payments")
        return u"payments"_s;
    return u"code"_s;
}

QString capabilityIcon(const QString& capability)
{
    if (capability == u"import_documents")
        return u"description"_s;
    if (capability == u"import_bank")
        return u"account_balance"_s;
    if (capability == u"import_assets")
        return u"inventory"_s;
    if (capability == u"export_entries")
        return u"upload"_s;
    if (capability == u"e_invoicing")
        return u"hub"_s;
    return u"bolt"_s;
}

std::vector<CardControlRule> cardControls(const Integration& integration, bool interested)
{
    const bool connected = isConnected(integration);
    // A client account that is still coming soon is treated like any other integration, so it gets
    // no connect button from its slug alone.
    const bool clientAccount = isClientAccount(integration) && !integration.isComingSoon();
    std::vector<CardControlRule> controls;
    // Connecting a client account doesn't depend on the "activate" action, and the else keeps both
    // buttons from standing on one card.
    if (clientAccount && !connected)
        controls.push_back({CardControl::connectClient, true});
    else if (integration.can(u"activate"_s) && !connected)
        controls.push_back({CardControl::activate, true});
    // Synchronising is the filled button only once connected and with no activation on offer, so
    // it doesn't compete with the activate button.
    if (integration.can(u"sync"_s))
        controls.push_back({CardControl::sync, connected && !integration.can(u"activate"_s)});
    // Needs a tab to open as well as the action, and is the one control left enabled while the
    // card is busy.
    if (integration.can(u"open_tab"_s) && integration.openTab)
        controls.push_back({CardControl::open, false, true});
    if (integration.can(u"configure"_s))
        controls.push_back({CardControl::configure, false});
    if (integration.can(u"deactivate"_s))
        controls.push_back({clientAccount ? CardControl::disconnectClient : CardControl::deactivate, false});
    if (integration.can(u"notify_me"_s) && !interested)
        controls.push_back({CardControl::notifyMe, false});
    return controls;
}

std::optional<QString> summaryText(const std::optional<IntegrationSyncSummary>& summary)
{
    if (!summary)
        return std::nullopt;
    QStringList parts;
    const auto count = [&](const char* key, const std::optional<std::int64_t>& n) {
        // A count of zero is still listed; only a missing count is skipped.
        if (n)
            parts.append(Strings::of(QString::fromLatin1(key), {{u"n"_s, QString::number(*n)}}));
    };
    count("integrations.count_documents", summary->documents);
    count("integrations.count_bank", summary->bankTransactions);
    count("integrations.count_assets", summary->fixedAssets);
    if (!parts.isEmpty())
        return parts.join(u", "_s);
    return summary->message;
}

std::optional<AssetMonogram> assetMonogram(const QString& name)
{
    struct Known {
        const char16_t* name;
        const char16_t* letters;
        Hue hue;
    };
    static constexpr Known known[] = {
        {u"brevalund", u"BR", Hue::emerald}, {u"codabill", u"CB", Hue::sky},    {u"codabox", u"CX", Hue::teal},
        {u"exact", u"EX", Hue::red},         {u"file_import", u"FI", Hue::slate}, {u"horus", u"HO", Hue::violet},
        {u"magello", u"MG", Hue::amber},     {u"octopus", u"OC", Hue::sky},     {u"peppol", u"PE", Hue::indigo},
        {u"ponto", u"PO", Hue::teal},        {u"winauditor", u"WA", Hue::violet}, {u"winbooks", u"WB", Hue::amber},
        {u"wings", u"WI", Hue::sky},
    };
    // The match is exact and the table is in lower case with underscores, so callers must
    // normalise the name first, as assetLogoName does.
    for (const Known& k : known)
        if (name == QStringView(k.name))
            return AssetMonogram{QString::fromUtf16(k.letters), k.hue};
    return std::nullopt;
}

std::optional<QString> assetLogoName(const QString& slug, const std::optional<QString>& logoUrl)
{
    const auto normal = [](QString name) { return name.toLower().replace(u'-', u'_'); };
    const QString bySlug = normal(slug);
    if (assetMonogram(bySlug))
        return bySlug;
    if (!logoUrl || logoUrl->isEmpty())
        return std::nullopt;
    // A path ending in "logos/File-Import.png?v=2" loses its query, then its folders, then its
    // extension, and is looked up as "file_import". The query goes first because it may itself
    // hold a slash or a dot.
    QString last = *logoUrl;
    // The query and the fragment are no part of the file's name.
    for (const QChar cut : {u'?', u'#'})
        if (const auto at = last.indexOf(cut); at >= 0)
            last.truncate(at);
    last = last.section(u'/', -1);
    const auto dot = last.lastIndexOf(u'.');
    // A dot in first place is kept, since cutting there would leave an empty name.
    if (dot > 0)
        last.truncate(dot);
    const QString byAddress = normal(last);
    if (assetMonogram(byAddress))
        return byAddress;
    return std::nullopt;
}

std::uint32_t slugHash(const QString& slug)
{
    std::uint32_t hash = 2166136261u;
    for (const QChar unit : slug) {
        hash ^= unit.unicode();
        // Unsigned arithmetic wraps modulo 2^32, which the hash relies on.
        hash *= 16777619u;
    }
    return hash;
}

LogoColour logoColour(const QString& slug)
{
    static const LogoColour colours[6] = {{Tone::violet, std::nullopt}, {Tone::blue, std::nullopt},
                                          {Tone::green, std::nullopt},  {Tone::amber, std::nullopt},
                                          {std::nullopt, Hue::lightSky}, {std::nullopt, Hue::pink}};
    // The slug "a" hashes to 3826002220, and the remainder by 6 is 4: light sky. Reordering or
    // resizing the table would recolour existing logos.
    return colours[slugHash(slug) % 6];
}

} // namespace kv::integrations
