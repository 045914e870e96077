#pragma once
// What a benchmark of screens that talk to the service sets up: a client whose every request
// one interceptor answers in this process (so no network is measured), the quiet light theme,
// and a timer that never fires, for views that poll or refresh only when the benchmark says.
#include <QString>

#include <map>
#include <memory>

#include "screen_bench.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/http/http_client.h"
#include "util/clock.h"
#include "util/preferences.h"

namespace kvbench {

class StillTicker : public kv::Ticker {
public:
    void start(std::chrono::milliseconds) override { m_active = true; }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }

private:
    bool m_active = false;
};

inline kv::TickerFactory stillTickers()
{
    return [] { return std::make_unique<StillTicker>(); };
}

// An interceptor that answers every request with a JSON body of the size the request's path
// names, each size's body made once: a benchmark's list of 30 or of 3,000.
class SizedAnswers : public kv::HttpInterceptor {
public:
    QCoro::Task<kv::HookOutcome> onRequest(kv::HttpRequest& request) override
    {
        const int size = sizeOf(request.path);
        auto it = m_bodies.find(size);
        if (it == m_bodies.end())
            it = m_bodies.emplace(size, bodyOf(size)).first;
        kv::HttpResponse response;
        response.status = 200;
        response.body.kind = kv::HttpBody::Kind::Json;
        response.body.json = it->second;
        response.request = request;
        co_return kv::HookOutcome::resolve(std::move(response));
    }

protected:
    virtual int sizeOf(const QString& path) const = 0;
    virtual kv::Json bodyOf(int size) const = 0;

private:
    std::map<int, kv::Json> m_bodies;
};

// `Service` is the interceptor that answers.
template <class Service>
struct InProcessApi {
    kv::Preferences prefs;
    NoSecrets secrets;
    kv::DeviceIdentity device{secrets, prefs};
    std::shared_ptr<Service> service = std::make_shared<Service>();
    std::unique_ptr<kv::ApiClient> api;

    InProcessApi()
    {
        api = std::make_unique<kv::ApiClient>(kv::ApiClient::dioFor(QStringLiteral("http://127.0.0.1:1")), prefs,
                                              secrets, device);
        api->httpClient()->addInterceptor(service);
        useQuietLightTheme(prefs);
    }
};

} // namespace kvbench
