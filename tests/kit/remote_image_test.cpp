/*
 * Runs the picture loader against a small local HTTP server whose status, body and extra headers a
 * test sets before starting a load, and whose recorded request heads it reads afterwards. The
 * number of heads tells a kept picture from a fetched one, because the loaded result looks the
 * same either way. A load is a task driven by kvtest::run, and its outcome has two layers: the
 * outer value says that the load finished, the inner one whether it gave a picture.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>

#include "kit/controls/remote_image.h"
#include "support/run_task.h"
#include "tiny_http_server.h"

using kv::RemoteImageLoader;

namespace {

QByteArray png(int side) { return rulestest::png(side); }

TEST(RemoteImage, AllowedAddresses)
{
    // The near misses carry the rule: 127.0.0.1.example.com begins like a loopback address but is
    // an ordinary host name, so plain http needs the whole host to match. A loopback host does not
    // admit another scheme such as ftp, and a user name in the address refuses even https.
    struct C {
        const char* url;
        bool ok;
    } cases[] = {
        {"https://cdn.example.com/a.png", true},
        {"HTTPS://cdn.example.com/a.png", true},
        {"http://127.0.0.1:8080/a.png", true},
        {"http://localhost/a.png", true},
        {"http://[::1]/a.png", true},
        {"http://cdn.example.com/a.png", false},
        {"http://127.0.0.1.example.com/a.png", false},
        {"ftp://127.0.0.1/a.png", false},
        {"file:///etc/passwd", false},
        {"https://user:pw@cdn.example.com/a.png", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RemoteImageLoader::isAllowed(QUrl(QString::fromLatin1(c.url))), c.ok) << c.url;
}

TEST(RemoteImage, LoadsAPictureWithoutCredentials)
{
    rulestest::TinyServer server;
    server.body = png(8);
    RemoteImageLoader loader;
    const auto out = kvtest::run(loader.load(server.url()));
    ASSERT_TRUE(out.done);
    ASSERT_TRUE(out.value && *out.value);
    EXPECT_EQ((*out.value)->size(), QSize(8, 8));
    ASSERT_EQ(server.heads.size(), 1);
    // Header names may come in any letter case, so the head is lowered before the search.
    EXPECT_FALSE(server.heads.front().toLower().contains("authorization"));
    EXPECT_FALSE(server.heads.front().toLower().contains("cookie"));
}

TEST(RemoteImage, EveryFailureIsNone)
{
    rulestest::TinyServer server;
    RemoteImageLoader loader;
    // Each case has one reason to fail: the two error statuses come with a real picture, and the
    // picture over the cap comes with 200 and a cap of 100 bytes.
    struct C {
        const char* what;
        QByteArray status;
        QByteArray body;
        qint64 cap;
    } cases[] = {
        {"over the cap", "200 OK", png(64), 100},
        {"not a picture", "200 OK", "<html>nope</html>", RemoteImageLoader::kDefaultMaxBytes},
        {"http failure", "404 Not Found", png(8), RemoteImageLoader::kDefaultMaxBytes},
        {"server error", "500 Internal Server Error", png(8), RemoteImageLoader::kDefaultMaxBytes},
    };
    int n = 0;
    for (const auto& c : cases) {
        server.status = c.status;
        server.body = c.body;
        // The counter gives each case its own path, /0.png to /3.png, so none can be answered by
        // what an earlier address left behind.
        const auto out = kvtest::run(loader.load(server.url(QStringLiteral("/%1.png").arg(n++)), c.cap));
        ASSERT_TRUE(out.done) << c.what;
        // A failed load still finishes with a value, and that value is none; this check also
        // guards the dereference that follows.
        ASSERT_TRUE(out.value) << c.what;
        EXPECT_FALSE(*out.value) << c.what;
    }
    // Refused before any request.
    const auto plain = kvtest::run(loader.load(QUrl(QStringLiteral("http://example.invalid/a.png"))));
    ASSERT_TRUE(plain.value);
    EXPECT_FALSE(*plain.value);
}

TEST(RemoteImage, RedirectsMustStayAllowed)
{
    rulestest::TinyServer server;
    server.status = "302 Found";
    // The first address is acceptable by itself. Only the plain http target on another host breaks
    // the rule, so the check has to cover the redirect's target too.
    server.extraHeaders = "Location: http://example.com/a.png\r\n";
    RemoteImageLoader loader;
    const auto out = kvtest::run(loader.load(server.url()));
    ASSERT_TRUE(out.value);
    EXPECT_FALSE(*out.value);
    EXPECT_EQ(server.heads.size(), 1);
}

// Pictures are kept in memory until the cache is emptied (a change of user), and one still
// loading then is not kept either: the next user's view fetches it again.
TEST(RemoteImage, EmptyingTheCacheForgetsEveryPictureEvenOneStillLoading)
{
    rulestest::TinyServer server;
    server.body = png(8);
    RemoteImageLoader loader;
    const auto first = kvtest::run(loader.load(server.url()));
    ASSERT_TRUE(first.value && *first.value);
    kvtest::run(loader.load(server.url()));
    EXPECT_EQ(server.heads.size(), 1) << "kept";

    loader.clearCache();
    kvtest::run(loader.load(server.url()));
    EXPECT_EQ(server.heads.size(), 2);

    // A QCoro task starts running when it is called, so this load is already under way when the
    // cache is emptied, and its reply can only land afterwards. The caller still gets the picture.
    QCoro::Task<std::optional<QImage>> loading = loader.load(server.url(QStringLiteral("/other.png")));
    loader.clearCache();
    const auto landed = kvtest::run(std::move(loading));
    ASSERT_TRUE(landed.value && *landed.value);
    // Four requests in all: the first load, the one after the first emptying, and two for
    // /other.png.
    kvtest::run(loader.load(server.url(QStringLiteral("/other.png"))));
    EXPECT_EQ(server.heads.size(), 4) << "loaded before the cache was emptied, so fetched again";
}

// The kept pictures stay within their ceiling in decoded bytes however many large ones come:
// fed twice the ceiling, the oldest have gone (fetched again) and the latest is still kept.
TEST(RemoteImage, KeptPicturesStayWithinTheirCeiling)
{
    rulestest::TinyServer server;
    server.body = png(1024); // 4 MiB decoded
    // 1024 x 1024 pixels at 4 bytes make 4 MiB, so a ceiling of 64 MiB, for example, would give 32
    // pictures, twice what fits.
    const int pictures = int(2 * RemoteImageLoader::kCacheBytes / (1024 * 1024 * 4));
    RemoteImageLoader loader;
    for (int i = 0; i < pictures; ++i) {
        const auto out = kvtest::run(loader.load(server.url(QStringLiteral("/p%1.png").arg(i))));
        ASSERT_TRUE(out.value && *out.value);
    }
    // The latest is asked for before the oldest, because fetching p0 again brings in one more
    // picture and could itself push others out.
    kvtest::run(loader.load(server.url(QStringLiteral("/p%1.png").arg(pictures - 1))));
    EXPECT_EQ(server.heads.size(), pictures) << "the latest picture is still kept";
    kvtest::run(loader.load(server.url(QStringLiteral("/p0.png"))));
    EXPECT_EQ(server.heads.size(), pictures + 1) << "the oldest picture went past the ceiling";
}

} // namespace
