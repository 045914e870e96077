// A worker for the runner's tests: the real exchange (runner_io) around jobs that misbehave on
// purpose. "echo" answers the job's "data" unchanged; "hang" notes its pid in "pid_file",
// reports it as a step and never ends; "crash" aborts; "quit" ends without an answer; "fail"
// raises; "steps" reports 0.05, 0.1, 0.2 and 1.0 at once.
#include <QCoreApplication>
#include <QFile>

#include <cstdlib>
#include <stdexcept>
#include <thread>

#include <unistd.h>

#include "local_export/runner_io.h"

using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return kv::serveExportJobOnStandardChannels(
        [](const kv::Json& job, const kv::ExportProgress& progress) -> kv::Json {
            const std::string kind = job.value("job", std::string());
            if (kind == "echo")
                return kv::Json{{"echo", job.value("data", kv::Json())}};
            if (kind == "hang") {
                const QString pid = QString::number(::getpid());
                QFile note(QString::fromStdString(job.value("pid_file", std::string())));
                if (note.open(QIODevice::WriteOnly))
                    note.write(pid.toUtf8());
                note.close();
                progress(0.5, pid);
                for (;;)
                    std::this_thread::sleep_for(std::chrono::hours(1));
            }
            if (kind == "crash")
                std::abort();
            if (kind == "quit")
                std::_Exit(0);
            if (kind == "steps") {
                for (const double fraction : {0.05, 0.1, 0.2, 1.0})
                    progress(fraction, u"step"_s);
                return kv::Json::object();
            }
            throw std::runtime_error("the job failed on purpose");
        });
}
