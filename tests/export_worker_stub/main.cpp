// A worker for the runner's tests: the real exchange (runner_io) around jobs that misbehave on
// purpose. "echo" answers the job's "data" unchanged; "hang" notes its pid in "pid_file",
// reports it as a step and never ends; "crash" aborts; "quit" ends without an answer; "fail"
// raises; "huge" notes its pid as "hang" does, starts a frame of 4 GiB and never ends it; "steps" reports 0.05, 0.1, 0.2 and 1.0 at once. "dossier" (the engine's archive job)
// does what KV_STUB_DOSSIER says: a path answers that path as the archive; "fail", "hang" and
// "ok" first write an archive into the job's "output_dir", then raise, report the step
// "written" and never end, or answer it; "empty" answers an empty archive of its own. "single" answers a file without
// content: its bytes empty, or none at all when KV_STUB_SINGLE is "none".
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
            if (kind == "single") {
                kv::Json answer = {{"filename", "empty.csv"}, {"data_at", "2025-01-02T03:04:05.000Z"}};
                if (qEnvironmentVariable("KV_STUB_SINGLE") != u"none"_s)
                    answer["bytes"] = kv::Json::binary({});
                return answer;
            }
            if (kind == "dossier") {
                const QString mode = qEnvironmentVariable("KV_STUB_DOSSIER");
                if (mode.startsWith(u'/'))
                    return kv::Json{{"filename", "stub.zip"}, {"path", mode.toStdString()}};
                const QString path =
                    QString::fromStdString(job.value("output_dir", std::string())) + u"/dossier-stub.zip"_s;
                QFile archive(path);
                if (archive.open(QIODevice::WriteOnly))
                    archive.write(mode == u"empty"_s ? QByteArray() : QByteArray("PK\x05\x06", 4));
                archive.close();
                if (mode == u"fail"_s)
                    throw std::runtime_error("the archive failed on purpose");
                if (mode == u"hang"_s) {
                    progress(1.0, u"written"_s);
                    for (;;)
                        std::this_thread::sleep_for(std::chrono::hours(1));
                }
                return kv::Json{{"filename", "stub.zip"}, {"path", path.toStdString()}};
            }
            if (kind == "huge") {
                QFile note(QString::fromStdString(job.value("pid_file", std::string())));
                if (note.open(QIODevice::WriteOnly))
                    note.write(QString::number(::getpid()).toUtf8());
                note.close();
                QFile out;
                if (out.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered))
                    out.write(QByteArray("\xff\xff\xff\xf0", 4) + QByteArray(1 << 16, 'x'));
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
