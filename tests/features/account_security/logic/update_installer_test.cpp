// Installing an update from the test service's feed into a per-user install in a temporary
// data folder: every spoilt package leaves `current` where it was and no temporary folder;
// a good one becomes `current` beside the running copy, and older copies go.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include "account_security/update_feed.h"
#include "features/account_security/logic/update/update_feed.h"
#include "features/account_security/logic/update/update_installer.h"
#include "features/account_security/logic/update/update_signature.h"
#include "features/account_security/logic/update/update_trust.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "util/json_text.h"

using namespace Qt::StringLiterals;
namespace installer = kv::update_installer;

namespace {

// A per-user install running 2.1.4 build 107, with an old 105 beside it.
class UpdateInstallerTest : public kvtest::TestServiceTest {
protected:
    // Builds the folders by hand, lets installOf recognise them as the app would, then trusts the
    // key of the running test service.
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        root = home.path() + u"/kestravon"_s;
        for (const auto& [version, build] : {std::pair{u"2.1.4"_s, 107}, std::pair{u"2.0.9"_s, 105}})
            makeCopy(root + u"/versions/"_s + QString::number(build), version, build);
        // The link's target is relative and so is resolved from the folder that holds the link,
        // root. `current` therefore points at root/versions/107.
        ASSERT_TRUE(QFile::link(u"versions/107"_s, root + u"/current"_s));
        const auto found = installer::installOf(root + u"/versions/107/bin/kestravon"_s, home.path());
        // Stops here if the layout is not recognised; without an install the tests have nothing to
        // update.
        ASSERT_TRUE(found);
        install = *found;
        trust.hosts = {u"127.0.0.1"_s};
        trust.loopbackHttp = true;
        trust.tag = QByteArray::fromStdString(service().updates().tag());
        trust.keys = {QByteArray::fromStdString(service().updates().publicKey())};
    }

    // Writes the least that counts as a copy: a program and a manifest. It returns void because
    // the ASSERT macros need that, and a failure in them leaves this function, not SetUp. Both
    // files are closed when they go out of scope.
    static void makeCopy(const QString& folder, const QString& version, int build)
    {
        QDir().mkpath(folder + u"/bin"_s);
        QFile program(folder + u"/bin/kestravon"_s);
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.write("#!/bin/sh\n");
        QFile manifest(folder + u"/manifest.json"_s);
        ASSERT_TRUE(manifest.open(QIODevice::WriteOnly));
        kv::Json m = kv::Json::object();
        m["platform"] = kv::update_signature::platform().toStdString();
        m["version"] = version.toStdString();
        m["build"] = build;
        manifest.write(QByteArray::fromStdString(kv::dumpJson(m)));
    }

    // Reads the feed straight from the service object, without a download. It compares with
    // install.manifest, so a test that changes the manifest changes what is offered.
    std::optional<kv::UpdateOffer> offer()
    {
        const kv::Json feed =
            kv::parseJson(QByteArray::fromStdString(service().updates().feed(service().rootUrl()).dump()));
        return kv::update_feed::offerOf(feed, install.manifest.version, install.manifest.build, u"en"_s,
                                        kv::update_signature::platform(), trust);
    }

    kv::UpdateFailure installNow(const kv::UpdateOffer& offer)
    {
        // The time limit runs on the fake clock, so a slow machine cannot turn another failure
        // into a stall.
        installer::Download options{.ticker = clock.factory(), .progress = {}};
        return *kvtest::run(installer::install(network, offer, install, kv::update_signature::platform(), options))
                    .value;
    }

    // Qt gives the link's target as an absolute path, hence the tests compare its end. A new
    // QFileInfo each time avoids a remembered answer from before the install.
    QString current() const { return QFileInfo(root + u"/current"_s).symLinkTarget(); }
    QStringList leftInRoot() const
    {
        // Hidden and system entries are included so that a temporary folder with a leading dot or
        // a broken link would show. QDir sorts by name, which lets the tests compare with a fixed
        // list.
        return QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    QTemporaryDir home;
    QString root;
    kv::UpdateInstall install;
    kv::UpdateTrust trust;
    QNetworkAccessManager network;
    kvtest::FakeClock clock;
};

} // namespace

TEST_F(UpdateInstallerTest, OnlyARunningPerUserInstallIsReplaced)
{
    EXPECT_EQ(install.manifest.build, 107);
    // The path has the right shape but lies outside the data folder given, and 105 is not the copy
    // `current` points at.
    EXPECT_FALSE(installer::installOf(root + u"/versions/105/bin/kestravon"_s, home.path() + u"/elsewhere"_s));
    EXPECT_FALSE(installer::installOf(u"/usr/bin/kestravon"_s, home.path()));
    // Removes the link, not the copy behind it. The running program is still in its place, yet
    // without `current` there is no install to replace.
    QFile::remove(root + u"/current"_s);
    EXPECT_FALSE(installer::installOf(root + u"/versions/107/bin/kestravon"_s, home.path()));
}

TEST_F(UpdateInstallerTest, AGoodPackageBecomesCurrent)
{
    // Kept for the second install below: once the build is 108, offer() would refuse the same
    // release.
    const auto good = offer();
    ASSERT_TRUE(good);
    EXPECT_EQ(installNow(*good), kv::UpdateFailure::none);
    EXPECT_TRUE(current().endsWith(u"versions/108"_s));
    EXPECT_EQ(installer::readManifest(root + u"/versions/108"_s)->version, u"2.1.5"_s);
    // Unpacking has to give the program its execute permission, or `current` would point at a copy
    // that cannot start.
    EXPECT_TRUE(QFileInfo(root + u"/versions/108/bin/kestravon"_s).isExecutable());
    // The running copy stays for the restart; the older one and the temporary folders go.
    EXPECT_EQ(QDir(root + u"/versions"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              (QStringList{u"107"_s, u"108"_s}));
    EXPECT_EQ(leftInRoot(), (QStringList{u"current"_s, u"versions"_s}));
    // Once more: nothing newer than what now stands under that build is placed again.
    install.manifest.build = 108;
    // install() compares the builds itself and does not rely on the offer having been checked: 108
    // over 108 is refused as a rollback.
    EXPECT_EQ(installNow(*good), kv::UpdateFailure::rollback);
}

TEST_F(UpdateInstallerTest, EverySpoiltPackageLeavesCurrentAndNoTemporaryFolder)
{
    using V = kvts::UpdateFeed::Variant;
    struct Case {
        const char* name;
        V variant;
        kv::UpdateFailure failure;
    };
    // The rows follow the order of the work: fetching, length, digest, unpacking, manifest. The
    // failure names the step that stopped, so a package caught later than it should be fails the
    // test even though nothing was installed.
    const Case cases[] = {
        {"redirect", V::redirect, kv::UpdateFailure::download},
        {"one byte past the signed size", V::wrongSize, kv::UpdateFailure::tooLong},
        {"another digest", V::wrongDigest, kv::UpdateFailure::digest},
        {"an entry ../x", V::dotDotEntry, kv::UpdateFailure::archive},
        {"an absolute entry", V::absoluteEntry, kv::UpdateFailure::archive},
        {"a link", V::linkEntry, kv::UpdateFailure::archive},
        {"another manifest", V::otherManifest, kv::UpdateFailure::manifest},
        {"one folder deeper", V::nested, kv::UpdateFailure::manifest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before offer(), which reads the feed as it stands at that moment.
        service().updates().setVariant(c.variant);
        const auto spoilt = offer();
        // These offers still pass the feed's own checks, so the refusal has to come from
        // install().
        ASSERT_TRUE(spoilt);
        EXPECT_EQ(installNow(*spoilt), c.failure);
        // Also what makes the loop sound: after a refusal the install is as it was, and the next
        // row starts from the same state.
        EXPECT_TRUE(current().endsWith(u"versions/107"_s));
        EXPECT_FALSE(QFileInfo::exists(root + u"/versions/108"_s));
        EXPECT_EQ(leftInRoot(), (QStringList{u"current"_s, u"versions"_s}));
        // This path and the next lie outside the install, where an entry with ../ or an absolute
        // path could have landed; the listing of root would not show them.
        EXPECT_FALSE(QFileInfo::exists(home.path() + u"/x"_s));
        EXPECT_FALSE(QFileInfo::exists(u"/tmp/kestravon-update-x"_s));
    }
}

TEST_F(UpdateInstallerTest, AStalledDownloadFailsAfterAMinuteWithoutBytes)
{
    service().updates().setVariant(kvts::UpdateFeed::Variant::stall);
    const auto slow = offer();
    ASSERT_TRUE(slow);
    // Turns true with the first bytes, which tells the test that the download is under way before
    // it moves the clock.
    bool half = false;
    std::optional<kv::UpdateFailure> outcome;
    installer::Download options{.ticker = clock.factory(),
                                .progress = [&](qint64 received, qint64) { half = received > 0; }};
    // The captures of a coroutine lambda live in the lambda object, not in the coroutine. Calling
    // it as a temporary would leave them dangling at the first suspension, so it has a name that
    // outlives the task.
    auto driver = [&]() -> QCoro::Task<void> {
        const QString platform = kv::update_signature::platform();
        auto installing = installer::install(network, *slow, install, platform, options);
        outcome = co_await std::move(installing);
    };
    // The task starts at once and runs to its first wait; from then on the event loop inside
    // runUntil carries it forward.
    auto running = driver();
    ASSERT_TRUE(kvtest::runUntil([&] { return half; }));
    // The limit counts from the last bytes received: 59 s of silence is still allowed, and the one
    // second more makes the full minute.
    clock.advance(std::chrono::seconds(59));
    EXPECT_FALSE(outcome);
    clock.advance(std::chrono::seconds(1));
    // The clock only makes the limit expire; the outcome reaches the driver through the event
    // loop, so it is waited for.
    ASSERT_TRUE(kvtest::runUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(*outcome, kv::UpdateFailure::stalled);
    EXPECT_TRUE(current().endsWith(u"versions/107"_s));
    // The part already received is removed as well, not kept for a later attempt.
    EXPECT_EQ(leftInRoot(), (QStringList{u"current"_s, u"versions"_s}));
}
