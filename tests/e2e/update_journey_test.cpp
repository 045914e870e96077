// A user who runs a copy of the program from their own per-user install (version 2.1.4, build
// 107) signs in: the dossier list asks the maker's feed, which offers 2.1.5 (build 108) signed
// with the test key; the user installs it, and the program downloads, verifies, unpacks and
// places it, then ends and starts the new copy. A package that is not the one signed fails its
// install and leaves the copy as it was; a tampered feed, another host, an older release and a
// release signed by another key offer nothing. The program is the shipped host over the same App, built to
// trust the test service and this build folder's test key (update_test_trust.cpp).
#include "program_test.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

namespace kv::e2e {
namespace {

class UpdateJourney : public ProgramTest {
protected:
    // `$XDG_DATA_HOME/kestravon`: the per-user install root.
    QString installRoot() const
    {
        return desktop.environment().value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/kestravon");
    }

    // The copy the user runs: versions/107 with its manifest, and `current` naming it.
    QString placeInstalledCopy()
    {
        const QString copy = installRoot() + QStringLiteral("/versions/107");
        EXPECT_TRUE(QDir().mkpath(copy + QStringLiteral("/bin")));
        const QString program = copy + QStringLiteral("/bin/kestravon");
        EXPECT_TRUE(QFile::copy(QStringLiteral(KV_UPDATE_TEST_BINARY), program));
        QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile manifest(copy + QStringLiteral("/manifest.json"));
        EXPECT_TRUE(manifest.open(QIODevice::WriteOnly));
        const nlohmann::json body = {{"platform", "linux-" + QSysInfo::buildCpuArchitecture().toStdString()},
                                     {"version", "2.1.4"},
                                     {"build", 107}};
        manifest.write(QByteArray::fromStdString(body.dump(2)));
        manifest.close();
        EXPECT_TRUE(QFile::link(QStringLiteral("versions/107"), installRoot() + QStringLiteral("/current")));
        return program;
    }

    // What the install root holds besides `current`: the version folders, nothing else.
    QStringList versionFolders() const
    {
        return QDir(installRoot() + QStringLiteral("/versions")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }
    QStringList rootEntries() const
    {
        return QDir(installRoot()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }
    // The copy `current` names, relative to the install root ("versions/107").
    QString currentCopy() const
    {
        return QDir(installRoot()).relativeFilePath(QFileInfo(installRoot() + QStringLiteral("/current")).symLinkTarget());
    }

    // Signs in from the installed copy (on a later start the session comes back by itself) up
    // to the dossier list's update check; answers the check's line ("offered 2.1.5" or "none").
    QString signInAndCheck(Program& program, bool first = true)
    {
        if (first) {
            signInToTheDossierList(program);
            if (HasFatalFailure())
                return {};
        } else if (waitForDossierList(program) <= 0) {
            return {};
        }
        if (!program.waitForLog(QStringLiteral("kv\\.ui: update check "), 0))
            return {};
        return lastLogCapture(program, QStringLiteral("kv\\.ui: update check (.+)$"), 0);
    }
};

TEST_F(UpdateJourney, AnInstalledCopyOffersTheSignedReleaseInstallsItAndStartsIt)
{
    ASSERT_EQ(service.control("/__control/update",
                              {{"variant", "good"}, {"key_file", std::string(KV_UPDATE_TEST_KEY)}}),
              200);
    const QString binary = placeInstalledCopy();
    auto program = start({}, QStringLiteral("update"), binary);
    ASSERT_EQ(signInAndCheck(*program), QStringLiteral("offered 2.1.5"))
        << "no offer; log in " << program->logFile().toStdString();
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened update"), 0))
        << "the offer opened no dialog; log in " << program->logFile().toStdString();
    screenshotOnceSettled(QStringLiteral("update-01-offered"));

    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("updateNow"), 20)) << "Tab never reached Install";
    desktop.key(QStringLiteral("space"));
    // Installed, the program ends as a Quit ends it and starts the new copy by its path.
    EXPECT_EQ(program->child().waitForExit(), 0) << "log in " << program->logFile().toStdString();
    EXPECT_TRUE(service.saw("GET", "^/downloads/kestravon-2\\.1\\.5\\.zip$"));
    EXPECT_EQ(currentCopy(), QStringLiteral("versions/108"));
    EXPECT_EQ(versionFolders(), (QStringList{QStringLiteral("107"), QStringLiteral("108")}))
        << "the running copy is kept and no folder of the install is left over";
    EXPECT_EQ(rootEntries(), (QStringList{QStringLiteral("current"), QStringLiteral("versions")}))
        << "a download or unpacking folder was left in the install root";
    const QString mark = installRoot() + QStringLiteral("/versions/108/started");
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(mark); })) << "the new copy was never started";
    QFile started(mark);
    ASSERT_TRUE(started.open(QIODevice::ReadOnly));
    EXPECT_EQ(started.readAll().trimmed(), QByteArray("2.1.5"));
}

TEST_F(UpdateJourney, APackageThatIsNotTheSignedOneFailsItsInstallAndLeavesTheCopyAsItWas)
{
    ASSERT_EQ(service.control("/__control/update",
                              {{"variant", "wrong_digest"}, {"key_file", std::string(KV_UPDATE_TEST_KEY)}}),
              200);
    const QString binary = placeInstalledCopy();
    auto program = start({}, QStringLiteral("update-digest"), binary);
    ASSERT_EQ(signInAndCheck(*program), QStringLiteral("offered 2.1.5"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened update"), 0));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("updateNow"), 20)) << "Tab never reached Install";
    const qsizetype before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: update failed"), before))
        << "log in " << program->logFile().toStdString();
    screenshotOnceSettled(QStringLiteral("update-02-failed"));
    EXPECT_EQ(currentCopy(), QStringLiteral("versions/107"));
    EXPECT_EQ(versionFolders(), QStringList{QStringLiteral("107")});
    EXPECT_EQ(rootEntries(), (QStringList{QStringLiteral("current"), QStringLiteral("versions")}))
        << "the download was left in the install root";
    EXPECT_TRUE(program->child().running()) << "the program ended after a failed install";
}

TEST_F(UpdateJourney, ATamperedPackageOrAnOlderReleaseOffersNothing)
{
    struct Case {
        const char* variant;
        bool testKey; // signed with the key the program trusts, or with another
    };
    // The service keeps the test key once given: the release signed by its own key comes first.
    const Case cases[] = {
        {"good", false},
        {"older_build", true},
        {"tampered_version", true},
        {"other_host", true},
    };
    const QString binary = placeInstalledCopy();
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        nlohmann::json body = {{"variant", c.variant}};
        if (c.testKey)
            body["key_file"] = std::string(KV_UPDATE_TEST_KEY);
        ASSERT_EQ(service.control("/__control/update", body), 200);
        auto program = start({}, QStringLiteral("update-refused-") + QString::number(++run), binary);
        ASSERT_EQ(signInAndCheck(*program, run == 1), QStringLiteral("none"))
            << "an offer passed; log in " << program->logFile().toStdString();
        EXPECT_FALSE(program->logged(QStringLiteral("kv\\.ui: route opened update")));
        EXPECT_EQ(currentCopy(), QStringLiteral("versions/107"));
        EXPECT_EQ(versionFolders(), QStringList{QStringLiteral("107")});
        program->focus();
        desktop.key(QStringLiteral("ctrl+q"));
        EXPECT_EQ(program->child().waitForExit(), 0);
    }
}

} // namespace
} // namespace kv::e2e
