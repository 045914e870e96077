#pragma once
// The security screen's rules that hold without a window: how the authenticator key is shown,
// when the text-message card is offered, and what its badge reads.
#include <QString>

#include <optional>

namespace kv {

// The key cut into groups of four (the last may be shorter) joined by single blanks.
QString groupedSecret(const QString& secret);

// The text-message card: offered by the service, or already on (it stays to be switched off).
bool smsCardShown(bool available, bool on);

// The badge of an active text-message factor: the number it uses, or none to say "on".
std::optional<QString> smsBadge(const std::optional<QString>& phone);

} // namespace kv
