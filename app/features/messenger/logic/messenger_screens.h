#pragma once
// The inbox of the firm's conversations, by the name it is registered under, and how long a
// conversation link from outside waits before it opens it.
#include <QStringView>

#include <chrono>

namespace kv {

namespace screen_names {
// For the dossier in ScreenArguments::company (none: every conversation), named by
// ScreenArguments::name when a link resolved it.
inline constexpr QStringView messenger = u"messenger";
} // namespace screen_names

// Lets the window settle after the link brought it forward, so the inbox opens in view.
inline constexpr std::chrono::milliseconds kConversationLinkPause{400};

} // namespace kv
