#pragma once
// A list answer read where it lies, for code that changes a few of its items and hands the
// rest on as they were: where each item stands in the text and what its "id" says, and the
// members around the list as their text, without a value built for any of them. The offline
// cache lays pulled changes over hundreds of cached pages this way; building every item of
// every page as a tree, and writing it out again, cost far more than the changes themselves.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

struct JsonListText {
    struct Item {
        std::string_view text; // the item's JSON text
        // The text of its "id" member when the item is an object and that member holds a
        // number, a string, true, false or null; empty otherwise.
        std::string_view id;
        bool object = false;
    };
    struct Member {
        std::string key;        // as read (escapes undone)
        std::string_view value; // its JSON text; empty for the member that holds the list
    };

    bool array = false;          // the answer is the list itself, not an object holding it
    std::vector<Member> members; // an object's members, in order
    std::size_t listMember = 0;  // which of them holds the list: the first "data"
    std::vector<Item> items;
};

// The list answer `text` holds: an array, or an object whose "data" is one, as listOf finds
// it. None when the text is no JSON as parseJson reads it (or parseJson might read it
// differently from its text), holds no list, or repeats a member name of the object: such a
// text is left to the tree. The views point into `text`.
// `admitted`: the text was found to read in place when it was kept (jsonReadsInPlace), so the
// whole of it is known to be JSON simdjson takes, and is not parsed a second time to ask:
// that parse cost more than reading the list itself. `room`: how many bytes the text's buffer
// runs past its end; a text with simdjson's padding there is read where it lies, not copied.
std::optional<JsonListText> readJsonList(std::string_view text, bool admitted = false, std::size_t room = 0);

} // namespace kv
