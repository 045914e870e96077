#pragma once
// A party's movements per period of a fiscal year, in three panels side by side, each with its
// own year and mode, to compare years or balances with debits and credits.
#include <QWidget>

#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/company.h"
#include "models/third_party.h"
#include "models/third_party_ledger.h"

class QLabel;
class QProgressBar;
class QGridLayout;

namespace kv {

class ApiClient;
class SelectField;

class ThirdPartyTotalsPanel : public QWidget {
    Q_OBJECT
public:
    ThirdPartyTotalsPanel(ApiClient& api, DossierToken companyToken, std::int64_t partyId,
                          std::vector<FiscalYear> years, std::optional<FiscalYear> initialYear,
                          QWidget* parent = nullptr);

    void chooseYear(std::optional<std::int64_t> yearId);
    void chooseMode(const QString& mode);
    const std::optional<FiscalYear>& year() const { return m_year; }
    const std::optional<ThirdPartyTotals>& totals() const { return m_totals; }
    bool isLoading() const { return m_loading; }
    QString errorText() const { return m_error; }
    // The label of period 0 to 12 or 99 as the panel shows it.
    QString periodLabel(int period) const;

private:
    QCoro::Task<void> load();
    void redraw();

    ApiClient& m_api;
    DossierToken m_token;
    std::int64_t m_partyId;
    std::vector<FiscalYear> m_years;
    QString m_mode = QStringLiteral("balance");
    std::optional<FiscalYear> m_year;
    std::optional<ThirdPartyTotals> m_totals;
    bool m_loading = false;
    QString m_error;
    quint64 m_seq = 0;

    SelectField* m_modeField = nullptr;
    SelectField* m_yearField = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_message = nullptr;
    QWidget* m_rows = nullptr;
    std::vector<std::pair<QLabel*, QLabel*>> m_periodRows;
    QLabel* m_total = nullptr;
};

class ThirdPartyTotalsTab : public QWidget {
    Q_OBJECT
public:
    ThirdPartyTotalsTab(ApiClient& api, DossierToken companyToken, const ThirdParty& party,
                        const std::vector<FiscalYear>& fiscalYears, QWidget* parent = nullptr);
    ThirdPartyTotalsPanel* panel(int index) const { return m_panels.at(std::size_t(index)); }

private:
    std::vector<ThirdPartyTotalsPanel*> m_panels;
};

} // namespace kv
