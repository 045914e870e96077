// The review dialog against the test service: validation of a known party's invoice, the checks
// that keep a request from leaving, the draft that carries only the extracted data, the
// two-press deletion, a new party created on validation; and pictures of the review.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantAnimation>
#include <QWheelEvent>

#include "features/imports/ui/import_lines_section.h"
#include "features/imports/ui/import_review.h"
#include "features/imports/ui/import_review_dialog.h"
#include "features/imports/ui/import_review_preview.h"
#include "kit/controls/buttons.h"
#include "kit/dialogs/pdf_view.h"
#include "kit/fields/select_field.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/endpoints/document_imports.h"
#include "services/http/http_client.h"
#include "support/kept_colours.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/run_task.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "util/async.h"
#include "util/formats.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Whether the viewer's page shows ink on screen (pages are drawn off the interface thread).
bool pageInked(const PdfView* view)
{
    // A missing viewer, one still loading or one showing its fallback counts as no ink, so callers
    // can poll this from the start without checking the state first.
    if (!view || view->state() != PdfView::State::shown)
        return false;
    const QImage image = view->pageView()->viewport()->grab().toImage();
    int dark = 0;
    // Counts pixels with a grey value below 100. A pixel of 0x33 in all three channels has grey 51
    // and counts, while white paper at 255 doesn't. The threshold of 50 such pixels keeps a few
    // stray dark ones from passing for a drawn page.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 100;
    return dark > 50;
}

// Each test gets a client to the test service, a window with a navigator, and the last seeded
// dossier as its company. open() starts the review as a running task and hands back its dialog
// while the task still waits. The test then acts on the dialog and polls answered before it reads
// outcome.
class ImpReviewDialogTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        AppLocale::instance().code.set(u"en"_s);
        useTheme(u"papier"_s);
        api = std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, vault, device, adminToken());
        freshWindow();
        company.publicToken = token();
        company.name = u"Dossier"_s;
    }
    void TearDown() override
    {
        // The window goes first, taking the dialogs with it. Then the client, which must still
        // exist here, is given time to finish its open requests, and the events they leave behind
        // are run before the members are destroyed.
        window.reset();
        kvtest::runUntil([this] { return api->httpClient()->inFlight() == 0; });
        kvtest::drainEvents();
        // The language belongs to the whole process, not to the fixture, so it is set back to
        // French for whatever runs next.
        AppLocale::instance().code.set(u"fr"_s);
    }

    // A new window over the documents view; what stood open before is gone with its window.
    void freshWindow()
    {
        // Pointers into the old window, such as a dialog returned by open() or a control found in
        // it, are dead after this. Tests that loop call this at the end of a turn, because
        // otherwise dialog() could find the former review at once and the next open() would return
        // that one.
        window.reset();
        kvtest::drainEvents();
        nav = kvtest::showNavigatorWindow(window, QSize(1400, 900));
        view = new QWidget;
        view->setObjectName(u"documentsView"_s);
        nav->open(RouteKind::page, view, {});
        nav->finishAnimations();
    }

    // This and companyPath() must name the same dossier: the client writes to the one, and sent()
    // filters the log by the other.
    QString token() const { return QString::fromStdString(seed().dossiers.back().publicToken); }
    std::string companyPath() const { return "/v1/companies/" + seed().dossiers.back().publicToken; }

    // Looks the import up by its original file name in a single listing. If the name is absent,
    // the test is marked failed with the names that were seen, and the caller goes on with 0.
    std::int64_t seededImportId(const QString& name)
    {
        const auto page = kvtest::run(api->documentImports().documentImports(DossierToken{token()}, {}));
        // The checks here are EXPECT and not ASSERT because the method returns a value, and a
        // fatal assertion can only stand in a function returning void.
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
    ImportReviewDialog* open(const QString& name) { return openId(seededImportId(name)); }
    // Returns as soon as the dialog is on top, not when the review ends. The result is null if the
    // dialog never came, so callers assert it. A draft, when given, is the docked state the review
    // is to be filled from.
    ImportReviewDialog* openId(std::int64_t id, std::optional<DockedSheet> draft = std::nullopt)
    {
        // Both are cleared so that a second review in the same test can't be taken for finished on
        // the strength of the first one's result.
        answered = false;
        outcome.reset();
        launch(
            [this, id, draft]() -> QCoro::Task<void> {
                // The task stays suspended here while the dialog is open. The outcome is stored
                // before answered turns true, so a test that has seen answered can read the
                // outcome straight away.
                std::optional<ImportReviewOutcome> got = co_await openImportReview(view, *api, company, id, draft);
                outcome = std::move(got);
                answered = true;
            },
            u"test review"_s);
        EXPECT_TRUE(kvtest::runUntil([this] { return dialog() != nullptr; }));
        nav->finishAnimations();
        // What was requested up to now, such as the listing that found the import, is dropped from
        // the log. The counts that sent() gives therefore start with the open dialog.
        service().clearRequests();
        return dialog();
    }
    // Found afresh on each call through the topmost route. It gives null once the review has
    // closed, or while another route stands above it, so it can be used in a wait.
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
    // A fatal check in here ends this helper and not the test that called it. The check for an
    // enabled button matters because Qt ignores click() on a disabled one, and the test would then
    // only fail later, in a wait that runs out.
    void click(const QString& name)
    {
        QPushButton* b = button(name);
        ASSERT_TRUE(b) << name.toStdString();
        ASSERT_TRUE(b->isEnabled()) << name.toStdString();
        b->click();
    }
    // Matches the method exactly and the path by its beginning: rfind() with position 0 finds the
    // prefix only at the start. Requests to the listing and to a single import under it are thus
    // both included, in the order of the log.
    std::vector<kvts::LoggedRequest> sent(const std::string& method)
    {
        std::vector<kvts::LoggedRequest> out;
        for (const auto& r : service().requests())
            if (r.method == method && r.path.rfind(companyPath() + "/document-imports", 0) == 0)
                out.push_back(r);
        return out;
    }
    // An import of a real picture, uploaded as the panel does.
    std::int64_t uploadedPicture()
    {
        QImage image(640, 900, QImage::Format_RGB32);
        image.fill(QColor(0xF4, 0xEF, 0xE4));
        QPainter painter(&image);
        painter.setPen(QPen(QColor(0x33, 0x33, 0x33), 3));
        for (int y = 60; y < 860; y += 48)
            painter.drawLine(60, y, y % 96 ? 580 : 380, y);
        painter.end();
        // The file lives in a temporary folder that is removed when this method returns. That is
        // late enough, since run() hands back the finished upload's answer first.
        QTemporaryDir dir;
        const QString path = dir.filePath(u"ticket-parking.jpg"_s);
        EXPECT_TRUE(image.save(path, "JPG"));
        std::vector<ImportFile> files{ImportFile{path, {}}};
        const auto batch =
            kvtest::run(api->documentImports().uploadDocumentImports(DossierToken{token()}, files, std::nullopt));
        EXPECT_TRUE(batch.value);
        // A failed upload or an empty batch gives 0 in place of an id.
        return batch.value && !batch.value->imports.empty() ? batch.value->imports.front().id : 0;
    }
    // The dialog's controls while the review's preview has settled (a PDF shown, or its fallback).
    PdfView* shownPdf()
    {
        // Waits for the viewer to leave its loading state, which it also does when the file can't
        // be shown. Callers that need the page itself still have to check for the shown state or
        // for ink.
        PdfView* pdf = nullptr;
        EXPECT_TRUE(kvtest::runUntil([&] {
            pdf = dialog() ? dialog()->findChild<PdfView*>() : nullptr;
            return pdf && pdf->state() != PdfView::State::loading;
        }));
        return pdf;
    }
    void shoot(const QString& name)
    {
        // Without a folder for pictures this does nothing, so tests can call it in passing.
        // Running animations are brought to their end first, so that the picture shows the dialog
        // at rest.
        if (shotDir().isEmpty() || !dialog())
            return;
        QDir().mkpath(shotDir());
        nav->finishAnimations();
        kvtest::drainEvents();
        kvtest::savePicture(window->grab(), shotDir() + u"/import-review-"_s + name + u".png"_s);
    }

    // The order of these members counts. The device identity is built from the vault and the
    // preferences, so it follows them. The client is built from those three and comes after them,
    // which means it is destroyed before what it was given.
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
    // The expected titles are written out in full instead of being put together from the string
    // table, so a text that loses its place for the party and number is noticed.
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
        // The dialog stays open throughout. Its title has to follow the language at the moment of
        // the call, not the one it was opened in.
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
    // An outcome can also stand for a saved draft or a deletion, so having one isn't enough: the
    // validated part must be filled.
    ASSERT_TRUE(outcome && outcome->validated);
    EXPECT_EQ(outcome->validated->import.status, u"validated"_s);
    const auto posts = sent("POST");
    ASSERT_EQ(posts.size(), 1u);
    const Json body = Json::parse(posts.front().body);
    // A party that is already known travels as its id alone. The keys for a new party and for
    // forcing the validation must be absent from the body, not merely empty or false.
    EXPECT_TRUE(body.contains("third_party_id"));
    EXPECT_FALSE(body.contains("new_third_party"));
    EXPECT_FALSE(body.contains("force"));
}

// The analysis sends known warnings as codes: the box reads them in words, each as a sentence,
// and keeps a warning it has no words for as sent.
TEST_F(ImpReviewDialogTest, WarningsReadInWordsAndUnknownOnesAsSent)
{
    const auto page = kvtest::run(api->documentImports().documentImports(DossierToken{token()}, {}));
    ASSERT_TRUE(page.value);
    ASSERT_FALSE(page.value->data.empty());
    // The request is put together by hand and shown directly, because the seeded import's own
    // warnings have to be replaced by one known code and one free text.
    ImportReviewRequest request;
    request.company = company;
    request.imp = page.value->data.front();
    request.imp.warnings = {u"totals_mismatch"_s, u"Page 2 is cut off"_s};
    launch(
        [this, request]() -> QCoro::Task<void> {
            outcome = co_await showImportReview(view, *api, request);
            answered = true;
        },
        u"test review"_s);
    ASSERT_TRUE(kvtest::runUntil([this] { return dialog() != nullptr; }));
    nav->finishAnimations();
    auto* box = dialog()->findChild<QWidget*>(u"reviewWarnings"_s);
    ASSERT_TRUE(box);
    QStringList lines;
    for (const QLabel* label : box->findChildren<QLabel*>())
        if (!label->text().isEmpty()) // the icon's
            lines << label->text();
    // The order is compared too: the heading first, then the warnings in the order in which the
    // import carries them.
    EXPECT_EQ(lines, (QStringList{u"Things to check"_s, u"Totals differ from the lines"_s, u"Page 2 is cut off"_s}));
}

TEST_F(ImpReviewDialogTest, FailedCheckSendsNothing)
{
    ImportReviewDialog* review = open(u"facture-quincaillerie-0412.pdf"_s);
    ASSERT_TRUE(review);
    // The date is taken out of the review's state directly. The validate button stays enabled even
    // so, as click() insists, and the check happens when it is pressed.
    review->state().date.reset();
    click(u"validate"_s);
    ASSERT_TRUE(kvtest::runUntil([this] { return dialog() && dialog()->findChild<QWidget*>(u"reviewError"_s); }));
    auto* text = dialog()->findChild<QLabel*>(u"reviewErrorText"_s);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), Strings::of(u"imports.error_date"_s));
    // Pending events are run before looking at the log, so that a request started in spite of the
    // failed check would have its chance to appear there. The review must also still be waiting
    // for an answer.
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
    // The service's answer, not the dialog's state, is what shows here that the changed number was
    // stored.
    ASSERT_TRUE(outcome->saved->extracted);
    EXPECT_EQ(outcome->saved->extracted->number, u"OP-118-bis"_s);
    const auto patches = sent("PATCH");
    ASSERT_EQ(patches.size(), 1u);
    const Json body = Json::parse(patches.front().body);
    // Exactly one key is allowed. A draft that also sent a party or a status, for example, would
    // fail here even though the extracted data were right.
    ASSERT_EQ(body.size(), 1u);
    EXPECT_TRUE(body.contains("extracted"));
}

TEST_F(ImpReviewDialogTest, DeletionTakesTwoPresses)
{
    ImportReviewDialog* review = open(u"delcourt-impression.pdf"_s);
    ASSERT_TRUE(review);
    click(u"deleteImport"_s);
    kvtest::drainEvents();
    // The first press only turns the button into its own confirmation. It is looked up by name
    // again after each step, so the test doesn't depend on the same button object surviving.
    EXPECT_EQ(button(u"deleteImport"_s)->text(), Strings::of(u"imports.delete_confirm"_s));
    click(u"cancelDelete"_s);
    kvtest::drainEvents();
    EXPECT_EQ(button(u"deleteImport"_s)->text(), Strings::of(u"imports.delete"_s));
    EXPECT_TRUE(sent("DELETE").empty());

    // Cancelling has to take the dialog back to the start: deleting needs two further presses, and
    // the earlier press must not count as one of them. The whole exchange ends in a single DELETE.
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
    // The values go straight into the state, which is what validation reads. The wait above only
    // makes sure that the section for a new party has opened.
    review->state().tpName = u"Imprimerie Neuve"_s;
    review->state().tpVat = u"be 0123.456.749"_s;
    shoot(u"new-party"_s);
    click(u"validate"_s);
    ASSERT_TRUE(kvtest::runUntil([this] { return answered; }));
    ASSERT_TRUE(outcome && outcome->validated);
    const Json body = Json::parse(sent("POST").front().body);
    ASSERT_TRUE(body.contains("new_third_party"));
    // The number is brought into one form before it is sent: "be 0123.456.749" loses its space and
    // dots and gets capital letters. The type wasn't chosen in this test, so "supplier" is what
    // this import's new party gets by itself.
    EXPECT_EQ(body["new_third_party"]["vat_number"], "BE0123456749");
    EXPECT_EQ(body["new_third_party"]["type"], "supplier");
}

TEST_F(ImpReviewDialogTest, TheImportsPdfStandsBesideTheFields)
{
    ImportReviewDialog* review = open(u"facture-gilson-novembre.pdf"_s);
    ASSERT_TRUE(review);
    PdfView* pdf = shownPdf();
    ASSERT_TRUE(pdf);
    EXPECT_EQ(pdf->state(), PdfView::State::shown) << "the viewer fetches the file without a session";
    EXPECT_TRUE(kvtest::runUntil([pdf] { return pageInked(pdf); })) << "the page is drawn";
    auto* preview = review->findChild<ImportReviewPreview*>();
    ASSERT_TRUE(preview && preview->url());
    EXPECT_TRUE(preview->url()->contains(u"/signed-files/document-imports/"_s)) << preview->url()->toStdString();
    EXPECT_FALSE(review->findChild<QWidget*>(u"previewFallback"_s));
    auto* form = review->findChild<QWidget*>(u"reviewForm"_s);
    ASSERT_TRUE(form);
    // Both rectangles are relative to the widget's own parent, so comparing them works as long as
    // the preview and the form are placed side by side in the same one.
    EXPECT_LT(preview->geometry().right(), form->geometry().left()) << "the file stands left of the form";
    EXPECT_EQ(preview->geometry().top(), form->geometry().top());
}

TEST_F(ImpReviewDialogTest, EveryFieldAndSelectShowsItsLabel)
{
    ImportReviewDialog* review = open(u"scan-sans-titre.pdf"_s);
    ASSERT_TRUE(review);
    click(u"createThirdParty"_s);
    ASSERT_TRUE(kvtest::runUntil([this] {
        // Being present isn't enough here: the select must be visible, because the loop below
        // expects visible labels for the new party's fields as well.
        auto* country = dialog() ? dialog()->findChild<SelectField*>(u"tp_country"_s) : nullptr;
        return country && country->isVisible();
    }));
    kvtest::drainEvents();
    // Each pair holds a control's object name and the key of its label text. The label is found by
    // adding "Label" to the name, so "tp_iban" leads to "tp_ibanLabel"; renaming a control means
    // renaming its label too.
    const std::pair<const char16_t*, const char16_t*> fields[] = {
        {u"documentType", u"imports.document_type"},
        {u"nature", u"imports.nature"},
        {u"number", u"imports.number"},
        {u"date", u"imports.date"},
        {u"dueDate", u"imports.due_date"},
        {u"currency", u"imports.currency"},
        {u"tp_name", u"imports.tp_name"},
        {u"tp_country", u"imports.tp_country"},
        {u"tp_language", u"imports.tp_language"},
        {u"tp_iban", u"imports.tp_iban"},
    };
    for (const auto& [name, key] : fields) {
        const QString control = QString::fromUtf16(name);
        SCOPED_TRACE(control.toStdString());
        auto* label = dialog()->findChild<QLabel*>(control + u"Label"_s);
        ASSERT_TRUE(label);
        EXPECT_TRUE(label->isVisible());
        EXPECT_EQ(label->text(), Strings::of(QString::fromUtf16(key)));
        // The buddy ties the label to its control for the keyboard. The accessible name must equal
        // the visible text, so that a screen reader says what the eye reads.
        ASSERT_TRUE(label->buddy());
        EXPECT_EQ(label->buddy()->objectName(), control);
        EXPECT_EQ(label->buddy()->accessibleName(), label->text());
        // A label and its control may sit in different parents, so both positions are brought into
        // the dialog's coordinates before they are compared.
        EXPECT_LT(label->mapTo(dialog(), QPoint()).y(), label->buddy()->mapTo(dialog(), QPoint()).y())
            << "the label stands above its control";
    }
}

TEST_F(ImpReviewDialogTest, AKnownPartyIsPickedWithTheArrowsAndEnter)
{
    ImportReviewDialog* review = open(u"scan-sans-titre.pdf"_s);
    ASSERT_TRUE(review);
    ASSERT_FALSE(review->state().thirdParty);
    // A party with a code: its offer reads "name   code", which must still pick it.
    std::optional<ThirdParty> wanted;
    // An empty search offers parties to choose from. The name needs at least four characters
    // because that many are typed below.
    for (const ThirdParty& party : review->state().search(QString()))
        if (!party.code.isEmpty() && party.name.size() >= 4) {
            wanted = party;
            break;
        }
    ASSERT_TRUE(wanted) << "the seed has coded parties";
    const QString typed = wanted->name.left(4);
    // Four letters can match several parties, so the wanted one's place among the offers is worked
    // out with the same search that the state provides. The test relies on the popup listing them
    // in that order.
    const std::vector<ThirdParty> offers = review->state().search(typed);
    const auto place =
        std::find_if(offers.begin(), offers.end(), [&](const ThirdParty& p) { return p.id == wanted->id; })
        - offers.begin();
    ASSERT_LT(place, std::ssize(offers));

    auto* search = review->findChild<QLineEdit*>(u"thirdPartySearch"_s);
    ASSERT_TRUE(search);
    search->setFocus();
    QTest::keyClicks(search, typed);
    QAbstractItemView* popup = search->completer()->popup();
    ASSERT_TRUE(kvtest::runUntil([popup] { return popup->isVisible(); }));
    // The first press of the down key selects the first row, hence one press more than the place:
    // for place 2 the loop runs for 0, 1 and 2 and ends on the third row. The keys go to the
    // popup, which takes the keyboard while it is open.
    for (qsizetype i = 0; i <= place; ++i)
        QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Return);
    ASSERT_TRUE(kvtest::runUntil([review] { return review->state().thirdParty.has_value(); }));
    EXPECT_EQ(review->state().thirdParty->id, wanted->id);
    // A party picked by hand is recorded as such, in place of any way in which the analysis might
    // have found it.
    EXPECT_EQ(review->state().detectedVia, u"manual"_s);
    ASSERT_TRUE(kvtest::runUntil([this] { return dialog()->findChild<QWidget*>(u"detectionBanner"_s) != nullptr; }));
    // The field is looked up again through the dialog, so the check reads the one on show after
    // the pick.
    auto* shown = dialog()->findChild<QLineEdit*>(u"thirdPartySearch"_s);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->text(), importreview::thirdPartyLabel(*wanted));
}

TEST_F(ImpReviewDialogTest, DateFieldsShowTheDatesAndTheDueDateClears)
{
    // A draft that holds both dates: the seeded import reads no due date.
    DockedSheet draft;
    draft.kind = u"import_review"_s;
    // The docked data keeps dates as text with a time. Only the day matters to the review: the
    // second value has to come back as 15 December 2025.
    draft.data = Json{{"date", "2025-11-16T00:00:00.000"}, {"due_date", "2025-12-15T00:00:00.000"}};
    ImportReviewDialog* review = openId(seededImportId(u"facture-gilson-novembre.pdf"_s), draft);
    ASSERT_TRUE(review);
    ASSERT_TRUE(review->state().date && review->state().dueDate);
    EXPECT_EQ(*review->state().dueDate, QDate(2025, 12, 15));
    auto* date = review->findChild<QLineEdit*>(u"date"_s);
    auto* due = review->findChild<QLineEdit*>(u"dueDate"_s);
    auto* clear = review->findChild<QAction*>(u"dueDateClear"_s);
    auto* pick = review->findChild<QAction*>(u"dueDatePick"_s);
    ASSERT_TRUE(date && due && clear && pick);
    EXPECT_TRUE(date->isReadOnly()) << "dates are picked, not typed free";
    EXPECT_EQ(date->text(), dateFormat().format(*review->state().date));
    EXPECT_EQ(due->text(), dateFormat().format(*review->state().dueDate));
    // The field offers one of its two actions at a time: clearing while it holds a date, picking
    // while it is empty.
    EXPECT_TRUE(clear->isVisible());
    EXPECT_FALSE(pick->isVisible());

    clear->trigger();
    EXPECT_FALSE(review->state().dueDate);
    EXPECT_TRUE(due->text().isEmpty());
    EXPECT_FALSE(clear->isVisible());
    EXPECT_TRUE(pick->isVisible());
    // A cleared due date must read as null in the data the dock keeps, or restoring the review
    // would bring the old date back.
    EXPECT_EQ(review->dockData()["due_date"], nullptr);
}

TEST_F(ImpReviewDialogTest, ThePhoneLayoutFillsTheWindowWithTheFileAboveTheForm)
{
    ImportReviewDialog* review = open(u"facture-gilson-novembre.pdf"_s);
    ASSERT_TRUE(review);
    // For each window size, whether the dialog covers its parent entirely and whether the file
    // stands beside the form. The change happens somewhere between 700 and 980 wide; the exact
    // width isn't fixed by this test.
    struct Case {
        QSize window;
        bool fills;
        bool beside;
    } cases[] = {{{1400, 900}, false, true}, {{980, 800}, false, true}, {{700, 800}, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window.width());
        window->resize(c.window);
        // A window system may apply a new size later, so the size is awaited, and the events that
        // lay the dialog out again are run before measuring.
        ASSERT_TRUE(kvtest::runUntil([&] { return window->size() == c.window; }));
        kvtest::drainEvents();
        const QRect area = review->parentWidget()->rect();
        EXPECT_EQ(review->geometry() == area, c.fills);
        auto* preview = review->findChild<ImportReviewPreview*>();
        auto* form = review->findChild<QWidget*>(u"reviewForm"_s);
        if (c.beside)
            EXPECT_LT(preview->geometry().right(), form->geometry().left());
        else {
            // Stacked, the file gets a fixed height of 240, whatever the height of the window.
            EXPECT_EQ(preview->height(), 240);
            EXPECT_LT(preview->geometry().bottom(), form->geometry().top());
        }
    }
}

TEST_F(ImpReviewDialogTest, TheConfidenceBarGrowsOnceAndOnlyWithMotion)
{
    for (const bool reduced : {true, false}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "motion");
        AppPreferencesState appearance;
        appearance.themeId = u"papier"_s;
        appearance.reduceMotion = reduced;
        applyTheme(*qApp, appearance, false);
        ImportReviewDialog* review = open(u"facture-gilson-novembre.pdf"_s);
        ASSERT_TRUE(review);
        auto* bar = review->findChild<QProgressBar*>(u"confidenceBar"_s);
        ASSERT_TRUE(bar);
        const auto fraction = importreview::confidenceFraction(review->state().source().confidence);
        ASSERT_TRUE(fraction && *fraction > 0);
        // The bar counts in thousandths: a fraction of 0.5 gives 500. The conversion cuts off what
        // is left over instead of rounding.
        const int full = int(*fraction * 1000);
        // The growth is looked for but not required, as it may have come to its end before the
        // test gets here. With reduced motion, finding one at all is a failure.
        if (auto* growth = bar->findChild<QVariantAnimation*>(u"confidenceGrowth"_s)) {
            EXPECT_FALSE(reduced);
            EXPECT_EQ(growth->duration(), 500);
            EXPECT_EQ(growth->endValue().toInt(), full);
        }
        // No waiting here: with reduced motion the bar must already stand at its final value when
        // the dialog opens.
        if (reduced) {
            EXPECT_EQ(bar->value(), full);
        }
        ASSERT_TRUE(kvtest::runUntil([bar, full] { return bar->value() == full; }));

        // Rebuilt later (here for a new language), the bar shows its value at once.
        QEvent change(QEvent::LanguageChange);
        // sendEvent() delivers at once, so the dialog has been rebuilt when it returns. The old
        // bar's pointer serves from here on for comparison only.
        QApplication::sendEvent(review, &change);
        auto* again = review->findChild<QProgressBar*>(u"confidenceBar"_s);
        ASSERT_TRUE(again && again != bar);
        EXPECT_FALSE(again->findChild<QVariantAnimation*>());
        EXPECT_EQ(again->value(), full);
        freshWindow();
    }
    useTheme(u"papier"_s);
}

TEST(ImportPreviewPictureTest, ZoomsFromTheFitToFiveTimes)
{
    useTheme(u"papier"_s);
    QImage image(400, 800, QImage::Format_RGB32);
    image.fill(Qt::white);
    ImportPreviewPicture picture(image);
    picture.resize(308, 308);
    picture.show();
    kvtest::drainEvents();
    const QSize fitted = picture.shownSize();
    // The viewport leaves 8 pixels free around the picture. If it were 308 high, this image of 400
    // by 800 would be shown 300 high and 150 wide.
    EXPECT_EQ(fitted.height(), picture.viewport()->height() - 8) << "fitted inside, tall side first";

    // The steps build on one another, so their order can't be changed. A wheel notch or the plus
    // key multiplies by 1.25, giving 1.25 and then 1.5625. Asking for 40 stops at 5, and the minus
    // key divides that down to 4. Values under 1 end at the fit, and a double click switches
    // between 1 and 2.
    struct Step {
        const char* what;
        std::function<void()> act;
        double zoom;
    } steps[] = {
        {"Ctrl+wheel up",
         [&] {
             // An angle of 120 is one notch of an ordinary wheel. The event goes to the viewport,
             // as that is where a scroll area receives its wheel input.
             QWheelEvent up(QPointF(50, 50), picture.mapToGlobal(QPointF(50, 50)), {}, QPoint(0, 120), Qt::NoButton,
                            Qt::ControlModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(picture.viewport(), &up);
         },
         1.25},
        {"plus key", [&] { QTest::keyClick(&picture, Qt::Key_Plus); }, 1.5625},
        {"beyond five", [&] { picture.setZoom(40); }, 5.0},
        {"minus key", [&] { QTest::keyClick(&picture, Qt::Key_Minus); }, 4.0},
        {"0 fits again", [&] { QTest::keyClick(&picture, Qt::Key_0); }, 1.0},
        {"below the fit", [&] { picture.setZoom(0.2); }, 1.0},
        {"double click", [&] { QTest::mouseDClick(picture.viewport(), Qt::LeftButton); }, 2.0},
        {"double click again", [&] { QTest::mouseDClick(picture.viewport(), Qt::LeftButton); }, 1.0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_DOUBLE_EQ(picture.zoom(), step.zoom);
        // Zoom is measured against the fitted size and not the image's own pixels: a fitted height
        // of 300 becomes 1500 at zoom 5. One pixel of difference is allowed for rounding.
        EXPECT_NEAR(picture.shownSize().height(), fitted.height() * step.zoom, 1.0);
    }
}

// A duplicate's banner offers the comparison as the banner's own action, in the tonal look; in
// pictures, the banner in both themes.
TEST_F(ImpReviewDialogTest, DuplicateBannerOffersTheComparison)
{
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        ASSERT_TRUE(open(u"facture-quincaillerie-0412-copie.pdf"_s));
        QPushButton* compare = button(u"compareMerge"_s);
        ASSERT_TRUE(compare);
        EXPECT_EQ(compare->text(), Strings::of(u"imports.duplicate.compare_merge"_s));
        EXPECT_EQ(buttonVariant(compare), ButtonVariant::Tonal);
        EXPECT_TRUE(compare->isEnabled());
        // The page's ink is awaited only when a picture is taken; the checks on the button don't
        // depend on the preview.
        if (!shotDir().isEmpty()) {
            PdfView* pdf = shownPdf();
            ASSERT_TRUE(kvtest::runUntil([pdf] { return pageInked(pdf); }));
        }
        shoot(u"duplicate-banner-"_s + theme);
        freshWindow();
    }
    useTheme(u"papier"_s);
}

// A review opened in one theme and still open when another is chosen takes the new theme's
// colours: a known party's invoice, and a copy of a booked one under its duplicate banner.
TEST_F(ImpReviewDialogTest, AThemeChosenWhileOpenLeavesNoColourOfTheFormerTheme)
{
    for (const QString& file : {u"office-plus-2025-118.pdf"_s, u"facture-quincaillerie-0412-copie.pdf"_s}) {
        SCOPED_TRACE(file.toStdString());
        // Set again on each turn, because the turn before ended in the other theme.
        useTheme(u"papier"_s);
        ImportReviewDialog* review = open(file);
        ASSERT_TRUE(review);
        // keptAfter() makes the change itself, so the review has to be open in the first theme
        // before the call. It gives back a list of what kept its colours, and an empty one is the
        // pass.
        EXPECT_EQ(kvtest::keptAfter(review, [] { useTheme(u"encre"_s); }), QStringList());
        freshWindow();
    }
    useTheme(u"papier"_s);
}

TEST_F(ImpReviewDialogTest, Pictures)
{
    if (shotDir().isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR is not set";
    // Uploaded once and reviewed in both themes. Closing a review by dropping its window leaves
    // the import as it was.
    const std::int64_t pictureId = uploadedPicture();
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        // The PDF beside the form, with a typed net that leaves gaps against the read totals.
        ImportReviewDialog* review = open(u"facture-gilson-novembre.pdf"_s);
        ASSERT_TRUE(review);
        PdfView* pdf = shownPdf();
        ASSERT_TRUE(kvtest::runUntil([pdf] { return pageInked(pdf); }));
        auto* lines = review->findChild<ImportLinesSection*>();
        ASSERT_TRUE(lines && !lines->lines().lines().empty());
        // The editor is found by the line's id, and the text is selected first so that the typed
        // amount replaces the one that was read instead of being added to it.
        QLineEdit* net = lines->editorOf(lines->lines().lines().front().id)->amountNet();
        net->selectAll();
        QTest::keyClicks(net, u"12,5"_s);
        shoot(u"pdf-gaps-"_s + theme);
        freshWindow();

        // A picture, and a new party.
        review = openId(pictureId);
        ASSERT_TRUE(review);
        ASSERT_TRUE(kvtest::runUntil([this] { return dialog()->findChild<ImportPreviewPicture*>() != nullptr; }));
        click(u"createThirdParty"_s);
        ASSERT_TRUE(kvtest::runUntil([this] { return dialog()->findChild<QLineEdit*>(u"tp_name"_s) != nullptr; }));
        shoot(u"picture-new-party-"_s + theme);
        freshWindow();
    }
    useTheme(u"papier"_s);
}

} // namespace
