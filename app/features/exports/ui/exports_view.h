#pragma once
// The exports tab of a dossier: the catalogue of the service (or, when it cannot be read, the
// device's), grouped, one row per export with its parameters, formats and actions; the full
// dossier above it and the accounting software's pack below. A download goes to the service
// as a job followed in the dock while the service can be reached, else straight to the file.
#include <QDate>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "features/exports/logic/exports_rules.h"
#include "kit/exports/export_request.h"
#include "kit/navigation/focus_path.h"
#include "models/company.h"
#include "models/export_catalogue.h"

class QScrollArea;
class QVBoxLayout;

namespace kv {

class ApiClient;
class ExportJobs;
class OfflineHub;
class Session;

class ExportsView : public QWidget {
    Q_OBJECT
public:
    // What the view works with besides the dossier: the user's session and the registry of
    // their jobs (none: every download is direct), the offline layer (none: online only).
    struct Scope {
        QPointer<Session> session;
        QPointer<ExportJobs> jobs;
        QPointer<OfflineHub> hub;
        // Produces a file or a preview; none: the shell's over the client and the hub.
        std::optional<ExportActions> actions;
        // The full dossier's direct road; none: the shell's.
        std::function<QCoro::Task<void>(QWidget* context, bool forceLocal)> dossierDirect;
    };

    ExportsView(ApiClient& api, Company company, FiscalYear fiscalYear, Scope scope, QWidget* parent = nullptr);
    ~ExportsView() override;

    const QSet<QString>& busyKeys() const { return m_busy; }
    const std::optional<ExportCatalog>& catalog() const { return m_catalog; }
    std::optional<exports_rules::Period> period() const { return m_period; }
    void setPeriod(std::optional<exports_rules::Period> period);
    void setGroup(std::optional<QString> group);

    // The row's actions, as its buttons run them.
    void download(const ExportDefinition& definition, const QString& format, bool forceLocal = false);
    void preview(const ExportDefinition& definition);
    void downloadDossier(bool forceLocal = false);
    void downloadWings();

    ExportRequest requestOf(const ExportDefinition& definition) const;
    QString subtitleOf(const ExportDefinition& definition) const;
    QString labelOf(const ExportDefinition& definition) const;
    // Says which parameter reads as no value of its kind; true when one does (nothing is sent).
    bool refusesUnreadable(const ExportDefinition& definition);
    void setParam(const QString& code, const QString& param, const QString& value);

Q_SIGNALS:
    // The catalogue area was built again (tests wait on it).
    void rebuilt();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Which of the widths' layouts the rows and the banner take at `width` (one line or two).
    static int layoutStepAt(int width);
    QCoro::Task<void> loadCatalog();
    // Runs `action` under `key` unless it runs already.
    void run(const QString& key, std::function<QCoro::Task<void>()> action);
    ExportActions actions() const;
    void rebuild();
    // Makes again what shows the state of the action `key`: its row, or the page.
    void remakeFor(const QString& key);
    QWidget* makeHeader();
    QWidget* makeBanner();
    QWidget* makeFilters();
    QWidget* makeCatalogArea();
    QWidget* makeGroup(const QString& group);
    QWidget* makeRow(const ExportDefinition& definition);
    QWidget* makeParamField(const ExportDefinition& definition, const ExportParam& param);
    QWidget* makeSoftware();
    void sendByMail(const ExportDefinition& definition, const QString& format);

    ApiClient& m_api;
    Company m_company;
    FiscalYear m_fiscalYear;
    Scope m_scope;
    std::optional<ExportCatalog> m_catalog;
    std::optional<QString> m_catalogError;
    int m_generation = 0;
    // The layout step the page was last built for, and whether a build for a new one waits.
    int m_layoutStep = -1;
    bool m_relayoutPending = false;
    QSet<QString> m_busy;
    std::optional<exports_rules::Period> m_period;
    std::optional<QString> m_group;
    exports_rules::ParamValues m_params;
    QScrollArea* m_scroll = nullptr;
    // The keyboard's place in the page, held on the scroll area while its control is busy, and
    // whether a rebuild runs (the scroll area then holds the keyboard on the way only).
    FocusPath m_heldFocus;
    bool m_rebuilding = false;
    QVBoxLayout* m_page = nullptr;
    QWidget* m_banner = nullptr;
    QWidget* m_area = nullptr;
};

} // namespace kv
