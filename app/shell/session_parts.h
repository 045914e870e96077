#pragma once
// The parts a signed-in user's session carries for the kit and the features: the dock of
// minimised editors and the background work (batches, export jobs, exports made on the device). The kit knows no session; the shell hangs them on
// one here, made on first use and destroyed with it, so the next user starts from their own.
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

#include <QCoro/QCoroTask>

#include "kit/selection/document_selection_bar.h"
#include "models/company.h"

class QWidget;

namespace kv {

class ApiClient;
class BackgroundWork;
class DocSelection;
class Session;
class SheetDock;

// The session's dock, read from the preferences of the session's client and keyed by its owner
// the first time it is asked for.
SheetDock& sessionDock(Session& session);

// The session's background work; without a session (a view shown alone), one held by the
// client. Either way it cancels its jobs when the client's user changes or goes.
BackgroundWork& sessionWork(ApiClient& api, Session* session);

// The batch dialog over the service's calls for the dossier, kept in the background as a job
// of the session's work. `action` is "zip" or "print"; `onDone` runs once the batch is first seen ready.
// Completes when the dialog closes; the batch may run on.
QCoro::Task<void> showDocumentBatchDialog(QWidget* context, ApiClient& api, Session* session, QString action,
                                          Company company, QStringList keys, std::function<void()> onDone);

// What a selection bar opens: the batch dialog above, whose end clears the selection.
DocumentSelectionBar::BatchOpener documentBatchOpener(QWidget* host, ApiClient& api, QPointer<Session> session,
                                                      Company company, QPointer<DocSelection> selection);

} // namespace kv
