// The panel's screens over the model and its fakes, hosted in a plain 460 x 640 window: the
// root's choice, the search field's keys, previews from real files, and pictures in French
// and German under both application themes (the panel stays dark in each).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "host/panel/model/panel_fakes.h"
#include "panel_controls.h"
#include "panel_factories.h"
#include "panel_root.h"
#include "panel_rows.h"
#include "panel_style.h"
#include "panel_views.h"
#include "support/screen_theme.h"
#include "support/wait.h"

using namespace Qt::StringLiterals;
using namespace kvtest::panel;
using kv::panel::Json;

namespace {

Json demoOverview()
{
    return Json::parse(R"({
      "user": {"id": 42},
      "firms": [{"token": "fid-lx", "name": "Fiduciaire Lambert & Associés"}, {"token": "fid-gt", "name": "Bureau Gent"}],
      "dossiers": [
        {"token": "brasserie-dupont", "name": "Brasserie Dupont SRL", "code": "C0142", "firm": "fid-lx",
         "vat_number": "BE 0412.345.678", "legal_form": "SRL", "city": "Tournai", "vat_regime": "quarterly",
         "linked": true, "collaborators": ["Sophie Lambert"], "to_process": 12, "bank_pending": 4,
         "vat_due": {"period": "2024 T2", "due": "2024-07-20"}},
        {"token": "garage-lambert", "name": "Garage Lambert SA", "code": "C0088", "firm": "fid-lx",
         "vat_number": "BE 0455.102.917", "legal_form": "SA", "city": "Mons", "to_process": 3},
        {"token": "boulangerie-vdb", "name": "Boulangerie Vanderelst", "firm": "fid-lx", "city": "Namur",
         "vat_number": "BE 0733.981.220", "to_process": 0, "vat_due": {"period": "2024-06", "due": "2099-07-20"}},
        {"token": "cafe-belle-vue", "name": "Café Belle-Vue", "firm": "fid-lx", "city": "Liège", "to_process": 7},
        {"token": "atelier-moreau", "name": "Atelier Moreau SPRL", "firm": "fid-lx", "city": "Wavre"},
        {"token": "imprimerie-delvaux", "name": "Imprimerie Delvaux", "firm": "fid-lx", "city": "Arlon", "to_process": 1},
        {"token": "gent-bakkerij", "name": "Bakkerij Van Damme", "firm": "fid-gt", "city": "Gent"}
      ]})");
}

QString firstExisting(const QStringList& paths)
{
    for (const QString& path : paths)
        if (QFile::exists(path))
            return path;
    return {};
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QStringList kPdfs{u"/usr/share/cups/data/default-testpage.pdf"_s,
                        u"/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf"_s};
const QStringList kPngs{u"/usr/share/pixmaps/debian-logo.png"_s, u"/usr/share/icons/locolor/32x32/apps/gvim.png"_s,
                        u"/usr/share/doc/python3-pip/html/topics/deps.png"_s};

class PanelScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        useTheme(u"papier"_s);
        f.decoder = &kv::panel::decodePreview;
        f.settings.pinsOf.insert(42, {u"cafe-belle-vue"_s});
        f.settings.recentsOf.insert(42, {u"garage-lambert"_s, u"cafe-belle-vue"_s});
        f.make();
        window = std::make_unique<QWidget>();
        window->setFixedSize(kv::panel::style::kWidth, kv::panel::style::kHeight);
        root = new QxPanelRoot(*f.model, window.get());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void loaded()
    {
        f.model->load(true);
        f.api.reply(u"panel/overview"_s, demoOverview());
        f.api.reply(u"messenger/inbox"_s, Json{{"items",
                                                {{{"company", "brasserie-dupont"}, {"unread", 3}},
                                                 {{"company", "garage-lambert"}, {"unread", 1}}}}});
    }

    QxMainView* main() const { return root->mainView(); }
    QxSearchField* field() const { return main()->searchField(); }
    void settle()
    {
        EXPECT_TRUE(kvtest::runUntil([this] { return !main()->sliding(); }));
    }

    void dossierWithHits()
    {
        loaded();
        f.model->openDossier(f.model->state().dossiers[0]);
        f.api.reply(u"companies/brasserie-dupont/drafts/mandate"_s, Json{{"mandate", Json::object()}});
        f.api.reply(u"companies/brasserie-dupont/drafts"_s, Json{{"meta", {{"total", 2}}}});
        settle();
        QTest::keyClicks(field(), u"loyer"_s);
        f.index.answer({{.group = QxHit::Group::bank,
                         .remoteId = 8,
                         .title = u"Immo Tournai"_s,
                         .date = u"2024-05-02"_s,
                         .amount = -1450.0,
                         .snippet = u"Loyer mai 2024"_s}});
        f.debounce->fire();
        f.api.reply(u"companies/brasserie-dupont/panel/search"_s, Json::parse(R"({
          "documents": [{"id": 812, "kind": "purchase", "number": "2024/05: loyer", "party": "Immo Tournai SA",
                         "date": "2024-05-01", "amount": 1450, "subject": "Loyer du local commercial, mai 2024",
                         "file_url": "https://files.test/loyer.pdf"},
                        {"id": 77, "kind": "sale", "number": "F2024/0113", "party": "Hôtel du Beffroi",
                         "date": "2024-05-06", "amount": 2380.4}],
          "bank": [{"id": 8, "party": "Immo Tournai", "text": "Loyer mai 2024", "amount": -1450, "date": "2024-05-02"}],
          "imports": [{"id": 5, "name": "ticket-loyer.jpg", "date": "2024-05-03", "snippet": "reçu loyer"}]})"));
        f.api.reply(u"companies/brasserie-dupont/cloud/items"_s, Json{{"items", Json::array()}});
        f.api.reply(u"companies/brasserie-dupont/messenger/search"_s,
                    Json::parse(R"({"matches": [{"id": 3, "sender": {"name": "Sophie Lambert"},
                       "created_at": "2024-05-07T09:12:00Z", "body": "Le loyer de mai est payé ?"}]})"));
        f.model->move(1);
        f.model->move(1);
    }

    void shoot(const QString& name)
    {
        const QString dir = shotDir();
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        for (const QString& language : {u"fr"_s, u"de"_s}) {
            f.settings.lang = language;
            f.model->touchActivity(); // redraws nothing by itself
            Q_EMIT f.model->changed();
            for (const QString& theme : {u"papier"_s, u"encre"_s}) {
                useTheme(theme);
                kvtest::drainEvents();
                EXPECT_TRUE(kvtest::savePicture(window->grab(), dir + u"/panel-"_s + name + u'-' + language + u'-'
                                                                    + theme + u".png"_s));
            }
        }
        f.settings.lang.clear();
        useTheme(u"papier"_s);
        Q_EMIT f.model->changed();
    }

    PanelFixture f;
    std::unique_ptr<QWidget> window;
    QxPanelRoot* root = nullptr;
};

TEST(PanelRootChoice, FirstRuleThatHolds)
{
    struct Case {
        std::function<void(QxPanelState&)> set;
        QxRootScreen screen;
    };
    const std::vector<Case> cases{
        {[](QxPanelState& s) {
             s.locked = true;
             s.showSettings = true;
             s.phase = QxPhase::ready;
         },
         QxRootScreen::locked},
        {[](QxPanelState& s) {
             s.showSettings = true;
             s.phase = QxPhase::offline;
         },
         QxRootScreen::settings},
        {[](QxPanelState&) {}, QxRootScreen::loading},
        {[](QxPanelState& s) { s.phase = QxPhase::ready; }, QxRootScreen::main},
        {[](QxPanelState& s) { s.phase = QxPhase::noSession; }, QxRootScreen::noSession},
        {[](QxPanelState& s) { s.phase = QxPhase::expired; }, QxRootScreen::expired},
        {[](QxPanelState& s) { s.phase = QxPhase::offline; }, QxRootScreen::offline},
        {[](QxPanelState& s) { s.phase = QxPhase::unavailable; }, QxRootScreen::unavailable},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        QxPanelState state;
        cases[i].set(state);
        EXPECT_EQ(rootScreen(state), cases[i].screen) << i;
    }
}

TEST_F(PanelScreens, MessagesTellEachPhaseAndTheirButtonsAct)
{
    struct Case {
        QxPanelAnswer answer;
        QString detail;
        bool retries;
    };
    const std::vector<Case> cases{
        {QxPanelFailure{QxPanelError::noSession}, u"Connectez-vous dans Kestravon pour utiliser le panneau."_s, false},
        {QxPanelFailure{QxPanelError::unauthorized}, u"Session expirée : reconnectez-vous dans l'app."_s, false},
        {QxPanelFailure{QxPanelError::offline}, u"Pas de connexion."_s, true},
        {QxPanelFailure{QxPanelError::disabled}, u"Panneau indisponible pour le moment."_s, true},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        f.model->load(true);
        ASSERT_TRUE(f.api.reply(u"panel/overview"_s, c.answer));
        EXPECT_EQ(root->findChild<QLabel*>(u"panelMessageDetail"_s)->text(), c.detail);
        const auto sent = f.api.count(u"panel/overview"_s);
        const auto opened = f.opened.size();
        QTest::mouseClick(root->findChild<QAbstractButton*>(u"panelMessageButton"_s), Qt::LeftButton);
        EXPECT_EQ(f.api.count(u"panel/overview"_s), sent + (c.retries ? 1 : 0));
        EXPECT_EQ(f.opened.size(), opened + (c.retries ? 0 : 1));
        f.api.pending.clear();
        if (c.retries) // the message again, as it stood before the retry
            f.model->load(true), f.api.reply(u"panel/overview"_s, c.answer);
        shoot(u"phase-"_s + QString::number(i));
    }
    f.lock.set(true);
    EXPECT_EQ(root->screen(), QxRootScreen::locked);
    QTest::mouseClick(root->findChild<QAbstractButton*>(u"panelMessageButton"_s), Qt::LeftButton);
    ASSERT_FALSE(f.lock.reasons.empty());
    EXPECT_EQ(f.lock.reasons.back(), u"afficher le panneau Kestravon"_s);
    shoot(u"locked"_s);
}

TEST_F(PanelScreens, TypingGoesToTheSearchAsSoonAsThePanelShows)
{
    loaded();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_TRUE(kvtest::runUntil([&] { return window->focusWidget() == field(); }))
        << (window->focusWidget() ? window->focusWidget()->objectName().toStdString() : "nothing") << " visible "
        << field()->isVisible() << " active " << window->isActiveWindow();
}

TEST_F(PanelScreens, HomeFiltersAndOpensWithTheKeyboard)
{
    loaded();
    ASSERT_EQ(root->screen(), QxRootScreen::main);
    settle();
    shoot(u"home"_s);
    auto* rows = root->findChild<QxRowsView*>(u"panelDossierRows"_s);
    ASSERT_TRUE(rows);
    // Favourites, recents, then the rest of the firm's dossiers, each under its title.
    QStringList headers;
    for (int i = 0; i < rows->rows()->rowCount(); ++i)
        if (rows->rows()->row(i).kind == QxRow::Kind::header)
            headers.append(rows->rows()->row(i).text);
    EXPECT_EQ(headers, (QStringList{u"Favoris"_s, u"Récents"_s, u"Tous les dossiers"_s}));

    QTest::mouseClick(root->findChild<QAbstractButton*>(u"tileToProcess"_s), Qt::LeftButton);
    EXPECT_EQ(f.model->state().kpiFilter, QxKpiFilter::toProcess);
    shoot(u"home-filtered"_s);
    QTest::keyClick(field(), Qt::Key_Escape);
    EXPECT_FALSE(f.model->state().kpiFilter);

    // Two firms: a menu of them, the active one checked; another one shows its own dossiers.
    auto* firm = root->findChild<QAbstractButton*>(u"panelFirm"_s);
    QTest::mouseClick(firm, Qt::LeftButton);
    auto* menu = firm->findChild<QMenu*>();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), u"Fiduciaire Lambert && Associés"_s);
    EXPECT_FALSE(menu->actions()[0]->icon().isNull());
    EXPECT_TRUE(menu->actions()[1]->icon().isNull());
    menu->actions()[1]->trigger();
    menu->close();
    EXPECT_EQ(f.model->state().activeFirm, u"fid-gt"_s);
    EXPECT_EQ(f.settings.texts.value(u"qx.panel.firm"_s), u"fid-gt"_s);
    EXPECT_EQ(kv::panel::homeRows(f.model->lists()).size(), 1);
    f.model->selectFirm(u"fid-lx"_s);

    field()->setFocus();
    QTest::keyClicks(field(), u"garage"_s);
    EXPECT_EQ(f.model->state().query, u"garage"_s);
    // ← and Tab keep their editing; ↓ and ↑ move the selection, not the cursor.
    QTest::keyClick(field(), Qt::Key_Left);
    EXPECT_EQ(field()->cursorPosition(), 5);
    QTest::keyClick(field(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_FALSE(f.opened.empty());
    EXPECT_EQ(f.opened.back().toString(QUrl::FullyEncoded), u"kestravon://open/company/garage-lambert"_s);
    QTest::keyClick(field(), Qt::Key_Return);
    ASSERT_TRUE(f.model->state().openDossier);
    EXPECT_EQ(f.model->state().openDossier->id, u"garage-lambert"_s);
    settle();
    EXPECT_TRUE(field()->text().isEmpty());
    EXPECT_EQ(field()->placeholderText(), u"Rechercher dans Garage Lambert SA…"_s);
}

TEST_F(PanelScreens, DossierShowsGroupedHitsAndTheSelection)
{
    dossierWithHits();
    settle();
    auto* rows = root->findChild<QxRowsView*>(u"panelHitRows"_s);
    ASSERT_TRUE(rows);
    QStringList headers;
    for (int i = 0; i < rows->rows()->rowCount(); ++i)
        if (rows->rows()->row(i).kind == QxRow::Kind::header)
            headers.append(rows->rows()->row(i).text);
    EXPECT_EQ(headers, (QStringList{u"Ventes"_s, u"Achats"_s, u"Banque"_s, u"Justificatifs"_s, u"Messages"_s}));
    EXPECT_EQ(f.model->state().selection, 2);
    shoot(u"dossier-hits"_s);
    QTest::keyClick(field(), Qt::Key_Escape); // the query
    settle();
    EXPECT_TRUE(root->findChild<QLabel*>(u"panelVatLine"_s)->isVisible());
    shoot(u"dossier"_s);
}

TEST_F(PanelScreens, PreviewsRealFilesFromMemoryAndSavesTheServedBytes)
{
    const QString pdfPath = firstExisting(kPdfs);
    const QString pngPath = firstExisting(kPngs);
    if (pdfPath.isEmpty() || pngPath.isEmpty())
        GTEST_SKIP() << "no PDF or PNG of the system's packages";
    QTemporaryDir out; // where the file is saved, made before the temporary folder is watched
    QTemporaryDir temp;
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.path().toLocal8Bit()); // whatever a preview would write lands here
    dossierWithHits();
    QTest::keyClick(field(), Qt::Key_Up); // the purchase
    QTest::keyClick(field(), Qt::Key_Return);
    ASSERT_TRUE(f.model->state().preview);
    const QByteArray pdf = readAll(pdfPath);
    ASSERT_TRUE(f.api.replyDownload(QUrl(u"https://files.test/loyer.pdf"_s), pdf));
    settle();
    auto* preview = root->findChild<QxPreviewView*>();
    ASSERT_TRUE(preview);
    EXPECT_TRUE(kvtest::runUntil([&] { return preview->showsPdf(); }));
    EXPECT_TRUE(QDir(temp.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty())
        << QDir(temp.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).join(u' ').toStdString();
    shoot(u"preview-pdf"_s);

    QTest::mouseClick(root->findChild<QAbstractButton*>(u"panelDownload"_s), Qt::LeftButton);
    ASSERT_EQ(f.asked, std::vector<QString>{u"2024-05- loyer.pdf"_s});
    const QString saved = out.filePath(f.asked.back());
    f.dialog(saved);
    EXPECT_EQ(readAll(saved), pdf);
    QProcess check;
    check.start(u"qpdf"_s, {u"--check"_s, saved});
    if (check.waitForStarted()) {
        ASSERT_TRUE(check.waitForFinished(kvtest::kWaitCapMs));
        EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
    }
    EXPECT_EQ(root->findChild<QLabel*>(u"panelSaved"_s)->text(), u"Enregistré : 2024-05- loyer.pdf"_s);

    // A picture from a package, in its group's preview.
    f.model->closePreview();
    f.model->activate({.group = QxHit::Group::import,
                       .remoteId = 5,
                       .title = u"ticket.png"_s,
                       .fileUrl = u"https://files.test/ticket.png"_s});
    ASSERT_TRUE(f.api.replyDownload(QUrl(u"https://files.test/ticket.png"_s), readAll(pngPath)));
    EXPECT_EQ(f.model->state().previewKind, QxPreviewKind::image);
    EXPECT_TRUE(QDir(temp.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    qputenv("TMPDIR", oldTemp);

    // The footer opens the dossier, the preview over it or not; the dossier's crumb closes the preview.
    QTest::mouseClick(root->findChild<QAbstractButton*>(u"panelOpenApp"_s), Qt::LeftButton);
    EXPECT_EQ(f.opened.back().toString(QUrl::FullyEncoded), u"kestravon://open/company/brasserie-dupont"_s);
    QTest::mouseClick(root->findChild<QAbstractButton*>(u"panelDossierCrumb"_s), Qt::LeftButton);
    EXPECT_FALSE(f.model->state().preview);
    EXPECT_TRUE(f.model->state().openDossier);
}

TEST_F(PanelScreens, SettingsShowTheIndexStatistics)
{
    loaded();
    f.hotKey.available = false; // a desktop without a global hot key: the settings tell the way round
    f.model->setOffline(true);
    f.index.stats(QxOfflineStats{.items = 1284, .files = 312, .bytes = 48'700'000});
    QTest::mouseClick(root->findChild<QAbstractButton*>(u"panelSettingsButton"_s), Qt::LeftButton);
    ASSERT_EQ(root->screen(), QxRootScreen::settings);
    EXPECT_GE(f.index.refreshed, 1);
    EXPECT_EQ(root->findChild<QLabel*>(u"panelOfflineStatus"_s)->text(),
              u"1284 fiches · 312 fichiers · "_s + f.model->text().dataSize(48'700'000));
    auto* help = root->findChild<QLabel*>(u"panelHotKeyHelp"_s);
    EXPECT_TRUE(help->isVisible());
    EXPECT_TRUE(help->text().contains(u"kestravon --toggle-panel"_s));
    shoot(u"settings"_s);
    QTest::mouseClick(root->findChild<QAbstractButton*>(u"panelHotKeySwitch"_s), Qt::LeftButton);
    EXPECT_FALSE(f.model->state().hotKeyOn);
    EXPECT_EQ(f.hotKey.applied, 1);
    QTest::mouseClick(root->findChild<QAbstractButton*>(u"panelOfflineSwitch"_s), Qt::LeftButton);
    EXPECT_FALSE(f.model->state().offlineOn);
    EXPECT_EQ(f.index.purged, 1);
    QTest::mouseClick(root->findChild<QAbstractButton*>(u"panelSettingsBack"_s), Qt::LeftButton);
    EXPECT_EQ(root->screen(), QxRootScreen::main);
}

} // namespace
