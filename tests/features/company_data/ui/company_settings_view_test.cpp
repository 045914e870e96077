// The dossier's settings against the test service: the sub-form saves of one section, what a
// refused save shows and where, the identity card's save, apply and refresh, and pictures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include "features/company_data/ui/company_settings_view.h"
#include "features/dossiers/ui/company_lookup_field.h"
#include "features/workspace/logic/fiscal_year_entry.h"
#include "kit/controls/company_sheet_card.h"
#include "kit/controls/kv_switch.h"
#include "kit/controls/message_bar.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/endpoints/companies.h"
#include "support/features.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/run_task.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Drives a live settings view, shown in a navigator window, against the test service, and compares
// what the page shows with the requests the service received. SetUp() prepares the client, window,
// registry and dossier token. A test may then put settings in the service before open() loads the
// dossier and creates the view. The other helpers work on that view, so open() comes first. Typing
// and saving go through the real widgets, while stored() and patches() look at the service's side.
// Parts of the page are made again as answers arrive, so the helpers look widgets up by name at
// each use.
class CompanySettingsViewTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        AppLocale::instance().code.set(u"en"_s);
        useTheme(u"papier"_s);
        api =
            std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity, adminToken());
        nav = kvtest::showNavigatorWindow(window, QSize(1400, 900));
        registry.clear();
        kvtest::registerLinkedFeatures(registry);
        FeatureRegistry::attach(window.get(), &registry);
        token = seed().dossiers.at(0).publicToken;
        // The dossier's own address serves its reads and its saves alike, so tests tell them apart
        // by method. Delays and forced answers are set on it too, and the sheet requests hang
        // below it, such as path + "/apply-sheet".
        path = "/v1/companies/" + token;
    }
    void TearDown() override
    {
        // The registry is detached while the window still exists, then the window goes before the
        // context that the view was built on. Left to the destructor, the members would go in
        // reverse order of declaration: the context first, under a view still referring to it. The
        // drain at the end lets pending events, deferred deletes among them, run before the
        // fixture itself goes.
        FeatureRegistry::attach(window.get(), nullptr);
        window.reset();
        context.reset();
        kvtest::drainEvents();
    }

    // Loads the dossier through the API to build the scope, then shows a new view on it and waits
    // for the view's own load. Settings meant to be on the page must be in the service before this
    // call. An ASSERT that fails in here ends only this helper, not the test that called it.
    void open(int section = 0)
    {
        const auto company = kvtest::run(api->companies().company(DossierToken{QString::fromStdString(token)}));
        ASSERT_TRUE(company.value.has_value());
        DossierScope scope;
        scope.token = DossierToken{company.value->publicToken};
        scope.company = *company.value;
        context = std::make_unique<WorkspaceContext>(scope, &registry);
        // Stands in for the fiscal year dialog: it opens nothing, counts the call and answers at
        // once with dialogAnswer, where true means that something was changed.
        registry.provide(FiscalYearEntry{
            [this](QWidget*, ApiClient&, Company, FiscalYear, QString) -> QCoro::Task<std::optional<bool>> {
                ++dialogsOpened;
                co_return std::optional<bool>(dialogAnswer);
            }});
        view = new CompanySettingsView(*api, *context);
        nav->open(RouteKind::page, view, {});
        nav->finishAnimations();
        // Both conditions are needed: a value can be there while a reload is still running, and
        // its answer could then make parts of the page again under the test.
        ASSERT_TRUE(kvtest::runUntil([&] { return view->query().value().has_value() && !view->query().loading(); }));
        view->setSection(section);
        kvtest::drainEvents();
    }
    // Sub-pages are named "sub_" followed by the form's id, for example "sub_vat.declarant". The
    // result is null when there is no such page, and the helpers below use it unchecked.
    QWidget* subPage(const QString& id) { return view->findChild<QWidget*>(u"sub_"_s + id); }
    // Only sections 2 and 3 have tabs here: 2 picks the VAT card and any other number the
    // automatic entries card. Tabs count from 0, so (2, 1) is the declarant, (2, 2) the 281.50
    // sender and (2, 3) the filer.
    void selectTab(int section, int tab)
    {
        auto* card = view->findChild<QWidget*>(section == 2 ? u"vatCard"_s : u"autoEntriesCard"_s);
        ASSERT_NE(card, nullptr);
        card->findChild<QTabBar*>(u"subTabs"_s)->setCurrentIndex(tab);
    }
    QLineEdit* edit(const QString& id, const QString& key)
    {
        // Pending events run first, so that a page about to be made again has its new fields
        // before the lookup.
        kvtest::drainEvents();
        // The newest: a page drawn again leaves its old fields to a later delete.
        const QList<QLineEdit*> all = subPage(id)->findChildren<QLineEdit*>(key);
        return all.isEmpty() ? nullptr : all.last();
    }
    // Replaces the field's text with key events rather than setText(), since QLineEdit emits
    // textEdited only for a user's typing. Selecting everything first makes the keys overwrite the
    // old value instead of adding to it.
    void type(QLineEdit* e, const QString& text)
    {
        ASSERT_NE(e, nullptr);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
    }
    // Presses the save button of one sub-page and returns without waiting for the answer. A test
    // follows it with idle(), or with a wait of its own when the request is being held.
    void save(const QString& id)
    {
        kvtest::drainEvents();
        auto* row = subPage(id)->findChild<QWidget*>(u"subSaveRow"_s);
        ASSERT_NE(row, nullptr);
        row->findChild<QPushButton*>(u"save"_s)->click();
    }
    // Waits until no sub-form of either table is saving and the dossier is not being read, so the
    // reload after a save is covered as well. It does not look at the identity card's save; those
    // tests wait for the message bar instead. The result is false if that state was not reached.
    bool idle()
    {
        const bool ok = kvtest::runUntil([&] {
            for (const auto* table : {&vatSubForms(), &autoEntrySubForms()})
                for (const SettingsSubForm& f : *table)
                    if (view->subSaving(f.id()))
                        return false;
            return !view->query().loading();
        });
        kvtest::drainEvents();
        return ok;
    }
    // Asks the service again instead of the view, so a test sees what was really stored and not
    // what the page believes. A failed read gives a null Json.
    Json stored()
    {
        const auto company = kvtest::run(api->companies().company(DossierToken{QString::fromStdString(token)}));
        return company.value ? company.value->settings : Json();
    }
    // The bodies of the saves sent so far, with the reads of the same address left out. The list
    // covers the whole test, so a second save is found at index 1, and a refused save counts as
    // well.
    std::vector<Json> patches()
    {
        std::vector<Json> bodies;
        for (const auto& r : service().requestsTo(path))
            if (r.method == "PATCH")
                bodies.push_back(Json::parse(r.body));
        return bodies;
    }
    // Empty when no message is shown, which is what tests wait on after an action. A message left
    // from an earlier step would end such a wait at once, so it has to be hidden first with
    // MessageBar::hideCurrent().
    QString barText() { return MessageBar::current(view) ? MessageBar::current(view)->text() : QString(); }

    // The store and the preferences come before the identity because it is built from both, and
    // members are initialised in the order they are declared.
    kvtest::MemorySecretStore store;
    Preferences prefs;
    DeviceIdentity identity{store, prefs};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
    FeatureRegistry registry;
    std::unique_ptr<WorkspaceContext> context;
    // Set by open() and replaced at each call. The view is handed to the navigator, so the fixture
    // never deletes it.
    CompanySettingsView* view = nullptr;
    std::string token;
    std::string path;
    int dialogsOpened = 0;
    bool dialogAnswer = false;
};

// The values are chosen for what the tests check. "applicable" is the text "1", not a boolean, to
// show that an untouched switch goes back in the form it came in. "miscellaneous" is edited by no
// test, so it shows whether a save of another section preserves it. There is no "sender_281_50",
// so that page starts empty.
const Json kSettings = Json::parse(R"({"vat": {"office_number": "9", "periodicity": "monthly",
    "declarant": {"applicable": "1", "company_name": "Old declarant"}, "filer": {"name": "Old filer"}},
    "auto_entries": {"reconciliation_difference": {"max_amount": "5.00"}}, "miscellaneous": {"kept": true}})");

// A settings page is made again for every value chosen on it: the switch pressed from the
// keyboard keeps it, on the page made again.
TEST_F(CompanySettingsViewTest, ASwitchPressedFromTheKeyboardKeepsIt)
{
    open(2);
    selectTab(2, 1);
    kvtest::drainEvents();
    // QApplication::focusWidget() reports a widget only in the active window, so the focus checks
    // below mean nothing until the window is active.
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(kvtest::runUntil([&] { return window->isActiveWindow(); }));
    // The old page and the new one can exist side by side until the old is deleted, so the visible
    // switch is the one that counts.
    const auto toggle = [&]() -> QWidget* {
        for (QWidget* w : subPage(u"vat.declarant"_s)->findChildren<QWidget*>(u"applicable"_s))
            if (w->isVisible())
                return w;
        return nullptr;
    };
    // A QPointer, because the page holding this switch is expected to be replaced: if the widget
    // is deleted the pointer turns null instead of dangling.
    QPointer<QWidget> pressed = toggle();
    ASSERT_TRUE(pressed);
    // The switch's own control, the one that takes the keyboard.
    QWidget* control =
        pressed->focusPolicy() != Qt::NoFocus ? pressed.data() : static_cast<QWidget*>(pressed->findChild<KvSwitch*>());
    ASSERT_NE(control, nullptr);
    control->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(kvtest::runUntil([&] { return QApplication::focusWidget() == control; }));
    QTest::keyClick(control, Qt::Key_Space);
    kvtest::drainEvents();
    // The premise of the test: had the page been kept, the focus would have stayed by itself and
    // the check below would prove nothing.
    ASSERT_NE(toggle(), pressed.data()) << "the page was not made again";
    QWidget* now = QApplication::focusWidget();
    // The focus may rest on the named widget or on a control inside it, as the switch may be
    // either.
    EXPECT_TRUE(now && (now == toggle() || toggle()->isAncestorOf(now)))
        << "the keyboard went to "
        << (now ? now->metaObject()->className() + std::string(" ") + now->objectName().toStdString()
                : std::string("nowhere"));
}

// Two saves of one section must run one after the other, because each body carries the section's
// other forms too. A filer save built on the settings first loaded would carry "Old declarant" and
// undo the save before it.
TEST_F(CompanySettingsViewTest, DeclarantThenFilerSavedQuicklyKeepBoth)
{
    service().data().setCompanySettings(token, kSettings);
    open(2);
    EXPECT_EQ(view->vatRegime(), u"monthly"); // the periodicity of the settings wins
    selectTab(2, 1);
    type(edit(u"vat.declarant"_s, u"company_name"_s), u"New declarant"_s);
    // The first save is held by the service: the second, of the same section, must wait for it.
    service().addDelay(path, std::chrono::minutes(1), 1);
    save(u"vat.declarant"_s);
    // Waits until the service has the first request, so that the single delay is spent on the
    // declarant's save and not on the filer's.
    ASSERT_TRUE(kvtest::runUntil([&] { return patches().size() == 1; }));
    selectTab(2, 3);
    type(edit(u"vat.filer"_s, u"name"_s), u"New filer"_s);
    save(u"vat.filer"_s);
    kvtest::drainEvents();
    // A save waiting for its turn already counts as saving, although nothing has gone out for it:
    // the service still has one request.
    EXPECT_TRUE(view->subSaving(u"vat.filer"_s));
    EXPECT_EQ(patches().size(), 1u) << "the second save went out before the first came back";
    // Lets the held answer go now, so the test does not sit through the minute set above.
    service().releaseDelays();
    ASSERT_TRUE(idle());

    const std::vector<Json> sent = patches();
    ASSERT_EQ(sent.size(), 2u);
    // The filer's save builds on what the declarant's save returned.
    EXPECT_EQ(sent[1]["settings"]["vat"]["declarant"]["company_name"], Json("New declarant"));
    EXPECT_EQ(sent[1]["settings"]["vat"]["filer"]["name"], Json("New filer"));
    // The untouched switch goes back as loaded.
    EXPECT_EQ(sent[0]["settings"]["vat"]["declarant"]["applicable"], Json("1"));
    const Json settings = stored();
    EXPECT_EQ(settings["vat"]["declarant"]["company_name"], Json("New declarant"));
    EXPECT_EQ(settings["vat"]["filer"]["name"], Json("New filer"));
    // A key outside the saved section comes through both saves unchanged.
    EXPECT_EQ(settings["miscellaneous"]["kept"], Json(true));
    EXPECT_FALSE(view->subDirty(u"vat.declarant"_s));
    EXPECT_FALSE(view->subDirty(u"vat.filer"_s));
}

// A save the service answers with a body that cannot be read may have been taken: the page leaves
// its saving state, says so in the user's language and reads the dossier again; the section's
// next save goes out (it used to be refused without a word).
TEST_F(CompanySettingsViewTest, AnUnreadableAnswerEndsTheSaveAndTheSectionSavesAgain)
{
    service().data().setCompanySettings(token, kSettings);
    open(2);
    selectTab(2, 1);
    type(edit(u"vat.declarant"_s, u"company_name"_s), u"New declarant"_s);
    // A status of 200 with an array where an object is expected: the request succeeded, yet the
    // page cannot tell from the answer what was stored. The forced answer is used once, so the
    // next save reaches the service's normal handling.
    service().forceAnswer(path, {.status = 200, .body = Json::array()}, 1);
    save(u"vat.declarant"_s);
    ASSERT_TRUE(idle());
    EXPECT_EQ(patches().size(), 1u);
    EXPECT_EQ(barText(), Strings::of(u"error.unsure_outcome"_s));
    // Nothing confirmed the typed name, so it stays on the page as an unsaved edit, even after the
    // dossier has been read again.
    EXPECT_TRUE(view->subDirty(u"vat.declarant"_s));

    selectTab(2, 3);
    type(edit(u"vat.filer"_s, u"name"_s), u"New filer"_s);
    save(u"vat.filer"_s);
    ASSERT_TRUE(idle());
    // The count includes the save with the unreadable answer: one for the declarant, one for the
    // filer.
    ASSERT_EQ(patches().size(), 2u);
    EXPECT_EQ(stored()["vat"]["filer"]["name"], Json("New filer"));
    EXPECT_EQ(barText(), Strings::of(u"settings.saved"_s));
}

// Two pages of the same section are edited and only one is saved. The other's text must neither
// travel with that save nor be lost when the answer refills the page.
TEST_F(CompanySettingsViewTest, AnEditOnAnotherTabSurvivesASave)
{
    service().data().setCompanySettings(token, kSettings);
    open(2);
    selectTab(2, 2);
    type(edit(u"vat.sender_281_50"_s, u"name"_s), u"Typed, not saved"_s);
    selectTab(2, 1);
    type(edit(u"vat.declarant"_s, u"company_name"_s), u"Saved"_s);
    save(u"vat.declarant"_s);
    ASSERT_TRUE(idle());
    ASSERT_EQ(patches().size(), 1u);
    // The loaded settings have no such key, so its presence could only come from the unsaved text
    // on the other tab.
    EXPECT_FALSE(patches()[0]["settings"]["vat"].contains("sender_281_50"));
    // The answer and the reload that follows refill the saved page, not the one being edited.
    EXPECT_TRUE(view->subDirty(u"vat.sender_281_50"_s));
    EXPECT_EQ(edit(u"vat.sender_281_50"_s, u"name"_s)->text(), u"Typed, not saved");
    EXPECT_TRUE(view->sectionDirty(2));

    // The header's refresh leaves it too; discard takes every page back.
    view->findChild<QToolButton*>(u"settingsRefresh"_s)->click();
    ASSERT_TRUE(idle());
    EXPECT_EQ(edit(u"vat.sender_281_50"_s, u"name"_s)->text(), u"Typed, not saved");
    // The saved page is clean: nothing to discard there.
    auto* cleanDiscard =
        subPage(u"vat.declarant"_s)->findChild<QWidget*>(u"subSaveRow"_s)->findChild<QPushButton*>(u"discard"_s);
    EXPECT_FALSE(cleanDiscard->isEnabled());
    // Save stays available on a clean page, unlike discard.
    EXPECT_TRUE(subPage(u"vat.declarant"_s)
                    ->findChild<QWidget*>(u"subSaveRow"_s)
                    ->findChild<QPushButton*>(u"save"_s)
                    ->isEnabled());
    selectTab(2, 2);
    kvtest::drainEvents();
    QPushButton* discard = nullptr;
    // A page made again may still hold its former button row, so the visible discard button is
    // taken, not the first one found.
    for (QWidget* row : subPage(u"vat.sender_281_50"_s)->findChildren<QWidget*>(u"subSaveRow"_s))
        if (auto* b = row->findChild<QPushButton*>(u"discard"_s); b && b->isVisible())
            discard = b;
    ASSERT_NE(discard, nullptr);
    discard->click();
    kvtest::drainEvents();
    EXPECT_FALSE(view->subDirty(u"vat.sender_281_50"_s));
    EXPECT_FALSE(view->sectionDirty(2));
    // Discard returns to the loaded settings, which hold no name for this sender, hence the empty
    // field and not an earlier text.
    EXPECT_EQ(edit(u"vat.sender_281_50"_s, u"name"_s)->text(), u"");
}

// A refusal is shown on the page whose save was refused and keeps that page's edit. The first half
// relies on the service's own check of the address, the second on a forced answer.
TEST_F(CompanySettingsViewTest, ARefusedDeclarantEmailShowsOnItsPageOnly)
{
    service().data().setCompanySettings(token, kSettings);
    open(2);
    selectTab(2, 1);
    type(edit(u"vat.declarant"_s, u"email"_s), u"not-an-address"_s);
    save(u"vat.declarant"_s);
    ASSERT_TRUE(idle());
    EXPECT_EQ(barText(), Strings::of(u"firm.fix_errors"_s));
    auto* error = subPage(u"vat.declarant"_s)->findChild<QLabel*>(u"emailError"_s);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->text(), u"The declarant's e-mail is not valid.");
    for (const QString& other : {u"vat.sender_281_50"_s, u"vat.filer"_s, u"vat"_s})
        EXPECT_EQ(subPage(other)->findChild<QLabel*>(u"emailError"_s), nullptr) << other.toStdString();
    EXPECT_TRUE(view->subDirty(u"vat.declarant"_s));

    // A refusal filed under "settings" shows under the rows of the page being saved.
    view->setSection(3);
    selectTab(3, 2);
    // The text has to read as an amount: an unreadable one is stopped on the page, and the forced
    // refusal would never be reached.
    type(edit(u"auto_entries.reconciliation_difference"_s, u"max_amount"_s), u"5000000"_s);
    service().forceAnswer(path,
                          {.status = 422,
                           .body = Json{{"message", "The maximum difference must be an amount."},
                                        {"errors", {{"settings", {"The maximum difference must be an amount."}}}}}},
                          1);
    save(u"auto_entries.reconciliation_difference"_s);
    ASSERT_TRUE(idle());
    auto* general = subPage(u"auto_entries.reconciliation_difference"_s)->findChild<QLabel*>(u"settingsErrors"_s);
    ASSERT_NE(general, nullptr);
    EXPECT_EQ(general->text(), u"The maximum difference must be an amount.");
}

// Amounts are typed the user's way and sent in one fixed form: in "1 234,5" the space groups the
// thousands and the comma marks the decimals, so "1234.50" goes out.
TEST_F(CompanySettingsViewTest, AmountsAreSentWithTwoDecimals)
{
    service().data().setCompanySettings(token, kSettings);
    open(3);
    selectTab(3, 2);
    EXPECT_EQ(edit(u"auto_entries.reconciliation_difference"_s, u"max_amount"_s)->text(), u"5.00");
    type(edit(u"auto_entries.reconciliation_difference"_s, u"max_amount"_s), u"1 234,5"_s);
    save(u"auto_entries.reconciliation_difference"_s);
    ASSERT_TRUE(idle());
    ASSERT_EQ(patches().size(), 1u);
    EXPECT_EQ(patches()[0]["settings"]["auto_entries"]["reconciliation_difference"]["max_amount"], Json("1234.50"));
    // The VAT regime is a field of the dossier itself, outside its settings, and saving an
    // automatic entries form must not send it along.
    EXPECT_FALSE(patches()[0].contains("vat_regime"));
}

// An amount that cannot be read is shown in error under its field and the sub-form is not
// sent; once it reads as an amount, it is.
TEST_F(CompanySettingsViewTest, AnUnreadableAmountIsShownInErrorAndNothingIsSent)
{
    service().data().setCompanySettings(token, kSettings);
    open(3);
    selectTab(3, 2);
    const QString form = u"auto_entries.reconciliation_difference"_s;
    type(edit(form, u"max_amount"_s), u"4a"_s);
    save(form);
    // Nothing was sent, so this wait only shows that the page is not stuck in its saving state
    // after stopping the save itself.
    ASSERT_TRUE(idle());
    EXPECT_TRUE(patches().empty());
    EXPECT_EQ(barText(), Strings::of(u"firm.fix_errors"_s));
    const QList<QLabel*> errors = subPage(form)->findChildren<QLabel*>(u"max_amountError"_s);
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_EQ(errors.last()->text(), Strings::of(u"settings.unreadable_amount"_s));
    EXPECT_EQ(edit(form, u"max_amount"_s)->text(), u"4a"_s) << "what was typed stays to be mended";
    // Pictures are taken only when a directory is set. The first theme is put back afterwards, so
    // the rest of the test runs the same with or without them.
    if (!shotDir().isEmpty()) {
        QDir().mkpath(shotDir());
        for (const QString& theme : {u"papier"_s, u"encre"_s}) {
            useTheme(theme);
            kvtest::drainEvents();
            kvtest::savePicture(window->grab(),
                                shotDir() + u"/company_settings_unreadable_amount_"_s + theme + u".png"_s);
        }
        useTheme(u"papier"_s);
    }

    // The same form must save once corrected: the earlier error does not block it, and "4" goes
    // out as "4.00".
    type(edit(form, u"max_amount"_s), u"4"_s);
    save(form);
    ASSERT_TRUE(idle());
    ASSERT_EQ(patches().size(), 1u);
    EXPECT_EQ(patches()[0]["settings"]["auto_entries"]["reconciliation_difference"]["max_amount"], Json("4.00"));
}

TEST_F(CompanySettingsViewTest, IdentityShowsARefusedVatNumberUnderItsField)
{
    open(0);
    auto* vat = view->findChild<QLineEdit*>(u"vat_number"_s);
    ASSERT_NE(vat, nullptr);
    vat->setFocus();
    vat->selectAll();
    // The last two digits of a Belgian number are 97 minus the remainder of the first eight by 97.
    // Here 1234567 leaves 48, which gives 49, so 0123456749 fits and this number, ending in 89,
    // does not.
    QTest::keyClicks(vat, u"BE0123456789"_s);
    EXPECT_TRUE(view->companyDirty());
    EXPECT_TRUE(view->sectionDirty(0));
    auto* row = view->findChild<QWidget*>(u"identitySaveRow"_s);
    row->findChild<QPushButton*>(u"save"_s)->click();
    // Waits for the request and for the message, since idle() knows nothing of the identity card's
    // save.
    ASSERT_TRUE(kvtest::runUntil([&] { return patches().size() == 1 && !barText().isEmpty(); }));
    kvtest::drainEvents();
    EXPECT_EQ(barText(), Strings::of(u"firm.fix_errors"_s));
    // The identity's fields sit at the top of the body, not under "settings" as those of the
    // sub-forms do.
    EXPECT_EQ(patches()[0]["vat_number"], Json("BE0123456789"));
    // Only visible fields and labels count, so a message on a part already replaced or hidden does
    // not pass for one the user can read.
    bool shown = false;
    for (QWidget* field : view->findChildren<QWidget*>(u"vatNumberField"_s))
        if (field->isVisible())
            for (QLabel* label : field->findChildren<QLabel*>())
                shown = shown || (label->isVisible() && label->text().contains(u"does not exist"_s));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(view->companyDirty());
}

// Saved from the bottom of the page, a refused VAT number is brought into sight with its message
// and takes the keyboard: the snack alone would leave the user hunting for what to fix.
TEST_F(CompanySettingsViewTest, ARefusedVatNumberComesIntoSightAndTakesTheKeyboard)
{
    open(0);
    auto* vat = view->findChild<QLineEdit*>(u"vat_number"_s);
    ASSERT_NE(vat, nullptr);
    vat->setFocus();
    vat->selectAll();
    QTest::keyClicks(vat, u"BE0123456789"_s);
    // Climbs from the field through its parents to the first scroll area, the one that has to move
    // to bring the field into sight.
    QScrollArea* area = nullptr;
    for (QWidget* w = vat; w && !area; w = w->parentWidget())
        area = qobject_cast<QScrollArea*>(w);
    ASSERT_NE(area, nullptr);
    auto* save = view->findChild<QWidget*>(u"identitySaveRow"_s)->findChild<QPushButton*>(u"save"_s);
    // The focus is moved away on purpose: left in the VAT field, it would make the final check
    // pass without the view doing anything.
    save->setFocus();
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    kvtest::drainEvents();
    // The field must be fully out of sight before the save, or the scroll asked of the view would
    // not be tested.
    ASSERT_TRUE(vat->visibleRegion().isEmpty());
    save->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return !barText().isEmpty(); }));
    kvtest::drainEvents();
    EXPECT_EQ(barText(), Strings::of(u"firm.fix_errors"_s));
    // Looked up again, as the refusal may have made the field anew; the old pointer is not used
    // after this.
    vat = view->findChild<QLineEdit*>(u"vat_number"_s);
    ASSERT_NE(vat, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), vat);
    EXPECT_FALSE(vat->visibleRegion().isEmpty());
}

// Follows one dossier through a refused sheet, a declined one, an accepted one and a refresh. The
// steps build on each other: the refused sheet leaves the unsaved edits that make the next one
// ask, and the number of apply requests grows from 1 to 3.
TEST_F(CompanySettingsViewTest, ApplyAndRefreshSendTheirBodiesAndARefusedApplyStillFills)
{
    open(0);
    auto* detect = view->findChild<CompanyLookupField*>();
    ASSERT_NE(detect, nullptr);

    // A sheet the register does not know: the form takes it, the dossier stays.
    Q_EMIT detect->sheetFetched(CompanySheet::fromJson(
        Json::parse(R"({"name": "Unknown SA", "enterprise_number": "0999999999", "address": {"city": "Liège"}})")));
    ASSERT_TRUE(kvtest::runUntil([&] { return !barText().isEmpty(); }));
    kvtest::drainEvents();
    EXPECT_EQ(view->identity().text(u"name"_s), u"Unknown SA");
    EXPECT_EQ(view->identity().text(u"city"_s), u"Liège");
    EXPECT_TRUE(view->companyDirty());
    // The bodies of the apply requests alone, which go to an address of their own and so never mix
    // with the saves in patches().
    const auto applies = [&] {
        std::vector<Json> bodies;
        for (const auto& r : service().requestsTo(path + "/apply-sheet"))
            bodies.push_back(Json::parse(r.body));
        return bodies;
    };
    // The request went out without a question, since the form had no unsaved edits yet. This sheet
    // has no VAT number, so the enterprise number identifies it.
    ASSERT_EQ(applies().size(), 1u);
    EXPECT_EQ(applies()[0], (Json{{"identifier", "0999999999"}, {"overwrite", true}}));

    // With unsaved edits a known sheet asks first; declining keeps the edits and asks nothing.
    // The identity card is made again when the dossier's answer comes back: its field is found
    // afresh each time.
    detect = view->findChild<CompanyLookupField*>();
    ASSERT_NE(detect, nullptr);
    Q_EMIT detect->sheetFetched(
        CompanySheet::fromJson(Json::parse(R"({"name": "ACME", "vat_number": "BE0123456749"})")));
    auto* question = kvtest::topmostOf<AlertDialog>(window.get(), nav);
    ASSERT_NE(question, nullptr);
    question->findChild<QPushButton*>(u"cancel"_s)->click();
    kvtest::drainEvents();
    EXPECT_EQ(applies().size(), 1u);
    EXPECT_EQ(view->identity().text(u"name"_s), u"Unknown SA");

    // Agreeing applies it: the dossier comes back as the register has it.
    MessageBar::hideCurrent(view);
    detect = view->findChild<CompanyLookupField*>();
    Q_EMIT detect->sheetFetched(
        CompanySheet::fromJson(Json::parse(R"({"name": "ACME", "vat_number": "BE0123456749"})")));
    question = kvtest::topmostOf<AlertDialog>(window.get(), nav);
    ASSERT_NE(question, nullptr);
    question->findChild<QPushButton*>(u"confirm"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return applies().size() == 2 && !barText().isEmpty(); }));
    kvtest::drainEvents();
    EXPECT_EQ(applies()[1], (Json{{"identifier", "BE0123456749"}, {"overwrite", true}}));
    // The name comes from the dossier the service sends back, not from the sheet, which says only
    // "ACME".
    EXPECT_EQ(barText(), Strings::of(u"lookup.applied"_s, {{u"name"_s, u"ACME DEMO SA"_s}}));
    EXPECT_EQ(view->identity().text(u"name"_s), u"ACME DEMO SA");
    EXPECT_FALSE(view->companyDirty());

    // The sheet card's refresh asks with the dossier's own number.
    // The card too is made again with each answer: it is found afresh at each look.
    const auto card = [&] { return view->findChild<CompanySheetCard*>(); };
    ASSERT_TRUE(
        kvtest::runUntil([&] { return card() && card()->refreshButton() && card()->refreshButton()->isEnabled(); }));
    MessageBar::hideCurrent(view);
    card()->refreshButton()->click();
    // The card can be missing for a moment while it is replaced, so each look checks for it before
    // asking whether it is still refreshing.
    ASSERT_TRUE(kvtest::runUntil([&] { return applies().size() == 3 && card() && !card()->isRefreshing(); }));
    // Unlike a sheet picked in the search, a refresh adds "refresh": true, and the number has no
    // country prefix.
    EXPECT_EQ(applies()[2], (Json{{"identifier", "0123456749"}, {"refresh", true}, {"overwrite", true}}));
    ASSERT_TRUE(kvtest::runUntil([&] { return MessageBar::current(card()) != nullptr; }));
    EXPECT_EQ(MessageBar::current(card())->text(), Strings::of(u"sheet.refreshed"_s));
}

// The identity card is made again when a register sheet is applied: the page stays where the
// user had it, so their next click lands where they aimed, not in the name field at the top.
TEST_F(CompanySettingsViewTest, AnAppliedSheetLeavesTheIdentityPageWhereItWas)
{
    open(0);
    QWidget* card = view->findChild<QWidget*>(u"identityCard"_s);
    ASSERT_NE(card, nullptr);
    QScrollArea* area = nullptr;
    for (QWidget* w = card; w && !area; w = w->parentWidget())
        area = qobject_cast<QScrollArea*>(w);
    ASSERT_NE(area, nullptr);
    QScrollBar* bar = area->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // The middle of the page, so that a jump to the top or to the end would both show.
    bar->setValue(bar->maximum() / 2);
    const int at = bar->value();
    auto* detect = view->findChild<CompanyLookupField*>();
    ASSERT_NE(detect, nullptr);
    Q_EMIT detect->sheetFetched(
        CompanySheet::fromJson(Json::parse(R"({"name": "ACME", "vat_number": "BE0123456749"})")));
    ASSERT_TRUE(kvtest::runUntil([&] { return !barText().isEmpty(); }));
    kvtest::drainEvents();
    EXPECT_EQ(barText(), Strings::of(u"lookup.applied"_s, {{u"name"_s, u"ACME DEMO SA"_s}}));
    // The dossier as the register has it may be shorter: the page goes no further than its end.
    ASSERT_GT(bar->maximum(), 0);
    // With the page at 300 and a new maximum of 200, for instance, 200 is expected; with a maximum
    // of 400 it stays at 300.
    EXPECT_EQ(bar->value(), std::min(at, bar->maximum()));
}

TEST_F(CompanySettingsViewTest, FiscalYearsOpenTheDialogAndReloadOnlyAfterAChange)
{
    // The program's dialog comes from the workspace's registration; the test's stands in for it.
    EXPECT_NE(registry.find<FiscalYearEntry>(), nullptr);
    // open() registers the fixture's own dialog, so the check for the program's registration has
    // to come before it.
    open(1);
    auto* manage = view->findChild<QPushButton*>(u"fyManage"_s);
    ASSERT_NE(manage, nullptr);
    // Counts the reads of the dossier by adding 1 for each GET, so that the saves to the same
    // address do not count.
    const auto reads = [&] {
        std::size_t n = 0;
        for (const auto& r : service().requestsTo(path))
            n += r.method == "GET";
        return n;
    };
    const std::size_t before = reads();
    manage->click();
    kvtest::drainEvents();
    EXPECT_EQ(dialogsOpened, 1);
    EXPECT_EQ(reads(), before); // closed without a change: nothing reloads
    dialogAnswer = true;
    // The button is looked up again instead of reusing the first pointer, as the card may have
    // been made anew.
    view->findChild<QPushButton*>(u"fyManage"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return reads() == before + 1; }));
    kvtest::drainEvents();
    EXPECT_NE(view->findChild<QPushButton*>(u"fyManage"_s), nullptr);
}

TEST_F(CompanySettingsViewTest, NarrowWindowsShowChipsWithTheirMarks)
{
    open(0);
    window->resize(700, 900);
    kvtest::drainEvents();
    auto* chip = view->findChild<QPushButton*>(u"chip_0"_s);
    ASSERT_NE(chip, nullptr);
    EXPECT_TRUE(chip->isVisible());
    EXPECT_FALSE(view->findChild<QWidget*>(u"settingsNav"_s)->isVisible());
    // Typed without selecting first, since any change to the name is enough to make the identity
    // section dirty.
    QTest::keyClicks(view->findChild<QLineEdit*>(u"name"_s), u" X"_s);
    kvtest::drainEvents();
    EXPECT_TRUE(chip->text().endsWith(u" •"_s));
    // The mark belongs to the edited section alone: the chips from 1 up to the last must not carry
    // it.
    for (int i = 1; i < CompanySettingsView::kSectionCount; ++i)
        EXPECT_FALSE(view->findChild<QPushButton*>(u"chip_"_s + QString::number(i))->text().endsWith(u"•"_s)) << i;
}

// The window's width chooses between the chips and the side list, not the tab's own: at 650 the
// chips above the section alone, at 1024 the side list beside it, also when the tab is narrower
// than 720 beside the workspace's side bar. The chosen section stays across the change.
TEST_F(CompanySettingsViewTest, TheWindowWidthChoosesChipsOrTheSideList)
{
    // Made narrow before the view exists, so the first layout is the one tested and not a switch
    // from the wide one.
    window->resize(650, 900);
    kvtest::drainEvents();
    open(2);
    const auto chips = [&] { return view->findChild<QWidget*>(u"settingsChips"_s)->isVisibleTo(view); };
    const auto side = [&] { return view->findChild<QWidget*>(u"settingsNav"_s)->isVisibleTo(view); };
    const auto button = [&](const QString& prefix, int i) {
        return view->findChild<QPushButton*>(prefix + QString::number(i));
    };
    // Does nothing without a picture directory. Changing the theme may set off work in the view,
    // so it waits for idle() before each picture.
    const auto shots = [&](const QString& name) {
        if (shotDir().isEmpty())
            return;
        QDir().mkpath(shotDir());
        for (const QString& theme : {u"papier"_s, u"encre"_s}) {
            useTheme(theme);
            ASSERT_TRUE(idle());
            kvtest::savePicture(window->grab(),
                                shotDir() + u"/company_settings_form_"_s + name + u"_"_s + theme + u".png"_s);
        }
    };
    EXPECT_TRUE(chips());
    EXPECT_FALSE(side());
    EXPECT_TRUE(button(u"chip_"_s, 2)->isChecked());
    // Goes to another section and back, to show that a chip both selects its section and releases
    // the one checked before.
    button(u"chip_"_s, 5)->click();
    EXPECT_EQ(view->section(), 5);
    button(u"chip_"_s, 2)->click();
    EXPECT_EQ(view->section(), 2);
    EXPECT_FALSE(button(u"chip_"_s, 5)->isChecked());
    shots(u"650"_s);

    window->resize(1024, 900);
    kvtest::drainEvents();
    EXPECT_FALSE(chips());
    EXPECT_TRUE(side());
    EXPECT_EQ(view->findChild<QWidget*>(u"settingsNav"_s)->width(), 240);
    EXPECT_TRUE(button(u"section_"_s, 2)->isChecked());
    EXPECT_EQ(view->section(), 2);
    shots(u"1024"_s);

    // Narrows the view alone while the window keeps its 1024: the case of a tab beside the
    // workspace's side bar.
    view->setMaximumWidth(600);
    kvtest::drainEvents();
    ASSERT_LT(view->width(), 720);
    EXPECT_TRUE(side()) << "a tab narrower than a desktop window keeps its side list";
    EXPECT_FALSE(chips());
}

// Whether `root` shows a label with `text`.
bool showsLabel(QWidget* root, const QString& text)
{
    const QList<QLabel*> labels = root->findChildren<QLabel*>();
    // Visibility is judged relative to root, so a page on a tab that is not in front can still be
    // checked. The text must match exactly.
    return std::any_of(labels.begin(), labels.end(),
                       [&](QLabel* l) { return l->isVisibleTo(root) && l->text() == text; });
}

// The newest of the widgets named so: a part made again leaves the old one to a later delete.
template <typename T>
T* newest(QWidget* root, const QString& name)
{
    // findChildren() gives siblings in the order they were added, so the last match is the latest
    // one made.
    const QList<T*> all = root->findChildren<T*>(name);
    return all.isEmpty() ? nullptr : all.last();
}

// Every section holds what the user has not saved: a language chosen while the page is open words
// each form family again and keeps what was typed there, without reading the settings again.
TEST_F(CompanySettingsViewTest, ALanguageChosenWhileOpenWordsTheIdentityAgainAndKeepsWhatWasTyped)
{
    open(0);
    auto* name = view->findChild<QLineEdit*>(u"name"_s);
    ASSERT_NE(name, nullptr);
    name->setFocus();
    QTest::keyClicks(name, u" typed"_s);
    const QString typed = name->text();
    auto* detect = view->findChild<CompanyLookupField*>();
    ASSERT_NE(detect, nullptr);
    detect->findChild<QLineEdit*>()->setText(u"ACME"_s);
    // Lets the sheet card finish loading before its requests are counted, so that a late first
    // read is not mistaken for one caused by the language.
    kvtest::runUntil([&] {
        auto* card = view->findChild<CompanySheetCard*>();
        return card && !card->isLoading();
    });
    const std::size_t sheets = service().requestsTo(path + "/sheet").size();

    AppLocale::instance().code.set(u"nl"_s);
    kvtest::drainEvents();
    EXPECT_EQ(view->findChild<QLabel*>(u"settingsTitle"_s)->text(), Strings::of(u"settings.title"_s));
    QWidget* card = view->findChild<QWidget*>(u"identityCard"_s);
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(showsLabel(card, Strings::of(u"settings.field.enterprise_number"_s)));
    EXPECT_TRUE(showsLabel(card, Strings::of(u"settings.company_hint"_s)));
    EXPECT_EQ(newest<QLabel>(view, u"sheetTitle"_s)->text(), Strings::of(u"sheet.title"_s));
    // The sheet's title is worded again from what is already loaded: the number of sheet requests
    // stays as it was.
    EXPECT_EQ(service().requestsTo(path + "/sheet").size(), sheets);
    // The side list puts two spaces before its mark, where the chips put one.
    EXPECT_EQ(view->findChild<QPushButton*>(u"section_0"_s)->text(),
              Strings::of(u"settings.section.company"_s) + u"  •"_s);
    EXPECT_EQ(newest<QLineEdit>(card, u"name"_s)->text(), typed);
    EXPECT_TRUE(view->companyDirty());
    const QList<CompanyLookupField*> searches = view->findChildren<CompanyLookupField*>();
    ASSERT_FALSE(searches.isEmpty());
    EXPECT_EQ(searches.last()->text(), u"ACME");
}

TEST_F(CompanySettingsViewTest, ALanguageChosenWhileOpenWordsTheSettingsFormsAgainAndKeepsWhatWasTyped)
{
    service().data().setCompanySettings(token, kSettings);
    open(2);
    selectTab(2, 1);
    type(edit(u"vat.declarant"_s, u"company_name"_s), u"Typed, not saved"_s);
    // Section 3 is shown once and left again, so that its forms have been opened too when the
    // language changes: their hint is checked below while section 2 is in front.
    view->setSection(3);
    view->setSection(2);
    const std::size_t reads = service().requestsTo(path + "/settings").size();

    AppLocale::instance().code.set(u"de"_s);
    kvtest::drainEvents();
    auto* tabs = view->findChild<QWidget*>(u"vatCard"_s)->findChild<QTabBar*>(u"subTabs"_s);
    EXPECT_EQ(tabs->tabText(0), Strings::of(u"settings.tab.vat"_s));
    EXPECT_EQ(tabs->tabText(1), Strings::of(u"settings.tab.declarant"_s) + u"  •"_s);
    EXPECT_TRUE(showsLabel(subPage(u"vat.declarant"_s), Strings::of(u"settings.hint.declarant"_s)));
    EXPECT_TRUE(showsLabel(subPage(u"vat.declarant"_s), Strings::of(u"settings.vat.declarant.company_name"_s)));
    EXPECT_TRUE(showsLabel(subPage(u"auto_entries.reconciliation_difference"_s),
                           Strings::of(u"settings.hint.reconciliation_difference"_s)));
    // Both the text and its unsaved state must survive: a page filled again from the loaded
    // settings would show "Old declarant" and be clean.
    EXPECT_EQ(edit(u"vat.declarant"_s, u"company_name"_s)->text(), u"Typed, not saved");
    EXPECT_TRUE(view->subDirty(u"vat.declarant"_s));
    EXPECT_EQ(subPage(u"vat.declarant"_s)->findChild<QPushButton*>(u"save"_s)->text(), Strings::of(u"common.save"_s));
    EXPECT_EQ(service().requestsTo(path + "/settings").size(), reads);
}

TEST_F(CompanySettingsViewTest, ALanguageChosenWhileOpenWordsTheFiscalYearsAgain)
{
    open(1);
    AppLocale::instance().code.set(u"nl"_s);
    kvtest::drainEvents();
    // The card is made again for the new language, and the former one may still be waiting for its
    // delete, so the newest is read.
    QWidget* card = newest<QWidget>(view, u"fiscalYearsCard"_s);
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(showsLabel(card, Strings::of(u"settings.fy_periods"_s)));
    EXPECT_TRUE(showsLabel(card, Strings::of(u"settings.fiscal_years_hint"_s)));
    EXPECT_EQ(newest<QPushButton>(card, u"fyManage"_s)->text(), Strings::of(u"company.periods"_s));
}

// A theme chosen while the view is open: the side list and the chips take the new theme's
// colours (their words kept the former ink, dark on a dark card).
TEST_F(CompanySettingsViewTest, AThemeChosenWhileOpenColoursTheSectionsAgain)
{
    open(0);
    auto* tile = view->findChild<QPushButton*>(u"section_1"_s);
    auto* chip = view->findChild<QPushButton*>(u"chip_1"_s);
    ASSERT_NE(tile, nullptr);
    ASSERT_NE(chip, nullptr);
    // The fixture starts in "papier", so "encre" comes first to make each of the two passes a real
    // change.
    for (const QString& theme : {u"encre"_s, u"papier"_s}) {
        useTheme(theme);
        kvtest::drainEvents();
        // Read after the theme has changed, and written the way the style sheets write a colour,
        // so that a plain text search can find it.
        const QString ink = StyleRule::sheetColour(Palette::current().ink());
        EXPECT_TRUE(tile->styleSheet().contains(ink))
            << theme.toStdString() << ": " << tile->styleSheet().toStdString();
        EXPECT_TRUE(chip->styleSheet().contains(ink)) << theme.toStdString();
    }
}

TEST_F(CompanySettingsViewTest, Pictures)
{
    if (shotDir().isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR is not set";
    QDir().mkpath(shotDir());
    service().data().setCompanySettings(token, kSettings);
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        // The pass before ended at a width of 719, so the window is widened again before the view
        // is opened for the next theme.
        window->resize(1400, 900);
        open(0);
        for (int section = 0; section < 4; ++section) {
            view->setSection(section);
            // One wide and one narrow picture of each section: 719 is one pixel under the 720 that
            // the width test compares with.
            for (const int width : {1400, 719}) {
                window->resize(width, 900);
                ASSERT_TRUE(idle());
                // The sheet card loads apart from the dossier, so idle() does not cover it. A page
                // without such a card counts as ready.
                kvtest::runUntil([&] {
                    auto* card = view->findChild<CompanySheetCard*>();
                    return !card || !card->isLoading();
                });
                kvtest::drainEvents();
                kvtest::savePicture(window->grab(), shotDir() + u"/company_settings_"_s + QString::number(section)
                                                        + u"_"_s + QString::number(width) + u"_"_s + theme + u".png"_s);
            }
        }
        // Closes this view before the next theme, as open() creates a new one for each pass.
        nav->pop();
        nav->finishAnimations();
        kvtest::drainEvents();
    }
}

} // namespace
