// The answers' loose readers read a view of an answer's text exactly as they read the tree of
// the same text: the same values (kinds of numbers, key order, escapes), the same records and
// the same failures, whether they are handed a value or the whole answer.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "services/record_answers.h"
#include "support/json_identical.h"
#include "support/record_fields.h"

using namespace Qt::StringLiterals;
using kv::Json;
using kv::JsonView;

namespace {

// What the readers made of one body: the values they handed on, in order, and each failure
// as its message (a reader that failed adds its message where its value would stand).
struct Outcome {
    std::vector<Json> values;
    std::vector<std::string> notes;
};

template <typename Read>
void note(Outcome& out, Read&& read)
{
    try {
        using Result = std::invoke_result_t<Read&>;
        if constexpr (std::is_same_v<Result, Json>) {
            out.values.push_back(read());
        } else if constexpr (std::is_same_v<Result, std::vector<Json>>) {
            const std::vector<Json> list = read();
            out.values.push_back(Json(list.size()));
            out.values.insert(out.values.end(), list.begin(), list.end());
        } else if constexpr (std::is_same_v<Result, bool>) {
            out.values.push_back(Json(read()));
        } else {
            out.notes.push_back(kvtest::recordFields(read()));
        }
    } catch (const kv::RecordReadError& e) {
        out.notes.push_back(std::string("failed: ") + e.what());
    }
}

// A list handle (a pointer into a tree, or a view) as a value: none is the text "none".
template <typename P>
Json listValue(const P& list)
{
    return list ? kv::json::copyOf(list) : Json("none");
}

const char* const kFlagKeys[] = {"t", "f", "one", "oneFloat", "zero", "oneText", "trueText", "upper",
                                 "nul", "list", "map", "big", "minus", "missing"};

// Every loose reader over one value, of either kind.
template <typename V>
Outcome readAll(const V& body)
{
    Outcome out;
    note(out, [&] { return listValue(kv::answers::namedList(body, {"data", "rows", "list"})); });
    note(out, [&] { return listValue(kv::answers::namedList(body, {"rows"})); });
    note(out, [&] { return listValue(kv::answers::firstList(body, {"list", "rows", "data"})); });
    note(out, [&] { return kv::answers::dataList(body); });
    note(out, [&] { return kv::answers::rows(body, {u"list"_s, u"rows"_s, u"data"_s}); });
    note(out, [&] { return kv::answers::row(body); });
    note(out, [&] { return kv::answers::mapOrEmpty(body); });
    note(out, [&] { return kv::answers::strictMap(body); });
    note(out, [&] { return kv::answers::objectsOnly<kv::Journal>(body); });
    note(out, [&] { return kv::answers::dataRecords<kv::Journal>(body); });
    for (const char* key : kFlagKeys)
        note(out, [&] { return kv::answers::flag(kv::json::at(body, key)); });
    return out;
}

// Every loose reader of a whole answer.
Outcome readAnswer(const kv::HttpResponse& answer)
{
    Outcome out;
    note(out, [&] { return kv::answers::dataList(answer); });
    note(out, [&] { return kv::answers::rows(answer, {u"rows"_s, u"data"_s}); });
    note(out, [&] { return kv::answers::row(answer); });
    note(out, [&] { return kv::answers::mapOrEmpty(answer); });
    note(out, [&] { return kv::answers::strictMap(answer); });
    note(out, [&] { return kv::answers::looseRecord<kv::Journal>(answer); });
    note(out, [&] { return kv::answers::strictRecord<kv::JournalEntry>(answer); });
    note(out, [&] { return kv::answers::namedRecords<kv::Journal>(answer, {"data", "list"}); });
    note(out, [&] { return kv::answers::dataRecords<kv::Journal>(answer); });
    return out;
}

void expectSame(const Outcome& view, const Outcome& tree, const char* text)
{
    EXPECT_EQ(view.notes, tree.notes) << text;
    ASSERT_EQ(view.values.size(), tree.values.size()) << text;
    for (std::size_t i = 0; i < view.values.size(); ++i)
        EXPECT_TRUE(kvtest::identicalJson(view.values[i], tree.values[i]))
            << text << "\nvalue " << i << ": " << view.values[i].dump() << " against " << tree.values[i].dump();
}

} // namespace

TEST(LooseReaders, ReadAViewAsTheTreeOfTheSameText)
{
    const char* const texts[] = {
        // Numbers of every kind, in the list and beside it, with elements that are no objects.
        R"({"data":[{"id":1,"code":"A","n":3},{"id":2,"n":3.0},"x",7,null,)"
        R"({"big":18446744073709551615,"low":-9223372036854775808,"e":1e2,"z":0}],"rows":[{"a":1}]})",
        // A bare list; values nested deep keep their kinds.
        R"([{"b":2},"x",{"c":3.0,"d":{"e":[1,2.5,{"f":[[-1]]}]}},[{"inner":1}]])",
        // "data" laid over the object: replaced members keep their place, new ones come last.
        R"({"id":1,"label":"under","data":{"label":"over","extra":null,"id":9.0},"z":false})",
        // Escapes in keys and values.
        R"({"k\u00e9y":"v\n\"q\"\\","data":[{"\u0000":"nul","t\tab":"\ud83d\ude00"}]})",
        // Absent and null are the same; the first list named that is no list fails namedList.
        R"({"data":null,"rows":null,"list":"text"})",
        R"({"data":{"a":1},"rows":[1,2],"list":[]})",
        R"({"rows":{"a":1},"data":[]})",
        // Every kind of flag.
        R"({"t":true,"f":false,"one":1,"oneFloat":1.0,"zero":0,"oneText":"1","trueText":"true",)"
        R"("upper":"TRUE","nul":null,"list":[1],"map":{"a":1},"big":18446744073709551615,"minus":-1})",
        R"({"t":"yes","one":-1.0,"oneFloat":1.5,"oneText":" 1","trueText":"True","zero":"0"})",
        // Bodies that are no object.
        R"("a text")", "null", "42", "3.0", "true", "[]", "{}", "[1,2,3]",
    };
    for (const char* text : texts) {
        bool inPlace = false;
        const auto view = kv::readJsonText(std::string_view(text), [&](const auto& root) {
            inPlace = std::is_same_v<std::decay_t<decltype(root)>, JsonView>;
            return readAll(root);
        });
        ASSERT_TRUE(view) << text;
        // Each text reads in place, or the view forms are not what is held to the tree.
        EXPECT_TRUE(inPlace) << text;
        const Json tree = kv::parseJson(std::string_view(text));
        expectSame(*view, readAll(tree), text);

        kv::HttpResponse asText;
        ASSERT_EQ(asText.body.setJsonText(text), kv::JsonFault::None) << text;
        EXPECT_NE(asText.body.jsonText(), nullptr) << text;
        kv::HttpResponse asTree;
        asTree.body.setJson(tree);
        expectSame(readAnswer(asText), readAnswer(asTree), text);
    }
}

// An answer that is no JSON at all (an empty body, a text) reads as it always did: through its
// value, null.
TEST(LooseReaders, AnAnswerWithoutJsonReadsAsNull)
{
    kv::HttpResponse none;
    kv::HttpResponse text;
    text.body.kind = kv::HttpBody::Kind::Text;
    text.body.text = u"<html>"_s;
    kv::HttpResponse nullTree;
    nullTree.body.setJson(Json());
    for (const kv::HttpResponse* answer : {&none, &text})
        expectSame(readAnswer(*answer), readAnswer(nullTree), "no JSON");
}
