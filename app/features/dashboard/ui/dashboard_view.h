#pragma once
// The dashboard tab: to-dos, key figures, the monthly chart and the top parties of one fiscal
// year, over a period the user picks from a row of chips. The service computes every figure;
// the view only chooses the dates it asks for and lays the answer out.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "features/dashboard/logic/dashboard_rules.h"
#include "models/company.h"
#include "util/clock.h"
#include "util/json_text.h"
#include "util/live_query.h"

class QLabel;
class QPushButton;

namespace kv {

class ApiClient;
class MonthlyChart;

class DashboardView : public QWidget {
    Q_OBJECT
public:
    using OpenTab = std::function<void(const QString& tab)>;

    DashboardView(ApiClient& api, Company company, FiscalYear fiscalYear, OpenTab openTab, Now now = {},
                  QWidget* parent = nullptr);
    ~DashboardView() override;

    dashboard::DashPeriod period() const { return m_period; }
    LiveQuery<Json>* query() const { return m_query; }
    // The chart on screen, none while there is no answer.
    MonthlyChart* chart() const;

private:
    QCoro::Task<Json> fetch();
    std::optional<DateRange> currentRange() const;
    void setPeriod(dashboard::DashPeriod period);
    QCoro::Task<void> pickCustom();
    void refreshHeader();
    QWidget* buildBody(const Json& answer);

    ApiClient& m_api;
    Company m_company;
    FiscalYear m_year;
    OpenTab m_openTab;
    Now m_now;
    dashboard::DashPeriod m_period = dashboard::DashPeriod::fiscalYear;
    std::optional<DateRange> m_custom;
    LiveQuery<Json>* m_query = nullptr;
    QLabel* m_subtitle = nullptr;
    QList<QPushButton*> m_chips;
};

} // namespace kv
