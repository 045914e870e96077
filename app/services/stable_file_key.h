#pragma once
// The key under which the offline file store keeps the bytes of an address: signed links
// change their signature and expiry on every listing, so those two parameters are dropped
// and the remaining ones sorted, and the same file keeps one key.
#include <QString>

namespace kv {

// scheme "://" host path, then "?" and the query items other than "signature" and
// "expires" sorted by name (as they stand in the address), when any remain. A text that is
// not an absolute address is returned unchanged.
QString stableFileKey(const QString& address);

} // namespace kv
