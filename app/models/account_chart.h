#pragma once
// The dossier's chart of accounts as every account picker holds it: one list shared by
// reference, so the pickers of a form's many lines, and the form's own slices of it (the
// accounts of a class, those a booking may use), hold the same accounts instead of a copy each.
// Immutable: a reload makes a new chart.
#include <QString>
#include <QStringView>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "models/account_options.h"
#include "models/bookkeeping.h"

namespace kv {

class AccountChart {
public:
    AccountChart();
    // NOLINTNEXTLINE(google-explicit-constructor): a list read from the service is a chart.
    AccountChart(std::vector<Account> accounts);
    AccountChart(std::initializer_list<Account> accounts) : AccountChart(std::vector<Account>(accounts)) {}

    const std::vector<Account>& accounts() const { return *m_accounts; }
    bool empty() const { return m_accounts->empty(); }
    std::size_t size() const { return m_accounts->size(); }
    auto begin() const { return m_accounts->begin(); }
    auto end() const { return m_accounts->end(); }

    // The accounts whose number begins with one of the class digits, in the chart's order.
    AccountChart ofClasses(QStringView classes) const;
    // What the picker offers for a typed text (accountOptions).
    std::vector<Account> options(const QString& typed, int limit = kAccountOptionLimit) const;
    // The account of that id, none when the chart has none.
    const Account* find(std::int64_t id) const;

private:
    std::shared_ptr<const std::vector<Account>> m_accounts;
};

} // namespace kv
