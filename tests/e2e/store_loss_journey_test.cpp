// A store on the device that can no longer be read, in the real window: an entry saved without
// the service waits on the device, the program quits, and the store's key goes from the
// desktop keyring as on a machine whose keyring was reset. The next start sets the old store
// aside, says on screen how many waiting changes could not be read and where the store went,
// and goes on working with a new store; nothing of the lost change reaches the service. Only
// keys from xdotool; read from the service's request log, the program's "kv.startup" and
// "kv.ui" lines, the keyring through secret-tool and screenshots.
#include "program_test.h"

#include <gtest/gtest.h>

#include <string>

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace kv::e2e {
namespace {

const QString kLostEntryLabel = QStringLiteral("Lost store journey fuel");

// The attributes the program's keyring library gives the store key (its service name as
// "server", the item's name as "user").
const QStringList kStoreKeyAttributes{QStringLiteral("user"), QStringLiteral("kestravon.offline.box_key"),
                                      QStringLiteral("server"), QStringLiteral("Kestravon")};

// The colour of the notice bar the start-up shows (the plain notices' colour).
constexpr QRgb kNoticeBarColour = qRgb(0x32, 0x32, 0x32);

// How many pixels of the lower half of `image` have the notice bar's colour.
int noticeBarPixels(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = rgb.height() / 2; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            count += (line[x] & 0xFFFFFF) == (kNoticeBarColour & 0xFFFFFF) ? 1 : 0;
    }
    return count;
}

class StoreLossJourney : public ProgramTest {
protected:
    void stopTheService() { ASSERT_EQ(service.control("/__control/drop", {{"path", "*"}}), 200); }
    void startTheService() { ASSERT_EQ(service.control("/__control/clear"), 200); }

    // secret-tool on this desktop's bus and keyring; answers its exit code (-1 when it hung).
    int secretTool(const QString& command) const
    {
        QProcess tool;
        tool.setProcessEnvironment(desktop.environment());
        tool.start(QStringLiteral("secret-tool"), QStringList{command} + kStoreKeyAttributes);
        if (!tool.waitForFinished(int(kPatience.count())))
            return -1;
        return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    }

    // In the open misc entry form, with the keyboard in its label: a balanced two-line entry
    // saved while the service does not answer, so that it waits on the device.
    void saveAnEntryThatWaits(const Program& program)
    {
        desktop.type(kLostEntryLabel);
        qsizetype before = program.logCount();
        desktop.key(QStringLiteral("shift+Tab"));
        ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: focus .*dateField"), before));
        ASSERT_NO_FATAL_FAILURE(pickDate(program, QStringLiteral("18/03/2025")));
        ASSERT_TRUE(tabUntilFocused(program, QStringLiteral("miscAccount"), 12));
        desktop.type(QStringLiteral("6"));
        desktop.key(QStringLiteral("Return"));
        ASSERT_TRUE(tabUntilFocused(program, QStringLiteral("miscDebit"), 12));
        desktop.type(QStringLiteral("42,10"));
        ASSERT_TRUE(tabUntilFocused(program, QStringLiteral("miscAccount"), 12));
        desktop.type(QStringLiteral("55"));
        desktop.key(QStringLiteral("Return"));
        ASSERT_TRUE(tabUntilFocused(program, QStringLiteral("miscBalanceLast"), 16));
        before = program.logCount();
        desktop.key(QStringLiteral("space"));
        ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: misc entry balanced 0\\.00"), before));
        before = program.logCount();
        desktop.key(QStringLiteral("ctrl+s"));
        ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: misc entry saved"), before))
            << "the save offline never ended; log in " << program.logFile().toStdString();
        ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: offline banner shown online 0 pending 1"), before))
            << "no offline strip counting the waiting change";
    }

    // A first run: the admin signs in, opens a dossier and saves an entry while the service
    // is away; the program quits with the change still waiting on the device. Leaves the
    // dossier's token and the register's rows before the entry in `dossier` and `rowsOnline`.
    void queueAChangeAndQuit()
    {
        auto first = start({}, QStringLiteral("store-loss-first"));
        ASSERT_NO_FATAL_FAILURE(signInToTheDossierList(*first));
        dossier = openFirstMatch(*first, QStringLiteral("Boulangerie"));
        ASSERT_FALSE(dossier.isEmpty());

        // Online, the register and the entry form load once, so the device keeps their answers.
        qsizetype before = first->logCount();
        desktop.key(QStringLiteral("ctrl+2"));
        ASSERT_TRUE(first->waitForLog(QStringLiteral("kv\\.ui: workspace tab entries$"), before));
        ASSERT_TRUE(waitUntil([&] { return lastShownOf(*first, QStringLiteral("entries"), before) > 0; }))
            << "the register shows no rows";
        rowsOnline = lastShownOf(*first, QStringLiteral("entries"), before);
        before = first->logCount();
        desktop.key(QStringLiteral("ctrl+shift+d"));
        ASSERT_TRUE(first->waitForLog(QStringLiteral("kv\\.ui: misc entry loaded 2 lines"), before))
            << "the form never loaded";
        ASSERT_TRUE(first->waitForLog(QStringLiteral("kv\\.ui: focus miscLabel"), before));

        // The service goes away; the entry saved waits on the device and is in the register.
        ASSERT_NO_FATAL_FAILURE(stopTheService());
        ASSERT_NO_FATAL_FAILURE(saveAnEntryThatWaits(*first));
        before = first->logCount();
        desktop.key(QStringLiteral("ctrl+2"));
        ASSERT_TRUE(waitUntil([&] { return lastShownOf(*first, QStringLiteral("entries"), before) == rowsOnline + 1; }))
            << "the waiting entry is not in the register";
        desktop.screenshot(QStringLiteral("store-loss-01-waiting"));

        first->focus();
        desktop.key(QStringLiteral("ctrl+q"));
        ASSERT_EQ(first->child().waitForExit(), 0);
        EXPECT_FALSE(service.saw("POST", pushPath())) << "sent while the service was away";
        ASSERT_TRUE(QFileInfo::exists(storeFolder() + QStringLiteral("/store.db")));
    }

    QString storeFolder() const { return desktop.folder() + QStringLiteral("/data/kestravon_offline"); }
    std::string pushPath() const { return "^/v1/companies/" + dossier.toStdString() + "/sync/push$"; }

    // The next start goes on past its notice: the stored session brings back the dossier
    // list, or the sign-in screen asks for it again. The notice bar is over the window's
    // bottom; the picture `shot` waits until it is painted.
    void expectTheDossierListUnderTheNotice(Program& program, const QString& shot)
    {
        ASSERT_TRUE(waitUntil([&] {
            return program.logged(QStringLiteral("kv\\.ui: home companies"))
                   || program.logged(QStringLiteral("kv\\.ui: home login"));
        })) << "neither the dossier list nor the sign-in screen; log in "
            << program.logFile().toStdString();
        if (program.logged(QStringLiteral("kv\\.ui: home login"))) {
            ASSERT_NO_FATAL_FAILURE(expectSignInScreen(program));
            ASSERT_NO_FATAL_FAILURE(signIn(program, kAdmin));
        }
        ASSERT_GT(waitForDossierList(program), 0);
        EXPECT_TRUE(waitUntil([&] { return noticeBarPixels(desktop.screenshot(shot)) > 2000; }))
            << "no notice bar on screen";
    }

    // The dossier opens from the service, without the change that could not be read, and
    // nothing of it was sent.
    void expectTheDossierWithoutTheLostChange(Program& program)
    {
        program.focus();
        ASSERT_EQ(openFirstMatch(program, QStringLiteral("Boulangerie")), dossier);
        const qsizetype before = program.logCount();
        desktop.key(QStringLiteral("ctrl+2"));
        ASSERT_TRUE(program.waitForLog(QStringLiteral("kv\\.ui: workspace tab entries$"), before));
        ASSERT_TRUE(waitUntil([&] { return lastShownOf(program, QStringLiteral("entries"), before) > 0; }))
            << "the register shows no rows";
        EXPECT_EQ(lastShownOf(program, QStringLiteral("entries"), before), rowsOnline);
        EXPECT_FALSE(program.logged(QStringLiteral("kv\\.ui: offline banner shown .* pending [1-9]")))
            << "a change still counted as waiting";
        desktop.screenshot(QStringLiteral("store-loss-03-register"));
        EXPECT_FALSE(service.saw("POST", pushPath())) << "something of the unreadable change was sent";
        const nlohmann::json entries = service.getAs(kAdmin.toStdString(), kPassword.toStdString(),
                                                     "/companies/" + dossier.toStdString() + "/entries");
        for (const auto& row : listRows(entries))
            EXPECT_FALSE(row.is_object() && row.value("label", std::string()) == kLostEntryLabel.toStdString())
                << "the service lists the unreadable entry";
        program.focus();
        desktop.key(QStringLiteral("ctrl+q"));
        EXPECT_EQ(program.child().waitForExit(), 0);
    }

    QString dossier;
    int rowsOnline = 0;
};

TEST_F(StoreLossJourney, AStoreWhoseKeyIsLostIsSetAsideAndTheStartSaysWhatCouldNotBeRead)
{
    ASSERT_NO_FATAL_FAILURE(queueAChangeAndQuit());
    const QString store = storeFolder();

    // The keyring loses the store's key, as when it was reset or the folder moved to another
    // machine; the service answers again.
    ASSERT_EQ(secretTool(QStringLiteral("lookup")), 0) << "the store key is not in the keyring";
    ASSERT_EQ(secretTool(QStringLiteral("clear")), 0);
    ASSERT_NE(secretTool(QStringLiteral("lookup")), 0) << "the store key is still in the keyring";
    ASSERT_NO_FATAL_FAILURE(startTheService());
    service.clearRequests();

    // The next start sets the store aside under its folder and counts the change it held.
    auto second = start({}, QStringLiteral("store-loss-second"));
    const QRegularExpression setAside(
        QStringLiteral("kv\\.startup: offline store open no store key in the keychain: moved aside to (\\S+); "
                       "(\\d+) pending changes unreadable"));
    QRegularExpressionMatch note;
    ASSERT_TRUE(waitUntil([&] { return (note = lastLogMatch(*second, setAside, 0)).hasMatch(); }))
        << "the start did not set the store aside; log in " << second->logFile().toStdString();
    EXPECT_EQ(note.captured(2).toInt(), 1) << "the wrong count of unreadable changes";
    const QString aside = store + QLatin1Char('/') + note.captured(1);
    EXPECT_TRUE(aside.startsWith(store + QStringLiteral("/damaged/"))) << aside.toStdString();
    EXPECT_TRUE(QFileInfo::exists(aside + QStringLiteral("/store.db")))
        << "the old store is not where it is said to be";
    EXPECT_TRUE(QFileInfo::exists(store + QStringLiteral("/store.db"))) << "no new store";
    EXPECT_EQ(secretTool(QStringLiteral("lookup")), 0) << "the new store's key is not in the keyring";

    ASSERT_NO_FATAL_FAILURE(expectTheDossierListUnderTheNotice(*second, QStringLiteral("store-loss-02-notice")));
    expectTheDossierWithoutTheLostChange(*second);
}

// A disk that fails under the store's first page, the one every start reads: the start sets
// the store aside, finds nothing of the waiting change among its pages, and says so. (A byte
// lost deeper in the file most often falls among the kept answers of the service, which are
// put aside without a word: the waiting changes are still there to send.)
TEST_F(StoreLossJourney, AStoreWithADamagedFirstPageIsSetAsideAndTheStartSaysWhatCouldNotBeRead)
{
    ASSERT_NO_FATAL_FAILURE(queueAChangeAndQuit());
    const QString store = storeFolder();
    {
        QFile file(store + QStringLiteral("/store.db"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const qint64 at = 2048; // the middle of the first 4096-byte page
        char byte = 0;
        ASSERT_TRUE(file.seek(at) && file.getChar(&byte));
        ASSERT_TRUE(file.seek(at) && file.putChar(char(byte ^ 0x20)));
    }
    ASSERT_NO_FATAL_FAILURE(startTheService());
    service.clearRequests();

    auto second = start({}, QStringLiteral("store-loss-second"));
    const QRegularExpression setAside(
        QStringLiteral("kv\\.startup: offline store open moved aside to (\\S+); (\\d+) pending changes salvaged"));
    QRegularExpressionMatch note;
    ASSERT_TRUE(waitUntil([&] { return (note = lastLogMatch(*second, setAside, 0)).hasMatch(); }))
        << "the start did not set the store aside; log in " << second->logFile().toStdString();
    EXPECT_EQ(note.captured(2).toInt(), 0) << "a change came back from a page that cannot be read";
    const QString aside = store + QLatin1Char('/') + note.captured(1);
    EXPECT_TRUE(aside.startsWith(store + QStringLiteral("/damaged/"))) << aside.toStdString();
    EXPECT_TRUE(QFileInfo::exists(aside + QStringLiteral("/store.db")))
        << "the old store is not where it is said to be";
    EXPECT_TRUE(QFileInfo::exists(store + QStringLiteral("/store.db"))) << "no new store";

    ASSERT_NO_FATAL_FAILURE(expectTheDossierListUnderTheNotice(*second, QStringLiteral("store-loss-02-notice")));
    expectTheDossierWithoutTheLostChange(*second);
}

} // namespace
} // namespace kv::e2e
