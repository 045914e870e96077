// A list answer read in place: where its items and members stand, what each item's "id"
// says, and which texts are left to the tree (no JSON, no list, a repeated member, what the
// fast reader refuses).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/hostile_json.h"
#include "util/json_list_text.h"
#include "util/json_view.h"

using kv::JsonListText;
using kv::readJsonList;

namespace {

std::vector<std::string> listItemTexts(const JsonListText& list)
{
    std::vector<std::string> out;
    for (const JsonListText::Item& item : list.items)
        out.emplace_back(item.text);
    return out;
}

std::vector<std::string> listItemIds(const JsonListText& list)
{
    std::vector<std::string> out;
    for (const JsonListText::Item& item : list.items)
        out.emplace_back(item.object ? std::string(item.id) : std::string("-"));
    return out;
}

} // namespace

TEST(JsonListText, FindsTheItemsTheirIdsAndTheMembersAroundThem)
{
    const struct {
        const char* name;
        std::string text;
        bool array;
        std::vector<std::string> items;
        std::vector<std::string> ids; // "-" for an item that is no object
    } cases[] = {
        {"an empty list", "[]", true, {}, {}},
        {"items of every kind",
         R"([1,"a",{"id":3},[4,{"id":5}],null,true,-2.5e+10])",
         true,
         {"1", R"("a")", R"({"id":3})", R"([4,{"id":5}])", "null", "true", "-2.5e+10"},
         {"-", "-", "3", "-", "-", "-", "-"}},
        {"ids of every kind",
         R"([{"a":{"id":9},"id":-4},{"id":"12"},{"id":{"n":1}},{"id":[1]},{"id":null},{"x":1},{"id":1.5}])",
         true,
         {R"({"a":{"id":9},"id":-4})", R"({"id":"12"})", R"({"id":{"n":1}})", R"({"id":[1]})", R"({"id":null})",
          R"({"x":1})", R"({"id":1.5})"},
         {"-4", R"("12")", "", "", "null", "", "1.5"}},
        {"texts that hold the list's own signs",
         R"([{"id":1,"s":"],{\"id\":2},["},{"id":2,"s":"\\\"\u00e9\ud83d\ude00"}])",
         true,
         {R"({"id":1,"s":"],{\"id\":2},["})", R"({"id":2,"s":"\\\"\u00e9\ud83d\ude00"})"},
         {"1", "2"}},
        {"spaces between the tokens", " [ 1 , { \"id\" : 7 } ] ", true, {"1", R"({ "id" : 7 })"}, {"-", "7"}},
    };
    for (const auto& c : cases) {
        const auto list = readJsonList(c.text);
        ASSERT_TRUE(list) << c.name;
        EXPECT_EQ(list->array, c.array) << c.name;
        EXPECT_EQ(listItemTexts(*list), c.items) << c.name;
        EXPECT_EQ(listItemIds(*list), c.ids) << c.name;
    }
}

TEST(JsonListText, KeepsAnObjectsMembersInOrderWithTheListWhereItStands)
{
    const std::string plain = R"({"total":3,"data":[{"id":1},{"id":2}],"per_page":50,"meta":{"a":[1,2]},"s":"x"})";
    const auto read = readJsonList(plain);
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->array);
    ASSERT_EQ(read->members.size(), 5u);
    EXPECT_EQ(read->listMember, 1u);
    EXPECT_EQ(read->members[0].key, "total");
    EXPECT_EQ(read->members[0].value, "3");
    EXPECT_EQ(read->members[1].key, "data");
    EXPECT_EQ(read->members[3].value, R"({"a":[1,2]})");
    EXPECT_EQ(read->members[4].value, R"("x")");
    EXPECT_EQ(listItemTexts(*read), (std::vector<std::string>{R"({"id":1})", R"({"id":2})"}));
    // The views stand in the text given, not in a copy.
    EXPECT_GE(read->items[0].text.data(), plain.data());
    EXPECT_LE(read->items[1].text.data() + read->items[1].text.size(), plain.data() + plain.size());

    // A name written with escapes is the name it reads as.
    const auto escaped = readJsonList(R"({"d\u0061ta":[1]})");
    ASSERT_TRUE(escaped);
    EXPECT_EQ(escaped->members[0].key, "data");
    EXPECT_FALSE(readJsonList(R"({"data":[1],"d\u0061ta":[2]})"));
    // A "data" that is no list leaves the object without one, as listOf reads it.
    EXPECT_FALSE(readJsonList(R"({"data":{"x":1}})"));
}

TEST(JsonListText, LeavesToTheTreeWhatItCannotStandFor)
{
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"nothing", ""},
        {"a text", R"("[1]")"},
        {"a number", "12"},
        {"null", "null"},
        {"an object without a list", R"({"total":1})"},
        {"a repeated member", R"({"data":[1],"data":[2]})"},
        {"a repeated member beside the list", R"({"total":1,"data":[],"total":2})"},
        {"cut off", R"({"data":[{"id":1},)"},
        {"a missing comma", "[1 2]"},
        {"a trailing comma", "[1,]"},
        {"a second value after the first", "[1] [2]"},
        {"a bad literal skipped over", R"([{"id":1,"x":nul}])"},
        {"a bad number skipped over", R"([{"id":1,"x":1.2.3}])"},
        {"an integer past 64 bits", "[123456789012345678901234567890]"},
        {"bytes that are no UTF-8", "[\"\xff\xfe\"]"},
        {"a raw control character in a text", "[\"a\x01\"]"},
        {"nested past the bound", "[" + kvtest::deepJsonText(kv::kJsonMaxDepth + 1) + "]"},
        {"a hundred thousand levels", "[" + kvtest::deepJsonText() + "]"},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(readJsonList(c.text)) << c.name;
    // At the bound it reads.
    EXPECT_TRUE(readJsonList("[" + kvtest::deepJsonText(kv::kJsonMaxDepth - 2) + "]"));
}

// A text kept with room past its end is read where it lies, and one also found to read in place
// when it was kept is not checked whole a second time: either way it reads as the bare text
// reads; with room but without that mark, what the check refuses is refused still.
TEST(JsonListText, ReadsAPaddedTextWhereItLiesAndOneFoundToReadInPlaceUncheckedAlike)
{
    for (const std::string text :
         {std::string(R"([1,"a",{"id":3},[4,{"id":5}],null,true,-2.5e+10])"),
          std::string(R"({"total":3,"data":[{"id":1,"s":"],{\"id\":2},["}],"meta":{"a":[1]}})"),
          std::string(" [ 1 , { \"id\" : 7 } ] "), std::string("[]")}) {
        const auto bare = readJsonList(text);
        ASSERT_TRUE(bare) << text;
        const std::string padded = kv::paddedJsonText(text);
        ASSERT_TRUE(kv::jsonReadsInPlace(padded)) << text;
        for (const bool admitted : {false, true}) {
            const auto read = readJsonList(padded, admitted, padded.capacity() - padded.size());
            ASSERT_TRUE(read) << text;
            EXPECT_EQ(read->array, bare->array) << text;
            EXPECT_EQ(listItemTexts(*read), listItemTexts(*bare)) << text;
            EXPECT_EQ(listItemIds(*read), listItemIds(*bare)) << text;
            ASSERT_EQ(read->members.size(), bare->members.size()) << text;
            for (std::size_t i = 0; i < read->members.size(); ++i) {
                EXPECT_EQ(read->members[i].key, bare->members[i].key) << text;
                EXPECT_EQ(read->members[i].value, bare->members[i].value) << text;
            }
            for (const JsonListText::Item& item : read->items) {
                EXPECT_GE(item.text.data(), padded.data()) << text;
                EXPECT_LE(item.text.data() + item.text.size(), padded.data() + padded.size()) << text;
            }
        }
    }
    for (const std::string text : {std::string(R"([{"id":1,"x":nul}])"), std::string(R"([{"id":1,"x":1.2.3}])"),
                                   std::string("[123456789012345678901234567890]"), std::string("[1,]")}) {
        const std::string padded = kv::paddedJsonText(text);
        EXPECT_FALSE(readJsonList(padded, false, padded.capacity() - padded.size())) << text;
    }
}
