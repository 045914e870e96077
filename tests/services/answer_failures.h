#pragma once
// Awaiting a call that is expected to fail, inside a call-table row: the failure comes back
// as a value so the row can check its kind (a record read error is never an ApiException).
#include <exception>
#include <optional>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include "models/json_read.h"
#include "services/api_exception.h"
#include "services/call_table.h"

namespace answerfailures {

// What a call threw; empty when it succeeded. (A task cannot yield an exception_ptr itself.)
struct Failure {
    std::exception_ptr error;
};

template <typename T>
QCoro::Task<Failure> failureOf(QCoro::Task<T> task)
{
    Failure failure;
    try {
        co_await task;
    } catch (...) {
        failure.error = std::current_exception();
    }
    co_return failure;
}

inline bool isReadError(const Failure& failure)
{
    if (!failure.error)
        return false;
    try {
        std::rethrow_exception(failure.error);
    } catch (const kv::RecordReadError&) {
        return true;
    } catch (...) {
    }
    return false;
}

inline std::optional<kv::ApiException> apiError(const Failure& failure)
{
    if (!failure.error)
        return std::nullopt;
    try {
        std::rethrow_exception(failure.error);
    } catch (const kv::ApiException& e) {
        return e;
    } catch (...) {
    }
    return std::nullopt;
}

// Values a row leaves for a later one. Keys go through a plain function: g++ 12 refuses a
// string literal turned into a temporary std::string inside a coroutine.
inline void save(calltable::CallContext& c, const char* key, kv::Json value) { c.saved[key] = std::move(value); }
inline std::int64_t savedId(const calltable::CallContext& c, const char* key)
{
    return c.saved.at(key).get<std::int64_t>();
}

} // namespace answerfailures
