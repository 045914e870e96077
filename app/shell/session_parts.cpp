/*
 * Finds or makes the helpers that belong to a signed-in session, its sheet dock and its background
 * work, and opens the document batch dialog with them. Both helpers are made on the first ask and
 * kept on the session, so later asks return the same object. Without a session the background work
 * hangs on the client instead. The batch opener checks that its host and client still exist, then
 * launches the dialog, which takes its background work from here.
 */
#include "shell/session_parts.h"

#include <QVariant>

#include "kit/dock/sheet_dock.h"
#include "kit/platform/print_pdf.h"
#include "kit/selection/document_batch_dialog.h"
#include "services/api_client.h"
#include "services/endpoints/batches.h"
#include "session/session.h"
#include "util/async.h"
#include "util/background_work.h"
#include "util/doc_selection.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// Empty while no user is known, otherwise the id in decimal: 42 gives "42". The dialog's user id
// and keepOnly both take this form, so the two must stay alike.
QString workUserOf(const ApiClient& api) { return api.user() ? QString::number(api.user()->id) : QString(); }

} // namespace

SheetDock& sessionDock(Session& session)
{
    if (SheetDock* dock = session.attachment<SheetDock>())
        return *dock;
    SheetDock& dock = session.attach(std::make_unique<SheetDock>());
    dock.loadNow(&session.api().preferences());
    dock.setCurrentUser(session.userId());
    // A restored token's owner becomes known later, in the same session.
    Session* owner = &session;
    // The dock is the connection's context, so the connection ends with it; owner is the sender
    // and thus exists whenever this runs.
    QObject::connect(owner, &Session::userChanged, &dock, [&dock, owner] { dock.setCurrentUser(owner->userId()); });
    return dock;
}

BackgroundWork& sessionWork(ApiClient& api, Session* session)
{
    BackgroundWork* work = nullptr;
    if (session) {
        work = session->attachment<BackgroundWork>();
        if (!work)
            work = &session->attach(std::make_unique<BackgroundWork>());
    } else {
        // Found again by object name among direct children; a name differing from the one set
        // below would make a new object on every call.
        work = api.findChild<BackgroundWork*>(u"backgroundWork"_s, Qt::FindDirectChildrenOnly);
        if (!work) {
            work = new BackgroundWork(&api);
            work->setObjectName(u"backgroundWork"_s);
        }
    }
    // Marks the signals as connected, since each further call would otherwise add another pair of
    // handlers.
    if (!work->property("kvWatching").toBool()) {
        work->setProperty("kvWatching", true);
        QPointer<ApiClient> client(&api);
        QObject::connect(&api, &ApiClient::userChanged, work, [work, client] {
            if (client)
                work->keepOnly(workUserOf(*client));
        });
        QObject::connect(&api, &ApiClient::sessionExpired, work, [work] { work->endAll(); });
    }
    return *work;
}

QCoro::Task<void> showDocumentBatchDialog(QWidget* context, ApiClient& api, Session* session, QString action,
                                          Company company, QStringList keys, std::function<void()> onDone)
{
    QPointer<QWidget> window(context ? context->window() : nullptr);
    DocumentBatchDialogSetup setup;
    setup.backend = documentBatchBackend(api, company.token(), [window](QString name, QByteArray bytes) {
        return printPdfNatively(window, std::move(name), std::move(bytes));
    });
    setup.action = std::move(action);
    setup.items = std::move(keys);
    setup.onReady = std::move(onDone);
    setup.background = &sessionWork(api, session);
    setup.userId = workUserOf(api);
    // Picks the overload taking a setup, so this is no recursion. The raw session pointer is not
    // used past this point.
    co_await showDocumentBatchDialog(context, std::move(setup));
}

DocumentSelectionBar::BatchOpener documentBatchOpener(QWidget* host, ApiClient& api, QPointer<Session> session,
                                                      Company company, QPointer<DocSelection> selection)
{
    QPointer<QWidget> where(host);
    QPointer<ApiClient> client(&api);
    return [where, client, session, company = std::move(company), selection](const QString& action,
                                                                             const QStringList& keys) {
        // A session that has ended does not stop the opener: data() is then null and the client's
        // own background work serves.
        if (!where || !client)
            return;
        launch(showDocumentBatchDialog(where, *client, session.data(), action, company, keys,
                                       [selection] {
                                           if (selection)
                                               selection->clear();
                                       }),
               u"document batch"_s);
    };
}

} // namespace kv
