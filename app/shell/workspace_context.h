#pragma once
// What the workspace of an open dossier hands each of its views: the dossier's scope (which
// dossier and fiscal year, whose session and dock) and the moves of the workspace a view may
// ask for (show another tab, tell that an entry was booked, that the forms went to the dock,
// that the year was closed or the dossier changed). A view takes what it needs and holds no
// callback of the workspace's; the workspace hears the context's signals.
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

#include "models/company.h"
#include "models/dossier_token.h"

class QWidget;

namespace kv {

class ApiClient;
class FeatureRegistry;
class OfflineHub;
class Session;
class SheetDock;

// The dossier a workspace works in.
struct DossierScope {
    DossierToken token;
    Company company;
    std::optional<FiscalYear> fiscalYear;
    // The signed-in user's session and sheet dock; none in a test that shows a view alone.
    QPointer<Session> session;
    QPointer<SheetDock> dock;
    // The offline layer of this run; none when it works online only.
    QPointer<OfflineHub> offline;
};

// What the workspace lends its views of its own: the dialogs they open over it.
struct TabViewInputs {
    // The fiscal year's periods and closing; answers whether the user changed something.
    std::function<QCoro::Task<std::optional<bool>>(QWidget* context, ApiClient& api, Company company, FiscalYear year,
                                                   QString zone)>
        showFiscalYearDialog;
};

class WorkspaceContext : public QObject {
    Q_OBJECT
public:
    // `features`: the registry the views were registered in (none: no entry points).
    explicit WorkspaceContext(DossierScope scope, const FeatureRegistry* features = nullptr, QObject* parent = nullptr);

    const DossierScope& scope() const { return m_scope; }
    const Company& company() const { return m_scope.company; }
    const std::optional<FiscalYear>& fiscalYear() const { return m_scope.fiscalYear; }
    const FeatureRegistry* features() const { return m_features; }
    const TabViewInputs& inputs() const { return m_inputs; }
    void setInputs(TabViewInputs inputs) { m_inputs = std::move(inputs); }
    // The search text the cloud tab opens with.
    const QString& cloudQuery() const { return m_cloudQuery; }

    // The workspace moves to a new dossier record or fiscal year; views made from now on see it.
    void setScope(DossierScope scope) { m_scope = std::move(scope); }
    void setCloudQuery(QString query) { m_cloudQuery = std::move(query); }

    // What a view asks of the workspace.
    void open(const QString& tab) { Q_EMIT openRequested(tab); }
    void openCloudSearch(const QString& text) { Q_EMIT cloudSearchRequested(text); }
    void reportEntryBooked() { Q_EMIT entryBooked(); }
    void reportFormsMinimised() { Q_EMIT formsMinimised(); }
    void reportYearClosed(const FiscalYear& next) { Q_EMIT yearClosed(next); }
    void reportDossierChanged(const Company& company) { Q_EMIT dossierChanged(company); }
    void reportDraftMandateLost() { Q_EMIT draftMandateLost(); }

Q_SIGNALS:
    // Show this tab of the workspace.
    void openRequested(const QString& tab);
    // Show the cloud tab searching for `text`.
    void cloudSearchRequested(const QString& text);
    // An entry was booked: the view shown is made afresh.
    void entryBooked();
    // The entry forms went to the dock: back to the dashboard.
    void formsMinimised();
    // A year-end closing finished; the workspace moves to `next`.
    void yearClosed(const kv::FiscalYear& next);
    // The dossier's settings changed the dossier.
    void dossierChanged(const kv::Company& company);
    // The drafts view lost its mandate.
    void draftMandateLost();

private:
    DossierScope m_scope;
    const FeatureRegistry* m_features = nullptr;
    TabViewInputs m_inputs;
    QString m_cloudQuery;
};

} // namespace kv
