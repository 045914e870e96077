// What the approval screen shows of a sign-in attempt: the place, the coordinates and the
// detail rows read from the challenge as the service sent it.
#include <gtest/gtest.h>

#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/approve_login.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "support/memory_secret_store.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using kv::Json;

namespace {

// Feeds hand-built challenges to the sign-in approval code and compares what it makes of them:
// place text, coordinates, detail rows, choices, countdown and status. The first two tests call
// the free functions loginPlace and loginCoordinate; the fixture tests build a kv::ApproveLogin
// over a local API client and read the same facts back through it. The challenge is handed over at
// construction, and time moves when a test calls tick(), so no test waits for a real second. The
// fixture sets the language first, because the label for an unknown place is a translated text.
TEST(LoginPlace, DistinctNonEmptyPartsInOrder)
{
    struct Case {
        Json event;
        QString expected;
    };
    // A part that is empty, blank, null or not a text is dropped, and a region equal to the city
    // is named once. With no part left the result is empty; the translated "unknown" label comes
    // in later, in details().
    const Case cases[] = {
        {Json{{"city", "Namur"}, {"region", "Wallonie"}, {"country_code", "BE"}}, u"Namur, Wallonie, BE"_s},
        {Json{{"city", "Bruxelles"}, {"region", "Bruxelles"}, {"country_code", "BE"}}, u"Bruxelles, BE"_s},
        {Json{{"city", ""}, {"region", " "}, {"country_code", "LU"}}, u"LU"_s},
        {Json{{"city", nullptr}, {"region", 12}, {"country_code", "FR"}}, u"FR"_s},
        {Json::object(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kv::loginPlace(c.event), c.expected) << c.event.dump();
}

TEST(LoginCoordinate, NumbersAndNumericTexts)
{
    struct Case {
        Json value;
        std::optional<double> expected;
    };
    // Texts are trimmed and parsed, so " 12.5 " gives 12.5, but a boolean does not count as 1.
    // "nan" is refused although common number parsers accept it.
    const Case cases[] = {
        {50.85, 50.85},          {4, 4.0},           {"-3.25", -3.25},     {" 12.5 ", 12.5},
        {"north", std::nullopt}, {"", std::nullopt}, {true, std::nullopt}, {Json::array({1}), std::nullopt},
        {"nan", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kv::loginCoordinate(&c.value), c.expected) << c.value.dump();
    EXPECT_EQ(kv::loginCoordinate(nullptr), std::nullopt);
}

class ApproveLoginDetailsTest : public ::testing::Test {
protected:
    // The locale is one shared instance, so each test sets it again rather than inherit the
    // language another test left.
    void SetUp() override { kv::AppLocale::instance().code.set(u"en"_s); }

    QList<kv::ApproveLogin::Detail> detailsOf(const Json& challenge)
    {
        kv::ApproveLogin approve(api, u"t"_s, challenge);
        return approve.details();
    }

    // Declaration order matters: device is built from vault and prefs, and api from all three, so
    // they must come first and be destroyed last.
    kv::Preferences prefs;
    kvtest::MemorySecretStore vault;
    kv::DeviceIdentity device{vault, prefs};
    kv::ApiClient api{kv::ApiClient::dioFor(u"http://127.0.0.1:1"_s), prefs, vault, device};
};

TEST_F(ApproveLoginDetailsTest, OptionalRowsAndTheUnknownPlace)
{
    using D = kv::ApproveLogin::Detail;
    const QString unknown = kv::Strings::of(u"da.field.unknown"_s);
    struct Case {
        const char* name;
        Json challenge;
        QList<D> expected;
    };
    // Place, ip, device and time have a row in each case, filled with the unknown label or an
    // empty text when missing. The isp and browser rows depend on the challenge: a null isp gives
    // none, an empty one gives an empty row. Row order is compared too. The device label keeps its
    // tags, so no escaping happens at this level.
    const Case cases[] = {
        {"everything",
         Json{{"city", "Gent"},
              {"country_code", "BE"},
              {"ip", "81.2.3.4"},
              {"isp", "Proximus"},
              {"device_label", "<b>Firefox on Linux</b>"},
              {"browser", "Firefox"},
              {"time_local", "09:41"}},
         {D{u"place"_s, u"Gent, BE"_s}, D{u"ip"_s, u"81.2.3.4"_s}, D{u"isp"_s, u"Proximus"_s},
          D{u"device"_s, u"<b>Firefox on Linux</b>"_s}, D{u"browser"_s, u"Firefox"_s}, D{u"time"_s, u"09:41"_s}}},
        {"no provider, no browser, no place",
         Json{{"isp", nullptr}, {"device_label", "Phone"}, {"time_local", "10:00"}},
         {D{u"place"_s, unknown}, D{u"ip"_s, QString()}, D{u"device"_s, u"Phone"_s}, D{u"time"_s, u"10:00"_s}}},
        {"an empty provider is still a value",
         Json{{"isp", ""}, {"browser", "Edge"}},
         {D{u"place"_s, unknown}, D{u"ip"_s, QString()}, D{u"isp"_s, QString()}, D{u"device"_s, QString()},
          D{u"browser"_s, u"Edge"_s}, D{u"time"_s, QString()}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(detailsOf(c.challenge), c.expected) << c.name;
}

TEST_F(ApproveLoginDetailsTest, PositionNeedsBothCoordinates)
{
    const auto positionOf = [this](const Json& challenge) {
        kv::ApproveLogin approve(api, u"t"_s, challenge);
        return approve.position();
    };
    // The two coordinates may come in different forms: the text "50.5" and the number 4.25 make
    // one point.
    EXPECT_EQ(positionOf(Json{{"lat", "50.5"}, {"lng", 4.25}}), (kv::GeoPoint{50.5, 4.25}));
    EXPECT_EQ(positionOf(Json{{"lat", 50.5}}), std::nullopt);
    EXPECT_EQ(positionOf(Json{{"lat", 50.5}, {"lng", "east"}}), std::nullopt);

    // Nothing shown yet (opened with a token only): no rows, no place, no position.
    kv::ApproveLogin empty(api, u"t"_s, std::nullopt);
    EXPECT_TRUE(empty.details().isEmpty());
    EXPECT_EQ(empty.place(), QString());
    EXPECT_EQ(empty.position(), std::nullopt);
}

TEST_F(ApproveLoginDetailsTest, ClockTextAndLocalExpiry)
{
    // Without "seconds_left" a pending challenge ends at the first tick, without any request.
    kv::ApproveLogin approve(api, u"t"_s, Json{{"status", "pending"}, {"choices", Json::array({"12", 34})}});
    EXPECT_EQ(approve.clockText(), u"0:00"_s);
    // Choices sent as text or as number all come out as text, in the order sent: "12" and 34 give
    // "12" and "34".
    EXPECT_EQ(approve.choices(), (QStringList{u"12"_s, u"34"_s}));
    approve.tick();
    EXPECT_EQ(approve.status(), u"expired"_s);

    // The fraction is cut, not rounded: 61.7 shows as 1:01, where rounding would show 1:02. One
    // tick takes off one second, giving 1:00 with the status still pending.
    kv::ApproveLogin counting(api, u"t"_s, Json{{"status", "pending"}, {"seconds_left", 61.7}});
    EXPECT_EQ(counting.clockText(), u"1:01"_s);
    counting.tick();
    EXPECT_EQ(counting.clockText(), u"1:00"_s);
    EXPECT_EQ(counting.status(), u"pending"_s);
}

} // namespace
