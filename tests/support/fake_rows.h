#pragma once
// A list service for the live query tests whose answers the test hands out one call at a time,
// in any order: each call waits on its own gate until answer() or fail() opens it.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "support/wait.h"
#include "util/async.h"
#include "util/live_query.h"

namespace kvtest {

class FakeRows {
public:
    // What a failed call throws (and a view of the query shows).
    static constexpr const char* kFailure = "The service is unavailable.";

    ~FakeRows()
    {
        for (auto& c : m_calls)
            c->gate->open();
        kvtest::drainEvents();
    }

    kv::LiveQuery<int>::Fetch fetch()
    {
        return [this]() -> QCoro::Task<int> {
            auto call = std::make_shared<Call>();
            m_calls.push_back(call);
            co_await call->gate->wait(std::chrono::hours(1));
            if (!call->answer)
                throw std::runtime_error(kFailure);
            co_return *call->answer;
        };
    }
    size_t calls() const { return m_calls.size(); }
    void answer(size_t call, int rows) { finish(call, rows); }
    void fail(size_t call) { finish(call, std::nullopt); }

private:
    struct Call {
        std::shared_ptr<kv::Gate> gate = std::make_shared<kv::Gate>();
        std::optional<int> answer;
    };
    void finish(size_t call, std::optional<int> rows)
    {
        ASSERT_LT(call, m_calls.size());
        m_calls[call]->answer = rows;
        m_calls[call]->gate->open();
        kvtest::drainEvents();
    }
    std::vector<std::shared_ptr<Call>> m_calls;
};

} // namespace kvtest
