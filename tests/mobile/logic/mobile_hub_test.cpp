// The phone's data hub against a fake source: what it reads of the inbox, the overview and
// the firms, what it does with the badge, and which answers it drops.
#include <gtest/gtest.h>

#include "mobile/logic/mobile_data.h"
#include "mobile/mobile_fake_source.h"
#include "support/run_task.h"
#include "support/wait.h"

using namespace kv;
using namespace kvtest;
using namespace Qt::StringLiterals;

namespace {

struct InboxCase {
    const char* name;
    Json body;
    // A numeric unread_total wins even at 0, against an item with 2 unread. When it is absent or
    // null, the items are summed: 2 + 3 = 5.
    std::int64_t total;
    // Only the JSON value false switches the inbox off; the text "false" leaves it on, and so does
    // a missing key.
    bool enabled;
};

class MobileHubInbox : public ::testing::TestWithParam<InboxCase> {};

TEST_P(MobileHubInbox, ReadsTotalAndSwitch)
{
    MobileTestHub hub([](MobileFakeSource& s) { s.inboxBody = GetParam().body; });
    ASSERT_TRUE(run(hub.data->refreshInbox()).done);
    EXPECT_EQ(hub.data->unreadTotal(), GetParam().total);
    EXPECT_EQ(hub.data->inboxEnabled(), GetParam().enabled);
    // Stops the test here when no badge was sent, since back() on an empty list is undefined.
    ASSERT_FALSE(hub.badges.empty());
    EXPECT_EQ(hub.badges.back(), GetParam().total);
}

// Fractions are cut, not rounded: 7.9 gives 7. The total does not depend on readable items: with
// no "items" at all, unread_total 3 still counts. When "items" is a text and there is no
// unread_total, the sum is 0, and a stray top-level "unread" is not taken in its place.
INSTANTIATE_TEST_SUITE_P(
    Answers, MobileHubInbox,
    ::testing::Values(
        InboxCase{"no_total_sums_items",
                  Json{{"items", {mobileItem("a", {{"unread", 2}}), mobileItem("b", {{"unread", 3}})}}}, 5, true},
        InboxCase{"zero_total_wins", Json{{"items", {mobileItem("a", {{"unread", 2}})}}, {"unread_total", 0}}, 0, true},
        InboxCase{"null_total_sums", Json{{"items", {mobileItem("a", {{"unread", 4}})}}, {"unread_total", nullptr}}, 4,
                  true},
        InboxCase{"fractions_truncate", Json{{"items", {mobileItem("a", {{"unread", 2.7}})}}, {"unread_total", 7.9}}, 7,
                  true},
        InboxCase{"disabled", Json{{"items", Json::array()}, {"enabled", false}}, 0, false},
        InboxCase{"enabled_as_text_stays_on", Json{{"items", Json::array()}, {"enabled", "false"}}, 0, true},
        InboxCase{"items_missing", Json{{"unread_total", 3}}, 3, true},
        InboxCase{"items_not_a_list", Json{{"items", "none"}, {"unread", 1}}, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct ConversationCase {
    const char* name;
    Json item;
    // A numeric company is turned into text, 12 into "12", so it can serve as a token like the
    // others.
    QString company;
    // icon_url is preferred and logo_url is the fallback; with neither, there is no value rather
    // than an empty text.
    std::optional<QString> icon;
    std::int64_t unread;
    // Read from "message" or "text" of the last message and trimmed, so a message of two spaces
    // gives an empty preview.
    QString preview;
    QString sender;
    // True through has_files set to true, or with an attachments list that holds an entry.
    bool hasFiles;
    // Only tells whether created_at could be read: "hier" leaves the time empty without spoiling
    // the other fields.
    bool hasTime;
};

class MobileHubConversation : public ::testing::TestWithParam<ConversationCase> {};

TEST_P(MobileHubConversation, ReadsOneItem)
{
    const auto& c = GetParam();
    // Reads the item directly, with no hub or source involved, so a failure here lies in the
    // reading alone.
    const MobileConversation m = MobileConversation::fromJson(c.item);
    EXPECT_EQ(m.company, c.company);
    EXPECT_EQ(m.iconUrl, c.icon);
    EXPECT_EQ(m.unread, c.unread);
    EXPECT_EQ(m.preview(), c.preview);
    EXPECT_EQ(m.sender(), c.sender);
    EXPECT_EQ(m.hasFiles(), c.hasFiles);
    EXPECT_EQ(m.at().has_value(), c.hasTime);
}

// Empty braces in the expected values mean an empty text, as only the icon is optional. The last
// case gives a text where an object is expected for last_message: the preview, sender, files and
// time all come out empty and the company is still read.
INSTANTIATE_TEST_SUITE_P(
    Items, MobileHubConversation,
    ::testing::Values(
        ConversationCase{"logo_only",
                         {{"company", "a"}, {"logo_url", "https://x/logo.png"}},
                         u"a"_s,
                         u"https://x/logo.png"_s,
                         0,
                         {},
                         {},
                         false,
                         false},
        ConversationCase{"icon_before_logo",
                         {{"company", "a"}, {"icon_url", "i"}, {"logo_url", "l"}},
                         u"a"_s,
                         u"i"_s,
                         0,
                         {},
                         {},
                         false,
                         false},
        ConversationCase{"numeric_company_and_null_unread",
                         {{"company", 12}, {"unread", nullptr}},
                         u"12"_s,
                         std::nullopt,
                         0,
                         {},
                         {},
                         false,
                         false},
        ConversationCase{
            "files_only",
            {{"company", "a"},
             {"last_message", {{"message", "  "}, {"has_files", true}, {"created_at", "2026-03-02T10:00:00Z"}}}},
            u"a"_s,
            std::nullopt,
            0,
            {},
            {},
            true,
            true},
        ConversationCase{"attachments_list",
                         {{"company", "a"}, {"last_message", {{"attachments", {{{"id", 1}}}}, {"has_files", "yes"}}}},
                         u"a"_s,
                         std::nullopt,
                         0,
                         {},
                         {},
                         true,
                         false},
        ConversationCase{
            "trimmed_texts_bad_date",
            {{"company", "a"},
             {"unread", 3},
             {"last_message", {{"message", " Bonjour "}, {"sender_name", " Léa "}, {"created_at", "hier"}}}},
            u"a"_s,
            std::nullopt,
            3,
            u"Bonjour"_s,
            u"Léa"_s,
            false,
            false},
        // The messenger's inbox names the last message's words "text", as the service sends them.
        ConversationCase{
            "the_inbox_text",
            {{"company", "a"},
             {"unread", 5},
             {"last_message", {{"text", "Message 130 au sujet du dossier"}, {"sender_name", "Claire Delvaux"}}}},
            u"a"_s,
            std::nullopt,
            5,
            u"Message 130 au sujet du dossier"_s,
            u"Claire Delvaux"_s,
            false,
            false},
        ConversationCase{"last_message_not_object",
                         {{"company", "a"}, {"last_message", "Bonjour"}},
                         u"a"_s,
                         std::nullopt,
                         0,
                         {},
                         {},
                         false,
                         false}),
    [](const auto& info) { return std::string(info.param.name); });

struct GlanceCase {
    const char* name;
    Json overview;
    Json inbox;
    const char* token;
    std::int64_t pending;
    // When the overview does not list the company, the count comes from the inbox. With two
    // conversations for the same company, the first one counts: 2, not 9 and not 11.
    std::int64_t unread;
    // The state "external" counts as active; "pending" and a missing state do not.
    bool peppolActive;
    // Needs the JSON value true; the text "true" is read as false.
    bool coda;
    std::int64_t codaPending;
    // A text that is no date, such as "never", leaves the date empty.
    bool codaDate;
};

class MobileHubGlance : public ::testing::TestWithParam<GlanceCase> {};

TEST_P(MobileHubGlance, JoinsOverviewAndInbox)
{
    const auto& c = GetParam();
    MobileTestHub hub([&](MobileFakeSource& s) {
        s.overviewBody = c.overview;
        s.inboxBody = c.inbox;
    });
    // glance() joins what the hub already holds, so both bodies must be loaded before it is asked.
    hub.refresh();
    const DossierGlance g = hub.data->glance(QString::fromUtf8(c.token));
    EXPECT_EQ(g.pendingDocuments, c.pending);
    EXPECT_EQ(g.unread, c.unread);
    EXPECT_EQ(g.peppolActive(), c.peppolActive);
    EXPECT_EQ(g.coda, c.coda);
    EXPECT_EQ(g.codaPending, c.codaPending);
    EXPECT_EQ(g.codaLastAt.has_value(), c.codaDate);
}

// With no conversations, the unread count expected in the cases that use this is 0.
const Json kNoInbox{{"items", Json::array()}};

// A company listed twice takes its later object: pending is 6, not 1 and not the sum 7. The
// numeric key 12 is found under the token "12". A "companies" value that is not a list gives an
// empty glance rather than an error.
INSTANTIATE_TEST_SUITE_P(
    Overviews, MobileHubGlance,
    ::testing::Values(
        GlanceCase{"numeric_key",
                   {{"companies", {{{"company", 12}, {"pending_documents", 4}, {"peppol", "external"}}}}},
                   kNoInbox,
                   "12",
                   4,
                   0,
                   true,
                   false,
                   0,
                   false},
        GlanceCase{"not_listed_takes_conversation_unread",
                   {{"companies", Json::array()}},
                   {{"items", {mobileItem("x", {{"unread", 2}}), mobileItem("x", {{"unread", 9}})}}},
                   "x",
                   0,
                   2,
                   false,
                   false,
                   0,
                   false},
        GlanceCase{"later_object_replaces",
                   {{"companies",
                     {{{"company", "a"}, {"pending_documents", 1}},
                      {{"company", "a"},
                       {"pending_documents", 6},
                       {"coda", true},
                       {"coda_pending", 3},
                       {"coda_last_at", "2026-02-01T08:00:00Z"}}}}},
                   kNoInbox,
                   "a",
                   6,
                   0,
                   false,
                   true,
                   3,
                   true},
        GlanceCase{
            "coda_only_when_exactly_true",
            {{"companies", {{{"company", "a"}, {"coda", "true"}, {"peppol", "pending"}, {"coda_last_at", "never"}}}}},
            kNoInbox,
            "a",
            0,
            0,
            false,
            false,
            0,
            false},
        GlanceCase{"companies_not_a_list", {{"companies", "a"}}, kNoInbox, "a", 0, 0, false, false, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The names hold accented letters in narrow literals, hence the decoding from UTF-8.
FirmMember member(const char* name, const char* email, bool active = true)
{
    FirmMember m;
    m.name = QString::fromUtf8(name);
    m.email = QString::fromUtf8(email);
    m.isActive = active;
    return m;
}

TEST(MobileHubContacts, OnePerAddressLastFirmWinsInactiveAndFailingSkipped)
{
    MobileTestHub hub([](MobileFakeSource& s) {
        // The failing firm sits between the two others, so a Peeters contact in the result shows
        // that the loading went on past it.
        s.userFirms = {mobileFirmRef("f1", "Delvaux"), mobileFirmRef("f2", "Offline"), mobileFirmRef("f3", "Peeters")};
        Firm a;
        a.name = u"Fiduciaire Delvaux"_s;
        a.members = {member("Zoé Lambert", "Zoe@Fidu.test"), member("Marc Inactif", "marc@fidu.test", false),
                     member("Anne Dumont", "anne@fidu.test")};
        Firm c;
        c.name = u"Bureau Peeters"_s;
        // The same address as in the first firm, written in lower case there and with capitals
        // here before: addresses are matched without regard to case, and this later firm replaces
        // the earlier one.
        c.members = {member("Zoé Lambert", "zoe@fidu.test")};
        s.firmsByToken = {{u"f1"_s, a}, {u"f3"_s, c}};
        s.failingFirms = {u"f2"_s};
    });
    hub.refresh();
    const auto& contacts = hub.data->contacts();
    // Four members were read from the two answering firms: the inactive one is left out and the
    // two Zoé entries become one, which leaves 2. The size is asserted first because the lines
    // below index the list.
    ASSERT_EQ(contacts.size(), 2u);
    // Contacts are ordered by name: Anne comes first although Zoé was read before her.
    EXPECT_EQ(contacts[0].name, u"Anne Dumont"_s);
    EXPECT_EQ(contacts[1].name, u"Zoé Lambert"_s);
    EXPECT_EQ(contacts[1].firm, u"Bureau Peeters"_s);
}

struct MarkCase {
    const char* name;
    const char* token;
    bool notifies;
    // Marking "a" takes its 2 off the total, 3 - 2 = 1. A conversation with nothing unread and an
    // unknown token both leave 3.
    std::int64_t total;
};

class MobileHubMarkRead : public ::testing::TestWithParam<MarkCase> {};

TEST_P(MobileHubMarkRead, LowersTheBadgeOnlyWhenSomethingWasUnread)
{
    MobileTestHub hub([](MobileFakeSource& s) {
        s.inboxBody = Json{
            {"items",
             {mobileItem("a", {{"unread", 2}}), mobileItem("b", {{"unread", 0}}), mobileItem("c", {{"unread", 1}})}},
            {"unread_total", 3}};
    });
    hub.refresh();
    // Taken after the refresh, which sends a badge of its own, so the differences below measure
    // markRead() alone.
    const int notified = hub.notified;
    const auto badges = hub.badges.size();
    hub.data->markRead(QString::fromUtf8(GetParam().token));
    EXPECT_EQ(hub.notified - notified, GetParam().notifies ? 1 : 0);
    // A call that changes nothing must stay silent: no notification and no repeated badge.
    EXPECT_EQ(hub.badges.size() - badges, GetParam().notifies ? 1u : 0u);
    EXPECT_EQ(hub.data->unreadTotal(), GetParam().total);
}

INSTANTIATE_TEST_SUITE_P(Tokens, MobileHubMarkRead,
                         ::testing::Values(MarkCase{"unread", "a", true, 1}, MarkCase{"nothing_unread", "b", false, 3},
                                           MarkCase{"no_conversation", "z", false, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MobileHubLate, AnInboxAnswerReachingADisposedHubIsDropped)
{
    MobileTestHub hub([](MobileFakeSource& s) {
        // A held answer keeps the request waiting until release(), which lets the test place
        // dispose() between the question and the answer.
        auto h = std::make_shared<MobileFakeSource::Held>();
        h->body = Json{{"items", {mobileItem("a", {{"unread", 5}})}}, {"unread_total", 5}};
        s.held.push_back(h);
    });
    auto held = hub.source->held.front();
    bool ended = false;
    // The lambda is a temporary, gone at the end of this statement while its coroutine is still
    // suspended. Captures would dangle, so the pointers are passed as parameters, which are copied
    // into the coroutine's own frame.
    auto waiting = [](MobileData* d, bool* done) -> QCoro::Task<void> {
        co_await d->refreshInbox();
        *done = true;
    }(hub.data.get(), &ended);
    hub.data->dispose();
    // Counted after dispose(), so only a notification caused by the late answer would show.
    const int notified = hub.notified;
    held->release();
    // Dropping the answer must not leave the caller hanging: refreshInbox() still has to finish.
    ASSERT_TRUE(runUntil([&] { return ended; }));
    EXPECT_TRUE(hub.badges.empty());
    EXPECT_EQ(hub.notified, notified);
    EXPECT_EQ(hub.data->unreadTotal(), 0);
}

TEST(MobileHubLate, AnOlderInboxAnswerAfterANewerOneIsDropped)
{
    MobileTestHub hub([](MobileFakeSource& s) {
        // The answers are queued in the order of the requests: the first request gets 7 unread,
        // the second gets 1.
        for (int unread : {7, 1}) {
            auto h = std::make_shared<MobileFakeSource::Held>();
            h->body = Json{{"items", {mobileItem("a", {{"unread", unread}})}}};
            s.held.push_back(h);
        }
    });
    auto older = hub.source->held[0];
    auto newer = hub.source->held[1];
    int ended = 0;
    const auto ask = [](MobileData* d, int* done) -> QCoro::Task<void> {
        co_await d->refreshInbox();
        ++*done;
    };
    // A QCoro task starts running as soon as it is called, so both requests are under way before
    // either answer is released, and this one is the older. The tasks are kept in variables while
    // they wait.
    auto first = ask(hub.data.get(), &ended);
    auto second = ask(hub.data.get(), &ended);
    newer->release();
    ASSERT_TRUE(runUntil([&] { return ended == 1; }));
    // By now the newer answer has been applied; this one arrives last but belongs to the earlier
    // request, so arrival order must not decide.
    older->release();
    ASSERT_TRUE(runUntil([&] { return ended == 2; }));
    EXPECT_EQ(hub.data->unreadTotal(), 1);
    // The whole list is compared, not just its last entry: the dropped answer must not send 7 to
    // the badge even for a moment.
    EXPECT_EQ(hub.badges, std::vector<std::int64_t>{1});
}

struct FailureCase {
    const char* name;
    // The company list is the only request whose failure varies; the overview and the inbox fail
    // in each case.
    bool companiesFail;
    bool readerFail;
};

class MobileHubFailure : public ::testing::TestWithParam<FailureCase> {};

// Whichever exception type is thrown, the refresh must come to its end. An exception that slipped
// through would leave loading() true.
TEST_P(MobileHubFailure, EveryFailureEndsTheLoadingMark)
{
    const auto& c = GetParam();
    MobileTestHub hub([&](MobileFakeSource& s) {
        s.companyList = {mobileCompany("a", "Atelier")};
        // Two unrelated kinds of failure: one for an answer that cannot be read, one for a service
        // that does not answer. Handling just one of them would fail here.
        const auto readerError = std::make_exception_ptr(RecordReadError("companies: expected a list"));
        const auto serviceError = std::make_exception_ptr(ApiException(u"Service unreachable"_s));
        if (c.companiesFail)
            s.companiesError = c.readerFail ? readerError : serviceError;
        s.overviewError = c.readerFail ? readerError : serviceError;
        s.inboxError = c.readerFail ? readerError : serviceError;
    });
    hub.refresh();
    EXPECT_FALSE(hub.data->loading());
    EXPECT_EQ(hub.data->companies().empty(), c.companiesFail);
    // Only a failed company list is shown as an error. In the last case the overview and the inbox
    // both fail, yet the companies are there and error() stays empty.
    EXPECT_EQ(hub.data->error().has_value(), c.companiesFail);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MobileHubFailure,
                         ::testing::Values(FailureCase{"service_error_on_list", true, false},
                                           FailureCase{"reader_error_on_list", true, true},
                                           FailureCase{"odd_overview_and_inbox", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// This plain test can share the fixture's suite name because the parameterised ones are registered
// under the prefix "Kinds/".
TEST(MobileHubFailure, ALaterFailedListKeepsTheDossiersAndAFollowingSuccessClearsTheError)
{
    MobileTestHub hub([](MobileFakeSource& s) { s.companyList = {mobileCompany("a", "Atelier")}; });
    hub.refresh();
    hub.source->companiesError = std::make_exception_ptr(ApiException(u"Service unreachable"_s));
    hub.refresh();
    // A failed reload keeps the list of the previous one, so the error appears beside the dossiers
    // instead of replacing them.
    EXPECT_EQ(hub.data->companies().size(), 1u);
    EXPECT_EQ(hub.data->error(), u"Service unreachable"_s);
    // A null exception_ptr means there is nothing to throw, so the source answers again.
    hub.source->companiesError = nullptr;
    hub.refresh();
    EXPECT_FALSE(hub.data->error().has_value());
}

TEST(MobileHubPoll, TicksOnlyInTheForegroundAndResumingReloadsOnce)
{
    MobileTestHub hub;
    hub.data->start();
    // The first load must be over before calls are counted, and it accounts for exactly one inbox
    // call.
    ASSERT_TRUE(runUntil([&] { return !hub.data->loading(); }));
    EXPECT_EQ(hub.source->inboxCalls, 1);
    // The hub's clock is moved by hand, so one interval gives one tick without waiting.
    hub.clock.advance(MobileData::kPollInterval);
    EXPECT_EQ(hub.source->inboxCalls, 2);
    hub.data->setForeground(false);
    hub.clock.advance(MobileData::kPollInterval * 3);
    EXPECT_EQ(hub.source->inboxCalls, 2);
    hub.data->setForeground(true);
    // Resuming asks at once and only once: the three intervals missed in the background are not
    // made up for.
    EXPECT_EQ(hub.source->inboxCalls, 3);
    hub.data->dispose();
    // dispose() also ends the polling: two more intervals in the foreground add no call.
    hub.clock.advance(MobileData::kPollInterval * 2);
    EXPECT_EQ(hub.source->inboxCalls, 3);
}

} // namespace
