// Mentions: the people of a conversation, what is being typed after an "@", the menu's search
// and keys, the ids a sent text carries and the runs a shown text is drawn in.
#include <gtest/gtest.h>

#include "features/messenger/logic/mentions.h"

using namespace Qt::StringLiterals;
using namespace kv;
using namespace kv::messenger;

namespace {

std::vector<MentionCandidate> people()
{
    const Json list = Json::array({{{"id", 1}, {"name", "Jean-Anatole Petit"}},
                                   {{"id", 2}, {"name", "Ânne"}, {"side", "company"}},
                                   {{"id", 3}, {"name", "Anne Martin"}},
                                   {{"id", 4}, {"name", "Bob"}}});
    return MentionCandidate::fromParticipants(&list);
}

std::vector<std::int64_t> ids(const std::vector<MentionCandidate>& list)
{
    std::vector<std::int64_t> out;
    for (const auto& c : list)
        out.push_back(c.id);
    return out;
}

} // namespace

TEST(MessengerMentions, CandidatesFromParticipants)
{
    const Json list = Json::array({{{"id", 5}, {"name", " Eva "}},
                                   "not an object",
                                   {{"id", 6}, {"name", "  "}},
                                   {{"name", "Sans id"}},
                                   {{"id", 7.9}, {"name", "Zoé"}},
                                   {{"id", 5}, {"name", "Eva Dupont"}, {"avatar", "a.png"}}});
    const auto candidates = MentionCandidate::fromParticipants(&list);
    ASSERT_EQ(ids(candidates), (std::vector<std::int64_t>{5, 7}));
    // The later entry's data at the first one's place.
    EXPECT_EQ(candidates[0].name, u"Eva Dupont"_s);
    EXPECT_EQ(candidates[0].avatar, u"a.png"_s);
    EXPECT_TRUE(MentionCandidate::fromParticipants(nullptr).empty());
}

TEST(MessengerMentions, QueryBeingTyped)
{
    struct Case {
        QString text;
        int cursor;
        std::optional<MentionQuery> query;
    };
    const std::vector<Case> cases{
        {u"@"_s, 1, MentionQuery{0, {}}},
        {u"mail@exa"_s, 8, std::nullopt},
        {u"(@an"_s, 4, MentionQuery{1, u"an"_s}},
        {u"@" + QString(40, u'a'), 41, MentionQuery{0, QString(40, u'a')}},
        {u"@" + QString(41, u'a'), 42, std::nullopt},
        {u"@an\nne"_s, 6, std::nullopt},
        {u"@anne  "_s, 7, std::nullopt},
        {u"@an,"_s, 4, std::nullopt},
        {u"@an/"_s, 4, std::nullopt},
        {u"@Jean-Anatole P"_s, 15, MentionQuery{0, u"Jean-Anatole P"_s}},
        {u"@an"_s, 0, std::nullopt},
        {u"@an"_s, 9, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(mentionQueryAt(c.text, c.cursor), c.query);
    }
}

TEST(MessengerMentions, FoldingAndSearch)
{
    EXPECT_EQ(foldForSearch(u"Œuvre Straße"_s), u"oeuvre strasse"_s);
    // Names that start with the query come first, then names with a word that does.
    EXPECT_EQ(ids(filterMentions(people(), u"an"_s)), (std::vector<std::int64_t>{2, 3, 1}));
    EXPECT_EQ(ids(filterMentions(people(), u" "_s)), (std::vector<std::int64_t>{1, 2, 3, 4}));
    std::vector<MentionCandidate> many;
    for (int i = 1; i <= 10; ++i)
        many.push_back({.id = i, .name = u"P"_s + QString::number(i)});
    EXPECT_EQ(filterMentions(many, {}).size(), 8u);
}

TEST(MessengerMentions, OnlyTheFirstAtNameOfEachPersonCounts)
{
    struct Case {
        QString text;
        std::vector<std::int64_t> ids;
    };
    const std::vector<Case> cases{
        {u"foo@Bob and @Bob"_s, {}}, {u"@Bob, @Ânne"_s, {2, 4}}, {u"@Anne Martin"_s, {3}},
        {u"«@Bob»"_s, {4}},          {u"@Bobby"_s, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(mentionIdsIn(c.text, people()), c.ids);
    }
    // Two people named alike both count where the longer name stands.
    std::vector<MentionCandidate> alike{{.id = 1, .name = u"Anne"_s}, {.id = 2, .name = u"Anne Martin"_s}};
    EXPECT_EQ(mentionIdsIn(u"@Anne Martin"_s, alike), (std::vector<std::int64_t>{1, 2}));
}

TEST(MessengerMentions, SpansOfAShownText)
{
    struct Case {
        QString text;
        QStringList names;
        std::vector<MentionSpan> spans;
    };
    const std::vector<Case> cases{
        {u"foo@Anne and @Anne"_s, {u"Anne"_s}, {{u"foo@Anne and "_s, false}, {u"@Anne"_s, true}}},
        {u"@Anne Martin!"_s, {u"Anne"_s, u"Anne Martin"_s}, {{u"@Anne Martin"_s, true}, {u"!"_s, false}}},
        {u"Salut @Zoé-Lou."_s, {}, {{u"Salut "_s, false}, {u"@Zoé-Lou."_s, true}}},
        {u"@ seul"_s, {}, {{u"@ seul"_s, false}}},
        {u"<b>x</b> &amp;"_s, {u"b"_s}, {{u"<b>x</b> &amp;"_s, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(mentionSpans(c.text, c.names), c.spans);
    }
}

TEST(MessengerMentions, MenuKeysPickAndDismiss)
{
    MentionMenuState menu;
    const auto all = people();
    EXPECT_TRUE(menu.refresh(u"(@an"_s, 4, all));
    EXPECT_TRUE(menu.visible());
    std::optional<MentionMenuState::Edit> edit;
    // Up from the first goes to the last; down from the last to the first.
    EXPECT_TRUE(menu.handleKey(MentionMenuState::Key::Up, u"(@an"_s, 4, all, &edit));
    EXPECT_EQ(menu.index(), 2);
    EXPECT_TRUE(menu.handleKey(MentionMenuState::Key::Down, u"(@an"_s, 4, all, &edit));
    EXPECT_EQ(menu.index(), 0);
    EXPECT_FALSE(menu.handleKey(MentionMenuState::Key::Other, u"(@an"_s, 4, all, &edit));
    EXPECT_TRUE(menu.handleKey(MentionMenuState::Key::Pick, u"(@an) merci"_s, 4, all, &edit));
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->text, u"(@Ânne ) merci"_s);
    EXPECT_EQ(edit->cursor, 7);
    // Typing on after the inserted name keeps the menu closed.
    menu.refresh(edit->text, edit->cursor, all);
    EXPECT_FALSE(menu.visible());
    // Escape closes it for that "@"; a new "@" opens it again.
    menu.refresh(u"@b"_s, 2, all);
    ASSERT_TRUE(menu.visible());
    menu.handleKey(MentionMenuState::Key::Escape, u"@b"_s, 2, all, &edit);
    EXPECT_FALSE(menu.visible());
    menu.refresh(u"@bo"_s, 3, all);
    EXPECT_FALSE(menu.visible());
    menu.refresh(u""_s, 0, all);
    menu.refresh(u"@"_s, 1, all);
    EXPECT_TRUE(menu.visible());
    // The same items keep the highlight; nothing is published.
    menu.select(1);
    EXPECT_FALSE(menu.refresh(u"@"_s, 1, all));
    EXPECT_EQ(menu.index(), 1);
}
