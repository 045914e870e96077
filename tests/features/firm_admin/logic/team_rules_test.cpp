/*
 * Checks the rules that turn a firm and its members into what the team page shows: avatar colours,
 * the row of numbers, count labels, which buttons a row offers, badges, role looks, dossier chips
 * and layout limits. Nearly all are plain functions fed with small JSON records, so a test needs
 * neither window nor service. BusyMarker and BusyState are the exception in having a state:
 * begin() sets the marker, end() clears it, and memberRowRules reads a marker to switch a row's
 * controls off. Several tests rest on what a missing field is taken to mean.
 */
#include <gtest/gtest.h>

#include "firm_fixture.h"

#include "features/firm_admin/logic/team_rules.h"
#include "l10n/strings.h"

using namespace kv;
using namespace kv::team;
using namespace Qt::StringLiterals;
using kvtest::firmOf;
using kvtest::memberOf;

namespace {

TEST(TeamRules, AvatarColourFoldsTheTrimmedLowerCasedSeed)
{
    // The first two rows differ by blanks and capitals only and must share an index. An empty seed
    // still has a colour, index 1.
    struct C {
        QString seed;
        int index;
    } cases[] = {{u"abc"_s, 4}, {u" ABC "_s, 4}, {u"a"_s, 0}, {QString(), 1}};
    for (const auto& c : cases)
        EXPECT_EQ(avatarIndex(c.seed), c.index) << c.seed.toStdString();
    EXPECT_EQ(avatarShade(4).hue, Hue::pink);
    EXPECT_EQ(avatarShade(0).tone, Tone::violet);

    // A nameless firm takes its token's colour and "?".
    const Firm nameless = firmOf(R"({"public_token":"abc","name":""})");
    // The seed falls back to the token, so this firm gets index 4 like "abc" above. The initials
    // do not fall back with it.
    EXPECT_EQ(firmSeed(nameless), u"abc"_s);
    EXPECT_EQ(nameless.initials(), u"?"_s);
    // A nameless member takes the e-mail's.
    EXPECT_EQ(memberSeed(memberOf(R"({"id":1,"name":"  ","email":"x@y.be"})")), u"x@y.be"_s);
}

TEST(TeamRules, NumbersRowShowsWhatDiffers)
{
    using K = FirmDetail::Kind;
    // The kinds are listed in the order they are shown, and the comparison below is strict about
    // it: email comes before country.
    struct C {
        const char* json;
        std::vector<K> kinds;
    } cases[] = {
        // the VAT number's digits equal the enterprise number's: not shown again
        {R"({"enterprise_number":"0123.456.789","vat_number":"BE 0123.456.789","email":"a@b.be"})",
         {K::enterpriseNumber, K::email}},
        {R"({"enterprise_number":"0123.456.789","vat_number":"BE0999999999"})", {K::enterpriseNumber, K::vatNumber}},
        {R"({"vat_number":"BE0123456789"})", {K::vatNumber}},
        // neither number: the country, in capitals
        {R"({"country_code":"it","email":"a@b.be"})", {K::email, K::country}},
        {R"({"enterprise_number":"   ","vat_number":""})", {K::country}},
    };
    // In the first case "BE 0123.456.789" and "0123.456.789" both come down to 0123456789, so one
    // is left out; 0999999999 differs and stays. In the last, three blanks and an empty text both
    // count as no number, and the country is shown although the firm names none.
    for (const auto& c : cases) {
        std::vector<K> kinds;
        for (const FirmDetail& d : firmDetails(firmOf(c.json)))
            kinds.push_back(d.kind);
        EXPECT_EQ(kinds, c.kinds) << c.json;
    }
    EXPECT_EQ(firmDetails(firmOf(R"({"country_code":"it"})")).front().value, u"IT"_s);
}

TEST(TeamRules, CountLabelTakesTheSingularForOneAlone)
{
    // One takes the first key and no argument. Zero goes with two and the rest to the second key,
    // where n is filled in.
    EXPECT_EQ(countLabel(1, u"tv.members_one"_s, u"team.members_count"_s), Strings::of(u"tv.members_one"_s));
    for (int n : {0, 2})
        EXPECT_EQ(countLabel(n, u"tv.members_one"_s, u"team.members_count"_s),
                  Strings::of(u"team.members_count"_s, {{u"n"_s, QString::number(n)}}));
}

TEST(TeamRules, RowsFollowPermissionsAndTheMarker)
{
    const char* manager = R"({"can_manage":true})";
    // No can_manage at all, which is read as not being allowed to manage.
    const char* reader = R"({})";
    struct C {
        const char* name;
        const char* firm;
        const char* member;
        // An empty marker, {}, means that nothing is running.
        BusyMarker busy;
        // Filled by position in the rows below, so the order here must stay. With its own marker,
        // member 1 loses every control and gets the spinner. With the marker of member 2, only the
        // role menu goes off and the switch, key and assignment stay.
        bool roleMenuEnabled, activationSwitch, spinner, keyButton, keyRefused, assign;
    } cases[] = {
        {"reader sees no controls",
         reader,
         R"({"id":1,"password_reset":{"allowed":true}})",
         {},
         false,
         false,
         false,
         false,
         false,
         false},
        {"allowed", manager, R"({"id":1,"password_reset":{"allowed":true}})", {}, true, true, false, true, false, true},
        {"no reason, not allowed: no key",
         manager,
         R"({"id":1,"password_reset":{"allowed":false}})",
         {},
         true,
         true,
         false,
         false,
         false,
         true},
        {"refused for a reason",
         manager,
         R"({"id":1,"password_reset":{"allowed":false,"reason":"self"}})",
         {},
         true,
         true,
         false,
         true,
         true,
         true},
        {"allowed wins over a reason",
         manager,
         R"({"id":1,"password_reset":{"allowed":true,"reason":"self"}})",
         {},
         true,
         true,
         false,
         true,
         false,
         true},
        {"every dossier: no assignment",
         manager,
         R"({"id":1,"all_companies":true})",
         {},
         true,
         true,
         false,
         false,
         false,
         false},
        {"this row busy", manager, R"({"id":1,"password_reset":{"allowed":true}})", BusyMarker::member(1), false, false,
         true, false, false, false},
        {"another row busy", manager, R"({"id":1,"password_reset":{"allowed":true}})", BusyMarker::member(2), false,
         true, false, true, false, true},
        {"adding", manager, R"({"id":1})", BusyMarker::adding(), false, true, false, false, false, true},
    };
    // Three of the cases come down to password_reset: allowed gives a key, a reason without
    // allowed gives a refused key, and neither gives none. The full-access and adding cases have
    // no password_reset, hence no key there either.
    for (const auto& c : cases) {
        const MemberRowRules r = memberRowRules(firmOf(c.firm), memberOf(c.member), c.busy);
        EXPECT_EQ(r.roleMenuEnabled, c.roleMenuEnabled) << c.name;
        EXPECT_EQ(r.activationSwitch, c.activationSwitch) << c.name;
        EXPECT_EQ(r.spinner, c.spinner) << c.name;
        EXPECT_EQ(r.keyButton, c.keyButton) << c.name;
        EXPECT_EQ(r.keyRefused, c.keyRefused) << c.name;
        EXPECT_EQ(r.assignButton, c.assign) << c.name;
    }
    // Here allowed is missing rather than false, and the reason alone is enough: "self" ends up in
    // the key of the text to show.
    const MemberRowRules refused =
        memberRowRules(firmOf(manager), memberOf(R"({"id":1,"password_reset":{"reason":"self"}})"), {});
    EXPECT_EQ(refused.reasonKey, u"mpw.reason.self"_s);
}

TEST(TeamRules, BusyMarkersAreTaggedValues)
{
    // A member whose id equals a number derived from a dossier's token is still another row.
    EXPECT_NE(BusyMarker::member(0), BusyMarker::dossier(QString()));
    EXPECT_NE(BusyMarker::member(1), BusyMarker::adding());
    EXPECT_EQ(BusyMarker::dossier(u"d1"_s), BusyMarker::dossier(u"d1"_s));
    // An empty token still makes a dossier marker. What counts is the kind of marker, not whether
    // its value is empty.
    EXPECT_FALSE(BusyMarker::dossier(QString()).isNone());

    // The newest action takes the marker over; whichever ends first clears it.
    BusyState state;
    state.begin(BusyMarker::member(1));
    state.begin(BusyMarker::dossier(u"d1"_s));
    EXPECT_EQ(state.current(), BusyMarker::dossier(u"d1"_s));
    // end() names no marker and begins are not counted: after two begins, a single end leaves the
    // state idle.
    state.end();
    EXPECT_TRUE(state.idle());
}

TEST(TeamRules, TemporaryPasswordBadgeAndSource)
{
    // Both dated rows that get a badge have the same expires_at; the expired flag is what
    // separates them.
    struct C {
        const char* member;
        TempPasswordBadge badge;
        TeamTone source;
    } cases[] = {
        {R"({"id":1})", TempPasswordBadge::none, TeamTone::slate},
        {R"({"id":1,"temp_password":{"expires_at":"2026-01-02T10:00:00Z"}})", TempPasswordBadge::pending,
         TeamTone::slate},
        {R"({"id":1,"auth_source":"brevalund","temp_password":{"expires_at":"2026-01-02T10:00:00Z","expired":true}})",
         TempPasswordBadge::expired, TeamTone::sky},
        // no date: no badge, whatever the flag
        {R"({"id":1,"temp_password":{"expired":true}})", TempPasswordBadge::none, TeamTone::slate},
    };
    for (const auto& c : cases) {
        // The firm "{}" gives no right to manage, so the badge and the tone of the source are
        // shown to readers too.
        const MemberRowRules r = memberRowRules(firmOf("{}"), memberOf(c.member), {});
        EXPECT_EQ(r.tempPassword, c.badge) << c.member;
        EXPECT_EQ(r.sourceTone, c.source) << c.member;
    }
}

TEST(TeamRules, RolesOutsideTheFourLookLikeEncoders)
{
    EXPECT_EQ(roleLook(u"admin"_s).tone, TeamTone::violet);
    EXPECT_EQ(roleLook(u"reviewer"_s).tone, TeamTone::amber);
    // Tone and icon fall back to those of encoder, but the label key is still made from the
    // unknown role itself.
    const RoleLook odd = roleLook(u"owner"_s);
    EXPECT_EQ(odd.tone, TeamTone::green);
    EXPECT_EQ(odd.icon, roleLook(u"encoder"_s).icon);
    EXPECT_EQ(odd.labelKey, u"team.role.owner"_s);
}

TEST(TeamRules, DossierChips)
{
    // Ann and Bob both reach every dossier, but Bob is inactive. Cas has no flag here, so that a
    // dossier's own entry can say he is inactive.
    const Firm firm = firmOf(R"({"members":[
        {"id":1,"name":"Ann","all_companies":true,"is_active":true},
        {"id":2,"name":"Bob","all_companies":true,"is_active":false},
        {"id":3,"name":"Cas"}]})");
    const std::string full = Strings::of(u"team.full_access"_s).toStdString();
    struct C {
        const char* company;
        // The label and whether the chip is highlighted, in the order drawn: full-access members
        // first, then the dossier's own entries. An entry without a role is labelled encoder.
        std::vector<std::pair<std::string, bool>> chips;
    } cases[] = {
        // the inactive full-access member is on no card
        {R"({"members":[]})", {{"Ann · " + full, false}}},
        // a full-access member listed by the dossier as well stays twice; an inactive entry is muted
        {R"({"members":[{"id":1,"name":"Ann","role":"manager"},{"id":3,"name":"Cas","is_active":false}]})",
         {{"Ann · " + full, false},
          {"Ann · " + Strings::of(u"team.company_role.manager"_s).toStdString(), true},
          {"Cas · " + Strings::of(u"team.company_role.encoder"_s).toStdString(), false}}},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<std::string, bool>> chips;
        for (const Chip& chip : dossierChips(firm, FirmCompany::fromJson(Json::parse(c.company))))
            chips.emplace_back(chip.label.toStdString(), chip.highlighted);
        EXPECT_EQ(chips, c.chips) << c.company;
    }
    // Nobody at all: no chip (the card says "team.no_members").
    EXPECT_TRUE(dossierChips(firmOf("{}"), FirmCompany::fromJson(Json::parse("{}"))).empty());
}

TEST(TeamRules, LayoutsAndEntrance)
{
    // Each limit is checked on both sides: 740 is the first wide width, and 600 the first at which
    // the firm's card is no longer compact.
    EXPECT_TRUE(wideMembersList(740));
    EXPECT_FALSE(wideMembersList(739));
    EXPECT_TRUE(compactFirmCard(599));
    EXPECT_FALSE(compactFirmCard(600));
    // Only the rows first on screen wait their turn: the 300th row does not wait 6 s.
    EXPECT_EQ(entranceDelayMs(3, 12), 60);
    // Row 3 waits 60 ms, so 20 ms a row; at that pace row 299 would wait 5980 ms. Being past the
    // first 12, it does not wait at all.
    EXPECT_EQ(entranceDelayMs(299, 12), 0);
    EXPECT_EQ(errorShownFor(422), ErrorShown::dialog);
    // The empty optional stands for a failure without any status, which is told like a 403 or a
    // 500.
    for (std::optional<int> s : {std::optional<int>(403), std::optional<int>(500), std::optional<int>()})
        EXPECT_EQ(errorShownFor(s), ErrorShown::snack);
}

} // namespace
