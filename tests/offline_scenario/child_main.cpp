// The crash tests' program: runs the offline scenario in a fresh process, so that a test
// can kill it anywhere (KV_CRASH_AT names the place) and start it again on the same store.
//
//     offline_scenario_child <folder> <service url> <token> <dossier> <store key>
//     offline_scenario_child <folder> --file <store key>     (one downloaded file stored)
//
// Writes the final state to <folder>/final.json and exits 0; exits 1 with the reason on
// standard error when the scenario cannot complete.
#include <QCoreApplication>
#include <QSaveFile>

#include <cstdio>
#include <exception>

#include "offline_scenario/sync_scenario.h"
#include "util/async.h"

namespace {

// Ends the event loop with `code` once it runs: a scenario that fails before its first wait
// ends before app.exec() starts, when QCoreApplication::exit() would be lost.
void exitSoon(int code)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[2] == QStringLiteral("--file")) {
        int code = 1;
        kv::launch(
            [&]() -> QCoro::Task<void> {
                try {
                    co_await kvscenario::storeOneFile(args[1], args[3]);
                    code = 0;
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "file scenario failed: %s\n", e.what());
                }
                exitSoon(code);
            },
            QStringLiteral("offline file scenario"));
        app.exec();
        return code;
    }
    if (args.size() != 6) {
        std::fputs("usage: offline_scenario_child <folder> <service url> <token> <dossier> <store key>\n", stderr);
        return 2;
    }
    kvscenario::Setup setup{args[1], args[2], args[3], args[4], args[5]};
    int code = 1;
    kv::launch(
        [&]() -> QCoro::Task<void> {
            try {
                const kv::Json state = co_await kvscenario::run(setup);
                QSaveFile file(setup.folder + QStringLiteral("/final.json"));
                const std::string text = state.dump(1);
                if (file.open(QIODevice::WriteOnly) && file.write(text.data(), qint64(text.size())) >= 0
                    && file.commit())
                    code = 0;
            } catch (const std::exception& e) {
                std::fprintf(stderr, "scenario failed: %s\n", e.what());
            }
            exitSoon(code);
        },
        QStringLiteral("offline scenario"));
    app.exec();
    return code;
}
