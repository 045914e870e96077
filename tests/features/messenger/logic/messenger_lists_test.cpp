// What the pane, the inbox and the avatars derive: widths, badges, previews, searches, the
// compact bar's count, the dossier the inbox opens on, initials, picture keys and backdrops;
// and the typing signal's rhythm.
#include <gtest/gtest.h>

#include "features/messenger/logic/messenger_avatar_rules.h"
#include "features/messenger/logic/messenger_lists.h"
#include "features/messenger/logic/typing_notice.h"
#include "l10n/strings.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace kv;
using namespace kv::messenger;

// Widths, JSON records, addresses, pixel bytes and times go in as literals, and the derived value
// is compared at once. Some of the types keep state between calls, so the order inside their tests
// matters: PaneConversations answers from what take stored, PeopleChoice remembers ticks,
// InboxInitial gives its row once and TypingNotice remembers the last signal. Many expected texts
// are looked up through Strings rather than written out, so that they follow the catalogue and the
// language in use.
TEST(MessengerPane, WidthsAndBadges)
{
    EXPECT_FALSE(paneIsWide(759));
    EXPECT_TRUE(paneIsWide(760));
    EXPECT_FALSE(inboxIsWide(719));
    EXPECT_TRUE(inboxIsWide(720));
    EXPECT_EQ(badgeText(99), u"99"_s);
    EXPECT_EQ(badgeText(100), u"99+"_s);
}

TEST(MessengerPane, Previews)
{
    struct Case {
        const char* what;
        Json last;
        QString preview;
    };
    // A null last_message gives an empty preview. The label for files is used only when the text
    // is empty, so "Voici" wins over it. For the user's own message the word for "you" replaces
    // the sender's name, and without a sender the colon goes too.
    const std::vector<Case> cases{
        {"none", nullptr, {}},
        {"files only", {{"has_files", true}, {"text", ""}}, Strings::of(u"messenger.files"_s)},
        {"files and text", {{"has_files", true}, {"text", "Voici"}, {"sender_name", "Ânne"}}, u"Ânne : Voici"_s},
        {"mine",
         {{"is_mine", true}, {"text", "Ok"}, {"sender_name", "Moi"}},
         Strings::of(u"messenger.you"_s) + u" : Ok"_s},
        {"no sender", {{"text", "Ok"}}, u"Ok"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(lastMessagePreview(Json{{"last_message", c.last}}), c.preview);
    }
}

TEST(MessengerPane, ConversationsSearchAndCompactBadge)
{
    PaneConversations pane;
    // One group, two private conversations and one of an unknown kind, which is left out: only 7
    // and 8 are counted as private below.
    pane.take(Json{{"conversations",
                    {{{"id", 1}, {"kind", "group"}, {"unread", 4}},
                     {{"id", 7},
                      {"kind", "private"},
                      {"title", "Titre seul"},
                      {"unread", 2},
                      {"members", {{{"name", "Marc Dubois"}, {"role", "manager"}}, {{"name", "Lea"}}}}},
                     {{"id", 8},
                      {"kind", "private"},
                      {"unread", 3},
                      {"members", {{{"name", "Zoé"}}}},
                      {"last_message", {{"text", "le devis de dubois"}}}},
                     {{"id", 9}, {"kind", "other"}}}},
                   {"private_enabled", "yes"}});
    EXPECT_FALSE(pane.privateEnabled()); // only true counts
    ASSERT_NE(pane.group(), nullptr);
    EXPECT_EQ(pane.privates().size(), 2u);
    // By member or last message, in any case; never by the title alone.
    EXPECT_EQ(pane.filtered(u"DUBOIS"_s).size(), 2u);
    EXPECT_TRUE(pane.filtered(u"titre"_s).empty());
    // Group shown: 2 + 3; the first private shown with 4 in the group: 4 + 5 - 2.
    EXPECT_EQ(pane.othersUnread(std::nullopt), 5);
    EXPECT_EQ(pane.othersUnread(7), 7);
    EXPECT_EQ(pane.selectedTitle(7), u"Titre seul"_s);
    // Lea has no role in the data and reads as an employee, so there is one entry for each member.
    EXPECT_EQ(PaneConversations::memberRoles(pane.privates().front()->get<Json>()),
              (QStringList{Strings::of(u"msgp.role_manager"_s), Strings::of(u"msgp.role_employee"_s)}));
    PaneConversations empty;
    // An answer without any of the keys must leave a usable, empty pane: no group and a count of
    // 0.
    empty.take(Json::object());
    EXPECT_EQ(empty.group(), nullptr);
    EXPECT_EQ(empty.othersUnread(std::nullopt), 0);
}

TEST(MessengerPeoplePicker, SearchRolesAndChoice)
{
    // The job title is absent for the first person and null for the third, and the search has to
    // pass over both. "x.test" finds only 2 and 3, because the first address ends in
    // "client.test".
    const std::vector<Json> people{
        {{"id", 1}, {"name", "Ânne Lambert"}, {"email", "anne@client.test"}, {"kinds", {"manager", "ubo"}}},
        {{"id", 2}, {"name", "Marc Dubois"}, {"email", "m@x.test"}, {"job_title", "Comptable"}},
        {{"id", 3}, {"name", "Léa"}, {"email", "lea@x.test"}, {"job_title", nullptr}, {"kinds", {"auditor"}}},
    };
    struct Search {
        QString query;
        std::vector<std::int64_t> ids;
    };
    // Name, e-mail and job title, trimmed and in any case; an empty search shows everybody.
    for (const Search& c : std::vector<Search>{{u""_s, {1, 2, 3}},
                                               {u"  "_s, {1, 2, 3}},
                                               {u"ÂNNE"_s, {1}},
                                               {u"x.test"_s, {2, 3}},
                                               {u"comptable"_s, {2}},
                                               {u"zzz"_s, {}}}) {
        SCOPED_TRACE(c.query.toStdString());
        std::vector<std::int64_t> ids;
        // The search hands back pointers and not copies, so the list of people has to outlive
        // their use.
        for (const Json* p : peopleVisible(people, c.query))
            ids.push_back(p->at("id").get<std::int64_t>());
        EXPECT_EQ(ids, c.ids);
    }
    // One role for each kind, in the order of the kinds. The second person has none and falls back
    // to employee; the job title plays no part.
    EXPECT_EQ(personRoles(people[0]),
              (QStringList{Strings::of(u"msgp.role_manager"_s), Strings::of(u"msgp.role_ubo"_s)}));
    EXPECT_EQ(personRoles(people[1]), QStringList{Strings::of(u"msgp.role_employee"_s)});
    // A word the catalogue lacks shows its bare key.
    EXPECT_EQ(personRoles(people[2]), QStringList{u"msgp.role_auditor"_s});

    // The search field appears from seven people on.
    EXPECT_FALSE(PeopleChoice::showsSearch(6));
    EXPECT_TRUE(PeopleChoice::showsSearch(7));
    PeopleChoice choice;
    EXPECT_FALSE(choice.canOpen());
    choice.set(3, true);
    // A single person gets the plain label; the counted one is used once there are several, as
    // with three below.
    EXPECT_EQ(choice.openLabel(), Strings::of(u"msgp.open"_s));
    choice.set(1, true);
    choice.set(3, true); // ticked twice: once in the list
    choice.set(2, true);
    // The order is that of ticking, not of the ids, and ticking 3 again does not move it to the
    // end.
    EXPECT_EQ(choice.chosen(), (std::vector<std::int64_t>{3, 1, 2}));
    EXPECT_EQ(choice.openLabel(), Strings::plural(u"msgp.open_n"_s, 3, {{u"n"_s, u"3"_s}}));
    choice.set(1, false);
    // Removing somebody who was never chosen changes nothing.
    choice.set(9, false);
    EXPECT_EQ(choice.chosen(), (std::vector<std::int64_t>{3, 2}));
    EXPECT_TRUE(choice.isChosen(2));
    EXPECT_FALSE(choice.isChosen(1));
}

TEST(MessengerInbox, SearchChoiceAndInitialDossier)
{
    // The second row has no code, which the search must bear.
    const std::vector<Json> items{{{"company", "a"}, {"name", "Alpha SA"}, {"code", "K-17"}},
                                  {{"company", "b"}, {"name", "Beta"}}};
    EXPECT_EQ(inboxVisible(items, u"k-17"_s).size(), 1u);
    EXPECT_EQ(inboxVisible(items, u" "_s).size(), 2u);
    EXPECT_TRUE(inboxVisible(items, u"zzz"_s).empty());
    // A chosen dossier gone from the rows falls back, unless it is the one opened on.
    EXPECT_FALSE(inboxChosen(items, u"c"_s, std::nullopt, {}));
    // The same missing dossier "c" as above, but now also the one the inbox was opened on: a row
    // is made from the key and the name given.
    EXPECT_EQ(inboxChosen(items, u"c"_s, u"c"_s, u"Gamma"_s)->at("name"), "Gamma");

    // After a failed first load (no rows), the initial dossier opens from a made row, once.
    InboxInitial initial(u"c"_s, u"Gamma"_s);
    const auto first = initial.takeAfterLoad({});
    ASSERT_TRUE(first);
    EXPECT_EQ(first->at("company"), "c");
    // The first call used up the initial dossier, even though it came with no rows, so a later
    // load that succeeds does not pull the user back to it.
    EXPECT_FALSE(initial.takeAfterLoad(items));
    InboxInitial none(std::nullopt, {});
    EXPECT_FALSE(none.takeAfterLoad(items));
}

TEST(MessengerInbox, TheBarButtonShowsOnlyWithTheMessengerOnAndADossier)
{
    const Json row = {{"company", "a"}};
    // The total and the visibility are read apart from each other: a messenger that is off still
    // reports its 4 unread. To be shown, enabled must be the boolean true, not the text "true",
    // and items a list with at least one entry. {row} in braces is such a list, while row alone is
    // an object and does not count.
    const struct {
        const char* what;
        Json answer;
        std::int64_t total;
        bool shown;
    } cases[] = {
        {"on with a dossier", {{"enabled", true}, {"items", {row}}, {"unread_total", 7}}, 7, true},
        {"total missing", {{"enabled", true}, {"items", {row}}}, 0, true},
        {"total as text", {{"enabled", true}, {"items", {row}}, {"unread_total", "12"}}, 12, true},
        {"no dossier", {{"enabled", true}, {"items", Json::array()}, {"unread_total", 3}}, 3, false},
        {"items not a list", {{"enabled", true}, {"items", row}}, 0, false},
        {"off", {{"enabled", false}, {"items", {row}}, {"unread_total", 4}}, 4, false},
        {"enabled missing", {{"items", {row}}}, 0, false},
        {"enabled as text", {{"enabled", "true"}, {"items", {row}}}, 0, false},
    };
    for (const auto& c : cases) {
        const InboxBadge badge = inboxBadgeOf(c.answer);
        EXPECT_EQ(badge.unreadTotal, c.total) << c.what;
        EXPECT_EQ(badge.shown, c.shown) << c.what;
    }
}

TEST(MessengerAvatarRules, Initials)
{
    // Words end at blanks, hyphens and commas, and the first letters of the first two are taken:
    // "marie-claire dupont" gives M and C, and "dupont" is not reached. A single word gives its
    // first two letters, or one if it has no more. A name with nothing but blanks gives "?".
    const std::vector<std::pair<QString, QString>> cases{
        {u"marie-claire dupont"_s, u"MC"_s},
        {u"Éric"_s, u"ÉR"_s},
        {u"X"_s, u"X"_s},
        {u""_s, u"?"_s},
        {u"   "_s, u"?"_s},
        {u"Dupont, Jean"_s, u"DJ"_s},
    };
    for (const auto& [name, initials] : cases)
        EXPECT_EQ(initialsOf(name), initials) << name.toStdString();
}

TEST(MessengerAvatarRules, KeysAndDrawings)
{
    // The extension counts in any case and with a query behind it. In the next line it is found
    // inside the percent-encoded url parameter instead, since the outer path has none.
    EXPECT_TRUE(avatarIsSvg(u"https://x.test/logo.SVG?v=2"_s));
    EXPECT_TRUE(avatarIsSvg(u"https://x.test/proxy?url=https%3A%2F%2Fy.test%2Fa.svg&w=40"_s));
    EXPECT_FALSE(avatarIsSvg(u"https://x.test/a.png"_s));
    // The key comes from the inner address, so the same picture asked for at widths 40 and 80,
    // with its parameters in another order, shares one key.
    EXPECT_EQ(avatarKey(u"https://x.test/p?url=https%3A%2F%2Fy.test%2Fa.png&w=40"_s),
              avatarKey(u"https://x.test/p?w=80&url=https%3A%2F%2Fy.test%2Fa.png"_s));
    EXPECT_EQ(avatarKey(u"https://x.test/a.png"_s), u"https://x.test/a.png"_s);
}

TEST(MessengerAvatarRules, Backdrops)
{
    // A 100 x 100 picture: half transparent, the rest white or black letters; a photograph.
    const auto picture = [](int transparentPercent, unsigned char ink) {
        // Four bytes for each pixel: red, green and blue all have the ink value, followed by
        // alpha.
        QByteArray rgba;
        for (int i = 0; i < 10000; ++i) {
            // The remainder is the column, so the transparent pixels fill the leftmost columns of
            // each row. With 4 these are columns 0 to 3, of which every other pixel hits two out
            // of 50, exactly 4 %; with 2 it hits one out of 50, 2 %.
            const bool clear = i % 100 < transparentPercent;
            rgba.append(static_cast<char>(ink)).append(static_cast<char>(ink)).append(static_cast<char>(ink));
            rgba.append(static_cast<char>(clear ? 0 : 255));
        }
        return rgba;
    };
    // The backdrop contrasts with the ink: white letters need a dark one, black letters a white
    // one. The opaque picture below covers its backdrop and gets none.
    EXPECT_EQ(backdropFor(picture(50, 255)), Backdrop::Dark);
    EXPECT_EQ(backdropFor(picture(50, 0)), Backdrop::White);
    EXPECT_EQ(backdropFor(picture(0, 128)), Backdrop::None);
    // Every other pixel is sampled: 2 % of the samples transparent is under the 4 % that
    // counts, 4 % is not.
    EXPECT_EQ(backdropFor(picture(2, 255)), Backdrop::None);
    EXPECT_EQ(backdropFor(picture(4, 255)), Backdrop::Dark);
    // No bytes means no samples to take a share of, and the result is no backdrop.
    EXPECT_EQ(backdropFor(QByteArray()), Backdrop::None);
}

TEST(MessengerTyping, AtMostOnceInThreeSeconds)
{
    TypingNotice typing;
    // The first call passes even at time 0, so "nothing sent yet" must not be stored as a signal
    // sent at 0.
    EXPECT_TRUE(typing.shouldSend(0ms));
    EXPECT_FALSE(typing.shouldSend(3000ms));
    // More than 3000 ms have to pass, so exactly 3000 is refused. The refused call does not start
    // the wait anew, or this one would fail too.
    EXPECT_TRUE(typing.shouldSend(3001ms));
    // Counted from the last signal sent: 6000 - 3001 = 2999 ms, still too soon.
    EXPECT_FALSE(typing.shouldSend(6000ms));
}
