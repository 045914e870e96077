// A party's sheet against the in-process test service, as a user drives it: a save refused with
// field errors, a refused deletion, closing and a tap on the veil with and without input,
// minimising into the dock and coming back from it (a 404 only makes a new party), a register
// sheet applied over unsaved input, the VIES check, lettering over a refreshed list, the totals
// panels, a new category and the Peppol participant dialog; with KV_SHOT_DIR set, pictures in a light and a dark theme.
#include <gtest/gtest.h>

#include <map>

#include <algorithm>
#include <ctime>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "features/books/ui/new_third_party_dialog.h"
#include "features/dossiers/ui/dossiers_feature.h"
#include "features/third_parties/logic/subject_history_entry.h"
#include "features/third_parties/ui/peppol_participant_dialog.h"
#include "features/third_parties/ui/third_parties_feature.h"
#include "features/third_parties/ui/third_party_activity_tab.h"
#include "features/third_parties/ui/third_party_categories_dialog.h"
#include "features/third_parties/ui/third_party_entries_tab.h"
#include "features/third_parties/ui/third_party_sheet.h"
#include "features/third_parties/ui/third_party_sheet_parts.h"
#include "features/third_parties/ui/third_party_totals_tab.h"
#include "kit/controls/label_elider.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/peppol_marks.h"
#include "kit/controls/small_controls.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/dock/dock_question.h"
#include "kit/dock/sheet_dock.h"
#include "kit/fields/account_picker.h"
#include "kit/fields/lookup_kit.h"
#include "kit/fields/select_field.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/endpoints/bookkeeping.h"
#include "services/endpoints/companies.h"
#include "services/endpoints/dossier_records.h"
#include "services/endpoints/third_parties.h"
#include "support/kept_colours.h"
#include "support/keyboard_place.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/run_task.h"
#include "support/screen_theme.h"
#include "support/test_registry.h"
#include "support/test_service_fixture.h"
#include "support/theme_pictures.h"
#include "support/wait.h"
#include "theme/tones.h"
#include "util/async.h"
#include "util/preferences.h"
#include "util/user_time.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Drives a party's sheet in a real navigator window against the in-process test service. A test
// calls open() or reopen(), which start the sheet's coroutine and pump events until the sheet has
// loaded; then it types, clicks and chooses as a user would, and ends with gone() or its own flag
// once the coroutine has returned. The outcome is read from what the sheet handed back, from the
// dock and from the requests the service recorded. An answer to be forced has to be armed before
// the step that asks for it, and after any earlier read of the same path that would use it up.
class ThirdPartySheetTest : public kvtest::TestServiceTest {
protected:
    // The language, the theme and the features are in place before a test opens its first sheet,
    // since the expected texts are French and the sheets come from the registered features. The
    // company is read here because open() and reopen() pass it on. If that read fails, the fatal
    // assertion in SetUp keeps the test body from running without a company.
    void SetUp() override
    {
        AppLocale::instance().code.set(u"fr"_s);
        useTheme(u"papier"_s);
        api =
            std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity, adminToken());
        nav = kvtest::showNavigatorWindow(window, QSize(1400, 950));
        registry.clear();
        registerDossiersFeature(registry);
        registerThirdPartiesFeature(registry);
        // The window points at the fixture's registry without owning it, so TearDown takes the
        // registry off before it destroys the window.
        FeatureRegistry::attach(window.get(), &registry);
        token = QString::fromStdString(seed().dossiers.at(0).publicToken);
        const auto loaded = kvtest::run(api->companies().company(DossierToken{token}));
        ASSERT_TRUE(loaded.value.has_value());
        company = *loaded.value;
    }
    // The window goes while the client, the dock and the registry it uses are still alive, and the
    // registry is detached first. The events drained afterwards let deletions that were put off,
    // and coroutines waiting on the window's end, run here instead of inside the next test.
    void TearDown() override
    {
        FeatureRegistry::attach(window.get(), nullptr);
        window.reset();
        kvtest::drainEvents();
    }

    // Opens the dossier's categories dialog (what it answers goes to `changed`, and `done` is set
    // once it has closed) and waits until its panel has read the list; none when it never does.
    ThirdPartyCategoriesPanel* openCategories(bool* changed = nullptr, bool* done = nullptr)
    {
        // The lambda captures nothing and takes what it needs as parameters. A coroutine's
        // parameters are copied into its frame, while captures would stay in the closure, which is
        // gone at the end of this statement though the dialog is still open. The two pointers are
        // written when the dialog closes, so the variables behind them must live until then; null
        // means the caller does not care.
        launch(
            [](QWidget* c, ApiClient* a, QString t, bool* out, bool* fin) -> QCoro::Task<void> {
                const bool answer = co_await showThirdPartyCategoriesDialog(c, *a, DossierToken{t});
                // The answer is stored before `fin` is raised: a test polls the flag and then
                // reads the answer at once.
                if (out)
                    *out = answer;
                if (fin)
                    *fin = true;
            }(nav, api.get(), token, changed, done),
            u"test categories"_s);
        ThirdPartyCategoriesPanel* panel = nullptr;
        // The panel is looked up again at each poll because it does not exist until the coroutine
        // has shown the dialog. Having categories is not enough: a panel that is still busy would
        // ignore the Enter a test sends next.
        const bool read = kvtest::runUntil([&] {
            panel = window->findChild<ThirdPartyCategoriesPanel*>();
            return panel && panel->categories().has_value() && !panel->isBusy();
        });
        return read ? panel : nullptr;
    }
    // Reads the party from the service again at each call, so a test that saved something sees the
    // stored state and not its own copy. The id must be one the service has, since the answer is
    // used as it comes. The read goes to the same path as a save or a deletion, so call it before
    // arming a forced answer for that path.
    ThirdParty party(std::int64_t id)
    {
        const auto read = kvtest::run(api->thirdParties().thirdParty(DossierToken{token}, id));
        return *read.value;
    }
    // The sheet's activity tab, chosen, once it has read the party's history; none when it never does.
    static ThirdPartyActivityTab* activityTab(ThirdPartySheetView* sheet)
    {
        // The sheet's tabs are chosen by position: 0 is the form, 1 the entries, 2 the totals, 3
        // the activity checks and 4 the company sheet. The tab's widget is searched for inside the
        // wait because it may come into being after it was chosen.
        sheet->selectTab(3);
        ThirdPartyActivityTab* tab = nullptr;
        const bool read = kvtest::runUntil([&] {
            tab = sheet->findChild<ThirdPartyActivityTab*>();
            return tab && tab->history().has_value();
        });
        return read ? tab : nullptr;
    }
    // Opens the sheet (a saved party, or a new one of `kind`) and waits until it is filled.
    ThirdPartySheetView* open(std::optional<ThirdParty> p, const QString& kind = u"customer"_s)
    {
        ThirdPartySheetArgs args;
        args.companyToken = DossierToken{token};
        args.countryPack = company.countryPack;
        // A saved party's own type wins over `kind`, which counts for a new party alone:
        // open(party(customerId), "supplier") still opens a customer's sheet.
        args.kind = p ? p->type : kind;
        args.company = company;
        args.fiscalYears = company.fiscalYears;
        args.thirdParty = std::move(p);
        // One dock serves all the sheets a test opens, so a draft left by one sheet is still there
        // when the next is opened.
        args.dock = &dock;
        args.companySheetCard = card;
        // Both are cleared before the launch. With `finished` still true from an earlier sheet,
        // gone() would succeed at once and the test would read that sheet's result.
        result.reset();
        finished = false;
        // A sheet closed just before may still wait for its deletion: it is not the one opened.
        kvtest::runUntil([&] { return window->findChild<ThirdPartySheetView*>() == nullptr; });
        // As in openCategories(), the values go in as parameters so that they live in the
        // coroutine's frame. The fixture is passed by pointer, and the arguments are moved in
        // because the local `args` ends with this function.
        launch(
            [](ThirdPartySheetTest* self, QWidget* context, ApiClient* client,
               ThirdPartySheetArgs a) -> QCoro::Task<void> {
                std::optional<ThirdParty> answer = co_await showThirdPartySheet(context, *client, std::move(a));
                // The result is in place before `finished` turns true, because gone() polls the
                // flag and the test looks at `result` right after it. A sheet closed with nothing
                // changed leaves `result` empty.
                self->result = std::move(answer);
                self->finished = true;
            }(this, nav, api.get(), std::move(args)),
            u"test sheet"_s);
        ThirdPartySheetView* sheet = nullptr;
        // Waiting for isLoaded() matters as well as finding the sheet: the fields are filled by
        // then, so text typed by a test is not overwritten by the loading. Null comes back when no
        // sheet was there at the last poll, and the tests assert on that.
        kvtest::runUntil([&] {
            sheet = window->findChild<ThirdPartySheetView*>();
            return sheet && sheet->isLoaded();
        });
        kvtest::drainEvents();
        return sheet;
    }
    // Types through key events, so validators and the field's own editing signals take part as
    // they do for a user. The old text is selected first and the first key replaces it. An empty
    // `text` therefore leaves the field as it was; to empty a field, send Delete yourself. A
    // missing field ends this helper with a failure, but the calling test goes on.
    void type(ThirdPartySheetView* sheet, const QString& key, const QString& text)
    {
        QLineEdit* field = sheet->field(key);
        ASSERT_NE(field, nullptr) << key.toStdString();
        field->selectAll();
        QTest::keyClicks(field, text);
    }
    // The type cannot be deduced from the call, so callers name it, as in top<AlertDialog>(). The
    // dialog found is the one on the navigator's top route, and callers check its object name
    // where two alerts may follow each other.
    template <typename T>
    T* top()
    {
        return kvtest::topmostOf<T>(window.get(), nav);
    }
    // Presses the button with this object name below `in` and lets the events that follow run. Qt
    // ignores click() on a disabled button, so a test that needs the press to count must first
    // wait until the button is enabled. A null `in`, for example a dialog that did not come, is
    // reported as a failure instead of crashing.
    void click(QWidget* in, const QString& name)
    {
        ASSERT_NE(in, nullptr);
        auto* button = in->findChild<QAbstractButton*>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        button->click();
        kvtest::drainEvents();
    }
    // The unsaved-input question on top (an answered one may still wait for its deletion).
    QWidget* question() { return top<DockQuestion>(); }
    // The question on top if one is there now, without waiting for one to come.
    QWidget* questionNow() const
    {
        // Some routes may be on their way out while their widgets still exist, so the candidate's
        // route is compared with the top one. The test for a top route comes first: without it, a
        // question that has no route left would equal a missing top route and be taken for the
        // current one.
        for (DockQuestion* candidate : window->findChildren<DockQuestion*>())
            if (nav->topmost() && nav->routeOf(candidate) == nav->topmost())
                return candidate;
        return nullptr;
    }
    // Waits for the coroutine started by open(). Sheets started by reopen() or by a test's own
    // launch have their own flag and do not touch `finished`.
    bool gone()
    {
        return kvtest::runUntil([&] { return finished; });
    }
    // Reopens a docked sheet of `draft` as the workspace does; `done` once it is closed again.
    void reopen(Json draft, bool* changed, bool* done)
    {
        *done = false;
        // The company is copied and the draft moved into the coroutine's frame. `changed` and
        // `done` belong to the caller and are written when the sheet closes or fails to open, so
        // they have to outlive it.
        launch(
            [](QWidget* c, ApiClient* a, Company co, Json d, bool* out, bool* fin) -> QCoro::Task<void> {
                *out = co_await reopenThirdPartySheet(c, *a, std::move(co), std::move(d));
                *fin = true;
            }(nav, api.get(), company, std::move(draft), changed, done),
            u"test reopen"_s);
    }
    // Highlights the n-th option (from 0) of the options under `edit` and takes it with Enter.
    // With a `search` path, once the service was asked for the whole text (`param`=`text`).
    void choose(QLineEdit* edit, int index, const std::string& search = {}, const std::string& param = {},
                const std::string& text = {})
    {
        // The options are looked for under the field's parent, where the lookup box keeps both the
        // line and its popup.
        auto* popup = edit->parentWidget()->findChild<LookupPopup*>();
        ASSERT_NE(popup, nullptr);
        // Typing sends searches while the text is still growing, so the last request must carry
        // the whole text: for "1000" an earlier request for "10" does not count. The popup must be
        // open and no call under way, otherwise the Down keys would walk over the options of a
        // former search. With an empty `search` the options are taken from a list already read,
        // and the request check is left out.
        ASSERT_TRUE(kvtest::runUntil([&] {
            if (!search.empty()) {
                const auto asked = service().requestsTo(search);
                if (asked.empty() || asked.back().queryValue(param) != text)
                    return false;
            }
            return popup->isOpen() && api->httpClient()->inFlight() == 0;
        }));
        kvtest::drainEvents();
        // No option is highlighted when the options open, so index 0 needs one Down and index 2
        // needs three. That is why the loop runs up to and including `index`.
        for (int i = 0; i <= index; ++i)
            QTest::keyClick(edit, Qt::Key_Down);
        QTest::keyClick(edit, Qt::Key_Return);
        kvtest::drainEvents();
    }
    // Tab from the control that has the keyboard; answers the one that has it then.
    QWidget* tab()
    {
        // No control holds the keyboard (the window lost its activation): a failure, not an abort.
        if (!QApplication::focusWidget()) {
            ADD_FAILURE() << "no control has the keyboard";
            return nullptr;
        }
        // The key goes to the control that has the keyboard and not to the window, so the step
        // follows the real tab order from there. The events drained afterwards include what a
        // field does when it is left, such as writing its number in the normal form.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        kvtest::drainEvents();
        return QApplication::focusWidget();
    }
    // Collects the texts a user could read inside `in`. isVisibleTo() asks whether the label would
    // show if `in` did, so the answer does not depend on where the form is scrolled or which tab
    // is in front, while a message in a hidden label is left out.
    QStringList texts(QWidget* in)
    {
        QStringList found;
        for (auto* label : in->findChildren<QLabel*>())
            if (label->isVisibleTo(in) && !label->text().isEmpty())
                found << label->text();
        return found;
    }
    // Scrolls the form until `w` is in view.
    void showInForm(ThirdPartySheetView* sheet, QWidget* w)
    {
        auto* scroll = sheet->findChild<QScrollArea*>(u"tpForm"_s);
        ASSERT_NE(scroll, nullptr);
        ASSERT_NE(w, nullptr);
        // The vertical margin of a third of the view keeps the control away from the edge, so its
        // neighbours show too: in a view 600 pixels high, 200 stay free above or below it where
        // the form is long enough.
        scroll->ensureWidgetVisible(w, 0, scroll->height() / 3);
        kvtest::drainEvents();
    }
    // `tail` begins with its own slash. The result is the path as the service records it, so it
    // serves both to arm an answer and to look up requests.
    std::string path(const std::string& tail) const { return "/v1/companies/" + token.toStdString() + tail; }
    // The list is read and a party is created under one path, so counting requests alone would mix
    // reads with writes; the method tells them apart. The comparison adds 1 for a match and 0
    // otherwise.
    std::size_t writesTo(const std::string& p, const std::string& method)
    {
        std::size_t n = 0;
        for (const auto& r : service().requestsTo(p))
            n += r.method == method;
        return n;
    }

    // The order of these members matters. `identity` refers to `store` and `prefs`, so both come
    // before it; the window comes after the registry, the dock and the client it uses, so it would
    // be destroyed before them even without TearDown.
    kvtest::MemorySecretStore store;
    Preferences prefs;
    DeviceIdentity identity{store, prefs};
    FeatureRegistry registry;
    SheetDock dock;
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
    QString token;
    Company company;
    // What the sheet opened by open() handed back: the party when it was saved or changed on the
    // service, nothing when the sheet closed or was docked without either.
    std::optional<ThirdParty> result;
    bool finished = false;
    // Empty unless a test fills it. open() copies it into the sheet's arguments, so it has to be
    // set before the call.
    CompanySheetCardFactory card;
};

// A save passes three gates here: the sheet's own check for a required name, the service's
// refusal, and an accepted create. What was typed must survive the first two, and the third must
// send it normalised.
TEST_F(ThirdPartySheetTest, ASaveRefusedWithFieldErrorsKeepsTheInputThenCreates)
{
    ThirdPartySheetView* sheet = open(std::nullopt, u"supplier"_s);
    ASSERT_NE(sheet, nullptr);
    // Blanks only: "Requis" under the name, nothing sent.
    type(sheet, u"name"_s, u"   "_s);
    // A name of three blanks counts as empty, so the check stops the save before any request. The
    // count of POSTs proves it, since the message alone could also have come from the service.
    click(sheet, u"tpSave"_s);
    EXPECT_EQ(sheet->fieldError(u"name"_s), u"Requis"_s);
    EXPECT_EQ(writesTo(path("/third-parties"), "POST"), 0u);

    type(sheet, u"name"_s, u"Brasserie du Canal"_s);
    type(sheet, u"vat_number"_s, u"0417.497.106"_s);
    // The refusal is armed for one answer. The first save takes it and the second, pressed with
    // the same input, reaches the service's normal create.
    service().forceAnswer(path("/third-parties"),
                          {.status = 422,
                           .body = Json{{"message", "Données invalides."},
                                        {"errors", {{"vat_number", {"Déjà utilisé.", "Vérifiez le pays."}}}}}},
                          1);
    click(sheet, u"tpSave"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return !sheet->fieldError(u"vat_number"_s).isEmpty(); }));
    // Two messages for one field are joined by a line break and shown together, so neither hides
    // the other. The text is checked both in the sheet's state and in the labels a user sees under
    // the number.
    EXPECT_EQ(sheet->fieldError(u"vat_number"_s), u"Déjà utilisé.\nVérifiez le pays."_s);
    EXPECT_TRUE(texts(sheet->vatNumberField()).contains(u"Déjà utilisé.\nVérifiez le pays."_s));
    EXPECT_EQ(sheet->sheetError(), u"Corrigez les champs signalés."_s);
    EXPECT_TRUE(sheet->isDirty());
    EXPECT_EQ(sheet->field(u"name"_s)->text(), u"Brasserie du Canal"_s);

    click(sheet, u"tpSave"_s);
    ASSERT_TRUE(gone());
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->name, u"Brasserie du Canal"_s);
    EXPECT_EQ(result->type, u"supplier"_s);
    // The last request to this path is the accepted create. "code" must be absent, not empty, for
    // a party that has none. The number typed as 0417.497.106 goes out as BE0417497106: the dots
    // are dropped and the country is put in front.
    const auto sent = Json::parse(service().requestsTo(path("/third-parties")).back().body);
    EXPECT_FALSE(sent.contains("code"));
    EXPECT_EQ(sent.at("vat_number"), "BE0417497106");
}

// A button pressed from the keyboard is off while the service answers: the keyboard is back on it
// once the answer is in, rather than on the sheet's next control.
TEST_F(ThirdPartySheetTest, TheButtonPressedFromTheKeyboardGetsItBackAfterItsAnswer)
{
    const std::int64_t id = books().firstCustomer;
    const struct Case {
        const char* name;
        int tab;
        QString button;
        std::string path; // answered with a refusal
    } cases[] = {
        {"a refused save", 0, u"tpSave"_s, path("/third-parties/" + std::to_string(id))},
        {"the automatic lettering", 1, u"tpLetterAuto"_s,
         path("/third-parties/" + std::to_string(id) + "/letter-auto")},
    };
    // The save is on the form and the lettering on the entries tab, so the sheet is opened afresh
    // for each. The form needs a changed field, so that the save has something to send and the
    // last save of the case has an effect.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThirdPartySheetView* sheet = open(party(id));
        ASSERT_NE(sheet, nullptr);
        sheet->selectTab(c.tab);
        if (c.tab == 0)
            type(sheet, u"city"_s, u"Namur"_s);
        QPushButton* button = nullptr;
        // A tab's button may be missing or off until its lines are read. Pressing it earlier would
        // send nothing and the wait below would run out.
        ASSERT_TRUE(kvtest::runUntil([&] {
            button = sheet->findChild<QPushButton*>(c.button);
            return button && button->isVisible() && button->isEnabled();
        }));
        // Armed after open(party(id)), because for the save this is the very path the party is
        // read from, and that read would have used up the one forced answer.
        service().forceAnswer(c.path, {.status = 422, .message = "Refusé."}, 1);
        const std::size_t before = service().requestsTo(c.path).size();
        ASSERT_TRUE(kvtest::pressFromKeyboard(button));
        // Two conditions are needed: the button is also enabled in the moment before the press is
        // handled, and a new request alone says nothing about its answer. The count is compared
        // with `before` because earlier reads of the party use the same path.
        ASSERT_TRUE(
            kvtest::runUntil([&] { return service().requestsTo(c.path).size() > before && button->isEnabled(); }));
        kvtest::drainEvents();
        EXPECT_EQ(QApplication::focusWidget(), button) << "the keyboard went to " << kvtest::keyboardPlace();
        // Saved as typed, or closed untouched.
        click(sheet, c.tab == 0 ? u"tpSave"_s : u"tpCancel"_s);
        // The forced refusal is spent, so this save succeeds. After the lettering case nothing was
        // typed on the form, and Cancel closes without a question.
        ASSERT_TRUE(gone());
    }
}

// Follows a default account through a whole round: chosen by keyboard and saved by id, read back,
// then cleared and saved as null. The sheet is opened again after the first save, which shows that
// the account came from the service and not from the picker's memory.
TEST_F(ThirdPartySheetTest, TheDefaultAccountIsSearchedAmongTheKindsAccountsAndCanBeCleared)
{
    ThirdPartySheetView* sheet = open(party(books().firstSupplier));
    ASSERT_NE(sheet, nullptr);
    auto* picker = sheet->findChild<AccountPicker*>(u"tpDefaultAccount"_s);
    ASSERT_NE(picker, nullptr);
    // A supplier's default account is an expense: class 6 only.
    ASSERT_FALSE(picker->accounts().empty());
    for (const Account& account : picker->accounts())
        EXPECT_TRUE(account.number.startsWith(u'6')) << account.number.toStdString();
    auto* clear = sheet->findChild<QPushButton*>(u"tpClearDefaultAccount"_s);
    ASSERT_NE(clear, nullptr);
    showInForm(sheet, picker);
    // The clear button follows the value, so its state on opening is compared with what the party
    // holds and not with a fixed answer: the seeded supplier may or may not have an account.
    const bool held = sheet->values().defaultAccountId.has_value();
    EXPECT_EQ(clear->isVisibleTo(sheet), held);

    // Typed and chosen by keyboard: saved by its id, then cleared and saved as none.
    const Account wanted = picker->accounts().accounts().front();
    // The field is emptied first, since the text of an account already chosen would otherwise be
    // part of the search. The full number is typed, so Enter takes that account, and the field
    // then shows the number, two spaces and the label.
    picker->field()->setFocus();
    picker->field()->clear();
    QTest::keyClicks(picker->field(), wanted.number);
    ASSERT_TRUE(picker->isOpen());
    QTest::keyClick(picker->field(), Qt::Key_Return);
    EXPECT_EQ(sheet->values().defaultAccountId, wanted.id);
    EXPECT_EQ(picker->field()->text(), wanted.number + u"  "_s + wanted.label);
    EXPECT_TRUE(sheet->isDirty());
    EXPECT_TRUE(clear->isVisibleTo(sheet));
    const std::string partyPath = path("/third-parties/" + std::to_string(books().firstSupplier));
    click(sheet, u"tpSave"_s);
    ASSERT_TRUE(gone());
    // The number and label are for display; the request carries the account's id.
    EXPECT_EQ(Json::parse(service().requestsTo(partyPath).back().body).at("default_account_id"), wanted.id);

    sheet = open(party(books().firstSupplier));
    ASSERT_NE(sheet, nullptr);
    picker = sheet->findChild<AccountPicker*>(u"tpDefaultAccount"_s);
    EXPECT_EQ(picker->field()->text(), wanted.number + u"  "_s + wanted.label);
    click(sheet, u"tpClearDefaultAccount"_s);
    // Clearing has three effects to check: the value, the field's text and the button, which goes
    // away with the value. The button is looked up again instead of reusing the pointer taken from
    // the first sheet.
    EXPECT_FALSE(sheet->values().defaultAccountId.has_value());
    EXPECT_TRUE(picker->field()->text().isEmpty());
    EXPECT_FALSE(sheet->findChild<QPushButton*>(u"tpClearDefaultAccount"_s)->isVisibleTo(sheet));
    click(sheet, u"tpSave"_s);
    ASSERT_TRUE(gone());
    // at() throws when the key is missing, so this also checks that the key is sent. A cleared
    // account must travel as an explicit null; a key left out would not tell the service to drop
    // the stored one.
    EXPECT_TRUE(Json::parse(service().requestsTo(partyPath).back().body).at("default_account_id").is_null());
    EXPECT_FALSE(party(books().firstSupplier).defaultAccountId.has_value());
}

// The default VAT code is chosen among the kind's codes, each entry saying what it is for.
TEST_F(ThirdPartySheetTest, TheDefaultVatCodesAreTheKindsEachWithItsDescription)
{
    const auto codes = kvtest::run(api->bookkeeping().vatCodes(DossierToken{token}));
    ASSERT_TRUE(codes.value.has_value());
    // A guard for the comparison below: if no purchase code had a description, the wanted and the
    // offered tooltips would both be empty and would match without proving anything.
    ASSERT_TRUE(std::any_of(codes.value->begin(), codes.value->end(), [](const VatCode& c) {
        return c.direction == u"purchase"_s && !c.description.value_or(QString()).isEmpty();
    })) << "the dossier's purchase codes say nothing of themselves";
    ThirdPartySheetView* sheet = open(party(books().firstSupplier), u"supplier"_s);
    ASSERT_NE(sheet, nullptr);
    auto* select = sheet->findChild<SelectField*>(u"tpDefaultVatCode"_s);
    ASSERT_NE(select, nullptr);
    std::map<qlonglong, QString> wanted; // id -> the tooltip its entry should carry
    for (const VatCode& c : *codes.value)
        if (c.direction == u"purchase"_s)
            wanted[c.id] = c.description.value_or(QString());
    std::map<qlonglong, QString> offered;
    // The entry without a value stands for "no default code" and is skipped, as no code of the
    // dossier matches it. Comparing whole maps catches a missing purchase code, a wrong tooltip
    // and a sales code that slipped in.
    for (const SelectItem& item : select->items())
        if (!item.value.isNull())
            offered[item.value.toLongLong()] = item.toolTip;
    EXPECT_EQ(offered, wanted);

    // The panel's rows carry them.
    showInForm(sheet, select);
    select->open();
    ASSERT_TRUE(kvtest::runUntil([&] { return select->panel() != nullptr; }));
    QStringList shown;
    QStringList expected;
    // The panel is a separate list built from the items when it opens. Here the entry without a
    // value is counted on both sides, so the order and the number of rows must agree too.
    for (int row = 0; row < select->panel()->list()->count(); ++row)
        shown << select->panel()->list()->item(row)->toolTip();
    for (const SelectItem& item : select->items())
        expected << item.toolTip;
    EXPECT_EQ(shown, expected);
}

// Typing "3a0 j" leaves "30": the letter, the blank and the unit are refused key by key, and the
// value the sheet would save is the same as the text shown.
TEST_F(ThirdPartySheetTest, APaymentTermTakesDigitsOnlyAndSaysItsUnit)
{
    ThirdPartySheetView* sheet = open(std::nullopt, u"customer"_s);
    ASSERT_NE(sheet, nullptr);
    auto* unit = sheet->findChild<QLabel*>(u"tpDaysUnit"_s);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->text(), u"jours"_s);
    type(sheet, u"payment_terms_days"_s, u"3a0 j"_s);
    EXPECT_EQ(sheet->field(u"payment_terms_days"_s)->text(), u"30"_s);
    EXPECT_EQ(sheet->values().text(u"payment_terms_days"_s), u"30"_s);
}

// The IBAN is checked on the sheet before anything is sent. The two numbers differ in their last
// digit. With the country and check digits moved to the end, BE as 1114, the number ending in 4084
// leaves 1 when divided by 97, as an IBAN must, and the one ending in 4085 leaves 28.
TEST_F(ThirdPartySheetTest, AMistypedIbanIsSaidAndNothingIsSent)
{
    ThirdPartySheetView* sheet = open(std::nullopt, u"supplier"_s);
    ASSERT_NE(sheet, nullptr);
    type(sheet, u"name"_s, u"Brasserie du Canal"_s);
    type(sheet, u"iban"_s, u"BE03 7310 1866 4085"_s);
    click(sheet, u"tpSave"_s);
    EXPECT_EQ(sheet->fieldError(u"iban"_s),
              u"IBAN invalide : vérifiez le pays, la longueur et les chiffres de contrôle."_s);
    EXPECT_FALSE(sheet->field(u"iban"_s)->styleSheet().isEmpty()); // marked
    EXPECT_EQ(writesTo(path("/third-parties"), "POST"), 0u);

    // Small letters and hyphens are accepted as typed and dropped on the way out: the request
    // carries BE03731018664084, in capitals and without separators.
    type(sheet, u"iban"_s, u"be03-7310-1866-4084"_s);
    click(sheet, u"tpSave"_s);
    ASSERT_TRUE(gone());
    const auto sent = Json::parse(service().requestsTo(path("/third-parties")).back().body);
    EXPECT_EQ(sent.at("iban"), "BE03731018664084");
}

// A create the service answers with a body the records cannot read may have made the party: the
// sheet leaves its busy state, closes with the reason in the window and drops its docked draft,
// so neither the sheet nor the dock offers the same create again.
TEST_F(ThirdPartySheetTest, AnUnreadableAnswerToACreateClosesTheSheetAndDropsItsDraft)
{
    // Three bodies that are valid JSON but not a party: an empty list, an empty text, and a list
    // around something that looks like one. All come with status 201, so the sheet has to tell an
    // unreadable success from a refusal, after which trying again would be right.
    const Json bodies[] = {Json::array(), Json(""), Json::array({Json{{"id", 1}}})};
    for (const Json& body : bodies) {
        SCOPED_TRACE(body.dump());
        ThirdPartySheetView* sheet = open(std::nullopt, u"supplier"_s);
        ASSERT_NE(sheet, nullptr);
        // A draft is put in the dock under the id this sheet uses, as if it had been minimised
        // before. Without it, the empty dock checked below would prove nothing.
        DockedSheet leftover;
        leftover.id = sheet->dockId();
        leftover.kind = SheetKind::thirdParty();
        dock.minimize(leftover);
        type(sheet, u"name"_s, u"Brasserie du Canal"_s);
        // The requests of the earlier bodies are still recorded, so the count is compared with the
        // one before this press. One more POST means the sheet did not try the create again by
        // itself.
        const std::size_t before = writesTo(path("/third-parties"), "POST");
        service().forceAnswer(path("/third-parties"), {.status = 201, .body = body}, 1);
        click(sheet, u"tpSave"_s);
        ASSERT_TRUE(gone());
        EXPECT_FALSE(result.has_value());
        EXPECT_EQ(writesTo(path("/third-parties"), "POST"), before + 1);
        EXPECT_TRUE(dock.sheets().empty());
        // The sheet is closed by now, so its own error line cannot carry the message. It has to be
        // in the window, in the colour of an error, and say that the outcome is unknown instead of
        // that the create failed.
        MessageBar* bar = MessageBar::current(window.get());
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->text(), Strings::of(u"error.unsure_outcome"_s));
        EXPECT_EQ(bar->colour(), kErrorBarColour);
    }
}

// The confirmation leads to a refusal by the service, shown twice: in an alert of its own and as
// the sheet's error, which stays once the alert is closed.
TEST_F(ThirdPartySheetTest, ADeletionTheBooksRefuseShowsWhyAndKeepsTheSheet)
{
    ThirdPartySheetView* sheet = open(party(books().firstCustomer));
    ASSERT_NE(sheet, nullptr);
    // The deletion goes to the path the party was just read from, so the refusal is armed after
    // open().
    service().forceAnswer(path("/third-parties/" + std::to_string(books().firstCustomer)),
                          {.status = 422, .message = "Ce tiers est utilisé dans la comptabilité."}, 1);
    click(sheet, u"tpDelete"_s);
    click(top<AlertDialog>(), u"tpDeleteYes"_s);
    AlertDialog* refusal = nullptr;
    // The confirmation may still be on top while the call runs, and it is an AlertDialog too. The
    // object name tells the refusal from it.
    ASSERT_TRUE(kvtest::runUntil([&] {
        refusal = top<AlertDialog>();
        return refusal && refusal->objectName() == u"tpCannotDelete"_s;
    }));
    EXPECT_EQ(sheet->sheetError(), u"Ce tiers est utilisé dans la comptabilité."_s);
    click(refusal, u"tpCannotDeleteClose"_s);
    // The sheet's coroutine has not returned, so the party is still open, and Delete can be
    // pressed again once the documents are gone.
    EXPECT_FALSE(finished);
    EXPECT_TRUE(sheet->findChild<QPushButton*>(u"tpDelete"_s)->isEnabled());
}

// Closing has three outcomes: with no input it closes at once and drops a draft of its id; with
// input the user may go back to the sheet, or keep the input in the dock. The veil is treated the
// same way as the close button.
TEST_F(ThirdPartySheetTest, CloseAndVeilAskOnlyWhenThereIsInput)
{
    // Untouched: closing asks nothing and clears a leftover draft of the same id.
    ThirdPartySheetView* sheet = open(party(books().firstSupplier));
    DockedSheet leftover;
    leftover.id = sheet->dockId();
    leftover.kind = SheetKind::thirdParty();
    dock.minimize(leftover);
    click(sheet, u"tpCancel"_s);
    ASSERT_TRUE(gone());
    EXPECT_FALSE(result.has_value());
    EXPECT_TRUE(dock.sheets().empty());

    // With input, a tap on the veil asks first; "Annuler" keeps the sheet and its input.
    sheet = open(party(books().firstSupplier));
    type(sheet, u"city"_s, u"Liege"_s);
    QWidget* holder = window->findChild<QWidget*>(u"thirdPartySheetRoute"_s);
    ASSERT_NE(holder, nullptr);
    // The holder fills the whole route and the sheet stands in its middle, so a point four pixels
    // from the corner lies on the veil.
    QTest::mouseClick(holder, Qt::LeftButton, {}, QPoint(4, 4));
    click(question(), u"dock-question-cancel"_s);
    kvtest::drainEvents();
    EXPECT_FALSE(finished);
    EXPECT_EQ(sheet->field(u"city"_s)->text(), u"Liege"_s);

    // "Réduire" puts the input into the dock, where it waits under the party's id.
    QTest::mouseClick(holder, Qt::LeftButton, {}, QPoint(4, 4));
    click(question(), u"dock-question-keep"_s);
    ASSERT_TRUE(gone());
    ASSERT_EQ(dock.sheets().size(), 1u);
    const DockedSheet docked = dock.sheets().front();
    // The dock's id is made of the kind, the dossier's token and the party's id. That is what lets
    // a later opening of the same party find its draft, and keeps parties of two dossiers apart.
    EXPECT_EQ(docked.id, u"third_party:"_s + token + u':' + QString::number(books().firstSupplier));
    EXPECT_EQ(docked.data.at("fields").at("city"), "Liege");
}

// The list hands its balances to a sheet it opens; a sheet opened from elsewhere has to fetch
// them. Filling in those figures, or laying an unchanged draft over the party, must not count as
// input, or closing would ask about changes nobody made.
TEST_F(ThirdPartySheetTest, ASheetOpenedAwayFromTheListReadsItsOwnFiguresAndComesUntouched)
{
    // A party with something open, as the list's balances tell it.
    std::optional<ThirdPartyBalance> owing;
    for (const QString& kind : {u"customer"_s, u"supplier"_s}) {
        const auto balances = kvtest::run(api->thirdParties().thirdPartyBalance(DossierToken{token}, kind));
        ASSERT_TRUE(balances.value.has_value());
        // The party must owe something and have open items. With a zero balance the expected texts
        // could also be what the sheet shows before it has read anything.
        for (const ThirdPartyBalance& b : *balances.value)
            if (!owing && !b.outstanding.toDecimal().isZero() && b.openItems > 0)
                owing = b;
    }
    ASSERT_TRUE(owing) << "the test service seeds parties with open invoices";
    const ThirdParty customer = party(owing->thirdPartyId);
    const QString owed = partyAmount(owing->outstanding.toDecimal());

    struct Case {
        const char* how;
        std::function<void(bool*)> open;
    };
    bool unused = false;
    const Case cases[] = {
        {"from a document or an entry",
         [&](bool* done) {
             *done = false;
             launch(
                 [](QWidget* c, ApiClient* a, Company co, ThirdParty p, bool* fin) -> QCoro::Task<void> {
                     co_await openThirdPartySheetOf(c, *a, std::move(co), std::move(p));
                     *fin = true;
                 }(nav, api.get(), company, customer, done),
                 u"test quick open"_s);
         }},
        {"back from the dock, minimised untouched",
         [&](bool* done) {
             // The draft is made from the saved party without changing a field, as if the sheet
             // had been minimised untouched. Laid over the same party it makes no difference, so
             // the sheet must not be dirty.
             const ThirdPartyFormValues untouched = ThirdPartyFormValues::fromParty(&customer, {}, {});
             reopen(untouched.draftData(customer.id, customer.type), &unused, done);
         }},
    };
    for (const Case& c : cases) {
        // The sheet of the former case may still wait for its deletion, and findChild() could
        // return it instead of the new one.
        kvtest::runUntil([&] { return window->findChild<ThirdPartySheetView*>() == nullptr; });
        bool done = false;
        c.open(&done);
        ThirdPartySheetView* sheet = nullptr;
        // The figures come with calls that may end after the form is loaded, so the wait also asks
        // that no call is under way.
        ASSERT_TRUE(kvtest::runUntil([&] {
            sheet = window->findChild<ThirdPartySheetView*>();
            return sheet && sheet->isLoaded() && api->httpClient()->inFlight() == 0;
        })) << c.how;
        kvtest::drainEvents();
        EXPECT_EQ(sheet->findChild<QLabel*>(u"tpOutstanding"_s)->text(), owed) << c.how;
        EXPECT_EQ(sheet->findChild<QLabel*>(u"tpOpenItems"_s)->text(), QString::number(owing->openItems)) << c.how;
        EXPECT_FALSE(sheet->isDirty()) << c.how;
        EXPECT_FALSE(sheet->findChild<QLabel*>(u"tpModified"_s)->isVisible()) << c.how;
        // Untouched, it closes without asking.
        sheet->findChild<QPushButton*>(u"tpCancel"_s)->click();
        // Waits for either outcome, so a question that should not come is seen at once instead of
        // after the time limit.
        ASSERT_TRUE(kvtest::runUntil([&] { return done || questionNow(); })) << c.how;
        // The failure is recorded and the question answered, so that the coroutine ends in this
        // round. It holds the address of `done`, which goes out of scope at the end of the round.
        if (QWidget* asked = questionNow(); asked && !done) {
            ADD_FAILURE() << c.how << ": closing asked about unsaved input";
            asked->findChild<QAbstractButton*>(u"dock-question-discard"_s)->click();
            kvtest::runUntil([&] { return done; });
        }
    }
}

// Brings one draft back three times, with three answers to the read of its party: a fault, the
// party, and no such party. The last alone may turn the draft into a new party; after a mere fault
// that would create a double of a party that still exists.
TEST_F(ThirdPartySheetTest, ADockedSheetComesBackAndOnlyAGonePartyBecomesANewOne)
{
    const std::int64_t id = books().firstSupplier;
    // fromParty() takes a pointer, and the temporary party behind it lives to the end of this
    // statement, which is long enough because the form's values are what is kept.
    ThirdPartyFormValues typed = ThirdPartyFormValues::fromParty(std::make_unique<ThirdParty>(party(id)).get(), {}, {});
    typed.setText(u"notes"_s, u"à rappeler"_s);
    const Json draft = typed.draftData(id, u"supplier"_s);

    // A fault of the service: the sheet stays in the dock and nothing opens.
    service().forceStatus(path("/third-parties/" + std::to_string(id)), 500, 1);
    // Starts as true so that the check below shows that reopen() wrote false, and does not just
    // find the starting value.
    bool changed = true;
    bool done = false;
    reopen(draft, &changed, &done);
    ASSERT_TRUE(kvtest::runUntil([&] { return done; }));
    EXPECT_FALSE(changed);
    EXPECT_EQ(window->findChild<ThirdPartySheetView*>(), nullptr);
    EXPECT_NE(MessageBar::current(nav), nullptr);

    // After a restart the party loads again and the draft lies over it.
    reopen(draft, &changed, &done);
    ThirdPartySheetView* sheet = nullptr;
    ASSERT_TRUE(kvtest::runUntil([&] {
        sheet = window->findChild<ThirdPartySheetView*>();
        return sheet && sheet->isLoaded();
    }));
    EXPECT_FALSE(sheet->isNew());
    EXPECT_TRUE(sheet->isDirty());
    EXPECT_EQ(sheet->values().text(u"notes"_s), u"à rappeler"_s);
    sheet->findChild<QPushButton*>(u"tpCancel"_s)->click();
    click(question(), u"dock-question-discard"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return done; }));

    // A party the service no longer has: a new supplier with the input.
    Json goneDraft = draft;
    // No party has this id, so the service itself answers that it is gone. The notes and the kind
    // come from the draft, which is all that is left to build a sheet from.
    goneDraft["third_party_id"] = 987654;
    reopen(goneDraft, &changed, &done);
    // The sheet discarded just before may still be among the window's children. Looking for the
    // one that is new skips it, where findChild() might return the old one.
    ASSERT_TRUE(kvtest::runUntil([&] {
        sheet = nullptr;
        for (auto* candidate : window->findChildren<ThirdPartySheetView*>())
            if (candidate->isNew())
                sheet = candidate;
        return sheet && sheet->isLoaded();
    }));
    // Without a party's id the dock's id ends in the kind, "new-supplier", so a new supplier and a
    // new customer have separate places in the dock.
    EXPECT_EQ(sheet->dockId(), u"third_party:"_s + token + u":new-supplier"_s);
    EXPECT_EQ(sheet->values().text(u"notes"_s), u"à rappeler"_s);
}

// Applying a register's sheet replaces the form with the service's answer, so unsaved input would
// be lost; hence the question. Refusing must send nothing and keep the input, accepting must send
// one request.
TEST_F(ThirdPartySheetTest, ARegisterSheetAppliedOverUnsavedInputAsksFirst)
{
    const std::int64_t id = books().firstCustomer;
    ThirdPartySheetView* sheet = open(party(id));
    type(sheet, u"contact_name"_s, u"Mme Leroy"_s);
    CompanySheet registrySheet =
        CompanySheet::fromJson(Json{{"name", "Leroy & Fils SRL"},
                                    {"enterprise_number", "0403227515"},
                                    {"address", {{"street", "Rue Neuve"}, {"city", "Namur"}}}});
    sheet->setHeldRegistrySheet(registrySheet);
    const std::string apply = path("/third-parties/" + std::to_string(id) + "/apply-sheet");

    launch(sheet->applyRegistrySheet(registrySheet), u"test apply"_s);
    AlertDialog* ask = top<AlertDialog>();
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->objectName(), u"tpOverwriteQuestion"_s);
    click(ask, u"tpOverwriteCancel"_s);
    kvtest::drainEvents();
    EXPECT_EQ(service().requestsTo(apply).size(), 0u);
    EXPECT_EQ(sheet->field(u"contact_name"_s)->text(), u"Mme Leroy"_s);

    launch(sheet->applyRegistrySheet(registrySheet), u"test apply"_s);
    click(top<AlertDialog>(), u"tpOverwriteYes"_s);
    // The request is recorded before its answer is laid over the form. The sheet stops being dirty
    // when that has happened, so the number is read after both.
    ASSERT_TRUE(kvtest::runUntil([&] { return service().requestsTo(apply).size() == 1u && !sheet->isDirty(); }));
    // The sheet sends the enterprise number by which the service can look the company up, and does
    // not send the fields it holds.
    EXPECT_EQ(Json::parse(service().requestsTo(apply).front().body).at("identifier"), "0403227515");
    EXPECT_EQ(sheet->values().text(u"enterprise_number"_s), u"0403227515"_s);
    // The party changed on the service: closing hands it back although nothing was saved.
    click(sheet, u"tpCancel"_s);
    ASSERT_TRUE(gone());
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->id, id);
}

// The company sheet's card comes through the slot; its refresh asks before it replaces input.
TEST_F(ThirdPartySheetTest, TheCompanySheetSlotsRefreshAsksOverUnsavedInput)
{
    const std::int64_t id = books().firstCustomer;
    std::function<QCoro::Task<void>()> refresh;
    std::int64_t cardParty = 0;
    // Stands in for the feature that draws the card: it notes the party it was made for and keeps
    // the refresh action, so the test can run the action itself. The card is a plain widget owned
    // by the parent it is given. The factory is set before open(), which copies it.
    card = [&](ApiClient&, DossierToken, std::int64_t partyId, int, std::function<QCoro::Task<void>()> action,
               QWidget* parent) -> QWidget* {
        cardParty = partyId;
        refresh = std::move(action);
        return new QWidget(parent);
    };
    ThirdPartySheetView* sheet = open(party(id));
    type(sheet, u"enterprise_number"_s, u"0403.227.515"_s);
    // The card is made when its tab is chosen. Until then `cardParty` is 0 and `refresh` is empty,
    // and calling an empty function would throw.
    sheet->selectTab(4);
    EXPECT_EQ(cardParty, id);
    ASSERT_TRUE(refresh);
    launch(refresh(), u"test refresh"_s);
    AlertDialog* ask = top<AlertDialog>();
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->objectName(), u"tpOverwriteQuestion"_s);
    click(ask, u"tpOverwriteCancel"_s);
    kvtest::drainEvents();
    EXPECT_TRUE(service().requestsTo(path("/third-parties/" + std::to_string(id) + "/apply-sheet")).empty());
    EXPECT_TRUE(sheet->isDirty());
}

// A check from the activity tab changes the party on the service: closing the sheet hands the
// checked party back although nothing was saved; minimising an edited one keeps its input.
TEST_F(ThirdPartySheetTest, AnActivityCheckComesBackOnCloseAndTheMinimiseButtonDocks)
{
    const std::int64_t id = books().firstSupplier;
    ThirdPartySheetView* sheet = open(party(id));
    ThirdPartyActivityTab* tab = activityTab(sheet);
    ASSERT_NE(tab, nullptr);
    click(tab, u"tpActivityCheck"_s);
    const std::string check = path("/third-parties/" + std::to_string(id) + "/activity-check");
    // The request is recorded while the tab is still checking. Closing before the answer is in
    // would hand back nothing, so both are waited for.
    ASSERT_TRUE(kvtest::runUntil([&] { return service().requestsTo(check).size() == 1u && !tab->isChecking(); }));
    sheet->selectTab(0);
    click(sheet, u"tpCancel"_s);
    ASSERT_TRUE(gone());
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->id, id);

    sheet = open(party(id));
    type(sheet, u"phone"_s, u"+32 81 00 00 00"_s);
    auto* minimise = sheet->findChild<QAbstractButton*>(u"minimize"_s);
    ASSERT_NE(minimise, nullptr);
    minimise->click();
    ASSERT_TRUE(gone());
    // The first sheet handed its party back because the service had changed it. This one has typed
    // input but no saved change, so the input goes to the dock and the caller gets nothing.
    EXPECT_FALSE(result.has_value());
    ASSERT_EQ(dock.sheets().size(), 1u);
    EXPECT_EQ(dock.sheets().front().data.at("fields").at("phone"), "+32 81 00 00 00");
    EXPECT_EQ(dock.sheets().front().title, u"Tiers · "_s + party(id).name);
}

// The activity tab's check, pressed from the keyboard and refused by the service, is off while it
// waits: the keyboard is back on it, rather than on the tab's next control.
TEST_F(ThirdPartySheetTest, ARefusedActivityCheckGivesTheKeyboardBackToItsButton)
{
    // The check is answered with 409 once. The button is off while the call runs, and Qt moves the
    // keyboard on when the control that has it is disabled, so the tab has to give it back.
    // Waiting for the button to be enabled again makes sure that this has had its chance before
    // the focus is read.
    const std::int64_t id = books().firstSupplier;
    ThirdPartySheetView* sheet = open(party(id));
    ThirdPartyActivityTab* tab = activityTab(sheet);
    ASSERT_NE(tab, nullptr);
    const std::string check = path("/third-parties/" + std::to_string(id) + "/activity-check");
    service().forceStatus(check, 409, 1);
    auto* button = tab->findChild<QPushButton*>(u"tpActivityCheck"_s);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(kvtest::pressFromKeyboard(button));
    ASSERT_TRUE(kvtest::runUntil(
        [&] { return service().requestsTo(check).size() == 1u && !tab->isChecking() && button->isEnabled(); }));
    kvtest::drainEvents();
    EXPECT_EQ(QApplication::focusWidget(), button) << "the keyboard went to " << kvtest::keyboardPlace();
}

// Each check of the history says when, by what, what it found and what changed; a source the
// service names otherwise reads as the nightly one.
TEST_F(ThirdPartySheetTest, TheActivityHistoryRowsTellEachCheck)
{
    // Two checks that differ in all the optional parts: the first has a previous status, a change
    // and a register entry, the second a VAT name and an error but no register. What a check lacks
    // must leave no badge and no text behind.
    const std::int64_t id = books().firstSupplier;
    const Json checks = Json::array({Json{{"checked_at", "2025-03-04T23:30:00Z"},
                                          {"source", "manual"},
                                          {"status", "inactive"},
                                          {"previous_status", "active"},
                                          {"changed", true},
                                          {"vat_valid", false},
                                          {"registry_label", "Faillite"},
                                          {"registry_code", "012"}},
                                     Json{{"checked_at", "2025-02-01T08:00:00Z"},
                                          {"source", "webhook"},
                                          {"status", "active"},
                                          {"changed", false},
                                          {"vat_valid", true},
                                          {"vat_name", "BRASSERIE DU CANAL"},
                                          {"error", "Registre injoignable"}}});
    // Armed before the sheet is opened, since the history is read once, when its tab comes up, and
    // that read has to meet this answer.
    service().forceAnswer(path("/third-parties/" + std::to_string(id) + "/activity-history"),
                          {.status = 200, .body = Json{{"data", checks}, {"documents_after_cessation", 0}}}, 1);
    ThirdPartySheetView* sheet = open(party(id));
    ThirdPartyActivityTab* tab = activityTab(sheet);
    ASSERT_NE(tab, nullptr);
    kvtest::drainEvents();
    const QList<QWidget*> rows = tab->findChildren<QWidget*>(u"tpActivityRow"_s);
    ASSERT_EQ(rows.size(), 2);
    const auto text = [](QWidget* row, const QString& name) {
        auto* label = row->findChild<QLabel*>(name);
        return label ? label->text() : QString();
    };
    // Brussels' 5 March at 00:30 for a check made late on the 4th in UTC.
    EXPECT_EQ(text(rows[0], u"tpActivityWhen"_s), u"05/03/2025 00:30"_s);
    EXPECT_EQ(text(rows[0], u"tpActivitySource"_s), u"Manuel"_s);
    EXPECT_EQ(rows[0]->findChild<StatusBadge*>(u"tpActivityStatus"_s)->label(), u"Inactive"_s);
    auto* changed = rows[0]->findChild<StatusBadge*>(u"tpActivityChanged"_s);
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(changed->toolTip(), u"auparavant : Active"_s);
    EXPECT_EQ(rows[0]->findChild<QLabel*>(u"tpActivityVat"_s)->toolTip(), u"TVA non valide"_s);
    // The register's label is followed by its code in brackets, with its leading zero: the code is
    // a text and must not be turned into the number 12.
    EXPECT_EQ(text(rows[0], u"tpActivityRegistry"_s), u"Faillite (012)"_s);

    // The service names the source "webhook", which the tab has no word for, so it reads as
    // automatic. A check that changed nothing has no badge at all, which is why the search for it
    // gives null.
    EXPECT_EQ(text(rows[1], u"tpActivitySource"_s), u"Automatique"_s);
    EXPECT_EQ(rows[1]->findChild<StatusBadge*>(u"tpActivityChanged"_s), nullptr);
    EXPECT_EQ(text(rows[1], u"tpActivityVatName"_s), u"· BRASSERIE DU CANAL"_s);
    EXPECT_EQ(text(rows[1], u"tpActivityCheckError"_s), u"Erreur : Registre injoignable"_s);
    EXPECT_TRUE(text(rows[1], u"tpActivityRegistry"_s).isEmpty());
}

TEST_F(ThirdPartySheetTest, TheHeadersHistoryButtonOpensTheHistoryOfAPartyTheServiceKnows)
{
    // The registers' history, as the books would provide it, noting what it was asked for.
    struct Asked {
        std::int64_t id = 0;
        QString collection, label, zone;
    };
    std::vector<Asked> asked;
    // The entry is provided before the first sheet is opened. The closure stays in the registry,
    // so its reference to `asked` remains usable as long as this test runs; the coroutine ends
    // without waiting for anything.
    registry.provide(
        SubjectHistoryEntry{[&asked](QWidget*, ApiClient&, DossierToken, std::int64_t id, QString collection,
                                     QString label, QString zone) -> QCoro::Task<void> {
            asked.push_back({id, collection, label, zone});
            co_return;
        }});
    const ThirdParty saved = party(books().firstSupplier);
    // A party with everything but an id. It shows that the button depends on the id the service
    // gave and not on whether a party was passed to the sheet.
    ThirdParty unknown = saved;
    unknown.id = 0;
    const struct {
        const char* what;
        std::optional<ThirdParty> party;
        bool offered;
    } cases[] = {{"a saved party", saved, true}, {"a new party", std::nullopt, false}, {"id 0", unknown, false}};
    for (const auto& c : cases) {
        ThirdPartySheetView* sheet = open(c.party, u"supplier"_s);
        ASSERT_NE(sheet, nullptr) << c.what;
        auto* history = sheet->findChild<QAbstractButton*>(u"tpHistory"_s);
        EXPECT_EQ(history != nullptr, c.offered) << c.what;
        if (history) {
            EXPECT_EQ(history->toolTip(), Strings::of(u"history.shortcut"_s));
            history->click();
            ASSERT_TRUE(kvtest::runUntil([&] { return !asked.empty(); }));
            // The entry gets what it needs to find the records without the sheet: the party's id,
            // the collection's name in the service's paths, the name to show and the user's time
            // zone.
            EXPECT_EQ(asked.back().id, saved.id);
            EXPECT_EQ(asked.back().collection, u"third-parties"_s);
            EXPECT_EQ(asked.back().label, saved.name);
            EXPECT_EQ(asked.back().zone, UserTime::defaultZone());
        }
        click(sheet, u"tpCancel"_s);
        ASSERT_TRUE(gone()) << c.what;
    }
    // One press in three cases, so one request for the history. Opening the sheets alone has asked
    // for none.
    EXPECT_EQ(asked.size(), 1u);
}

// The check's answer is merged into the sheet's state beside the fields. `revision` counts the
// merges, so waiting for 1 tells a finished check from one that has not started, even where the
// values stay the same.
TEST_F(ThirdPartySheetTest, TheViesCheckMergesIntoTheSheet)
{
    const std::int64_t id = books().retainedSupplier;
    ThirdPartySheetView* sheet = open(party(id));
    auto* retainment = sheet->findChild<QLabel*>(u"tpRetainment"_s);
    ASSERT_NE(retainment, nullptr);
    EXPECT_FALSE(retainment->isHidden());
    EXPECT_TRUE(retainment->text().contains(u"35 %"_s));
    auto* registry = sheet->findChild<QLabel*>(u"tpRegistryText"_s);
    click(sheet, u"tpViesCheck"_s);
    // The register's text is filled after the merge, so its visibility is waited for too.
    ASSERT_TRUE(kvtest::runUntil([&] { return sheet->checks().revision == 1 && !registry->isHidden(); }));
    EXPECT_TRUE(sheet->checks().activityCheckedAt.has_value());
    EXPECT_EQ(service().requestsTo(path("/third-parties/" + std::to_string(id) + "/activity-check")).size(), 1u);
}

// The register knows no name or address for this party. Offering to apply such a sheet would put
// blanks over the name that was saved, so both the summary and the button stay hidden and the form
// is untouched.
TEST_F(ThirdPartySheetTest, AValidityOnlyRegisterSheetOffersNothingToApply)
{
    // A French party: the register knows only whether VIES accepts its number.
    const auto created = kvtest::run(
        api->dossierRecords().createThirdParty(DossierToken{token}, Json{{"type", "customer"},
                                                                         {"name", "Lumière Distribution SAS"},
                                                                         {"vat_number", "FR59542051180"},
                                                                         {"country", "FR"}}));
    ASSERT_TRUE(created.value.has_value());
    const std::optional<ThirdParty> french = created.value;
    ThirdPartySheetView* sheet = open(party(french->id));
    const QString name = sheet->field(u"name"_s)->text();
    click(sheet, u"tpViesCheck"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return sheet->checks().revision == 1; }));
    // Waits until the register's sheet was really asked for. Checked earlier, the summary would be
    // hidden just because no answer had come yet.
    ASSERT_TRUE(kvtest::runUntil([&] {
        return service().requestsTo(path("/third-parties/" + std::to_string(french->id) + "/sheet")).size() > 0;
    }));
    kvtest::drainEvents();
    EXPECT_TRUE(sheet->findChild<QLabel*>(u"tpRegistrySummary"_s)->isHidden());
    EXPECT_TRUE(sheet->findChild<QPushButton*>(u"tpRegistryApply"_s)->isHidden());
    EXPECT_EQ(sheet->field(u"name"_s)->text(), name);
    EXPECT_FALSE(sheet->isDirty());
}

// The summary is put together from the parts the register gave, in a fixed order with a dot
// between them. A part that is missing takes its dot with it.
TEST_F(ThirdPartySheetTest, TheRegisterSummaryNamesTheFormTheActivityTheSituationAndTheFoundingDay)
{
    ThirdPartySheetView* sheet = open(party(books().firstSupplier));
    ASSERT_NE(sheet, nullptr);
    auto* summary = sheet->findChild<QLabel*>(u"tpRegistrySummary"_s);
    ASSERT_NE(summary, nullptr);
    const Json base{
        {"enterprise_number", "0417497106"},
        {"name", "Brasserie du Canal"},
        {"legal_form_code", "610"},
        {"juridical_situation", "Situation normale"},
        {"start_date", "2003-06-30"},
        {"nace_codes",
         Json::array({Json{{"code", "11050"}, {"label", "Fabrication de bière"}, {"classification", "MAIN"}}})}};
    struct Case {
        const char* what;
        Json changes;
        QString shown;
    } cases[] = {
        {"the form's label before its code", Json{{"legal_form_label", "Société à responsabilité limitée"}},
         u"Société à responsabilité limitée · NACE 11050 · Fabrication de bière · Situation normale · créée le "
         u"30/06/2003"_s},
        {"the code when there is no label", Json::object(),
         u"610 · NACE 11050 · Fabrication de bière · Situation normale · créée le 30/06/2003"_s},
        {"no founding day, no situation",
         Json{{"start_date", nullptr},
              {"juridical_situation", nullptr},
              {"nace_codes", Json::array()},
              {"main_nace_code", "11050"}},
         u"610 · NACE 11050"_s},
    };
    // Each case lays its changes over a fresh copy of `base`; update() replaces a key that is
    // there and leaves the others. In the last case the list of activities is empty but the main
    // code is given, so the code stands alone as "NACE 11050", and the null date and situation
    // vanish: "610 · NACE 11050".
    for (const Case& c : cases) {
        Json sheetJson = base;
        sheetJson.update(c.changes);
        sheet->setHeldRegistrySheet(CompanySheet::fromJson(sheetJson));
        kvtest::drainEvents();
        EXPECT_FALSE(summary->isHidden()) << c.what;
        EXPECT_EQ(summary->text(), c.shown) << c.what;
    }
}

Json entriesAnswer(std::vector<std::tuple<int, double, const char*>> lines)
{
    Json rows = Json::array();
    for (const auto& [id, amount, code] : lines)
        rows.push_back(Json{{"line_id", id},
                            {"entry_id", 1000 + id},
                            {"journal_code", "VEN"},
                            {"entry_number", id},
                            {"entry_date", "2025-03-05"},
                            {"period_number", 3},
                            {"due_date", "2025-04-05"},
                            {"amount", amount},
                            {"reconciliation_code", code ? Json(code) : Json(nullptr)}});
    return Json{{"rows", rows}, {"summary", {{"balance", 10}, {"open_count", 3}, {"lettered_count", 0}}}};
}

// At the width of a laptop, in Dutch, every column of the open items and each line's actions
// are in view: nothing waits past the right edge to be scrolled to.
TEST_F(ThirdPartySheetTest, TheOpenItemsAndTheirActionsFitTheSheetsWidth)
{
    // The words of the headings and the buttons decide the widths, so the language is changed
    // before the sheet is opened. SetUp puts French back for the next test even when an assertion
    // ends this one early.
    AppLocale::instance().code.set(u"nl"_s);
    window->resize(1280, 800);
    const std::int64_t id = books().firstCustomer;
    const std::string entries = path("/third-parties/" + std::to_string(id) + "/entries");
    service().forceAnswer(entries,
                          {.status = 200, .body = entriesAnswer({{1, 80, "A"}, {2, -80, "A"}, {3, 1250, nullptr}})}, 1);
    ThirdPartySheetView* sheet = open(party(id));
    sheet->selectTab(1);
    ThirdPartyEntriesTab* tab = nullptr;
    ASSERT_TRUE(kvtest::runUntil([&] {
        tab = sheet->findChild<ThirdPartyEntriesTab*>();
        return tab && tab->answer().has_value() && tab->findChild<QToolButton*>(u"tpZoom_3"_s) != nullptr;
    }));
    kvtest::drainEvents();
    auto* table = tab->findChild<QTableView*>(u"tpEntriesTable"_s);
    ASSERT_NE(table, nullptr);
    // A maximum of 0 means there is nothing to scroll to sideways. The buttons are checked as
    // well, since one can be cut off inside its cell: its visible region must be the whole of its
    // rectangle.
    EXPECT_EQ(table->horizontalScrollBar()->maximum(), 0);
    for (const char* name : {"tpZoom_3", "tpRemind_3"}) {
        auto* button = tab->findChild<QToolButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->visibleRegion(), QRegion(button->rect())) << name;
    }
    AppLocale::instance().code.set(u"fr"_s);
}

// Ticks are kept by line id and outlive both the filter and a refresh. The test follows them
// through both and checks that the request carries those that still exist, in the order they were
// ticked.
TEST_F(ThirdPartySheetTest, LetteringSendsTheTickedLinesOfTheLatestList)
{
    const std::int64_t id = books().firstCustomer;
    const std::string entries = path("/third-parties/" + std::to_string(id) + "/entries");
    service().forceAnswer(
        entries,
        {.status = 200,
         .body = entriesAnswer({{1, 80, nullptr}, {2, -80, nullptr}, {3, 0, nullptr}, {4, 10, nullptr}})},
        1);
    ThirdPartySheetView* sheet = open(party(id));
    sheet->selectTab(1);
    ThirdPartyEntriesTab* tab = nullptr;
    ASSERT_TRUE(kvtest::runUntil([&] {
        tab = sheet->findChild<ThirdPartyEntriesTab*>();
        return tab && tab->answer().has_value();
    }));
    for (const std::int64_t line : {3, 1, 2})
        tab->toggleTick(line);
    tab->setNonZeroOnly(true);
    auto* letter = tab->findChild<QPushButton*>(u"tpLetter"_s);
    EXPECT_TRUE(letter->isEnabled());
    EXPECT_EQ(tab->findChild<QLabel*>(u"tpEntriesSelected"_s)->text(), u"2 lignes pointées"_s);

    // A refresh no longer holds line 2 but has a line 5 of -80: the ticks shrink to what is there.
    service().forceAnswer(
        entries,
        {.status = 200,
         .body = entriesAnswer({{1, 80, nullptr}, {3, 0, nullptr}, {4, 10, nullptr}, {5, -80, nullptr}})},
        1);
    tab->refresh();
    // Both answers hold four lines, so the size alone would not tell the new one from the old;
    // isLoading(), which refresh() turns on, does.
    ASSERT_TRUE(kvtest::runUntil([&] { return !tab->isLoading() && tab->answer()->lines.size() == 4u; }));
    EXPECT_EQ(tab->ticks().ids(), (std::vector<std::int64_t>{3, 1}));
    EXPECT_FALSE(letter->isEnabled());
    tab->toggleTick(5);
    ASSERT_TRUE(letter->isEnabled());
    const std::string letterPath = path("/third-parties/" + std::to_string(id) + "/letter");
    service().forceAnswer(letterPath, {.status = 200, .body = Json{{"codes", {"A"}}, {"line_ids", {3, 1, 5}}}}, 1);
    letter->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return service().requestsTo(letterPath).size() == 1u && !tab->isBusy(); }));
    EXPECT_EQ(Json::parse(service().requestsTo(letterPath).front().body).at("line_ids"), Json({3, 1, 5}));
    // A lettering that succeeded lets the ticks go, so the same lines cannot be sent twice.
    EXPECT_TRUE(tab->ticks().isEmpty());
}

// A lettering answered with a body that cannot be read may have lettered the lines: the four
// actions come back, the tab says so and reads the lines again instead of offering the same ticks.
TEST_F(ThirdPartySheetTest, AnUnreadableLetteringAnswerFreesTheActionsAndReadsTheLinesAgain)
{
    const std::int64_t id = books().firstCustomer;
    const std::string entries = path("/third-parties/" + std::to_string(id) + "/entries");
    service().forceAnswer(entries, {.status = 200, .body = entriesAnswer({{1, 80, nullptr}, {2, -80, nullptr}})}, 1);
    ThirdPartySheetView* sheet = open(party(id));
    sheet->selectTab(1);
    ThirdPartyEntriesTab* tab = nullptr;
    ASSERT_TRUE(kvtest::runUntil([&] {
        tab = sheet->findChild<ThirdPartyEntriesTab*>();
        return tab && tab->answer().has_value() && !tab->isLoading();
    }));
    tab->toggleTick(1);
    tab->toggleTick(2);
    auto* letter = tab->findChild<QPushButton*>(u"tpLetter"_s);
    ASSERT_TRUE(letter->isEnabled());
    // The lines have been read at least once by now. Comparing with this count proves that the tab
    // read them again after the lettering, and did not just leave its busy state.
    const std::size_t reads = service().requestsTo(entries).size();
    const std::string letterPath = path("/third-parties/" + std::to_string(id) + "/letter");
    // The status says success but the body is a list where an object is expected, so the tab
    // cannot know which lines were lettered. The forced list of lines is spent, and the read that
    // follows gets the service's own.
    service().forceAnswer(letterPath, {.status = 200, .body = Json::array()}, 1);
    letter->click();
    ASSERT_TRUE(kvtest::runUntil(
        [&] { return !tab->isBusy() && !tab->isLoading() && service().requestsTo(entries).size() > reads; }));
    EXPECT_EQ(service().requestsTo(letterPath).size(), 1u);
    EXPECT_EQ(tab->findChild<QLabel*>(u"tpEntriesError"_s)->text(), Strings::of(u"error.unsure_outcome"_s));
    // With the ticks gone the lettering button is off, while the automatic lettering, which needs
    // no ticks, is on: the tab is usable again and does not invite the user to repeat the doubtful
    // request.
    EXPECT_TRUE(tab->ticks().isEmpty());
    EXPECT_FALSE(letter->isEnabled()) << "the same lettering is not offered again";
    EXPECT_TRUE(tab->findChild<QPushButton*>(u"tpLetterAuto"_s)->isEnabled());
}

// The table's cells are made as it draws them: they must still be those of the latest answer.
TEST_F(ThirdPartySheetTest, TheLedgersRowsFollowTheLatestAnswerAndItsFilter)
{
    const std::int64_t id = books().firstCustomer;
    const std::string entries = path("/third-parties/" + std::to_string(id) + "/entries");
    // Line 3 was reminded late in the evening of 4 March in UTC, the 5th in the user's zone.
    Json first = entriesAnswer({{1, 120.5, "A"}, {2, -120.5, "A"}, {3, 0, nullptr}});
    first["rows"][2]["reminder_level"] = 1;
    first["rows"][2]["reminder_sent_at"] = "2025-03-04T23:30:00Z";
    service().forceAnswer(entries, {.status = 200, .body = first}, 1);
    ThirdPartySheetView* sheet = open(party(id));
    sheet->selectTab(1);
    ThirdPartyEntriesTab* tab = nullptr;
    ASSERT_TRUE(kvtest::runUntil([&] {
        tab = sheet->findChild<ThirdPartyEntriesTab*>();
        return tab && tab->answer().has_value();
    }));
    kvtest::drainEvents();
    // The cells are read through the table's model, role by role, as the view asks for them. The
    // model is kept across the refresh below, where it must answer for the new lines.
    const QAbstractItemModel* rows = tab->table()->model();
    const auto cell = [&](int row, int column, int role = Qt::DisplayRole) {
        return rows->data(rows->index(row, column), role);
    };
    // The positions of the columns this test reads. A column added or moved in the table shifts
    // them.
    enum { journal = 1, due = 5, amount = 6, lettering = 7, reminder = 8 };
    ASSERT_EQ(rows->rowCount(), 3);
    EXPECT_EQ(cell(0, journal).toString(), u"VEN"_s);
    EXPECT_EQ(cell(1, amount).toString(), u"-120,50"_s);
    EXPECT_EQ(cell(1, amount, Qt::ForegroundRole).value<QColor>(), toneColour(Tone::red));
    EXPECT_EQ(cell(0, lettering).toString(), u"A"_s);
    EXPECT_TRUE(cell(0, lettering, Qt::BackgroundRole).isValid());
    EXPECT_EQ(cell(2, due).toString(), u"05/04/2025"_s);
    EXPECT_TRUE(cell(2, due, Qt::FontRole).value<QFont>().bold()) << "an overdue line's due date";
    EXPECT_NE(tab->findChild<QWidget*>(u"tpRemind_3"_s), nullptr);
    {
        // On a machine set to New York the day is still the user's.
        const QByteArray machineZone = qgetenv("TZ");
        // At 23:30 UTC it is half past six in the evening of 4 March in New York. A day worked out
        // in the machine's zone would be the 4th, while the user's zone gives the 5th. tzset()
        // makes the C library take up the changed variable, and is needed again after the old
        // value is put back.
        qputenv("TZ", "America/New_York");
        tzset();
        EXPECT_EQ(cell(2, reminder, Qt::ToolTipRole).toString(), u"05/03/2025"_s);
        qputenv("TZ", machineZone);
        tzset();
    }

    // "Solde ≠ 0" leaves the zero line out; a refresh without line 2 leaves one row.
    tab->setNonZeroOnly(true);
    EXPECT_EQ(rows->rowCount(), 2);
    service().forceAnswer(entries, {.status = 200, .body = entriesAnswer({{1, 120.5, nullptr}, {3, 0, nullptr}})}, 1);
    tab->refresh();
    // The first answer had three lines, so a size of two belongs to the refreshed one.
    ASSERT_TRUE(kvtest::runUntil([&] { return !tab->isLoading() && tab->answer()->lines.size() == 2u; }));
    kvtest::drainEvents();
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(cell(0, amount).toString(), u"120,50"_s);
    EXPECT_EQ(cell(0, lettering).toString(), QString());
    EXPECT_EQ(tab->findChild<QWidget*>(u"tpRemind_2"_s), nullptr) << "the buttons of a line gone go with it";
    EXPECT_NE(tab->findChild<QWidget*>(u"tpRemind_1"_s), nullptr);
}

// Two panels stand side by side; the first begins with a year and loads it, the second waits for a
// choice. Answers may overtake each other, so what a panel shows must belong to its last choice
// and not to the last answer that came in.
TEST_F(ThirdPartySheetTest, TotalsPanelsStartOnTheEarliestOpenYearAndDropNothingButOvertakenAnswers)
{
    const std::int64_t id = books().firstCustomer;
    ThirdPartySheetView* sheet = open(party(id));
    sheet->selectTab(2);
    ThirdPartyTotalsTab* tab = nullptr;
    ASSERT_TRUE(kvtest::runUntil([&] {
        tab = sheet->findChild<ThirdPartyTotalsTab*>();
        return tab && !tab->panel(0)->isLoading() && tab->panel(0)->totals().has_value();
    }));
    ASSERT_TRUE(tab->panel(0)->year().has_value());
    EXPECT_EQ(tab->panel(0)->year()->id, books().openYear);
    EXPECT_FALSE(tab->panel(1)->year().has_value());
    EXPECT_EQ(tab->panel(0)->periodLabel(0), u"Rep."_s);
    // Two modes in a row: only the second one's figures stay.
    tab->panel(0)->chooseMode(u"debit"_s);
    tab->panel(0)->chooseMode(u"credit"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return !tab->panel(0)->isLoading(); }));
    kvtest::drainEvents();
    // The service may answer them in either order; the panel shows the credits all the same.
    const auto credits =
        kvtest::run(api->thirdParties().thirdPartyTotals(DossierToken{token}, id, books().openYear, u"credit"_s));
    ASSERT_TRUE(credits.value.has_value());
    ASSERT_TRUE(tab->panel(0)->totals().has_value());
    EXPECT_EQ(tab->panel(0)->totals()->amountsByPeriod, credits.value->amountsByPeriod);
    // The empty choice clears at once and asks nothing.
    const std::size_t before = service().requestsTo(path("/third-parties/" + std::to_string(id) + "/totals")).size();
    tab->panel(0)->chooseYear(std::nullopt);
    kvtest::drainEvents();
    EXPECT_FALSE(tab->panel(0)->totals().has_value());
    EXPECT_EQ(service().requestsTo(path("/third-parties/" + std::to_string(id) + "/totals")).size(), before);
}

// Creating a category from the sheet both adds it on the service and chooses it in the field,
// which makes the sheet dirty: the party itself is not saved yet.
TEST_F(ThirdPartySheetTest, ANewCategoryIsCreatedAndChosen)
{
    ThirdPartySheetView* sheet = open(party(books().firstCustomer));
    auto* field = sheet->findChild<SelectField*>(u"tpCategory"_s);
    ASSERT_NE(field, nullptr);
    Q_EMIT field->changeRequested(QVariant(QStringLiteral("\u0000create")));
    AlertDialog* ask = top<AlertDialog>();
    ASSERT_NE(ask, nullptr);
    // Typed with blanks on both sides and chosen as "Grossistes": the name is trimmed before it is
    // sent and chosen.
    QTest::keyClicks(ask->findChild<QLineEdit*>(u"catNameField"_s), u"  Grossistes "_s);
    click(ask, u"catNameSave"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return sheet->values().text(u"category"_s) == u"Grossistes"_s; }));
    EXPECT_TRUE(sheet->isDirty());
    EXPECT_EQ(field->value().toString(), u"Grossistes"_s);
}

// An entry form creates a party through the registry's seam and gets the saved one back.
TEST_F(ThirdPartySheetTest, AnEntryFormsNewPartyComesBackSaved)
{
    std::optional<ThirdParty> created;
    bool done = false;
    // The new party is handed over through the dialog's return value, not through `result`,
    // because this sheet was not started by open(). `created` and `done` must stay in scope until
    // it has closed.
    launch(
        [](QWidget* c, ApiClient* a, QString t, std::optional<ThirdParty>* out, bool* fin) -> QCoro::Task<void> {
            *out = co_await showNewThirdPartyDialog(c, *a, DossierToken{t}, u"supplier"_s, u"BE"_s);
            *fin = true;
        }(nav, api.get(), token, &created, &done),
        u"test new party"_s);
    ThirdPartySheetView* sheet = nullptr;
    ASSERT_TRUE(kvtest::runUntil([&] {
        sheet = window->findChild<ThirdPartySheetView*>();
        return sheet && sheet->isLoaded();
    }));
    EXPECT_TRUE(sheet->isNew());
    EXPECT_EQ(sheet->findChild<QLabel*>(u"tpTitle"_s)->text(), u"Nouveau fournisseur"_s);
    type(sheet, u"name"_s, u"Papeterie Lambert"_s);
    click(sheet, u"tpSave"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return done; }));
    ASSERT_TRUE(created.has_value());
    EXPECT_EQ(created->name, u"Papeterie Lambert"_s);
    // The id is given by the service, so one above 0 shows that the form gets the saved party and
    // not the one that was typed.
    EXPECT_GT(created->id, 0);
}

// Enter in the name field does what "Ajouter" does, and nothing while a call runs.
TEST_F(ThirdPartySheetTest, CategoriesEnterFollowsTheAddButton)
{
    bool changed = false;
    bool done = false;
    ThirdPartyCategoriesPanel* panel = openCategories(&changed, &done);
    ASSERT_NE(panel, nullptr);
    auto* name = panel->findChild<QLineEdit*>(u"catName"_s);
    name->setText(u"Grossistes"_s);
    QTest::keyClick(name, Qt::Key_Return);
    // The panel turns busy within the key press itself, before any event is run. This is what
    // shuts out a second Enter that follows at once.
    ASSERT_TRUE(panel->isBusy());
    name->setText(u"Détaillants"_s);
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_TRUE(kvtest::runUntil([&] { return !panel->isBusy(); }));
    kvtest::drainEvents();
    std::size_t creations = 0;
    for (const auto& r : service().requestsTo(path("/third-parties/categories")))
        creations += r.method == "POST";
    EXPECT_EQ(creations, 1u);
    // The second name is still in the field after the first call has ended: the Enter pressed
    // meanwhile sent nothing, and the answer to the first name did not clear what was typed since.
    EXPECT_EQ(name->text(), u"Détaillants"_s);
    bool listed = false;
    for (const ThirdPartyCategory& c : *panel->categories())
        listed = listed || c.name == u"Grossistes"_s;
    EXPECT_TRUE(listed);
    click(top<AlertDialog>(), u"catClose"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return done; }));
    // The dialog reports a change when it closes, not when the category is made, so the flag is
    // read after `done`.
    EXPECT_TRUE(changed);
}

// A dossier's categories are the service's list: the dialog gives them rows a page at a time.
TEST_F(ThirdPartySheetTest, ALongCategoryListShowsAPageAtATime)
{
    Json data = Json::array();
    for (int i = 0; i < 120; ++i)
        data.push_back(Json{{"name", "Catégorie " + std::to_string(i)}, {"customers", 1}, {"suppliers", 0}});
    // Armed before the dialog is opened, as the list is read once on opening. The pages are made
    // by the panel from this one answer, without further requests.
    service().forceAnswer(path("/third-parties/categories"), {.status = 200, .body = Json{{"data", data}}}, 1);
    ThirdPartyCategoriesPanel* panel = openCategories();
    ASSERT_NE(panel, nullptr);
    kvtest::drainEvents();
    ASSERT_EQ(panel->categories()->size(), 120u);
    // With KV_SHOT_DIR set, a picture of the end of the first page, where the button stands.
    if (auto* scroll = panel->findChild<QScrollArea*>())
        kvtest::shootInThemes(window.get(), u"categories"_s, u"long"_s, [&] {
            nav->finishAnimations();
            kvtest::drainEvents();
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        });
    const auto rows = [&] { return panel->findChildren<QWidget*>(u"catRow"_s).size(); };
    // Rows come fifty at a time: 50, then 100, then the 20 that are left, which makes 120. The
    // rows are counted both by the panel's own number and by the widgets that exist, so a page
    // made but not counted would show.
    for (const int shown : {50, 100, 120}) {
        EXPECT_EQ(panel->shownRows(), shown);
        EXPECT_EQ(rows(), shown);
        // Looked up again in each round, since the rows and what stands below them are made again.
        // At the end the button still exists but is hidden.
        auto* more = panel->findChild<QPushButton*>(u"catMore"_s);
        ASSERT_NE(more, nullptr);
        EXPECT_EQ(more->isVisibleTo(panel), shown < 120);
        if (shown < 120) {
            more->click();
            kvtest::drainEvents();
        }
    }
    click(top<AlertDialog>(), u"catClose"_s);
}

// Each answer makes the rows again: the keyboard stays on the button it pressed; a row deleted
// hands it to the same button of the row taking its place, or of the row now last.
TEST_F(ThirdPartySheetTest, TheKeyboardStaysInTheCategoriesAsTheirRowsAreMadeAgain)
{
    ThirdPartyCategoriesPanel* panel = openCategories();
    ASSERT_NE(panel, nullptr);
    auto* name = panel->findChild<QLineEdit*>(u"catName"_s);
    // Four categories are added so that rows remain on either side of those deleted below. Each is
    // waited for, because an Enter during a call is ignored.
    for (const QString& added : {u"Alpha"_s, u"Bêta"_s, u"Gamma"_s, u"Delta"_s}) {
        name->setText(added);
        QTest::keyClick(name, Qt::Key_Return);
        ASSERT_TRUE(kvtest::runUntil([&] { return !panel->isBusy(); }));
    }
    nav->finishAnimations();
    kvtest::drainEvents();
    // Qt gives the keyboard to a control in the active window, so without this the focus checks
    // below would see no control at all.
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(kvtest::runUntil([&] { return window->isActiveWindow(); }));
    // Finds the bin by the row's position at the moment of the call. The buttons are replaced with
    // their rows, so a pointer kept from before an answer must not be used after it. A position
    // outside the list gives null.
    const auto deleteAt = [&](int row) -> QToolButton* {
        const QList<QWidget*> rows = panel->findChildren<QWidget*>(u"catRow"_s);
        return row >= 0 && row < rows.size() ? rows[row]->findChild<QToolButton*>(u"catDelete"_s) : nullptr;
    };
    ASSERT_GE(panel->shownRows(), 4);
    struct Case {
        const char* what;
        int row;
        int after;
    };
    // Taken before anything is deleted. With four rows it is 3; the first case leaves three rows,
    // so the last one is then at 2, which is lastRow - 1, and once that is deleted the last one is
    // at 1, which is lastRow - 2.
    const int lastRow = panel->shownRows() - 1;
    for (const Case c : {Case{"the first deleted", 0, 0}, Case{"the last deleted", lastRow - 1, lastRow - 2}}) {
        SCOPED_TRACE(c.what);
        // A guarded pointer, because the button may be replaced while the waits below run events;
        // it then turns null instead of pointing at a deleted button.
        QPointer<QToolButton> bin = deleteAt(c.row);
        ASSERT_NE(bin, nullptr);
        ASSERT_TRUE(kvtest::runUntil([&] { return bin && bin->isVisible(); }));
        bin->setFocus();
        ASSERT_TRUE(kvtest::runUntil([&] { return bin && bin->hasFocus(); }));
        const int before = panel->shownRows();
        QTest::keyClick(bin, Qt::Key_Space);
        ASSERT_TRUE(kvtest::runUntil(
            [&] { return top<AlertDialog>() && top<AlertDialog>()->objectName() == u"catDeleteConfirm"_s; }));
        nav->finishAnimations();
        click(top<AlertDialog>(), u"catDeleteYes"_s);
        // Both are needed: the panel is also idle before the deletion is sent, and the number of
        // rows changes when the list was read again.
        ASSERT_TRUE(kvtest::runUntil([&] { return !panel->isBusy() && panel->shownRows() == before - 1; }));
        nav->finishAnimations();
        kvtest::drainEvents();
        QToolButton* want = deleteAt(c.after);
        ASSERT_NE(want, nullptr);
        EXPECT_EQ(QApplication::focusWidget(), want)
            << "the keyboard went to "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nowhere");
    }
    click(top<AlertDialog>(), u"catClose"_s);
}

// A category made with an answer that cannot be read may exist: the dialog leaves its busy state,
// says so, reads the list again and tells its opener the list changed.
TEST_F(ThirdPartySheetTest, AnUnreadableCategoryAnswerEndsTheCallAndReadsTheListAgain)
{
    bool changed = false;
    bool done = false;
    ThirdPartyCategoriesPanel* panel = openCategories(&changed, &done);
    ASSERT_NE(panel, nullptr);
    const std::string categories = path("/third-parties/categories");
    // The dialog's own reading of the list is already in this count. Two more requests are
    // expected: the create and the reading after it.
    const std::size_t calls = service().requestsTo(categories).size();
    // A list of names where the reader wants a list of categories.
    service().forceAnswer(categories, {.status = 201, .body = Json::array({"Grossistes"})}, 1);
    auto* name = panel->findChild<QLineEdit*>(u"catName"_s);
    name->setText(u"Grossistes"_s);
    QTest::keyClick(name, Qt::Key_Return);
    // The one forced answer is taken by the create, so the second request gets the service's real
    // list. Waiting for it, and for the panel to be idle, shows that the call ended and was
    // followed by a fresh read.
    ASSERT_TRUE(
        kvtest::runUntil([&] { return !panel->isBusy() && service().requestsTo(categories).size() >= calls + 2; }));
    kvtest::drainEvents();
    EXPECT_EQ(panel->findChild<QLabel*>(u"catError"_s)->text(), Strings::of(u"error.unsure_outcome"_s));
    click(top<AlertDialog>(), u"catClose"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return done; }));
    // The opener must read its own list again, since the category may exist although no success
    // could be shown.
    EXPECT_TRUE(changed);
}

// A participant look-up as the service answers it.
Json peppolAnswer(bool registered, bool stale, const char* identifier)
{
    return Json{{"identifier", identifier ? Json(identifier) : Json(nullptr)},
                {"registered", registered},
                {"access_point", registered ? Json{{"provider_name", "Billit NV"},
                                                   {"smp_host", "smp.peppol.be"},
                                                   {"endpoint_url", ""},
                                                   {"technical_contact", nullptr}}
                                            : Json(nullptr)},
                {"document_types", registered
                                       ? Json::array({"busdox-docid-qns::urn:x::Invoice##urn:y::2.1", "CreditNote"})
                                       : Json::array()},
                {"source", stale ? Json("directory") : Json(nullptr)},
                {"checked_at", stale ? Json("2025-01-06T09:30:00Z") : Json(nullptr)},
                {"stale", stale}};
}

// A kept answer is shown first and replaced by a fresh one without the user asking. What the sheet
// takes over on closing is the fresh one.
TEST_F(ThirdPartySheetTest, PeppolDetailsShowTheFreshAnswerAfterAStaleOneAndTheSheetTakesIt)
{
    // A party the service's network knows (its number ends with an even digit).
    const auto listed = kvtest::run(api->thirdParties().thirdParties(DossierToken{token}));
    ASSERT_TRUE(listed.value.has_value());
    // The enterprise number is looked at first and the VAT number when there is none. The party is
    // searched for by this rule, not by a fixed id, so the test does not depend on the order of
    // the seeded parties.
    const auto known = std::find_if(listed.value->begin(), listed.value->end(), [](const ThirdParty& p) {
        const QString number = p.enterpriseNumber.value_or(p.vatNumber.value_or(QString()));
        return !number.isEmpty() && number.back().isDigit() && number.back().digitValue() % 2 == 0;
    });
    ASSERT_NE(known, listed.value->end());
    const std::string peppol = path("/third-parties/" + std::to_string(known->id) + "/peppol");
    ThirdPartySheetView* sheet = open(party(known->id));
    // The service answers its last check, stale: the dialog asks again at once, with a refresh.
    click(sheet, u"tpPeppolDetails"_s);
    auto* dialog = top<PeppolParticipantDialog>();
    ASSERT_NE(dialog, nullptr);
    // The first result is stale, so having a result is not enough; the wait goes on until the
    // second has taken its place.
    ASSERT_TRUE(kvtest::runUntil([&] { return dialog->result() && !dialog->result()->stale; }));
    const auto requests = service().requestsTo(peppol);
    ASSERT_EQ(requests.size(), 2u);
    // The first look-up accepts a kept answer and the second insists on a new check. A fresh
    // answer ends the series, which is why there are exactly two.
    EXPECT_EQ(requests[0].queryValue("refresh"), "0");
    EXPECT_EQ(requests[1].queryValue("refresh"), "1");
    EXPECT_FALSE(dialog->isBusy());
    kvtest::drainEvents();
    // The network's identifiers by their short names, the identifier with its copy button, and
    // when and where it was checked.
    QStringList chips;
    for (auto* chip : dialog->findChildren<PeppolDocumentChip*>())
        chips << chip->text();
    EXPECT_EQ(chips, (QStringList{u"Invoice"_s, u"CreditNote"_s}));
    EXPECT_NE(dialog->findChild<PeppolCopyButton*>(), nullptr);
    auto* footer = dialog->findChild<QLabel*>(u"peppolLookupFooter"_s);
    ASSERT_NE(footer, nullptr);
    EXPECT_TRUE(footer->text().contains(u"SML + SMP"_s)) << footer->text().toStdString();
    EXPECT_FALSE(footer->text().contains(u"périmé"_s));
    EXPECT_TRUE(dialog->findChild<PeppolMark*>()->isRegistered());
    const QString identifier = *dialog->result()->identifier;
    // Closing with this button hands the result to the sheet. The identifier is copied beforehand,
    // because the dialog and its result may be gone afterwards.
    click(dialog, u"peppolParticipantClose"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return sheet->checks().peppolRegistered == true; }));
    EXPECT_EQ(sheet->checks().peppolIdentifier, identifier);
    EXPECT_TRUE(sheet->checks().peppolCheckedAt.has_value());
    EXPECT_TRUE(sheet->findChild<ElidedLabel*>(u"tpPeppol"_s)->fullText().contains(identifier));
    EXPECT_TRUE(sheet->findChild<PeppolMark*>()->isRegistered());
}

// Goes through the ways in which a look-up must leave the sheet alone: a refusal, a result the
// user dismisses, and a dialog closed before its answer. The state taken before the first look-up
// is the measure for all three.
TEST_F(ThirdPartySheetTest, PeppolDetailsAFailureKeepsTheStoredFlagAndClosingEarlyChangesNothing)
{
    const std::int64_t id = books().firstCustomer;
    const std::string peppol = path("/third-parties/" + std::to_string(id) + "/peppol");
    ThirdPartySheetView* sheet = open(party(id));
    const ThirdPartyCheckState before = sheet->checks();

    // A refused first look-up: only its message, the mark on the party's stored flag.
    service().forceAnswer(peppol, {.status = 422, .message = "Le service Peppol ne répond pas."}, 1);
    click(sheet, u"tpPeppolDetails"_s);
    auto* dialog = top<PeppolParticipantDialog>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(kvtest::runUntil([&] { return dialog->error().has_value() && !dialog->isBusy(); }));
    kvtest::drainEvents();
    EXPECT_FALSE(dialog->result().has_value());
    auto* message = dialog->findChild<QLabel*>(u"peppolParticipantError"_s);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), *dialog->error());
    // With no result to go by, the mark falls back on the flag stored with the party; a party not
    // checked yet counts as not registered.
    EXPECT_EQ(dialog->findChild<PeppolMark*>()->isRegistered(), before.peppolRegistered.value_or(false));
    auto* refresh = dialog->findChild<QPushButton*>(u"peppolParticipantRefresh"_s);
    EXPECT_TRUE(refresh->isEnabled());
    // A refresh then answers, fresh: no second look-up, and the message goes.
    service().forceAnswer(peppol, {.status = 200, .body = peppolAnswer(false, false, nullptr)}, 1);
    refresh->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return dialog->result().has_value() && !dialog->isBusy(); }));
    kvtest::drainEvents();
    EXPECT_FALSE(dialog->error().has_value());
    // The refused look-up and the refresh make two. The refreshed answer is not stale, so the
    // dialog does not ask a third time.
    EXPECT_EQ(service().requestsTo(peppol).size(), 2u);
    EXPECT_EQ(dialog->findChild<PeppolCopyButton*>(), nullptr); // no identifier, no copy
    EXPECT_EQ(dialog->findChild<PeppolAccessPointRows*>(), nullptr);
    // Dismissed without its close button: the sheet keeps what it showed.
    const QPointer<PeppolParticipantDialog> first(dialog);
    // Ends the dialog with no result, as a dismissal does, although it holds a fresh one. The
    // sheet must keep its former flag and time of check.
    dialog->finish(std::nullopt);
    ASSERT_TRUE(kvtest::runUntil([&] { return !first; }));
    EXPECT_EQ(sheet->checks().peppolCheckedAt, before.peppolCheckedAt);
    EXPECT_EQ(sheet->checks().peppolRegistered, before.peppolRegistered);

    // Closed before the first answer: none, and the late answer finds no dialog.
    service().addDelay(peppol, std::chrono::seconds(30), 1);
    click(sheet, u"tpPeppolDetails"_s);
    QPointer<PeppolParticipantDialog> waiting;
    ASSERT_TRUE(kvtest::runUntil([&] {
        // Looked up directly, together with its busy state and visibility, so that the dialog
        // dismissed before is not mistaken for the one that waits.
        waiting = sheet->window()->findChild<PeppolParticipantDialog*>();
        return waiting && waiting->isBusy() && waiting->isVisible();
    }));
    EXPECT_NE(waiting->findChild<QWidget*>(u"peppolParticipantWaiting"_s), nullptr);
    click(waiting, u"peppolParticipantClose"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return !waiting; }));
    // Now the answer comes for a dialog that is gone. It must be dropped without touching the
    // deleted dialog or the sheet's state.
    service().releaseDelays();
    ASSERT_TRUE(kvtest::runUntil([&] { return service().requestsTo(peppol).size() == 3u; }));
    kvtest::drainEvents();
    EXPECT_EQ(sheet->checks().peppolRegistered, before.peppolRegistered);
    EXPECT_EQ(sheet->checks().peppolCheckedAt, before.peppolCheckedAt);
}

// The dossier forms' legal-form, activity and address fields, reached and filled with the keyboard;
// a change of country empties the lists of the former one; what the service refuses shows under
// them; the choices are saved and shown again.
TEST_F(ThirdPartySheetTest, LegalFormActivityAndAddressAreChosenByKeyboardAndSaved)
{
    const std::int64_t id = books().firstCustomer;
    ThirdPartySheetView* sheet = open(party(id));
    ASSERT_NE(sheet->legalFormPicker(), nullptr);
    ASSERT_NE(sheet->nacePicker(), nullptr);
    ASSERT_NE(sheet->addressFields(), nullptr);
    auto* legal = sheet->legalFormPicker()->findChild<QLineEdit*>();
    auto* nace = sheet->nacePicker()->findChild<QLineEdit*>();

    sheet->field(u"enterprise_number"_s)->setFocus();
    ASSERT_EQ(tab(), legal);
    // The list of legal forms must have been read before the typing starts, since choose() is
    // called below without a search path and relies on a list that is already there.
    ASSERT_TRUE(kvtest::runUntil([&] { return api->httpClient()->inFlight() == 0; }));
    kvtest::drainEvents();
    QTest::keyClicks(legal, u"anonyme"_s);
    choose(legal, 0);
    EXPECT_EQ(sheet->values().legalFormCode, u"014"_s);
    EXPECT_TRUE(sheet->isDirty());
    ASSERT_EQ(tab(), nace);
    QTest::keyClicks(nace, u"11"_s);
    // The activities are searched on the service, so the path and the text are given: the choice
    // is made when the search for "11" has been asked and answered, not the one for "1".
    choose(nace, 0, path("/reference/nace"), "q", "11");
    EXPECT_EQ(sheet->values().naceCode, u"11050"_s);
    EXPECT_EQ(nace->text(), u"11050 · Fabrication de bière"_s);
    const auto searched = service().requestsTo(path("/reference/nace"));
    ASSERT_FALSE(searched.empty());
    EXPECT_EQ(searched.back().queryValue("country"), "BE");

    // The postal code finds its city, and the street is looked up in it.
    QLineEdit* postal = sheet->field(u"postal_code"_s);
    postal->setFocus();
    postal->selectAll();
    QTest::keyClicks(postal, u"1000"_s);
    // One choice fills two fields, the postal code and the city. The code is what limits the
    // street search further down, where it is sent as "zipcode".
    choose(postal, 0, path("/lookup/cities"), "q", "1000");
    EXPECT_EQ(sheet->values().text(u"city"_s), u"Bruxelles"_s);
    QLineEdit* street = sheet->field(u"address"_s);
    street->setFocus();
    street->selectAll();
    QTest::keyClicks(street, u"neuve"_s);
    choose(street, 0, path("/lookup/streets"), "q", "neuve");
    EXPECT_EQ(sheet->values().text(u"address"_s), u"Rue Neuve"_s);
    EXPECT_EQ(service().requestsTo(path("/lookup/streets")).back().queryValue("zipcode"), "1000");
    type(sheet, u"house_number"_s, u"45"_s);

    // Refused: each message under its field, the choices kept, the keyboard's order too.
    const std::string partyPath = path("/third-parties/" + std::to_string(id));
    service().forceAnswer(partyPath,
                          {.status = 422,
                           .body = Json{{"message", "Données invalides."},
                                        {"errors",
                                         {{"legal_form_code", {"Forme inconnue."}},
                                          {"nace_code", {"Code retiré."}},
                                          {"address", {"Rue inconnue."}}}}}},
                          1);
    // Three fields made of several controls get their messages. Showing them may rebuild those
    // controls, so the checks go through the sheet's accessors again and look for lost choices and
    // a changed tab order.
    click(sheet, u"tpSave"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return !sheet->fieldError(u"nace_code"_s).isEmpty(); }));
    kvtest::drainEvents();
    EXPECT_TRUE(texts(sheet->legalFormPicker()).contains(u"Forme inconnue."_s));
    EXPECT_TRUE(texts(sheet->nacePicker()).contains(u"Code retiré."_s));
    EXPECT_TRUE(texts(sheet->addressFields()).contains(u"Rue inconnue."_s));
    EXPECT_EQ(sheet->field(u"address"_s)->text(), u"Rue Neuve"_s);
    // The pointer from the beginning may belong to a control that was replaced, so it is fetched
    // again.
    legal = sheet->legalFormPicker()->findChild<QLineEdit*>();
    EXPECT_EQ(legal->text(), u"SA · Société anonyme"_s);
    sheet->field(u"enterprise_number"_s)->setFocus();
    EXPECT_EQ(tab(), legal);

    click(sheet, u"tpSave"_s);
    ASSERT_TRUE(gone());
    const auto sent = Json::parse(service().requestsTo(partyPath).back().body);
    EXPECT_EQ(sent.at("legal_form_code"), "014");
    EXPECT_EQ(sent.at("nace_code"), "11050");
    EXPECT_EQ(sent.at("postal_code"), "1000");
    EXPECT_EQ(sent.at("city"), "Bruxelles");
    EXPECT_EQ(sent.at("address"), "Rue Neuve");
    EXPECT_EQ(sent.at("house_number"), "45");

    // Opened again: the saved choices, read from their lists.
    sheet = open(party(id));
    legal = sheet->legalFormPicker()->findChild<QLineEdit*>();
    nace = sheet->nacePicker()->findChild<QLineEdit*>();
    // The party stores the bare codes, "014" and "11050". The labels come from the lists, which
    // are read after the sheet has loaded, so the texts are waited for and not read at once.
    ASSERT_TRUE(kvtest::runUntil([&] { return legal->text() == u"SA · Société anonyme"_s; }));
    ASSERT_TRUE(kvtest::runUntil([&] { return nace->text() == u"11050 · Fabrication de bière"_s; }));

    // Another country: the legal form and the activity of the former one go, the lists are the
    // new country's, and the keyboard still goes from the enterprise number to the legal form.
    Q_EMIT sheet->findChild<SelectField*>(u"tpCountry"_s)->changeRequested(QVariant(u"FR"_s));
    kvtest::drainEvents();
    EXPECT_EQ(sheet->values().legalFormCode, std::nullopt);
    EXPECT_EQ(sheet->values().naceCode, std::nullopt);
    legal = sheet->legalFormPicker()->findChild<QLineEdit*>();
    EXPECT_TRUE(legal->text().isEmpty());
    EXPECT_TRUE(sheet->nacePicker()->findChild<QLineEdit*>()->text().isEmpty());
    sheet->field(u"enterprise_number"_s)->setFocus();
    ASSERT_EQ(tab(), legal);
    ASSERT_TRUE(kvtest::runUntil([&] { return api->httpClient()->inFlight() == 0; }));
    kvtest::drainEvents();
    QTest::keyClicks(legal, u"SAS"_s);
    choose(legal, 0);
    // The code is one of the French list, which shows that the list was changed with the country
    // and not merely emptied.
    EXPECT_EQ(sheet->values().legalFormCode, u"5710"_s);
    // The sheet has unsaved changes, the country among them, so closing brings the question, and
    // the input is thrown away.
    sheet->findChild<QPushButton*>(u"tpCancel"_s)->click();
    click(question(), u"dock-question-discard"_s);
    ASSERT_TRUE(gone());
}

// Follows a number as it is typed, left, checked and saved. The mark judges its form alone;
// whether the number exists is known after the check with the service. Leaving the field, the
// check and the save each bring the number into its normal form.
TEST_F(ThirdPartySheetTest, TheVatNumberShowsItsShapeIsNormalisedOnLeavingCheckedAndSaved)
{
    ThirdPartySheetView* sheet = open(std::nullopt);
    ASSERT_NE(sheet->vatNumberField(), nullptr);
    auto* box = sheet->vatNumberField()->findChild<LookupTextField*>();
    QLineEdit* vat = sheet->field(u"vat_number"_s);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->trailing(), KitGlyph::none);
    type(sheet, u"name"_s, u"Brasserie du Lion"_s);
    sheet->field(u"name"_s)->setFocus();

    // From the name the keyboard goes on to the number (past the form's selects).
    for (int i = 0; i < 40 && QApplication::focusWidget() != vat; ++i)
        tab();
    ASSERT_EQ(QApplication::focusWidget(), vat);
    auto* verify = sheet->vatNumberField()->findChild<QPushButton*>();
    ASSERT_NE(verify, nullptr) << "a new party checks its number itself";
    EXPECT_FALSE(verify->isEnabled());
    const QString invalid = u"Format de numéro de TVA invalide"_s;
    // In a Belgian number the last two digits are 97 less the remainder of the first eight. For
    // 0417.497.1 the eight digits 04174971 leave 91, and 97 - 91 = 06, so the number ending in 06
    // gets the tick and the one ending in 07 the cross. A number still too short is marked the
    // same way as a wrong one.
    struct Case {
        QString typed, shown;
        KitGlyph::Kind mark;
        QString status;
    } cases[] = {
        {u"0417.497.10"_s, u"0417.497.10"_s, KitGlyph::cross, invalid},   // a digit short
        {u"0417.497.107"_s, u"0417.497.107"_s, KitGlyph::cross, invalid}, // a typo: the check digits fail
        {u"0417/497,106"_s, u"0417497106"_s, KitGlyph::tick, QString()},  // "/" and "," cannot be typed
        {u"be 0417.497.106"_s, u"be 0417.497.106"_s, KitGlyph::tick, QString()},
        {u""_s, u""_s, KitGlyph::none, QString()},
        {u"0417.497.106"_s, u"0417.497.106"_s, KitGlyph::tick, QString()},
    };
    for (const Case& c : cases) {
        vat->selectAll();
        // Delete empties the field before the typing, which matters for the case with no text:
        // typing nothing over a selection would leave the number of the case before.
        QTest::keyClick(vat, Qt::Key_Delete);
        QTest::keyClicks(vat, c.typed);
        kvtest::drainEvents();
        EXPECT_EQ(vat->text(), c.shown) << c.typed.toStdString();
        EXPECT_EQ(box->trailing(), c.mark) << c.typed.toStdString();
        EXPECT_EQ(box->statusText(), c.status) << c.typed.toStdString();
        // The button is on for a number of the right form and off both for a wrong one and for an
        // empty field, so no request is spent on a number that cannot be valid.
        EXPECT_EQ(verify->isEnabled(), c.mark == KitGlyph::tick) << c.typed.toStdString();
    }
    EXPECT_EQ(sheet->values().text(u"vat_number"_s), u"0417.497.106"_s);

    // Leaving the field writes the number in its normal form, and the sheet keeps that.
    EXPECT_EQ(tab(), verify);
    EXPECT_EQ(vat->text(), u"BE0417497106"_s);
    EXPECT_EQ(sheet->values().text(u"vat_number"_s), u"BE0417497106"_s);
    EXPECT_TRUE(sheet->isDirty());

    // Checked with the register: the verdict and the registered name under the field.
    QTest::keyClick(verify, Qt::Key_Space);
    ASSERT_TRUE(kvtest::runUntil([&] { return box->statusText().startsWith(u"Numéro vérifié"_s); }));
    EXPECT_EQ(box->statusText(), u"Numéro vérifié : valide · Brasserie du Lion"_s);
    // One request for all the typing above: the form is judged on the sheet, and the service is
    // asked when the button is pressed. It gets the normal form and the country.
    const auto asked = service().requestsTo(path("/lookup/vat"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked.back().queryValue("vat"), "BE0417497106");
    EXPECT_EQ(asked.back().queryValue("country"), "BE");

    // One more character drops the verdict; Enter in the field checks again, here a well-formed
    // number the register does not know.
    vat->setFocus();
    vat->end(false);
    // Removing the last digit leaves BE041749710, which is too short. The verdict belonged to the
    // former number, so it has to give way to the message about the form.
    QTest::keyClick(vat, Qt::Key_Backspace);
    kvtest::drainEvents();
    EXPECT_EQ(box->statusText(), invalid);
    vat->selectAll();
    // The form is right, as 04032275 leaves 82 and 97 - 82 = 15, so there is a tick and no
    // message. The check then still says no, with the service's reason behind the verdict.
    QTest::keyClicks(vat, u"0403.227.515"_s);
    EXPECT_EQ(box->statusText(), QString());
    QTest::keyClick(vat, Qt::Key_Return);
    ASSERT_TRUE(kvtest::runUntil([&] { return box->statusText().startsWith(u"Numéro vérifié"_s); }));
    EXPECT_EQ(box->statusText(), u"Numéro vérifié : invalide · Unknown to VIES."_s);
    EXPECT_EQ(vat->text(), u"BE0403227515"_s) << "the check sends and shows the normal form";
    EXPECT_EQ(service().requestsTo(path("/lookup/vat")).back().queryValue("vat"), "BE0403227515");

    // The save sends the number as it stands, normalised: typed with dots, saved without.
    vat->selectAll();
    QTest::keyClicks(vat, u"0417.497.106"_s);
    // The click goes straight to the button and does not move the keyboard, so the field was not
    // left and still shows the dots. The save has to normalise the number itself.
    click(sheet, u"tpSave"_s);
    ASSERT_TRUE(gone());
    const auto sent = Json::parse(service().requestsTo(path("/third-parties")).back().body);
    EXPECT_EQ(sent.at("vat_number"), "BE0417497106");
    EXPECT_EQ(sent.at("name"), "Brasserie du Lion");
}

// A saved party has its check in the VIES block, so its number field has no button of its own. The
// country decides how bare digits are completed, and a refusal by the service must not undo that.
TEST_F(ThirdPartySheetTest, ASavedPartysVatNumberFollowsTheCountryAndShowsTheServicesRefusal)
{
    const std::int64_t id = books().firstCustomer;
    ThirdPartySheetView* sheet = open(party(id));
    ASSERT_NE(sheet->vatNumberField(), nullptr);
    // The VIES block beside it checks a saved party's number.
    EXPECT_EQ(sheet->vatNumberField()->findChild<QPushButton*>(), nullptr);
    EXPECT_NE(sheet->findChild<QWidget*>(u"tpViesBlock"_s), nullptr);

    // In France nine bare digits gain the country and its key when the keyboard leaves.
    Q_EMIT sheet->findChild<SelectField*>(u"tpCountry"_s)->changeRequested(QVariant(u"FR"_s));
    kvtest::drainEvents();
    QLineEdit* vat = sheet->field(u"vat_number"_s);
    vat->setFocus();
    vat->selectAll();
    // Nine digits are enough in France. The key in front of them is 12 plus three times their
    // remainder by 97, taken by 97 again: 542051180 leaves 48, 12 + 144 = 156, and 156 - 97 = 59,
    // which gives FR59542051180.
    QTest::keyClicks(vat, u"542 051 180"_s);
    EXPECT_EQ(sheet->vatNumberField()->findChild<LookupTextField*>()->trailing(), KitGlyph::tick);
    tab();
    EXPECT_EQ(vat->text(), u"FR59542051180"_s);
    EXPECT_EQ(sheet->values().text(u"vat_number"_s), u"FR59542051180"_s);

    // Refused: the message under the field, the number kept, the keyboard's order too.
    const std::string partyPath = path("/third-parties/" + std::to_string(id));
    // Armed after the sheet is open and used once, so the first save is refused and the second,
    // with nothing retyped, goes through.
    service().forceAnswer(
        partyPath,
        {.status = 422,
         .body = Json{{"message", "Données invalides."}, {"errors", {{"vat_number", {"Numéro déjà utilisé."}}}}}},
        1);
    click(sheet, u"tpSave"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return !sheet->fieldError(u"vat_number"_s).isEmpty(); }));
    kvtest::drainEvents();
    EXPECT_TRUE(texts(sheet->vatNumberField()).contains(u"Numéro déjà utilisé."_s));
    vat = sheet->field(u"vat_number"_s);
    EXPECT_EQ(vat->text(), u"FR59542051180"_s);
    // The status stands just before the number in the tab order. Starting from it shows that the
    // message under the number left the order as it was.
    sheet->findChild<SelectField*>(u"tpVatStatus"_s)->setFocus();
    EXPECT_EQ(tab(), vat);
    click(sheet, u"tpSave"_s);
    ASSERT_TRUE(gone());
    const auto sent = Json::parse(service().requestsTo(partyPath).back().body);
    EXPECT_EQ(sent.at("vat_number"), "FR59542051180");
    EXPECT_EQ(sent.at("country"), "FR");
}

// A new party can be filled from the register by its number. Since nothing is saved yet, the found
// company is laid over the form and becomes input like any other; the service creates the party at
// the save and not before.
TEST_F(ThirdPartySheetTest, ANewPartyIsFilledFromTheRegisterItsDetectionFinds)
{
    ThirdPartySheetView* sheet = open(std::nullopt, u"supplier"_s);
    ASSERT_NE(sheet->detectionField(), nullptr);
    auto* detect = sheet->detectionField()->findChild<QLineEdit*>();
    // The keyboard waits in the search of a new party (once the search knows the country).
    EXPECT_TRUE(kvtest::runUntil([&] { return QApplication::focusWidget() == detect; }));
    EXPECT_TRUE(detect->text().isEmpty());
    EXPECT_FALSE(sheet->findChild<QLabel*>(u"tpSheetUpdated"_s)->isVisible());
    // The search may still be reading what it needs for the country. Typing starts once no call is
    // under way.
    ASSERT_TRUE(kvtest::runUntil([&] { return api->httpClient()->inFlight() == 0; }));

    QTest::keyClicks(detect, u"0417.497.106"_s);
    QTest::keyClick(detect, Qt::Key_Return);
    ASSERT_TRUE(kvtest::runUntil([&] { return sheet->values().text(u"name"_s) == u"Brasserie du Lion"_s; }));
    // The number typed with dots is looked up in its normal form, and as a whole number it names
    // one company, so Enter fills the form without a choice from a list.
    EXPECT_EQ(service().requestsTo(path("/lookup/companies/BE0417497106")).size(), 1u);
    EXPECT_EQ(sheet->field(u"vat_number"_s)->text(), u"BE0417497106"_s);
    EXPECT_EQ(sheet->values().text(u"enterprise_number"_s), u"0417.497.106"_s);
    EXPECT_EQ(sheet->values().text(u"city"_s), u"Bruxelles"_s);
    EXPECT_EQ(sheet->values().text(u"address"_s), u"Rue Neuve"_s);
    EXPECT_TRUE(sheet->isDirty());
    EXPECT_EQ(sheet->vatNumberField()->findChild<LookupTextField*>()->trailing(), KitGlyph::tick);

    // Another country: the detection starts afresh for it.
    const QPointer<QWidget> before(sheet->detectionField());
    Q_EMIT sheet->findChild<SelectField*>(u"tpCountry"_s)->changeRequested(QVariant(u"FR"_s));
    kvtest::drainEvents();
    EXPECT_TRUE(before.isNull() || !before->isVisible());
    ASSERT_NE(sheet->detectionField(), nullptr);
    EXPECT_NE(sheet->detectionField(), before.data());
    EXPECT_TRUE(sheet->detectionField()->findChild<QLineEdit*>()->text().isEmpty());

    click(sheet, u"tpSave"_s);
    ASSERT_TRUE(gone());
    // Neither the look-up nor the change of country created anything. The number keeps its Belgian
    // prefix, because the change of country replaced the search and not what the search had filled
    // in.
    EXPECT_EQ(writesTo(path("/third-parties"), "POST"), 1u);
    const auto sent = Json::parse(service().requestsTo(path("/third-parties")).back().body);
    EXPECT_EQ(sent.at("name"), "Brasserie du Lion");
    EXPECT_EQ(sent.at("vat_number"), "BE0417497106");
}

// For a saved party the found sheet is applied on the service and the form is filled from the
// answer. So it asks before replacing input, and closing afterwards hands the changed party back
// without a save.
TEST_F(ThirdPartySheetTest, ASavedPartysDetectionStartsFromItsNumberAndAppliesOnTheService)
{
    const std::int64_t id = books().firstCustomer;
    const ThirdParty record = party(id);
    ThirdPartySheetView* sheet = open(record);
    ASSERT_NE(sheet->detectionField(), nullptr);
    auto* detect = sheet->detectionField()->findChild<QLineEdit*>();
    // The search starts with the VAT number, or the enterprise number when there is none, or empty
    // when there is neither. The keyboard is not put in it, unlike for a new party.
    EXPECT_EQ(detect->text(), record.vatNumber.value_or(record.enterpriseNumber.value_or(QString())).trimmed());
    EXPECT_NE(QApplication::focusWidget(), detect);
    ASSERT_TRUE(kvtest::runUntil([&] { return api->httpClient()->inFlight() == 0; }));

    // Over unsaved input the register's sheet asks first; declined, nothing is sent.
    type(sheet, u"contact_name"_s, u"Mme Dubois"_s);
    detect->setFocus();
    detect->selectAll();
    QTest::keyClicks(detect, u"BE0417497106"_s);
    QTest::keyClick(detect, Qt::Key_Return);
    AlertDialog* ask = top<AlertDialog>();
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->objectName(), u"tpOverwriteQuestion"_s);
    click(ask, u"tpOverwriteCancel"_s);
    kvtest::drainEvents();
    const std::string apply = path("/third-parties/" + std::to_string(id) + "/apply-sheet");
    EXPECT_EQ(writesTo(apply, "POST"), 0u);
    EXPECT_EQ(sheet->field(u"contact_name"_s)->text(), u"Mme Dubois"_s);

    // Accepted: applied on the service, the form filled again from its answer, with its date.
    QTest::keyClick(detect, Qt::Key_Return);
    click(top<AlertDialog>(), u"tpOverwriteYes"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return writesTo(apply, "POST") == 1u && !sheet->isDirty(); }));
    // The identifier is the enterprise number as the register writes it, with its dots, and not
    // the text typed into the search.
    EXPECT_EQ(Json::parse(service().requestsTo(apply).back().body).at("identifier"), "0417.497.106");
    auto* updated = sheet->findChild<QLabel*>(u"tpSheetUpdated"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return updated->isVisible(); }));
    EXPECT_TRUE(updated->text().startsWith(u"Dernière mise à jour le "_s)) << updated->text().toStdString();
    sheet->findChild<QPushButton*>(u"tpCancel"_s)->click();
    ASSERT_TRUE(gone());
    ASSERT_TRUE(result.has_value()) << "the party the service changed comes back";
}

// A theme chosen while the sheet is open leaves no colour of the former theme on its form, its
// tabs (the ledger with a ticked line, the totals, the activity checks, the register's sheet) or
// the Peppol participant over it.
TEST_F(ThirdPartySheetTest, AThemeChosenWhileOpenLeavesNoColourOfTheFormerTheme)
{
    const std::int64_t id = books().firstCustomer;
    // The three answers are armed before the sheet is opened, so each part has something coloured
    // to show: lettered and open lines, a status badge and a registered participant. An empty tab
    // would pass without being tested.
    service().forceAnswer(
        path("/third-parties/" + std::to_string(id) + "/entries"),
        {.status = 200, .body = entriesAnswer({{1, 120.5, "A"}, {2, -120.5, "A"}, {3, 45.2, nullptr}})}, 1);
    service().forceAnswer(path("/third-parties/" + std::to_string(id) + "/activity-history"),
                          {.status = 200,
                           .body = Json{{"data", Json::array({Json{{"checked_at", "2025-03-04T23:30:00Z"},
                                                                   {"source", "manual"},
                                                                   {"status", "unknown"},
                                                                   {"changed", true},
                                                                   {"vat_valid", true}}})},
                                        {"documents_after_cessation", 0}}},
                          1);
    service().forceAnswer(path("/third-parties/" + std::to_string(id) + "/peppol"),
                          {.status = 200, .body = peppolAnswer(true, false, "0208:0417497106")}, 1);
    ThirdPartySheetView* sheet = open(party(id));
    ASSERT_NE(sheet, nullptr);
    // Each tab is visited and its data waited for while the first theme is on, so that its
    // controls exist with the old colours when the theme changes. The form is in front again
    // before the dialog is opened over it.
    sheet->selectTab(1);
    ASSERT_TRUE(kvtest::runUntil([&] {
        auto* tab = sheet->findChild<ThirdPartyEntriesTab*>();
        return tab && tab->answer().has_value();
    }));
    sheet->findChild<ThirdPartyEntriesTab*>()->toggleTick(3);
    sheet->selectTab(2);
    ASSERT_TRUE(kvtest::runUntil([&] {
        auto* tab = sheet->findChild<ThirdPartyTotalsTab*>();
        return tab && !tab->panel(0)->isLoading();
    }));
    sheet->selectTab(3);
    ASSERT_TRUE(kvtest::runUntil([&] {
        auto* tab = sheet->findChild<ThirdPartyActivityTab*>();
        return tab && tab->history().has_value();
    }));
    sheet->selectTab(4);
    sheet->selectTab(0);
    click(sheet, u"tpPeppolDetails"_s);
    auto* dialog = top<PeppolParticipantDialog>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(kvtest::runUntil([&] { return dialog->result().has_value() && !dialog->isBusy(); }));
    kvtest::drainEvents();

    // Taken before the change: afterwards Palette::current() gives the new theme, and there would
    // be nothing to compare the widgets with.
    const Palette former = Palette::current();
    useTheme(u"encre"_s);
    kvtest::drainEvents();
    // An empty list means that no colour of the old palette was found on the sheet. The dialog is
    // searched separately, as it stands on a route of its own and not inside the sheet.
    EXPECT_EQ(kvtest::keptColours(sheet, former), QStringList());
    EXPECT_EQ(kvtest::keptColours(dialog, former), QStringList());
    // Made again, the activity's tab still shows the check it read.
    EXPECT_EQ(sheet->findChild<ThirdPartyActivityTab*>()->findChildren<QWidget*>(u"tpActivityRow"_s).size(), 1);
    if (const QString dir = shotDir(); !dir.isEmpty()) {
        QDir().mkpath(dir);
        kvtest::savePicture(window->grab(), dir + u"/third-party-peppol-papier-then-encre.png"_s);
    }
    const QPointer<PeppolParticipantDialog> shown(dialog);
    click(dialog, u"peppolParticipantClose"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return !shown; }));
    useTheme(u"papier"_s);
}

// Draws the sheet's states in both themes for a person to look at, and is skipped unless a folder
// is given. The data is forced where it would otherwise vary, and the answers are armed again in
// each round because each serves one request.
TEST_F(ThirdPartySheetTest, Pictures)
{
    const QString dir = shotDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    QDir().mkpath(dir);
    const std::int64_t id = books().firstCustomer;
    const std::string entries = path("/third-parties/" + std::to_string(id) + "/entries");
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        ThirdPartySheetView* sheet = open(party(id));
        ASSERT_NE(sheet, nullptr);
        kvtest::drainEvents();
        kvtest::savePicture(window->grab(), dir + u"/third-party-form-"_s + theme + u".png"_s);
        showInForm(sheet, sheet->vatNumberField());
        kvtest::savePicture(window->grab(), dir + u"/third-party-form-vat-"_s + theme + u".png"_s);
        const std::string peppol = path("/third-parties/" + std::to_string(id) + "/peppol");
        Json found = peppolAnswer(true, false, "0208:0417497106");
        // A fixed time and source replace the nulls the helper gives a fresh answer, so the
        // dialog's footer has something to show and is the same in each run.
        found["checked_at"] = "2025-03-03T08:15:12Z";
        found["source"] = "sml+smp";
        service().forceAnswer(peppol, {.status = 200, .body = found}, 1);
        click(sheet, u"tpPeppolDetails"_s);
        auto* dialog = top<PeppolParticipantDialog>();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(kvtest::runUntil([&] { return dialog->result().has_value() && !dialog->isBusy(); }));
        kvtest::drainEvents();
        kvtest::savePicture(window->grab(), dir + u"/third-party-peppol-"_s + theme + u".png"_s);
        const QPointer<PeppolParticipantDialog> shown(dialog);
        click(dialog, u"peppolParticipantClose"_s);
        ASSERT_TRUE(kvtest::runUntil([&] { return !shown; }));
        kvtest::drainEvents();
        kvtest::savePicture(window->grab(), dir + u"/third-party-form-peppol-"_s + theme + u".png"_s);
        showInForm(sheet, sheet->findChild<AccountPicker*>(u"tpDefaultAccount"_s));
        kvtest::savePicture(window->grab(), dir + u"/third-party-form-accounting-"_s + theme + u".png"_s);
        // Armed before the entries tab is chosen, so that its reading of the lines meets this
        // answer. The mix of lettered and open lines, with one that stays ticked, shows the states
        // of a row in one picture.
        service().forceAnswer(
            entries,
            {.status = 200,
             .body = entriesAnswer({{1, 120.5, "A"}, {2, -120.5, "A"}, {3, 45.2, nullptr}, {4, -12.1, "L1"}})},
            1);
        sheet->selectTab(1);
        ASSERT_TRUE(kvtest::runUntil([&] {
            auto* tab = sheet->findChild<ThirdPartyEntriesTab*>();
            return tab && tab->answer().has_value();
        }));
        sheet->findChild<ThirdPartyEntriesTab*>()->toggleTick(3);
        kvtest::drainEvents();
        kvtest::savePicture(window->grab(), dir + u"/third-party-lettering-"_s + theme + u".png"_s);
        sheet->selectTab(2);
        ASSERT_TRUE(kvtest::runUntil([&] {
            auto* tab = sheet->findChild<ThirdPartyTotalsTab*>();
            return tab && !tab->panel(0)->isLoading();
        }));
        kvtest::drainEvents();
        kvtest::savePicture(window->grab(), dir + u"/third-party-totals-"_s + theme + u".png"_s);
        service().forceAnswer(path("/third-parties/" + std::to_string(id) + "/activity-history"),
                              {.status = 200,
                               .body = Json{{"data", Json::array({Json{{"checked_at", "2025-03-04T23:30:00Z"},
                                                                       {"source", "manual"},
                                                                       {"status", "active"},
                                                                       {"previous_status", "unknown"},
                                                                       {"changed", true},
                                                                       {"vat_valid", true},
                                                                       {"vat_name", "ATELIER MOSAN SRL"},
                                                                       {"registry_label", "Situation normale"},
                                                                       {"registry_code", "000"}},
                                                                  Json{{"checked_at", "2025-02-01T02:00:00Z"},
                                                                       {"source", "auto"},
                                                                       {"status", "unknown"},
                                                                       {"changed", false},
                                                                       {"error", "Registre injoignable"}}})},
                                            {"documents_after_cessation", 0}}},
                              1);
        sheet->selectTab(3);
        ASSERT_TRUE(kvtest::runUntil([&] {
            auto* tab = sheet->findChild<ThirdPartyActivityTab*>();
            return tab && tab->history().has_value();
        }));
        kvtest::drainEvents();
        kvtest::savePicture(window->grab(), dir + u"/third-party-activity-"_s + theme + u".png"_s);
        sheet->selectTab(0);
        // Ticking a line is not input of the form, so the sheet closes here without a question.
        sheet->findChild<QPushButton*>(u"tpCancel"_s)->click();
        ASSERT_TRUE(gone());

        // A new party: the register detection on top, a number checked, one of a wrong shape.
        sheet = open(std::nullopt);
        type(sheet, u"name"_s, u"Brasserie du Lion"_s);
        QLineEdit* vat = sheet->field(u"vat_number"_s);
        vat->setFocus();
        QTest::keyClicks(vat, u"0417.497.106"_s);
        // Enter in the field checks the number. The picture waits for the verdict, so that the
        // registered name is on it; the text typed afterwards replaces it with the message about
        // the form.
        QTest::keyClick(vat, Qt::Key_Return);
        auto* box = sheet->vatNumberField()->findChild<LookupTextField*>();
        ASSERT_TRUE(kvtest::runUntil([&] { return box->statusText().startsWith(u"Numéro vérifié"_s); }));
        showInForm(sheet, sheet->vatNumberField());
        kvtest::savePicture(window->grab(), dir + u"/third-party-new-"_s + theme + u".png"_s);
        vat->selectAll();
        QTest::keyClicks(vat, u"0417.497.107"_s);
        kvtest::drainEvents();
        kvtest::savePicture(window->grab(), dir + u"/third-party-new-invalid-"_s + theme + u".png"_s);
        sheet->findChild<QPushButton*>(u"tpCancel"_s)->click();
        // The name and the number were typed but not saved, so this sheet asks, unlike the one
        // before. Its input is thrown away, which leaves the dock empty for the next theme.
        click(question(), u"dock-question-discard"_s);
        ASSERT_TRUE(gone());
    }
}

} // namespace
