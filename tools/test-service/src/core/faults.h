#pragma once
// Fault switches: per path pattern, a delay before answering, a forced answer, or a
// dropped connection, for the next N requests or until cleared.
//
// Patterns match the request path as the client sent it (the "/v1" prefix included,
// the query excluded): either the exact path ("/v1/companies") or a prefix ending in
// "*" ("/v1/auth/*", and "*" alone for every path). When several switches of one kind
// match, the one set last wins. The control paths ("/__control/...") are never affected.
//
// A request meets its switches in this order: the delay, then the drop, then the forced
// answer; each one that applies uses up one of its N uses as the request arrives. A request
// that reaches its handler then meets the switches that act once it has been handled: a
// hold (its answer waits, as a delay does, once the change it asked for is made) and a
// drop after handling (the change is made, the connection closes without an answer).
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace kvts {

using Json = nlohmann::ordered_json;

// An answer the service gives instead of routing the request.
struct ForcedAnswer {
    int status = 500;
    // The body as sent. A JSON text value is sent as raw text (content type
    // `contentType`), anything else as JSON. Without a body the service writes its own
    // error body: {"message": ..., "code": ... (when given), "retry_after": ... (a 429
    // whose retryAfter is a whole number)}.
    std::optional<Json> body{};
    // "Retry-After" header, as sent (a number of seconds, or any text such as an HTTP date).
    std::optional<std::string> retryAfter{};
    // "code" of the generated body.
    std::optional<std::string> code{};
    // "message" of the generated body; the status's usual wording when absent.
    std::optional<std::string> message{};
    // Content type of a raw text body.
    std::string contentType = "text/plain; charset=utf-8";
    // An oversized body: this many filler bytes (application/octet-stream), made as they are
    // sent and never held whole, so an answer of gigabytes costs the service nothing. Its length
    // is announced, or with `announced` false sent in chunks without one. Takes the place of `body`.
    std::optional<std::uint64_t> fillerBytes{};
    bool announced = true;
};

// Whether a path matches a pattern, as described above.
bool pathMatches(std::string_view pattern, std::string_view path);

// What the switches decided for one request.
struct FaultPlan {
    std::optional<std::chrono::milliseconds> delay;
    bool drop = false;
    std::optional<ForcedAnswer> answer;
    // Once the handler has run (never with a drop or a forced answer, which stop it).
    std::optional<std::chrono::milliseconds> holdAfter;
    bool dropAfter = false;
};

class FaultTable {
public:
    // `times`: how many requests the switch applies to; none for every request until cleared.
    // A count below 1 is refused with std::invalid_argument, as is an empty pattern.
    void addDelay(std::string pattern, std::chrono::milliseconds delay, std::optional<int> times);
    void addAnswer(std::string pattern, ForcedAnswer answer, std::optional<int> times);
    void addDrop(std::string pattern, std::optional<int> times);
    // The switches that act once the request has been handled (see above).
    void addHoldAfter(std::string pattern, std::chrono::milliseconds hold, std::optional<int> times);
    void addDropAfter(std::string pattern, std::optional<int> times);
    void clear();

    // Decides for one arriving request and uses up the counts of the switches that apply.
    FaultPlan planFor(std::string_view path);

    // How many times releaseArrived() was called; taken as a request arrives.
    std::uint64_t releases();
    // Waits out a delay; returns early once interrupt() was called, or releaseArrived() after
    // `arrival` (what releases() said as the request arrived).
    void wait(std::chrono::milliseconds delay, std::uint64_t arrival);
    // Ends the delays of the requests that have arrived, whether their wait has begun or not;
    // later ones wait as planned. A test holds an answer back with a long delay and lets it go
    // at the point it chooses, instead of racing a short one.
    void releaseArrived();
    // Ends every running and future wait (the service is stopping).
    void interrupt();
    // Lets waits run again (the service is starting).
    void resume();

private:
    enum class Kind { Delay, Answer, Drop, HoldAfter, DropAfter };
    struct Rule {
        Kind kind;
        std::string pattern;
        std::optional<int> remaining;
        std::chrono::milliseconds delay{0};
        ForcedAnswer answer;
    };

    void add(Rule rule);
    // The last matching rule of the kind, its count used up by one; none when no rule applies.
    std::optional<Rule> take(Kind kind, std::string_view path);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_interrupted = false;
    std::uint64_t m_releases = 0;
    std::vector<Rule> m_rules;
};

} // namespace kvts
