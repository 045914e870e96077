#pragma once
// What the drivers that go through the event loop share: one application object for the
// whole run, a coroutine run to its end on that loop, and a private scratch folder.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdlib>
#include <exception>
#include <optional>

#include <qcoro/qcorotask.h>

namespace kvfuzz {

// Made on first use and never destroyed: libFuzzer ends the process with exit(). The log
// lines of refused answers would cost more than the inputs themselves; KV_FUZZ_LOG=1 keeps
// them, to read what an input did.
inline QCoreApplication& application()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static auto* app = [] {
        if (qEnvironmentVariableIntValue("KV_FUZZ_LOG") == 0)
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        return new QCoreApplication(argc, argv);
    }();
    return *app;
}

// A folder of the process's own, removed when the process exits.
inline const QString& scratchFolder()
{
    static const QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kv-fuzz-XXXXXX"));
    static const QString path = dir.path();
    return path;
}

// Makes the task (after the application object, which its first steps may need) and runs it
// on an event loop until it ends; its failure is thrown on. The loop sleeps while the task
// waits (the store's thread, a socket): a task that never ends is caught by libFuzzer's
// -timeout as a finding, with its input kept.
template <typename MakeTask>
void run(MakeTask make)
{
    application();
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
    auto driver = [](auto task, std::exception_ptr* e, bool* d, QEventLoop* l) -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (...) {
            *e = std::current_exception();
        }
        *d = true;
        l->quit();
    };
    auto running = driver(make(), &error, &done, &loop);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
}

// A scratch file's bytes, whole; empty when it cannot be read.
inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes a scratch file whole. The scratch folder itself failing is no finding of the reader
// under test: the run stops.
inline void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
}

// Runs the task made for a store folder of its own, empty before and removed after, so that an
// input found once fails the same way again.
template <typename MakeTask>
void runInFreshStore(MakeTask make)
{
    const QString folder = scratchFolder() + QStringLiteral("/store");
    QDir(folder).removeRecursively();
    run([&] { return make(folder); });
    QDir(folder).removeRecursively();
}

} // namespace kvfuzz
