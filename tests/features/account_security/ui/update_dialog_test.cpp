// The update dialog: the backdrop and Escape held while an update runs, its failure shown and
// a new attempt offered, a copy managed elsewhere only told, the notes as plain text; against
// the test service, every spoilt feed or package ends in no dialog or in "update.failed", and
// a good one installs and asks for the restart into the new copy. Pictures in both themes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotimer.h>

#include "account_security/update_feed.h"
#include "features/account_security/logic/update/update_signature.h"
#include "features/account_security/ui/update_check_flow.h"
#include "features/account_security/ui/update_dialog.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/session_context.h"
#include "support/navigator_window.h"
#include "support/run_task.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/theme_pictures.h"
#include "support/wait.h"
#include "util/async.h"
#include "util/json_text.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// The empty package suits the cases that drive the dialog with a fake run, since heldRun never
// looks at it. Passing an empty string for the notes gives an offer without notes.
kv::UpdateOffer sampleOffer(QString notes = u"Corrections de la TVA et des exports."_s)
{
    return {.version = u"2.1.5"_s, .build = 108, .notes = std::move(notes), .package = {}};
}

// Drives the dialog with an install the test controls: open() puts it on the navigator, heldRun()
// supplies an install that waits on the released flag, and the counters tell how often each
// callback ran.
class UpdateDialogTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        // Language and theme are set before the window is built, so its widgets are made with both
        // already in force.
        AppLocale::instance().code.set(u"fr"_s);
        useTheme(u"papier"_s);
        nav = kvtest::showNavigatorWindow(window, QSize(760, 560));
        list = new QWidget;
        nav->open(RouteKind::page, list, {});
        nav->finishAnimations();
    }
    void TearDown() override
    {
        // A test that stopped early may leave heldRun's loop polling; raising the flag lets it end
        // at its next wake instead of sleeping on without end. It has to come before the window
        // goes and the events are drained.
        released = true;
        window.reset();
        kvtest::drainEvents();
    }

    // Starts the dialog's coroutine without waiting for it, then hands back the dialog on top of
    // the navigator. The result can be null, so callers assert it before use.
    UpdateDialog* open(kv::UpdateOffer offer, UpdateRun run)
    {
        launch(showUpdateDialog(list, std::move(offer), std::move(run)), u"test update dialog"_s);
        return kvtest::topmostOf<UpdateDialog>(window.get(), nav);
    }
    // An install that reports half, then waits for the test and fails.
    UpdateRun heldRun()
    {
        UpdateRun run;
        // The captured this lives in the closure, not in the coroutine's frame, so the
        // std::function holding it must outlive the task. The count goes up before the first wait,
        // which lets a test see that the install has begun.
        run.install = [this](std::function<void(qint64, qint64)> progress) -> QCoro::Task<UpdateFailure> {
            ++attempts;
            progress(50, 100);
            // Sleeping between looks gives the event loop its turn; a plain loop would freeze the
            // window and the test that is to raise the flag.
            while (!released)
                co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            // Lowered again so that a second attempt would wait for the test too, not fail at
            // once.
            released = false;
            co_return UpdateFailure::digest;
        };
        run.restart = [this] { ++restarts; };
        return run;
    }
    // Climbs the parents to the widget that sits directly in the navigator, the one covering the
    // area around the dialog. Gives null if the dialog is not below the navigator.
    QWidget* backdropOf(QWidget* dialog)
    {
        QWidget* w = dialog;
        while (w && w->parentWidget() != nav)
            w = w->parentWidget();
        return w;
    }
    // Finds a part by its object name, or null when there is none; the managed case relies on that
    // null to show that a part was not built.
    template <typename T>
    T* part(QWidget* dialog, const char* name)
    {
        return dialog->findChild<T*>(QString::fromLatin1(name));
    }
    void shoot(const QString& name)
    {
        kvtest::shootInThemes(window.get(), u"update"_s, name, [this] { nav->finishAnimations(); });
    }

    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
    QWidget* list = nullptr;
    // The latch between test and install: the test raises it to let the install fail, the install
    // lowers it on its way out.
    bool released = false;
    int attempts = 0;
    int restarts = 0;
};

} // namespace

TEST_F(UpdateDialogTest, WhileAnUpdateRunsTheDialogStaysAndItsFailureShows)
{
    UpdateDialog* dialog = open(sampleOffer(), heldRun());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(part<QLabel>(dialog, "updateBody")->text(), Strings::of(u"update.body"_s));
    shoot(u"notes"_s);
    QTest::mouseClick(part<QPushButton>(dialog, "updateNow"), Qt::LeftButton);
    // Both conditions are needed: busy tells that the dialog has taken the click, attempts that
    // the install itself has been entered and has reported its progress.
    ASSERT_TRUE(kvtest::runUntil([&] { return dialog->busy() && attempts == 1; }));
    auto* bar = part<QProgressBar>(dialog, "updateProgress");
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->maximum(), 1000); // half arrived: determinate
    // The bar counts in thousandths: 50 of 100 bytes gives 50 / 100 * 1000 = 500. A maximum of 0
    // would make Qt draw an endless busy bar instead.
    EXPECT_EQ(bar->value(), 500);
    EXPECT_FALSE(part<QPushButton>(dialog, "updateNow")->isEnabled());
    EXPECT_FALSE(part<QPushButton>(dialog, "updateLater")->isEnabled());
    shoot(u"progress"_s);
    // Neither the backdrop nor Escape hides a running update.
    QTest::mouseClick(backdropOf(dialog), Qt::LeftButton, {}, QPoint(4, 4));
    // Animations are finished and events drained after this key, so a close set off by either
    // input would have taken effect before the topmost dialog is compared.
    QTest::keyClick(dialog, Qt::Key_Escape);
    nav->finishAnimations();
    kvtest::drainEvents();
    ASSERT_EQ(kvtest::topmostOf<UpdateDialog>(window.get(), nav), dialog);

    // The install now leaves its loop and returns a digest failure; the dialog is expected to turn
    // idle and show the general text, not the particular cause.
    released = true;
    ASSERT_TRUE(kvtest::runUntil([&] { return !dialog->busy(); }));
    auto* error = part<QLabel>(dialog, "updateError");
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), Strings::of(u"update.failed"_s));
    EXPECT_TRUE(part<QPushButton>(dialog, "updateNow")->isEnabled());
    EXPECT_EQ(restarts, 0);
    shoot(u"failed"_s);
    // Idle again, the backdrop closes it.
    QPointer<UpdateDialog> gone(dialog);
    QTest::mouseClick(backdropOf(dialog), Qt::LeftButton, {}, QPoint(4, 4));
    nav->finishAnimations();
    // The pointer turns null when the dialog is deleted, so isNull is asked first; being hidden or
    // being deleted both count as closed.
    EXPECT_TRUE(kvtest::runUntil([&] { return gone.isNull() || !gone->isVisible(); }));
}

// An UpdateRun without an install callback is what marks such a copy here: the dialog then has no
// update button, its other button reads as close, and empty notes build no notes part.
TEST_F(UpdateDialogTest, ACopyManagedElsewhereIsOnlyTold)
{
    UpdateDialog* dialog = open(sampleOffer(QString()), UpdateRun{});
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(part<QPushButton>(dialog, "updateNow"));
    EXPECT_EQ(part<QLabel>(dialog, "updateBody")->text(), Strings::of(u"update.managed"_s));
    EXPECT_EQ(part<QPushButton>(dialog, "updateLater")->text(), Strings::of(u"common.close"_s));
    EXPECT_FALSE(part<QWidget>(dialog, "updateNotes"));
    shoot(u"managed"_s);
}

// Against the test service: a per-user install of 2.1.4 build 107 in a temporary data folder.
class UpdateFlowTest : public UpdateDialogTest {
protected:
    // Lays out versions/107 with an empty program file and a manifest, links current to it, and
    // then reads the result as an install. A failed assertion here keeps the test body from
    // running.
    void SetUp() override
    {
        UpdateDialogTest::SetUp();
        ASSERT_TRUE(home.isValid());
        root = home.path() + u"/kestravon"_s;
        QDir().mkpath(root + u"/versions/107/bin"_s);
        QFile program(root + u"/versions/107/bin/kestravon"_s);
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        QFile manifest(root + u"/versions/107/manifest.json"_s);
        ASSERT_TRUE(manifest.open(QIODevice::WriteOnly));
        kv::Json m = kv::Json::object();
        m["platform"] = update_signature::platform().toStdString();
        m["version"] = "2.1.4";
        m["build"] = 107;
        manifest.write(QByteArray::fromStdString(kv::dumpJson(m)));
        // Writes are buffered, so the close puts the manifest on disk before installOf is called.
        manifest.close();
        // The link's target is relative to the folder that holds the link, so it resolves to
        // versions/107 beside it.
        ASSERT_TRUE(QFile::link(u"versions/107"_s, root + u"/current"_s));
        install = update_installer::installOf(root + u"/versions/107/bin/kestravon"_s, home.path());
        ASSERT_TRUE(install);
        // Address, tag and public key come from the running test service, so the feed it signs is
        // checked against its own key.
        trust.feed = QUrl(QString::fromStdString(service().rootUrl()) + u"/downloads/appcast.json"_s);
        trust.hosts = {u"127.0.0.1"_s};
        trust.loopbackHttp = true;
        trust.tag = QByteArray::fromStdString(service().updates().tag());
        trust.keys = {QByteArray::fromStdString(service().updates().publicKey())};
    }
    // Runs the check to its end: the dialog it opened (null: none) once it stands.
    UpdateDialog* check()
    {
        // Cleared for each run, as one test may check many times and an old true would end the
        // wait below at once.
        done = false;
        auto flow = [this]() -> QCoro::Task<void> {
            std::function<void(QString)> restart = [this](QString program) {
                restartedInto = program;
                ++restarts;
            };
            auto offering = offerUpdate(list, trust, install, std::move(restart));
            co_await std::move(offering);
            // Reached when the offer is over: straight away if no dialog opened, otherwise after
            // the dialog has closed. A check can therefore return with its coroutine still under
            // way.
            done = true;
        };
        launch(flow, u"test update check"_s);
        UpdateDialog* dialog = nullptr;
        kvtest::runUntil([&] {
            // Looked up afresh on each poll. A closed dialog of an earlier case may still be a
            // child of the window, so hidden ones are passed over.
            dialog = nullptr;
            for (UpdateDialog* d : window->findChildren<UpdateDialog*>())
                if (d->isVisible())
                    dialog = d;
            return done || dialog;
        });
        nav->finishAnimations();
        return dialog;
    }
    // Qt gives the link's target as an absolute path below the temporary folder, which is why the
    // tests compare its ending.
    QString current() const { return QFileInfo(root + u"/current"_s).symLinkTarget(); }

    QTemporaryDir home;
    QString root;
    std::optional<UpdateInstall> install;
    UpdateTrust trust;
    bool done = false;
    QString restartedInto;
};

TEST_F(UpdateFlowTest, EverySpoiltFeedOffersNothingOrFails)
{
    using V = kvts::UpdateFeed::Variant;
    struct Case {
        const char* name;
        V variant;
        // False means the feed is refused before anything is shown; true means the offer looks
        // good and the failure comes from the package, after the click on update.
        bool dialog;
    };
    const Case cases[] = {
        {"tampered version", V::tamperedVersion, false},
        {"tampered address", V::tamperedUrl, false},
        {"another host", V::otherHost, false},
        {"an older build", V::olderBuild, false},
        {"wrong size", V::wrongSize, true},
        {"wrong digest", V::wrongDigest, true},
        {"redirect", V::redirect, true},
        {"entry ../x", V::dotDotEntry, true},
        {"absolute entry", V::absoluteEntry, true},
        {"a link", V::linkEntry, true},
        {"another manifest", V::otherManifest, true},
        {"one folder deeper", V::nested, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service().updates().setVariant(c.variant);
        UpdateDialog* dialog = check();
        ASSERT_EQ(dialog != nullptr, c.dialog);
        if (!dialog)
            continue;
        QTest::mouseClick(part<QPushButton>(dialog, "updateNow"), Qt::LeftButton);
        // Idle alone also describes a dialog whose run has not started, so the error must be
        // visible as well.
        ASSERT_TRUE(
            kvtest::runUntil([&] { return !dialog->busy() && part<QLabel>(dialog, "updateError")->isVisible(); }));
        EXPECT_EQ(part<QLabel>(dialog, "updateError")->text(), Strings::of(u"update.failed"_s));
        // A failed install must leave the link on the old build, or the next start would run a
        // broken copy.
        EXPECT_TRUE(current().endsWith(u"versions/107"_s));
        QTest::mouseClick(part<QPushButton>(dialog, "updateLater"), Qt::LeftButton);
        // The flow must end before the next case: a late end would set done during the following
        // check, which would then take it for a feed without an offer.
        ASSERT_TRUE(kvtest::runUntil([&] {
            nav->finishAnimations();
            return done;
        }));
    }
    EXPECT_EQ(restarts, 0);
}

// Altered notes do not stop the offer here. A label left on automatic format would render these
// tags as a link, so both the format and the literal characters are checked.
TEST_F(UpdateFlowTest, TamperedNotesShowAsPlainTextAndAGoodPackageInstalls)
{
    service().updates().setVariant(kvts::UpdateFeed::Variant::tamperedNotes);
    UpdateDialog* dialog = check();
    ASSERT_TRUE(dialog);
    auto* notes = part<QLabel>(dialog, "updateNotesText");
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->textFormat(), Qt::PlainText);
    EXPECT_EQ(notes->text(), u"<b>Urgent</b>: <a href=\"https://example.com\">install now</a>"_s);
    shoot(u"plain-notes"_s);
    QTest::mouseClick(part<QPushButton>(dialog, "updateNow"), Qt::LeftButton);
    ASSERT_TRUE(kvtest::runUntil([&] { return restarts == 1; }));
    // The restart goes through the current link, not the numbered folder; since the link now leads
    // to versions/108, the same path starts the new build.
    EXPECT_EQ(restartedInto, root + u"/current/bin/kestravon"_s);
    EXPECT_TRUE(current().endsWith(u"versions/108"_s));
}
