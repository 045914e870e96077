#pragma once
// Follows one sending of documents to the accountant: the page asks the service for its progress
// every second, whether or not the previous ask has answered, so answers may come back out of
// order and after the end. The end is taken once; an answer older than one already shown, one
// that comes after the end, and one of an earlier sending are dropped.
#include <cstdint>
#include <optional>

#include "features/connector/logic/connector_rules.h"

namespace kv::connector {

struct PollTicket {
    std::uint64_t sending = 0;
    std::uint64_t sequence = 0;
};

enum class PollVerdict {
    drop,  // nothing changes
    show,  // the box shows the answer; polling goes on
    ended, // the box shows the answer, the timer stops, the page says so once and reloads
};

class SendingPoll {
public:
    // A sending was queued: what any earlier one answers counts no more.
    void start();
    // A tick of the timer: the ticket to ask with, none once the sending ended.
    std::optional<PollTicket> tick();
    // The answer to `ticket`; none for a failed ask, which changes nothing.
    PollVerdict answer(const PollTicket& ticket, const std::optional<Progress>& progress);
    // The page closes: every answer still on its way is dropped.
    void stop();

    bool following() const { return m_following; }

private:
    std::uint64_t m_sending = 0;
    std::uint64_t m_asked = 0;
    std::uint64_t m_shown = 0;
    bool m_following = false;
};

} // namespace kv::connector
