// A new user opens the cloud archive of the dossier that comes from the document platform: a
// category, a search, then the mirroring settings, where they turn on the mirror of the
// accounting files and watch it run. With the service gone, the tab lists the mirrored files
// and one of them opens. What the tab shows is read from its "kv.ui: cloud ..." lines; what it
// asks, from the service's request log.
#include "program_test.h"

#include <regex>

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QRegularExpression>

namespace kv::e2e {
namespace {

// The last "cloud items" line past `after`.
struct CloudShown {
    int rows = -1;
    qint64 total = -1;
    bool valid() const { return rows >= 0; }
};

CloudShown lastCloudShown(const Program& program, qsizetype after)
{
    static const QRegularExpression shown(QStringLiteral("kv\\.ui: cloud items (\\d+) total (\\d+) page (\\d+)"));
    CloudShown out;
    const QStringList lines = program.logLines();
    for (qsizetype i = after; i < lines.size(); ++i)
        if (const auto m = shown.match(lines.at(i)); m.hasMatch()) {
            out.rows = m.captured(1).toInt();
            out.total = m.captured(2).toLongLong();
        }
    return out;
}

class CloudJourney : public ProgramTest {
protected:
    CloudShown waitForCloud(const Program& program, qsizetype after,
                            const std::function<bool(const CloudShown&)>& ready)
    {
        CloudShown seen;
        waitUntil([&] {
            seen = lastCloudShown(program, after);
            return seen.valid() && ready(seen);
        });
        return seen;
    }

    // Mirrored files on the desktop's private data folder.
    QStringList mirroredFiles() const
    {
        QStringList out;
        QDirIterator it(desktop.folder() + QStringLiteral("/data/kestravon_cloud"), QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!path.endsWith(QStringLiteral("index.json")))
                out << path;
        }
        return out;
    }
};

TEST_F(CloudJourney, ANewUserBrowsesTheArchiveMirrorsItAndOpensAMirroredFileWithTheServiceGone)
{
    auto program = start();
    const QString dossier = signInAndOpen(*program, QStringLiteral("De Smet"));
    ASSERT_FALSE(dossier.isEmpty());
    const std::string cloud = "^/v1/companies/" + dossier.toStdString() + "/cloud";

    // The cloud entry of the sidebar: the archive with every document.
    qsizetype before = program->logCount();
    openSidebarTab(*program, QStringLiteral("cloud"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: workspace tab cloud$"), before))
        << "the sidebar did not open the cloud tab; log in " << program->logFile().toStdString();
    const CloudShown all = waitForCloud(*program, before, [](const CloudShown& s) { return s.rows > 0; });
    ASSERT_GT(all.rows, 0) << "the archive showed no documents";
    EXPECT_TRUE(service.saw("GET", cloud + "/tree$"));
    desktop.screenshot(QStringLiteral("cloud-01-archive"));

    // Tab into the category list; Down, Return: the first category alone.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("cloudTree"), 30)) << "Tab never reached the categories";
    before = program->logCount();
    desktop.key(QStringLiteral("Down"));
    desktop.key(QStringLiteral("Return"));
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", cloud + "/items$", "(^|&)category=") > 0; }))
        << "no items request carried the category";
    const CloudShown category =
        waitForCloud(*program, before, [&](const CloudShown& s) { return s.total < all.total; });
    EXPECT_LT(category.total, all.total) << "the category did not narrow the archive";
    desktop.screenshot(QStringLiteral("cloud-02-category"));

    // "All documents" again, then a search: one lease.
    before = program->logCount();
    desktop.key(QStringLiteral("Home"));
    desktop.key(QStringLiteral("Return"));
    EXPECT_EQ(waitForCloud(*program, before, [&](const CloudShown& s) { return s.total == all.total; }).total,
              all.total);
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("cloudSearch"), 30)) << "Tab never reached the search";
    before = program->logCount();
    desktop.type(QStringLiteral("bail"));
    ASSERT_TRUE(waitUntil([&] { return service.count("GET", cloud + "/items$", "(^|&)q=bail(&|$)") > 0; }))
        << "no items request carried the search";
    const CloudShown found = waitForCloud(*program, before, [](const CloudShown& s) { return s.total == 1; });
    EXPECT_EQ(found.total, 1) << "the search did not find the one lease";
    desktop.screenshot(QStringLiteral("cloud-03-search"));

    // The mirroring settings: the accounting files on, saved; the mirror runs at once.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("cloudSyncSettings"), 30))
        << "Tab never reached the mirroring settings";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: cloud sync form ready accounting off this on"), before))
        << "the mirroring settings did not load as the defaults";
    // Once in, the dialog has put the keyboard where Tab starts from.
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route shown cloud-sync"), before));
    desktop.screenshot(QStringLiteral("cloud-04-settings"));
    // The settings in force before the change, as the service holds them for this user.
    std::string firmSettings;
    for (const LoggedRequest& request : service.requests())
        if (request.method == "GET" && std::regex_search(request.path, std::regex("^/v1/firms/[^/]+/cloud-sync$")))
            firmSettings = request.path.substr(std::string("/v1").size());
    ASSERT_FALSE(firmSettings.empty()) << "the form never asked for the settings";
    const nlohmann::json inForce =
        service.getAs(kAdmin.toStdString(), kPassword.toStdString(), firmSettings).value("effective", nlohmann::json());
    ASSERT_TRUE(inForce.is_object());
    ASSERT_EQ(inForce.value("accounting_files", true), false);
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("cloudSyncAccounting"), 20))
        << "Tab never reached the accounting files switch";
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("cloudSyncSave/"), 20)) << "Tab never reached Save";
    before = program->logCount();
    desktop.key(QStringLiteral("space"));
    ASSERT_TRUE(waitUntil([&] { return service.saw("PUT", "^/v1/firms/[^/]+/cloud-sync$"); }))
        << "the settings were not saved";
    // The user's own settings: the accounting files turned on, everything else as it was.
    nlohmann::json sent;
    for (const LoggedRequest& request : service.requests())
        if (request.method == "PUT" && request.path == "/v1" + firmSettings)
            sent = nlohmann::json::parse(request.raw.value("body", std::string("null")), nullptr, false);
    ASSERT_TRUE(sent.is_object()) << "the saved settings carry no body";
    EXPECT_EQ(sent.value("scope", std::string()), "user");
    nlohmann::json wanted = inForce;
    wanted["accounting_files"] = true;
    for (const auto& [key, value] : wanted.items())
        EXPECT_EQ(sent.value(key, nlohmann::json()), value) << key;
    static const QRegularExpression run(
        QStringLiteral("kv\\.ui: cloud sync run downloaded=(\\d+) removed=\\d+ failed=(\\d+)"));
    int downloaded = -1;
    int failed = -1;
    ASSERT_TRUE(waitUntil([&] {
        const QStringList lines = program->logLines();
        for (qsizetype i = before; i < lines.size(); ++i)
            if (const auto m = run.match(lines.at(i)); m.hasMatch()) {
                downloaded = m.captured(1).toInt();
                failed = m.captured(2).toInt();
            }
        return downloaded >= 0;
    })) << "the mirror never ran";
    EXPECT_EQ(failed, 0);
    EXPECT_TRUE(program->logged(QStringLiteral("kv\\.ui: cloud sync progress \\d+/\\d+"), before));
    // The archive's own run may have fetched some first: the files are there either way.
    EXPECT_EQ(mirroredFiles().size(), all.total) << "not every document was mirrored";
    desktop.screenshot(QStringLiteral("cloud-05-mirrored"));
    before = program->logCount();
    desktop.key(QStringLiteral("Escape"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route closed"), before)) << "Escape left the dialog open";

    // The service goes away; back on the cloud tab the mirrored files are listed.
    ASSERT_EQ(service.control("/__control/drop", {{"path", "*"}}), 200);
    before = program->logCount();
    desktop.key(QStringLiteral("ctrl+3"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: workspace tab documents$"), before));
    before = program->logCount();
    openSidebarTab(*program, QStringLiteral("cloud"));
    static const QRegularExpression offline(QStringLiteral("kv\\.ui: cloud offline (\\d+)"));
    int listed = -1;
    ASSERT_TRUE(waitUntil([&] {
        const QStringList lines = program->logLines();
        for (qsizetype i = before; i < lines.size(); ++i)
            if (const auto m = offline.match(lines.at(i)); m.hasMatch())
                listed = m.captured(1).toInt();
        return listed >= 0;
    })) << "the tab did not fall back to the mirrored files; log in "
        << program->logFile().toStdString();
    EXPECT_EQ(listed, all.total);
    desktop.screenshot(QStringLiteral("cloud-06-offline"));

    // Down to the first PDF; Return shows it from the device.
    ASSERT_TRUE(tabUntilFocused(*program, QStringLiteral("cloudOfflineList"), 30))
        << "Tab never reached the mirrored files";
    static const QRegularExpression current(QStringLiteral("kv\\.ui: cloud offline current \\d+\\.(\\S+)"));
    bool onPdf = false;
    for (int i = 0; i < listed && !onPdf; ++i) {
        before = program->logCount();
        desktop.key(QStringLiteral("Down"));
        ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: cloud offline current "), before))
            << "Down did not move through the mirrored files";
        const QStringList lines = program->logLines();
        for (qsizetype l = before; l < lines.size(); ++l)
            if (const auto m = current.match(lines.at(l)); m.hasMatch())
                onPdf = m.captured(1) == QStringLiteral("pdf");
    }
    ASSERT_TRUE(onPdf) << "no mirrored PDF in the list";
    before = program->logCount();
    desktop.key(QStringLiteral("Return"));
    ASSERT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: cloud local open \\d+\\.pdf"), before))
        << "no mirrored file opened";
    EXPECT_TRUE(program->waitForLog(QStringLiteral("kv\\.ui: route opened"), before)) << "no preview showed";
    desktop.screenshot(QStringLiteral("cloud-07-offline-preview"));

    desktop.key(QStringLiteral("Escape"));
    desktop.key(QStringLiteral("ctrl+q"));
    EXPECT_EQ(program->child().waitForExit(), 0);
}

} // namespace
} // namespace kv::e2e
