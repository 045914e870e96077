#pragma once
// The "is typing" signal goes out on the first change after more than 3 s since the last one
// (a change exactly 3 s later sends none), whatever became of the last request.
#include <chrono>
#include <optional>

namespace kv::messenger {

class TypingNotice {
public:
    static constexpr std::chrono::milliseconds kGap{3000};

    // Whether a change at `now` sends the signal; remembers the time when it does.
    bool shouldSend(std::chrono::milliseconds now)
    {
        if (m_sentAt && now - *m_sentAt <= kGap)
            return false;
        m_sentAt = now;
        return true;
    }

private:
    std::optional<std::chrono::milliseconds> m_sentAt;
};

} // namespace kv::messenger
