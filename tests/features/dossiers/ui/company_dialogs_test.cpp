// The dossier dialogs against the in-process test service: creating a dossier (the body sent,
// the answer, the backdrop held while the creation runs, a refusal, the country packs), the
// fiscal-year dialog's close, reopen and period locks, the fiscal-year selector's callback,
// and the lead-code dialog's lookup and claim answers. Pictures of the three dialogs in a
// light and a dark theme go to KV_SHOT_DIR when it is set.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

#include "features/dossiers/ui/lead_code_dialog.h"
#include "features/dossiers/ui/new_company_dialog.h"
#include "features/workspace/ui/fiscal_year_dialog.h"
#include "features/workspace/ui/fiscal_year_selector.h"
#include "kit/controls/buttons.h"
#include "kit/controls/kv_switch.h"
#include "kit/controls/small_controls.h"
#include "features/dossiers/ui/legal_form_picker.h"
#include "kit/fields/lookup_kit.h"
#include "features/dossiers/logic/lookup_state.h"
#include "features/dossiers/ui/nace_picker.h"
#include "kit/fields/select_field.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/client_access.h"
#include "services/endpoints/companies.h"
#include "session/session_keeper.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/run_task.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "theme/theme.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using kv::Json;

namespace {

// What a dialog answered, once its route ended.
struct Answer {
    // Written after the value, so a wait on this flag cannot end before the answer is in place.
    bool done = false;
    // Three outcomes are told apart: true for something created or changed, false for a plain
    // close or cancel, and no value for a dismissal by the backdrop. No value is also the starting
    // state, so read it only once done is true.
    std::optional<bool> value;
};

// Both parameters are taken by value because the coroutine outlives the call: its frame keeps the
// dialog's task and a share of the answer, even when the test body has already returned.
QCoro::Task<void> collect(QCoro::Task<std::optional<bool>> task, std::shared_ptr<Answer> answer)
{
    answer->value = co_await task;
    answer->done = true;
}

// Holds what the dialog tests share: a client signed in with the administrator's token, a window
// with a navigator, and helpers that open a dialog, wait for its answer and drive it with mouse
// and keys. A test calls start() to open, acts on the widgets, then calls finished() before it
// reads the answer.
class CompanyDialogsTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        useTheme(u"papier"_s);
        // The keeper is built on *api, so it has to go before the client is replaced. On a fresh
        // fixture it is null and this does nothing.
        sessions.reset();
        api = std::make_unique<kv::ApiClient>(kv::ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity,
                                              adminToken());
        sessions = std::make_unique<kv::SessionKeeper>(*api);
        // The user is loaded before a dialog opens, since the owning firm of a new dossier depends
        // on the firms that user manages. A failure here ends the set-up and the test body does
        // not run.
        auto me = kvtest::run(api->me());
        ASSERT_TRUE(me.value.has_value());
        // The language is process-wide, so it is set here and not left to what an earlier test
        // chose. Literal expectations such as the "Bank account" label depend on it.
        kv::AppLocale::instance().code.set(u"en"_s);
        // This cache is static too. Without the clearing, forms loaded by an earlier test could
        // answer in place of this test's own load.
        kv::LegalFormCache::clear();
        nav = kvtest::showNavigatorWindow(window, QSize(1280, 900));
        kvtest::drainEvents();
    }
    void TearDown() override
    {
        // The dialogs were opened with a reference to the client, so the window goes first.
        // Draining the events afterwards lets pending work finish while the client, a member
        // destroyed after TearDown, still exists.
        window.reset();
        kvtest::drainEvents();
    }

    // The dialog of type T on top of the navigator, once it is in place.
    template <typename T>
    T* topDialog()
    {
        return kvtest::topmostOf<T>(window.get(), nav);
    }

    // Opens a dialog and returns at once with an answer that is filled in later. The collecting
    // task is kept in `running` for the life of the fixture and shares the answer with the test.
    std::shared_ptr<Answer> start(QCoro::Task<std::optional<bool>> task)
    {
        auto answer = std::make_shared<Answer>();
        running.push_back(collect(std::move(task), answer));
        return answer;
    }

    // Waits for the route to end, then lets the closing animation and pending events finish, so
    // the next topDialog() does not meet the dialog that is leaving. The result tells whether the
    // answer came, which is why callers assert on it before reading the value.
    bool finished(const std::shared_ptr<Answer>& answer)
    {
        const bool ok = kvtest::runUntil([&] { return answer->done; });
        nav->finishAnimations();
        kvtest::drainEvents();
        return ok;
    }

    // The overlay that holds `dialog`: the navigator's child it lies in.
    QWidget* backdropOf(QWidget* dialog)
    {
        QWidget* w = dialog;
        // Climbs until the parent is the navigator and returns that direct child, not the dialog
        // itself. If the dialog does not lie under the navigator, the climb ends in null.
        while (w && w->parentWidget() != nav)
            w = w->parentWidget();
        return w;
    }

    // The ASSERT leaves only this helper, not the calling test, so a missing layer is recorded as
    // a failure and the test goes on to its own checks.
    void clickBackdrop(QWidget* dialog)
    {
        QWidget* layer = backdropOf(dialog);
        ASSERT_TRUE(layer);
        // The point is in the layer's own coordinates, 4 pixels in from its top left corner. It
        // counts as a backdrop click only as long as the dialog does not reach that corner.
        QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(4, 4));
    }

    // Does nothing when no picture folder is set, so tests call it freely between their checks. It
    // grabs the whole window of the widget, which brings the backdrop and open menus into the
    // picture.
    void shoot(QWidget* w, const QString& name)
    {
        if (shotDir().isEmpty())
            return;
        QDir().mkpath(shotDir());
        // A picture taken during a transition would differ from run to run, so the animations are
        // brought to their end first.
        nav->finishAnimations();
        kvtest::drainEvents();
        kvtest::savePicture(w->window()->grab(), shotDir() + u"/"_s + name + u".png"_s);
    }

    // Replaces the field's content through real key events, so the input goes the same way as a
    // user's typing, unlike setText(). An empty text just clears the field.
    void type(QLineEdit* edit, const QString& text)
    {
        ASSERT_TRUE(edit);
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    // A function that returns a value cannot use ASSERT, so a failed load is recorded with EXPECT
    // and an empty company comes back. Callers then stop on their own checks, such as the number
    // of fiscal years.
    kv::Company company(const std::string& token)
    {
        auto out = kvtest::run(api->companies().company(kv::DossierToken{QString::fromStdString(token)}));
        EXPECT_TRUE(out.value.has_value());
        return out.value.value_or(kv::Company{});
    }

    QString firm() const { return QString::fromStdString(seed().firmToken); }

    // The order of these members matters. The identity is built from the store and the
    // preferences, the client from all three and the keeper from the client; destruction runs the
    // other way round, so each goes before what it was built from.
    kvtest::MemorySecretStore store;
    kv::Preferences prefs;
    kv::DeviceIdentity identity{store, prefs};
    std::unique_ptr<kv::ApiClient> api;
    // The signed-in user's session follows the client, as the root view's does.
    std::unique_ptr<kv::SessionKeeper> sessions;
    std::unique_ptr<QWidget> window;
    // A plain pointer that this fixture does not own or delete. Do not use it after TearDown has
    // reset the window.
    kv::Navigator* nav = nullptr;
    // Declared last, so the collecting tasks are released before the other members.
    std::vector<QCoro::Task<void>> running;
};

// ---- new dossier --------------------------------------------------------------------------

class NewCompanyDialogTest : public CompanyDialogsTest {
protected:
    // Opens the dialog and waits until it has asked for the country packs, because the country and
    // VAT choices depend on them. Returns null when no dialog came up, and the wait is skipped
    // then.
    kv::NewCompanyDialog* open(std::shared_ptr<Answer>& answer)
    {
        // Counted before opening, so that an earlier dialog's request cannot satisfy the wait.
        // With one request already logged, for example, the wait ends only at the second.
        const size_t asked = service().requestsTo("/v1/country-packs").size();
        answer = start(kv::showNewCompanyDialog(nav, *api, {}));
        auto* dialog = topDialog<kv::NewCompanyDialog>();
        if (dialog)
            kvtest::runUntil([&] { return service().requestsTo("/v1/country-packs").size() > asked; });
        // The wait above ends when the request is logged, which is before the dialog has
        // necessarily handled the answer. This gives it the chance to do so.
        kvtest::drainEvents();
        return dialog;
    }
    // Finds a field by its object name. A wrong name gives null, which type() reports as a
    // failure.
    QLineEdit* edit(QWidget* dialog, const char* name)
    {
        return dialog->findChild<QLineEdit*>(QString::fromLatin1(name));
    }
    // Walks the log from its end and takes the newest POST, passing over other methods on the same
    // path. Without a POST it returns a null Json, which the is_object() check in the caller
    // catches.
    Json lastCreation()
    {
        const auto requests = service().requestsTo("/v1/companies");
        for (auto it = requests.rbegin(); it != requests.rend(); ++it)
            if (it->method == "POST")
                return it->jsonBody();
        return Json();
    }
    // Counts POSTs only, so reading the list of dossiers does not pass for a creation.
    size_t creations()
    {
        size_t n = 0;
        for (const auto& r : service().requestsTo("/v1/companies"))
            n += r.method == "POST" ? 1 : 0;
        return n;
    }
};

TEST_F(NewCompanyDialogTest, CreatesTheDossierWithTheFormsBodyAndAnswersTrue)
{
    std::shared_ptr<Answer> answer;
    auto* dialog = open(answer);
    ASSERT_TRUE(dialog);
    // The legal forms of the country arrive on their own; wait so the pair sent is the resolved one.
    auto* picker = dialog->findChild<kv::LegalFormPicker*>(u"legalForm"_s);
    ASSERT_TRUE(picker);
    kvtest::runUntil([&] { return !picker->isLoading() && !picker->forms().empty(); });
    ASSERT_EQ(dialog->countryPacks().size(), 3u);

    // The blanks and the lower case are deliberate: the body checked below must hold ACME1, and
    // the name without its outer blanks.
    type(edit(dialog, "code"), u" acme1 "_s);
    type(edit(dialog, "name"), u"  Acme Consulting  "_s);
    type(edit(dialog, "street"), u"Rue X"_s);
    type(edit(dialog, "houseNumber"), u"12"_s);
    type(edit(dialog, "box"), u"3"_s);
    type(edit(dialog, "iban"), u"BE68 5390 0754 7034"_s);
    // Moves the year off its default, so the fiscal year in the body has to come from the field.
    dialog->setFiscalYear(dialog->fiscalYear() - 1);
    // Read before the click, because the dialog must not be touched once its route has ended.
    const int year = dialog->fiscalYear();
    QTest::mouseClick(dialog->createButton(), Qt::LeftButton);
    ASSERT_TRUE(finished(answer));
    EXPECT_EQ(answer->value, std::optional<bool>(true));

    const Json body = lastCreation();
    ASSERT_TRUE(body.is_object());
    EXPECT_EQ(body.value("code", ""), "ACME1");
    EXPECT_EQ(body.value("name", ""), "Acme Consulting");
    EXPECT_EQ(body.value("country", ""), "BE");
    EXPECT_EQ(body.value("country_pack", ""), "BE");
    // The VAT regime and the legal form were not touched in this test, so these two lines pin the
    // defaults for Belgium.
    EXPECT_EQ(body.value("vat_regime", ""), "quarterly");
    EXPECT_EQ(body.value("legal_form_code", ""), "610");
    // The expected name is looked up in the cache the picker filled, which ties the name in the
    // body to its code without repeating the service's wording here.
    const auto form = kv::LegalFormCache::resolve(u"BE"_s, u"610"_s);
    ASSERT_TRUE(form.has_value());
    EXPECT_EQ(body.value("legal_form", ""), form->short_(u"en"_s).toStdString());
    // Street, house number and box go out as one line, with "bte" put before the box.
    EXPECT_EQ(body.value("address", ""), "Rue X 12 bte 3");
    // Empty fields are sent as explicit nulls, while an empty list of activity codes leaves its
    // key out altogether. The two forms are not interchangeable here.
    EXPECT_TRUE(body.at("postal_code").is_null());
    EXPECT_TRUE(body.at("vat_number").is_null());
    EXPECT_FALSE(body.contains("nace_codes"));
    // The administrator manages exactly one firm: it owns the new dossier.
    EXPECT_EQ(body.value("firm", ""), seed().firmToken);
    const std::string y = std::to_string(year);
    // The number alone gives the whole year: 2024 would be sent as code "2024", from 2024-01-01 to
    // 2024-12-31.
    EXPECT_EQ(body.at("fiscal_year"), (Json{{"code", y}, {"starts_on", y + "-01-01"}, {"ends_on", y + "-12-31"}}));
    // One IBAN in the form becomes a list with one bank, given the code BQ1 and a default label.
    // The spaces in the number are kept as typed.
    EXPECT_EQ(body.at("banks"),
              Json::array({Json{{"code", "BQ1"}, {"label", "Bank account"}, {"iban", "BE68 5390 0754 7034"}}}));
}

// The activity field's caption follows a change of the interface language while the dialog is open.
TEST_F(NewCompanyDialogTest, TheActivityCaptionFollowsTheLanguage)
{
    std::shared_ptr<Answer> answer;
    auto* dialog = open(answer);
    ASSERT_TRUE(dialog);
    auto* nace = dialog->findChild<kv::NaceCodePicker*>(u"nace"_s);
    ASSERT_TRUE(nace);
    const QString before = kv::AppLocale::instance().code.value();
    // Picks a language that differs from the current one, so the caption really has to change.
    // SetUp chose "en", which makes this "nl".
    const QString other = before == u"nl"_s ? u"fr"_s : u"nl"_s;
    kv::AppLocale::instance().code.set(other);
    kvtest::drainEvents();
    // Built after the switch, so both parts are already in the new language.
    const QString caption = kv::Strings::of(u"nace.label"_s) + u" · "_s + kv::Strings::of(u"nace.main"_s);
    bool found = false;
    for (QLabel* label : nace->findChildren<QLabel*>())
        found = found || label->text() == caption;
    // A soft check on purpose: an ASSERT would leave the test before the language is put back.
    EXPECT_TRUE(found) << caption.toStdString();
    kv::AppLocale::instance().code.set(before);
}

TEST_F(NewCompanyDialogTest, TheBackdropCannotDismissWhileTheCreationRuns)
{
    std::shared_ptr<Answer> answer;
    auto* dialog = open(answer);
    ASSERT_TRUE(dialog);
    type(edit(dialog, "code"), u"HOLD"_s);
    type(edit(dialog, "name"), u"Held SA"_s);
    // The click, the backdrop and Escape all happen before the event loop can deliver the answer.
    QTest::mouseClick(dialog->createButton(), Qt::LeftButton);
    // The busy state must be set within the click itself. If it came only with the event loop, the
    // backdrop and Escape below would find a dialog that can still be dismissed.
    ASSERT_TRUE(dialog->isCreating());
    clickBackdrop(dialog);
    QTest::keyClick(backdropOf(dialog), Qt::Key_Escape);
    EXPECT_FALSE(answer->done);
    EXPECT_FALSE(dialog->cancelButton()->isEnabled());
    EXPECT_FALSE(dialog->createButton()->isEnabled());
    EXPECT_EQ(dialog->createButton()->text(), kv::Strings::of(u"new_company.creating"_s));

    // The creation completes and reaches the opener, which reloads its list on true.
    ASSERT_TRUE(finished(answer));
    EXPECT_EQ(answer->value, std::optional<bool>(true));
    // One click, one dossier: the attempts to dismiss must not have led to a second request.
    EXPECT_EQ(creations(), 1u);
}

TEST_F(NewCompanyDialogTest, ARefusalShowsTheMessageKeepsTheFormAndFreesTheBackdrop)
{
    std::shared_ptr<Answer> answer;
    auto* dialog = open(answer);
    ASSERT_TRUE(dialog);
    kvts::ForcedAnswer refusal;
    refusal.status = 422;
    refusal.body =
        Json{{"message", "This code is already used."}, {"errors", {{"code", {"This code is already used."}}}}};
    // The last argument limits the refusal to one request; later ones get the service's own answer
    // again.
    service().forceAnswer("/v1/companies", refusal, 1);
    type(edit(dialog, "code"), u"DUP"_s);
    type(edit(dialog, "name"), u"Duplicate SA"_s);
    QTest::mouseClick(dialog->createButton(), Qt::LeftButton);
    // Waits on the busy state and not on the answer, since a refused creation leaves the dialog
    // open and no answer comes.
    ASSERT_TRUE(kvtest::runUntil([&] { return !dialog->isCreating(); }));

    auto* error = dialog->findChild<QLabel*>(u"error"_s);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->isVisibleTo(dialog));
    EXPECT_EQ(error->text(), u"This code is already used."_s);
    // The message comes from the service. As plain text, any markup in it is shown as characters
    // and not rendered.
    EXPECT_EQ(error->textFormat(), Qt::PlainText);
    EXPECT_FALSE(answer->done);
    EXPECT_EQ(edit(dialog, "name")->text(), u"Duplicate SA"_s);
    EXPECT_TRUE(dialog->createButton()->isEnabled());
    EXPECT_TRUE(dialog->cancelButton()->isEnabled());
    shoot(dialog, u"new-company-error-papier"_s);

    // Busy is over: the backdrop dismisses again, without an answer.
    clickBackdrop(dialog);
    ASSERT_TRUE(finished(answer));
    EXPECT_EQ(answer->value, std::nullopt);
}

TEST_F(NewCompanyDialogTest, MissingCodeOrNameSendsNothingAndCancelAnswersFalse)
{
    std::shared_ptr<Answer> answer;
    auto* dialog = open(answer);
    ASSERT_TRUE(dialog);
    // A name of blanks counts as missing, just like the code, which is not typed at all. Both
    // fields must then carry the "required" text.
    type(edit(dialog, "name"), u"   "_s);
    QTest::mouseClick(dialog->createButton(), Qt::LeftButton);
    // Gives a request that was wrongly started the time to show up before the count is taken.
    kvtest::drainEvents();
    EXPECT_EQ(creations(), 0u);
    EXPECT_FALSE(dialog->isCreating());
    auto* code = dialog->findChild<kv::LookupTextField*>(u"codeField"_s);
    auto* name = dialog->findChild<kv::LookupTextField*>(u"nameField"_s);
    ASSERT_TRUE(code && name);
    EXPECT_EQ(code->statusText(), kv::Strings::of(u"common.required"_s));
    EXPECT_EQ(name->statusText(), kv::Strings::of(u"common.required"_s));

    // The lookup's work keeps the creation back.
    dialog->setLookupBusy(true);
    EXPECT_FALSE(dialog->createButton()->isEnabled());
    dialog->setLookupBusy(false);
    EXPECT_TRUE(dialog->createButton()->isEnabled());

    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(finished(answer));
    // Cancel answers false, whereas the backdrop gives no value at all.
    EXPECT_EQ(answer->value, std::optional<bool>(false));
}

TEST_F(NewCompanyDialogTest, AMistypedIbanIsSaidAndSendsNothing)
{
    std::shared_ptr<Answer> answer;
    auto* dialog = open(answer);
    ASSERT_TRUE(dialog);
    type(edit(dialog, "code"), u"acme1"_s);
    type(edit(dialog, "name"), u"Acme Consulting"_s);
    // Only the last digit differs from the number typed further down. Under the IBAN rule the
    // rearranged number must leave 1 when divided by 97; this one leaves 28, the one ending in
    // 4084 leaves 1.
    type(edit(dialog, "iban"), u"BE03 7310 1866 4085"_s);
    QTest::mouseClick(dialog->createButton(), Qt::LeftButton);
    kvtest::drainEvents();
    EXPECT_EQ(creations(), 0u);
    auto* iban = dialog->findChild<kv::LookupTextField*>(u"ibanField"_s);
    ASSERT_TRUE(iban);
    EXPECT_EQ(iban->statusText(), kv::Strings::of(u"common.iban_invalid"_s));

    // The same dialog takes the corrected number, so an earlier complaint on the field must not
    // keep the creation back.
    type(edit(dialog, "iban"), u"BE03 7310 1866 4084"_s);
    QTest::mouseClick(dialog->createButton(), Qt::LeftButton);
    ASSERT_TRUE(finished(answer));
    EXPECT_EQ(answer->value, std::optional<bool>(true));
}

TEST_F(NewCompanyDialogTest, CountryPacksOrTheirFallback)
{
    // One round of the loop: whether the packs fail to load, and the exact countries and VAT
    // regimes then offered, in order.
    struct Case {
        const char* name;
        bool packsFail;
        QStringList countries;
        QStringList regimes;
    };
    // When the packs cannot be loaded the dialog still works, with Belgium alone and a list of
    // four regimes that also has "exempt". With them loaded, the regimes are the three shown for
    // the selected country.
    const Case cases[] = {
        {"packs loaded", false, {u"BE"_s, u"FR"_s, u"LU"_s}, {u"monthly"_s, u"quarterly"_s, u"franchise"_s}},
        {"packs failed", true, {u"BE"_s}, {u"monthly"_s, u"quarterly"_s, u"franchise"_s, u"exempt"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service().clearRequests();
        // Has to be in place before the dialog opens, because the dialog asks for the packs on
        // opening.
        if (c.packsFail)
            service().forceStatus("/v1/country-packs", 500, 1);
        std::shared_ptr<Answer> answer;
        auto* dialog = open(answer);
        ASSERT_TRUE(dialog);
        kvtest::drainEvents();
        auto* country = dialog->findChild<kv::SelectField*>(u"country"_s);
        auto* regime = dialog->findChild<kv::SelectField*>(u"vatRegime"_s);
        ASSERT_TRUE(country && regime);
        QStringList countries, regimes;
        for (const kv::SelectItem& item : country->items())
            countries << item.value.toString();
        for (const kv::SelectItem& item : regime->items())
            regimes << item.value.toString();
        EXPECT_EQ(countries, c.countries);
        EXPECT_EQ(regimes, c.regimes);
        // Belgium and the quarterly regime are preselected in both cases, so the form can be used
        // even without the packs.
        EXPECT_EQ(country->value().toString(), u"BE"_s);
        EXPECT_EQ(regime->value().toString(), u"quarterly"_s);
        // The dialog is closed in each round, so that the next round's search finds its own dialog
        // on top.
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        ASSERT_TRUE(finished(answer));
    }
}

TEST_F(NewCompanyDialogTest, ARegisterSheetFillsTheFormAndACountryChangeResetsItsDefaults)
{
    std::shared_ptr<Answer> answer;
    auto* dialog = open(answer);
    ASSERT_TRUE(dialog);
    // Only some of the sheet's fields are set. Those left empty, such as the street, show what a
    // sheet does to text that is already in the form.
    kv::CompanySheet sheet;
    sheet.name = u"Bureau d'Études 2000"_s;
    sheet.enterpriseNumber = u"0123456789"_s;
    sheet.legalFormCode = u"014"_s;
    sheet.address.city = u"Namur"_s;
    sheet.naceCodes = {{u"69201"_s, u"Accounting"_s, u"SECO"_s}, {u"70220"_s, std::nullopt, u"MAIN"_s}};
    type(edit(dialog, "street"), u"Rue Haute"_s);
    dialog->applySheet(sheet);
    // The code field was empty, so it is filled from the name, and "Bureau d'Études 2000" gives
    // BUREAU. A code that is already there is left alone, as the second applySheet() below shows.
    EXPECT_EQ(edit(dialog, "code")->text(), u"BUREAU"_s);
    EXPECT_EQ(edit(dialog, "name")->text(), u"Bureau d'Études 2000"_s);
    EXPECT_EQ(edit(dialog, "city")->text(), u"Namur"_s);
    EXPECT_EQ(edit(dialog, "street")->text(), u"Rue Haute"_s); // the sheet had none
    EXPECT_EQ(dialog->legalFormCode(), std::optional<QString>(u"014"_s));
    ASSERT_EQ(dialog->naceCodes().size(), 2u);
    // The codes keep the order and the classification of the sheet, even though the one marked
    // MAIN comes second.
    EXPECT_EQ(dialog->naceCodes()[1].classification, u"MAIN"_s);

    // A code already typed stays.
    type(edit(dialog, "code"), u"MINE"_s);
    dialog->applySheet(sheet);
    EXPECT_EQ(edit(dialog, "code")->text(), u"MINE"_s);

    // Chosen while the country is still Belgium, which offers it. The change to France then has to
    // replace a value that is no longer on the list.
    dialog->setVatRegime(u"franchise"_s);
    dialog->changeCountry(u"FR"_s);
    EXPECT_EQ(dialog->country(), u"FR"_s);
    // The form code from the Belgian sheet is dropped for the new country's default, and the
    // activity codes are emptied with it.
    EXPECT_EQ(dialog->legalFormCode(), std::optional<QString>(u"SAS"_s));
    EXPECT_TRUE(dialog->naceCodes().empty());
    EXPECT_EQ(dialog->vatRegime(), u"monthly"_s); // franchise is not offered in FR
    auto* enterprise = dialog->findChild<kv::LookupTextField*>(u"enterpriseNumberField"_s);
    ASSERT_TRUE(enterprise);
    EXPECT_EQ(edit(dialog, "enterpriseNumber")->placeholderText(), u"123 456 789"_s);
    EXPECT_EQ(edit(dialog, "name")->text(), u"Bureau d'Études 2000"_s); // typed texts stay
    // Looked up from the window, not from the dialog, so it is found wherever in the window it was
    // placed.
    EXPECT_TRUE(window->findChild<QWidget*>(u"detect-FR"_s));
}

TEST_F(NewCompanyDialogTest, TheOwningFirmByTheNumberOfManagedFirms)
{
    // One round: how many firms the user manages, whether the firm field appears, and the firm
    // expected in the body, where no value means the key is absent.
    struct Case {
        const char* name;
        int managed;
        bool fieldShown;
        std::optional<std::string> firmSent;
    };
    const std::string own = seed().firmToken;
    // With a single firm there is nothing to choose, so it is sent without a field. With two, the
    // field appears, and leaving it untouched sends no firm instead of picking one.
    const Case cases[] = {
        {"none", 0, false, std::nullopt},
        {"one", 1, false, own},
        {"two, none chosen", 2, true, std::nullopt},
    };
    // Needs the user that SetUp loaded. This copy is the base for each round and is put back at
    // the end.
    const kv::CurrentUser real = *api->user();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kv::CurrentUser user = real;
        user.managedFirms.clear();
        // For two firms this gives the seeded one and "other-firm". The first is real, so the
        // service knows the firm sent in the single-firm case.
        for (int i = 0; i < c.managed; ++i)
            user.managedFirms.push_back({i == 0 ? firm() : u"other-firm"_s, u"Firm %1"_s.arg(i), u"admin"_s, {}});
        // Set before the dialog opens, so the dialog is built for this number of firms.
        kv::ApiClientTestAccess::setUser(*api, user);
        std::shared_ptr<Answer> answer;
        auto* dialog = open(answer);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->findChild<kv::SelectField*>(u"firm"_s) != nullptr, c.fieldShown);
        // The creations reach the service, so each round uses its own code: F1, F2, F3.
        type(edit(dialog, "code"), u"F%1"_s.arg(++n));
        type(edit(dialog, "name"), u"Firm case %1"_s.arg(n));
        QTest::mouseClick(dialog->createButton(), Qt::LeftButton);
        ASSERT_TRUE(finished(answer));
        const Json body = lastCreation();
        // Asks for the key first, so that an absent firm and an empty one are not taken for the
        // same thing.
        EXPECT_EQ(body.contains("firm") ? std::optional<std::string>(body.value("firm", "")) : std::nullopt,
                  c.firmSent);
    }
    kv::ApiClientTestAccess::setUser(*api, real);
}

// ---- fiscal years -------------------------------------------------------------------------

class FiscalYearDialogTest : public CompanyDialogsTest {
public:
    // Public, because the case lambdas call confirmWith() through a FiscalYearDialogTest&.
    // Protected access through a base reference is refused inside a TEST_F body.
    void SetUp() override
    {
        CompanyDialogsTest::SetUp();
        // Needs the client that the base set-up has just created, so the base call comes first.
        dossier = company(seed().dossiers.front().publicToken);
        ASSERT_GE(dossier.fiscalYears.size(), 2u);
        // Sorts the years into the two members. When there are several of a kind, the last one
        // stays.
        for (const kv::FiscalYear& y : dossier.fiscalYears)
            (y.isClosed ? closedYear : openYear) = y;
        ASSERT_FALSE(openYear.isClosed);
        ASSERT_TRUE(closedYear.isClosed);
    }

    kv::FiscalYearDialog* open(const kv::FiscalYear& year, std::shared_ptr<Answer>& answer)
    {
        answer = start(kv::showFiscalYearDialog(nav, *api, dossier, year));
        return topDialog<kv::FiscalYearDialog>();
    }

    // Answers the confirmation the close or reopen asks for.
    void confirmWith(const char* button)
    {
        // The confirmation is a route of its own above the year dialog. Checking its name makes
        // sure the click goes to this question and not to another alert.
        auto* confirm = topDialog<kv::AlertDialog>();
        ASSERT_TRUE(confirm);
        ASSERT_EQ(confirm->objectName(), u"fiscalYearConfirm"_s);
        QTest::mouseClick(confirm->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
        nav->finishAnimations();
        kvtest::drainEvents();
    }

    // The service path of one year. It serves both to check requests and to force answers.
    std::string yearPath(const kv::FiscalYear& y) const
    {
        return "/v1/companies/" + dossier.publicToken.toStdString() + "/fiscal-years/" + std::to_string(y.id);
    }

    kv::Company dossier;
    kv::FiscalYear openYear, closedYear;
};

TEST_F(FiscalYearDialogTest, CloseReopenAndLockRoundTripsAnswerTrue)
{
    // One round: the state of the year at the start, the action, and the path ending and body of
    // the one request it must cause.
    struct Case {
        const char* name;
        bool startClosed;
        std::function<void(FiscalYearDialogTest&, kv::FiscalYearDialog*)> act;
        std::string pathTail;
        Json body;
    };
    const Case cases[] = {
        {"close", false,
         [](FiscalYearDialogTest& t, kv::FiscalYearDialog* d) {
             // The same button closes an open year and reopens a closed one, and both ask for a
             // confirmation first. The two requests also share the path ending in "/close"; only
             // the body, empty or with reopen set, tells them apart.
             QTest::mouseClick(d->yearButton(), Qt::LeftButton);
             t.confirmWith("confirm");
         },
         "/close", Json::object()},
        {"reopen", true,
         [](FiscalYearDialogTest& t, kv::FiscalYearDialog* d) {
             QTest::mouseClick(d->yearButton(), Qt::LeftButton);
             t.confirmWith("confirm");
         },
         "/close", Json{{"reopen", true}}},
        {"lock a period", false,
         [](FiscalYearDialogTest&, kv::FiscalYearDialog* d) {
             auto* row = d->findChild<QWidget*>(u"period_"_s + QString::number(d->periods().front().id));
             // An ASSERT here leaves the lambda only. If it fails, the wait after act() finds no
             // change and stops the test.
             ASSERT_TRUE(row);
             auto* toggle = row->findChild<kv::KvSwitch*>(u"lock"_s);
             ASSERT_TRUE(toggle);
             ASSERT_TRUE(toggle->isInteractive());
             // A lock takes effect at once, without the confirmation that the year button asks
             // for.
             toggle->toggle();
         },
         "/periods/", Json{{"is_locked", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the seeded state of its year.
        const kv::FiscalYear year = c.startClosed ? closedYear : openYear;
        // Cleared before the dialog opens, so the single request expected below also shows that
        // opening it asks the service for nothing.
        service().clearRequests();
        std::shared_ptr<Answer> answer;
        auto* dialog = open(year, answer);
        ASSERT_TRUE(dialog);
        c.act(*this, dialog);
        // All three conditions are needed: a change was recorded, the year's own request is over,
        // and no period lock is still on its way.
        ASSERT_TRUE(
            kvtest::runUntil([&] { return dialog->hasChanged() && !dialog->isBusy() && !dialog->pendingPeriod(); }));
        EXPECT_FALSE(dialog->errorMessage().has_value());
        const auto requests = service().requests();
        ASSERT_EQ(requests.size(), 1u);
        // rfind() with position 0 is a starts-with test. The lock case needs it, since the id of
        // the period follows "/periods/"; the close cases would pass an exact match as well.
        EXPECT_EQ(requests[0].path.rfind(yearPath(year) + c.pathTail, 0), 0u) << requests[0].path;
        EXPECT_EQ(requests[0].jsonBody(), c.body);
        QTest::mouseClick(dialog->closeAction(), Qt::LeftButton);
        ASSERT_TRUE(finished(answer));
        EXPECT_EQ(answer->value, std::optional<bool>(true));
    }
}

TEST_F(FiscalYearDialogTest, AClosedYearLocksTheSwitchesUntilItIsReopened)
{
    std::shared_ptr<Answer> answer;
    auto* dialog = open(openYear, answer);
    ASSERT_TRUE(dialog);
    // Counts the lock switches that can be used and those that are visible, in that order. Hidden
    // ones are left out, so an open year gives two equal numbers and a closed one gives 0 first.
    auto switchesInteractive = [&] {
        int on = 0, all = 0;
        for (auto* s : dialog->findChildren<kv::KvSwitch*>(u"lock"_s))
            if (s->isVisibleTo(dialog)) {
                ++all;
                on += s->isInteractive() ? 1 : 0;
            }
        return std::pair(on, all);
    };
    EXPECT_EQ(switchesInteractive().first, switchesInteractive().second);
    // Without this the comparison above would also hold for 0 and 0, with no switch on show.
    EXPECT_GT(switchesInteractive().second, 0);
    shoot(dialog, u"fiscal-year-open-papier"_s);

    QTest::mouseClick(dialog->yearButton(), Qt::LeftButton);
    confirmWith("confirm");
    // Waits for the year the dialog itself holds, which changes only after the service has
    // answered.
    ASSERT_TRUE(kvtest::runUntil([&] { return dialog->year().isClosed && !dialog->isBusy(); }));
    kvtest::drainEvents();
    EXPECT_EQ(switchesInteractive().first, 0);
    auto* note = dialog->findChild<QLabel*>(u"closedNote"_s);
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->isVisibleTo(dialog));
    EXPECT_EQ(dialog->yearButton()->text(), kv::Strings::of(u"company.reopen_year"_s));
    // The theme changes while the dialog is open, so the picture also shows whether it repaints.
    // The light theme is back before the year is reopened.
    useTheme(u"encre"_s);
    kvtest::drainEvents();
    shoot(dialog, u"fiscal-year-closed-encre"_s);
    useTheme(u"papier"_s);

    QTest::mouseClick(dialog->yearButton(), Qt::LeftButton);
    confirmWith("confirm");
    ASSERT_TRUE(kvtest::runUntil([&] { return !dialog->year().isClosed && !dialog->isBusy(); }));
    kvtest::drainEvents();
    EXPECT_EQ(switchesInteractive().first, switchesInteractive().second);
    QTest::mouseClick(dialog->closeAction(), Qt::LeftButton);
    ASSERT_TRUE(finished(answer));
    // The year ends as open as it began, yet the answer is true: what counts is that changes were
    // made, not the final state.
    EXPECT_EQ(answer->value, std::optional<bool>(true));
}

TEST_F(FiscalYearDialogTest, NothingChangedAnswersFalseAndCancelledConfirmationsSendNothing)
{
    std::shared_ptr<Answer> answer;
    auto* dialog = open(openYear, answer);
    ASSERT_TRUE(dialog);
    // Cleared after opening, so the empty log checked below covers both abandoned confirmations.
    service().clearRequests();
    QTest::mouseClick(dialog->yearButton(), Qt::LeftButton);
    confirmWith("cancel");
    EXPECT_FALSE(dialog->isBusy());
    // Dismissing the confirmation by its backdrop ends the same way.
    QTest::mouseClick(dialog->yearButton(), Qt::LeftButton);
    auto* confirm = topDialog<kv::AlertDialog>();
    // The second half makes sure that the alert found on top is the confirmation and not the year
    // dialog itself, whose backdrop would otherwise be clicked.
    ASSERT_TRUE(confirm && confirm != dialog);
    clickBackdrop(confirm);
    nav->finishAnimations();
    kvtest::drainEvents();
    EXPECT_FALSE(dialog->isBusy());
    EXPECT_TRUE(service().requests().empty());
    QTest::mouseClick(dialog->closeAction(), Qt::LeftButton);
    ASSERT_TRUE(finished(answer));
    EXPECT_EQ(answer->value, std::optional<bool>(false));

    // The backdrop dismisses the dialog itself without an answer.
    dialog = open(openYear, answer);
    ASSERT_TRUE(dialog);
    clickBackdrop(dialog);
    ASSERT_TRUE(finished(answer));
    EXPECT_EQ(answer->value, std::nullopt);
}

TEST_F(FiscalYearDialogTest, AFailureShowsTheServicesMessageAndKeepsThePeriods)
{
    std::shared_ptr<Answer> answer;
    auto* dialog = open(openYear, answer);
    ASSERT_TRUE(dialog);
    // Kept from before the attempt, so the lock can be compared with its earlier state afterwards.
    const std::vector<kv::Period> before = dialog->periods();
    kvts::ForcedAnswer refusal;
    refusal.status = 422;
    refusal.body = Json{{"message", "Entries are still pending in this period."}};
    // The star stands for the period's id, so the refusal meets whichever period is toggled.
    service().forceAnswer(yearPath(openYear) + "/periods/*", refusal, 1);
    auto* toggle = dialog->findChild<QWidget*>(u"period_"_s + QString::number(before.front().id))
                       ->findChild<kv::KvSwitch*>(u"lock"_s);
    ASSERT_TRUE(toggle);
    toggle->toggle();
    // The period is marked as pending within the toggle itself, before the event loop runs.
    EXPECT_EQ(dialog->pendingPeriod(), std::optional<std::int64_t>(before.front().id));
    ASSERT_TRUE(kvtest::runUntil([&] { return !dialog->pendingPeriod(); }));
    EXPECT_EQ(dialog->errorMessage(), std::optional<QString>(u"Entries are still pending in this period."_s));
    auto* error = dialog->findChild<QLabel*>(u"error"_s);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->isVisibleTo(dialog));
    // A refused lock must leave the period as it was, and must not count as a change; closing
    // therefore answers false.
    EXPECT_EQ(dialog->periods().front().isLocked, before.front().isLocked);
    EXPECT_FALSE(dialog->hasChanged());
    QTest::mouseClick(dialog->closeAction(), Qt::LeftButton);
    ASSERT_TRUE(finished(answer));
    EXPECT_EQ(answer->value, std::optional<bool>(false));
}

TEST(FiscalYearRules, PeriodNumbersAndAnswersInPlace)
{
    EXPECT_EQ(kv::fiscalyears::periodNumber(3), u"03"_s);
    EXPECT_EQ(kv::fiscalyears::periodNumber(12), u"12"_s);
    // Three periods with ids 10, 11 and 12 and numbers 1, 2 and 3. The answer below has id 11 and
    // number 2, so it belongs in the middle, and its neighbours must stay as they are.
    std::vector<kv::Period> periods(3);
    for (int i = 0; i < 3; ++i) {
        periods[i].id = 10 + i;
        periods[i].number = i + 1;
    }
    kv::Period answer;
    answer.id = 11;
    answer.number = 2;
    answer.isLocked = true;
    const auto after = kv::fiscalyears::replacePeriod(periods, answer);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0].id, 10);
    EXPECT_TRUE(after[1].isLocked);
    EXPECT_FALSE(after[2].isLocked);
}

TEST_F(CompanyDialogsTest, AnswersWithoutPeriodsOrClosingTimeKeepWhatIsShown)
{
    kv::Company dossier = company(seed().dossiers.front().publicToken);
    kv::FiscalYear year;
    // Takes the last open year of the dossier. The check that follows needs its periods, since an
    // empty list could not show whether they were kept.
    for (const kv::FiscalYear& y : dossier.fiscalYears)
        if (!y.isClosed)
            year = y;
    ASSERT_FALSE(year.periods.empty());
    // The service answers the close with a year that carries neither periods nor a closing time.
    kvts::ForcedAnswer bare;
    bare.status = 200;
    bare.body = Json{{"id", year.id},
                     {"code", year.code.toStdString()},
                     {"starts_on", "2025-01-01"},
                     {"ends_on", "2025-12-31"},
                     {"is_closed", true}};
    service().forceAnswer("/v1/companies/" + dossier.publicToken.toStdString() + "/fiscal-years/"
                              + std::to_string(year.id) + "/close",
                          bare, 1);
    auto answer = start(kv::showFiscalYearDialog(nav, *api, dossier, year));
    auto* dialog = topDialog<kv::FiscalYearDialog>();
    ASSERT_TRUE(dialog);
    QTest::mouseClick(dialog->yearButton(), Qt::LeftButton);
    auto* confirm = topDialog<kv::AlertDialog>();
    // Guards against getting the year dialog itself when no confirmation has come up.
    ASSERT_TRUE(confirm && confirm != dialog);
    QTest::mouseClick(confirm->findChild<QPushButton*>(u"confirm"_s), Qt::LeftButton);
    ASSERT_TRUE(kvtest::runUntil([&] { return dialog->year().isClosed && !dialog->isBusy(); }));
    // The answer had no periods, so the dialog must keep those it already showed and not empty its
    // list.
    EXPECT_EQ(dialog->periods().size(), year.periods.size());
    auto* note = dialog->findChild<QLabel*>(u"closedNote"_s);
    ASSERT_TRUE(note);
    // With no closing time to show, the date in the note is left empty.
    EXPECT_EQ(note->text(), kv::Strings::of(u"company.year_closed_note"_s, {{u"date"_s, QString()}}));
}

// ---- fiscal-year selector -----------------------------------------------------------------

kv::FiscalYear yearOf(std::int64_t id, const QString& code, bool closed = false)
{
    kv::FiscalYear y;
    y.id = id;
    y.code = code;
    // The first four characters of the code give the calendar year: "2024" runs from 1 January to
    // 31 December 2024. A code that does not start with four digits would give year 0, which QDate
    // holds as invalid.
    y.startsOn = QDateTime(QDate(code.left(4).toInt(), 1, 1), QTime(0, 0));
    y.endsOn = QDateTime(QDate(code.left(4).toInt(), 12, 31), QTime(0, 0));
    y.isClosed = closed;
    return y;
}

TEST_F(CompanyDialogsTest, TheSelectorCallsBackOnlyForAnotherId)
{
    const kv::FiscalYear a = yearOf(1, u"2024"_s);
    const kv::FiscalYear b = yearOf(2, u"2025"_s);
    const kv::FiscalYear twin = yearOf(3, u"2024"_s); // same code, another year
    auto* selector = new kv::FiscalYearSelector;
    nav->pushPage(selector, u"selector"_s);
    nav->finishAnimations();
    std::vector<std::int64_t> calls;
    // The years are set before the callback is attached, so the initial choice cannot end up in
    // `calls`.
    selector->setYears({a, b, twin}, a);
    selector->setOnChanged([&](const kv::FiscalYear& y) { calls.push_back(y.id); });

    struct Case {
        const char* name;
        kv::FiscalYear chosen;
        std::vector<std::int64_t> expected;
    };
    // The expected lists build up, because `calls` is not cleared between rounds: nothing, then 3,
    // then 3 and 2. The twin shares its code with the current year and still calls back, so ids
    // are compared and not codes.
    const Case cases[] = {
        {"the current year", a, {}}, {"another id, same code", twin, {3}}, {"another year", b, {3, 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selector->choose(c.chosen);
        EXPECT_EQ(calls, c.expected);
    }

    // Through the menu: a click opens it, a year closes it and calls back.
    calls.clear();
    QTest::mouseClick(selector, Qt::LeftButton);
    nav->finishAnimations();
    kvtest::drainEvents();
    ASSERT_TRUE(selector->isMenuOpen());
    ASSERT_EQ(selector->menu()->items().size(), 3);
    // The calls to choose() above reported two other years, yet the first one is still current.
    // The selector only reports a choice; its owner has to give it the new current year through
    // setYears().
    EXPECT_TRUE(selector->menu()->items()[0]->isCurrent());
    EXPECT_EQ(selector->menu()->items()[1]->rangeText(),
              kv::Strings::of(u"dbar.fiscal_year_range"_s, {{u"from"_s, u"01/01/2025"_s}, {u"to"_s, u"31/12/2025"_s}}));
    QTest::mouseClick(selector->menu()->items()[0], Qt::LeftButton); // the current one: nothing
    nav->finishAnimations();
    kvtest::drainEvents();
    EXPECT_FALSE(selector->isMenuOpen());
    EXPECT_TRUE(calls.empty());
    // Choosing the current year closed the menu as well, so it has to be opened again.
    QTest::mouseClick(selector, Qt::LeftButton);
    nav->finishAnimations();
    kvtest::drainEvents();
    ASSERT_TRUE(selector->menu());
    QTest::mouseClick(selector->menu()->items()[1], Qt::LeftButton);
    nav->finishAnimations();
    kvtest::drainEvents();
    // Exactly one call, from the second opening; the click on the current year added none.
    EXPECT_EQ(calls, std::vector<std::int64_t>{2});
    EXPECT_FALSE(selector->isMenuOpen());
}

TEST_F(CompanyDialogsTest, TheSelectorsLabels)
{
    // Not put in a window: its texts and size hint can be read without showing it.
    kv::FiscalYearSelector selector;
    const kv::FiscalYear closed = yearOf(7, u"2023"_s, true);
    selector.setYears({closed}, closed);
    EXPECT_EQ(selector.labelText(), kv::Strings::of(u"company.fiscal_year"_s, {{u"code"_s, u"2023"_s}}));
    EXPECT_TRUE(selector.accessibleName().endsWith(kv::Strings::of(u"dbar.fiscal_year_closed"_s)));
    // Taken before the compact mode is set, as the width to compare with. Compact shows the bare
    // code, which must need less room.
    const int wide = selector.sizeHint().width();
    selector.setCompact(true);
    EXPECT_EQ(selector.labelText(), u"2023"_s);
    EXPECT_LT(selector.sizeHint().width(), wide);
    const kv::FiscalYear open = yearOf(8, u"2024"_s);
    selector.setYears({open}, open);
    EXPECT_FALSE(selector.accessibleName().contains(kv::Strings::of(u"dbar.fiscal_year_closed"_s)));
}

// ---- lead code ----------------------------------------------------------------------------

class LeadCodeDialogTest : public CompanyDialogsTest {
protected:
    kv::LeadCodeDialog* open(std::shared_ptr<Answer>& answer)
    {
        answer = start(kv::showLeadCodeDialog(nav, *api, firm()));
        return topDialog<kv::LeadCodeDialog>();
    }
    // Enters a code and presses Return, then waits until the dialog is idle. If no lookup was
    // started the wait ends at once, so the caller has to check the result.
    void lookUp(kv::LeadCodeDialog* dialog, const QString& code)
    {
        type(dialog->codeEdit(), code);
        QTest::keyClick(dialog->codeEdit(), Qt::Key_Return);
        kvtest::runUntil([&] { return !dialog->isBusy(); });
        kvtest::drainEvents();
    }
    void claim(kv::LeadCodeDialog* dialog)
    {
        QTest::mouseClick(dialog->claimButton(), Qt::LeftButton);
        kvtest::runUntil([&] { return !dialog->isBusy(); });
        kvtest::drainEvents();
    }
    // Builds the path from the code exactly as given, so callers pass it the way the service
    // should receive it, in capitals.
    std::string leadPath(const char* code) const
    {
        return "/v1/firms/" + seed().firmToken + "/brevalund-leads/" + code;
    }
    // Gives the text only when the label exists and is visible, and an empty string otherwise.
    // Comparing it with a known text therefore checks the text and its visibility in one step.
    QString shown(QWidget* dialog, const char* name)
    {
        auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(name));
        return label && label->isVisibleTo(dialog) ? label->text() : QString();
    }
};

TEST_F(LeadCodeDialogTest, AnActiveLeadIsLinkedAndTheDialogAnswersTrue)
{
    std::shared_ptr<Answer> answer;
    auto* dialog = open(answer);
    ASSERT_TRUE(dialog);
    // With no code typed there is nothing to look up or claim, so both buttons start disabled.
    EXPECT_FALSE(dialog->claimButton()->isEnabled());
    EXPECT_FALSE(dialog->lookupButton()->isEnabled());
    shoot(dialog, u"lead-empty-papier"_s);

    lookUp(dialog, u"  brv3l8 "_s); // blanks and lower case are not sent
    EXPECT_EQ(service().requestsTo(leadPath("BRV3L8")).size(), 1u);
    ASSERT_TRUE(dialog->lead().has_value());
    EXPECT_EQ(shown(dialog, "leadName"), u"Boulangerie Rousseau"_s);
    EXPECT_EQ(shown(dialog, "leadDetail"), u"BE0678912345 · Wavre"_s);
    EXPECT_EQ(shown(dialog, "leadStatus"), kv::Strings::of(u"lead.status_active"_s));
    EXPECT_FALSE(dialog->isEmailShown());
    EXPECT_EQ(dialog->claimButton()->text(), kv::Strings::of(u"lead.link_action"_s));
    EXPECT_TRUE(dialog->claimButton()->isEnabled());
    shoot(dialog, u"lead-active-papier"_s);

    claim(dialog);
    EXPECT_TRUE(dialog->isLinked());
    EXPECT_EQ(shown(dialog, "success"), kv::Strings::of(u"lead.linked"_s, {{u"name"_s, u"Boulangerie Rousseau"_s}}));
    // The link is made, so the same lead cannot be claimed again from here.
    EXPECT_FALSE(dialog->claimButton()->isEnabled());
    EXPECT_TRUE(dialog->anotherButton()->isVisibleTo(dialog));
    // An active lead needs no e-mail, so the claim carries an empty object.
    EXPECT_EQ(service().requestsTo(leadPath("BRV3L8") + "/claim").front().jsonBody(), Json::object());
    useTheme(u"encre"_s);
    shoot(dialog, u"lead-linked-encre"_s);
    useTheme(u"papier"_s);

    // Another code afterwards does not undo the link.
    QTest::mouseClick(dialog->anotherButton(), Qt::LeftButton);
    // Starting over clears the code, the lead and the success message, but not the fact that
    // something was linked.
    EXPECT_TRUE(dialog->codeEdit()->text().isEmpty());
    EXPECT_FALSE(dialog->lead().has_value());
    EXPECT_FALSE(dialog->successMessage().has_value());
    lookUp(dialog, u"NOPE01"_s);
    QTest::mouseClick(dialog->closeAction(), Qt::LeftButton);
    ASSERT_TRUE(finished(answer));
    // The last lookup found nothing, and the answer is still true because of the earlier link.
    EXPECT_EQ(answer->value, std::optional<bool>(true));
}

TEST_F(LeadCodeDialogTest, UnknownCodesAndFoundAsText)
{
    struct Case {
        const char* name;
        std::optional<Json> forced;
    };
    // In the second case `found` is the text "true" and not the boolean, and a name comes with it.
    // That must be treated like an unknown code.
    const Case cases[] = {
        {"unknown code", std::nullopt},
        {"found as the text true", Json{{"found", "true"}, {"name", "Fake"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<Answer> answer;
        auto* dialog = open(answer);
        ASSERT_TRUE(dialog);
        if (c.forced) {
            kvts::ForcedAnswer forced;
            forced.status = 200;
            forced.body = *c.forced;
            // The path has the code in capitals although it is typed in small letters below,
            // because that is how the dialog sends it.
            service().forceAnswer(leadPath("ZZZ999"), forced, 1);
        }
        lookUp(dialog, u"zzz999"_s);
        EXPECT_FALSE(dialog->lead().has_value());
        EXPECT_EQ(shown(dialog, "error"), kv::Strings::of(u"lead.not_found"_s));
        EXPECT_FALSE(dialog->claimButton()->isEnabled());
        // Without a lead the button falls back to its invitation text, and stays disabled.
        EXPECT_EQ(dialog->claimButton()->text(), kv::Strings::of(u"lead.invite_action"_s));
        QTest::mouseClick(dialog->closeAction(), Qt::LeftButton);
        ASSERT_TRUE(finished(answer));
        EXPECT_EQ(answer->value, std::optional<bool>(false));
    }
}

TEST_F(LeadCodeDialogTest, RefusedClaimsCarryTheirStatus)
{
    std::shared_ptr<Answer> answer;
    auto* dialog = open(answer);
    ASSERT_TRUE(dialog);
    lookUp(dialog, u"BRV7Q2"_s);
    ASSERT_TRUE(dialog->lead().has_value());
    // An inactive lead whose e-mail the service knows: no e-mail field until the service asks.
    EXPECT_FALSE(dialog->isEmailShown());
    EXPECT_EQ(dialog->claimButton()->text(), kv::Strings::of(u"lead.invite_action"_s));

    // One claim in a sequence: the e-mail typed, an optional forced answer, and the text key
    // expected for an error or for a success. Exactly one of the two keys is set in each step.
    struct Step {
        const char* name;
        QString email;
        std::optional<Json> forced; // a refusal the seeded service would not give
        QString errorKey;
        QString successKey;
    };
    const QString admin = QString::fromStdString(seed().admin.email);
    // The order matters, since all steps run in the same dialog. The first claim has no e-mail
    // field yet and makes the service ask for one; the later steps type into the field that this
    // brings up. An unknown status such as "frozen" falls back to the general error text.
    const Step steps[] = {
        {"no e-mail: the service asks for one", QString(), std::nullopt, u"lead.email_required"_s, {}},
        {"an address in use", admin, std::nullopt, u"lead.email_in_use"_s, {}},
        {"a phone in use",
         u"gerant@boucherie-lemaire.test"_s,
         Json{{"status", "phone_in_use"}},
         u"lead.phone_in_use"_s,
         {}},
        {"an unknown status", u"gerant@boucherie-lemaire.test"_s, Json{{"status", "frozen"}}, u"lead.error"_s, {}},
        {"invited", u"gerant@boucherie-lemaire.test"_s, std::nullopt, {}, u"lead.invited"_s},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // Forced for one claim only, so the last step gets the seeded service's own answer again.
        if (s.forced) {
            kvts::ForcedAnswer forced;
            forced.status = 409;
            forced.body = *s.forced;
            service().forceAnswer(leadPath("BRV7Q2") + "/claim", forced, 1);
        }
        // False only in the first step, where the field has not appeared yet.
        if (dialog->isEmailShown())
            type(dialog->emailEdit(), s.email);
        claim(dialog);
        if (!s.errorKey.isEmpty()) {
            EXPECT_EQ(shown(dialog, "error"), kv::Strings::of(s.errorKey));
            EXPECT_TRUE(dialog->claimButton()->isEnabled()); // a retry stays possible
        }
        if (!s.successKey.isEmpty()) {
            EXPECT_EQ(shown(dialog, "success"), kv::Strings::of(s.successKey, {{u"email"_s, s.email}}));
        }
        // After the service asked for an e-mail the field stays.
        EXPECT_TRUE(dialog->isEmailShown());
    }
    // An invitation is not a link, so closing answers false even though the last claim succeeded.
    EXPECT_FALSE(dialog->isLinked());
    QTest::mouseClick(dialog->closeAction(), Qt::LeftButton);
    ASSERT_TRUE(finished(answer));
    EXPECT_EQ(answer->value, std::optional<bool>(false));
}

TEST_F(LeadCodeDialogTest, TheClaimSendsTheCodeAsItReadsThen)
{
    std::shared_ptr<Answer> answer;
    auto* dialog = open(answer);
    ASSERT_TRUE(dialog);
    lookUp(dialog, u"BRV5M1"_s);
    ASSERT_TRUE(dialog->lead().has_value());
    // No e-mail known for this business: the field shows at once.
    EXPECT_TRUE(dialog->isEmailShown());
    // Changes the code after the lookup, without a new one. The claim must go to BRV9K4, the code
    // in the field, and not to BRV5M1, which was looked up.
    type(dialog->codeEdit(), u" brv9k4"_s);
    type(dialog->emailEdit(), u"  patron@garage-dumont.test "_s);
    claim(dialog);
    const auto claims = service().requestsTo(leadPath("BRV9K4") + "/claim");
    ASSERT_EQ(claims.size(), 1u);
    // The blanks around the address are removed before it is sent.
    EXPECT_EQ(claims.front().jsonBody(), (Json{{"email", "patron@garage-dumont.test"}}));
    shoot(dialog, u"lead-invited-papier"_s);
    clickBackdrop(dialog);
    ASSERT_TRUE(finished(answer));
    // The backdrop gives no value even after a successful invitation.
    EXPECT_EQ(answer->value, std::nullopt);
}

// ---- pictures -----------------------------------------------------------------------------

TEST_F(NewCompanyDialogTest, Pictures)
{
    if (shotDir().isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    // Each theme gets a freshly opened dialog, so it is built in that theme and not switched over
    // while open.
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        std::shared_ptr<Answer> answer;
        auto* dialog = open(answer);
        ASSERT_TRUE(dialog);
        type(edit(dialog, "code"), u"ACME"_s);
        type(edit(dialog, "name"), u"Acme Consulting"_s);
        shoot(dialog, u"new-company-"_s + theme);
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        ASSERT_TRUE(finished(answer));
    }
    useTheme(u"papier"_s);
}

TEST_F(FiscalYearDialogTest, Pictures)
{
    if (shotDir().isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        std::shared_ptr<Answer> answer;
        // Shows the closed year, so the pictures have the note and the locked switches in both
        // themes.
        auto* dialog = open(closedYear, answer);
        ASSERT_TRUE(dialog);
        shoot(dialog, u"fiscal-year-"_s + theme);
        QTest::mouseClick(dialog->closeAction(), Qt::LeftButton);
        ASSERT_TRUE(finished(answer));

        // The selector as the workspace bar holds it: at its own size, near the top.
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(24, 24, 24, 24);
        auto* selector = new kv::FiscalYearSelector;
        column->addWidget(selector, 0, Qt::AlignLeft | Qt::AlignTop);
        column->addStretch(1);
        nav->pushPage(page, u"selector"_s);
        nav->finishAnimations();
        // The selector gets the dossier's own years, with the closed one as current.
        selector->setYears(dossier.fiscalYears, closedYear);
        kvtest::drainEvents();
        QTest::mouseClick(selector, Qt::LeftButton);
        // shoot() finishes the menu's opening and grabs the whole window, so the open menu is in
        // the picture although only the selector is passed.
        shoot(selector, u"fiscal-year-menu-"_s + theme);
        // Clears the menu and the page from the navigator, so the next theme's dialog opens over
        // the first page again.
        nav->popToFirst();
        nav->finishAnimations();
        kvtest::drainEvents();
    }
    useTheme(u"papier"_s);
}

} // namespace
