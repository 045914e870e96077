// The phone's search over the hub, its folding and the recent searches.
#include <gtest/gtest.h>

#include "mobile/logic/mobile_search.h"
#include "mobile/mobile_fake_source.h"
#include "util/preferences.h"

using namespace kv;
using namespace kvtest;
using namespace Qt::StringLiterals;

namespace {

// Spaces, tabs, dots, dashes and slashes vanish altogether, so a folded name is one unbroken run
// of letters and digits. The ligatures become a single letter: "Œuvre" gives "ouvre", not
// "oeuvre". In the last row the case and the space are still folded, though the letters themselves
// stay.
TEST(MobileSearchFold, FoldsAccentsCaseAndPunctuation)
{
    const std::vector<std::pair<QString, QString>> cases{
        {u"Société Générale"_s, u"societegenerale"_s}, {u"SOCIÉTÉ-GÉNÉRALE"_s, u"societegenerale"_s},
        {u"Œuvre / Cæsar"_s, u"ouvrecasar"_s},         {u"0412.345.678"_s, u"0412345678"_s},
        {u"Müller\tñandú"_s, u"mullernandu"_s},        {u"ß Ø"_s, u"ßø"_s}, // outside the two lines: kept
    };
    for (const auto& [text, folded] : cases)
        EXPECT_EQ(MobileSearchResults::fold(text), folded) << text.toStdString();
}

// Three companies, one conversation and one firm member, so the expected counts can never pass 3,
// 1 and 1. Adding a record here changes the row "only_punctuation", which finds them all.
void seedSearch(MobileFakeSource& s)
{
    // One number is stored bare and the other with dots, so that a query in either style can be
    // tried against the opposite one.
    s.companyList = {mobileCompany("sg", "Société Générale de Gestion", u"0412345678"_s),
                     mobileCompany("dp", "Dupont", u"0798.765.432"_s), mobileCompany("bx", "Boulangerie")};
    // Goes by position: index 2 is "Boulangerie", the last company in the list above.
    s.companyList[2].city = u"Liège"_s;
    s.inboxBody =
        Json{{"items",
              {mobileItem("dp", {{"name", "Dupont"},
                                 {"last_message", {{"message", "Voici le relevé"}, {"sender_name", "Léa Dupont"}}}})}}};
    s.userFirms = {mobileFirmRef("f1", "Delvaux")};
    Firm f;
    f.name = u"Fiduciaire Delvaux"_s;
    FirmMember m;
    m.name = u"Gérard Socquet"_s;
    m.email = u"gerard@fidu.test"_s;
    f.members = {m};
    // The key must equal the token of the firm reference above, since the fake source looks the
    // firm up by it.
    s.firmsByToken = {{u"f1"_s, f}};
}

struct SearchCase {
    const char* name;
    QString query;
    std::size_t dossiers;
    std::size_t conversations;
    std::size_t contacts;
};

class MobileSearchRun : public ::testing::TestWithParam<SearchCase> {};

// The hub is seeded before its data object is built, and the search sees the records only once
// `refresh()` has loaded them.
TEST_P(MobileSearchRun, MatchesEveryWordAnywhere)
{
    MobileTestHub hub(seedSearch);
    hub.refresh();
    const auto r = MobileSearchResults::run(*hub.data, GetParam().query);
    EXPECT_EQ(r.dossiers.size(), GetParam().dossiers);
    EXPECT_EQ(r.conversations.size(), GetParam().conversations);
    EXPECT_EQ(r.contacts.size(), GetParam().contacts);
    // `isEmpty()` must agree with the three lists: true exactly when the expected counts add up to
    // 0.
    EXPECT_EQ(r.isEmpty(), GetParam().dossiers + GetParam().conversations + GetParam().contacts == 0);
}

// Each word is folded by itself and must be found somewhere in the record. "gen soc" finds
// "societegeneraledegestion", but not the contact "Gérard Socquet", who has "soc" and no "gen".
// "0412.34" folds to "041234", which begins "0412345678". "dupont xyz" finds nothing although
// "dupont" alone would. Spaces alone yield no word and so no result, unlike punctuation alone.
INSTANTIATE_TEST_SUITE_P(Cases, MobileSearchRun,
                         ::testing::Values(SearchCase{"spaces_only", u"   "_s, 0, 0, 0},
                                           SearchCase{"gen_soc_any_order", u"gen soc"_s, 1, 0, 0},
                                           SearchCase{"dotted_prefix_finds_bare", u"0412.34"_s, 1, 0, 0},
                                           SearchCase{"bare_finds_dotted", u"0798765"_s, 1, 0, 0},
                                           SearchCase{"city_accent_blind", u"LIEGE"_s, 1, 0, 0},
                                           SearchCase{"sender_and_message", u"lea releve"_s, 0, 1, 0},
                                           SearchCase{"contact_by_firm_and_name", u"delvaux gérard"_s, 0, 0, 1},
                                           SearchCase{"across_spaces", u"générale de"_s, 1, 0, 0},
                                           // Dots alone fold to one empty word, which every record holds.
                                           SearchCase{"only_punctuation", u"./-"_s, 3, 1, 1},
                                           SearchCase{"one_word_missing", u"dupont xyz"_s, 0, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A plain TEST may share the name of the parameterized suite, because the instances of that one
// are registered as "Cases/MobileSearchRun".
TEST(MobileSearchRun, EachListStopsAtTwenty)
{
    MobileTestHub hub([](MobileFakeSource& s) {
        // One company more than the limit, all with the same name, so only the cut decides which
        // are left: t0 to t19 stay in the source's order and t20 is dropped.
        for (int i = 0; i < 21; ++i)
            s.companyList.push_back(mobileCompany(("t" + std::to_string(i)).c_str(), "Atelier"));
    });
    hub.refresh();
    const auto r = MobileSearchResults::run(*hub.data, u"atel"_s);
    // Stops the test on a wrong size, before `back()` is called on a list that might be empty.
    ASSERT_EQ(r.dossiers.size(), 20u);
    EXPECT_EQ(r.dossiers.back()->publicToken, u"t19"_s);
}

// `remember` takes the old list and returns the new one, so a row needs no stored preferences.
struct RememberCase {
    const char* name;
    QStringList before;
    QString text;
    QStringList after;
};

class MobileSearchRecent : public ::testing::TestWithParam<RememberCase> {};

TEST_P(MobileSearchRecent, RemembersNewestFirst)
{
    EXPECT_EQ(RecentSearches::remember(GetParam().before, GetParam().text), GetParam().after);
}

// The text is trimmed before it is measured: " a " leaves one letter and the list unchanged, " ab
// " is kept as "ab". A repeat in another case replaces the old entry and keeps the new spelling.
// With six entries stored, "new" goes in front and "f6" falls out, so the list holds six.
INSTANTIATE_TEST_SUITE_P(
    Cases, MobileSearchRecent,
    ::testing::Values(RememberCase{"one_letter_ignored", {u"ab"_s}, u" a "_s, {u"ab"_s}},
                      RememberCase{"two_letters_kept", {}, u" ab "_s, {u"ab"_s}},
                      RememberCase{"same_in_other_case_moves_up", {u"cd"_s, u"ab"_s}, u"AB"_s, {u"AB"_s, u"cd"_s}},
                      RememberCase{"seventh_drops_oldest",
                                   {u"f"_s + u"1"_s, u"f2"_s, u"f3"_s, u"f4"_s, u"f5"_s, u"f6"_s},
                                   u"new"_s,
                                   {u"new"_s, u"f1"_s, u"f2"_s, u"f3"_s, u"f4"_s, u"f5"_s}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MobileSearchRecent, StoredListRoundTripsAndUnreadableCountsAsEmpty)
{
    Preferences prefs;
    EXPECT_TRUE(RecentSearches::load(prefs).isEmpty());
    // A lone string where a list is expected counts as nothing stored; it is not taken as a list
    // of one.
    prefs.setValue(RecentSearches::key(), nlohmann::ordered_json("dupont"));
    EXPECT_TRUE(RecentSearches::load(prefs).isEmpty());
    // An entry that is not text is skipped by itself, and those around it survive in their order.
    prefs.setValue(RecentSearches::key(), nlohmann::ordered_json::array({"dupont", 3, "liège"}));
    EXPECT_EQ(RecentSearches::load(prefs), (QStringList{u"dupont"_s, u"liège"_s}));
    // Entries come back as typed, with capitals and accents; folding is not applied to what is
    // stored.
    RecentSearches::store(prefs, {u"ab"_s, u"Société"_s});
    EXPECT_EQ(RecentSearches::load(prefs), (QStringList{u"ab"_s, u"Société"_s}));
    RecentSearches::clear(prefs);
    // Clearing removes the key itself instead of leaving an empty list under it.
    EXPECT_FALSE(prefs.contains(RecentSearches::key()));
}

} // namespace
