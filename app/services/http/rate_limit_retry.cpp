/*
 * Answers a 429 failure by waiting and sending the request again through the same client. onError
 * first asks retryable whether a repeat is allowed, then checks the number of tries and takes the
 * wait from retryAfter, and only then sleeps and sends a copy. The count of tries travels in the
 * request itself, so the interceptor keeps no state per request. A repeat that succeeds resolves
 * the failure; one that fails takes the place of the first failure before control passes on.
 */
#include "services/http/rate_limit_retry.h"

#include <QRandomGenerator>

#include <algorithm>
#include <array>
#include <cmath>

namespace kv {

using namespace Qt::StringLiterals;

// The client is held as a plain pointer and not owned, so it has to outlive every repeat still
// waiting in onError.
RateLimitRetryInterceptor::RateLimitRetryInterceptor(HttpClient* http_)
    : http(http_), sleep(qtSleep()),
      random([](int bound) { return static_cast<int>(QRandomGenerator::global()->bounded(bound)); })
{}

std::optional<Json> RateLimitRetryInterceptor::body(const std::optional<HttpResponse>& response)
{
    if (!response)
        return std::nullopt;
    const HttpBody& b = response->body;
    switch (b.kind) {
    case HttpBody::Kind::Bytes: {
        // Invalid UTF-8 is no body: the JSON parser refuses it, as it refuses what no
        // answer may be (nested too deeply, too large).
        Json parsed = parseJson(b.bytes, nullptr, kJsonMaxAnswerBytes);
        if (parsed.is_discarded())
            return std::nullopt;
        return parsed;
    }
    case HttpBody::Kind::Json:
        return b.value();
    case HttpBody::Kind::Text:
        return Json(b.text.toStdString());
    case HttpBody::Kind::None:
        break;
    }
    // No body reads as JSON null, unlike the nullopt of a missing or undecodable answer; readBody
    // draws the same line, and the two must stay in step.
    return Json();
}

namespace {

// A fraction's value and a text's bytes, of either kind of value.
double floatOf(const Json* v) { return v->get<double>(); }
double floatOf(const JsonView& v) { return v.number(); }
std::string_view utf8Of(const Json* v) { return v->get_ref<const std::string&>(); }
std::string_view utf8Of(const JsonView& v) { return v.string(); }

// An announced delay as a duration: never below 0 s, and never above a day, both to keep the
// conversion to microseconds from wrapping round to a negative delay (a repeat at once) and
// because a longer wait is no plan to repeat anyway.
std::chrono::seconds announcedDelay(std::int64_t seconds)
{
    return std::chrono::seconds(
        std::clamp<std::int64_t>(seconds, 0, RateLimitRetryInterceptor::kLongestAnnounced.count()));
}

} // namespace

std::optional<std::chrono::microseconds> RateLimitRetryInterceptor::retryAfter(
    const std::optional<HttpResponse>& response)
{
    if (!response)
        return std::nullopt;
    // A header that is blank or no integer does not end the search: the body is tried next.
    if (auto header = response->headers.value(u"retry-after"_s)) {
        const QString t = header->trimmed();
        if (!t.isEmpty())
            if (auto n = json::parseInteger(t))
                return announcedDelay(*n);
    }
    const auto n = readBody(*response, [](const auto& decoded) -> std::optional<std::int64_t> {
        if (!decoded.is_object())
            return std::nullopt;
        const auto v = json::at(decoded, "retry_after");
        if (v && v->is_number_float()) {
            const double d = floatOf(v);
            // The bound lies just below 2^63, because casting a larger double to int64 is
            // undefined. The cast drops the fraction, so 1.9 becomes 1.
            if (std::isfinite(d) && std::fabs(d) < 9.2e18)
                return static_cast<std::int64_t>(d);
            return std::nullopt;
        }
        if (v && v->is_number())
            return json::intOrNull_(v);
        return json::parseInteger(json::absent(v) ? QString() : json::textOf(v));
    });
    // The outer optional is none when the body cannot be decoded, the inner one when it holds no
    // usable delay; both leave the choice of delay to onError.
    if (!n || !*n)
        return std::nullopt;
    return announcedDelay(**n);
}

bool RateLimitRetryInterceptor::retryable(const HttpRequest& request, const HttpResponse& response)
{
    if (request.extra.rateLimitNoRetry)
        return false;
    static const std::array<QString, 8> neverRepeated{u"/auth/login"_s,
                                                      u"/auth/forgot-password"_s,
                                                      u"/auth/reset-password"_s,
                                                      u"/auth/demo"_s,
                                                      u"/auth/login-challenges"_s,
                                                      u"/auth/passkeys/login"_s,
                                                      u"/auth/sso"_s,
                                                      u"/signup"_s};
    const QString path = request.url.path(QUrl::FullyEncoded);
    // Matches anywhere in the path, so a prefix before "/auth/login" or a further segment after it
    // is still caught. The query is not part of the text searched.
    for (const QString& p : neverRepeated)
        if (path.contains(p))
            return false;
    if (request.multipart)
        return false;
    // An answer that names a code other than the service's own rate limit is no rate limit.
    const auto named = readBody(response, [](const auto& decoded) -> std::optional<bool> {
        const auto code = json::at(decoded, "code");
        if (!code)
            return std::nullopt;
        return code->is_string() && utf8Of(code) == "too_many_requests";
    });
    // An undecodable body or one without a code still counts as a rate limit. A code that is
    // another text, or no string at all, rules the repeat out.
    return !named || !*named || **named;
}

// The error is used again after both suspensions, so the caller must keep it alive until the task
// ends.
QCoro::Task<HookOutcome> RateLimitRetryInterceptor::onError(HttpError& error)
{
    using namespace std::chrono;
    if (!error.response || error.response->status != 429)
        co_return HookOutcome::next();
    if (!retryable(error.request, *error.response))
        co_return HookOutcome::next();
    const int attempt = error.request.extra.rateLimitAttempt;
    if (attempt >= maxRetries)
        co_return HookOutcome::next();
    // Without an announced delay, attempt 0 waits 2 s and attempt 1 waits 4 s. An announced 0 is a
    // value and is kept, leaving just the random spread.
    microseconds delay = retryAfter(error.response).value_or(duration_cast<microseconds>(seconds(2) * (1 << attempt)));
    // Compared before the spread is added, so a delay of exactly 20 s passes and may wait up to
    // 20.649 s.
    if (delay > maxDelay)
        co_return HookOutcome::next();
    const auto spread = milliseconds(150 + random(500));
    co_await sleep(duration_cast<milliseconds>(delay) + spread);

    HttpRequest again = error.request;
    again.extra.rateLimitAttempt = attempt + 1;
    std::optional<HttpError> repeatedFailure;
    try {
        HttpResponse answer = co_await http->fetch(std::move(again));
        co_return HookOutcome::resolve(std::move(answer));
    } catch (const HttpError& e) {
        repeatedFailure = e;
    }
    // Whoever handles the error next sees the repeat's failure, not the 429 that led to it.
    error = std::move(*repeatedFailure);
    co_return HookOutcome::next();
}

} // namespace kv
