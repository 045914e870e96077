#include "features/dashboard/logic/year_end_rules.h"

using namespace Qt::StringLiterals;

namespace kv::dashboard {

QString closingResultText(const std::optional<Decimal>& result, NumberFormatStyle style, const QString& language)
{
    return result ? formatAmount(*result, style, language) : u"-"_s;
}

} // namespace kv::dashboard
