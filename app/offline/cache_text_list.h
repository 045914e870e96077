#pragma once
// A cached list answer patched in its text: the items a change touches are built as trees
// and written out again, the others kept as the text they were stored as. Laying a pull page
// over hundreds of cached pages touches a few items of each; building every item of every
// page, and writing each out again, cost many times what the changes did.
//
// The store writes every answer with dumpJson, and dumpJson's text of a value read back is
// that text again: an answer written from here is byte for byte the one dumpJson would write
// of the same answer read as a tree and patched the same way.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "models/json_read.h"

namespace kv {

class CacheTextList {
public:
    // The list answer in `text` (taken when it is one); none when the text is not one, or
    // not one its text can stand for: then the tree reads it. `readsInPlace`: the store found
    // the text reads in place when it kept it (CacheText::readsInPlace), so it is not checked
    // whole again (readJsonList). A text with room past its end (paddedJsonText) is read where
    // it lies.
    static std::optional<CacheTextList> read(std::unique_ptr<std::string>& text, bool readsInPlace = false);

    std::size_t size() const { return m_items.size(); }

    // How many items carry each id (objects whose "id" jsonId reads).
    std::unordered_map<std::int64_t, int> ids() const;

    bool holds(std::int64_t id) const;
    // The first item with that id, built to be changed in place; none when no item has it.
    Json* item(std::int64_t id);
    // Every item with that id, each built to be changed in place.
    std::vector<Json*> items(std::int64_t id);
    // Takes out every item with that id.
    void removeId(std::int64_t id);
    // Takes out the first item with that id, if one has it.
    void removeFirst(std::int64_t id);
    // `record` as the first item; `id` is its own.
    void insertFront(const Json& record, std::optional<std::int64_t> id);
    // Takes out the last item (the list is not empty) and gives its id.
    std::optional<std::int64_t> popBack();

    // The object's own members beside its list: none when the answer is the list itself or
    // has no such member.
    std::optional<Json> member(std::string_view key) const;
    // Replaces the value of a member that member() finds.
    void setMember(std::string_view key, const Json& value);

    // The answer's text as dumpJson would write it.
    std::string text() const { return text(nullptr); }
    // The same, and in `readsInPlace` whether it reads in place (jsonReadsInPlace), for a list
    // read from a text that does: only what is written anew (the items built or added, the
    // members set) is asked, each at the depth it stands at in the answer; the rest is text that
    // read in place where it stands already. False when a fragment written anew does not read in
    // place on its own: the whole text is then to be asked, as for any other.
    std::string text(bool* readsInPlace) const;

    // Read by position, for an answer made from the list (another page or filter of it).
    bool isArray() const { return m_array; }
    bool isObjectAt(std::size_t at) const { return m_items[at].object; }
    std::optional<std::int64_t> idAt(std::size_t at) const { return m_items[at].id; }
    Json itemAt(std::size_t at) const; // built
    // The item, built to be changed in place.
    Json* buildAt(std::size_t at);
    // The item's text as stored, while it is unchanged (none once built or when new).
    std::optional<std::string_view> storedTextAt(std::size_t at) const
    {
        const Item& item = m_items[at];
        return item.tree ? std::nullopt : std::optional<std::string_view>(item.text);
    }
    // Appends the item's text as dumpJson would write it.
    void writeItemAt(std::size_t at, std::string& out) const;
    // The text of the first item with that id; none when no item has it.
    std::optional<std::string> itemText(std::int64_t id) const;
    // The answer as a tree with its list emptied where it stands.
    Json frame() const;
    // The answer's text as dumpJson writes its frame with `list` (a list's text) where its
    // list stands and each of `set` given its value's text: over the member of that name
    // where it stands, else after the others in their order. An answer that is the list
    // itself is `list`.
    std::string textAround(std::string_view list,
                           const std::vector<std::pair<std::string_view, std::string>>& set) const;

private:
    struct Item {
        std::string_view text;    // as stored, while the item is unchanged
        std::optional<Json> tree; // once changed, or when new
        std::optional<std::int64_t> id;
        bool object = false;
    };
    struct Member {
        std::string key;
        std::string_view value;
        std::optional<std::string> written; // its new text, once changed
    };

    const Member* find(std::string_view key) const;

    std::unique_ptr<std::string> m_text; // what the views point into
    bool m_array = false;
    std::size_t m_listMember = 0;
    std::vector<Member> m_members;
    std::vector<Item> m_items;
};

} // namespace kv
