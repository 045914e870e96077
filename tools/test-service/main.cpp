// kestravon-test-service --port N [--db FILE] [--update-key PEM] [--year-exports CODE,...]
//
// Runs the stand-in service on 127.0.0.1 until SIGINT or SIGTERM. The first line on
// standard output is "listening on 127.0.0.1:<port>" (port 0 picks a free one), so a
// script can start it and read where it went. The seeded password and second-factor
// code are taken from KESTRAVON_TS_PASSWORD and KESTRAVON_TS_TOTP_CODE when set. The update
// feed signs with the test build's key file when given one, else with a key of its own. With
// --year-exports the exports' catalogue ties only those codes to a fiscal year (seed.h).
#include "account_security/update_feed.h"
#include "core/test_service.h"
#include "sync/demo_conflict.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

namespace {

int usage(const char* program)
{
    std::fprintf(stderr, "usage: %s --port N [--db FILE] [--update-key PEM] [--year-exports CODE,...]\n", program);
    return 2;
}

bool parsePort(const char* text, int& port)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0 || value > 65535)
        return false;
    port = static_cast<int>(value);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    int port = -1;
    std::string updateKey;
    kvts::TestService::Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--port" && i + 1 < argc) {
            if (!parsePort(argv[++i], port))
                return usage(argv[0]);
        } else if (arg == "--db" && i + 1 < argc) {
            options.databasePath = argv[++i];
        } else if (arg == "--update-key" && i + 1 < argc) {
            updateKey = argv[++i];
        } else if (arg == "--year-exports" && i + 1 < argc) {
            // Codes separated by commas.
            std::string_view codes = argv[++i];
            while (!codes.empty()) {
                const std::size_t comma = std::min(codes.find(','), codes.size());
                if (comma > 0)
                    options.seed.yearExports.emplace_back(codes.substr(0, comma));
                codes.remove_prefix(std::min(comma + 1, codes.size()));
            }
        } else {
            return usage(argv[0]);
        }
    }
    if (port < 0)
        return usage(argv[0]);
    if (const char* password = std::getenv("KESTRAVON_TS_PASSWORD"); password && *password)
        options.seed.password = password;
    if (const char* code = std::getenv("KESTRAVON_TS_TOTP_CODE"); code && *code)
        options.seed.totpCode = code;

    // Block the stop signals before any thread starts, so every thread inherits the mask
    // and the main thread alone receives them through sigwait.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        kvts::TestService service(options);
        if (!updateKey.empty())
            service.updates().useKeyFile(updateKey);
        // The first cut of a run changes the demo record, so an offline edit of it meets a conflict.
        std::atomic<bool> cutBefore{false};
        service.onCut([&service, &cutBefore] {
            if (!cutBefore.exchange(true))
                std::fprintf(stderr, "%s\n", kvts::editDemoRecordElsewhere(service).c_str());
        });
        service.start(port);
        std::fprintf(stderr, "%s\n", kvts::editDemoRecordElsewhere(service).c_str());
        std::printf("listening on 127.0.0.1:%d\n", service.port());
        std::fflush(stdout);

        int received = 0;
        sigwait(&stopSignals, &received);
        service.stop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kestravon-test-service: %s\n", e.what());
        return 1;
    }
    return 0;
}
