// The loaded part of a conversation against the service's answers: first page, polls that
// overlap sends and each other, older pages that overlap the loaded ones, deletions; the read
// state of a message and the day labels in the user's zone.
#include <gtest/gtest.h>

#include <limits>

#include "features/messenger/logic/messenger_records.h"
#include "features/messenger/logic/messenger_stamps.h"
#include "features/messenger/logic/messenger_thread.h"
#include "l10n/strings.h"

using namespace Qt::StringLiterals;
using namespace kv;
using namespace kv::messenger;

namespace {

// The file's id is ten times the message's, so message 1 holds file 10 and the removal tests can
// name a file that is there (10) or one that is not (11). The text is non-blank by default because
// a blank one changes what removing the last file does.
Json msg(std::int64_t id, const char* text = "x")
{
    return Json{{"id", id}, {"message", text}, {"attachments", Json::array({Json{{"id", id * 10}}})}};
}

// Ids go in exactly as listed, unsorted and with repeats kept, since several cases depend on an
// odd order. Writing is allowed here, so the refusal to write has to be tested with an answer
// built without this helper.
Json page(std::vector<std::int64_t> ids, bool hasMore = false)
{
    Json messages = Json::array();
    for (auto id : ids)
        messages.push_back(msg(id));
    return Json{{"messages", messages}, {"pagination", {{"has_more", hasMore}}}, {"can_write", true}};
}

std::vector<std::int64_t> idsOf(const MessengerThread& t)
{
    std::vector<std::int64_t> out;
    for (const Json& m : t.messages())
        out.push_back(m.at("id").get<std::int64_t>());
    return out;
}

// Goes through loadFirstPage, so the poll cursor and the has-more state are set along with the
// messages, as the later merge calls expect.
MessengerThread loaded(std::vector<std::int64_t> ids, bool hasMore = false)
{
    MessengerThread t;
    t.loadFirstPage(page(std::move(ids), hasMore));
    return t;
}

} // namespace

TEST(MessengerThreadMerge, EmptyConversationPollsAfterZero)
{
    MessengerThread t;
    // The answer holds no messages, pagination or can_write at all: absent keys must read as an
    // empty list, no further page and no right to write, without throwing.
    t.loadFirstPage(Json::object());
    EXPECT_EQ(t.lastId(), 0);
    EXPECT_FALSE(t.canWrite());
    EXPECT_FALSE(t.hasMore());
}

TEST(MessengerThreadMerge, PollAnswers)
{
    struct Case {
        const char* what;
        Json answer;
        std::vector<std::int64_t> ids;
        std::vector<std::int64_t> appended;
        std::vector<std::int64_t> touched;
        bool any;
        // Has a default so that rows without a prior send can leave it out.
        bool sentFirst = false;
    };
    const Json reads = {{"firm", "2026-01-10T10:00:00Z"}};
    // The lists are the thread's ids afterwards, then what the change reports. A deleted message
    // stays in the id list and is reported as touched. In {99, "x"} the first id is not loaded and
    // the second is no number, so both are passed over, while "1" as text still finds message 1.
    // Typing and read marks alter no message, yet any() must be true for them.
    const std::vector<Case> cases{
        {"nothing new: no work", Json{{"messages", Json::array()}}, {1, 2, 3}, {}, {}, false},
        {"a new message is appended", Json{{"messages", {msg(4)}}}, {1, 2, 3, 4}, {4}, {}, true},
        {"already sent (the send answered first)", Json{{"messages", {msg(4)}}}, {1, 2, 3, 4}, {}, {}, false, true},
        {"repeated in one answer", Json{{"messages", {msg(4), msg(4)}}}, {1, 2, 3, 4}, {4}, {}, true},
        {"a deletion touches its message", Json{{"deleted_ids", {2}}}, {1, 2, 3}, {}, {2}, true},
        {"a deletion of an unloaded message is ignored", Json{{"deleted_ids", {99, "x"}}}, {1, 2, 3}, {}, {}, false},
        {"a deletion given as text", Json{{"deleted_ids", {"1"}}}, {1, 2, 3}, {}, {1}, true},
        {"typing only", Json{{"typing_users", {{{"name", "Ânne"}}, {{"name", ""}}}}}, {1, 2, 3}, {}, {}, true},
        {"read marks only", Json{{"reads", reads}}, {1, 2, 3}, {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MessengerThread t = loaded({1, 2, 3});
        // The send has to come before the poll: message 4 is then already loaded, and the poll
        // carrying it must report no change.
        if (c.sentFirst)
            t.appendSent(msg(4));
        const auto change = t.applyPoll(c.answer);
        EXPECT_EQ(idsOf(t), c.ids);
        EXPECT_EQ(change.appended, c.appended);
        EXPECT_EQ(change.touched, c.touched);
        EXPECT_EQ(change.any(), c.any);
    }
}

TEST(MessengerThreadMerge, DeletionEmptiesTheMessageOnceAndOnlyOnce)
{
    MessengerThread t = loaded({1, 2});
    EXPECT_EQ(t.applyPoll(Json{{"deleted_ids", {2}}}).touched, std::vector<std::int64_t>{2});
    // Deleting keeps the entry under its id and empties its content, so neighbours and later
    // lookups by id are undisturbed.
    const Json& gone = *t.find(2);
    EXPECT_TRUE(gone.at("is_deleted").get<bool>());
    EXPECT_EQ(gone.at("message"), "");
    EXPECT_TRUE(gone.at("attachments").empty());
    // Reported again by the next poll: nothing to redo, nothing to redraw.
    EXPECT_FALSE(t.applyPoll(Json{{"deleted_ids", {2}}}).any());
}

TEST(MessengerThreadMerge, SendAndPollDeliverTheSameMessageOnce)
{
    MessengerThread t = loaded({1});
    EXPECT_TRUE(t.applyPoll(Json{{"messages", {msg(2)}}}).any());
    // The reverse of the sent-first poll case: here the poll brought message 2 before the send's
    // own answer, which must then add nothing.
    EXPECT_TRUE(t.appendSent(msg(2)).appended.empty());
    EXPECT_EQ(idsOf(t), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(t.lastId(), 2);
}

TEST(MessengerThreadMerge, PollCursorFollowsWhatTheServiceGaveInItsOrder)
{
    // Far beyond 32 bits, so the ids must also stay 64-bit all the way through.
    constexpr std::int64_t stray = 9'000'000'000'000;
    struct Step {
        bool sent; // this client's own send, else a poll's answer
        std::vector<std::int64_t> ids;
        std::vector<std::int64_t> appended; // what a poll adds to the end
        std::int64_t cursor;                // where the next poll starts
    };
    struct Case {
        const char* what;
        std::vector<std::int64_t> firstPage;
        std::int64_t firstCursor;
        std::vector<Step> steps;
    };
    // The cursor moves to an id the service gave, but not across a large jump until a message
    // follows it. In the first row sending 460 leaves it at 458; moved to 460, the next poll would
    // start past 459 and that message would be lost. In the last row the distance from the lowest
    // 64-bit value to 3 does not fit a signed 64-bit integer, so a plain subtraction would
    // overflow while looking for the jump.
    const std::vector<Case> cases{
        {"a member wrote just before the send: the poll still asks for it",
         {457, 458},
         458,
         {{true, {460}, {}, 458}, {false, {459, 460}, {459}, 460}}},
        {"a stray id in the first page does not hide what follows it", {455, stray, 456}, 456, {}},
        {"a stray id last in the first page", {455, 456, stray}, 456, {{false, {stray, 457}, {457}, 457}}},
        {"a stray id in a poll is shown once and the next poll starts before it",
         {1, 2},
         2,
         {{false, {stray}, {stray}, 2}, {false, {3, stray}, {3}, 3}, {false, {stray}, {}, 3}}},
        {"a real jump is taken once a message follows it",
         {1},
         1,
         {{false, {2'000'000}, {2'000'000}, 1}, {false, {2'000'000, 2'000'001}, {2'000'001}, 2'000'001}}},
        {"an empty conversation", {}, 0, {{false, {7}, {7}, 7}}},
        {"ids at the far ends of the range are a jump too",
         {std::numeric_limits<std::int64_t>::min()},
         std::numeric_limits<std::int64_t>::min(),
         {{false, {3}, {3}, std::numeric_limits<std::int64_t>::min()}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MessengerThread t = loaded(c.firstPage);
        // Checked before the steps run, which is all that the row without steps tests.
        EXPECT_EQ(t.pollCursor(), c.firstCursor);
        for (const Step& step : c.steps) {
            // A send is judged by the cursor alone; its row's appended list is not compared and
            // stays empty.
            if (step.sent) {
                for (const auto id : step.ids)
                    t.appendSent(msg(id));
            } else {
                EXPECT_EQ(t.applyPoll(page(step.ids)).appended, step.appended);
            }
            EXPECT_EQ(t.pollCursor(), step.cursor);
        }
    }
}

TEST(MessengerThreadMerge, OlderPagesSkipWhatIsLoaded)
{
    // Two messages arrived since the first page: the next page by offset repeats 3 and 4.
    MessengerThread t = loaded({3, 4, 5, 6}, true);
    const auto change = t.applyOlderPage(page({1, 2, 3, 4}, false));
    // Four messages came and 3 and 4 were already loaded, so the count covers what was really put
    // in front, not the page's length.
    EXPECT_EQ(change.prepended, 2);
    EXPECT_EQ(idsOf(t), (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_FALSE(t.hasMore());
    // The index follows the shift: a deletion still finds its message.
    EXPECT_TRUE(t.markDeleted(5));
    // Two messages in front moved 5 from position 2 to position 4; an index left as it was would
    // have marked message 3 instead.
    EXPECT_TRUE(t.find(5)->at("is_deleted").get<bool>());
}

TEST(MessengerThreadMerge, AnAnswerAddsAtMostOnePage)
{
    // A page longer than asked keeps its newest, next to what is loaded; the rest comes with
    // the next older page, asked by how many are loaded.
    MessengerThread t;
    // Set before the first load, because the limit is applied while a page is taken in.
    t.setPageLimit(3);
    t.loadFirstPage(page({4, 5, 6, 7, 8}, false));
    EXPECT_EQ(idsOf(t), (std::vector<std::int64_t>{6, 7, 8}));
    // The page said there was nothing more, but 4 and 5 were cut off to keep three, so older
    // messages do remain to be fetched.
    EXPECT_TRUE(t.hasMore());
    EXPECT_EQ(t.pollCursor(), 8);
    // Keeps 3, 4 and 5, the newest three, so they join up with 6; keeping 1, 2 and 3 would leave a
    // gap in the conversation.
    EXPECT_EQ(t.applyOlderPage(page({1, 2, 3, 4, 5}, false)).prepended, 3);
    EXPECT_EQ(idsOf(t), (std::vector<std::int64_t>{3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(t.hasMore());
    // Within the limit, the page says whether there is more.
    EXPECT_EQ(t.applyOlderPage(page({1, 2}, false)).prepended, 2);
    EXPECT_FALSE(t.hasMore());
    // More new messages than a page: nothing taken, the conversation is loaded again.
    const auto flood = t.applyPoll(page({8, 9, 10, 11, 12}));
    // 8 is loaded, which leaves four new messages against a limit of three. The cursor stays at 8,
    // so none of them is skipped.
    EXPECT_TRUE(flood.reload);
    EXPECT_TRUE(flood.appended.empty());
    EXPECT_EQ(t.pollCursor(), 8);
    // A page's worth is taken, messages already loaded not counted.
    EXPECT_EQ(t.applyPoll(page({8, 9, 10, 11})).appended, (std::vector<std::int64_t>{9, 10, 11}));
}

TEST(MessengerThreadMerge, RemovingTheLastFileOfAMessageWithoutText)
{
    struct Case {
        const char* text;
        bool deleted;
    };
    // Two spaces count as no text, so losing the last file deletes that message just as an empty
    // text does; "Bonjour" still has something to show and stays.
    for (const Case& c : {Case{"", true}, Case{"  ", true}, Case{"Bonjour", false}}) {
        SCOPED_TRACE(c.text);
        MessengerThread t;
        t.loadFirstPage(Json{{"messages", {msg(1, c.text)}}});
        EXPECT_TRUE(t.removeAttachment(1, 10));
        EXPECT_TRUE(t.find(1)->at("attachments").empty());
        // Read with a default because msg() sets no is_deleted key, and at() would throw on a
        // message that was never marked.
        EXPECT_EQ(t.find(1)->value("is_deleted", false), c.deleted);
    }
}

// A file the message no longer holds (a deletion came first, or another file's id) leaves it
// as it stands: a text-less message keeps its other file and is not turned into a deleted one.
TEST(MessengerThreadMerge, RemovingAFileTheMessageDoesNotHoldChangesNothing)
{
    MessengerThread t;
    t.loadFirstPage(Json{{"messages", {msg(1, "")}}});
    // A copy, not a reference: a reference would follow any change and the comparison below could
    // not fail.
    const Json before = *t.find(1);
    EXPECT_FALSE(t.removeAttachment(1, 11));
    EXPECT_FALSE(t.removeAttachment(2, 10));
    EXPECT_EQ(*t.find(1), before);
    ASSERT_TRUE(t.markDeleted(1));
    // Marking the message deleted emptied its files, so file 10 is no longer there to remove.
    EXPECT_FALSE(t.removeAttachment(1, 10));
}

TEST(MessengerReadState, MarksOfTheOtherSide)
{
    struct Case {
        const char* what;
        Json message;
        Json reads;
        bool read;
    };
    const char* at = "2026-01-10T10:00:00Z";
    // Without a read_at, a message is read once the other side's mark is at or after its creation;
    // a side's own mark proves nothing. Times compare as instants, not as text: 11:00 at +01:00 is
    // 10:00 UTC and so equals the creation time. A creation time that cannot be parsed counts as
    // unread.
    const std::vector<Case> cases{
        {"read_at set", {{"read_at", at}, {"side", "firm"}}, Json::object(), true},
        {"company message, firm mark equal",
         {{"read_at", nullptr}, {"side", "company"}, {"created_at", at}},
         {{"firm", at}},
         true},
        {"company message, only the company's own mark",
         {{"side", "company"}, {"created_at", at}},
         {{"company", "2026-02-01T00:00:00Z"}},
         false},
        {"firm message, company mark later",
         {{"side", "firm"}, {"created_at", at}},
         {{"company", "2026-01-10T10:00:01Z"}},
         true},
        {"firm message, company mark earlier",
         {{"side", "firm"}, {"created_at", at}},
         {{"company", "2026-01-10T09:59:59Z"}},
         false},
        {"mark in another zone, same instant",
         {{"side", "firm"}, {"created_at", at}},
         {{"company", "2026-01-10T11:00:00+01:00"}},
         true},
        {"unparsable creation", {{"side", "firm"}, {"created_at", "hier"}}, {{"company", at}}, false},
        {"no mark", {{"side", "firm"}, {"created_at", at}}, Json::object(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(isRead(c.message, c.reads), c.read);
    }
}

TEST(MessengerStampsTest, DayLabelsFollowTheUsersZone)
{
    // A fixed present keeps the labels independent of the day the test runs. It is 11:00 on 15
    // January in Brussels.
    const QDateTime now = QDateTime::fromString(u"2026-01-15T10:00:00Z"_s, Qt::ISODate);
    const QString lateEvening = u"2026-01-14T23:30:00Z"_s;
    const MessengerStamps brussels(u"Europe/Brussels"_s, QLocale(u"fr_BE"_s));
    const MessengerStamps utc(u"UTC"_s, QLocale(u"fr_BE"_s));
    // One hour ahead, 23:30 UTC is already the next day.
    EXPECT_EQ(brussels.day(lateEvening, now), Strings::of(u"messenger.today"_s));
    EXPECT_EQ(brussels.time(lateEvening), u"00:30"_s);
    EXPECT_EQ(utc.day(lateEvening, now), Strings::of(u"messenger.yesterday"_s));
    EXPECT_EQ(brussels.day(u"2026-01-12T08:00:00Z"_s, now), u"12/01/2026"_s);
    // A stamp that cannot be parsed, or an empty one, gives an empty label instead of an error.
    EXPECT_EQ(brussels.day(u"pas une date"_s, now), QString());
    EXPECT_EQ(brussels.time(QString()), QString());
    EXPECT_EQ(brussels.when(lateEvening, now), u"00:30"_s);
    // The short form shows the time for today and day/month before that: the same instant is today
    // in Brussels but the 14th in UTC, where no "yesterday" is used.
    EXPECT_EQ(utc.when(lateEvening, now), u"14/01"_s);
}

TEST(MessengerRecords, FailureCodesOfAFirstLoad)
{
    EXPECT_EQ(loadFailureKey(u"actor_not_member"_s), u"messenger.not_member"_s);
    EXPECT_EQ(loadFailureKey(u"not_linked"_s), u"messenger.not_linked"_s);
    EXPECT_EQ(loadFailureKey(u"conversation_not_found"_s), u"msgp.not_found"_s);
    EXPECT_EQ(loadFailureKey(u"bridge_unreachable"_s), u"messenger.unreachable"_s);
    // A code without a text of its own, like no code at all, gives an empty key, which a caller
    // must be ready for.
    EXPECT_EQ(loadFailureKey(u"read_only"_s), QString());
    EXPECT_EQ(loadFailureKey(std::nullopt), QString());
}

TEST(MessengerRecords, IdsReadTolerantlyButMarkedStrictly)
{
    struct Case {
        Json id;
        std::optional<std::int64_t> tolerant;
        std::optional<std::int64_t> strict;
    };
    // The tolerant reading cuts 12.7 down to 12 and accepts digits given as text; the strict one
    // takes a JSON integer and nothing else in these rows. Null, an array or letters give no id in
    // either, rather than 0.
    const std::vector<Case> cases{{12, 12, 12},
                                  {12.7, 12, std::nullopt},
                                  {"12", 12, std::nullopt},
                                  {"abc", std::nullopt, std::nullopt},
                                  {nullptr, std::nullopt, std::nullopt},
                                  {Json::array(), std::nullopt, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.dump());
        EXPECT_EQ(tolerantId(&c.id), c.tolerant);
        EXPECT_EQ(strictId(Json{{"id", c.id}}), c.strict);
    }
}
