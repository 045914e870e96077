#pragma once
// Repeats a request that the service refused with HTTP 429, at most twice, after the delay
// the service announces (or 2 s, then 4 s) plus a random 150-649 ms, unless the delay
// exceeds 20 s. Sign-in and sign-up requests, uploads and requests that opt out are never
// repeated. The sleep and the random source are injectable so that tests never wait.
#include <chrono>
#include <functional>
#include <optional>

#include "services/http/http_client.h"
#include "util/clock.h"

namespace kv {

class RateLimitRetryInterceptor : public HttpInterceptor {
public:
    using Random = std::function<int(int bound)>; // uniform in [0, bound)

    explicit RateLimitRetryInterceptor(HttpClient* http);

    HttpClient* http;
    int maxRetries = 2;
    std::chrono::seconds maxDelay{20};
    SleepFor sleep;
    Random random;

    QCoro::Task<HookOutcome> onError(HttpError& error) override;

    static bool retryable(const HttpRequest& request, const HttpResponse& response);
    // The longest delay an answer can announce; anything longer is read as this.
    static constexpr std::chrono::seconds kLongestAnnounced{24 * 60 * 60};

    // The delay the answer announces: "retry-after" in whole seconds, else the body's
    // "retry_after"; negative reads as 0, more than kLongestAnnounced as that.
    static std::optional<std::chrono::microseconds> retryAfter(const std::optional<HttpResponse>& response);
    // The decoded body of an error answer: bytes are read as UTF-8 JSON; none when that fails
    // or when there is no answer.
    static std::optional<Json> body(const std::optional<HttpResponse>& response);
};

} // namespace kv
