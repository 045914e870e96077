#pragma once
// Which answers of a family of requests may still change what is shown. Requests are numbered
// as they start; an answer is applied unless the answer of a later request has been applied
// already: a lookup started with Enter while another ran, or two transport switches saved in
// quick succession, must not let the older answer arrive last and win (it would show a result
// for an input no longer typed, or a state without the later switch).
#include <cstdint>

namespace kv {

class AnswerOrder {
public:
    using Ticket = std::uint64_t;

    // The number of a request that starts now.
    Ticket start() { return ++m_started; }
    // Whether the answer to `ticket` may be applied; when it may, it becomes the newest applied.
    bool accept(Ticket ticket)
    {
        if (ticket < m_applied)
            return false;
        m_applied = ticket;
        return true;
    }
    // Whether a later request has started since `ticket` (its answer is on its way).
    bool overtaken(Ticket ticket) const { return ticket < m_started; }

private:
    Ticket m_started = 0;
    Ticket m_applied = 0;
};

} // namespace kv
