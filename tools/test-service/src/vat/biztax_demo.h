#pragma once
// The corporate-tax preparation of a Belgian company as the service computes it: the taxed
// reserves at the start and end of the period, the disallowed expenses, the prepayments and
// the questions of the return, with the accounting result taken from the books.
#include <cstdint>
#include <string>

#include "core/http_util.h"

namespace kvts {

struct BiztaxDemoScope {
    std::int64_t yearId = 0;
    std::string code;
    std::string startsOn;
    std::string endsOn;
    std::string companyName;
    std::string enterpriseNumber;
    std::int64_t resultCents = 0; // income (class 7) less expenses (class 6)
    std::string locale;
};

Json biztaxDemoPreparation(const BiztaxDemoScope& scope);
// "code;label;start;amount" lines of every field, amounts with a point.
std::string biztaxDemoCsv(const Json& preparation);

} // namespace kvts
