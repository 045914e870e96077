// A program that quits while its request waits for an answer (the quit test in tests/services
// runs it). argv[1] is the service's root address. It asks for the remote switches, as the
// application does at start, and quits at the first line on its standard input; once its
// application object is gone it writes "gone" and waits for its input to close, while the held
// answer goes out. Exit code 0: the request ended with the application; 3: it outlived it.
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QUrl>

#include <cstdio>
#include <unistd.h>

#include "services/endpoints/app_config.h"
#include "util/async.h"

namespace {

// Reads up to the end of the first line, so that the input's closing is what comes next.
void quitChildReadLine()
{
    char c = 0;
    while (::read(STDIN_FILENO, &c, 1) == 1 && c != '\n') {
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    bool ended = false;
    {
        QCoreApplication app(argc, argv);
        const kv::ApiClientAppConfig request(QUrl(QString::fromLocal8Bit(argv[1])));
        kv::launch(
            [&request, &ended]() -> QCoro::Task<> {
                try {
                    co_await request.appConfig(0);
                } catch (...) {
                }
                ended = true;
            },
            QStringLiteral("held request"));
        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(&input, &QSocketNotifier::activated, &app, [&input] {
            input.setEnabled(false);
            quitChildReadLine();
            QCoreApplication::quit();
        });
        app.exec();
    }
    std::fputs("gone\n", stdout);
    std::fflush(stdout);
    char c = 0;
    while (::read(STDIN_FILENO, &c, 1) == 1) {
    }
    return ended ? 0 : 3;
}
