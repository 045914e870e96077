#pragma once
// The service's public configuration document (the remote switches). It is read with a
// bare client of its own: no session token, no application headers, none of the service
// client's hooks, and always from the service's default address, never the one chosen in
// the settings, so that a copy pointed elsewhere still gets its switches from home.
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>

#include "models/json_read.h"
#include "util/service_address.h"

namespace kv {

class ApiClientAppConfig {
public:
    static constexpr std::chrono::seconds kConnectTimeout{6};
    static constexpr std::chrono::seconds kReceiveTimeout{8};

    // `address`: the service's root address (without "/v1"); by default the build's
    // default address (or the developer override of the environment).
    explicit ApiClientAppConfig(QUrl address = serviceAddress()) : m_address(std::move(address)) {}

    // GET "/v1/app-config?_=<minute>". Yields the document; throws HttpError on a transport
    // failure or a status outside 2xx and RecordReadError when the body is not an object.
    QCoro::Task<Json> appConfig(qint64 minute) const;

private:
    QUrl m_address;
};

} // namespace kv
