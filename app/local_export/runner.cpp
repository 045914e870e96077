#include "local_export/runner.h"

#include <QCborMap>
#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <stdexcept>
#include <utility>

#include <sys/prctl.h>

#include "local_export/export_values.h"
#include "local_export/runner_io.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

constexpr quint32 kLargestFileFrame = 256u << 20;
constexpr quint32 kLargestFactsFrame = 16u << 20;
constexpr std::chrono::minutes kWorkerSilence{3};

class ExportRun : public QObject {
    Q_OBJECT
public:
    explicit ExportRun(quint32 largest) : reader(largest) {}
    QProcess process;
    ExportFrameReader reader;
    QTimer silence;
    bool complete = false;
    Json answer;
    std::exception_ptr failure;

    void finish(Json value, std::exception_ptr error)
    {
        if (complete)
            return;
        complete = true;
        silence.stop();
        answer = std::move(value);
        failure = std::move(error);
        process.disconnect(this);
        // Resumes the waiting job from the event loop, never from inside a QProcess signal
        // whose sender the job is about to destroy.
        QMetaObject::invokeMethod(this, &ExportRun::done, Qt::QueuedConnection);
    }

    // Ends the worker that will not finish; `why` for the log, `key` for the user.
    void end(const std::string& why, const QString& key = {}, QMap<QString, QString> args = {})
    {
        if (complete)
            return;
        if (process.state() != QProcess::NotRunning)
            process.kill();
        finish({}, std::make_exception_ptr(LocalExportWorkerFailed(why, key, std::move(args))));
    }

    void read(const ExportProgress& onProgress)
    {
        const QByteArray bytes = process.readAllStandardOutput();
        if (!bytes.isEmpty() && !complete)
            silence.start();
        reader.feed(bytes);
        while (!complete) {
            const std::optional<QCborValue> message = reader.next();
            if (reader.oversized()) {
                end("the export worker sent a message beyond its bound");
                return;
            }
            if (!message)
                return;
            if (!message->isMap())
                continue;
            const QCborMap map = message->toMap();
            if (map.contains(u"p"_s) && !map.value(u"p"_s).isNull()) {
                const QCborValue step = map.value(u"s"_s);
                if (onProgress)
                    onProgress(map.value(u"p"_s).toDouble(), step.isString() ? step.toString() : QString());
            } else if (map.contains(u"ok"_s)) {
                finish(jsonOf(map.value(u"ok"_s)), nullptr);
            } else if (map.contains(u"err"_s)) {
                const QCborValue text = map.value(u"err"_s);
                // A failure the worker could name comes with the catalogue key the user reads.
                const QCborValue key = map.value(u"key"_s);
                QMap<QString, QString> args;
                const QCborMap given = map.value(u"args"_s).toMap();
                for (auto it = given.begin(); it != given.end(); ++it)
                    args.insert(it.key().toString(), it.value().toString());
                finish({}, std::make_exception_ptr(LocalExportWorkerFailed(
                               (text.isString() ? text.toString() : text.toDiagnosticNotation()).toStdString(),
                               key.isString() && key.toString().startsWith(u"lx."_s) ? key.toString() : QString(),
                               std::move(args))));
            }
        }
    }

Q_SIGNALS:
    void done();
};

} // namespace

void ExportCancelToken::cancel()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    const std::vector<std::function<void()>> actions = m_actions;
    for (const std::function<void()>& action : actions)
        action();
}

QString exportWorkerProgram()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(u"kestravon-export-worker"_s);
}

ExportRunLimits exportRunLimitsOf(const Json& job)
{
    const Json* kind = json::at(job, "job");
    const bool toFile =
        kind && kind->is_string() && kind->get<std::string>() == "dossier" && json::at(job, "output_dir");
    return {toFile ? kLargestFactsFrame : kLargestFileFrame, kWorkerSilence};
}

QCoro::Task<Json> runExport(Json job, ExportProgress onProgress, ExportCancelToken& token, QString program,
                            ExportRunLimits limits)
{
    const ExportRunLimits byKind = exportRunLimitsOf(job);
    const quint32 largest = limits.largestFrame.value_or(*byKind.largestFrame);
    const std::chrono::milliseconds inactivity = limits.inactivity.value_or(*byKind.inactivity);
    if (token.cancelled())
        throw LocalExportCancelled();
    // A dossier's job is megabytes of records: encoding it on the interface thread froze the
    // window for a third of a second before the worker even started.
    // A named future: g++ 12 mishandles a lambda temporary inside the co_await expression.
    QFuture<std::pair<QByteArray, std::exception_ptr>> encoding =
        QtConcurrent::run([job = std::move(job)]() -> std::pair<QByteArray, std::exception_ptr> {
            try {
                return {exportFrame(cborOf(job)), nullptr};
            } catch (...) {
                return {{}, std::current_exception()};
            }
        });
    auto encoded = co_await encoding;
    if (encoded.second)
        std::rethrow_exception(encoded.second);
    if (token.cancelled())
        throw LocalExportCancelled();
    auto run = std::make_shared<ExportRun>(largest);
    QProcess& process = run->process;
    // Restarted by everything the worker sends: a worker that says nothing for that long is
    // hung, and waiting on it would keep the dialog open for ever.
    run->silence.setSingleShot(true);
    run->silence.setInterval(inactivity);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The worker ends with the program, however the program ends.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    const QByteArray frame = std::move(encoded.first);
    ExportRun* raw = run.get();
    QObject::connect(&process, &QProcess::started, raw, [raw, frame] {
        raw->silence.start();
        raw->process.write(frame);
        raw->process.closeWriteChannel();
    });
    const qint64 minutes = std::max<qint64>(1, std::chrono::ceil<std::chrono::minutes>(inactivity).count());
    QObject::connect(&raw->silence, &QTimer::timeout, raw, [raw, minutes] {
        raw->end("the export worker stopped answering", u"lx.worker_timeout"_s,
                 {{u"minutes"_s, QString::number(minutes)}});
    });
    QObject::connect(&process, &QProcess::readyReadStandardOutput, raw, [raw, onProgress] { raw->read(onProgress); });
    QObject::connect(&process, &QProcess::finished, raw, [raw, onProgress](int code, QProcess::ExitStatus status) {
        raw->read(onProgress);
        const std::string what = status == QProcess::CrashExit ? "the export worker crashed"
                                                               : "the export worker ended without an answer (exit code "
                                                                     + std::to_string(code) + ")";
        raw->finish({}, std::make_exception_ptr(LocalExportWorkerFailed(what)));
    });
    QObject::connect(&process, &QProcess::errorOccurred, raw, [raw](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            raw->finish({}, std::make_exception_ptr(LocalExportWorkerFailed(
                                "the export worker cannot be started: " + raw->process.errorString().toStdString())));
    });
    std::weak_ptr<ExportRun> weak = run;
    token.onCancel([weak] {
        const std::shared_ptr<ExportRun> live = weak.lock();
        if (!live)
            return;
        if (live->process.state() != QProcess::NotRunning)
            live->process.kill();
        live->finish({}, std::make_exception_ptr(LocalExportCancelled()));
    });
    process.start(program, QStringList{}, QIODevice::ReadWrite | QIODevice::Unbuffered);
    if (!run->complete)
        co_await qCoro(raw, &ExportRun::done);
    if (process.state() != QProcess::NotRunning) {
        // The worker has answered and is on its way out: the run lives until it is gone, so
        // that the process is never destroyed while it still runs.
        auto keep = std::make_shared<std::shared_ptr<ExportRun>>(run);
        QObject::connect(&process, &QProcess::finished, raw,
                         [keep] { QTimer::singleShot(0, [keep] { keep->reset(); }); });
    }
    if (run->failure)
        std::rethrow_exception(run->failure);
    co_return Json(run->answer);
}

} // namespace kv

#include "runner.moc"
