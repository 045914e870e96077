#pragma once
// The failure of an awaited call, caught inside a call-table row so that the row can check
// its kind: a read error of a wrong answer shape is never an ApiException.
#include <exception>
#include <optional>

#include <qcoro/qcorotask.h>

#include "models/json_read.h"
#include "services/api_exception.h"

namespace caught {

struct Failure {
    std::exception_ptr error;

    bool any() const { return error != nullptr; }
    bool isReadError() const
    {
        try {
            if (error)
                std::rethrow_exception(error);
        } catch (const kv::RecordReadError&) {
            return true;
        } catch (...) {
        }
        return false;
    }
    std::optional<kv::ApiException> api() const
    {
        try {
            if (error)
                std::rethrow_exception(error);
        } catch (const kv::ApiException& e) {
            return e;
        } catch (...) {
        }
        return std::nullopt;
    }
};

template <typename T>
QCoro::Task<Failure> failure(QCoro::Task<T> task)
{
    Failure out;
    try {
        co_await task;
    } catch (...) {
        out.error = std::current_exception();
    }
    co_return out;
}

} // namespace caught
