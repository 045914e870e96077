#pragma once
// The texts the records' differential tests read, and which records a fixture is written for.
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// Whether a record is one of the parties', ledgers', VAT, Peppol, reports', recurring entries' and
// fixed assets' (records_in_place_parties_test.cpp reads them from fixtures of their own).
bool readsPartyRecord(std::string_view name);

} // namespace kvtest
