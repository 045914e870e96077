#pragma once
// What the workspace of an open dossier hands each of its views: the dossier's scope (which
// dossier and fiscal year, whose session and dock), the move to another tab, and the events a
// view tells (an entry was booked, the year was closed...). An event is a type its feature
// declares in its logic/, published and listened to through the context by that type, so a new
// one adds nothing here. A view takes what it needs and holds no callback of the workspace's.
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <typeindex>
#include <vector>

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

class WorkspaceContext : public QObject {
    Q_OBJECT
public:
    // `features`: the registry the views were registered in (none: no entry points).
    explicit WorkspaceContext(DossierScope scope, const FeatureRegistry* features = nullptr, QObject* parent = nullptr);

    const DossierScope& scope() const { return m_scope; }
    const Company& company() const { return m_scope.company; }
    const std::optional<FiscalYear>& fiscalYear() const { return m_scope.fiscalYear; }
    const FeatureRegistry* features() const { return m_features; }
    // The search text the cloud tab opens with.
    const QString& cloudQuery() const { return m_cloudQuery; }

    // The workspace moves to a new dossier record or fiscal year; views made from now on see it.
    void setScope(DossierScope scope) { m_scope = std::move(scope); }
    void setCloudQuery(QString query) { m_cloudQuery = std::move(query); }

    // What a view asks of the workspace.
    void open(const QString& tab) { Q_EMIT openRequested(tab); }

    // Tells every listener of `Event`, in the order they began listening, at once. A listener may
    // close the workspace: the ones after it are not called then.
    template <class Event>
    void publish(const Event& event)
    {
        deliver(std::type_index(typeid(Event)), &event);
    }
    // Calls `handler(const Event&)` with every `Event` published from now on, while `receiver`
    // lives.
    template <class Event, class Handler>
    void listen(QObject* receiver, Handler handler)
    {
        addListener(std::type_index(typeid(Event)), receiver,
                    [handler = std::move(handler)](const void* event) { handler(*static_cast<const Event*>(event)); });
    }

Q_SIGNALS:
    // Show this tab of the workspace.
    void openRequested(const QString& tab);

private:
    struct Listener {
        std::type_index event;
        QPointer<QObject> receiver;
        std::function<void(const void* event)> call;
    };
    void deliver(std::type_index event, const void* value);
    void addListener(std::type_index event, QObject* receiver, std::function<void(const void*)> call);

    std::vector<Listener> m_listeners;
    DossierScope m_scope;
    const FeatureRegistry* m_features = nullptr;
    QString m_cloudQuery;
};

} // namespace kv
