#pragma once
// The texts the records' differential tests read, and which records a fixture is written for.
#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/record_fields.h"
#include "util/json_text.h"

namespace kvtest {

// The object `base` as it is, then for each of its keys the object without it and with each of
// `values` in its place, written by hand so that a value keeps its text (a repeated key, -0,
// big integers).
inline std::vector<std::string> variantsOf(const std::string& base, std::span<const char* const> values)
{
    const kv::Json object = kv::parseJson(base);
    std::vector<std::string> out{base};
    for (auto it = object.begin(); it != object.end(); ++it) {
        kv::Json without = object;
        without.erase(it.key());
        out.push_back(kv::dumpJson(without));
        for (const char* value : values) {
            std::string text = "{";
            for (auto m = object.begin(); m != object.end(); ++m) {
                if (text.size() > 1)
                    text += ',';
                text += kv::dumpJson(kv::Json(m.key())) + ':'
                        + (m.key() == it.key() ? std::string(value) : kv::dumpJson(m.value()));
            }
            out.push_back(text + '}');
        }
    }
    return out;
}

// Whether the record named `name` (as forEachInPlaceRecord names it) starts with one of `prefixes`.
inline bool readsFamily(std::string_view name, std::initializer_list<std::string_view> prefixes)
{
    for (std::string_view prefix : prefixes)
        if (name.starts_with(prefix))
            return true;
    return false;
}

// Reads each of `texts` as every record `reads` chooses (by the names forEachInPlaceRecord gives
// them), in place and from parseJson's tree, and expects the two alike; answers how many records
// it chose. A text's tree is parsed once for all the records that read it: parsing it again for
// each record was most of a differential test's time. A record that read one text otherwise
// reads no more of them, as a failed assertion in a loop over its texts would have it.
template <typename Reads>
std::size_t expectReadAsFromTheTree(const std::vector<std::string>& texts, Reads&& reads)
{
    std::vector<bool> chosen;
    forEachInPlaceRecord([&]<typename R>(const char* name) { chosen.push_back(reads(std::string_view(name))); });
    std::vector<bool> failed(chosen.size(), false);
    for (const std::string& text : texts) {
        const kv::Json tree = kv::parseJson(text);
        std::size_t i = 0;
        forEachInPlaceRecord([&]<typename R>(const char* name) {
            const std::size_t at = i++;
            if (!chosen[at] || failed[at])
                return;
            const std::string inPlace = readOutcome<R>(text, true);
            const std::string fromTree = readOutcome<R>(tree);
            if (inPlace != fromTree) {
                failed[at] = true;
                ADD_FAILURE() << name << " of " << text << "\n  in place:  " << inPlace
                              << "\n  from tree: " << fromTree;
            }
        });
    }
    return static_cast<std::size_t>(std::count(chosen.begin(), chosen.end(), true));
}

// Whether a record is one of the parties', ledgers', VAT, Peppol, reports', recurring entries' and
// fixed assets' (records_in_place_parties_test.cpp reads them from fixtures of their own).
bool readsPartyRecord(std::string_view name);

} // namespace kvtest
