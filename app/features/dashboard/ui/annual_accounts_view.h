#pragma once
// The annual accounts of one fiscal year: the statements up to a chosen date, the balance by
// period, the year-end closing and the bookkeeping checks. Every figure is the service's; the
// view reads, lays out, exports and hands the next year to the workspace after a closing.
#include <QDate>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <vector>

#include "kit/exports/export_request.h"
#include "kit/navigation/focus_path.h"
#include "models/bookkeeping.h"
#include "models/company.h"
#include "models/export_catalogue.h"
#include "models/report.h"
#include "util/live_query.h"
#include "util/user_time.h"

class QPushButton;
class QTabWidget;
class QVBoxLayout;

namespace kv {

class ApiClient;
class OfflineHub;

class AnnualAccountsView : public QWidget {
    Q_OBJECT
public:
    using YearClosed = std::function<void(const FiscalYear& next)>;

    // The exports go through `actions`; without them, the service's or the device's file is
    // downloaded and saved (`downloadExportFile`). `zone`: the user's, in which the closing's
    // instant is dated.
    AnnualAccountsView(ApiClient& api, Company company, FiscalYear fiscalYear, YearClosed onYearClosed,
                       OfflineHub* hub = nullptr, std::optional<ExportActions> actions = std::nullopt,
                       QWidget* parent = nullptr, QString zone = UserTime::defaultZone());
    ~AnnualAccountsView() override;

    LiveQuery<FinancialStatements>* statements() const { return m_statements; }
    LiveQuery<PeriodBalance>* periods() const { return m_periods; }
    LiveQuery<ConsistencyReport>* consistency() const { return m_consistency; }
    QTabWidget* tabs() const { return m_tabs; }
    bool closing() const { return m_closing; }
    std::optional<QDate> asOf() const { return m_asOf; }
    std::optional<QString> exporting() const { return m_exporting; }

    // The statements up to `date` (none: the year's end); only the statements reload.
    void setAsOf(std::optional<QDate> date);
    // The list of entries dated outside the year, in a dialog; completes when it closes.
    QCoro::Task<void> showOutsideEntries();
    // Confirms, closes the year on the service and hands the next year on.
    QCoro::Task<void> closeYear();
    QCoro::Task<void> exportFile(QString code, QString format);

private:
    QWidget* buildHeader();
    QWidget* buildStatements(const FinancialStatements& statements);
    QWidget* buildPeriods(const PeriodBalance& balance);
    QWidget* buildConsistency(const ConsistencyReport& report);
    QWidget* exportButton(const QString& code);
    void refreshYearEnd();
    void refreshExportBar();
    void refreshExportButtons();
    void fillExportButton(QWidget* holder);
    void fillOutsideList(QWidget* content, const std::vector<JournalEntry>& entries,
                         const std::optional<QString>& failure);
    void loadCatalog();
    QCoro::Task<void> openEntry(std::int64_t entryId);
    // The whole year's result, which the year-end card quotes whatever date the statements show.
    QCoro::Task<void> readYearResult();

    ApiClient& m_api;
    Company m_company;
    FiscalYear m_year;
    YearClosed m_onYearClosed;
    QPointer<OfflineHub> m_hub;
    ExportActions m_actions;
    LiveQuery<FinancialStatements>* m_statements = nullptr;
    LiveQuery<PeriodBalance>* m_periods = nullptr;
    LiveQuery<ConsistencyReport>* m_consistency = nullptr;
    std::optional<QDate> m_asOf;
    QString m_zone;
    // The whole year's result once read (none: not read yet, or its reading failed).
    std::optional<Decimal> m_yearResult;
    bool m_yearResultRead = false;    // answered: a failure quotes it as unknown
    bool m_yearResultReading = false; // asked once at a time
    bool m_closing = false;
    bool m_asking = false; // the closing's question is open or about to be
    std::optional<QString> m_exporting;
    std::optional<ExportCatalog> m_catalog;
    QTabWidget* m_tabs = nullptr;
    QWidget* m_yearEndTab = nullptr;
    QVBoxLayout* m_yearEndColumn = nullptr;
    QWidget* m_yearEndBody = nullptr;
    // The year-end explanation: made once and carried over each rebuild of the tab, so that it
    // fades in the first time it is shown and not again at every change of the figures.
    QPointer<QWidget> m_yearEndIntro;
    QVBoxLayout* m_exportBarHolder = nullptr;
    QList<QPointer<QWidget>> m_exportButtons;
    // The keyboard's place among the export buttons while an export keeps them disabled.
    FocusHold m_exportFocus;
};

} // namespace kv
