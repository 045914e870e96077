/*
 * Checks the rules for requests to link a shop to a firm, from the service's JSON to the texts
 * shown. readListing() turns an answer into a Listing, which detailLine() describes and
 * RequestList keeps. Expected sentences are mostly built with Strings::of(), so the tests check
 * which text is chosen and what fills it, not its wording.
 */
#include <gtest/gtest.h>

#include "features/firm_admin/logic/link_request_rules.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"

using namespace kv;
using namespace kv::link_requests;
using namespace Qt::StringLiterals;

namespace {

const QString kZone = u"Europe/Brussels"_s;

TEST(LinkRequests, ReadsTheListing)
{
    struct C {
        const char* answer;
        int count;
        bool canManage;
    } cases[] = {
        {R"({"requests":["text",{"token":"r1"}],"can_manage":true})", 1, true},
        {R"({"requests":[{"token":"r1"}]})", 1, false},
        {R"({"requests":[{"token":"r1"}],"can_manage":"true"})", 1, false},
        {R"({"requests":[],"can_manage":true})", 0, true},
        {R"({})", 0, false},
        {R"([])", 0, false},
    };
    for (const auto& c : cases) {
        // Entries that are not objects are skipped, so "text" is not counted. The right to manage
        // needs a real JSON true: the text "true" or a missing key gives false.
        const Listing l = readListing(Json::parse(c.answer));
        EXPECT_EQ(int(l.requests.size()), c.count) << c.answer;
        EXPECT_EQ(l.canManage, c.canManage) << c.answer;
    }
    // Missing requests read as an empty list, but requests of the wrong shape throw, so a
    // malformed answer is not mistaken for "no requests".
    EXPECT_THROW(readListing(Json::parse(R"({"requests":{"token":"r1"}})")), RecordReadError);
    // A token sent as a number is read as text.
    EXPECT_EQ(readListing(Json::parse(R"({"requests":[{"token":12}]})")).requests.front().token, u"12"_s);
}

TEST(LinkRequests, DetailLine)
{
    // The date expected below is written day first, so the language is fixed before the cases are
    // built.
    AppLocale::instance().code.set(u"fr"_s);
    struct C {
        const char* request;
        QString line;
    } cases[] = {
        {R"({"token":"r","shop":{"name":"Bakery"}})", QString()},
        {R"({"token":"r"})", QString()},
        {R"({"token":"r","shop":{"city":"Namur","country":" ","vat":"BE0123"}})",
         u"Namur  ·  "_s + Strings::of(u"lr.vat"_s, {{u"vat"_s, u"BE0123"_s}})},
        // late in the evening in UTC is the next day in Brussels
        {R"({"token":"r","invited_at":"2026-03-09T23:30:00Z","shop":{"city":"Namur","country":"BE"}})",
         u"Namur · BE  ·  "_s + Strings::of(u"lr.requested_on"_s, {{u"date"_s, u"10/03/2026"_s}})},
        // a day that cannot be read is left out rather than said with a hole
        {R"({"token":"r","invited_at":"soon"})", QString()},
        {R"({"token":"r","invited_at":"le 3 novembre","shop":{"city":"Mons","country":"BE"}})", u"Mons · BE"_s},
    };
    for (const auto& c : cases) {
        const Listing l = readListing(Json{{"requests", Json::array({Json::parse(c.request)})}});
        // The zone decides the day: 23:30 UTC on 9 March is 00:30 on 10 March in Brussels, one
        // hour ahead in winter. Blank parts, such as the country " ", are dropped together with
        // their separator.
        EXPECT_EQ(detailLine(l.requests.front(), kZone), c.line) << c.request;
    }
    // Only 1 takes the singular sentence; 0 goes with the plural.
    EXPECT_EQ(subtitle(1), Strings::of(u"lr.subtitle_one"_s));
    EXPECT_EQ(subtitle(0), Strings::of(u"lr.subtitle_many"_s, {{u"count"_s, u"0"_s}}));
}

TEST(LinkRequests, Decisions)
{
    struct C {
        const char* answer;
        bool accept;
        QString message;
        bool linked;
    } cases[] = {
        {R"({"message":"  ","result":"accepted"})", true, Strings::of(u"lr.accepted"_s, {{u"shop"_s, u"Bakery"_s}}),
         true},
        {R"({"message":"Done.","result":"pending"})", true, u"Done."_s, false},
        {R"({})", false, Strings::of(u"lr.rejected"_s, {{u"shop"_s, u"Bakery"_s}}), false},
        {R"({"result":"accepted"})", false, Strings::of(u"lr.rejected"_s, {{u"shop"_s, u"Bakery"_s}}), false},
    };
    for (const auto& c : cases) {
        // The service's message wins unless it is blank, and then the user's own decision picks
        // the sentence. `linked` needs both an acceptance by the user and the result "accepted":
        // the last case has that result, but a refusal never links.
        const DecisionOutcome o = decisionOutcome(Json::parse(c.answer), c.accept, u"Bakery"_s);
        EXPECT_EQ(o.message, c.message) << c.answer;
        EXPECT_EQ(o.linked, c.linked) << c.answer;
    }
}

TEST(LinkRequests, OvertakenLoadsAreDropped)
{
    RequestList list;
    // Each load gets a ticket from beginLoad(), and starting a second one makes the first out of
    // date.
    const auto first = list.beginLoad();
    const auto second = list.beginLoad();
    Listing two = readListing(Json::parse(R"({"requests":[{"token":"a"},{"token":"b"}],"can_manage":true})"));
    Listing one = readListing(Json::parse(R"({"requests":[{"token":"z"}]})"));
    // The answers arrive in reverse order. The late one is refused and changes nothing: the list
    // keeps a and b, not z.
    EXPECT_TRUE(list.applyLoad(second, two));
    EXPECT_FALSE(list.applyLoad(first, one));
    EXPECT_EQ(list.count(), 2);
    list.remove(u"a"_s);
    EXPECT_EQ(list.count(), 1);
    // The right to manage comes from the listing that was applied and outlasts the removal of a
    // request.
    EXPECT_TRUE(list.canManage());
}

} // namespace
