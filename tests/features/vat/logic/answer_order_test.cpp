// Answers arriving out of order: an older one is dropped once a newer one is shown, whatever
// the order the requests started in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "features/vat/logic/answer_order.h"

using namespace kv;

namespace {

TEST(AnswerOrder, AnOlderAnswerNeverReplacesANewerOne)
{
    struct Case {
        const char* name;
        int requests;
        std::vector<int> arrivals; // request numbers, 1-based, in the order their answers arrive
        std::vector<bool> applied;
    };
    const Case cases[] = {
        {"in order", 2, {1, 2}, {true, true}},
        {"the later lookup answers first", 2, {2, 1}, {true, false}},
        {"three saves, the middle one last", 3, {1, 3, 2}, {true, true, false}},
        {"one request answered twice", 1, {1, 1}, {true, true}},
    };
    for (const Case& c : cases) {
        AnswerOrder order;
        std::vector<AnswerOrder::Ticket> tickets;
        for (int i = 0; i < c.requests; ++i)
            tickets.push_back(order.start());
        std::vector<bool> applied;
        for (const int arrival : c.arrivals)
            applied.push_back(order.accept(tickets[std::size_t(arrival - 1)]));
        EXPECT_EQ(applied, c.applied) << c.name;
    }
    AnswerOrder order;
    const AnswerOrder::Ticket first = order.start();
    EXPECT_FALSE(order.overtaken(first));
    order.start();
    EXPECT_TRUE(order.overtaken(first));
}

} // namespace
