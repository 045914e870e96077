// A cached list patched in its text writes what the tree patched the same way writes, byte for
// byte, whatever its items hold; a text it cannot stand for is left to the tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "models/json_tools.h"
#include "offline/cache_text_list.h"
#include "util/json_text.h"
#include "util/json_view.h"

using kv::CacheTextList;
using kv::Json;

namespace {

// Items with what is hardest to keep: escapes, characters past ASCII, numbers of every kind,
// ids as texts and repeated, items that are no objects, nested lists and objects.
const char* const kTextListItems = R"([
  {"id":1,"name":"Caf\u00e9 \"Le Parc\"","amount":"12.50","n":1.0,"x":-0.0,"big":18446744073709551615},
  {"id":2,"name":"tab\tnew\nline \u0001 \\ / \ud83d\ude00","tags":["a",{"b":[1,2,{"c":null}]}],"e":1e+100},
  "a text",
  {"id":"3","name":"id as text"},
  {"name":"no id"},
  {"id":2,"name":"the same id again"},
  [1,2,3],
  {"id":-9223372036854775807,"name":"the smallest"},
  {"id":4.75,"name":"id as fraction"}
])";


struct TextListStep {
    const char* name;
    std::function<void(CacheTextList&)> text;
    std::function<void(Json& list, Json& body)> tree;
};

void overlayTextListTree(Json& list, std::int64_t id, const Json& patch)
{
    for (Json& item : list)
        if (item.is_object() && kv::jsonId(kv::json::at(item, "id")) == id) {
            for (auto it = patch.begin(); it != patch.end(); ++it)
                item[it.key()] = *it;
            return;
        }
}

void overlayTextListText(CacheTextList& list, std::int64_t id, const Json& patch)
{
    if (Json* item = list.item(id))
        for (auto it = patch.begin(); it != patch.end(); ++it)
            (*item)[it.key()] = *it;
}

} // namespace

TEST(OfflineCacheTextList, WritesWhatThePatchedTreeWrites)
{
    const Json patch = Json::parse(R"({"name":"cha\u00eene \"neuve\"","amount":1.25,"added":{"k":[true,false]}})");
    const Json record = Json::parse(R"({"id":77,"name":"new \u00e9","n":3})");
    const TextListStep steps[] = {
        {"nothing changed", [](CacheTextList&) {}, [](Json&, Json&) {}},
        {"an item overlaid", [&](CacheTextList& l) { overlayTextListText(l, 2, patch); },
         [&](Json& list, Json&) { overlayTextListTree(list, 2, patch); }},
        {"an item whose id is a text", [&](CacheTextList& l) { overlayTextListText(l, 3, patch); },
         [&](Json& list, Json&) { overlayTextListTree(list, 3, patch); }},
        {"an item whose id is a fraction", [&](CacheTextList& l) { overlayTextListText(l, 4, patch); },
         [&](Json& list, Json&) { overlayTextListTree(list, 4, patch); }},
        {"a repeated id taken out", [](CacheTextList& l) { l.removeId(2); },
         [](Json& list, Json&) {
             list.erase(std::remove_if(list.begin(), list.end(),
                                       [](const Json& i) { return i.is_object() && kv::jsonId(kv::json::at(i, "id")) == 2; }),
                        list.end());
         }},
        {"a record put first and the last taken off",
         [&](CacheTextList& l) {
             l.insertFront(record, 77);
             l.popBack();
         },
         [&](Json& list, Json&) {
             list.insert(list.begin(), record);
             list.erase(list.end() - 1);
         }},
        {"everything taken out",
         [](CacheTextList& l) {
             while (l.size() > 0)
                 l.popBack();
         },
         [](Json& list, Json&) { list.clear(); }},
        {"the total moved",
         [](CacheTextList& l) {
             if (auto total = l.member("total"))
                 l.setMember("total", Json(total->get<std::int64_t>() - 3));
         },
         [](Json&, Json& body) {
             if (body.is_object())
                 body["total"] = body["total"].get<std::int64_t>() - 3;
         }},
    };
    const std::string items = kv::dumpJson(Json::parse(kTextListItems));
    const std::string shapes[] = {
        items,
        R"({"data":)" + items + R"(,"total":9,"current_page":1,"per_page":9,"meta":{"s":"\u00e9"}})",
        R"({"total":9,"meta":[1,{"a":"]"}],"data":)" + items + "}",
    };
    for (const std::string& written : shapes) {
        // As the store holds it: dumpJson's text.
        const std::string shape = kv::dumpJson(kv::parseJson(written));
        for (const TextListStep& step : steps) {
            auto text = std::make_unique<std::string>(shape);
            std::optional<CacheTextList> list = CacheTextList::read(text);
            ASSERT_TRUE(list) << step.name;
            Json body = kv::parseJson(shape);
            step.tree(*kv::listOf(body), body);
            step.text(*list);
            EXPECT_EQ(list->text(), kv::dumpJson(body)) << step.name << " in " << shape.substr(0, 30);
        }
    }
}

TEST(OfflineCacheTextList, CountsTheIdsTheTreeCounts)
{
    auto text = std::make_unique<std::string>(kv::dumpJson(Json::parse(kTextListItems)));
    const auto list = CacheTextList::read(text);
    ASSERT_TRUE(list);
    const std::unordered_map<std::int64_t, int> expected{
        {1, 1}, {2, 2}, {3, 1}, {-9223372036854775807LL, 1}, {4, 1}};
    EXPECT_EQ(list->ids(), expected);
    EXPECT_TRUE(list->holds(3));
    EXPECT_FALSE(list->holds(5));
    EXPECT_EQ(list->member("total"), std::nullopt); // the list itself has no members
}

TEST(OfflineCacheTextList, LeavesWhatIsNoListToTheTreeAndKeepsItsText)
{
    for (const char* text : {"{}", R"({"data":{}})", "null", R"({"data":[1],"data":[2]})", "[1,", "[1e999999]"}) {
        auto held = std::make_unique<std::string>(text);
        EXPECT_FALSE(CacheTextList::read(held)) << text;
        ASSERT_TRUE(held) << text;
        EXPECT_EQ(*held, text);
    }
}

namespace {

// `levels` arrays, one in the other, around a 1.
Json nestedArrays(int levels)
{
    Json value = 1;
    for (int i = 0; i < levels; ++i)
        value = Json::array({std::move(value)});
    return value;
}

// An object whose member `key` stands twice, `others` members before it: the tree cannot make
// one by its own calls, but a record built member by member could hold one.
Json withRepeatedKey(int others)
{
    Json record = Json::object();
    record["id"] = 77;
    for (int i = 0; i < others; ++i)
        record["k" + std::to_string(i)] = i;
    auto& members = record.get_ref<Json::object_t&>();
    members.emplace_back("k0", "again");
    return record;
}

struct MarkCase {
    const char* name;
    const std::string* base;
    std::function<void(CacheTextList&)> step;
    bool inPlace; // what the whole text's walk answers
};

} // namespace

// Whether a patched list still reads in place is told from the pieces it wrote anew, for a list
// read from a text that reads in place; it must answer what the walk of the whole text answers,
// at the depth bound, with a repeated key, with a 0 beside a -0.0 and with numbers at 64 bits.
TEST(OfflineCacheTextList, TellsWhetherItsTextReadsInPlaceAsTheWholeTextsWalkDoes)
{
    // Integer zeros and a -0.0 already: a piece that adds either meets the other.
    const std::string items = kv::dumpJson(Json::parse(
        R"([{"id":1,"zero":0,"x":-0.0,"big":18446744073709551615,"low":-9223372036854775808},{"id":2,"n":"b"}])"));
    const std::string page = R"({"data":)" + items + R"(,"current_page":1,"per_page":2,"total":2})";
    const auto overlay = [](std::int64_t id, Json patch) {
        return [id, patch](CacheTextList& list) {
            if (Json* item = list.item(id))
                for (auto it = patch.begin(); it != patch.end(); ++it)
                    (*item)[it.key()] = *it;
        };
    };
    const auto deep = [&](int levels) { return overlay(2, Json{{"deep", nestedArrays(levels)}}); };
    const auto first = [](Json record) { return [record](CacheTextList& list) { list.insertFront(record, 77); }; };
    const Json zeros = Json::parse(R"({"z":0,"neg":-0.0,"u":0})");
    const Json wide = Json::parse(R"({"big":18446744073709551615,"past":1e19,"low":-9223372036854775808})");
    const MarkCase cases[] = {
        {"nothing changed", &page, [](CacheTextList&) {}, true},
        {"nothing changed, the list itself", &items, [](CacheTextList&) {}, true},
        {"an item overlaid with zeros beside the -0.0", &page, overlay(2, zeros), true},
        {"an item overlaid with numbers at 64 bits and past", &items, overlay(1, wide), true},
        {"a record put first", &page, first(Json{{"id", 77}, {"zero", 0}}), true},
        {"the total set", &page, [](CacheTextList& list) { list.setMember("total", Json(-0.0)); }, true},
        {"a record with a repeated key put first", &page, first(withRepeatedKey(3)), false},
        {"a record of many members with a repeated key put first", &items, first(withRepeatedKey(40)), false},
        // The item stands three containers deep in a page, two in the list itself.
        {"an item nested to the depth bound", &page, deep(kv::kJsonMaxDepth - 3), true},
        {"an item nested past the depth bound", &page, deep(kv::kJsonMaxDepth - 2), false},
        {"an item of the list itself nested to the depth bound", &items, deep(kv::kJsonMaxDepth - 2), true},
        {"an item of the list itself nested past the depth bound", &items, deep(kv::kJsonMaxDepth - 1), false},
        {"a member set nested to the depth bound", &page,
         [](CacheTextList& list) { list.setMember("total", nestedArrays(kv::kJsonMaxDepth - 1)); }, true},
        {"a member set nested past the depth bound", &page,
         [](CacheTextList& list) { list.setMember("total", nestedArrays(kv::kJsonMaxDepth)); }, false},
    };
    ASSERT_TRUE(kv::jsonReadsInPlace(page));
    ASSERT_TRUE(kv::jsonReadsInPlace(items));
    for (const MarkCase& c : cases) {
        auto text = std::make_unique<std::string>(*c.base);
        std::optional<CacheTextList> list = CacheTextList::read(text);
        ASSERT_TRUE(list) << c.name;
        c.step(*list);
        bool told = !c.inPlace;
        const std::string written = list->text(&told);
        EXPECT_EQ(written, list->text()) << c.name;
        EXPECT_EQ(kv::jsonReadsInPlace(written), c.inPlace) << c.name;
        EXPECT_EQ(told, c.inPlace) << c.name;
    }

    // A text that does not read in place is never asked so (its mark is false): what it reads
    // otherwise is not there to be found in the pieces.
    for (const char* other : {R"({"data":[{"id":1,"v":-0}],"total":0})", R"({"data":[{"id":1,"a":1,"a":2}]})",
                              R"({"data":[{"id":1,"v":18446744073709551616}]})"})
        EXPECT_FALSE(kv::jsonReadsInPlace(other)) << other;
}
