#include "features/exports/ui/exports_feature.h"

#include <QPointer>
#include <QTimer>

#include <memory>

#include "features/exports/logic/export_jobs.h"
#include "features/exports/ui/export_jobs_dock.h"
#include "features/exports/ui/exports_view.h"
#include "features/exports/ui/sync_folder_controls.h"
#include "kit/controls/save_feedback.h"
#include "kit/navigation/appearance_entry.h"
#include "session/session.h"
#include "shell/session_parts.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// Saves a delivered file in the window the dock floats over.
JobFileSaver windowSaver(QPointer<QWidget> window)
{
    return [window](QString name, QByteArray bytes) -> QCoro::Task<JobFileSaved> {
        if (!window)
            co_return JobFileSaved::failed;
        const SaveOutcome outcome = co_await saveFileWithOutcome(window, std::move(name), std::move(bytes));
        switch (outcome) {
        case SaveOutcome::saved:
            co_return JobFileSaved::saved;
        case SaveOutcome::cancelled:
            co_return JobFileSaved::declined;
        case SaveOutcome::failed:
            break;
        }
        co_return JobFileSaved::failed;
    };
}

// The session's registry, made once its user is known (the memory is theirs) and reloaded
// after the window's first frame, and its dock over `shell`.
QWidget* makeDockLayer(QWidget* shell, Session& session, ApiClient& api, std::shared_ptr<ExportJobsMemory> memory)
{
    auto* dock = new ExportJobsDock(nullptr, shell);
    QPointer<ExportJobsDock> view(dock);
    QPointer<Session> owner(&session);
    const auto begin = [view, owner, &api, memory] {
        if (!view || !owner || owner->attachment<ExportJobs>())
            return;
        ExportJobs::Options options;
        options.work = &sessionWork(api, owner.data());
        options.userId = owner->userId();
        ExportJobs& jobs = owner->attach(std::make_unique<ExportJobs>(api, memory->of(owner->userId()), options));
        jobs.setSaver(windowSaver(view->window()));
        view->setJobs(&jobs);
        QTimer::singleShot(0, &jobs, [jobs = QPointer<ExportJobs>(&jobs)] {
            if (jobs)
                jobs->resume();
        });
    };
    if (session.user())
        begin();
    else
        QObject::connect(&session, &Session::userChanged, dock, begin);
    return dock;
}

} // namespace

void registerExportsFeature(FeatureRegistry& registry)
{
    // The remembered save folder, on the appearance page too.
    registry.provide(SaveFolderEntry{.make = [](QWidget* parent) -> QWidget* {
        return new SyncFolderControls(SyncFolderControls::Form::plain, parent);
    }});
    registry.addTab({.id = u"exports"_s,
                     .labelKey = u"nav.exports"_s,
                     .icon = u"download"_s,
                     .key = TabKey{.digit = 0},
                     .helpPath = u"exports/books"_s,
                     .viewName = u"ExportsView"_s,
                     .order = 1200,
                     .reloadsOnLocalChange = true,
                     .view = [](ApiClient& api, WorkspaceContext& context) -> QWidget* {
                         const DossierScope& scope = context.scope();
                         ExportsView::Scope viewScope;
                         viewScope.session = scope.session;
                         viewScope.jobs = scope.session ? scope.session->attachment<ExportJobs>() : nullptr;
                         viewScope.hub = scope.offline;
                         return new ExportsView(api, context.company(), context.fiscalYear().value_or(FiscalYear()),
                                                std::move(viewScope));
                     }});
    // What each user's files were in this run outlives their sessions: a file delivered before a
    // sign-out is not delivered again, and never to another user.
    auto memory = std::make_shared<ExportJobsMemory>();
    registry.addSessionLayer([memory](QWidget* parent, Session& session, ApiClient& api) -> QWidget* {
        return makeDockLayer(parent, session, api, memory);
    });
}

} // namespace kv
