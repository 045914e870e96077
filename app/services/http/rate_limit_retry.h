#pragma once
// Repeats a request that the service refused with HTTP 429, at most twice, after the delay
// the service announces (or 2 s, then 4 s) plus a random 150-649 ms, unless the delay
// exceeds 20 s. Sign-in and sign-up requests, uploads and requests that opt out are never
// repeated. The sleep and the random source are injectable so that tests never wait.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "services/http/http_client.h"
#include "util/clock.h"
#include "util/json_text.h"
#include "util/json_view.h"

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

    // Reads that same decoded body with `read`, a reader of a tree's value and of a view alike,
    // without a tree where the answer came as a JSON text or as bytes: what `read` answers, or
    // none where body() gives none. What `read` throws passes through.
    template <typename F>
    static auto readBody(const HttpResponse& response, F&& read)
        -> std::optional<std::invoke_result_t<F&, const Json&>>
    {
        const HttpBody& b = response.body;
        switch (b.kind) {
        case HttpBody::Kind::Bytes:
            // Invalid UTF-8 is no body, as parseJson refuses it.
            return readJsonText(std::string_view(b.bytes.constData(), static_cast<std::size_t>(b.bytes.size())), read,
                                nullptr, static_cast<std::size_t>(kJsonMaxAnswerBytes));
        case HttpBody::Kind::Json:
            if (auto out = b.readText(read))
                return out;
            return read(b.value());
        case HttpBody::Kind::Text:
            return read(Json(b.text.toStdString()));
        case HttpBody::Kind::None:
            break;
        }
        return read(Json());
    }
    template <typename F>
    static auto readBody(const std::optional<HttpResponse>& response, F&& read)
        -> std::optional<std::invoke_result_t<F&, const Json&>>
    {
        if (!response)
            return std::nullopt;
        return readBody(*response, read);
    }
};

} // namespace kv
