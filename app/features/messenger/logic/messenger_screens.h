#pragma once
// The inbox of the firm's conversations and the messenger of one dossier, by the names they are
// registered under, and how long a conversation link from outside waits before it opens it.
#include <QStringView>

#include <chrono>

namespace kv {

namespace screen_names {
// For the dossier in ScreenArguments::company (none: every conversation), named by
// ScreenArguments::name when a link resolved it.
inline constexpr QStringView messenger = u"messenger";
// The messenger of the dossier in ScreenArguments::company alone, named by ScreenArguments::name:
// what a page of its own holds around one dossier's conversations (the phone's). Never the
// inbox, which in a narrow window would push a page of its own over that page.
inline constexpr QStringView messengerDossier = u"messenger_dossier";
} // namespace screen_names

// Lets the window settle after the link brought it forward, so the inbox opens in view.
inline constexpr std::chrono::milliseconds kConversationLinkPause{400};

} // namespace kv
