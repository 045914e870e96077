#pragma once
// Runs one local export job in a worker process of its own, `kestravon-export-worker` beside
// the program: a crashing file library cannot take the window down, and cancelling never
// waits on a PDF or deflate call, since the worker is killed outright. The job map goes in
// and the messages come out as length-prefixed CBOR over the worker's stdin and stdout.
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>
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

// What a run allows its worker. Unset, they follow the job's kind (`exportRunLimitsOf`).
struct ExportRunLimits {
    // The largest message the worker may send: a frame announcing more ends it at once.
    std::optional<quint32> largestFrame;
    // How long the worker may go without sending anything before it is ended as hung.
    std::optional<std::chrono::milliseconds> inactivity;
};
// A single export's answer carries its file (up to 256 MiB); an archive written to its file
// answers with its facts alone (16 MiB). A worker silent for three minutes is hung.
ExportRunLimits exportRunLimitsOf(const Json& job);

// Starts `program` for the job and answers its "ok" map. `onProgress` gets every progress
// message. Raises LocalExportCancelled when the token is or becomes cancelled (the worker is
// killed at once), and LocalExportWorkerFailed with the worker's text for an "err" message, an
// exit without an answer, a crash, a frame beyond the bound or a silence beyond the time-out
// (the worker then killed; "lx.worker_timeout" for the user).
QCoro::Task<Json> runExport(Json job, ExportProgress onProgress, ExportCancelToken& token,
                            QString program = exportWorkerProgram(), ExportRunLimits limits = {});

} // namespace kv
