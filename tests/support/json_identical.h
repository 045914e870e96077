#pragma once
// Whether two JSON values are the same tree: the same kinds, keys in the same order, the same
// numbers. operator== takes the unsigned 0 for the signed 0, and dump() prints them alike.
#include "util/json_text.h"

namespace kvtest {

inline bool identicalJson(const kv::Json& a, const kv::Json& b)
{
    if (a.type() != b.type())
        return false;
    if (a.is_object()) {
        if (a.size() != b.size())
            return false;
        for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y)
            if (x.key() != y.key() || !identicalJson(x.value(), y.value()))
                return false;
        return true;
    }
    if (a.is_array()) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!identicalJson(a[i], b[i]))
                return false;
        return true;
    }
    // Prints -0.0 apart from 0.0, and a double to the last bit it needs.
    return a.dump() == b.dump();
}

} // namespace kvtest
