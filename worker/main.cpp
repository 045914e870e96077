// kestravon-export-worker: runs one local export job for the program that started it. The job
// comes in on stdin and the messages go out on stdout (local_export/runner_io.h); the process
// ends when the job does, or with the program.
#include <QCoreApplication>

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

#include "local_export/generate.h"
#include "local_export/runner_io.h"

int main(int argc, char** argv)
{
    // The program sets the same when it starts us; a worker started by hand gets it here.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() == 1)
        return 3;
    QCoreApplication app(argc, argv);
    return kv::serveExportJobOnStandardChannels(&kv::executeExport);
}
