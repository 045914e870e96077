// The HTTP layer on its own against the test service: the connect limit, uploads streamed
// from a file with their progress, downloads into a file, and a header sent empty.
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "services/http/http_client.h"
#include "support/hostile_json.h"
#include "support/run_task.h"
#include "support/test_service_fixture.h"

using namespace Qt::StringLiterals;
using kv::HttpClient;
using kv::HttpError;
using kv::HttpRequest;
using kv::Json;

namespace {

// A port whose listen queue is full: the handshake of one more connection is never
// answered, so a client stays in its connect phase.
class FullListenQueue {
public:
    FullListenQueue()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0
            || ::listen(m_listener, 0) != 0)
            return;
        socklen_t len = sizeof addr;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        // Never accepted: these fill the queue.
        for (int i = 0; i < 4; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            ::fcntl(fd, F_SETFL, O_NONBLOCK);
            ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
            m_fillers.push_back(fd);
        }
    }
    ~FullListenQueue()
    {
        for (int fd : m_fillers)
            ::close(fd);
        if (m_listener >= 0)
            ::close(m_listener);
    }
    int port() const { return m_port; }

private:
    int m_listener = -1;
    int m_port = 0;
    std::vector<int> m_fillers;
};

class HttpClientTest : public kvtest::TestServiceTest {
protected:
    HttpClient http{baseUrl()};

    static HttpRequest get(const QString& path)
    {
        HttpRequest r;
        r.path = path;
        return r;
    }
    void answerOk(const std::string& path, Json body)
    {
        kvts::ForcedAnswer a;
        a.status = 200;
        a.body = std::move(body);
        a.contentType = "application/octet-stream";
        service().forceAnswer(path, a, 1);
    }
};

} // namespace

TEST_F(HttpClientTest, ConnectLimitEndsAConnectionNeverAnswered)
{
    FullListenQueue queue;
    ASSERT_NE(queue.port(), 0);
    HttpClient unanswered(u"http://127.0.0.1:"_s + QString::number(queue.port()) + u"/v1"_s);
    unanswered.connectTimeout = std::chrono::milliseconds(300);
    unanswered.receiveTimeout = std::chrono::seconds(30);
    auto out = kvtest::run(unanswered.fetch(get(u"/ping"_s)));
    ASSERT_TRUE(out.done);
    auto e = out.errorAs<HttpError>();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->kind, HttpError::Kind::ConnectionTimeout);
    EXPECT_FALSE(e->response);
}

TEST_F(HttpClientTest, MultipartUploadStreamsTheFileWithProgress)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"scan.pdf"_s);
    QByteArray content(300 * 1024, 'x');
    for (int i = 0; i < content.size(); i += 97)
        content[i] = static_cast<char>('a' + i % 26);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    answerOk("/v1/uploads/test", Json{{"stored", true}});

    HttpRequest r = get(u"/uploads/test"_s);
    r.method = u"POST"_s;
    kv::MultipartForm form;
    form.fields.append({u"kind"_s, u"purchase"_s});
    form.files.append(kv::MultipartFile{u"file"_s, path, u"facture été.pdf"_s, u"application/pdf"_s});
    r.multipart = form;
    std::vector<std::pair<qint64, qint64>> progress;
    // Qt closes an upload with a (0, 0) report: only reports with a total count.
    r.onSendProgress = [&progress](qint64 done, qint64 total) {
        if (total > 0)
            progress.emplace_back(done, total);
    };
    auto out = kvtest::run(http.fetch(r));
    ASSERT_TRUE(out.value);
    EXPECT_EQ(out.value->body.value().value("stored", false), true);

    const auto logged = service().requestsTo("/v1/uploads/test");
    ASSERT_EQ(logged.size(), 1u);
    ASSERT_EQ(logged[0].parts.size(), 2u);
    for (const auto& p : logged[0].parts) {
        if (p.name == "kind") {
            EXPECT_EQ(p.content, "purchase");
        } else {
            EXPECT_EQ(p.name, "file");
            EXPECT_EQ(p.contentType, "application/pdf");
            EXPECT_EQ(p.content, content.toStdString());
        }
    }
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().first, progress.back().second);
    EXPECT_GT(progress.back().second, content.size());
    for (std::size_t i = 1; i < progress.size(); ++i)
        EXPECT_GE(progress[i].first, progress[i - 1].first);
}

TEST_F(HttpClientTest, UploadOfAMissingFileFailsBeforeSending)
{
    HttpRequest r = get(u"/uploads/test"_s);
    r.method = u"POST"_s;
    kv::MultipartForm form;
    form.files.append(kv::MultipartFile{u"file"_s, u"/nonexistent/dir/scan.pdf"_s, u"scan.pdf"_s, {}});
    r.multipart = form;
    auto out = kvtest::run(http.fetch(r));
    EXPECT_TRUE(out.errorAs<HttpError>());
    EXPECT_TRUE(service().requestsTo("/v1/uploads/test").empty());
}

TEST_F(HttpClientTest, DownloadGoesIntoTheFileOnlyWhenItSucceeds)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(u"statement.csv"_s);
    const std::string content(200 * 1024, 'z');
    answerOk("/v1/downloads/test", Json(content));

    HttpRequest r = get(u"/downloads/test"_s);
    r.responseType = kv::ResponseType::Bytes;
    r.saveTo = target;
    std::vector<qint64> received;
    r.onReceiveProgress = [&received](qint64 done, qint64) { received.push_back(done); };
    auto out = kvtest::run(http.fetch(r));
    ASSERT_TRUE(out.value);
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), content);
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.back(), static_cast<qint64>(content.size()));

    // A failed answer leaves no file behind.
    const QString other = dir.filePath(u"missing.csv"_s);
    service().forceStatus("/v1/downloads/test", 404, 1);
    r.saveTo = other;
    auto failed = kvtest::run(http.fetch(r));
    auto e = failed.errorAs<HttpError>();
    ASSERT_TRUE(e);
    ASSERT_TRUE(e->response);
    EXPECT_EQ(e->response->status, 404);
    EXPECT_FALSE(QFile::exists(other));
}

TEST_F(HttpClientTest, AHeaderSetEmptyIsSentEmptyAndARemovedOneNotAtAll)
{
    HttpRequest r = get(u"/ping"_s);
    r.headers.set(u"X-Client-Mutation-Id"_s, QString());
    auto out = kvtest::run(http.fetch(r));
    ASSERT_TRUE(out.value);
    EXPECT_EQ(out.value->request.sentHeaders.value(u"X-Client-Mutation-Id"_s), std::optional<QString>(QString()));
    auto logged = service().requestsTo("/v1/ping");
    ASSERT_EQ(logged.size(), 1u);
    // Sent empty, never with a value; whether the empty line shows in the service's log is
    // the network stack's affair.
    const auto empty = logged[0].header("X-Client-Mutation-Id");
    EXPECT_TRUE(!empty || empty->empty());

    service().clearRequests();
    r.headers.remove(u"X-Client-Mutation-Id"_s);
    http.headers().set(u"X-Client-Mutation-Id"_s, u"default"_s);
    http.headers().remove(u"X-Client-Mutation-Id"_s);
    out = kvtest::run(http.fetch(r));
    ASSERT_TRUE(out.value);
    EXPECT_FALSE(out.value->request.sentHeaders.contains(u"X-Client-Mutation-Id"_s));
    logged = service().requestsTo("/v1/ping");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_FALSE(logged[0].header("X-Client-Mutation-Id").has_value());
}

namespace {

// A handshake is a bad certificate only when the certificate was refused: a network that
// drops mid-handshake is a connection that broke, which the offline layer takes as the
// service being out of reach.
TEST(HttpErrorKind, ABrokenHandshakeIsABadCertificateOnlyWhenTheCertificateWasRefused)
{
    using Kind = HttpError::Kind;
    struct Case {
        QNetworkReply::NetworkError error;
        bool certificateRefused;
        Kind kind;
    };
    const Case cases[] = {
        {QNetworkReply::SslHandshakeFailedError, true, Kind::BadCertificate},
        {QNetworkReply::SslHandshakeFailedError, false, Kind::ConnectionError},
        {QNetworkReply::RemoteHostClosedError, true, Kind::ConnectionError},
        {QNetworkReply::HostNotFoundError, false, Kind::ConnectionError},
        {QNetworkReply::TimeoutError, false, Kind::ConnectionTimeout},
        {QNetworkReply::OperationCanceledError, false, Kind::Cancelled},
        {QNetworkReply::ContentAccessDenied, false, Kind::Unknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HttpError::kindOf(c.error, c.certificateRefused), c.kind)
            << "error " << int(c.error) << " refused " << c.certificateRefused;
}

} // namespace

namespace {

// What a part's Content-Disposition carries: raw where it may, percent-encoded where it may
// not, with the exact name in the filename* form whenever the quoted form had to encode.
TEST(MultipartDisposition, EncodesWhatCannotStandRawAndKeepsTheName)
{
    const struct {
        const char* what;
        QString name;
        QByteArray header;
    } cases[] = {
        {"plain", u"scan 1.pdf"_s, "form-data; name=\"files[]\"; filename=\"scan 1.pdf\""},
        {"quote and line break", u"a\"b\nc.pdf"_s,
         "form-data; name=\"files[]\"; filename=\"a%22b%0Ac.pdf\"; filename*=UTF-8''a%22b%0Ac.pdf"},
        {"backslash and percent", u"x\\50%.pdf"_s,
         "form-data; name=\"files[]\"; filename=\"x%5C50%25.pdf\"; filename*=UTF-8''x%5C50%25.pdf"},
        {"beyond ASCII", u"été.pdf"_s,
         "form-data; name=\"files[]\"; filename=\"%C3%A9t%C3%A9.pdf\"; filename*=UTF-8''%C3%A9t%C3%A9.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray header = kv::multipartDisposition(u"files[]"_s, c.name);
        EXPECT_EQ(header, c.header);
        EXPECT_FALSE(header.contains('\n'));
        EXPECT_FALSE(header.contains('\r'));
        // Decoding the filename* form gives the name back.
        const qsizetype star = header.indexOf("filename*=UTF-8''");
        if (star >= 0) {
            EXPECT_EQ(QString::fromUtf8(QByteArray::fromPercentEncoding(header.mid(star + 17))), c.name);
        }
    }
    EXPECT_EQ(kv::multipartDisposition(u"batch_id"_s, std::nullopt), QByteArray("form-data; name=\"batch_id\""));
}

} // namespace

TEST_F(HttpClientTest, AJsonAnswerTooDeepOrTooLargeIsRefusedUnreadWithItsStatus)
{
    // Packed, Qt unpacks the answer itself (and refuses one that unpacks too far); plain, the
    // bytes arrive as they are.
    for (const char* encoding : {"", "identity"}) {
        for (const kvtest::HostileAnswer& hostile : kvtest::kHostileAnswers) {
            for (const int status : {200, 500}) {
                service().forceAnswer("/v1/things", kvtest::jsonAnswer(hostile.text(), status), 1);
                HttpRequest r = get(u"/things"_s);
                if (*encoding)
                    r.headers.set(u"Accept-Encoding"_s, QString::fromLatin1(encoding));
                auto out = kvtest::run(http.fetch(r));
                const std::string name = hostile.name + (" " + std::to_string(status)) + " " + encoding;
                auto e = out.errorAs<HttpError>();
                ASSERT_TRUE(e) << name;
                EXPECT_EQ(e->kind, HttpError::Kind::BadResponse) << name;
                EXPECT_EQ(e->refused, hostile.fault) << name;
                EXPECT_TRUE(e->description.isEmpty()) << name;
                ASSERT_TRUE(e->response) << name;
                EXPECT_EQ(e->response->status, status) << name;
                EXPECT_EQ(e->response->body.kind, kv::HttpBody::Kind::None) << name;
            }
        }
    }
}

TEST_F(HttpClientTest, ADownloadIntoAFileIsNotHeldToTheBoundOfAJsonAnswer)
{
    QTemporaryDir dir;
    const std::string text = kvtest::hugeJsonText();
    service().forceAnswer("/v1/downloads/export.json", kvtest::jsonAnswer(text), 1);
    HttpRequest r = get(u"/downloads/export.json"_s);
    r.saveTo = dir.filePath(u"export.json"_s);
    // Plain: Qt's own bound on what a packed answer unpacks to is not this one.
    r.headers.set(u"Accept-Encoding"_s, u"identity"_s);
    auto out = kvtest::run(http.fetch(r));
    ASSERT_TRUE(out.value);
    EXPECT_EQ(QFileInfo(r.saveTo).size(), static_cast<qint64>(text.size()));
}

TEST_F(HttpClientTest, AnAnswerPastItsBoundIsRefusedInMemoryOrInAFile)
{
    QTemporaryDir dir;
    constexpr qint64 kBound = 1 << 20;
    struct Case {
        const char* name;
        std::uint64_t bytes;
        bool announced;
        bool toFile;
        bool refused;
    };
    for (const Case& c :
         {Case{"announced, held", 8u << 20, true, false, true},
          Case{"announced, to a file", 8u << 20, true, true, true},
          Case{"unannounced, held", 3u << 20, false, false, true},
          Case{"unannounced, to a file", 3u << 20, false, true, true}, Case{"within, held", kBound, true, false, false},
          Case{"within unannounced, to a file", kBound, false, true, false}}) {
        SCOPED_TRACE(c.name);
        service().forceAnswer("/v1/downloads/big", {.status = 200, .fillerBytes = c.bytes, .announced = c.announced},
                              1);
        HttpRequest r = get(u"/downloads/big"_s);
        r.responseType = kv::ResponseType::Bytes;
        r.maxBytes = kBound;
        if (c.toFile)
            r.saveTo = dir.filePath(u"big.bin"_s);
        auto out = kvtest::run(http.fetch(r));
        if (!c.refused) {
            ASSERT_TRUE(out.value);
            EXPECT_EQ(c.toFile ? QFileInfo(r.saveTo).size() : out.value->body.bytes.size(), qint64(c.bytes));
            QFile::remove(r.saveTo);
            continue;
        }
        auto e = out.errorAs<HttpError>();
        ASSERT_TRUE(e);
        EXPECT_TRUE(e->tooLarge);
        EXPECT_TRUE(e->description.isEmpty()); // the client says what it is, in the user's language
        EXPECT_FALSE(QFile::exists(dir.filePath(u"big.bin"_s)));
    }

    // Without a bound of its own (an official file), an answer read as bytes takes at most the
    // ceiling: 1.5 GB announced is refused before any of it is read.
    service().forceAnswer("/v1/downloads/big", {.status = 200, .fillerBytes = 1500000000, .announced = true}, 1);
    HttpRequest unbounded = get(u"/downloads/big"_s);
    unbounded.responseType = kv::ResponseType::Bytes;
    auto out = kvtest::run(http.fetch(unbounded));
    auto e = out.errorAs<HttpError>();
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->tooLarge);
}

// A write sent once reaches the service once: when the connection closes after the service
// handled it, the request fails as a broken connection rather than being sent again by the
// network layer (which makes the event a second time); with its answer, its body arrives whole.
TEST_F(HttpClientTest, AWriteSentOnceArrivesOnceEvenWhenItsAnswerIsLost)
{
    const std::string path = "/v1/firms/" + seed().firmToken + "/calendar";
    http.headers().set(u"Authorization"_s, u"Bearer "_s + adminToken());
    struct C {
        const char* what;
        bool answerLost;
    } cases[] = {{"answered", false}, {"answer lost", true}};
    for (const C& c : cases) {
        SCOPED_TRACE(c.what);
        service().clearRequests();
        if (c.answerLost)
            service().dropAnswers(path, 1);
        HttpRequest r;
        r.method = u"POST"_s;
        r.path = QString::fromStdString(path).mid(3);
        r.json = Json{{"title", std::string("Revue ") + c.what}, {"starts_at", "2025-03-12T13:00:00.000Z"}};
        r.extra.sendOnce = true;
        auto out = kvtest::run(http.fetch(r));
        ASSERT_TRUE(out.done);
        EXPECT_EQ(service().requestsTo(path).size(), 1u);
        if (c.answerLost) {
            auto e = out.errorAs<HttpError>();
            ASSERT_TRUE(e);
            EXPECT_EQ(e->kind, HttpError::Kind::ConnectionError);
        } else {
            ASSERT_TRUE(out.value);
            EXPECT_EQ(out.value->status, 201);
            EXPECT_EQ(out.value->body.value().at("event").at("title"), "Revue answered");
        }
        service().clearFaults();
    }
}
