// The public address lookup against the test service: callers that wait are called once each,
// in order, while their widget lives; a later caller reads the values; an IPv6 answer, a
// refusal and a missing country.
#include <gtest/gtest.h>

#include <QObject>

#include "features/account_security/logic/ip_location.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"

using namespace Qt::StringLiterals;

namespace {

class IpLocationTest : public kvtest::TestServiceTest {
protected:
    // The test service speaks plain HTTP on this machine, which the lookup accepts only with
    // loopbackHttp set.
    kv::IpLocation::Services services()
    {
        const QString root = QString::fromStdString(service().rootUrl());
        return {.ipv4 = QUrl(root + u"/ip"_s), .geo = QUrl(root + u"/geo/"_s), .loopbackHttp = true};
    }
    // Looks up and waits for the end.
    void lookUp(kv::IpLocation& location)
    {
        bool ended = false;
        // Declared after ended and so destroyed before it: if the wait below fails, a late
        // callback is dropped with its owner and does not write to a variable that is gone.
        QObject owner;
        location.ensureLoaded(&owner, [&] { ended = true; });
        ASSERT_TRUE(kvtest::runUntil([&] { return ended; }));
    }
};

} // namespace

TEST_F(IpLocationTest, WaitingCallersOnceEachAndALaterOneReadsTheValues)
{
    kv::IpLocation location(services());
    std::vector<int> called;
    QObject first;
    QObject second;
    // On the heap so that it can be destroyed in the middle of the wait. Its callback was
    // registered between the other two, so the expected order also shows that dropping it does not
    // disturb its neighbours.
    auto* gone = new QObject;
    location.ensureLoaded(&first, [&] { called.push_back(1); });
    location.ensureLoaded(gone, [&] { called.push_back(3); });
    location.ensureLoaded(&second, [&] { called.push_back(2); });
    delete gone; // its widget closed while waiting
    ASSERT_TRUE(kvtest::runUntil([&] { return called.size() == 2; }));
    // The wait stops at two calls; running the remaining events gives a third or repeated call the
    // chance to show itself.
    kvtest::drainEvents();
    EXPECT_EQ(called, (std::vector<int>{1, 2}));
    EXPECT_EQ(location.ip(), u"203.0.113.7"_s);
    EXPECT_EQ(location.countryCode(), u"BE"_s);
    // The values are already there, so this callback is not run and no second request goes out: a
    // later caller has to read ip() and countryCode() directly.
    location.ensureLoaded(&first, [&] { called.push_back(4); });
    kvtest::drainEvents();
    EXPECT_EQ(called.size(), 2u);
    EXPECT_EQ(service().requestsTo("/ip").size(), 1u);
}

TEST_F(IpLocationTest, AnswersOfEveryShape)
{
    struct Case {
        const char* name;
        std::string path;
        kvts::Json answer;
        std::optional<QString> ip;
        std::optional<QString> country;
    };
    // Each case forces one address and leaves the other with its usual answer. If the first
    // service gives no IPv4, the second is asked without an address and reports the one it sees.
    // No value at all means that the lookup failed, while an empty country means that it worked
    // but named none.
    const Case cases[] = {
        {"an IPv6 from the first service: the second locates the request", "/ip", kvts::Json{{"ip", "2001:db8::1"}},
         u"2001:db8::7"_s, u"NL"_s},
        {"not four dotted groups", "/ip", kvts::Json{{"ip", "1.2.3"}}, u"2001:db8::7"_s, u"NL"_s},
        {"refused", "/geo/203.0.113.7", kvts::Json{{"success", false}}, std::nullopt, std::nullopt},
        {"no country", "/geo/203.0.113.7", kvts::Json{{"success", true}, {"ip", "203.0.113.7"}}, u"203.0.113.7"_s,
         QString()},
        {"not an object", "/geo/203.0.113.7", kvts::Json::array(), std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Otherwise the answer forced for "/ip" would still hold in the cases meant for the second
        // service.
        service().clearFaults();
        service().forceAnswer(c.path, {.status = 200, .body = c.answer});
        kv::IpLocation location(services());
        lookUp(location);
        EXPECT_EQ(location.ip(), c.ip);
        EXPECT_EQ(location.countryCode(), c.country);
    }
}

TEST_F(IpLocationTest, OffWithoutHttpsAddresses)
{
    kv::IpLocation::Services plain = services();
    plain.loopbackHttp = false;
    // Two ways to be off: no addresses at all, and plain HTTP addresses without the loopback
    // permission. lookUp() still has to end, so a waiting caller is called even when nothing is
    // asked.
    for (const kv::IpLocation::Services& off : {kv::IpLocation::Services{}, plain}) {
        kv::IpLocation location(off);
        lookUp(location);
        EXPECT_FALSE(location.ip());
    }
    EXPECT_TRUE(service().requestsTo("/ip").empty());
}
