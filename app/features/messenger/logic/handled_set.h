#pragma once
// The messages the user marked handled: ids in the order they were marked, the most recent
// last, at most 500 (marking one more forgets the oldest).
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "models/json_read.h"

namespace kv::messenger {

class HandledSet {
public:
    static constexpr std::size_t kLimit = 500;

    HandledSet() = default;
    HandledSet(std::initializer_list<std::int64_t> ids);

    // A stored or received list: numbers give their integer part, texts are read as decimal
    // integers, other values through their text; what gives no integer is skipped. Anything
    // but a list is an empty set.
    static HandledSet parse(const Json& value);

    // A mark already there moves to the end.
    void add(std::int64_t id);
    void remove(std::int64_t id);
    bool contains(std::int64_t id) const;
    const std::vector<std::int64_t>& ids() const { return m_ids; }

    Json toJson() const;     // integers, for the service
    Json toTextList() const; // decimal texts, for the device's preferences

    bool operator==(const HandledSet&) const = default;

private:
    std::vector<std::int64_t> m_ids;
};

} // namespace kv::messenger
