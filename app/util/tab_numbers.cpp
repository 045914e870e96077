/*
 * Translates between stored tab numbers and tab ids through one array whose index is the number.
 * Reordering or removing an entry, or inserting one before the end, would make numbers already
 * stored in preferences open another tab.
 */
#include "util/tab_numbers.h"

#include <array>

namespace kv {

namespace {

// Index = the stored number.
constexpr std::array<const char*, 29> kIds{
    "entries",         "documents",   "bank",    "invoice",       "misc",    "journals", "fixed_assets", "balance",
    "annual_accounts", "vat",         "exports", "third_parties", "quality", "history",  "integrations", "peppol",
    "settings",        "dashboard",   "drafts",  "messenger",     "cloud",   "audit",    "inventory",    "payroll",
    "compliance",      "obligations", "cabinet", "data_security", "graph",
};

} // namespace

std::optional<QString> tabIdOfNumber(int number)
{
    // The negative test must come before the cast to size_t, which would turn -1 into a huge
    // index.
    if (number < 0 || number >= int(kIds.size()))
        return std::nullopt;
    return QString::fromLatin1(kIds[std::size_t(number)]);
}

std::optional<int> tabNumberOf(const QString& id)
{
    for (std::size_t i = 0; i < kIds.size(); ++i)
        if (id == QLatin1StringView(kIds[i]))
            return int(i);
    return std::nullopt;
}

} // namespace kv
