/*
 * Numbers each sending and each ask within it, so that a reply can be matched to its ask and
 * dropped when outdated.
 */
#include "features/connector/logic/sending_poll.h"

namespace kv::connector {

void SendingPoll::start()
{
    ++m_sending;
    m_asked = 0;
    m_shown = 0;
    m_following = true;
}

std::optional<PollTicket> SendingPoll::tick()
{
    if (!m_following)
        return std::nullopt;
    return PollTicket{.sending = m_sending, .sequence = ++m_asked};
}

PollVerdict SendingPoll::answer(const PollTicket& ticket, const std::optional<Progress>& progress)
{
    // If the reply to ask 3 comes before that to ask 2, m_shown is already 3 and 2 is dropped.
    if (!m_following || ticket.sending != m_sending || ticket.sequence <= m_shown || !progress)
        return PollVerdict::drop;
    m_shown = ticket.sequence;
    if (!progress->ended())
        return PollVerdict::show;
    m_following = false;
    return PollVerdict::ended;
}

void SendingPoll::stop() { m_following = false; }

} // namespace kv::connector
