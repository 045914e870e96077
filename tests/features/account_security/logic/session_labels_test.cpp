// What the security pages make of sign-in events, the login map's tile arithmetic, the account
// deletion's word and blockers, and the security page's small rules.
#include <gtest/gtest.h>

#include <set>

#include "features/account_security/logic/account_deletion_rules.h"
#include "features/account_security/logic/map_tiles.h"
#include "features/account_security/logic/security_rules.h"
#include "features/account_security/logic/session_labels.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Every expected text of these tests is English, and the language sits in one shared AppLocale.
// AccountDeletionRules below leaves that object on "fr", so the language is set again before each
// test here and the order of the tests does not matter.
class SessionLabelsTest : public ::testing::Test {
protected:
    void SetUp() override { AppLocale::instance().code.set(u"en"_s); }
};

TEST_F(SessionLabelsTest, DurationsAtTheirEdges)
{
    // The rows stand in pairs on both sides of each change of unit. Under an hour the seconds are
    // dropped (3599 is 59 min); from an hour on the minutes take two digits (3900 = 3600 + 300
    // gives 05); from a day on the minutes go and the hours are not padded (183600 s is 2 days and
    // 3 hours).
    const std::vector<std::pair<std::int64_t, QString>> cases = {
        {0, u"0s"_s},          {45, u"45s"_s},
        {59, u"59s"_s},        {60, u"1 min"_s},
        {3599, u"59 min"_s},   {3600, u"1 h 00"_s},
        {3900, u"1 h 05"_s},   {86399, u"23 h 59"_s},
        {86400, u"1 j 0 h"_s}, {2 * 86400 + 3 * 3600, u"2 j 3 h"_s},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(formatSessionDuration(seconds), text) << seconds;
}

TEST_F(SessionLabelsTest, PlaceDropsBlanksAndRepeatsAndCoordinatesReadNumbersOrText)
{
    // The region equals the city, so it is said once; the country code is still added after it.
    EXPECT_EQ(loginPlace(Json{{"city", "Bruxelles"}, {"region", "Bruxelles"}, {"country_code", "BE"}}),
              u"Bruxelles, BE"_s);
    // A blank city and a null country count as missing. Were they joined as they are, the line
    // would carry stray commas.
    EXPECT_EQ(loginPlace(Json{{"city", " "}, {"region", "Flandre"}, {"country_code", nullptr}}), u"Flandre"_s);
    EXPECT_EQ(loginPlace(Json::object()), QString());
    EXPECT_EQ(loginPlace(Json::array()), QString()) << "not an object";

    // loginCoordinate takes a pointer so that an absent field can be passed as null. This object
    // owns the values pointed at and has to outlive the calls.
    const Json values = {{"text", "50.85"}, {"int", 4}, {"word", "nord"}, {"none", nullptr}, {"real", 4.35}};
    // The comparison is exact: text and literal must both round to the same double, so a detour
    // through float would fail here.
    EXPECT_EQ(loginCoordinate(&values.at("text")), 50.85);
    EXPECT_EQ(loginCoordinate(&values.at("int")), 4.0);
    EXPECT_EQ(loginCoordinate(&values.at("real")), 4.35);
    // Unreadable text gives no value rather than 0, since 0 is a real coordinate and would put the
    // sign-in on the equator or the Greenwich meridian.
    EXPECT_EQ(loginCoordinate(&values.at("word")), std::nullopt);
    EXPECT_EQ(loginCoordinate(&values.at("none")), std::nullopt);
    EXPECT_EQ(loginCoordinate(nullptr), std::nullopt);
}

TEST_F(SessionLabelsTest, DetailsLine)
{
    struct Case {
        const char* name;
        Json event;
        // The last use comes ready-made from the caller, not from the event. Without it the part
        // and its separator are both left out.
        std::optional<QString> lastUsed;
        QString expected;
    };
    // The rows together fix the order of the parts: time, last use, application or browser, then
    // the system. An app_label takes the browser's place but not the system's, so Safari
    // disappears and macOS stays. A duration of 3900.7 loses its fraction and reads as 3900, thus
    // 1 h 05; an event without a "success" field counts as a success there.
    const std::vector<Case> cases = {
        {"application before browser",
         {{"at_local", "02/03 09:00"}, {"app_label", "macOS 2.4"}, {"browser", "Safari"}, {"os", "macOS"}},
         std::nullopt,
         u"02/03 09:00 · Kestravon macOS 2.4 · macOS"_s},
        {"time_local when no at_local, and the last use",
         {{"time_local", "01/03 08:00"}, {"browser", "Firefox"}},
         u"today 10:12"_s,
         u"01/03 08:00 · today 10:12 · Firefox"_s},
        {"a method the catalogue lacks adds nothing; a reason it lacks shows as sent",
         {{"method", "carrier_pigeon"}, {"failure_reason", "moon_phase"}},
         std::nullopt,
         u"moon_phase"_s},
        {"known method and reason",
         {{"method", "totp"}, {"failure_reason", "wrong_password"}},
         std::nullopt,
         u"Authenticator app · Wrong password"_s},
        {"location first, else city and country (no region, repeats kept)",
         {{"city", "Gent"}, {"region", "Gent"}, {"country_code", "BE"}},
         std::nullopt,
         u"Gent, BE"_s},
        {"network word and provider, then the address",
         {{"location", "Liège, BE"}, {"network_type", "mobile"}, {"isp", "Proximus"}, {"ip", "81.2.3.4"}},
         std::nullopt,
         u"Liège, BE · Mobile network · Proximus · 81.2.3.4"_s},
        {"duration of a success", {{"duration_seconds", 3900.7}}, std::nullopt, u"Lasted 1 h 05"_s},
        {"no duration for a failure", {{"duration_seconds", 3900}, {"success", false}}, std::nullopt, QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sessionDetails(c.event, c.lastUsed), c.expected) << c.name;
}

TEST_F(SessionLabelsTest, BadgesAndTitlesAndIcons)
{
    // "true" in quotes is text, not a boolean, and is not converted.
    EXPECT_TRUE(sessionBadges(Json{{"network_type", "mobile"}, {"open", "true"}}).empty())
        << "a mobile network is no warning; \"open\" counts only as true";
    // Three sources feed one list: the open state, the network type, then one tag for each risk
    // flag in the order sent.
    const std::vector<SessionTag> tags = sessionBadges(
        Json{{"open", true}, {"network_type", "vpn"}, {"risk_flags", {"new_country", "impossible_travel"}}});
    const std::vector<SessionTag> expected = {{u"Open"_s, Tone::green},
                                              {u"VPN"_s, Tone::red},
                                              {u"New country"_s, Tone::red},
                                              {u"Impossible travel"_s, Tone::red}};
    // Whole lists are compared, so a wrong order, a wrong tone or an extra tag fails as well as a
    // wrong word.
    EXPECT_EQ(tags, expected);

    EXPECT_EQ(sessionTitle(Json{{"device_label", "MacBook de Marie"}}, u"Session"_s), u"MacBook de Marie"_s);
    // An empty label is treated like a missing one; otherwise the row would have a blank title.
    EXPECT_EQ(sessionTitle(Json{{"device_label", ""}}, u"Session"_s), u"Session"_s);
    // With no other field to go by, the client's own word is the platform, and "app" is one of the
    // words sessionIcon knows.
    EXPECT_EQ(sessionPlatform(Json{{"client", "app"}}), u"app"_s);
    EXPECT_EQ(sessionIcon(u"linux"_s), u"desktop_windows"_s);
    EXPECT_EQ(sessionIcon(u"app"_s), u"devices"_s);
    // An unknown platform still gets an icon, so a new word from the server cannot leave a gap.
    EXPECT_EQ(sessionIcon(u"amiga"_s), u"language"_s);
    EXPECT_TRUE(flagCode(u"BE"_s));
    // A three-letter country code is refused, not cut down to its first two letters.
    EXPECT_FALSE(flagCode(u"BEL"_s));
}

TEST(MapTiles, PointsFallOnTheTilesEveryMapUses)
{
    // Brussels at zoom 9: tile 262/171 (as the public tile servers number it).
    const QPointF brussels = worldPixel(50.8503, 4.3517, 9);
    // At zoom 9 the world is 2^9 = 512 tiles wide. (4.3517 + 180) / 360 * 512 is about 262.19,
    // hence column 262; the same point lies at about 171.7 from the top, hence row 171.
    EXPECT_EQ(int(brussels.x()) / kMapTileSize, 262);
    EXPECT_EQ(int(brussels.y()) / kMapTileSize, 171);
    // 85° N stays inside the world; beyond the projection's limit, clamped to its top row.
    EXPECT_EQ(int(worldPixel(85.0, 0, 9).y()) / kMapTileSize, 0);
    // The projection runs to infinity at the pole, so without the clamp this latitude would give a
    // negative pixel and a row that does not exist.
    EXPECT_GE(worldPixel(89.9, 0, 9).y(), 0.0);
    // Across the antimeridian the tiles wrap: a view on 179.9° E holds tiles of both ends.
    const std::vector<MapTile> tiles = tilesAround(0.0, 179.95, 9, QSize(420, 180));
    // Longitude 179.95 lies at about column 511.93, so the right half of the view soon passes the
    // last column. A set is enough, as the same column returns on several rows.
    std::set<int> columns;
    for (const MapTile& tile : tiles)
        columns.insert(tile.x);
    EXPECT_TRUE(columns.contains(511));
    EXPECT_TRUE(columns.contains(0));
    // The wrap must give column numbers that exist: what would be column 512 is asked for as 0.
    // Drawing it in the right place is left to topLeft.
    for (const MapTile& tile : tiles) {
        EXPECT_GE(tile.x, 0);
        EXPECT_LT(tile.x, 512);
    }
    // The point stands in the middle of the view: its tile is drawn so that it does.
    const std::vector<MapTile> around = tilesAround(50.8503, 4.3517, 9, QSize(420, 180));
    const auto own =
        std::find_if(around.begin(), around.end(), [](const MapTile& t) { return t.x == 262 && t.y == 171; });
    // Fatal on purpose: the lines below dereference the iterator, which would be past the end if
    // the tile were absent.
    ASSERT_NE(own, around.end());
    // Where the point lies inside its own tile, counted from the tile's top left corner.
    const QPointF inTile(brussels.x() - 262 * kMapTileSize, brussels.y() - 171 * kMapTileSize);
    // Half of 420 by 180 is 210 by 90. The tolerance of one pixel leaves room for a tile corner
    // placed on a whole pixel.
    EXPECT_NEAR(own->topLeft.x() + inTile.x(), 210, 1);
    EXPECT_NEAR(own->topLeft.y() + inTile.y(), 90, 1);

    // The base already ends in a slash and must not get a second one; after it come zoom, column
    // and row, in that order.
    EXPECT_EQ(tileAddress(u"https://tiles.example/"_s, 9, 261, 171), u"https://tiles.example/9/261/171.png"_s);
    EXPECT_EQ(tileAddress(QString(), 9, 1, 1), QString()) << "no server: the gradient only";
}

TEST(AccountDeletionRules, TheWordAndTheBlockers)
{
    AppLocale::instance().code.set(u"fr"_s);
    const QString word = u"SUPPRIMER"_s;
    // Case and outer blanks are ignored, but the word must be complete. The English "delete" is
    // accepted although the word passed in is French. Blank text never matches, so an untouched
    // field cannot confirm a deletion.
    const std::vector<std::pair<QString, bool>> typed = {
        {u"SUPPRIMER"_s, true}, {u"supprimer"_s, true}, {u"  Supprimer "_s, true},
        {u"delete"_s, true},    {u"DeLeTe"_s, true},    {u"SUPPRIME"_s, false},
        {u""_s, false},         {u"   "_s, false},
    };
    for (const auto& [text, matches] : typed)
        EXPECT_EQ(deletionWordMatches(text, word), matches) << text.toStdString();

    // The entry "junk" is not an object and is passed over without losing the two firms beside it;
    // their names keep the order sent.
    const DeletionBlockers two = deletionBlockers(Json{{"blockers",
                                                        {{{"type", "sole_firm_admin"}, {"name", "Fiduciaire Lambert"}},
                                                         {{"type", "sole_firm_admin"}, {"name", "Atelier Compta"}},
                                                         "junk"}}});
    EXPECT_EQ(two.soleAdminFirms, (QStringList{u"Fiduciaire Lambert"_s, u"Atelier Compta"_s}));
    EXPECT_FALSE(two.platformAdmin);
    EXPECT_TRUE(two.any);
    const DeletionBlockers admin = deletionBlockers(Json{{"blockers", {{{"type", "platform_admin"}}}}});
    EXPECT_TRUE(admin.platformAdmin);
    const DeletionBlockers other = deletionBlockers(Json{{"blockers", {{{"type", "open_invoices"}}}}});
    // A blocker of an unknown type still sets `any`. A page that looked at the two known kinds
    // alone would take the account for deletable.
    EXPECT_TRUE(other.any);
    EXPECT_TRUE(other.soleAdminFirms.isEmpty());
    EXPECT_FALSE(other.platformAdmin);
    EXPECT_FALSE(deletionBlockers(Json::object()).any);

    // A request is pending when the field holds an object; null means none, and a reply that is
    // not an object at all reads as none too.
    EXPECT_TRUE(deletionPending(Json{{"pending_request", {{"requested_at", "2025-03-07T10:00:00Z"}}}}));
    EXPECT_FALSE(deletionPending(Json{{"pending_request", nullptr}}));
    EXPECT_FALSE(deletionPending(Json::array()));
}

TEST(SecurityRules, SecretGroupsAndTheTextMessageCard)
{
    // 32 characters make eight groups of four. The spaces stand between groups, so there is none
    // at the end.
    EXPECT_EQ(groupedSecret(u"ABCDEFGHIJKLMNOPQRSTUVWXYZ234567"_s), u"ABCD EFGH IJKL MNOP QRST UVWX YZ23 4567"_s);
    // A rest shorter than four forms its own last group and is not padded.
    EXPECT_EQ(groupedSecret(u"ABCDEF"_s), u"ABCD EF"_s);
    EXPECT_EQ(groupedSecret(QString()), QString());
    // The first argument says whether text messages are offered, the second whether they are on;
    // either one is enough to show the card.
    EXPECT_FALSE(smsCardShown(false, false));
    EXPECT_TRUE(smsCardShown(false, true)) << "on but no longer offered: it stays, to be switched off";
    EXPECT_TRUE(smsCardShown(true, false));
    EXPECT_EQ(smsBadge(u" +32470123456 "_s), u"+32470123456"_s);
    // An empty number gives no badge at all, the same as no number, rather than a badge without
    // text.
    EXPECT_EQ(smsBadge(u""_s), std::nullopt);
    EXPECT_EQ(smsBadge(std::nullopt), std::nullopt);
}

} // namespace
