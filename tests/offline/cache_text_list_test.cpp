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
