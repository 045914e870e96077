// The review dialog against the test service: validation of a known party's invoice, the checks
// that keep a request from leaving, the draft that carries only the extracted data, the
// two-press deletion, a new party created on validation; and pictures of the review.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPushButton>

#include "features/imports/ui/import_review.h"
#include "features/imports/ui/import_review_dialog.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/endpoints/document_imports.h"
#include "services/http/http_client.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/run_task.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "util/async.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

class ImpReviewDialogTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        AppLocale::instance().code.set(u"en"_s);
        useTheme(u"papier"_s);
        api = std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, vault, device, adminToken());
        nav = kvtest::showNavigatorWindow(window, QSize(1400, 900));
        view = new QWidget;
        view->setObjectName(u"documentsView"_s);
        nav->open(RouteKind::page, view, {});
        nav->finishAnimations();
        company.publicToken = token();
        company.name = u"Dossier"_s;
    }
    void TearDown() override
    {
        window.reset();
        kvtest::runUntil([this] { return api->httpClient()->inFlight() == 0; });
        kvtest::drainEvents();
        AppLocale::instance().code.set(u"fr"_s);
    }

    QString token() const { return QString::fromStdString(seed().dossiers.back().publicToken); }
    std::string companyPath() const { return "/v1/companies/" + seed().dossiers.back().publicToken; }

    std::int64_t seededImportId(const QString& name)
    {
        const auto page = kvtest::run(api->documentImports().documentImports(token(), {}));
        EXPECT_TRUE(page.value);
        std::string seen;
        if (page.value)
            for (const DocumentImport& i : page.value->data) {
                if (i.originalName == name)
                    return i.id;
                seen += " " + i.originalName.toStdString();
            }
        ADD_FAILURE() << "no import " << name.toStdString() << " among" << seen;
        return 0;
    }

    // Opens the review of the seeded import and waits for its dialog.
    ImportReviewDialog* open(const QString& name)
    {
        const std::int64_t id = seededImportId(name);
        answered = false;
        outcome.reset();
        launch(
            [this, id]() -> QCoro::Task<void> {
                std::optional<ImportReviewOutcome> got = co_await openImportReview(view, *api, company, id);
                outcome = std::move(got);
                answered = true;
            },
            u"test review"_s);
        EXPECT_TRUE(kvtest::runUntil([this] { return dialog() != nullptr; }));
        nav->finishAnimations();
        service().clearRequests();
        return dialog();
    }
    ImportReviewDialog* dialog() const
    {
        Route* top = nav->topmost();
        if (!top || top->name() != u"importReview" || !top->content())
            return nullptr;
        return top->content()->findChild<ImportReviewDialog*>();
    }
    QPushButton* button(const QString& name) const
    {
        return dialog() ? dialog()->findChild<QPushButton*>(name) : nullptr;
    }
    void click(const QString& name)
    {
        QPushButton* b = button(name);
        ASSERT_TRUE(b) << name.toStdString();
        ASSERT_TRUE(b->isEnabled()) << name.toStdString();
        b->click();
    }
    std::vector<kvts::LoggedRequest> sent(const std::string& method)
    {
        std::vector<kvts::LoggedRequest> out;
        for (const auto& r : service().requests())
            if (r.method == method && r.path.rfind(companyPath() + "/document-imports", 0) == 0)
                out.push_back(r);
        return out;
    }
    void shoot(const QString& name)
    {
        if (shotDir().isEmpty() || !dialog())
            return;
        QDir().mkpath(shotDir());
        nav->finishAnimations();
        kvtest::drainEvents();
        window->grab().save(shotDir() + u"/import-review-"_s + name + u".png"_s);
    }

    Preferences prefs;
    kvtest::MemorySecretStore vault;
    DeviceIdentity device{vault, prefs};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
    QWidget* view = nullptr;
    Company company;
    bool answered = false;
    std::optional<ImportReviewOutcome> outcome;
};

// The dock chip names the import by its party and number in the text's own place, in each language.
TEST_F(ImpReviewDialogTest, DockTitleFillsInThePartyAndNumber)
{
    ImportReviewDialog* review = open(u"office-plus-2025-118.pdf"_s);
    ASSERT_TRUE(review);
    const struct {
        const char* language;
        QString title;
    } cases[] = {
        {"fr", u"Validation · Office Plus SA IMP-VDAM-004"_s},
        {"nl", u"Validatie · Office Plus SA IMP-VDAM-004"_s},
        {"en", u"Validation · Office Plus SA IMP-VDAM-004"_s},
        {"de", u"Prüfung · Office Plus SA IMP-VDAM-004"_s},
    };
    for (const auto& c : cases) {
        AppLocale::instance().code.set(QString::fromLatin1(c.language));
        EXPECT_EQ(review->dockTitle(), c.title) << c.language;
    }
}

TEST_F(ImpReviewDialogTest, ValidatesAKnownPartysInvoice)
{
    ImportReviewDialog* review = open(u"facture-gilson-novembre.pdf"_s);
    ASSERT_TRUE(review);
    ASSERT_TRUE(review->state().thirdParty) << "the service's suggestion is chosen";
    EXPECT_TRUE(review->findChild<QWidget*>(u"detectionBanner"_s));
    shoot(u"known-party"_s);
    click(u"validate"_s);
    ASSERT_TRUE(kvtest::runUntil([this] { return answered; }));
    ASSERT_TRUE(outcome && outcome->validated);
    EXPECT_EQ(outcome->validated->import.status, u"validated"_s);
    const auto posts = sent("POST");
    ASSERT_EQ(posts.size(), 1u);
    const Json body = Json::parse(posts.front().body);
    EXPECT_TRUE(body.contains("third_party_id"));
    EXPECT_FALSE(body.contains("new_third_party"));
    EXPECT_FALSE(body.contains("force"));
}

TEST_F(ImpReviewDialogTest, FailedCheckSendsNothing)
{
    ImportReviewDialog* review = open(u"facture-quincaillerie-0412.pdf"_s);
    ASSERT_TRUE(review);
    review->state().date.reset();
    click(u"validate"_s);
    ASSERT_TRUE(kvtest::runUntil([this] { return dialog() && dialog()->findChild<QWidget*>(u"reviewError"_s); }));
    auto* text = dialog()->findChild<QLabel*>(u"reviewErrorText"_s);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), Strings::of(u"imports.error_date"_s));
    kvtest::drainEvents();
    EXPECT_TRUE(sent("POST").empty());
    EXPECT_FALSE(answered);
}

TEST_F(ImpReviewDialogTest, DraftCarriesOnlyTheExtractedData)
{
    ImportReviewDialog* review = open(u"office-plus-2025-118.pdf"_s);
    ASSERT_TRUE(review);
    review->state().number = u"OP-118-bis"_s;
    click(u"saveDraft"_s);
    ASSERT_TRUE(kvtest::runUntil([this] { return answered; }));
    ASSERT_TRUE(outcome && outcome->saved);
    ASSERT_TRUE(outcome->saved->extracted);
    EXPECT_EQ(outcome->saved->extracted->number, u"OP-118-bis"_s);
    const auto patches = sent("PATCH");
    ASSERT_EQ(patches.size(), 1u);
    const Json body = Json::parse(patches.front().body);
    ASSERT_EQ(body.size(), 1u);
    EXPECT_TRUE(body.contains("extracted"));
}

TEST_F(ImpReviewDialogTest, DeletionTakesTwoPresses)
{
    ImportReviewDialog* review = open(u"delcourt-impression.pdf"_s);
    ASSERT_TRUE(review);
    click(u"deleteImport"_s);
    kvtest::drainEvents();
    EXPECT_EQ(button(u"deleteImport"_s)->text(), Strings::of(u"imports.delete_confirm"_s));
    click(u"cancelDelete"_s);
    kvtest::drainEvents();
    EXPECT_EQ(button(u"deleteImport"_s)->text(), Strings::of(u"imports.delete"_s));
    EXPECT_TRUE(sent("DELETE").empty());

    click(u"deleteImport"_s);
    kvtest::drainEvents();
    click(u"deleteImport"_s);
    ASSERT_TRUE(kvtest::runUntil([this] { return answered; }));
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->deleted);
    EXPECT_EQ(sent("DELETE").size(), 1u);
}

TEST_F(ImpReviewDialogTest, NewPartyIsCreatedOnValidation)
{
    ImportReviewDialog* review = open(u"scan-sans-titre.pdf"_s);
    ASSERT_TRUE(review);
    ASSERT_FALSE(review->state().thirdParty) << "the scan names no party";
    click(u"createThirdParty"_s);
    ASSERT_TRUE(kvtest::runUntil([this] { return dialog() && dialog()->findChild<QLineEdit*>(u"tp_name"_s); }));
    review->state().tpName = u"Imprimerie Neuve"_s;
    review->state().tpVat = u"be 0123.456.749"_s;
    shoot(u"new-party"_s);
    click(u"validate"_s);
    ASSERT_TRUE(kvtest::runUntil([this] { return answered; }));
    ASSERT_TRUE(outcome && outcome->validated);
    const Json body = Json::parse(sent("POST").front().body);
    ASSERT_TRUE(body.contains("new_third_party"));
    EXPECT_EQ(body["new_third_party"]["vat_number"], "BE0123456749");
    EXPECT_EQ(body["new_third_party"]["type"], "supplier");
}

} // namespace
