// The service address: environment, then preference, then the build default; only https
// or loopback http is accepted, anything else falls back to the default.
#include <gtest/gtest.h>

#include <optional>

#include "util/service_address.h"

namespace {

const QString kDefault = QStringLiteral("https://api.default.example");

struct Case {
    const char* name;
    const char* environment;
    std::optional<const char*> preference;
    const char* buildDefault;
    const char* expected; // "" for no usable address
};

} // namespace

TEST(ServiceAddress, ChoosesTheFirstAcceptableSource)
{
    const Case cases[] = {
        {"default only", "", std::nullopt, "https://api.default.example", "https://api.default.example"},
        {"preference over default", "", "https://eu.service.example", "https://api.default.example",
         "https://eu.service.example"},
        {"environment over preference", "http://127.0.0.1:8787", "https://eu.service.example",
         "https://api.default.example", "http://127.0.0.1:8787"},
        {"empty environment counts as absent", "  ", "https://eu.service.example", "https://api.default.example",
         "https://eu.service.example"},
        {"empty preference counts as absent", "", "", "https://api.default.example", "https://api.default.example"},
        {"trailing slashes dropped", "", "https://eu.service.example/base//", "https://api.default.example",
         "https://eu.service.example/base"},
        {"port and path kept", "", "https://eu.service.example:8443/api", "https://api.default.example",
         "https://eu.service.example:8443/api"},
        {"http to localhost", "http://localhost:8080", std::nullopt, "https://api.default.example",
         "http://localhost:8080"},
        {"http to any 127 address", "http://127.10.20.30", std::nullopt, "https://api.default.example",
         "http://127.10.20.30"},
        {"http to ipv6 loopback", "http://[::1]:9000", std::nullopt, "https://api.default.example",
         "http://[::1]:9000"},
        {"loopback test service as the default", "", std::nullopt, "http://127.0.0.1:8787", "http://127.0.0.1:8787"},
        // Refused sources fall back to the next one that is acceptable.
        {"http to a remote host", "http://api.service.example", std::nullopt, "https://api.default.example",
         "https://api.default.example"},
        {"http to a private address", "", "http://192.168.1.10", "https://api.default.example",
         "https://api.default.example"},
        {"http to a name that only starts like loopback", "", "http://127.0.0.1.evil.example",
         "https://api.default.example", "https://api.default.example"},
        {"http to localhost lookalike", "", "http://localhost.evil.example", "https://api.default.example",
         "https://api.default.example"},
        {"another scheme", "ftp://files.example", "file:///etc/passwd", "https://api.default.example",
         "https://api.default.example"},
        {"no host", "", "https://", "https://api.default.example", "https://api.default.example"},
        {"relative text", "", "api.service.example", "https://api.default.example", "https://api.default.example"},
        {"unreadable text", "", "https://exa mple.com", "https://api.default.example", "https://api.default.example"},
        {"refused environment, good preference", "http://10.0.0.1", "https://eu.service.example",
         "https://api.default.example", "https://eu.service.example"},
        {"refused default gives nothing", "", std::nullopt, "http://api.default.example", ""},
        {"user and password in the address", "", "https://me:secret@eu.service.example", "https://api.default.example",
         "https://api.default.example"},
        {"query or fragment in the address", "https://eu.service.example/?x=1", "https://eu.service.example/#v1",
         "https://api.default.example", "https://api.default.example"},
        {"scheme in capitals", "", "HTTPS://eu.service.example", "https://api.default.example",
         "https://eu.service.example"},
    };
    for (const Case& c : cases) {
        const std::optional<QString> preference =
            c.preference ? std::optional<QString>(QString::fromUtf8(*c.preference)) : std::nullopt;
        const QUrl chosen =
            kv::chooseServiceAddress(QString::fromUtf8(c.environment), preference, QString::fromUtf8(c.buildDefault));
        EXPECT_EQ(chosen.toString(), QString::fromUtf8(c.expected)) << c.name;
    }
}

TEST(ServiceAddress, LoopbackHosts)
{
    const std::pair<const char*, bool> hosts[] = {
        {"localhost", true},  {"::1", true},       {"127.0.0.1", true},    {"127.255.255.255", true},
        {"128.0.0.1", false}, {"127.0.0", false},  {"127.0.0.256", false}, {"127.0.0.1.", false},
        {"0.0.0.0", false},   {"::ffff:1", false}, {"localhost2", false},  {"", false},
    };
    for (const auto& [host, loopback] : hosts)
        EXPECT_EQ(kv::isLoopbackHost(QString::fromUtf8(host)), loopback) << host;
}

TEST(ServiceAddress, EndpointsAppendToThePath)
{
    EXPECT_EQ(
        kv::serviceEndpoint(QUrl(QStringLiteral("https://api.service.example")), QStringLiteral("/v1/ping")).toString(),
        QStringLiteral("https://api.service.example/v1/ping"));
    EXPECT_EQ(
        kv::serviceEndpoint(QUrl(QStringLiteral("http://127.0.0.1:8787/base/")), QStringLiteral("/v1/ping")).toString(),
        QStringLiteral("http://127.0.0.1:8787/base/v1/ping"));
}

TEST(ServiceAddress, EnvironmentOverridesEverything)
{
    const QByteArray saved = qgetenv("KESTRAVON_API_URL");
    qputenv("KESTRAVON_API_URL", "http://127.0.0.1:9999");
    EXPECT_EQ(kv::serviceAddress(QStringLiteral("https://eu.service.example")).toString(),
              QStringLiteral("http://127.0.0.1:9999"));
    qunsetenv("KESTRAVON_API_URL");
    EXPECT_EQ(kv::serviceAddress(QStringLiteral("https://eu.service.example")).toString(),
              QStringLiteral("https://eu.service.example"));
    if (!saved.isNull())
        qputenv("KESTRAVON_API_URL", saved);
}
