#pragma once
// A document batch the user sent to the background ("keep working"): it goes on polling after
// its dialog has closed, as a job of the signed-in user's background work, and offers its file
// in the window's message bar once ready. The work belongs to the session, never to a dialog:
// signing out or a change of user cancels the job, its polls and its message, so one user's
// file is never offered to the next.
#include <QString>
#include <QWidget>

#include <memory>

#include "models/batch_run.h"
#include "util/background_work.h"

namespace kv {

class FileSaver;

// Takes the batch over as a job of `work`; its ready file (or its failure) is announced in the
// window of `host`, and saved through `saver` (the application's when none). `userId` is the
// user who started it. The job is over once the file was taken or the batch failed.
BackgroundJob* keepBatchInBackground(BackgroundWork& work, std::unique_ptr<DocumentBatchRun> run, QWidget* host,
                                     QString userId = {}, FileSaver* saver = nullptr);

} // namespace kv
