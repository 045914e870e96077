/*
 * Checks the rules that shape the integrations catalogue: which entries pass the filters, how the
 * grid is measured, and which controls, badge, summary and logo a card gets. The filter cases
 * share one small list, rebuilt at each call, and compare slugs in order. The card cases parse a
 * line of JSON holding just the fields the rule needs, so absent fields are tested too. Cases that
 * expect English words set the interface language first, because the texts are read from the
 * current one.
 */
#include <gtest/gtest.h>

#include "features/integrations/logic/integration_rules.h"
#include "integration_fixture.h"

using namespace Qt::StringLiterals;
using namespace kv;
using namespace kv::integrations;
using kvtest::integrationOf;

namespace {

// Four entries with four different statuses, in an order the filters must keep. The third is
// coming and yet connected, and the fourth has a status and a category that the rules treat as
// unknown; both are there for the edge cases below, so changing them changes several expectations.
std::vector<Integration> catalogue()
{
    return {
        integrationOf(R"({"slug":"winauditor","name":"WinAuditor","category":"accounting","status":"available",
                          "description":"Sends documents"})"),
        integrationOf(R"({"slug":"file_import","name":"Import","category":"banking","status":"beta"})"),
        integrationOf(R"({"slug":"peppol","name":"Peppol","category":"e_invoicing","status":"coming_soon",
                          "connection":{"is_active":true}})"),
        integrationOf(R"({"slug":"zapier","name":"Zapier","category":"automation","status":"preview"})"),
    };
}

// Reduces a list to its slugs, which keeps the order visible and makes a failure readable.
QStringList slugs(const std::vector<Integration>& list)
{
    QStringList out;
    for (const Integration& i : list)
        out.append(i.slug);
    return out;
}

} // namespace

TEST(IntegrationFilter, KeepsTheServiceOrderThroughEachFilter)
{
    struct Case {
        const char* name;
        CatalogueFilter filter;
        QStringList expected;
    };
    // A filter is written as category, availability and search text. Available means everything
    // not coming, so the "preview" entry passes. The search text is trimmed and compared without
    // case: "  FILE_imp " finds "file_import", and "sends" finds "Sends documents".
    const Case cases[] = {
        {"everything", {}, {u"winauditor"_s, u"file_import"_s, u"peppol"_s, u"zapier"_s}},
        {"a category", {u"banking"_s, Availability::all, {}}, {u"file_import"_s}},
        {"available keeps beta and unknown statuses", {std::nullopt, Availability::available, {}},
         {u"winauditor"_s, u"file_import"_s, u"zapier"_s}},
        // Connected or not, a coming integration is coming.
        {"coming", {std::nullopt, Availability::coming, {}}, {u"peppol"_s}},
        {"search by slug", {std::nullopt, Availability::all, u"  FILE_imp "_s}, {u"file_import"_s}},
        {"search by description", {std::nullopt, Availability::all, u"sends"_s}, {u"winauditor"_s}},
        {"an unknown category is found by search", {std::nullopt, Availability::all, u"zap"_s}, {u"zapier"_s}},
        {"nothing left", {u"payments"_s, Availability::all, {}}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(slugs(filtered(catalogue(), c.filter)), c.expected) << c.name;
}

TEST(IntegrationFilter, ChipsComeFromTheWholeListInTheirOwnOrder)
{
    // "automation" is in the list but gets no chip, which is why search has to be able to find
    // that entry.
    EXPECT_EQ(chipCategories(catalogue()), (QStringList{u"accounting"_s, u"banking"_s, u"e_invoicing"_s}));
    EXPECT_EQ(toggledCategory(std::nullopt, u"banking"_s), u"banking"_s);
    // Pressing the chosen chip again clears the category; pressing another replaces it, so at most
    // one is active.
    EXPECT_EQ(toggledCategory(u"banking"_s, u"banking"_s), std::nullopt);
    EXPECT_EQ(toggledCategory(u"banking"_s, u"api"_s), u"api"_s);
}

TEST(IntegrationGrid, ColumnsRowsAndTextWidth)
{
    // Each pair of widths stands on both sides of a limit, and the limit itself belongs to the
    // larger count: 699 gives one column, 700 two.
    const std::pair<double, int> widths[] = {{699, 1}, {700, 2}, {1049, 2}, {1050, 3}, {1499, 3}, {1500, 4}};
    for (const auto& [width, columns] : widths)
        EXPECT_EQ(gridColumns(width), columns) << width;
    // Two columns of 1014 share 14 of gap; each card keeps (12 + 4) on both sides and its border.
    EXPECT_DOUBLE_EQ(cardTextWidth(1014, 2, 12), 500 - 32 - 2);
    // Up to three lines fit in the base height of 304. Each further line adds 16.6 and the total
    // is rounded up: 304 + 16.6 = 320.6 gives 321, and 304 + 33.2 = 337.2 gives 338. The sixth
    // line adds nothing, so the height stops growing at five.
    const std::pair<int, int> lines[] = {{0, 304}, {3, 304}, {4, 321}, {5, 338}, {6, 338}};
    for (const auto& [count, height] : lines)
        EXPECT_EQ(gridRowHeight(count, 16.6), height) << count;
}

TEST(IntegrationCard, ControlsFollowTheIntegrationsState)
{
    using C = CardControl;
    struct Case {
        const char* name;
        const char* json;
        bool interested;
        std::vector<std::pair<C, bool>> expected; // control, primary
    };
    // The actions sent by the service are a starting point, not the final list. An active
    // connection drops "activate", "open_tab" needs a tab to open, and "notify_me" goes away once
    // interest is registered. For a client account the same two actions become connectClient and
    // disconnectClient, but not while the integration is still coming.
    const Case cases[] = {
        {"a client account offers the connection", R"({"slug":"exact","status":"available","actions":["activate","deactivate"]})",
         false, {{C::connectClient, true}, {C::disconnectClient, false}}},
        {"a connected client account", R"({"slug":"wings","status":"available","connection":{"is_active":true},
           "actions":["sync","deactivate"]})", false, {{C::sync, true}, {C::disconnectClient, false}}},
        {"a coming client account is like any other", R"({"slug":"horus","status":"coming_soon","actions":["activate","deactivate"]})",
         false, {{C::activate, true}, {C::deactivate, false}}},
        {"connected but still allowing activation", R"({"slug":"x","status":"available","connection":{"is_active":true},
           "actions":["activate","sync","configure"]})", false, {{C::sync, false}, {C::configure, false}}},
        {"open needs a tab", R"({"slug":"x","actions":["open_tab"]})", false, {}},
        {"open with a tab", R"({"slug":"x","open_tab":"peppol","actions":["open_tab"]})", false, {{C::open, false}}},
        {"interest once", R"({"slug":"x","actions":["notify_me"]})", false, {{C::notifyMe, false}}},
        {"interest registered", R"({"slug":"x","actions":["notify_me"]})", true, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<C, bool>> got;
        // The controls are collected in the order returned, so the comparison below also fixes
        // their place on the card.
        for (const CardControlRule& rule : cardControls(integrationOf(c.json), c.interested)) {
            got.emplace_back(rule.control, rule.primary);
            // Opening a tab is the one control that stays usable while the card is busy.
            EXPECT_EQ(rule.enabledWhileBusy, rule.control == C::open) << c.name;
        }
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(IntegrationCard, BadgeByConnectionThenStatus)
{
    using Colour = StatusBadgeRule::Colour;
    // A coming integration stays violet even with an active connection, and an inactive connection
    // leaves the status in charge. A status outside the known ones, or none at all, gives the
    // muted colour.
    const std::pair<const char*, Colour> cases[] = {
        {R"({"status":"coming_soon","connection":{"is_active":true}})", Colour::violet},
        {R"({"status":"available","connection":{"is_active":false}})", Colour::success},
        {R"({"status":"beta"})", Colour::warning},
        {R"({"status":"connected"})", Colour::muted},
        {R"({})", Colour::muted},
    };
    for (const auto& [json, colour] : cases)
        EXPECT_EQ(statusBadgeOf(integrationOf(json)).colour, colour) << json;
    // A category without a chip still has an icon.
    EXPECT_EQ(categoryIcon(u"automation"_s), u"code"_s);
}

TEST(IntegrationCard, AWordTheCataloguesDoNotHoldShowsAsTheServiceSentIt)
{
    const kvtest::InterfaceLanguage english(u"en"_s);
    // The prefix and the word together form the key looked up. When the key is not found the bare
    // word is shown, without the prefix, and an empty word gives an empty text.
    EXPECT_EQ(wordText(u"integration.category."_s, u"accounting"_s), u"Accounting"_s);
    EXPECT_EQ(wordText(u"integration.category."_s, u"automation"_s), u"automation"_s);
    EXPECT_EQ(wordText(u"integrations.connection."_s, u"paused"_s), u"paused"_s);
    EXPECT_EQ(wordText(u"integrations.run_status."_s, QString()), QString());
}

TEST(IntegrationCard, SummaryCountsOrMessage)
{
    const kvtest::InterfaceLanguage english(u"en"_s);
    // Counts win over the message, which is shown just when there are none. Zero is a count like
    // another: "documents":0 gives a text, while a missing field gives nothing.
    const std::pair<const char*, std::optional<QString>> cases[] = {
        {R"({"documents":0})", u"0 documents"_s},
        {R"({"documents":3,"fixed_assets":1,"message":"ok"})", u"3 documents, 1 fixed assets"_s},
        {R"({"message":"Nothing new"})", u"Nothing new"_s},
        {R"({})", std::nullopt},
    };
    for (const auto& [json, expected] : cases)
        EXPECT_EQ(summaryText(IntegrationSyncSummary::fromJson(Json::parse(json))), expected) << json;
    EXPECT_EQ(summaryText(std::nullopt), std::nullopt);
}

TEST(IntegrationLogo, AssetByNameOrAddress)
{
    // The slug is tried first, in lower case and with hyphens as underscores. If it has no asset,
    // the last part of the address is used without its query and extension: "File-Import.PNG"
    // becomes "file_import". A name that starts with its dot has nothing left before it, so
    // ".peppol" finds no logo.
    const std::tuple<const char*, const char*, std::optional<QString>> cases[] = {
        {"Wings", nullptr, u"wings"_s},
        {"file-import", nullptr, u"file_import"_s},
        {"acme", "https://cdn.example.com/logos/File-Import.PNG", u"file_import"_s},
        {"acme", "https://cdn.example.com/logos/winbooks.svg?v=3", u"winbooks"_s},
        {"acme", "https://cdn.example.com/logos/.peppol", std::nullopt},
        {"acme", "https://cdn.example.com/peppol", u"peppol"_s},
        {"acme", "https://cdn.example.com/logos/acme.png", std::nullopt},
        {"acme", nullptr, std::nullopt},
    };
    for (const auto& [slug, url, expected] : cases) {
        const std::optional<QString> address = url ? std::optional<QString>(QString::fromUtf8(url)) : std::nullopt;
        EXPECT_EQ(assetLogoName(QString::fromUtf8(slug), address), expected) << slug << " " << (url ? url : "");
    }
}

TEST(IntegrationLogo, ColourIsFnvOverUtf16AndInitialsFallBack)
{
    // FNV-1a of the empty text is its offset basis; of "a" a known value.
    EXPECT_EQ(slugHash(QString()), 2166136261u);
    // The offset basis is combined with the unit 0x61 and then multiplied by the prime, in that
    // order; the product wraps at 32 bits, hence the unsigned constants.
    EXPECT_EQ(slugHash(u"a"_s), 0xE40C292Cu);
    // A unit above 0xFF counts as one unit, not as its UTF-8 bytes.
    EXPECT_EQ(slugHash(u"é"_s), (2166136261u ^ 0xE9u) * 16777619u);
    // The colour depends on the slug alone, so an integration keeps it from one display to the
    // next.
    EXPECT_EQ(logoColour(u"winauditor"_s), logoColour(u"winauditor"_s));
    EXPECT_EQ(logoColour(u"a"_s), (LogoColour{std::nullopt, Hue::lightSky})); // 0xE40C292C % 6 == 4
    EXPECT_EQ(integrationOf(R"({"slug":"x","name":"Q"})").initials(), u"Q"_s);
    // With neither a name nor a slug there is no letter to take, and a question mark fills the
    // place.
    EXPECT_EQ(integrationOf(R"({"slug":"","name":""})").initials(), u"?"_s);
}
