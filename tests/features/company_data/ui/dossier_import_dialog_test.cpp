// The dossier import dialog against the in-process test service: the check and the import send
// the same bytes whatever happens to the user's file in between, the private copy goes with a
// new file, a kind change and the dialog's end, a file with thirty errors lists twelve and blocks
// the import, a refused import shows its errors, the update box checks again, and the template
// is saved under its kind's name. Pictures (a file with errors, light and dark) go to
// KV_SHOT_DIR when it is set.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <memory>

#include "features/company_data/ui/dossier_import_dialog.h"
#include "kit/controls/segmented_control.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/recording_desktop.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "util/file_saver.h"
#include "util/method_channel.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using kv::Json;
using kv::dossier_import::ImportStage;

namespace {

// Drives the real dialog and API client against the in-process service. File picking goes to
// `desktop` and the save dialog to `host`, so a test sets their answers first, then clicks, then
// reads what the service, `desktop` or `hostCalls` recorded.
class DossierImportDialogTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        useTheme(u"papier"_s);
        kv::AppLocale::instance().code.set(u"fr"_s);
        ASSERT_TRUE(files.isValid());
        ASSERT_TRUE(privateRoot.isValid());
        api = std::make_unique<kv::ApiClient>(kv::ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity,
                                              adminToken());
        // The saver and `host` share one messenger, which is how the saver's platform calls reach
        // the handler below.
        saver.attach(&messenger);
        saver.setPreferences(&prefs);
        saver.setSystem(&desktop);
        // This root is apart from `files`, where the user's files are written, so a path under
        // `files` can't be mistaken for the private copy.
        saver.setPreviewFolder(privateRoot.filePath(u"private"_s));
        // Each call is recorded before it is answered. A method without an entry in `hostAnswers`
        // gets notImplemented, so a test that needs an answer must put it there before the click.
        host.setMethodCallHandler(kv::MethodChannel::SyncHandler([this](kv::MethodCall call) {
            hostCalls.push_back(call);
            const auto it = hostAnswers.find(call.method);
            return it == hostAnswers.end() ? kv::ChannelResult::notImplemented() : it->second;
        }));
        nav = kvtest::showNavigatorWindow(window, QSize(1280, 900));
        kvtest::drainEvents();
    }
    void TearDown() override
    {
        // The window goes first, with the dialogs in it, and the events are drained while the API
        // client and the saver they refer to still exist.
        window.reset();
        kvtest::drainEvents();
    }

    kv::Company company() const
    {
        // The same seeded dossier as in importPath(), so the requests the dialog sends are found
        // under the paths the tests ask for.
        const auto& d = seed().dossiers.at(0);
        return kv::Company::fromJson(Json{{"id", d.id}, {"public_token", d.publicToken}, {"name", d.name}});
    }
    std::string importPath(const char* kind) const
    {
        return "/v1/companies/" + seed().dossiers.at(0).publicToken + "/dossier-import/" + kind;
    }

    kv::DossierImportDialog* open()
    {
        auto* dialog = new kv::DossierImportDialog(*api, company(), saver);
        kv::DialogOptions options;
        options.name = u"dossier-import"_s;
        // The dialog is handed to the navigator and `route` keeps the task of this showing. The
        // task becomes ready when the dialog closes, which close() waits for.
        route = nav->showDialog(dialog, options);
        kvtest::runUntil([&] { return dialog->isVisible(); });
        kvtest::drainEvents();
        return dialog;
    }
    void close(kv::DossierImportDialog* dialog)
    {
        QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        kvtest::runUntil([&] { return route.isReady(); });
        nav->finishAnimations();
        kvtest::drainEvents();
    }

    // Writing the same name again replaces the content. The QFile closes on return, so the bytes
    // are on disk before the path is used.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = files.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }
    // Every import request the service received, of any kind.
    std::size_t importRequests()
    {
        // Summing over the kinds lets the waits below work whichever kind the dialog is on.
        std::size_t n = 0;
        for (const char* kind : {"accounts", "third-parties", "entries"})
            n += service().requestsTo(importPath(kind)).size();
        return n;
    }
    // Picks a file and waits for the check it starts; std::nullopt stands for a cancelled picker.
    // An ASSERT in this helper leaves only the helper, so after a failure the test itself goes on.
    void pick(kv::DossierImportDialog* dialog, const std::optional<QString>& path)
    {
        desktop.picked = path ? std::optional<QStringList>(QStringList{*path}) : std::nullopt;
        // Both counts are taken before the click, so the waits see only what this click caused,
        // not earlier picks or requests.
        const auto asked = desktop.pickedWith.size();
        const std::size_t sent = importRequests();
        QTest::mouseClick(dialog->pickButton(), Qt::LeftButton);
        ASSERT_TRUE(kvtest::runUntil([&] { return desktop.pickedWith.size() > asked; }));
        // A cancelled pick sends nothing, so waiting for a request would run to its timeout.
        if (path) {
            ASSERT_TRUE(kvtest::runUntil([&] { return importRequests() > sent; }));
        }
        settle(dialog);
    }
    void settle(kv::DossierImportDialog* dialog)
    {
        // The wait's result is dropped: a dialog that stays busy shows up in the caller's next
        // expectations, not here.
        kvtest::runUntil([&] { return !dialog->state().busy; });
        kvtest::drainEvents();
    }
    // Runs `act`, which sends one import request, and waits for its answer.
    void sendOne(kv::DossierImportDialog* dialog, const std::function<void()>& act)
    {
        // Counted before `act` runs, so a request that arrives during it is not missed.
        const std::size_t sent = importRequests();
        act();
        ASSERT_TRUE(kvtest::runUntil([&] { return importRequests() > sent; }));
        settle(dialog);
    }
    void importNow(kv::DossierImportDialog* dialog)
    {
        // A click on a disabled button does nothing, so this fails at once rather than at the end
        // of the wait for a request.
        ASSERT_TRUE(dialog->importButton()->isEnabled());
        sendOne(dialog, [&] { QTest::mouseClick(dialog->importButton(), Qt::LeftButton); });
    }
    // Returns a pointer into `request`, or nullptr when no part has that name. The caller must
    // keep the logged requests in a variable for as long as it uses the result.
    static const kvts::LoggedPart* part(const kvts::LoggedRequest& request, const char* name)
    {
        for (const kvts::LoggedPart& p : request.parts)
            if (p.name == name)
                return &p;
        return nullptr;
    }
    QString shown(QWidget* dialog, const char* name)
    {
        // A missing label, a hidden one and an empty one all give an empty string. Visibility is
        // judged relative to the dialog, whatever the state of the window around it.
        auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(name));
        return label && label->isVisibleTo(dialog) ? label->text() : QString();
    }
    void shoot(QWidget* w, const QString& name)
    {
        if (shotDir().isEmpty())
            return;
        QDir().mkpath(shotDir());
        nav->finishAnimations();
        kvtest::drainEvents();
        kvtest::savePicture(w->window()->grab(), shotDir() + u"/"_s + name + u".png"_s);
    }

    // The declaration order matters: `identity` is built from `store` and `prefs`, and `host` from
    // `messenger`. Members are destroyed in reverse, so `window` goes before the client and the
    // saver its dialogs use.
    kvtest::MemorySecretStore store;
    kv::Preferences prefs;
    kv::DeviceIdentity identity{store, prefs};
    std::unique_ptr<kv::ApiClient> api;
    QTemporaryDir files, privateRoot;
    kv::ChannelMessenger messenger;
    kv::MethodChannel host{&messenger, kv::ChannelSide::Host, QString(kv::channel_name::files)};
    std::map<QString, kv::ChannelResult> hostAnswers;
    std::vector<kv::MethodCall> hostCalls;
    kvtest::RecordingDesktop desktop;
    kv::FileSaver saver;
    std::unique_ptr<QWidget> window;
    // Not owned: it comes with `window` and must not be used once that is reset.
    kv::Navigator* nav = nullptr;
    QCoro::Task<std::optional<QVariant>> route;
};

TEST_F(DossierImportDialogTest, CheckAndImportSendTheBytesThatWereChecked)
{
    auto* dialog = open();
    EXPECT_EQ(dialog->stage(), ImportStage::noFile);
    EXPECT_FALSE(dialog->importButton()->isEnabled());
    // Two accounts the dossier's chart lacks, so the check finds them to create.
    const QByteArray checked = "number;label\n612310;Entretien du four\n612320;Entretien de la vitrine\n";
    const QString path = writeFile(u"plan comptable.csv"_s, checked);
    pick(dialog, path);
    EXPECT_EQ(desktop.pickedWith, QStringList{kv::Strings::of(u"imp.pick"_s) + u":csv,xlsx,txt"_s});
    ASSERT_EQ(dialog->stage(), ImportStage::previewReady);
    const std::optional<QString> copy = dialog->copyPath();
    ASSERT_TRUE(copy);
    // Read together with the later expectations: this path must differ from the user's, stay
    // readable after the user's file is gone, and vanish on close.
    EXPECT_FALSE(copy->startsWith(files.path())) << "the copy is ours, not the user's file";
    // The mask keeps the group and other read and write bits, and none of them may be set: only
    // the owner can read the copy.
    EXPECT_EQ(
        QFileInfo(*copy).permissions()
            & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
        QFileDevice::Permissions());
    EXPECT_EQ(dialog->previewLines(),
              (QStringList{u"Aperçu de plan comptable.csv"_s, u"Lignes lues : 2"_s, u"À créer : 2"_s}));

    // Between the check and the import the user's file is rewritten, then removed.
    writeFile(u"plan comptable.csv"_s, "number;label\n999999;Jamais vérifié\n");
    // An import that read the user's path again would now find no file, and one that had read it a
    // moment earlier would send account 999999.
    QFile::remove(path);
    importNow(dialog);
    EXPECT_EQ(dialog->stage(), ImportStage::done);
    EXPECT_EQ(shown(dialog, "done"), u"Import terminé."_s);
    EXPECT_FALSE(dialog->importButton()->isEnabled());

    const auto sent = service().requestsTo(importPath("accounts"));
    ASSERT_EQ(sent.size(), 2u);
    // Request 0 is the check (commit 0) and request 1 the import (commit 1). Apart from that flag
    // they must agree, down to the user's file name, which is sent in place of the copy's own.
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const auto* file = part(sent[i], "file");
        ASSERT_TRUE(file);
        EXPECT_EQ(file->content, checked.toStdString());
        EXPECT_EQ(kvts::clientFileName(file->fileName), "plan comptable.csv");
        EXPECT_EQ(part(sent[i], "commit")->content, i == 0 ? "0" : "1");
        EXPECT_EQ(part(sent[i], "update_existing")->content, "0");
    }

    // After the import the update box checks again, and Import stays off until another file.
    sendOne(dialog, [&] { QTest::mouseClick(dialog->updateBox(), Qt::LeftButton); });
    // The log keeps the earlier requests, so the new check is at index 2. It can still be sent
    // although the user's file is gone, because the copy outlives the import.
    const auto again = service().requestsTo(importPath("accounts"));
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(part(again[2], "commit")->content, "0");
    EXPECT_EQ(part(again[2], "update_existing")->content, "1");
    EXPECT_EQ(dialog->previewLines().at(3), u"Déjà présents, ignorés : 2"_s) << "the service kept the import";
    EXPECT_FALSE(dialog->importButton()->isEnabled());

    // The QPointer turns null when the dialog is deleted, so it can be polled after the close
    // without touching a dead object.
    QPointer<kv::DossierImportDialog> closing(dialog);
    close(dialog);
    EXPECT_TRUE(kvtest::runUntil([&] { return closing.isNull(); })) << "the closed dialog stays";
    EXPECT_FALSE(QFile::exists(*copy)) << "closing takes the copy away";
}

// The update box checks the file again: ticked from the keyboard, it keeps the keyboard through
// the check, while the dialog's controls are off, rather than handing it on.
TEST_F(DossierImportDialogTest, TheUpdateBoxKeepsTheKeyboardThroughTheCheck)
{
    auto* dialog = open();
    pick(dialog, writeFile(u"plan comptable.csv"_s, "number;label\n612310;Entretien du four\n"));
    ASSERT_EQ(dialog->stage(), ImportStage::previewReady);
    // QApplication::focusWidget() is null while no window of the application is active, so the
    // focus checks need this first.
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(kvtest::runUntil([&] { return window->isActiveWindow(); }));
    QWidget* box = dialog->updateBox();
    box->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(kvtest::runUntil([&] { return QApplication::focusWidget() == box; }));
    // Qt moves the focus away from a widget that gets disabled, and the check disables the
    // controls, so the dialog has to bring the keyboard back to the box.
    sendOne(dialog, [&] { QTest::keyClick(box, Qt::Key_Space); });
    ASSERT_TRUE(kvtest::runUntil([&] { return box->isEnabled(); }));
    QWidget* now = QApplication::focusWidget();
    EXPECT_EQ(now, box) << "the keyboard went to "
                        << (now ? now->metaObject()->className() + std::string(" ") + now->objectName().toStdString()
                                : std::string("nowhere"));
}

TEST_F(DossierImportDialogTest, ANewFileOrKindDropsTheCopyAndACancelledPickKeepsIt)
{
    auto* dialog = open();
    pick(dialog, writeFile(u"a.csv"_s, "number;label\n612310;Entretien du four\n"));
    const std::optional<QString> first = dialog->copyPath();
    ASSERT_TRUE(first);

    pick(dialog, std::nullopt); // cancelled
    EXPECT_EQ(dialog->copyPath(), first);
    EXPECT_EQ(dialog->state().fileName, std::optional<QString>(u"a.csv"_s));
    EXPECT_EQ(dialog->stage(), ImportStage::previewReady);

    pick(dialog, writeFile(u"b.csv"_s, "number;label\n700000;Ventes\n"));
    ASSERT_TRUE(dialog->copyPath());
    // The new copy has a path of its own, so the old one's disappearance can be checked
    // separately.
    EXPECT_NE(dialog->copyPath(), first);
    EXPECT_FALSE(QFile::exists(*first));

    // The update flag survives a kind change and goes with every request.
    sendOne(dialog, [&] { QTest::mouseClick(dialog->updateBox(), Qt::LeftButton); });
    const std::optional<QString> second = dialog->copyPath();
    dialog->chooseKind(u"third-parties"_s);
    kvtest::drainEvents();
    EXPECT_FALSE(dialog->copyPath());
    EXPECT_FALSE(QFile::exists(*second));
    EXPECT_EQ(dialog->stage(), ImportStage::noFile);
    // The box is hidden for this kind, yet the flag ticked earlier is still sent as 1 below.
    EXPECT_FALSE(dialog->updateBox()->isVisibleTo(dialog));
    pick(dialog, writeFile(u"tiers.csv"_s, "name;kind\nRenard;supplier\n"));
    const auto sent = service().requestsTo(importPath("third-parties"));
    // One request only, the check of tiers.csv: the kind change sent none of its own.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(part(sent[0], "update_existing")->content, "1");
    close(dialog);
}

TEST_F(DossierImportDialogTest, ThirtyErrorsListTwelveAndBlockTheImport)
{
    QByteArray csv = "number;label\n";
    // The 28 numbers 60A1 to 60A28 are invalid. With the missing label and the repeated number,
    // which counts once, that makes 30 errors.
    for (int i = 1; i <= 28; ++i)
        csv += "60A" + QByteArray::number(i) + ";Compte\n";
    csv += "600000;\n";                // no label
    csv += "600001;Un\n600001;Deux\n"; // the same number twice
    auto* dialog = open();
    pick(dialog, writeFile(u"plan.csv"_s, csv));
    EXPECT_EQ(dialog->stage(), ImportStage::previewWithErrors);
    EXPECT_FALSE(dialog->importButton()->isEnabled());
    const QStringList lines = dialog->previewLines();
    // One title, two counts, the error total, then the twelve listed errors: 16 lines. The total
    // is thus at index 3 and the first error at index 4.
    ASSERT_EQ(lines.size(), 1 + 2 + 1 + 12);
    EXPECT_EQ(lines.at(3), kv::Strings::of(u"imp.errors"_s, {{u"n"_s, u"30"_s}}));
    EXPECT_EQ(lines.at(4), u"Ligne 2 : numéro de compte invalide (60A1)"_s);
    EXPECT_EQ(lines.last(), u"Ligne 13 : numéro de compte invalide (60A12)"_s);
    shoot(dialog, u"dossier-import-errors-papier"_s);
    useTheme(u"encre"_s);
    shoot(dialog, u"dossier-import-errors-encre"_s);
    useTheme(u"papier"_s);
    close(dialog);
}

TEST_F(DossierImportDialogTest, ARefusedImportShowsItsErrorsAndOtherFailuresTheirMessage)
{
    auto* dialog = open();
    dialog->chooseKind(u"entries"_s);
    // Both rows share journal, date and reference, so they make one entry of two lines, balanced
    // at 121 on each side.
    pick(dialog, writeFile(u"e.csv"_s, "journal;date;reference;account;label;debit;credit\n"
                                       "VEN;2026-03-01;F1;400000;Client;121;\nVEN;2026-03-01;F1;700000;Vente;;121\n"));
    ASSERT_EQ(dialog->stage(), ImportStage::previewReady);
    EXPECT_EQ(dialog->previewLines().mid(1), (QStringList{u"Lignes lues : 2"_s, u"Écritures : 1 (2 lignes)"_s,
                                                          u"Total débit 121.00 · crédit 121.00"_s}));

    // The service refuses the import itself with a list: shown as the preview, Import off.
    kvts::ForcedAnswer refused;
    refused.status = 422;
    refused.body = Json{{"message", "Nothing imported."},
                        {"errors", Json::array({Json{{"line", 0}, {"code", "unknown_journal"}, {"value", "VEN"}}})}};
    // Check and import use the same path, so the answer is forced only after the check has passed,
    // and for one request: the import is the one that gets it.
    service().forceAnswer(importPath("entries"), refused, 1);
    importNow(dialog);
    EXPECT_EQ(dialog->stage(), ImportStage::previewWithErrors);
    EXPECT_EQ(dialog->previewLines().last(), u"journal inconnu (VEN)"_s);
    // A refusal with a list of errors goes to the preview; `error` is kept for failures like the
    // one below.
    EXPECT_FALSE(dialog->state().error);

    // Another failure keeps the preview and says why.
    service().forceStatus(importPath("entries"), 500, 1);
    // Changing the flag sends a new check, which meets the forced 500. The earlier preview must
    // survive it.
    sendOne(dialog, [&] { dialog->setUpdateExisting(true); });
    EXPECT_TRUE(dialog->state().error);
    EXPECT_FALSE(shown(dialog, "error").isEmpty());
    EXPECT_EQ(dialog->previewLines().last(), u"journal inconnu (VEN)"_s);
    close(dialog);
}

TEST_F(DossierImportDialogTest, TheTemplateIsSavedUnderItsKindsName)
{
    const QString target = files.filePath(u"saved.csv"_s);
    // This is the path the user chooses in the save dialog. Nothing else creates that file, so its
    // existence below means the template was saved.
    hostAnswers[u"saveDialog"_s] = kv::ChannelResult::success(target);
    auto* dialog = open();
    // Clicks the second segment where it is drawn, so the choice goes through the control and not
    // through chooseKind().
    QTest::mouseClick(dialog->kindChoice(), Qt::LeftButton, {}, dialog->kindChoice()->segmentRect(1).center());
    kvtest::drainEvents();
    ASSERT_EQ(dialog->state().kind, u"third-parties"_s);
    QTest::mouseClick(dialog->templateButton(), Qt::LeftButton);
    ASSERT_TRUE(kvtest::runUntil([&] { return QFile::exists(target); }));
    const auto call = std::find_if(hostCalls.begin(), hostCalls.end(),
                                   [](const kv::MethodCall& c) { return c.method == u"saveDialog"_s; });
    ASSERT_NE(call, hostCalls.end());
    // The name the dialog proposes, built from the kind, is separate from the path chosen: the
    // file itself lands in saved.csv.
    EXPECT_EQ(call->arguments.toMap().value(u"fileName"_s).toString(), u"modele-third-parties.csv"_s);
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().startsWith("name;kind;"));

    // A failed download says so and leaves the dialog as it was.
    service().forceStatus(importPath("third-parties") + "/template", 500, 1);
    QTest::mouseClick(dialog->templateButton(), Qt::LeftButton);
    ASSERT_TRUE(kvtest::runUntil([&] { return dialog->state().error.has_value(); }));
    // The template has nothing to do with the import's stage: with no file picked it stays noFile,
    // and only the error is added.
    EXPECT_EQ(dialog->stage(), ImportStage::noFile);
    close(dialog);
}

} // namespace
