#pragma once
// The firm's link requests waiting for an answer, as the signed-in user's firm section last
// counted them: 0 until that section has loaded them. The bell adds them to its count where its
// host shows them. The count belongs to the session, so it never reaches another user.
#include "session/session.h"
#include "util/notifier.h"

namespace kv {

struct LinkRequests {
    Notifier<int> pending{0};

    // The session's count, made at 0 on first use.
    static Notifier<int>& pendingOf(Session& session)
    {
        if (auto* requests = session.attachment<LinkRequests>())
            return requests->pending;
        return session.attach(std::make_unique<LinkRequests>()).pending;
    }
};

} // namespace kv
