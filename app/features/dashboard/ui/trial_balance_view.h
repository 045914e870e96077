#pragma once
// The trial balance tab: five summary figures summed by the dossier's chart of accounts, then
// every account with its movements and its debit or credit balance, closed by the service's
// totals and its balance check, in a plain table or, in grid mode, in the data grid. Loaded
// once per view; a change of grid mode lays the list out again from the answer at hand.
#include <QPointer>
#include <QWidget>

#include <optional>

#include "models/company.h"
#include "models/report.h"
#include "util/live_query.h"

class QTableWidget;

namespace kv {

class ApiClient;

class TrialBalanceView : public QWidget {
    Q_OBJECT
public:
    TrialBalanceView(ApiClient& api, Company company, FiscalYear fiscalYear, QWidget* parent = nullptr);
    ~TrialBalanceView() override;

    LiveQuery<TrialBalance>* query() const { return m_query; }

private:
    QWidget* buildPage(const TrialBalance& balance);
    // Puts the list in the form the appearance preferences ask for now.
    void fillList();
    QWidget* buildTable(const TrialBalance& balance) const;
    QWidget* buildGrid(const TrialBalance& balance) const;

    ApiClient& m_api;
    Company m_company;
    FiscalYear m_year;
    LiveQuery<TrialBalance>* m_query = nullptr;
    // The answer the page was built from and the holder of its list.
    std::optional<TrialBalance> m_shown;
    QPointer<QWidget> m_list;
    bool m_gridForm = false;
};

} // namespace kv
