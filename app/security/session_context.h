#pragma once
// How the application identifies itself in requests: the three application headers of every
// request. Nothing here belongs to a user: how a sign-in's password was given travels with that
// sign-in (LoginCodes).
#include <QString>

#include <optional>

#include "models/json_read.h"
#include "services/http/http_client.h"

namespace kv {

class SessionContext {
public:
    // The five-character identifier of this build (two letters, a digit, two letters).
    static const QString kBuildToken;
    // The value the service matches on; it names the protocol family, not this machine.
    static QString platform() { return QStringLiteral("macos"); }
    // The installed version once known, the built-in one before.
    static QString appVersion();

    // "X-App-Version", "X-Build-Token", "X-App-Platform", in this order.
    static HttpHeaders headers();
};

} // namespace kv
