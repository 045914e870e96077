// The index against the test service, through a small client of the two calls: pages with
// the session's token, documents without it and read no further than the bound.
#include "index_fixture.h"

#include "support/test_service_fixture.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QUrlQuery>

namespace {

using kv::Json;
using kv::panel_index::IndexHit;
using kvtest::IndexTest;

// Both calls return at once and report later through done, which runs once when the reply
// finishes. An empty optional stands for every kind of failure, so the index cannot tell a refused
// connection from a 404.
class HttpFetcher : public kv::panel_index::IndexFetcher {
public:
    HttpFetcher(QString base, QString token) : m_base(std::move(base)), m_token(std::move(token)) {}

    void fetchPage(const kv::DossierToken& token, const QString& kind, qint64 after,
                   std::function<void(std::optional<Json>)> done) override
    {
        const QString& dossier = token.text();
        QUrl url(m_base + u"/companies/"_qs + dossier + u"/panel/index"_qs);
        QUrlQuery query;
        query.addQueryItem(u"kind"_qs, kind);
        query.addQueryItem(u"after"_qs, QString::number(after));
        url.setQuery(query);
        QNetworkRequest request(url);
        request.setRawHeader("Authorization", "Bearer " + m_token.toUtf8());
        QNetworkReply* reply = m_network.get(request);
        // The reply is also the context of the connection, so the lambda goes away with it. Its
        // deletion waits for the event loop, which is why the body can still be read after
        // deleteLater.
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, done] {
            reply->deleteLater();
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (reply->error() != QNetworkReply::NoError || status != 200) {
                done(std::nullopt);
                return;
            }
            // A body that is not valid JSON counts as a failed page, even with status 200.
            kv::JsonFault fault{};
            Json page = kv::parseJson(reply->readAll(), &fault);
            done(page.is_discarded() ? std::nullopt : std::optional<Json>(std::move(page)));
        });
    }
    void download(const QUrl& url, qint64 maxBytes, std::function<void(std::optional<QByteArray>)> done) override
    {
        QNetworkReply* reply = m_network.get(QNetworkRequest(url));
        auto body = std::make_shared<QByteArray>();
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, body, maxBytes] {
            // Reading one byte past the bound is what tells a document of exactly maxBytes from a
            // longer one. With a bound of 10 and 15 bytes sent, at most 11 are taken, 11 is over
            // 10, and the transfer is aborted.
            body->append(reply->read(maxBytes + 1 - body->size()));
            if (body->size() > maxBytes)
                reply->abort();
        });
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, body, maxBytes, done] {
            reply->deleteLater();
            // An abort closes the reply, so the bytes left over are read only while it is open.
            // The body never grows past maxBytes + 1, here or above.
            if (reply->isOpen())
                body->append(reply->read(std::max<qint64>(0, maxBytes + 1 - body->size())));
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            // The size is tested before the error because the abort itself leaves an error on the
            // reply. In the other order an oversized document would be reported as a failed
            // download.
            if (body->size() > maxBytes)
                done(*body); // too large: the index gives it up
            else if (reply->error() == QNetworkReply::NoError && status == 200)
                done(*body);
            else
                done(std::nullopt);
        });
    }

private:
    QNetworkAccessManager m_network;
    QString m_base, m_token;
};

// The PDF's text as the command-line extractor reads it, from memory.
std::optional<QString> pdfText(const QByteArray& bytes)
{
    // The signature is tested first, so other documents, such as a text file, start no process.
    if (!bytes.startsWith("%PDF"))
        return std::nullopt;
    QProcess tool;
    // The two dashes make the tool read standard input and write standard output, so the document
    // never reaches the disk in plain form here.
    tool.start(u"pdftotext"_qs, {u"-q"_qs, u"-"_qs, u"-"_qs});
    if (!tool.waitForStarted())
        return std::nullopt;
    tool.write(bytes);
    // The tool reads its input to the end, so without closing the channel it would go on waiting
    // for more.
    tool.closeWriteChannel();
    if (!tool.waitForFinished() || tool.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// Puts the real HTTP client in place of the fixture's scripted fetcher, while the folder, the
// secrets and the list of published statistics remain the fixture's.
class IndexServiceTest : public IndexTest {
protected:
    void SetUp() override
    {
        http = std::make_unique<HttpFetcher>(runner.baseUrl(), runner.tokenFor(runner.seed().admin.email));
        extractText = pdfText;
        IndexTest::SetUp();
        rebind();
        dossier = QString::fromStdString(runner.seed().dossiers.at(0).publicToken);
    }
    void rebind()
    {
        // The old index must be gone before the new one opens the same folder, since a folder held
        // by one index is busy for a second.
        index.reset();
        kv::panel_index::OfflineIndexOptions options;
        options.folder = folder();
        options.secrets = &secrets;
        options.fetcher = http.get();
        options.extractText = extractText;
        options.freeBytes = [this](const QString&) { return freeBytes; };
        options.offlineOn = [] { return true; };
        index = std::make_unique<kv::panel_index::OfflineIndex>(options);
        // The statistics go into the fixture's list, where the tests read the result of a run as
        // its last entry.
        QObject::connect(index.get(), &kv::panel_index::OfflineIndex::statsChanged,
                         [this](const kv::panel_index::IndexStats& stats) { published << stats; });
    }

    kvtest::TestServiceRunner runner;
    std::unique_ptr<HttpFetcher> http;
    QString dossier;
};

TEST_F(IndexServiceTest, aRunFillsTheIndexAndKeepsTheDocumentsThatFit)
{
    syncNow(runner.seed().admin.id, {dossier});
    const auto stats = published.last();
    // The sum is 778 rows, the count the next test starts from.
    EXPECT_EQ(stats.items, 650 + 120 + 8);
    EXPECT_FALSE(stats.lastError);
    EXPECT_EQ(stats.files, 5) << "the PDFs, the text file, the picture and the one of exactly the limit";
    EXPECT_EQ(stats.pendingFiles, 0);

    QList<qint64> afters;
    for (const auto& request : runner.service().requestsTo("/v1/companies/" + dossier.toStdString() + "/panel/index"))
        if (request.queryValue("kind") == "documents")
            afters << std::stoll(request.queryValue("after").value_or("-1"));
    // The 650 documents come in pages of 300, 300 and 50, and the third page ends the listing. A
    // request without the parameter would show up here as -1.
    EXPECT_EQ(afters, (QList<qint64>{0, 300, 600}));
    for (const char* name : {"facture.pdf", "large.bin", "missing.pdf"}) {
        const auto requests = runner.service().requestsTo(std::string("/v1/panel-files/") + name);
        // One request each also shows that the oversized and the missing document are not tried
        // again within the run.
        ASSERT_EQ(requests.size(), 1u) << name;
        EXPECT_FALSE(requests.front().header("Authorization")) << "no token for a service-given address";
    }

    // The PDF's words, found offline, and the document read back.
    const QList<IndexHit> hits = searchNow(u"zythologie"_qs, dossier);
    ASSERT_EQ(hits.size(), 2) << "facture.pdf and slow.pdf hold the words";
    ASSERT_TRUE(hits.first().localFile);
    const auto bytes = readNow(*hits.first().localFile);
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(bytes->startsWith("%PDF"));
    EXPECT_TRUE(pdfText(*bytes).value_or(QString()).contains(u"zythologie houblon"_qs));
    EXPECT_FALSE(searchNow(u"brasserie dupont"_qs, dossier).isEmpty());
}

TEST_F(IndexServiceTest, aDroppedPageKeepsEveryRowOfItsDossierAndIsNamedInTheStatistics)
{
    syncNow(runner.seed().admin.id, {dossier}, 0);
    ASSERT_EQ(published.last().items, 778);
    const QString admin = runner.tokenFor(runner.seed().admin.email);
    // The bank's first page fails once.
    QNetworkAccessManager network;
    QNetworkRequest drop(QUrl(runner.baseUrl() + u"/companies/"_qs + dossier + u"/panel/index/__drop"_qs));
    drop.setRawHeader("Authorization", "Bearer " + admin.toUtf8());
    drop.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_qs);
    QNetworkReply* reply = network.post(drop, R"({"kind": "bank", "after": 0, "times": 1})");
    ASSERT_TRUE(kvtest::runUntil([&] { return reply->isFinished(); }));
    // Without this check a refused drop request would go unnoticed, and the next run would succeed
    // instead of failing on the bank page.
    ASSERT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    reply->deleteLater();
    syncNow(runner.seed().admin.id, {dossier}, 0);
    // The failed page sets the error but removes no row, so the count stays at 778. The drop was
    // ordered for one time, so the run after this one gets the page and clears the error.
    EXPECT_EQ(published.last().lastError, u"réseau"_qs);
    EXPECT_EQ(published.last().items, 778);
    syncNow(runner.seed().admin.id, {dossier}, 0);
    EXPECT_FALSE(published.last().lastError);
}

} // namespace
