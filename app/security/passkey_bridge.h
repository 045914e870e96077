#pragma once
// The seam to the platform's passkey ceremony. This desktop build has none behind it:
// passkeys are unsupported and every ceremony gives nothing.
#include <optional>

#include "models/json_read.h"

#include <qcoro/qcorotask.h>

namespace kv::passkey {

inline bool supported() { return false; }

inline QCoro::Task<std::optional<Json>> authenticate(Json publicKey)
{
    Q_UNUSED(publicKey);
    co_return std::nullopt;
}

inline QCoro::Task<std::optional<Json>> registerCredential(Json publicKey)
{
    Q_UNUSED(publicKey);
    co_return std::nullopt;
}

} // namespace kv::passkey
