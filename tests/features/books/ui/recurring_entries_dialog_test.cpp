// The recurring entries dialog and the template editor against the in-process test service,
// with the service's "today" and the dialog's clock fixed on 15 May 2025: what is due, a
// generation of all templates that catches up eight entries, the marks of overlapping
// generations, switching, deleting with its undo, the Close and dismiss results, the editor's
// body and refusals, its account field, and, with KV_SHOT_DIR set, pictures in light and dark.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <httplib.h>

#include "features/books/ui/recurring_entries_dialog.h"
#include "features/books/ui/recurring_template_editor.h"
#include "kit/controls/kv_switch.h"
#include "kit/controls/message_bar.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/fields/account_picker.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/endpoints/bookkeeping.h"
#include "services/endpoints/dossier_records.h"
#include "support/keyboard_place.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/restyle_count.h"
#include "support/run_task.h"
#include "support/screen_theme.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "util/async.h"
#include "util/preferences.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

const QDateTime kRecNow(QDate(2025, 5, 15), QTime(10, 0));

class RecurringDialogTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        AppLocale::instance().code.set(u"fr"_s);
        useTheme(u"papier"_s);
        setToday("2025-05-15");
        api =
            std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity, adminToken());
        nav = kvtest::showNavigatorWindow(window, QSize(1400, 900));
        company.publicToken = token();
        company.journals = *kvtest::run(api->bookkeeping().journals(DossierToken{token()})).value;
        accounts = *kvtest::run(api->bookkeeping().accounts(DossierToken{token()})).value;
    }
    void TearDown() override
    {
        setToday(nullptr);
        window.reset();
        kvtest::drainEvents();
    }
    void setToday(const kv::Json& day)
    {
        const QUrl url(baseUrl());
        httplib::Client client(url.host().toStdString(), url.port());
        const auto answer =
            client.Post("/__control/recurring-today", kv::Json{{"today", day}}.dump(), "application/json");
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->status, 200);
    }
    QString token() const { return QString::fromStdString(seed().dossiers.at(0).publicToken); }
    std::string path(const std::string& tail) const { return "/v1/companies/" + token().toStdString() + tail; }
    std::int64_t journalOfType(const QString& type) const
    {
        for (const Journal& j : company.journals)
            if (j.type == type)
                return j.id;
        return 0;
    }
    const Account& accountStarting(const QString& prefix) const
    {
        for (const Account& a : accounts)
            if (a.number.startsWith(prefix))
                return a;
        return accounts.front();
    }
    std::int64_t addTemplate(const std::string& label, const std::string& next, bool active = true)
    {
        const std::string amount = "850.00";
        kv::Json body{
            {"journal_id", journalOfType(u"miscellaneous"_s)},
            {"label", label},
            {"reference", "LOY"},
            {"third_party_id", nullptr},
            {"frequency", "monthly"},
            {"next_date", next},
            {"end_date", nullptr},
            {"is_active", active},
            {"lines",
             kv::Json::array(
                 {kv::Json{{"account_id", accountStarting(u"61"_s).id}, {"debit", amount}, {"credit", "0.00"}},
                  kv::Json{{"account_id", accountStarting(u"55"_s).id}, {"debit", "0.00"}, {"credit", amount}}})}};
        return kvtest::run(api->dossierRecords().createRecurringEntry(DossierToken{token()}, body)).value->id;
    }
    // Opens the dialog and waits for its list.
    void open()
    {
        result.reset();
        // The dialog closed before goes with its deferred delete.
        ASSERT_TRUE(kvtest::runUntil([&] { return window->findChild<RecurringEntriesPanel*>() == nullptr; }));
        launch(
            [this]() -> QCoro::Task<void> {
                const bool generated =
                    co_await showRecurringEntriesDialog(nav, *api, company, nullptr, [] { return kRecNow; });
                result = generated;
            },
            u"recurring dialog"_s);
        ASSERT_TRUE(kvtest::runUntil([&] { return (panel = window->findChild<RecurringEntriesPanel*>()) != nullptr; }));
        nav->finishAnimations();
        waitLoaded();
    }
    void waitLoaded()
    {
        ASSERT_TRUE(kvtest::runUntil([&] { return !panel->loading(); }));
        kvtest::drainEvents();
    }
    QWidget* rowOf(std::int64_t id)
    {
        for (QWidget* row : panel->findChildren<QWidget*>(u"recurringRow"_s))
            if (row->property("templateId").toLongLong() == id && row->isVisibleTo(panel))
                return row;
        return nullptr;
    }
    template <typename T>
    T* inRow(std::int64_t id, const QString& name)
    {
        QWidget* row = rowOf(id);
        return row ? row->findChild<T*>(name) : nullptr;
    }
    QString snackText() const
    {
        MessageBar* bar = MessageBar::current(window.get());
        return bar ? bar->text() : QString();
    }
    bool listed(std::int64_t id) const
    {
        if (!panel->templates())
            return false;
        for (const RecurringEntry& e : *panel->templates())
            if (e.id == id)
                return true;
        return false;
    }
    kv::Json lastBody(const std::string& method, const std::string& tail)
    {
        const auto sent = service().requestsTo(path(tail));
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
            if (it->method == method)
                return kv::Json::parse(it->body.empty() ? "null" : it->body);
        return nullptr;
    }
    std::size_t countOf(const std::string& method, const std::string& tail)
    {
        std::size_t n = 0;
        for (const auto& r : service().requestsTo(path(tail)))
            n += r.method == method ? 1 : 0;
        return n;
    }
    RecurringTemplateEditor* openEditor()
    {
        panel->newButton()->click();
        RecurringTemplateEditor* editor = nullptr;
        EXPECT_TRUE(kvtest::runUntil([&] {
            editor = window->findChild<RecurringTemplateEditor*>();
            return editor && editor->loaded();
        }));
        nav->finishAnimations();
        kvtest::drainEvents();
        return editor;
    }
    QWidget* editorLine(RecurringTemplateEditor* editor, int index)
    {
        for (QWidget* line : editor->findChildren<QWidget*>(u"recurringEditorLine"_s))
            if (line->property("lineIndex").toInt() == index && line->isVisibleTo(editor))
                return line;
        return nullptr;
    }
    void fillLine(RecurringTemplateEditor* editor, int index, std::optional<QString> accountPrefix,
                  const QString& debit, const QString& credit)
    {
        QWidget* line = editorLine(editor, index);
        ASSERT_NE(line, nullptr);
        if (accountPrefix) {
            auto* picker = line->findChild<AccountPicker*>(u"recurringEditorAccount"_s);
            picker->field()->setFocus();
            QTest::keyClicks(picker->field(), *accountPrefix);
            ASSERT_TRUE(kvtest::runUntil([&] { return picker->isOpen() && !picker->panel()->options().empty(); }));
            picker->choose(0);
        }
        line->findChild<QLineEdit*>(u"recurringEditorDebit"_s)->setText(debit);
        line->findChild<QLineEdit*>(u"recurringEditorCredit"_s)->setText(credit);
        kvtest::drainEvents();
    }
    QString badge(RecurringTemplateEditor* editor)
    {
        return editor->findChild<QLabel*>(u"recurringEditorBadge"_s)->text();
    }
    QString editorError(RecurringTemplateEditor* editor)
    {
        auto* label = editor->findChild<QLabel*>(u"recurringEditorError"_s);
        return label->isVisibleTo(editor) ? label->text() : QString();
    }

    kvtest::MemorySecretStore store;
    Preferences prefs;
    DeviceIdentity identity{store, prefs};
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<QWidget> window;
    Navigator* nav = nullptr;
    Company company;
    std::vector<Account> accounts;
    RecurringEntriesPanel* panel = nullptr;
    std::optional<bool> result;
};

TEST_F(RecurringDialogTest, DueTodayNotTomorrowInactiveDimmed)
{
    const auto today = addTemplate("Loyer mai", "2025-05-15");
    const auto tomorrow = addTemplate("Leasing", "2025-05-16");
    const auto asleep = addTemplate("Ancien loyer", "2025-01-01", false);
    open();
    struct Case {
        std::int64_t id;
        bool due;
        bool dimmed;
    };
    for (const Case& c : {Case{today, true, false}, Case{tomorrow, false, false}, Case{asleep, false, true}}) {
        SCOPED_TRACE(c.id);
        auto* date = inRow<QLabel>(c.id, u"recurringNextDate"_s);
        ASSERT_NE(date, nullptr);
        EXPECT_EQ(date->property("due").toBool(), c.due);
        // Amber must survive the application's sheet, which colours every label.
        EXPECT_EQ(date->styleSheet().contains(u"#ffb45309"_s), c.due) << date->styleSheet().toStdString();
        EXPECT_EQ(date->font().bold(), c.due);
        auto* header = inRow<QWidget>(c.id, u"recurringHeader"_s);
        auto* dim = qobject_cast<QGraphicsOpacityEffect*>(header->graphicsEffect());
        EXPECT_EQ(dim != nullptr, c.dimmed);
        // The generate button of an inactive template is disabled; its switch still answers.
        EXPECT_EQ(inRow<QToolButton>(c.id, u"recurringGenerate"_s)->isEnabled(), !c.dimmed);
        EXPECT_TRUE(inRow<KvSwitch>(c.id, u"recurringSwitch"_s)->isInteractive());
    }
    EXPECT_EQ(inRow<QLabel>(today, u"recurringNextDate"_s)->text(), u"15/05/2025"_s);
    EXPECT_EQ(inRow<QLabel>(today, u"recurringTotal"_s)->text(), u"850,00"_s);
}

// Eight months behind: eight entries, the message names the first five; Close then returns true,
// while a dismissal after a generation returns nothing the register would reload on.
TEST_F(RecurringDialogTest, GenerateAllCatchesUpAndCloseReportsIt)
{
    addTemplate("Loyer entrepôt", "2024-10-15");
    open();
    panel->generateAllButton()->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return snackText().startsWith(u"8 "_s); }));
    EXPECT_EQ(snackText(), u"8 écritures générées : OD 000100, OD 000101, OD 000102, OD 000103, OD 000104"_s);
    EXPECT_TRUE(panel->state().generated());
    waitLoaded();
    window->findChild<QPushButton*>(u"recurringClose"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);

    // Nothing due any more: the same button says so on green and Close gives false.
    open();
    panel->generateAllButton()->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return snackText() == u"Aucune écriture échue à générer."_s; }));
    EXPECT_EQ(MessageBar::current(window.get())->colour(), QColor(0x15, 0x80, 0x3D));
    waitLoaded();
    window->findChild<QPushButton*>(u"recurringClose"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);

    // A generation that created entries, then Escape: no reload for the register.
    open();
    launch(panel->generate(901), u"generate one"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return panel->state().generated() && !panel->loading(); }));
    QTest::keyClick(panel, Qt::Key_Escape);
    ASSERT_TRUE(kvtest::runUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
}

// Generating one template while all are being generated leaves "Générer les échues" disabled
// until its own generation ends: no second generation of all can start during the first.
TEST_F(RecurringDialogTest, NoSecondGenerateAllDuringOne)
{
    open();
    service().addDelay(path("/recurring-entries/generate"), std::chrono::minutes(5), 1);
    panel->generateAllButton()->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return countOf("POST", "/recurring-entries/generate") == 1; }));
    EXPECT_FALSE(panel->generateAllButton()->isEnabled());

    inRow<QToolButton>(901, u"recurringGenerate"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return snackText().startsWith(u"1 "_s); }));
    waitLoaded();
    EXPECT_TRUE(panel->state().generatingAll());
    EXPECT_FALSE(panel->generateAllButton()->isEnabled());
    panel->generateAllButton()->click();
    launch(panel->generate(std::nullopt), u"second generate all"_s);
    kvtest::drainEvents();
    EXPECT_EQ(countOf("POST", "/recurring-entries/generate"), 1u);

    service().releaseDelays();
    ASSERT_TRUE(kvtest::runUntil([&] { return !panel->state().generatingAll(); }));
    EXPECT_TRUE(panel->generateAllButton()->isEnabled());
}

// "Generate the entries due", pressed from the keyboard, is off while the generation runs: the
// keyboard is back on it once the entries are made, rather than on the panel's next control.
TEST_F(RecurringDialogTest, GeneratingAllKeepsTheKeyboardOnItsButton)
{
    open();
    QWidget* button = panel->generateAllButton();
    ASSERT_NE(button, nullptr);
    MessageBar::hideCurrent(window.get());
    ASSERT_TRUE(kvtest::pressFromKeyboard(button));
    // The generation tells what it made, and the list is read again.
    ASSERT_TRUE(kvtest::runUntil(
        [&] { return !snackText().isEmpty() && !panel->state().generatingAll() && !panel->loading(); }));
    waitLoaded();
    EXPECT_EQ(QApplication::focusWidget(), button) << "the keyboard went to " << kvtest::keyboardPlace();
}

// A row's generation and deletion, pressed from the keyboard and refused by the service, are off
// while their answer comes (the generation hidden under the row's spinner): the keyboard is back
// on the button pressed once the row answers, rather than on the next row's controls.
TEST_F(RecurringDialogTest, ARowsRefusedWorkGivesTheKeyboardBackToItsButton)
{
    open();
    struct Case {
        const char* what;
        std::int64_t id;
        QString control;
        std::string refused;
        bool confirmed; // asked first
    };
    const Case cases[] = {
        {"generate one", 901, u"recurringGenerate"_s, "/recurring-entries/901/generate", false},
        {"delete", 902, u"recurringDelete"_s, "/recurring-entries/902", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MessageBar::hideCurrent(window.get());
        service().forceStatus(path(c.refused), 409, 1);
        QWidget* button = inRow<QToolButton>(c.id, c.control);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(kvtest::pressFromKeyboard(button));
        if (c.confirmed) {
            AlertDialog* confirm = nullptr;
            ASSERT_TRUE(kvtest::runUntil([&] {
                return (confirm = kvtest::topmostOf<AlertDialog>(window.get(), nav))
                       && confirm->objectName() == u"recurringDeleteConfirm"_s;
            }));
            confirm->findChild<QPushButton*>(u"confirm"_s)->click();
        }
        ASSERT_TRUE(kvtest::runUntil(
            [&] { return !snackText().isEmpty() && !panel->state().workingId() && button->isEnabled(); }));
        kvtest::drainEvents();
        EXPECT_TRUE(listed(c.id));
        EXPECT_EQ(QApplication::focusWidget(), button) << "the keyboard went to " << kvtest::keyboardPlace();
    }
}

// The editor's Create, pressed from the keyboard, is off while the save goes: refused, the
// keyboard is back on it, rather than on the editor's next control.
TEST_F(RecurringDialogTest, ARefusedCreateGivesTheKeyboardBackToItsButton)
{
    open();
    RecurringTemplateEditor* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor->findChild<QLineEdit*>(u"recurringEditorLabel"_s), u"Loyer bureau Namur"_s);
    fillLine(editor, 0, u"61"_s, u"100"_s, {});
    fillLine(editor, 1, u"55"_s, {}, u"100"_s);
    QWidget* create = editor->createButton();
    ASSERT_TRUE(create->isEnabled());
    service().forceStatus(path("/recurring-entries"), 409, 1);
    ASSERT_TRUE(kvtest::pressFromKeyboard(create));
    ASSERT_TRUE(kvtest::runUntil([&] { return !editorError(editor).isEmpty() && create->isEnabled(); }));
    kvtest::drainEvents();
    EXPECT_EQ(QApplication::focusWidget(), create) << "the keyboard went to " << kvtest::keyboardPlace();
}

TEST_F(RecurringDialogTest, ToggleDeleteAndUndo)
{
    open();
    // While the switch's request runs, the row's controls are inert and show the spinner.
    service().addDelay(path("/recurring-entries/901"), std::chrono::minutes(5), 1);
    inRow<KvSwitch>(901, u"recurringSwitch"_s)->toggle();
    ASSERT_TRUE(kvtest::runUntil([&] { return countOf("PATCH", "/recurring-entries/901") == 1; }));
    EXPECT_FALSE(inRow<KvSwitch>(901, u"recurringSwitch"_s)->isInteractive());
    EXPECT_FALSE(inRow<QToolButton>(901, u"recurringDelete"_s)->isEnabled());
    EXPECT_TRUE(inRow<QToolButton>(902, u"recurringDelete"_s)->isEnabled());
    service().releaseDelays();
    ASSERT_TRUE(kvtest::runUntil([&] { return !panel->state().workingId() && !panel->loading(); }));
    EXPECT_EQ(lastBody("PATCH", "/recurring-entries/901"), (kv::Json{{"is_active", false}}));
    ASSERT_NE(rowOf(901), nullptr);
    EXPECT_FALSE(inRow<KvSwitch>(901, u"recurringSwitch"_s)->value());

    // Delete: cancelled first, then confirmed; the trash bar's undo brings it back.
    inRow<QToolButton>(902, u"recurringDelete"_s)->click();
    AlertDialog* confirm = nullptr;
    ASSERT_TRUE(kvtest::runUntil([&] {
        return (confirm = kvtest::topmostOf<AlertDialog>(window.get(), nav))
               && confirm->objectName() == u"recurringDeleteConfirm"_s;
    }));
    confirm->findChild<QPushButton*>(u"cancel"_s)->click();
    kvtest::drainEvents();
    EXPECT_EQ(countOf("DELETE", "/recurring-entries/902"), 0u);

    inRow<QToolButton>(902, u"recurringDelete"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] {
        return (confirm = kvtest::topmostOf<AlertDialog>(window.get(), nav))
               && confirm->objectName() == u"recurringDeleteConfirm"_s;
    }));
    confirm->findChild<QPushButton*>(u"confirm"_s)->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return !panel->loading() && panel->templates() && !listed(902); }));
    MessageBar* bar = MessageBar::current(window.get());
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->actionButton(), nullptr);
    bar->actionButton()->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return !panel->loading() && listed(902); }));
    EXPECT_EQ(countOf("POST", "/trash/recurring_entries/902/restore"), 1u);
}

// Unfolding a template, folding it and switching it off make again the one row whose look
// changed, even across the reload the switch asks for: the other rows stay the same widgets and
// take the style sheet no second time, the list keeps its scroll place and the keyboard stays
// where the user put it (the whole list was once made apart and laid in again at every change).
TEST_F(RecurringDialogTest, AChangeToOneRowLeavesTheOtherRowsAsTheyWere)
{
    std::vector<std::int64_t> added;
    for (int i = 1; i <= 12; ++i)
        added.push_back(addTemplate("Loyer " + std::to_string(i), "2025-06-01"));
    open();
    const std::int64_t changed = added.at(8);
    const std::int64_t neighbour = added.at(9);
    auto* scroll = panel->findChild<QScrollArea*>(u"recurringList"_s);
    ASSERT_NE(scroll, nullptr);
    QScrollBar* bar = scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the list should scroll";
    bar->setValue(bar->maximum() / 2);
    const int place = bar->value();
    const auto switchOf = [&] { return inRow<KvSwitch>(changed, u"recurringSwitch"_s); };
    const auto clickHeader = [&] {
        auto* header = inRow<QWidget>(changed, u"recurringHeader"_s);
        QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(4, header->height() / 2));
    };
    struct Case {
        const char* name;
        std::function<void()> act;
        // Where the keyboard should be once the change is shown: a click on a row's header gives
        // it to the list, Space on a switch keeps it there.
        std::function<QWidget*()> keyboard;
    };
    const std::vector<Case> cases{
        {"a template unfolded", clickHeader, [&]() -> QWidget* { return scroll; }},
        {"the template folded again", clickHeader, [&]() -> QWidget* { return scroll; }},
        {"the template switched off", [&] { QTest::keyClick(switchOf(), Qt::Key_Space); },
         [&]() -> QWidget* { return switchOf(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        switchOf()->setFocus();
        ASSERT_TRUE(kvtest::runUntil([&] { return switchOf()->hasFocus(); }));
        QPointer<QWidget> other = rowOf(neighbour);
        kvtest::RestyleCount styled(other);
        c.act();
        ASSERT_TRUE(kvtest::runUntil([&] { return !panel->state().workingId() && !panel->loading(); }));
        kvtest::drainEvents();
        EXPECT_TRUE(other) << "an unchanged row was made again";
        EXPECT_EQ(other.data(), rowOf(neighbour));
        EXPECT_EQ(styled.count(), 0) << "an unchanged row took the style sheet again";
        EXPECT_EQ(bar->value(), place) << "the list lost its scroll place";
        QWidget* keyboard = c.keyboard();
        ASSERT_NE(keyboard, nullptr);
        const QWidget* focused = QApplication::focusWidget();
        EXPECT_TRUE(keyboard->hasFocus())
            << "the keyboard went to " << (focused ? focused->objectName().toStdString() : "nothing");
    }
    EXPECT_FALSE(switchOf()->value());
    EXPECT_FALSE(panel->state().expandedId().has_value());
}

TEST_F(RecurringDialogTest, EditorRefusesThenCreates)
{
    open();
    RecurringTemplateEditor* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->createButton()->isEnabled());
    EXPECT_EQ(badge(editor), u"Écart : 0,00"_s);
    EXPECT_FALSE(editorLine(editor, 0)->findChild<QToolButton*>(u"recurringEditorRemoveLine"_s)->isEnabled());

    QTest::keyClicks(editor->findChild<QLineEdit*>(u"recurringEditorLabel"_s), u"Loyer bureau Namur"_s);
    fillLine(editor, 0, u"61"_s, u"100,004"_s, {});
    fillLine(editor, 1, u"55"_s, {}, u"60"_s);
    editor->findChild<QPushButton*>(u"recurringEditorAddLine"_s)->click();
    kvtest::drainEvents();
    // An amount without an account balances the badge but would not be sent.
    fillLine(editor, 2, std::nullopt, {}, u"40"_s);
    EXPECT_EQ(badge(editor), u"Écriture équilibrée"_s);
    ASSERT_TRUE(editor->createButton()->isEnabled());
    editor->createButton()->click();
    kvtest::drainEvents();
    EXPECT_FALSE(editorError(editor).isEmpty());
    EXPECT_EQ(countOf("POST", "/recurring-entries"), 0u);

    // An unreadable amount on a line with an account shows in error and stops the save.
    fillLine(editor, 2, u"55"_s, {}, u"1.234,50"_s);
    auto* bad = editorLine(editor, 2)->findChild<QLineEdit*>(u"recurringEditorCredit"_s);
    EXPECT_TRUE(bad->property("amountError").toBool());
    fillLine(editor, 2, std::nullopt, {}, u"40"_s);
    EXPECT_FALSE(bad->property("amountError").toBool());

    // A typed text never picked: leaving the field shows the chosen account again.
    auto* picker = editorLine(editor, 2)->findChild<AccountPicker*>(u"recurringEditorAccount"_s);
    const QString chosen = picker->field()->text();
    ASSERT_FALSE(chosen.isEmpty());
    picker->field()->setFocus();
    picker->field()->setText(u"7000"_s);
    editor->findChild<QLineEdit*>(u"recurringEditorLabel"_s)->setFocus();
    kvtest::drainEvents();
    EXPECT_EQ(picker->field()->text(), chosen);

    editor->createButton()->click();
    ASSERT_TRUE(kvtest::runUntil([&] { return countOf("POST", "/recurring-entries") == 1; }));
    const kv::Json body = lastBody("POST", "/recurring-entries");
    EXPECT_EQ(body["label"], "Loyer bureau Namur");
    EXPECT_EQ(body["next_date"], "2025-05-15");
    EXPECT_TRUE(body["end_date"].is_null());
    ASSERT_EQ(body["lines"].size(), 3u);
    EXPECT_EQ(body["lines"][0]["debit"], "100.00");
    EXPECT_EQ(body["lines"][1]["credit"], "60.00");
    EXPECT_EQ(body["lines"][2]["credit"], "40.00");
    ASSERT_TRUE(kvtest::runUntil([&] { return window->findChild<RecurringTemplateEditor*>() == nullptr; }));
    ASSERT_TRUE(kvtest::runUntil([&] {
        if (panel->loading() || !panel->templates())
            return false;
        for (const RecurringEntry& e : *panel->templates())
            if (e.label == u"Loyer bureau Namur"_s)
                return true;
        return false;
    }));
}

// A line added, balanced or removed changes its own row in the template editor: the others stay
// the same widgets, with what is typed in them, and take the style sheet no second time; the
// keyboard on a line's remove button goes to the remove button of the line taking its place (the
// editor made all its lines again at each of these).
TEST_F(RecurringDialogTest, TheEditorsOtherLinesStayAsTheyWereWhenOneChanges)
{
    open();
    RecurringTemplateEditor* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    auto* add = editor->findChild<QPushButton*>(u"recurringEditorAddLine"_s);
    auto* balance = editor->findChild<QPushButton*>(u"recurringEditorBalance"_s);
    ASSERT_TRUE(add && balance);
    add->click();
    kvtest::drainEvents();
    fillLine(editor, 0, u"61"_s, u"100"_s, QString());
    const QPointer<QWidget> first = editorLine(editor, 0);
    ASSERT_TRUE(first);
    const auto removeOf = [&](int index) {
        QWidget* line = editorLine(editor, index);
        return line ? line->findChild<QToolButton*>(u"recurringEditorRemoveLine"_s) : nullptr;
    };
    struct Case {
        const char* name;
        std::function<void()> act;
        int lines;
        std::function<void()> check;
    };
    const std::vector<Case> cases{
        {"a line added", [&] { add->click(); }, 4, [] {}},
        {"the last line balanced", [&] { balance->click(); }, 4,
         [&] {
             EXPECT_EQ(editorLine(editor, 3)->findChild<QLineEdit*>(u"recurringEditorCredit"_s)->text(), u"100.00"_s);
         }},
        {"a line removed with Space",
         [&] {
             removeOf(1)->setFocus();
             ASSERT_TRUE(kvtest::runUntil([&] { return removeOf(1)->hasFocus(); }));
             QTest::keyClick(removeOf(1), Qt::Key_Space);
         },
         3,
         [&] {
             const QWidget* focused = QApplication::focusWidget();
             EXPECT_EQ(focused, removeOf(1))
                 << "the keyboard went to " << (focused ? focused->objectName().toStdString() : "nothing");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kvtest::RestyleCount styled(first);
        c.act();
        kvtest::drainEvents();
        int shown = 0;
        for (QWidget* line : editor->findChildren<QWidget*>(u"recurringEditorLine"_s))
            shown += line->isVisibleTo(editor);
        EXPECT_EQ(shown, c.lines);
        EXPECT_TRUE(first) << "the first line was made again";
        EXPECT_EQ(first.data(), editorLine(editor, 0));
        EXPECT_EQ(styled.count(), 0) << "the first line took the style sheet again";
        if (first)
            EXPECT_EQ(first->findChild<QLineEdit*>(u"recurringEditorDebit"_s)->text(), u"100"_s);
        c.check();
    }
    editor->cancelButton()->click();
}

TEST_F(RecurringDialogTest, Pictures)
{
    const QString dir = shotDir();
    if (dir.isEmpty())
        GTEST_SKIP() << "KV_SHOT_DIR not set";
    QDir().mkpath(dir);
    addTemplate("Loyer mai", "2025-05-15");
    addTemplate("Ancien loyer", "2025-01-01", false);
    for (const QString& theme : {u"papier"_s, u"encre"_s}) {
        useTheme(theme);
        open();
        QTest::mouseClick(inRow<QLabel>(901, u"recurringTotal"_s), Qt::LeftButton);
        ASSERT_NE(kvtest::topmostOf<AlertDialog>(window.get(), nav), nullptr);
        kvtest::savePicture(window->grab(), dir + u"/recurring-dialog-"_s + theme + u".png"_s);
        RecurringTemplateEditor* editor = openEditor();
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor->findChild<QLineEdit*>(u"recurringEditorLabel"_s), u"Loyer bureau"_s);
        fillLine(editor, 0, u"61"_s, u"1 200,00"_s, {});
        fillLine(editor, 1, u"55"_s, {}, u"1.200,00"_s);
        ASSERT_NE(kvtest::topmostOf<AlertDialog>(window.get(), nav), nullptr);
        kvtest::savePicture(window->grab(), dir + u"/recurring-editor-"_s + theme + u".png"_s);
        editor->cancelButton()->click();
        ASSERT_TRUE(kvtest::runUntil([&] { return window->findChild<RecurringTemplateEditor*>() == nullptr; }));
        window->findChild<QPushButton*>(u"recurringClose"_s)->click();
        ASSERT_TRUE(kvtest::runUntil([&] { return result.has_value(); }));
        kvtest::drainEvents();
    }
}

} // namespace
