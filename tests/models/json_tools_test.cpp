// The offline layer's JSON routines: ids read from loose values, list answers, merges that
// keep member order, the list filters a record must pass, temporary ids in nested data and
// the key of a downloaded file.
#include <gtest/gtest.h>

#include "json_text.h"
#include "models/json_tools.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// An id comes from an integer, from a number cut toward zero (12.7 gives 12, -7.9 gives -7) or
// from a text that is an integer as a whole, so "12a" and "1e3" give none. A number beyond the
// signed 64-bit range gives none as well instead of wrapping: 18446744073709551615 is 2^64 - 1,
// while the largest id is 2^63 - 1.
TEST(JsonTools, JsonIdReadsIntegersNumbersAndIntegerTexts)
{
    struct Case {
        const char* json;
        std::optional<std::int64_t> id;
    };
    const Case cases[] = {
        {"12", 12},
        {"12.0", 12},
        {"12.7", 12},
        {"-7.9", -7},
        {"\"12\"", 12},
        {"\"-3\"", -3},
        {"\"12a\"", std::nullopt},
        {"\"\"", std::nullopt},
        {"\"1e3\"", std::nullopt},
        {"null", std::nullopt},
        {"true", std::nullopt},
        {"{\"id\": 1}", std::nullopt},
        {"[1]", std::nullopt},
        {"9223372036854775807", 9223372036854775807LL},
        {"18446744073709551615", std::nullopt},
        {"1e300", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(jsonId(parse(c.json)), c.id) << c.json;
    // The cast makes the argument a Json pointer, so the overload that takes an address is called.
    // A null address means there is no value to read and gives no id.
    EXPECT_EQ(jsonId(static_cast<const Json*>(nullptr)), std::nullopt);
}

// A list answers for itself, an object through its "data" member if that is a list; "items" is not
// looked at. The other cases yield a null pointer, not an empty list, so a caller has to check
// before use.
TEST(JsonTools, ListOfFindsTheListOfAListAnswer)
{
    struct Case {
        const char* json;
        const char* list; // nullptr: none
    };
    const Case cases[] = {
        {"[1, 2]", "[1, 2]"},
        {"{\"data\": [{\"id\": 1}], \"total\": 1}", "[{\"id\": 1}]"},
        {"{\"data\": {\"id\": 1}}", nullptr},
        {"{\"items\": []}", nullptr},
        {"\"text\"", nullptr},
        {"null", nullptr},
    };
    for (const Case& c : cases) {
        const Json value = parse(c.json);
        const Json* list = listOf(value);
        // The pointer is tested before it is dereferenced, so a missing list fails the assertion
        // instead of crashing. ASSERT_TRUE then leaves the whole test, not just this case.
        if (c.list)
            ASSERT_TRUE(list && *list == parse(c.list)) << c.json;
        else
            EXPECT_EQ(list, nullptr) << c.json;
    }
    // The mutable form hands out the member itself, so callers patch the answer in place.
    Json page = parse(R"({"data": [1], "total": 1})");
    listOf(page)->push_back(2);
    EXPECT_EQ(page.dump(), R"({"data":[1,2],"total":1})");
}

// Objects merge member by member, lists are not joined: [1] under [2] gives [2]. A patch that is
// no object leaves an object base as it is, while an object patch takes the place of a list base.
// A null in the patch is stored as a value; it does not delete the member, as it would in a JSON
// merge patch.
TEST(JsonTools, DeepMergeMergesObjectsReplacesListsAndKeepsOrder)
{
    struct Case {
        const char* base;
        const char* patch;
        const char* merged; // compact dump: member order counts
    };
    const Case cases[] = {
        {R"({"settings": {"a": 1, "b": 2}, "x": [1]})", R"({"settings": {"b": 3}, "x": [2]})",
         R"({"settings":{"a":1,"b":3},"x":[2]})"},
        // Members of base keep their place; new ones come last, in the patch's order.
        {R"({"z": 1, "a": {"k": 1}, "m": 2})", R"({"n": 0, "a": {"j": 2, "k": 3}, "z": 9})",
         R"({"z":9,"a":{"k":3,"j":2},"m":2,"n":0})"},
        // An object over a non-object (and the reverse) replaces it.
        {R"({"a": 1, "b": {"c": 1}})", R"({"a": {"c": 2}, "b": null})", R"({"a":{"c":2},"b":null})"},
        {R"({"a": 1})", "[1]", R"({"a":1})"},
        {"[1]", R"({"a": 1})", R"({"a":1})"},
    };
    for (const Case& c : cases) {
        const Json base = parse(c.base);
        const Json patch = parse(c.patch);
        EXPECT_EQ(deepMerge(base, patch).dump(), c.merged) << c.base << " + " << c.patch;
        // Both arguments must come out unchanged, so the merge has to build a new value and may
        // not write into base.
        EXPECT_EQ(base, parse(c.base));
        EXPECT_EQ(patch, parse(c.patch));
    }
}

// norm gives loose values one text to compare by: true and "true" become "1", false and "false"
// become "0", null becomes the empty text. Only the lower-case word is converted, so "True" stays,
// and a float keeps its decimal, so 5.0 and 5 differ.
TEST(JsonTools, NormAndContainsText)
{
    const std::pair<const char*, QString> norms[] = {
        {"true", u"1"_s}, {"\"true\"", u"1"_s}, {"false", u"0"_s},       {"\"false\"", u"0"_s}, {"null", u""_s},
        {"5", u"5"_s},    {"5.0", u"5.0"_s},    {"\"True\"", u"True"_s}, {"-2", u"-2"_s},
    };
    for (const auto& [json, text] : norms)
        EXPECT_EQ(norm(parse(json)), text) << json;

    struct Case {
        const char* json;
        const char* needle;
        // How many levels of nesting the search may enter: 0 looks at the value itself, 1 also at
        // the members of an object or list. The text in [["Namur"]] sits two lists deep and needs
        // 2.
        int depth;
        bool found;
    };
    const Case cases[] = {
        {"\"Acme SA\"", "acme", 0, true},
        {"1250.5", "50.5", 0, true},
        {"true", "true", 1, false},
        {R"({"a": "Namur"})", "namur", 1, true},
        {R"({"a": "Namur"})", "namur", 0, false},
        {R"([["Namur"]])", "namur", 1, false},
        {R"([["Namur"]])", "namur", 2, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(containsText(parse(c.json), QString::fromUtf8(c.needle), c.depth), c.found) << c.json;
}

// A record passes when no filter rejects it. Paging keys and a blank "q" are skipped; "q" is one
// substring sought in the record and one level down. A key such as journal_id is compared with
// that member or else with the id inside "journal". Values compare the way norm writes them: true
// equals 1, but 1.0 does not.
TEST(JsonTools, MatchesQuery)
{
    struct Case {
        const char* name;
        const char* record;
        const char* query; // the query as the HTTP layer holds it
        // Decides what a filter does when the record has no field for it: strict rejects the
        // record, otherwise the filter is passed over. "postable" lets such a record through even
        // when strict.
        bool strict;
        bool matches;
    };
    const char* acme = R"({"id": 1, "name": "Acme SA", "city": {"label": "Namur"}, "deep": {"x": {"y": "Liège"}}})";
    // The record's own member wins over the nested object: with journal_id 5 and journal.id 4, a
    // query for 4 fails. A null member counts as present but empty, so it fails against "open"
    // even when not strict. "postable" works one way: 1 hides records whose is_postable is false
    // or "0", 0 hides nothing.
    const Case cases[] = {
        {"no filter", acme, "{}", true, true},
        {"paging ignored", acme, R"({"page": 2, "per_page": 10, "limit": 5, "all": 1})", true, true},
        {"text one level down", acme, R"({"q": "namur"})", false, true},
        {"text trimmed, any case", acme, R"({"q": "  ACME "})", false, true},
        {"one substring, not words", acme, R"({"q": "acme namur"})", false, false},
        {"two levels down unseen", acme, R"({"q": "liège"})", false, false},
        {"blank text ignored", acme, R"({"q": "   "})", true, true},
        {"number member searched", R"({"amount": 1250.5})", R"({"q": "250"})", false, true},
        {"record that is a text", R"("Dupont & fils")", R"({"q": "DUPONT"})", false, true},
        {"nested reference, value as text", R"({"journal": {"id": 4}})", R"({"journal_id": "4"})", true, true},
        {"nested reference differs", R"({"journal": {"id": 4}})", R"({"journal_id": 5})", false, false},
        {"nested reference without id", R"({"journal": {"id": null}})", R"({"journal_id": 4})", true, false},
        {"no such field", R"({"id": 1})", R"({"journal_id": "4"})", false, true},
        {"no such field, strict", R"({"id": 1})", R"({"journal_id": "4"})", true, false},
        {"own member before nested", R"({"journal_id": 5, "journal": {"id": 4}})", R"({"journal_id": 4})", false,
         false},
        {"true matches 1", R"({"is_active": true})", R"({"is_active": 1})", false, true},
        {"true matches true", R"({"is_active": true})", R"({"is_active": true})", false, true},
        {"true matches text true", R"({"is_active": true})", R"({"is_active": "true"})", false, true},
        {"1.0 is not 1", R"({"is_active": 1.0})", R"({"is_active": 1})", false, false},
        {"1.0 is not true", R"({"is_active": 1.0})", R"({"is_active": true})", false, false},
        {"1.0 matches its text", R"({"is_active": 1.0})", R"({"is_active": "1.0"})", false, true},
        {"null member is an empty value", R"({"status": null})", R"({"status": "open"})", false, false},
        {"postable 1 hides false", R"({"is_postable": false})", R"({"postable": 1})", false, false},
        {"postable 1 hides text 0", R"({"is_postable": "0"})", R"({"postable": "1"})", false, false},
        {"postable 1 keeps true", R"({"is_postable": "true"})", R"({"postable": true})", false, true},
        {"postable 0 hides nothing", R"({"is_postable": true})", R"({"postable": 0})", false, true},
        {"postable without the field", R"({"id": 1})", R"({"postable": 1})", true, true},
        {"first failing filter decides", R"({"status": "open", "kind": "sale"})",
         R"({"status": "open", "kind": "buy"})", false, false},
    };
    for (const Case& c : cases) {
        const Json record = parse(c.record);
        const Json query = parse(c.query);
        EXPECT_EQ(matchesQuery(record, query, c.strict), c.matches) << c.name;
        // A cache key gives the same query back as texts: the outcome is the same whenever
        // the values are texts or integers and booleans written as the service reads them.
        QMap<QString, QString> texts;
        // Booleans are written as words here, ahead of textOf for the other values. QMap also
        // iterates by key, so the filters may be met in another order than in the query; the
        // outcome must not depend on that.
        for (auto it = query.begin(); it != query.end(); ++it)
            texts.insert(QString::fromStdString(it.key()),
                         it->is_boolean() ? (it->get<bool>() ? u"true"_s : u"false"_s) : json::textOf(*it));
        EXPECT_EQ(matchesQuery(record, texts, c.strict), c.matches) << c.name << " (as texts)";
    }
}

// A temporary id is negative and counts only under one of the given keys, at any depth tried here:
// "note": -1 is no reference, and neither is an account_id of 0 or "tmp". The text "-2" and the
// float -1.0 do count. An object stored under a listed key is searched in turn.
TEST(JsonTools, TemporaryIdsInNestedData)
{
    const JsonKeys accountKeys = {"account_id", "default_account_id"};
    struct Case {
        const char* json;
        bool references;
    };
    const Case cases[] = {
        {R"({"lines": [{"amount": 1}, {"account_id": "-2"}]})", true},
        {R"({"lines": [{"account_id": 0}]})", false},
        {R"({"note": -1, "account_id": 4})", false},
        {R"({"account_id": {"default_account_id": -5}})", true},
        {R"([[{"default_account_id": -1.0}]])", true},
        {R"({"account_id": "tmp"})", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(referencesTempId(parse(c.json), accountKeys), c.references) << c.json;

    // Only -3 under a listed key becomes 57, whether it was written -3, "-3" or -3.0, and the new
    // id is an integer. The -3 under "note" and the other temporary id -4 stay, and the members
    // keep their order.
    const Json before = parse(
        R"({"b": 1, "account_id": "-3", "lines": [{"account_id": -3, "note": -3}, {"account_id": -4}], "a": {"default_account_id": -3.0}})");
    EXPECT_EQ(
        replaceForeignKeys(before, accountKeys, -3, 57).dump(),
        R"({"b":1,"account_id":57,"lines":[{"account_id":57,"note":-3},{"account_id":-4}],"a":{"default_account_id":57}})");
    // A bare value has no key that marks it as a reference, so it comes back as it was.
    EXPECT_EQ(replaceForeignKeys(parse("\"-3\""), accountKeys, -3, 57), parse("\"-3\""));
}

// The key must not change when the same file gets a newly signed address, so "signature" and
// "expires" are dropped. User, password, port and fragment go too. The remaining parameters are
// decoded and sorted by name: b=2&a=x%20y becomes a=x y&b=2.
TEST(JsonTools, StableFileKey)
{
    struct Case {
        QString address;
        QString key;
    };
    // When no parameter is left, the question mark goes as well; a parameter without a value gets
    // an equals sign. A text without scheme and host is its own key, query included.
    const Case cases[] = {
        {u"https://h/f/doc.pdf?signature=abc&expires=99&b=2&a=x%20y"_s, u"https://h/f/doc.pdf?a=x y&b=2"_s},
        {u"https://h/f/doc.pdf?signature=abc&expires=99"_s, u"https://h/f/doc.pdf"_s},
        {u"https://user:pw@h:8443/f/doc.pdf?w=1#page=2"_s, u"https://h/f/doc.pdf?w=1"_s},
        // One value per name, the last one; "+" is a blank in a query.
        {u"https://h/p?b=1&a=2&b=3&c=a+b"_s, u"https://h/p?a=2&b=3&c=a b"_s},
        {u"https://h/p?flag&expires"_s, u"https://h/p?flag="_s},
        {u"not an address"_s, u"not an address"_s},
        {u"/relative/path?a=1"_s, u"/relative/path?a=1"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stableFileKey(c.address), c.key) << c.address.toStdString();
}

} // namespace
