// libFuzzer driver for the service's answers as the HTTP layer decodes them and its hooks
// take them (the common request hook, the rate-limit retry, the offline hook that keeps
// answers, files and the signed-in user): a request is sent to a server in this process,
// which answers with the input, and the client's whole chain runs on it. The request may
// succeed or fail with an HTTP error; a crash, a sanitizer report, another exception or a
// request that never ends is a finding.
//
// Input: a status byte (one of kStatuses), a request byte (one of kRequests), header lines
// ("Name: value") up to an empty line, then the body.
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_support.h"
#include "offline/local_store.h"
#include "offline/offline_hub.h"
#include "offline/sync_engine.h"
#include "services/api_client.h"
#include "services/http/http_client.h"
#include "services/http/rate_limit_retry.h"
#include "support/manual_time.h"
#include "support/memory_secret_store.h"
#include "support/offline_contracts.h"

using namespace kv;

namespace {

const int kStatuses[] = {200, 200, 200, 200, 201, 202, 204, 302, 304, 400,
                         401, 403, 404, 409, 410, 413, 422, 429, 500, 503};

struct Request {
    const char* method;
    const char* path;
    ResponseType type;
    bool cacheFile;
};
const Request kRequests[] = {
    {"GET", "/companies/AB12/journals", ResponseType::Json, false},
    {"GET", "/companies/AB12/third-parties?page=2&per_page=50", ResponseType::Json, false},
    {"GET", "/auth/me", ResponseType::Json, false},
    {"POST", "/auth/login", ResponseType::Json, false},
    {"POST", "/companies/AB12/third-parties", ResponseType::Json, false},
    {"PATCH", "/companies/AB12/journals/3", ResponseType::Json, false},
    {"DELETE", "/companies/AB12/documents/9", ResponseType::Json, false},
    {"GET", "/companies", ResponseType::Json, false},
    {"GET", "/companies/AB12/coda-files/1/download", ResponseType::Bytes, true},
    {"GET", "/companies/AB12/vat/declarations/4/xml", ResponseType::Text, false},
};

// Answers every connection with the current answer, then closes it.
class AnswerServer : public QObject {
public:
    AnswerServer()
    {
        if (!m_server.listen(QHostAddress::LocalHost, 0))
            std::abort();
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
            }
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    QByteArray answer;

private:
    void serve(QTcpSocket* socket)
    {
        QByteArray request = socket->property("request").toByteArray() + socket->readAll();
        socket->setProperty("request", request);
        const qsizetype headEnd = request.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        qsizetype bodyLength = 0;
        for (const QByteArray& line : request.left(headEnd).split('\n'))
            if (line.toLower().startsWith("content-length:"))
                bodyLength = line.mid(15).trimmed().toLongLong();
        if (request.size() < headEnd + 4 + bodyLength)
            return;
        socket->setProperty("request", QByteArray());
        socket->write(answer);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
};

QByteArray answerFrom(const QByteArray& input)
{
    const int status = kStatuses[static_cast<unsigned char>(input.at(0)) % std::size(kStatuses)];
    const QByteArray rest = input.mid(2);
    const qsizetype split = rest.indexOf("\n\n");
    const QByteArray head = split < 0 ? QByteArray() : rest.left(split);
    const QByteArray body = split < 0 ? rest : rest.mid(split + 2);
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + " Answer\r\n";
    for (QByteArray line : head.split('\n')) {
        line = line.trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || line.contains('\r') || line.contains('\0'))
            continue;
        // The framing stays the server's: the input says what is in the answer, not where it ends.
        const QByteArray name = line.left(colon).trimmed().toLower();
        if (name == "content-length" || name == "transfer-encoding" || name == "connection"
            || name == "content-encoding")
            continue;
        out += line + "\r\n";
    }
    if (status == 302 && !out.toLower().contains("\r\nlocation:"))
        out += "Location: /v1/companies\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    return out;
}

QCoro::Task<void> exchange(QString folder, quint16 port, Request what)
{
    kvtest::MemorySecretStore keychain;
    keychain.items.insert(LocalStore::kKeyName, QString::fromLatin1(QByteArray(32, '\1').toBase64()));
    LocalStoreOptions options;
    options.folder = folder;
    options.secrets = &keychain;
    std::shared_ptr<LocalStore> store = co_await LocalStore::bootstrap(options);
    kvtest::ManualTime time;
    {
        OfflineHub hub(store, QStringLiteral("fuzz-device"), kvtest::offlineContracts(),
                       OfflineTime{time.clock(), time.sleeper()});
        std::unique_ptr<HttpClient> http(ApiClient::dioFor(QStringLiteral("http://127.0.0.1:%1").arg(port)));
        http->headers().set(QStringLiteral("Authorization"), QStringLiteral("Bearer fuzz"));
        for (const auto& hook : http->interceptors())
            if (auto* retry = dynamic_cast<RateLimitRetryInterceptor*>(hook.get()))
                retry->sleep = [](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; };
        hub.attach(*http);
        hub.engine().setActiveCompany(DossierToken{QStringLiteral("AB12")});

        HttpRequest request;
        request.method = QString::fromLatin1(what.method);
        request.path = QString::fromLatin1(what.path);
        request.responseType = what.type;
        if (what.cacheFile)
            request.extra.cacheFile = QStringLiteral("download|") + request.path;
        if (request.method != QStringLiteral("GET") && request.method != QStringLiteral("DELETE"))
            request.json = Json{{"name", "Garage Lenoir"}, {"email", "a@b.be"}};
        try {
            (void)co_await http->fetch(std::move(request));
        } catch (const HttpError&) {
            // A refusal of the answer is one of the two sound ends.
        }
        co_await hub.engine().stop();
    }
    time.advance(std::chrono::hours(24 * 7));
    co_await store->flush();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    kvfuzz::application();
    static AnswerServer* server = new AnswerServer;
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    server->answer = answerFrom(input);
    const Request what = kRequests[static_cast<unsigned char>(input.at(1)) % std::size(kRequests)];
    kvfuzz::runInFreshStore([&](const QString& folder) { return exchange(folder, server->port(), what); });
    return 0;
}
