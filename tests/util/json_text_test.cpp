// The one JSON reader: what it refuses (nesting past the bound, text past a size bound, text
// that is no JSON) and that what it takes reads as nlohmann reads it.
#include <gtest/gtest.h>

#include <string>

#include "support/hostile_json.h"
#include "util/json_text.h"

using kv::Json;
using kv::JsonFault;

namespace {

std::string nestedArrays(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

} // namespace

TEST(JsonText, RefusesNestingPastTheBoundAndWhatIsNoJson)
{
    const struct {
        const char* name;
        std::string text;
        JsonFault fault;
    } cases[] = {
        {"lists at the bound", nestedArrays(kv::kJsonMaxDepth), JsonFault::None},
        {"objects at the bound", kvtest::deepJsonText(kv::kJsonMaxDepth - 1), JsonFault::None},
        {"lists one past", nestedArrays(kv::kJsonMaxDepth + 1), JsonFault::TooDeep},
        {"objects one past", kvtest::deepJsonText(kv::kJsonMaxDepth), JsonFault::TooDeep},
        {"a hundred thousand levels", kvtest::deepJsonText(), JsonFault::TooDeep},
        // Refused at the level past the bound, before the text is found to end too soon.
        {"deep and cut off", std::string(100000, '['), JsonFault::TooDeep},
        {"cut off", "[1,", JsonFault::Malformed},
        {"empty", "", JsonFault::Malformed},
        {"two values", "{} {}", JsonFault::Malformed},
    };
    for (const auto& c : cases) {
        JsonFault fault = JsonFault::Malformed;
        const Json value = kv::parseJson(c.text, &fault);
        EXPECT_EQ(fault, c.fault) << c.name;
        EXPECT_EQ(value.is_discarded(), c.fault != JsonFault::None) << c.name;
    }
}

TEST(JsonText, RefusesTextPastTheSizeItIsReadWith)
{
    const std::string text = R"({"a":[1,2]})"; // 11 bytes
    for (const auto& [bound, fault] :
         {std::pair{std::size_t(0), JsonFault::None}, std::pair{std::size_t(11), JsonFault::None},
          std::pair{std::size_t(10), JsonFault::TooLarge}}) {
        JsonFault got = JsonFault::Malformed;
        kv::parseJson(text, &got, bound);
        EXPECT_EQ(got, fault) << bound;
    }
}

TEST(JsonText, ReadsWhatItTakesAsNlohmannDoes)
{
    const std::string text = R"({"b": 3.0, "a": [3, -4, 18446744073709551615, "é", null, true], "c": {"d": {}}})";
    const Json value = kv::parseJson(text);
    EXPECT_EQ(value, Json::parse(text));
    EXPECT_EQ(value.dump(), Json::parse(text).dump()); // keys in their order, 3.0 apart from 3
}
