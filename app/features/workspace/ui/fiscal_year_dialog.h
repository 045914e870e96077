#pragma once
// The periods of one fiscal year: lock or unlock single periods and close or reopen the year
// on the service. Answers true when something changed on the service, false when closed
// without a change, and nothing when the backdrop dismissed it.
#include <QPointer>

#include <cstdint>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "kit/controls/status_parts.h"
#include "kit/dialogs/wide_alert_dialog.h"
#include "models/company.h"
#include "util/user_time.h"

class QPushButton;
class QVBoxLayout;

namespace kv {

class ApiClient;

// `zone`: the signed-in user's time zone, in which a closing date is shown.
QCoro::Task<std::optional<bool>> showFiscalYearDialog(QWidget* context, ApiClient& api, Company company,
                                                      FiscalYear fiscalYear, QString zone = UserTime::defaultZone());

namespace fiscalyears {
// A period's number on two digits: 3 -> "03", 12 -> "12".
QString periodNumber(std::int64_t number);
// The periods after an answer for one of them: the same order, the answer in place of the
// period with its id.
std::vector<Period> replacePeriod(std::vector<Period> periods, const Period& answer);
} // namespace fiscalyears

class FiscalYearDialog : public WideAlertDialog {
    Q_OBJECT
public:
    FiscalYearDialog(ApiClient& api, Company company, FiscalYear fiscalYear, QString zone = UserTime::defaultZone(),
                     QWidget* parent = nullptr);

    // Asks for confirmation, then closes or reopens the year.
    QCoro::Task<void> closeOrReopen();
    // Locks or unlocks one period.
    QCoro::Task<void> togglePeriod(Period period, bool locked);

    const FiscalYear& year() const { return m_year; }
    const std::vector<Period>& periods() const { return m_periods; }
    bool hasChanged() const { return m_changed; }
    bool isBusy() const { return m_busy; }
    std::optional<std::int64_t> pendingPeriod() const { return m_pending; }
    const std::optional<QString>& errorMessage() const { return m_error; }
    QPushButton* yearButton() const { return m_yearButton; }
    QPushButton* closeAction() const { return m_close; }

private:
    void refresh();
    void rebuildRows();

    ApiClient& m_api;
    QString m_zone;
    Company m_company;
    FiscalYear m_year;
    std::vector<Period> m_periods;
    bool m_changed = false;
    bool m_busy = false;
    std::optional<std::int64_t> m_pending;
    std::optional<QString> m_error;

    ToneLabel* m_closedNote = nullptr;
    ToneLabel* m_empty = nullptr;
    QWidget* m_list = nullptr;
    QWidget* m_rows = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    ToneLabel* m_errorLabel = nullptr;
    QPushButton* m_yearButton = nullptr;
    QPushButton* m_close = nullptr;
};

} // namespace kv
