/*
 * Checks the logic behind the firm's catalogue of integrations on JSON text and plain values, with
 * no widget and no service call. The list made by listedEntries feeds both countIn and
 * filterEntries, so the counts and the search results are expected to agree. An account's state is
 * read straight from its JSON, where a missing or wrongly typed field has to give a defined
 * answer.
 */
#include <gtest/gtest.h>

#include "connector_fixture.h"
#include "features/connector/logic/firm_catalogue.h"
#include "l10n/strings.h"
#include "util/partner_branding.h"

using namespace Qt::StringLiterals;
using namespace kv;
using namespace kv::connector;

TEST(FirmCatalogue, ListsNineOrTenWithTheirCounts)
{
    // The bare 3 and the object without a provider must be passed over, neither matched nor
    // failing the lookup.
    const Json without = Json::parse(R"({"items":[{"provider":"exact"},3,{"state":{}}]})");
    const Json with =
        Json::parse(R"({"items":[{"provider":"exact"},{"provider":"winauditor","state":{"configured":true}}]})");
    EXPECT_FALSE(winauditorItem(without));
    EXPECT_FALSE(winauditorItem(Json::parse(R"({"items":null})")));
    ASSERT_TRUE(winauditorItem(with));

    const auto nine = listedEntries(false);
    ASSERT_EQ(nine.size(), 9u);
    EXPECT_EQ(countIn(nine, u"closing"_s), 1);
    const auto ten = listedEntries(true);
    ASSERT_EQ(ten.size(), 10u);
    EXPECT_EQ(ten.front().slug, u"winauditor"_s);
    // 5 + 2 + 3 = 10: each entry counts under one category, and "all" counts the whole list. The
    // winauditor entry takes "closing" from 1 to 2.
    EXPECT_EQ((std::vector{countIn(ten, u"all"_s), countIn(ten, u"accounting"_s), countIn(ten, u"closing"_s),
                           countIn(ten, u"crm"_s)}),
              (std::vector{10, 5, 2, 3}));
    for (const CatalogueEntry& entry : catalogue())
        EXPECT_TRUE(PartnerBranding::of(entry.slug)) << entry.slug.toStdString();
}

TEST(FirmCatalogue, SearchReadsNameDescriptionCategoryAndSlug)
{
    // The search reads translated texts, so the matches below hold only with the language fixed.
    const kvtest::ConnectorLanguage english(u"en"_s);
    const auto text = [](const QString& key) { return Strings::of(key); };
    const auto slugs = [&](const QString& category, const QString& search) {
        QStringList out;
        for (const CatalogueEntry& entry : filterEntries(listedEntries(true), category, search, text))
            out << entry.slug;
        return out;
    };
    // None of these slugs contains "crm": the match comes from the other texts searched.
    EXPECT_EQ(slugs(u"all"_s, u"crm"_s), (QStringList{u"teamleader"_s, u"google_calendar"_s, u"outlook"_s}));
    EXPECT_EQ(slugs(u"all"_s, u"  GOOGLE "_s), QStringList{u"google_calendar"_s});
    // Category and search must both hold: google_calendar matches the word but is not in
    // accounting.
    EXPECT_EQ(slugs(u"accounting"_s, u"google"_s), QStringList());
    EXPECT_EQ(slugs(u"closing"_s, QString()), (QStringList{u"winauditor"_s, u"silverfin"_s}));
}

TEST(FirmCatalogue, AccountStatusAndVisibleDossiers)
{
    struct Case {
        const char* state;
        QString key;
        Role role;
    };
    // Only a boolean true counts as configured, the string "true" does not, and until then the
    // test result is ignored. Once configured, a null result reads like an absent one: untested.
    const Case cases[] = {
        {R"({})", u"fi.status_none"_s, Role::muted},
        {R"({"last_test_ok":true})", u"fi.status_none"_s, Role::muted},
        {R"({"configured":"true","last_test_ok":true})", u"fi.status_none"_s, Role::muted},
        {R"({"configured":true,"last_test_ok":true})", u"fi.status_ok"_s, Role::success},
        {R"({"configured":true,"last_test_ok":false})", u"fi.status_ko"_s, Role::error},
        {R"({"configured":true})", u"fi.status_untested"_s, Role::warning},
        {R"({"configured":true,"last_test_ok":null})", u"fi.status_untested"_s, Role::warning},
    };
    for (const Case& c : cases) {
        const AccountStatus status = accountStatus(Json::parse(c.state));
        EXPECT_EQ(status.labelKey, c.key) << c.state;
        EXPECT_EQ(status.role, c.role) << c.state;
    }
    EXPECT_EQ(visibleDossiers(Json::parse(R"({"dossiers_count":4})")), 4);
    // Zero and a number written as text give no value at all, not a count of 0.
    EXPECT_FALSE(visibleDossiers(Json::parse(R"({"dossiers_count":0})")));
    EXPECT_FALSE(visibleDossiers(Json::parse(R"({"dossiers_count":"4"})")));
    EXPECT_FALSE(visibleDossiers(Json::parse(R"({})")));
}

TEST(FirmCatalogue, FirstSaveNeedsLoginAndKey)
{
    struct Case {
        bool configured;
        QString login;
        QString key;
        bool missing;
    };
    // A key of spaces counts as missing; an account already configured may leave both fields
    // empty.
    const Case cases[] = {
        {false, u"a@b.be"_s, u"k"_s, false},
        {false, u"a@b.be"_s, u"   "_s, true},
        {false, QString(), u"k"_s, true},
        {true, QString(), QString(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(credentialsMissing(c.configured, c.login, c.key), c.missing) << c.login.toStdString();
    // 1050 is the first width with three columns; the flag forces one column however wide the
    // page.
    EXPECT_EQ(gridColumns(1050, false), 3);
    EXPECT_EQ(gridColumns(1049, false), 2);
    EXPECT_EQ(gridColumns(639, false), 1);
    EXPECT_EQ(gridColumns(1200, true), 1);
}
