// The one JSON reader: what it refuses (nesting past the bound, text past a size bound, text
// that is no JSON) and that what it takes reads as nlohmann reads it, though simdjson reads it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "support/hostile_json.h"
#include "support/json_identical.h"
#include "util/json_reference_reader.h"
#include "util/json_text.h"
#include "util/json_view.h"

using kv::Json;
using kv::JsonFault;

namespace {

// An empty innermost list counts as a level: nestedArrays(2) gives [[]], two lists deep. The text
// is therefore exactly as deep as the number passed.
std::string nestedArrays(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// The inner text sits inside the innermost list, so a number leaves the depth at levels while a
// container adds to it: nestedArraysAround(2, "{}") gives [[{}]], three containers deep.
std::string nestedArraysAround(int levels, const char* inner)
{
    return std::string(levels, '[') + inner + std::string(levels, ']');
}

} // namespace

TEST(JsonText, RefusesNestingPastTheBoundAndWhatIsNoJson)
{
    // Both shapes are tried on each side of the bound. deepJsonText is passed one less than the
    // list helper for the same outcome: kJsonMaxDepth - 1 still reads and kJsonMaxDepth is
    // refused, where nestedArrays reads at kJsonMaxDepth and is refused at one more.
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
        // Starting from Malformed makes the accepted cases prove something: they pass only if
        // parseJson writes None on success instead of leaving the variable alone.
        JsonFault fault = JsonFault::Malformed;
        const Json value = kv::parseJson(c.text, &fault);
        EXPECT_EQ(fault, c.fault) << c.name;
        // The two ways of reporting must agree: the value is discarded exactly when a fault is
        // given, so a caller may test either one.
        EXPECT_EQ(value.is_discarded(), c.fault != JsonFault::None) << c.name;
    }
}

TEST(JsonText, RefusesTextPastTheSizeItIsReadWith)
{
    const std::string text = R"({"a":[1,2]})"; // 11 bytes
    // A bound of 0 does not refuse the 11 bytes, so it does not mean that only an empty text fits.
    // The bound is inclusive: 11 bytes pass under a bound of 11 and are TooLarge under 10.
    for (const auto& [bound, fault] :
         {std::pair{std::size_t(0), JsonFault::None}, std::pair{std::size_t(11), JsonFault::None},
          std::pair{std::size_t(10), JsonFault::TooLarge}}) {
        // Set to a fault that no row expects, so a bound that leaves the variable unwritten fails
        // the comparison.
        JsonFault got = JsonFault::Malformed;
        kv::parseJson(text, &got, bound);
        EXPECT_EQ(got, fault) << bound;
    }
}

TEST(JsonText, ReadsWhatItTakesAsNlohmannDoes)
{
    // The keys are out of alphabetical order, 3.0 stands in the same text as 3, and
    // 18446744073709551615 is the largest unsigned 64-bit integer, which a signed or floating
    // reading would not keep.
    const std::string text = R"({"b": 3.0, "a": [3, -4, 18446744073709551615, "é", null, true], "c": {"d": {}}})";
    const Json value = kv::parseJson(text);
    // Equality alone is too weak here, since nlohmann compares numbers across kinds and finds 3
    // equal to 3.0. The dumps compared next show the difference, because a double is written with
    // its ".0".
    EXPECT_EQ(value, Json::parse(text));
    EXPECT_EQ(value.dump(), Json::parse(text).dump()); // keys in their order, 3.0 apart from 3
}

// The texts where simdjson and nlohmann part ways, or could: each must give nlohmann's tree (the
// same kinds, not only equal values) or nlohmann's refusal with its fault.
TEST(JsonText, HardCasesGiveNlohmannsTree)
{
    // Builds 102 members over 100 distinct keys. Each loop round leaves a trailing comma, which
    // the two closing members need. They repeat k7 and k99 with a string and an empty list in
    // place of integers, so a reader that kept the wrong one of two equal keys would show it by
    // kind as well as by value.
    std::string manyKeys = "{";
    for (int i = 0; i < 100; ++i)
        manyKeys += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    manyKeys += "\"k7\":\"last\",\"k99\":[]}";

    // The rows carry no expected outcome: it comes from parseJsonReference at run time. A new text
    // can be added without working out its answer first, and a refusal is as good a row as a tree.
    const struct {
        const char* name;
        // A std::string, because two of the texts hold a nul byte and are built with their length
        // of 7 spelled out. As a plain C string "[1]\0[2]" would end after "[1]" and read as valid
        // JSON.
        std::string text;
    } cases[] = {
        {"member order", R"({"b":1,"a":{"d":2,"c":3}})"},
        {"integer, unsigned and double", R"([3, -3, 3.0, 3e0, 1E2, 0.1, -0.5e-3, 2.2250738585072011e-308])"},
        {"the edges of 64 bits",
         "[18446744073709551615, -9223372036854775808, 9223372036854775807, 9223372036854775808]"},
        {"unsigned past 64 bits", "18446744073709551616"},
        {"negative past 64 bits", "[-9223372036854775809]"},
        {"thirty digits", R"({"n":123456789012345678901234567890})"},
        {"minus zero", "[-0, 0, -0.0, 0.0, -0e0, -1e-400]"},
        {"minus zero alone", "-0"},
        {"a date beside a zero", R"({"at":"2024-01-05","n":0})"},
        {"overflowing double", "[1E400]"},
        {"overflowing negative double", "-1e400"},
        {"underflowing double", "[1e-400, 4.9e-324, 1.7976931348623157e308]"},
        {"a repeated key", R"({"a":1,"b":2,"a":3})"},
        {"a repeated key holding containers", R"({"a":{"x":1},"b":null,"a":[2,{"a":0,"a":1}]})"},
        {"a repeated key in a large object", manyKeys},
        {"escapes", R"(["\"\\\/\b\f\n\r\t", "\u00e9\u20AC", "a\u0000b"])"},
        {"a surrogate pair", R"("\uD83D\uDE00")"},
        {"a lone high surrogate", R"("\uD800")"},
        {"a high surrogate before no low one", R"("\uD800\u0041")"},
        {"a lone low surrogate", R"("\uDC00")"},
        {"UTF-8 of four bytes", "\"\xF0\x9F\x98\x80\""},
        {"overlong UTF-8", "\"\xC0\x80\""},
        {"a surrogate in UTF-8", "\"\xED\xA0\x80\""},
        {"past U+10FFFF", "\"\xF4\x90\x80\x80\""},
        {"cut UTF-8", "[\"\xE2\x82\"]"},
        {"a control character in a string", "\"a\x01\""},
        {"a byte order mark", "\xEF\xBB\xBF{\"a\":1}"},
        {"a byte order mark alone", "\xEF\xBB\xBF"},
        {"a scalar at the root amid white space", " \t\r\n42 \n"},
        {"a string at the root", R"("s")"},
        {"trailing garbage", "{} x"},
        {"a closing bracket too many", "[1]]"},
        {"a nul byte after the value", std::string("[1]\0[2]", 7)},
        {"a nul byte inside", std::string("[1,\0 2]", 7)},
        {"a trailing comma", R"({"a":1,})"},
        {"a leading zero", "[01]"},
        {"a bare dot", "[1.]"},
        {"not a number", "NaN"},
        {"a comment", "/* c */ 1"},
        {"lists at the bound around a number", nestedArraysAround(kv::kJsonMaxDepth, "1")},
        {"an object inside lists at the bound", nestedArraysAround(kv::kJsonMaxDepth, "{}")},
        {"lists one past the bound", nestedArraysAround(kv::kJsonMaxDepth + 1, "1")},
        {"objects one past the bound", kvtest::deepJsonText(kv::kJsonMaxDepth)},
    };
    for (const auto& c : cases) {
        // Both faults start at None, so a reader that discards its value without reporting why
        // differs from the other one and fails here.
        JsonFault fault = JsonFault::None;
        JsonFault expectedFault = JsonFault::None;
        const Json value = kv::parseJson(c.text, &fault);
        const Json expected = kv::parseJsonReference(c.text, &expectedFault);
        EXPECT_EQ(fault, expectedFault) << c.name;
        EXPECT_EQ(value.is_discarded(), expected.is_discarded()) << c.name;
        // A refused text has no tree to compare; the fault and the discarded state checked above
        // are all there is to match.
        if (!expected.is_discarded()) {
            // identicalJson also compares the kinds of the values, which == would let pass, for
            // example an integer where the reference holds a double of equal value.
            EXPECT_TRUE(kvtest::identicalJson(value, expected))
                << c.name << ": " << value.dump() << " against " << expected.dump();
        }
    }
}

// A text with a zero reads in place unless it may hold a -0 as a number: a "-0" inside a string
// (a queued record's random "tmp-0d81-..." id) is none, and once sent such pages through the
// tree at random. A string's escapes do not hide a -0 that follows it.
TEST(JsonText, OnlyAMinusZeroOutsideStringsKeepsATextWithAZeroFromReadingInPlace)
{
    const struct {
        const char* name;
        // The escape rows turn on where a string ends. In ["a\\", -0] the two backslashes are one
        // escaped backslash, so the next quote closes the string and -0 is a number. In
        // ["\"-0x\\", 0] the first inner quote is escaped, so -0x still belongs to the string.
        std::string text;
        // What jsonReadsInPlace must answer. It is false in the rows where -0 stands as a number,
        // which nlohmann keeps as a signed integer while a plain 0 is an unsigned one.
        bool inPlace;
    } cases[] = {
        {"a queued record's id beside a zero",
         R"({"data":[{"id":-1,"client_temp_id":"tmp-0d81-4a2e"},{"id":2,"x":0}],"total":2})", true},
        {"a key holding -0 beside a zero", R"({"ref-0a":0})", true},
        {"a string ending in -0 beside a zero", R"(["x-0", 0])", true},
        {"an escaped -0 in a string beside a zero", R"(["\"-0x\\", 0])", true},
        {"no zero at all", R"(["tmp-0d", 1])", true},
        {"minus zero after a string holding -0", R"(["tmp-0d", -0])", false},
        {"minus zero after an escaped quote", R"(["a\"", -0])", false},
        {"minus zero after an escaped backslash", R"(["a\\", -0])", false},
        {"minus zero as a member", R"({"s":"-0","n":-0})", false},
        {"minus zero alone", "-0", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kv::jsonReadsInPlace(c.text), c.inPlace) << c.name;
        // Whatever jsonReadsInPlace answers, the tree must be the reference's down to the kinds,
        // so a wrong answer that also changed the result is caught here a second time.
        const Json expected = kv::parseJsonReference(c.text);
        EXPECT_TRUE(kvtest::identicalJson(kv::parseJson(c.text), expected)) << c.name;
    }
}

// dumpJson writes dump()'s bytes (cached answers and queued bodies keep them) and refuses what
// dump() refuses, with the same error.
TEST(JsonText, DumpWritesWhatNlohmannWrites)
{
    // The keys go in as b and then a, against alphabetical order, and the values include empty
    // containers and a negative zero, so order, separators and sign all show in the output.
    Json nested = Json::object();
    nested["b"] = Json::array({Json::object(), Json::array(), "x"});
    nested["a"] = Json::object({{"k", -0.0}});
    // The smallest 64-bit integer is written as -9223372036854775807ll - 1 because the digits
    // 9223372036854775808 do not fit a long long before the minus is applied. Infinity and NaN
    // have no JSON form, and dump() writes null for them.
    const struct {
        const char* name;
        Json value;
    } cases[] = {
        {"scalars", Json::array({nullptr, true, false, 0, -1, 18446744073709551615ull, -9223372036854775807ll - 1})},
        {"doubles", Json::array({3.0, 0.1, -0.0, 1e300, 5e-324, 1.7976931348623157e308, 123456789.125, 1e21})},
        {"doubles no JSON holds", Json::array({std::numeric_limits<double>::infinity(), std::nan("")})},
        {"escapes", Json(std::string("\"\\/\b\f\n\r\t\x01\x1f\x7f", 11))},
        {"a nul byte", Json(std::string("a\0b", 3))},
        {"UTF-8 kept as it is", Json("é€😀")},
        {"a key that needs escapes", Json::object({{"a\"b\n", 1}})},
        {"members in their order", nested},
        {"empty containers", Json::array({Json::object(), Json::array(), ""})},
        {"bytes", Json::binary({1, 2, 3})},
    };
    for (const auto& c : cases) {
        // The two-argument form appends: what the string already holds must stay in front of the
        // dump, so a caller can build a larger text around it.
        std::string prefix = "kept:";
        kv::dumpJson(c.value, prefix);
        EXPECT_EQ(kv::dumpJson(c.value), c.value.dump()) << c.name;
        EXPECT_EQ(prefix, "kept:" + c.value.dump()) << c.name;
    }

    // Three kinds of invalid UTF-8: a lead byte with nothing after it, an encoded surrogate
    // (U+D800) and a code point one past U+10FFFF.
    for (const std::string& text :
         {std::string("\xC3"), std::string("a\xED\xA0\x80"), std::string("\xF4\x90\x80\x80")}) {
        // The bad string comes after a key and a number, so a writer going from left to right has
        // already produced {"k":[1, when it meets the bad bytes. The output must still be back at
        // "kept" after the throw.
        const Json value = Json::object({{"k", Json::array({1, text})}});
        // Confirms that nlohmann itself refuses the value, so that the same error type is a fair
        // demand on dumpJson.
        EXPECT_THROW(value.dump(), Json::type_error);
        std::string out = "kept";
        EXPECT_THROW(kv::dumpJson(value, out), Json::type_error);
        EXPECT_EQ(out, "kept") << "nothing half written stays";
    }
}
