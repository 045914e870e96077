#pragma once
// The trial balance tab: five summary figures summed by the dossier's chart of accounts, then
// every account with its movements and its debit or credit balance, closed by the service's
// totals and its balance check. Loaded once per view.
#include <QWidget>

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

    ApiClient& m_api;
    Company m_company;
    FiscalYear m_year;
    LiveQuery<TrialBalance>* m_query = nullptr;
};

} // namespace kv
