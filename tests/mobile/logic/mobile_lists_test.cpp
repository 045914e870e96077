// What the phone's dossiers and messages tabs keep of the hub, and how a last message's time
// reads.
#include <gtest/gtest.h>

#include "l10n/strings.h"
#include "mobile/logic/mobile_lists.h"
#include "mobile/mobile_fake_source.h"
#include "util/preferences.h"

using namespace kv;
using namespace kvtest;
using namespace Qt::StringLiterals;

namespace {

// Three firms' dossiers, some with activity: names out of order to show the sorting.
void seedDossiers(MobileFakeSource& s)
{
    // "atelier Dumont" starts with a small letter on purpose: compared by character code it would
    // come after "Brasserie du Port". One number is bare and two are dotted, for the searches, and
    // t4 belongs to no firm.
    s.companyList = {mobileCompany("t1", "Zèbre Transports", u"0412.345.678"_s, u"f1"_s),
                     mobileCompany("t2", "atelier Dumont", u"0798765432"_s, u"f1"_s),
                     mobileCompany("t3", "Boulangerie Martin", std::nullopt, u"f2"_s),
                     mobileCompany("t4", "Brasserie du Port", std::nullopt, std::nullopt),
                     mobileCompany("t5", "Garage Lemaire", u"0555.111.222"_s, u"f2"_s)};
    s.companyList[2].code = u"BOUL"_s;
    s.overviewBody = Json{
        {"companies", {{{"company", "t1"}, {"pending_documents", 3}}, {{"company", "t5"}, {"pending_documents", 2}}}}};
    // An entry with 0 unread is not activity, so t4 stays in the second group.
    s.inboxBody = Json{{"items", {mobileItem("t3", {{"unread", 2}}), mobileItem("t4", {{"unread", 0}})}}};
}

struct DossierCase {
    const char* name;
    int firms; // how many firms the user has
    std::optional<QString> chosen;
    DossierFilter filter;
    QString query;
    QStringList expected; // tokens, in order
};

class MobileDossiersVisible : public ::testing::TestWithParam<DossierCase> {};

TEST_P(MobileDossiersVisible, KeepsAndOrders)
{
    const auto& c = GetParam();
    MobileTestHub hub(seedDossiers);
    hub.refresh();
    std::vector<FirmRef> firms{mobileFirmRef("f1", "Delvaux"), mobileFirmRef("f2", "Peeters")};
    // Keeps the first c.firms entries: 1 leaves only f1, although t3 and t5 belong to f2.
    firms.resize(std::size_t(c.firms));
    // A remembered token is used only if it is among the user's firms; otherwise the first firm is
    // taken, as for "gone".
    const auto firm = MobileFirm::current(firms, c.chosen);
    QStringList got;
    for (const Company* d : visibleDossiers(*hub.data, firm, firms, c.filter, c.query))
        got.append(d->publicToken);
    EXPECT_EQ(got, c.expected);
}

// With a single firm nothing is held back by firm: the active t3, t5 and t1 come first, then t2
// and t4. With two firms, only the chosen one's dossiers stay, plus t4, which has no firm and
// shows under either choice. Dots are ignored on both sides of a number search, so "0798.76" finds
// 0798765432 and "0412345" finds 0412.345.678.
INSTANTIATE_TEST_SUITE_P(
    Cases, MobileDossiersVisible,
    ::testing::Values(
        // Activity first (pending documents or unread), each group by name in lower case.
        DossierCase{"one_firm_sees_all",
                    1,
                    std::nullopt,
                    DossierFilter::all,
                    {},
                    {u"t3"_s, u"t5"_s, u"t1"_s, u"t2"_s, u"t4"_s}},
        DossierCase{"two_firms_first_by_default", 2, std::nullopt, DossierFilter::all, {}, {u"t1"_s, u"t2"_s, u"t4"_s}},
        DossierCase{"two_firms_remembered", 2, u"f2"_s, DossierFilter::all, {}, {u"t3"_s, u"t5"_s, u"t4"_s}},
        DossierCase{"remembered_firm_gone", 2, u"gone"_s, DossierFilter::all, {}, {u"t1"_s, u"t2"_s, u"t4"_s}},
        DossierCase{"unread_filter", 1, std::nullopt, DossierFilter::unread, {}, {u"t3"_s}},
        DossierCase{"documents_filter", 1, std::nullopt, DossierFilter::documents, {}, {u"t5"_s, u"t1"_s}},
        DossierCase{"spaces_only",
                    1,
                    std::nullopt,
                    DossierFilter::all,
                    u"   "_s,
                    {u"t3"_s, u"t5"_s, u"t1"_s, u"t2"_s, u"t4"_s}},
        DossierCase{"dotted_query_bare_number", 1, std::nullopt, DossierFilter::all, u"0798.76"_s, {u"t2"_s}},
        DossierCase{"bare_query_dotted_number", 1, std::nullopt, DossierFilter::all, u"0412345"_s, {u"t1"_s}},
        DossierCase{"code_case_blind", 1, std::nullopt, DossierFilter::all, u"boul"_s, {u"t3"_s}},
        DossierCase{"nothing", 1, std::nullopt, DossierFilter::all, u"xyz"_s, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MobileDossiersVisible, DocumentsTotalCountsDossiersHiddenByTheFirmChoice)
{
    MobileTestHub hub(seedDossiers);
    hub.refresh();
    // 3 for t1 plus 2 for t5. The total is asked of the hub itself, which is given no firm, filter
    // or search, so it can exceed what the visible list adds up to.
    EXPECT_EQ(hub.data->pendingDocumentsTotal(), 5);
}

TEST(MobileDossiersFirm, LoadAndSetGoThroughTheDesktopListsPreference)
{
    Preferences prefs;
    prefs.setString(u"kestravon.firm"_s, u"f2"_s);
    MobileFirm firm(&prefs);
    int changes = 0;
    QObject::connect(&firm.token, &NotifierBase::changed, [&] { ++changes; });
    // load() both returns the stored token and publishes it through `token`, so listeners need no
    // separate step.
    EXPECT_EQ(firm.load(), u"f2"_s);
    EXPECT_EQ(firm.token.value(), u"f2"_s);
    firm.set(u"f1"_s);
    EXPECT_EQ(prefs.string(u"kestravon.firm"_s), u"f1"_s);
    // One change from load() and one from set(); set() has also written the preference, so the
    // choice is there for the next load.
    EXPECT_EQ(changes, 2);
}

struct ConversationFilterCase {
    const char* name;
    ConversationFilter filter;
    QString query;
    QStringList expected;
};

class MobileMessagesVisible : public ::testing::TestWithParam<ConversationFilterCase> {};

// The service's order is kept as it is: b comes first with nothing unread and a name that sorts
// after the others, unlike the dossiers, which are regrouped and sorted.
TEST_P(MobileMessagesVisible, KeepsInTheServicesOrder)
{
    MobileTestHub hub([](MobileFakeSource& s) {
        s.inboxBody = Json{
            {"items",
             {mobileItem("b", {{"unread", 0},
                               {"name", "Garage Lemaire"},
                               {"code", "GL.01"},
                               {"last_message", {{"message", "Facture de mars"}, {"sender_name", "Luc Lemaire"}}}}),
              mobileItem("a", {{"unread", 2}, {"name", "Atelier Dumont"}}),
              mobileItem("c", {{"unread", 1}, {"name", "Café du Coin"}})}}};
    });
    // Only the inbox is loaded: the list is built from its items and needs no company list.
    ASSERT_TRUE(run(hub.data->refreshInbox()).done);
    QStringList got;
    for (const MobileConversation* c : visibleConversations(*hub.data, GetParam().filter, GetParam().query))
        got.append(c->company);
    EXPECT_EQ(got, GetParam().expected);
}

// The search is trimmed and ignores case, so " LUC " finds the sender "Luc Lemaire"; it also looks
// at the message text and the code. Filter and search must both hold: "garage" matches b, but b
// has nothing unread, so the last case is empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, MobileMessagesVisible,
    ::testing::Values(ConversationFilterCase{"all", ConversationFilter::all, {}, {u"b"_s, u"a"_s, u"c"_s}},
                      ConversationFilterCase{"unread", ConversationFilter::unread, {}, {u"a"_s, u"c"_s}},
                      ConversationFilterCase{"sender", ConversationFilter::all, u" LUC "_s, {u"b"_s}},
                      ConversationFilterCase{"message_text", ConversationFilter::all, u"facture"_s, {u"b"_s}},
                      // Dots count here: the code is typed as it is written.
                      ConversationFilterCase{"dots_count", ConversationFilter::all, u"gl01"_s, {}},
                      ConversationFilterCase{"code_with_dot", ConversationFilter::all, u"gl.01"_s, {u"b"_s}},
                      ConversationFilterCase{"unread_and_query", ConversationFilter::unread, u"garage"_s, {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct StampCase {
    const char* name;
    const char* at;   // UTC
    const char* now;  // UTC
    QString expected; // "yesterday" stands for the catalogue's word
};

class MobileMessagesStamp : public ::testing::TestWithParam<StampCase> {};

TEST_P(MobileMessagesStamp, CountsCalendarDaysOfTheUsersZone)
{
    const auto& c = GetParam();
    // The zone is passed in, so the results do not depend on the machine that runs the test.
    const QString zone = u"Europe/Brussels"_s;
    // The trailing Z makes these UTC times. An empty text gives an invalid QDateTime, for which
    // the stamp is empty.
    const QString got = mobileStamp(QDateTime::fromString(QString::fromUtf8(c.at), Qt::ISODate),
                                    QDateTime::fromString(QString::fromUtf8(c.now), Qt::ISODate), zone, u"fr"_s);
    // The word is looked up in the catalogue, so a new wording there does not break these cases.
    const QString expected = c.expected == u"yesterday"_s ? Strings::in(u"fr"_s, u"mob.yesterday"_s) : c.expected;
    EXPECT_EQ(got, expected);
}

// The day difference picks the form: 0 gives the time, 1 yesterday, 6 the short weekday and 7 the
// full date. 23:30 UTC on the 14th is already 00:30 on the 15th in Brussels, the same day as 08:00
// UTC, hence a time. A date five days ahead gets its weekday, not "yesterday" or a time. Dividing
// elapsed hours by 24 would count the 23-hour spring day as 0 days.
INSTANTIATE_TEST_SUITE_P(
    Cases, MobileMessagesStamp,
    ::testing::Values(
        // Brussels is UTC+1 in winter: 22:59 UTC is 23:59 there, 23:01 UTC the next day's 00:01.
        StampCase{"late_yesterday_just_after_midnight", "2026-01-14T22:59:00Z", "2026-01-14T23:01:00Z", u"yesterday"_s},
        StampCase{"today_in_the_zone_not_in_utc", "2026-01-14T23:30:00Z", "2026-01-15T08:00:00Z", u"00:30"_s},
        StampCase{"six_days_weekday", "2026-01-09T10:00:00Z", "2026-01-15T10:00:00Z", u"ven."_s},
        StampCase{"seven_days_date", "2026-01-08T10:00:00Z", "2026-01-15T10:00:00Z", u"08/01/2026"_s},
        StampCase{"future_weekday", "2026-01-20T10:00:00Z", "2026-01-15T10:00:00Z", u"mar."_s},
        // Summer time starts on 29 March 2026: the night is an hour short, the day count is not.
        // Saturday 23:30 to Sunday 23:30 in Brussels is 23 hours, still one calendar day.
        StampCase{"across_spring_change", "2026-03-28T22:30:00Z", "2026-03-29T21:30:00Z", u"yesterday"_s},
        StampCase{"same_day_across_the_change", "2026-03-29T00:30:00Z", "2026-03-29T21:00:00Z", u"01:30"_s},
        // Winter time comes back on 25 October 2026: that night is an hour long, still one day.
        // Saturday 23:30 (summer) to Sunday 23:30 (winter) in Brussels is 25 hours.
        StampCase{"across_autumn_change", "2026-10-24T21:30:00Z", "2026-10-25T22:30:00Z", u"yesterday"_s},
        StampCase{"same_day_across_the_autumn_change", "2026-10-25T00:30:00Z", "2026-10-25T22:00:00Z", u"02:30"_s},
        StampCase{"no_time", "", "2026-01-15T10:00:00Z", {}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
