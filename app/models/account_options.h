#pragma once
// The options of the account picker for what the user typed: accounts whose number starts with
// the text or whose label contains it, in the chart's order, at most a screenful.
#include <QString>

#include <vector>

#include "models/bookkeeping.h"

namespace kv {

inline constexpr int kAccountOptionLimit = 30;

// Nothing typed gives the first `limit` accounts; otherwise the text, lower-cased, must begin the
// number or occur in the lower-cased label.
std::vector<Account> accountOptions(const std::vector<Account>& accounts, const QString& typed,
                                    int limit = kAccountOptionLimit);

// Number, two spaces, label: what the field shows for a chosen account.
QString accountFieldText(const Account& account);

} // namespace kv
