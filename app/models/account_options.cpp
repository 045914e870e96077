#include "models/account_options.h"

using namespace Qt::StringLiterals;

namespace kv {

std::vector<Account> accountOptions(const std::vector<Account>& accounts, const QString& typed, int limit)
{
    std::vector<Account> out;
    const QString q = typed.toLower();
    for (const Account& account : accounts) {
        if (int(out.size()) >= limit)
            break;
        if (q.isEmpty() || account.number.toLower().startsWith(q) || account.label.toLower().contains(q))
            out.push_back(account);
    }
    return out;
}

QString accountFieldText(const Account& account) { return account.number + u"  "_s + account.label; }

} // namespace kv
