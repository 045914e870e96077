// The data and security tab against the in-process test service: a tab switch makes the pane
// afresh and fetches again, the bank import is refused until the file import is activated and
// then keeps its result on the pane (a file handed over as bytes leaves no copy behind), the
// integrity chain's verdict and values, and the six tabs as pictures.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>

#include "bank/coda_samples.h"
#include "features/fiduciary/ui/data_security_view.h"
#include "features/fiduciary/ui/fidu_kit.h"
#include "features/fiduciary/ui/fidu_warnings.h"
#include "kit/controls/small_controls.h"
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
#include "util/async.h"
#include "util/file_saver.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Drives the data and security view through a real client and navigator window against an
// in-process service. A case calls open(), picks a tab, waits with loaded() or on the pane's own
// state, then compares the widgets, the requests the service recorded and the number of change
// callbacks. The client and the company must be set before open(), because the view receives both
// when it is built. The view pointer follows the latest open(), so it must not be used once its
// page has been popped.
class DataSecurityViewTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        // Language and theme are set before any widget exists. Later checks depend on French, such
        // as the size that must end in " Mo".
        AppLocale::instance().code.set(u"fr"_s);
        useTheme(u"papier"_s);
        api =
            std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity, adminToken());
        nav = kvtest::showNavigatorWindow(window, QSize(1200, 900));
        ASSERT_TRUE(preview.isValid());
        // FileSaver is shared by the whole process, so the folder given here stays in force until
        // TearDown clears it. Having a folder of its own lets a case prove that no copy was left
        // behind.
        FileSaver::instance().setPreviewFolder(preview.path());
        company.publicToken = QString::fromStdString(seed().dossiers.front().publicToken);
    }
    void TearDown() override
    {
        // The widgets go first, while the client they were given by reference still exists. The
        // drain then runs what their destruction queued, and last of all the shared saver lets go
        // of a folder that is removed with the fixture.
        window.reset();
        kvtest::drainEvents();
        FileSaver::instance().setPreviewFolder(QString());
    }

    DataSecurityView* open()
    {
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        // The callback counts into changes, so a case can tell an action that altered the dossier
        // from one that was refused or merely checked something.
        view = new DataSecurityView(*api, company, u"Europe/Brussels"_s, [this] { ++changes; });
        column->addWidget(view);
        nav->open(RouteKind::page, page, {});
        // Ends the page transition at once, so that clicks and pictures meet the page at its final
        // place.
        nav->finishAnimations();
        return view;
    }
    bool loaded()
    {
        // Waits until no loader under the view is loading. A pane without loaders passes at once,
        // because none_of is true for an empty list, so work that a button starts needs a wait of
        // its own.
        const bool ok = kvtest::runUntil([&] {
            const auto loaders = view->findChildren<FiduLoader*>();
            return std::none_of(loaders.begin(), loaders.end(), [](FiduLoader* l) { return l->loading(); });
        });
        kvtest::drainEvents();
        return ok;
    }
    std::size_t requestsTo(const std::string& tail)
    {
        // Counts requests for the whole path of the current company: the tail "/backups" stands
        // for "/v1/companies/<token>/backups".
        return service().requestsTo("/v1/companies/" + company.publicToken.toStdString() + tail).size();
    }
    QStringList labels()
    {
        QStringList texts;
        // Visibility is judged relative to the view, so labels in hidden parts are left out
        // whether or not the window itself is on screen.
        for (QLabel* l : view->findChildren<QLabel*>())
            if (l->isVisibleTo(view))
                texts << l->text();
        return texts;
    }

    // The order of these members matters: identity is built from store and prefs, so both have to
    // be declared above it.
    kvtest::MemorySecretStore store;
    Preferences prefs;
    DeviceIdentity identity{store, prefs};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
    Company company;
    QTemporaryDir preview;
    DataSecurityView* view = nullptr;
    int changes = 0;
};

TEST_F(DataSecurityViewTest, ATabSwitchMakesThePaneAfreshAndFetchesAgain)
{
    open();
    view->tabs()->selectTab(u"backups"_s);
    ASSERT_TRUE(loaded());
    // A QPointer turns null when its object is destroyed. That makes it possible to check below
    // that the old pane was deleted during the switch, before any further wait, and not merely
    // hidden or queued for deletion.
    QPointer<QWidget> first = view->tabs()->pane();
    auto* size = view->findChild<FiduKv*>(u"fiduBackupsSize"_s);
    ASSERT_NE(size, nullptr);
    EXPECT_TRUE(size->value().endsWith(u" Mo"_s));
    EXPECT_TRUE(labels().contains(Strings::of(u"fd.backups.schedule"_s, {{u"time"_s, u"01:10"_s}})));

    view->tabs()->selectTab(u"access"_s);
    EXPECT_TRUE(first.isNull()); // gone at once, with whatever it awaited
    ASSERT_TRUE(loaded());
    view->tabs()->selectTab(u"backups"_s);
    ASSERT_TRUE(loaded());
    // Two visits to the backups give two fetches and one visit to the access log gives one, so
    // nothing is reused from the earlier pane.
    EXPECT_EQ(requestsTo("/backups"), 2u);
    EXPECT_EQ(requestsTo("/access-log"), 1u);

    // A tab nobody has shows the first one.
    view->tabs()->selectTab(u"nothing"_s);
    EXPECT_NE(qobject_cast<BankFilePane*>(view->tabs()->pane()), nullptr);
}

TEST_F(DataSecurityViewTest, TheBankImportWaitsForActivationAndKeepsItsResult)
{
    open();
    // No tab is selected first: the bank pane is the one the view opens on.
    auto* pane = qobject_cast<BankFilePane*>(view->tabs()->pane());
    ASSERT_NE(pane, nullptr);
    // The five movements of this sample add up from its opening balance to its closing one.
    const auto& samples = kvts::codaSamples();
    const auto found = std::find_if(samples.begin(), samples.end(),
                                    [](const kvts::CodaSample& s) { return s.fileName == "sample-5-movements.cod"; });
    ASSERT_NE(found, samples.end());
    const kvts::CodaSample& sample = *found;
    // The path is left empty, so the pane has just the name and the bytes to work from.
    const PickedFile bytesOnly{
        .name = QString::fromStdString(sample.fileName), .path = {}, .bytes = QByteArray::fromStdString(sample.bytes)};

    // launch starts the send and returns before the answer is in; the outcome may be read once
    // busy() has dropped.
    launch(pane->send(bytesOnly), u"t"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return !pane->busy(); }));
    // A refusal sets the not connected state without giving a result or reporting a change.
    EXPECT_TRUE(pane->notConnected());
    EXPECT_FALSE(pane->result().has_value());
    EXPECT_EQ(changes, 0);

    auto* activate = pane->findChild<QPushButton*>(u"fiduBankActivate"_s);
    ASSERT_NE(activate, nullptr);
    QTest::mouseClick(activate, Qt::LeftButton);
    ASSERT_TRUE(kvtest::runUntil([&] { return !pane->notConnected(); }));

    launch(pane->send(bytesOnly), u"t"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return !pane->busy(); }));
    ASSERT_TRUE(pane->result().has_value());
    EXPECT_EQ(pane->result()->value("kind", ""), "coda");
    // One change after two sends and an activation: neither the refused send nor the activation
    // itself is counted.
    EXPECT_EQ(changes, 1);
    // The result stays on the pane that asked for it.
    EXPECT_EQ(view->tabs()->pane(), pane);
    EXPECT_FALSE(pane->findChildren<FiduKv*>(u"fiduStatement"_s).isEmpty());
    // The private copy went with the send.
    EXPECT_TRUE(QDir(preview.path()).entryList(QDir::Files).isEmpty());

    // Reduces each file import request to the last segment of its path, so ".../file_import/sync"
    // becomes "sync". The expected order shows that the first send did reach the service and that
    // activating does not send the file again by itself.
    const auto sent = service().requests();
    std::vector<std::string> order;
    for (const auto& r : sent)
        if (r.path.find("/integrations/file_import/") != std::string::npos)
            order.push_back(r.path.substr(r.path.rfind('/') + 1));
    EXPECT_EQ(order, (std::vector<std::string>{"sync", "activate", "sync"}));
}

// Two statements of a camt.053 file: the second's closing balance does not follow from its
// movements.
const QByteArray kCamt = R"(<?xml version="1.0" encoding="UTF-8"?>
<Document xmlns="urn:iso:std:iso:20022:tech:xsd:camt.053.001.02"><BkToCstmrStmt>
<Stmt><Id>2025-041</Id><ElctrncSeqNb>41</ElctrncSeqNb><Acct><Id><IBAN>BE68539007547034</IBAN></Id></Acct>
<Bal><Tp><CdOrPrtry><Cd>OPBD</Cd></CdOrPrtry></Tp><Amt Ccy="EUR">1000.00</Amt><CdtDbtInd>CRDT</CdtDbtInd></Bal>
<Bal><Tp><CdOrPrtry><Cd>CLBD</Cd></CdOrPrtry></Tp><Amt Ccy="EUR">1150.50</Amt><CdtDbtInd>CRDT</CdtDbtInd></Bal>
<Ntry><Amt Ccy="EUR">200.50</Amt><CdtDbtInd>CRDT</CdtDbtInd><ValDt><Dt>2025-04-02</Dt></ValDt><NtryDtls><TxDtls><RmtInf><Ustrd>Facture VEN-12</Ustrd></RmtInf></TxDtls></NtryDtls></Ntry>
<Ntry><Amt Ccy="EUR">50.00</Amt><CdtDbtInd>DBIT</CdtDbtInd><ValDt><Dt>2025-04-03</Dt></ValDt></Ntry>
</Stmt>
<Stmt><Id>2025-042</Id><ElctrncSeqNb>42</ElctrncSeqNb><Acct><Id><IBAN>BE68539007547034</IBAN></Id></Acct>
<Bal><Tp><CdOrPrtry><Cd>OPBD</Cd></CdOrPrtry></Tp><Amt Ccy="EUR">1150.50</Amt><CdtDbtInd>CRDT</CdtDbtInd></Bal>
<Bal><Tp><CdOrPrtry><Cd>CLBD</Cd></CdOrPrtry></Tp><Amt Ccy="EUR">999.99</Amt><CdtDbtInd>CRDT</CdtDbtInd></Bal>
<Ntry><Amt Ccy="EUR">10.00</Amt><CdtDbtInd>DBIT</CdtDbtInd><ValDt><Dt>2025-04-09</Dt></ValDt></Ntry>
</Stmt>
</BkToCstmrStmt></Document>
)";

// In the first statement 1000.00 + 200.50 - 50.00 gives 1150.50, which is its closing balance. In
// the second 1150.50 - 10.00 gives 1140.50, while the file says 999.99.
TEST_F(DataSecurityViewTest, ACamtStatementThatDoesNotBalanceShowsInRed)
{
    open();
    auto* pane = qobject_cast<BankFilePane*>(view->tabs()->pane());
    launch(pane->activate(), u"t"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return requestsTo("/integrations/file_import/activate") == 1; }));
    kvtest::drainEvents();
    launch(pane->send(PickedFile{.name = u"releve.xml"_s, .path = {}, .bytes = kCamt}), u"t"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return !pane->busy() && pane->result().has_value(); }));
    EXPECT_EQ(pane->result()->value("kind", ""), "camt.053");
    // Two movements in the first statement and one in the second. The failed balance does not keep
    // the second statement's movement from being created.
    EXPECT_EQ(pane->result()->value("transactions_created", 0), 3);
    // The object name carries the verdict: fiduStatement for the statement that adds up,
    // fiduStatementFailed for the other.
    EXPECT_EQ(pane->findChildren<FiduKv*>(u"fiduStatement"_s).size(), 1);
    EXPECT_EQ(pane->findChildren<FiduKv*>(u"fiduStatementFailed"_s).size(), 1);

    // Sent again, every movement is already there.
    launch(pane->send(PickedFile{.name = u"releve.xml"_s, .path = {}, .bytes = kCamt}), u"t"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return !pane->busy() && pane->result().has_value(); }));
    // The fallback is -1 because the expected count is 0; with 0 as fallback a missing key would
    // pass unnoticed.
    EXPECT_EQ(pane->result()->value("transactions_created", -1), 0);
    EXPECT_EQ(pane->result()->value("transactions_duplicates", 0), 3);
}

TEST_F(DataSecurityViewTest, TheMigrationRefusesAReportWithErrorsAndImportsOnce)
{
    open();
    view->tabs()->selectTab(u"migration"_s);
    auto* pane = qobject_cast<MigrationPane*>(view->tabs()->pane());
    ASSERT_NE(pane, nullptr);
    // Both uploads below carry these same bytes. They differ in file name and in source, so the
    // rows themselves are not what separates the report with errors from the one without.
    const QByteArray rows = "Compte;Libellé;Type\n600000;Achats;charge\n700000;Ventes;produit\n";

    launch(pane->pickFile(PickedFile{.name = u"plan_errors.csv"_s, .path = {}, .bytes = rows}), u"t"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return pane->report().has_value() && !pane->busy(); }));
    auto* errors = pane->findChild<FiduWarnings*>(u"fiduMigErrors"_s);
    ASSERT_NE(errors, nullptr);
    // The pane lists at most part of a long report, here 30 messages.
    EXPECT_EQ(errors->messages().size(), 30); // of 45
    // With errors the commit button is present but disabled. Without a report, and again after a
    // commit, it does not exist at all, which is why the later checks look for null.
    EXPECT_FALSE(pane->findChild<QPushButton*>(u"fiduMigCommit"_s)->isEnabled());

    // Another source drops the preview; a new file is checked again.
    pane->setSource(u"bob"_s);
    EXPECT_FALSE(pane->report().has_value());
    EXPECT_EQ(pane->findChild<QPushButton*>(u"fiduMigCommit"_s), nullptr);
    launch(pane->pickFile(PickedFile{.name = u"plan.csv"_s, .path = {}, .bytes = rows}), u"t"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return pane->report().has_value() && !pane->busy(); }));
    auto* commit = pane->findChild<QPushButton*>(u"fiduMigCommit"_s);
    ASSERT_TRUE(commit && commit->isEnabled());
    QTest::mouseClick(commit, Qt::LeftButton);
    // The report stays in place after the commit, so its committed flag marks the end of the
    // import, not the mere presence of a report.
    ASSERT_TRUE(kvtest::runUntil([&] { return pane->report() && pane->report()->value("committed", false); }));
    // The two previews reported no change; the commit reported one.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(pane->findChild<QPushButton*>(u"fiduMigCommit"_s), nullptr);
    EXPECT_EQ(view->tabs()->pane(), pane);
    EXPECT_TRUE(QDir(preview.path()).entryList(QDir::Files).isEmpty());

    // Builds "source/kind:flag" from each migration request. The 19 is the length of
    // "/dossier-migration/", and the first form part holds 0 for a check and 1 for the import, so
    // "bob/accounts:1" is the commit. The refused report never led to a request with 1.
    std::vector<std::string> commits;
    for (const auto& r : service().requests())
        if (r.path.find("/dossier-migration/") != std::string::npos)
            commits.push_back(r.path.substr(r.path.find("/dossier-migration/") + 19) + ":"
                              + (r.parts.empty() ? std::string() : r.parts.front().content));
    EXPECT_EQ(commits, (std::vector<std::string>{"winbooks/accounts:0", "bob/accounts:0", "bob/accounts:1"}));
}

TEST_F(DataSecurityViewTest, AnEncoderIsRefusedTheAccessLogAndTheBackups)
{
    // The collaborator encodes; the log and the backups are the managers'.
    api = std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity,
                                      tokenFor(seed().collaborator.email));
    // The dossier is one of the collaborator's own, so the refusal comes from the role and not
    // from a dossier out of reach.
    company.publicToken = QString::fromStdString(seed().collaboratorDossiers.front());
    // Opened after the client was replaced: the view is given a reference to the client of that
    // moment, and the assignment destroyed the earlier one.
    open();
    for (const QString& tab : {u"access"_s, u"backups"_s}) {
        view->tabs()->selectTab(tab);
        ASSERT_TRUE(loaded());
        // A refused fetch ends the loading as well, and the pane then holds a message with a retry
        // button instead of its content.
        auto* refused = view->tabs()->pane()->findChild<ErrorMessage*>();
        ASSERT_NE(refused, nullptr) << tab.toStdString();
        EXPECT_FALSE(refused->message().isEmpty());
        EXPECT_NE(refused->retryButton(), nullptr);
    }
}

TEST_F(DataSecurityViewTest, TheIntegrityChainShowsItsVerdictAndShortValues)
{
    open();
    view->tabs()->selectTab(u"integrity"_s);
    auto* pane = qobject_cast<IntegrityPane*>(view->tabs()->pane());
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(labels().contains(Strings::of(u"fd.integrity.hint"_s)));
    EXPECT_EQ(requestsTo("/integrity/chain"), 0u); // nothing before the user asks
    QTest::mouseClick(pane->findChild<QPushButton*>(u"integrity-verify"_s), Qt::LeftButton);
    // Waits for the widget of the good verdict itself, so a chain reported as broken would make
    // this wait fail.
    ASSERT_TRUE(kvtest::runUntil([&] { return pane->findChild<QWidget*>(u"fiduIntegrityOk"_s) != nullptr; }));
    QStringList values;
    for (FiduKv* kv : pane->findChildren<FiduKv*>())
        values << kv->value();
    // Long values are shown as their first 16 characters followed by three dots. When the check
    // fails, the values found are printed.
    EXPECT_TRUE(values.contains(u"9f86d081884c7d65..."_s)) << values.join(u" | "_s).toStdString();
}

TEST_F(DataSecurityViewTest, Pictures)
{
    // Without a target folder the case is skipped; with one it writes twelve pictures, six tabs in
    // two themes.
    const QString dir = shotDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    QDir().mkpath(dir);
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        // The theme is chosen before the view is built, and each theme gets a page of its own.
        useTheme(theme);
        open();
        for (const QString& tab : {u"bank"_s, u"migration"_s, u"integrity"_s, u"access"_s, u"gdpr"_s, u"backups"_s}) {
            view->tabs()->selectTab(tab);
            ASSERT_TRUE(loaded());
            // This pane asks the service nothing until told to, so the check is run here to have a
            // verdict in the picture.
            if (auto* integrity = qobject_cast<IntegrityPane*>(view->tabs()->pane())) {
                launch(integrity->verify(), u"t"_s);
                ASSERT_TRUE(kvtest::runUntil([&] { return !integrity->busy(); }));
            }
            kvtest::drainEvents();
            // The name holds tab and theme, for example fidu-data-bank-papier.png, so no picture
            // overwrites another of the same run.
            kvtest::savePicture(window->grab(), dir + u"/fidu-data-"_s + tab + u"-"_s + theme + u".png"_s);
        }
        nav->pop();
        kvtest::drainEvents();
    }
}

} // namespace
