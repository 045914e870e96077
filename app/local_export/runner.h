#pragma once
// Runs one local export job in a worker process of its own, `kestravon-export-worker` beside
// the program: a crashing file library cannot take the window down, and cancelling never
// waits on a PDF or deflate call, since the worker is killed outright. The job map goes in
// and the messages come out as length-prefixed CBOR over the worker's stdin and stdout.
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

#include "local_export/generate.h"

namespace kv {

// Made by the progress dialog for one export and handed to every job it starts.
class ExportCancelToken {
public:
    bool cancelled() const { return m_cancelled; }
    // Once: runs the actions registered so far, in order (an action added meanwhile is not run).
    void cancel();
    void onCancel(std::function<void()> action) { m_actions.push_back(std::move(action)); }

private:
    bool m_cancelled = false;
    std::vector<std::function<void()>> m_actions;
};

// The worker beside this program.
QString exportWorkerProgram();

// Starts `program` for the job and answers its "ok" map. `onProgress` gets every progress
// message. Raises LocalExportCancelled when the token is or becomes cancelled (the worker is
// killed at once), and std::runtime_error with the worker's text for an "err" message, an exit
// without an answer or a crash.
QCoro::Task<Json> runExport(Json job, ExportProgress onProgress, ExportCancelToken& token,
                            QString program = exportWorkerProgram());

} // namespace kv
