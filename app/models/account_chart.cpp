#include "models/account_chart.h"

#include <algorithm>

namespace kv {

AccountChart::AccountChart() : m_accounts(std::make_shared<const std::vector<Account>>()) {}

AccountChart::AccountChart(std::vector<Account> accounts)
    : m_accounts(std::make_shared<const std::vector<Account>>(std::move(accounts)))
{
}

AccountChart AccountChart::ofClasses(QStringView classes) const
{
    std::vector<Account> kept;
    for (const Account& account : *m_accounts)
        if (!account.number.isEmpty() && classes.contains(account.number.front()))
            kept.push_back(account);
    return AccountChart(std::move(kept));
}

std::vector<Account> AccountChart::options(const QString& typed, int limit) const
{
    return accountOptions(*m_accounts, typed, limit);
}

const Account* AccountChart::find(std::int64_t id) const
{
    const auto it = std::find_if(m_accounts->begin(), m_accounts->end(), [id](const Account& a) { return a.id == id; });
    return it == m_accounts->end() ? nullptr : &*it;
}

} // namespace kv
