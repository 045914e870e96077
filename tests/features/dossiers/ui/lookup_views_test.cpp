// The NACE code picker, the legal form picker and the address block against the in-process
// test service: what the user types and picks, and what the owner hears.
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "features/dossiers/ui/address_fields.h"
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
#include "support/memory_secret_store.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "theme/palette.h"
#include "util/preferences.h"

using namespace kv;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

CompanyNace nace(QString code, QString classification, std::optional<QString> label = std::nullopt)
{
    return CompanyNace{std::move(code), std::move(classification), std::move(label)};
}

// Code and classification of each entry, e.g. "11050 MAIN".
QStringList brief(const std::vector<CompanyNace>& values)
{
    // The order of the list is kept, so comparing the result checks positions as well as
    // classifications.
    QStringList out;
    for (const CompanyNace& v : values)
        out << v.code + u' ' + v.classification;
    return out;
}

// The texts of an open options card from top to bottom: each option's labels joined by "|",
// group headers as "# TITLE".
QStringList panelLines(LookupPopup* popup)
{
    LookupOptionsPanel* panel = popup ? popup->panel() : nullptr;
    // No popup gives the same empty list as an open card without lines, so an empty result alone
    // does not prove that a card is open.
    if (!panel)
        return {};
    // Rows of the former fill are deleted later.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The order below is read from the geometry, so pending layout work has to run first.
    kvtest::drainEvents();
    std::vector<std::pair<int, QString>> lines;
    for (QLabel* label : panel->findChildren<QLabel*>()) {
        // Headers are recognised as bold labels outside an option row. A plain note in the card,
        // such as the one for an empty list, is therefore not part of the result.
        if (qobject_cast<OptionRow*>(label->parentWidget()) || !label->font().bold())
            continue;
        // Labels sit in different parents; mapping to the panel makes their heights comparable.
        lines.emplace_back(label->mapTo(panel, QPoint(0, 0)).y(), u"# "_s + label->text());
    }
    for (int i = 0; i < panel->optionCount(); ++i) {
        QStringList parts;
        for (QLabel* label : panel->option(i)->findChildren<QLabel*>())
            parts << label->text();
        lines.emplace_back(panel->option(i)->mapTo(panel, QPoint(0, 0)).y(), parts.join(u'|'));
    }
    // Headers and options were collected in two passes, and sorting by height puts them back in
    // the order seen on screen. At equal height the header stays first, because it was added first
    // and the sort is stable.
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList out;
    for (const auto& line : lines)
        out << line.second;
    return out;
}

// What the three widget tests share: a window on the test service with empty caches, and helpers
// that act as the user does, by focus, keys and clicks. Each test then adds its own widget to the
// page.
class LookupViewsTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        AppLocale::instance().code.set(u"en"_s);
        Palette p = ThemeHub::instance().palette();
        p.reduceMotion = true;
        ThemeHub::instance().setPalette(p);
        // These three caches outlive a test. Several tests count requests exactly, which only
        // works when nothing is known beforehand.
        LookupCapabilityCache::clear();
        LegalFormCache::clear();
        NaceLabelCache::map().clear();
        client =
            std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, vault, device, adminToken());
        nav.resize(1000, 700);
        nav.open(RouteKind::page, page);
        // A second place for the focus. Leaving a field triggers its own handling, so the tests
        // need somewhere real to go.
        elsewhere = new QLineEdit(page);
        elsewhere->setGeometry(40, 600, 200, 30);
        nav.show();
        nav.activateWindow();
        kvtest::drainEvents();
    }
    void TearDown() override
    {
        // Done here and not at the end of a test, because this also runs after a failed ASSERT has
        // left the test early.
        AppLocale::instance().code.set(u"en"_s);
        // Replies still under way are allowed to finish while the client and the widgets exist.
        kvtest::runUntil([this] { return client->httpClient()->inFlight() == 0; });
    }

    void place(QWidget* w, int height)
    {
        w->setGeometry(40, 40, 760, height);
        w->show();
        // The widget was just shown; its pending events run before a test reads or clicks
        // anything.
        kvtest::drainEvents();
    }
    void type(QLineEdit* edit, const QString& text)
    {
        // The text is added at the cursor and does not replace what is there: typing "1" and then
        // "0" gives "10". Tests that want to replace a text select it first.
        edit->setFocus();
        QTest::keyClicks(edit, text);
    }
    void leave()
    {
        elsewhere->setFocus();
        // The checks that follow read the result of leaving, so the events it queued have to be
        // handled first.
        kvtest::drainEvents();
    }
    // Highlights the n-th option (from 0) and chooses it with Enter.
    void choose(QLineEdit* edit, int index)
    {
        // Nothing is highlighted at first, so index 1 takes two presses of Down. The options card
        // has to be open already.
        for (int i = 0; i <= index; ++i)
            QTest::keyClick(edit, Qt::Key_Down);
        QTest::keyClick(edit, Qt::Key_Return);
        kvtest::drainEvents();
    }
    // The count runs from the start of the test, so a later check either expects the earlier
    // requests too or compares with a saved number.
    size_t requests(const std::string& path) { return service().requestsTo(path).size(); }

    kv::Preferences prefs;
    kvtest::MemorySecretStore vault;
    kv::DeviceIdentity device{vault, prefs};
    std::unique_ptr<ApiClient> client;
    // Declared after client and therefore destroyed before it; the fields shown in it are built
    // with a plain pointer to the client.
    Navigator nav;
    QWidget* page = new QWidget;
    QLineEdit* elsewhere = nullptr;
};

// ---- NACE code picker -----------------------------------------------------------------------

class NacePickerTest : public LookupViewsTest {
protected:
    // A picker whose owner takes every reported list as its new values.
    NaceCodePicker* picker(bool multiple, std::vector<CompanyNace> values)
    {
        NaceCodePicker::Options o;
        o.country = u"BE"_s;
        o.multiple = multiple;
        auto* p = new NaceCodePicker(client.get(), o, std::move(values), page);
        // With no delay, a search starts when events run and not after a pause, which keeps the
        // tests short and the request counts predictable.
        p->setDebounce(0ms);
        place(p, 160);
        // The picker reports a list and the owner hands it back through setValues, so later steps
        // work on values that went the full round. p is also the context object, which ends the
        // connection when the picker is deleted.
        QObject::connect(p, &NaceCodePicker::changed, p, [this, p](const std::vector<CompanyNace>& v) {
            // Recorded before it is handed back, so the entries stand in the order in which they
            // were reported.
            heard.push_back(v);
            p->setValues(v);
        });
        return p;
    }
    bool optionsShown(NaceCodePicker* p)
    {
        auto* popup = p->findChild<LookupPopup*>();
        // Both conditions must hold in the same pass: the card is open and the field shows no
        // trailing glyph. Only then do the tests read or choose options.
        return kvtest::runUntil([&] { return popup && popup->isOpen() && p->field()->trailing() == KitGlyph::none; });
    }
    QList<QWidget*> chips(NaceCodePicker* p)
    {
        // Chips of the former list are deleted later.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Chips are found by their object name; if the picker names them otherwise, this gives an
        // empty list, not an error.
        return p->findChildren<QWidget*>(u"naceChip"_s);
    }
    QWidget* chip(NaceCodePicker* p, const QString& code)
    {
        // The label must equal the code exactly. Without such a chip the result is null, which
        // press reports as a failure.
        for (QWidget* c : chips(p))
            for (QLabel* l : c->findChildren<QLabel*>())
                if (l->text() == code)
                    return c;
        return nullptr;
    }
    void press(QWidget* chip, const QString& tooltipKey)
    {
        // A failed ASSERT leaves only this helper, not the calling test; the check of heard after
        // the call then fails as well.
        ASSERT_TRUE(chip);
        // The buttons of a chip are told apart by their translated tooltip. The star has one key
        // on the main code and another on the rest, so the key also states which state is
        // expected.
        for (QToolButton* b : chip->findChildren<QToolButton*>())
            if (b->toolTip() == Strings::of(tooltipKey)) {
                b->click();
                kvtest::drainEvents();
                // The click can replace the chips, so the loop must not go on over the old
                // buttons.
                return;
            }
        FAIL() << "no button " << tooltipKey.toStdString();
    }
    // One entry for each report. An empty list inside it means the owner was told that nothing is
    // left; an unchanged size means the owner was told nothing.
    std::vector<std::vector<CompanyNace>> heard;
};

TEST_F(NacePickerTest, MultipleModeAddsChipsMakesMainAndRemoves)
{
    NaceCodePicker* p = picker(true, {});
    QLineEdit* edit = p->field()->edit();

    // The first code added becomes the main one.
    type(edit, u"11"_s);
    ASSERT_TRUE(optionsShown(p));
    const auto searches = service().requestsTo("/v1/reference/nace");
    ASSERT_FALSE(searches.empty());
    // Only the last search is compared: the two keystrokes may lead to more than one, and the last
    // one has the full text.
    EXPECT_EQ(searches.back().queryValue("q"), "11");
    EXPECT_EQ(searches.back().queryValue("limit"), "30");
    EXPECT_EQ(searches.back().queryValue("country"), "BE");
    EXPECT_EQ(panelLines(p->findChild<LookupPopup*>()), QStringList{u"11050|Fabrication de bière|L5"_s});
    choose(edit, 0);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(brief(heard.back()), QStringList{u"11050 MAIN"_s});
    // The label travels with the chosen code, so the owner does not have to look it up.
    EXPECT_EQ(heard.back()[0].label, u"Fabrication de bière"_s);
    EXPECT_TRUE(edit->text().isEmpty());

    // Later ones are secondary; a code searched by its label.
    type(edit, u"comptables"_s);
    ASSERT_TRUE(optionsShown(p));
    choose(edit, 0);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(brief(heard.back()), (QStringList{u"11050 MAIN"_s, u"69201 SECO"_s}));
    EXPECT_EQ(chips(p).size(), 2);

    // A code already in the list only clears the text.
    type(edit, u"11"_s);
    ASSERT_TRUE(optionsShown(p));
    choose(edit, 0);
    // Still two reports: choosing a code that is already there must not reach the owner as a
    // change.
    EXPECT_EQ(heard.size(), 2u);
    EXPECT_TRUE(edit->text().isEmpty());

    // The star makes a code the main one; the main one's star does nothing.
    press(chip(p, u"11050"_s), u"nace.main"_s);
    EXPECT_EQ(heard.size(), 2u);
    press(chip(p, u"69201"_s), u"nace.set_main"_s);
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(brief(heard.back()), (QStringList{u"11050 SECO"_s, u"69201 MAIN"_s}));

    // Removing the main code makes the first remaining one main; removing the last empties.
    press(chip(p, u"69201"_s), u"nace.remove"_s);
    ASSERT_EQ(heard.size(), 4u);
    EXPECT_EQ(brief(heard.back()), QStringList{u"11050 MAIN"_s});
    press(chip(p, u"11050"_s), u"nace.remove"_s);
    ASSERT_EQ(heard.size(), 5u);
    EXPECT_TRUE(heard.back().empty());
    EXPECT_TRUE(chips(p).isEmpty());
    // The text and the visibility have to belong to the same label, because a hidden label with
    // this text would also be found.
    bool noneShown = false;
    for (QLabel* l : p->findChildren<QLabel*>())
        noneShown = noneShown || (l->text() == Strings::of(u"nace.none"_s) && l->isVisibleTo(p));
    EXPECT_TRUE(noneShown);

    // Leaving the field clears a search left in it, and tells the owner nothing.
    type(edit, u"zz"_s);
    leave();
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_EQ(heard.size(), 5u);
}

TEST_F(NacePickerTest, ASearchWithoutResultsSaysSoAndPicksNothing)
{
    NaceCodePicker* p = picker(true, {});
    type(p->field()->edit(), u"zzzz"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return !p->field()->statusText().isEmpty(); }));
    EXPECT_EQ(p->field()->statusText(), Strings::of(u"nace.no_results"_s));
    // The message is shown in the field itself; no empty card opens.
    EXPECT_FALSE(p->findChild<LookupPopup*>()->isOpen());
    // With no option to choose, Enter must not turn the typed text into a code.
    QTest::keyClick(p->field()->edit(), Qt::Key_Return);
    EXPECT_TRUE(heard.empty());
    // Emptying the text takes the message away.
    p->field()->edit()->selectAll();
    QTest::keyClick(p->field()->edit(), Qt::Key_Backspace);
    EXPECT_TRUE(p->field()->statusText().isEmpty());
}

TEST_F(NacePickerTest, ASearchOvertakenByAnEmptyTextShowsNothing)
{
    NaceCodePicker* p = picker(true, {});
    QLineEdit* edit = p->field()->edit();
    // Two characters would normally be searched, as the first picker test shows with the same
    // text.
    type(edit, u"11"_s);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Backspace); // before the search has started
    // First a search without delay gets the chance to start, then the wait covers its reply, and
    // the last drain lets the reply be shown. The checks below are made after all three.
    kvtest::drainEvents();
    kvtest::runUntil([&] { return client->httpClient()->inFlight() == 0; });
    kvtest::drainEvents();
    EXPECT_FALSE(p->findChild<LookupPopup*>()->isOpen());
    EXPECT_EQ(p->field()->trailing(), KitGlyph::none);
    EXPECT_EQ(requests("/v1/reference/nace"), 0u);
}

TEST_F(NacePickerTest, SingleModeShowsTheResolvedValueAndClearsItWhenLeftEmpty)
{
    // Saved without a label: the bare code until the label is found, once.
    NaceCodePicker* p = picker(false, {nace(u"69201"_s, u"MAIN"_s)});
    QLineEdit* edit = p->field()->edit();
    const QString shown = u"69201 · Activités des experts-comptables"_s;
    // The label comes from the service, so the full text appears only after a wait.
    ASSERT_TRUE(kvtest::runUntil([&] { return edit->text() == shown; }));
    const auto resolutions = service().requestsTo("/v1/reference/nace");
    ASSERT_EQ(resolutions.size(), 1u);
    EXPECT_EQ(resolutions[0].queryValue("q"), "69201");
    // The limit of 5 marks this as the lookup of a label; a search by the user asks for 30.
    EXPECT_EQ(resolutions[0].queryValue("limit"), "5");
    // A second picker of the same code finds the label in the run's cache.
    auto* again = new NaceCodePicker(client.get(), NaceCodePicker::Options{u"BE"_s, {}, false, {}, {}, 520},
                                     {nace(u"69201"_s, u"MAIN"_s)}, page);
    // Read at once, without a wait: the label has to be there when the constructor returns, which
    // only the cache can do.
    EXPECT_EQ(again->text(), shown);
    EXPECT_EQ(requests("/v1/reference/nace"), 1u);
    delete again;

    // Entering the field on the shown value asks nothing.
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_End);
    kvtest::drainEvents();
    EXPECT_EQ(requests("/v1/reference/nace"), 1u);

    // Another code replaces it, shown as code and label.
    edit->selectAll();
    QTest::keyClicks(edit, u"bier"_s);
    ASSERT_TRUE(optionsShown(p));
    choose(edit, 0);
    ASSERT_EQ(heard.size(), 1u);
    // In single mode the new code replaces the old one, so the list has one entry and that entry
    // is the main one.
    ASSERT_EQ(heard.back().size(), 1u);
    EXPECT_EQ(heard.back()[0].code, u"11050"_s);
    EXPECT_EQ(heard.back()[0].classification, u"MAIN"_s);
    EXPECT_EQ(edit->text(), u"11050 · Fabrication de bière"_s);

    // A text typed over it and left is replaced by the value again, without the search's
    // message; the owner hears nothing.
    edit->selectAll();
    QTest::keyClicks(edit, u"xyz"_s);
    // The message must be on screen before the field is left, or its absence afterwards would
    // prove nothing.
    ASSERT_TRUE(kvtest::runUntil([&] { return p->field()->statusText() == Strings::of(u"nace.no_results"_s); }));
    leave();
    EXPECT_EQ(edit->text(), u"11050 · Fabrication de bière"_s);
    EXPECT_TRUE(p->field()->statusText().isEmpty());
    EXPECT_EQ(heard.size(), 1u);

    // Emptied and left: the value is cleared.
    edit->setFocus();
    edit->selectAll();
    // Removing the whole text differs from typing something unknown: the first clears the value on
    // leaving, the second brings it back.
    QTest::keyClick(edit, Qt::Key_Backspace);
    leave();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_TRUE(heard.back().empty());
    EXPECT_TRUE(edit->text().isEmpty());
}

TEST_F(NacePickerTest, TheClearButtonEmptiesTheSingleValue)
{
    // The label is given, so the text is complete at once and nothing needs to be resolved.
    NaceCodePicker* p = picker(false, {nace(u"11050"_s, u"MAIN"_s, u"Bière"_s)});
    EXPECT_EQ(p->text(), u"11050 · Bière"_s);
    ASSERT_TRUE(p->field()->clearButton()->isVisibleTo(p));
    p->field()->clearButton()->click();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_TRUE(heard.back().empty());
    EXPECT_TRUE(p->text().isEmpty());
    // Without a value there is nothing to clear, so the button goes away once the owner has handed
    // back the empty list.
    EXPECT_FALSE(p->field()->clearButton()->isVisibleTo(p));
}

// ---- legal form picker ----------------------------------------------------------------------

class LegalFormPickerTest : public LookupViewsTest {
protected:
    // A picker whose owner keeps the code of every reported form.
    LegalFormPicker* picker(QString country, std::optional<QString> value, std::optional<QString> fallback = {})
    {
        LegalFormPicker::Options o;
        o.country = std::move(country);
        o.value = std::move(value);
        o.fallbackText = std::move(fallback);
        auto* p = new LegalFormPicker(client.get(), o, page);
        place(p, 90);
        // Loading has ended before the connection below is made, so heard holds only what is
        // reported after that.
        EXPECT_TRUE(kvtest::runUntil([p] { return !p->isLoading(); }));
        QObject::connect(p, &LegalFormPicker::changed, p, [this, p](std::optional<LegalForm> form) {
            heard.push_back(form ? std::optional(form->code) : std::nullopt);
            // The owner keeps only the code and passes no fallback text, so the picker must find
            // the display in its own list.
            p->setValue(form ? std::optional(form->code) : std::nullopt, std::nullopt);
        });
        return p;
    }
    // An empty entry means that the choice was cleared; no entry means that the owner was not
    // told.
    std::vector<std::optional<QString>> heard;
};

TEST_F(LegalFormPickerTest, ShowsTheHeldFormAndListsCommonFormsFirst)
{
    LegalFormPicker* p = picker(u"BE"_s, u"610"_s);
    QLineEdit* edit = p->field()->edit();
    EXPECT_EQ(edit->text(), u"SRL · Société à responsabilité limitée"_s);
    const auto loads = service().requestsTo("/v1/reference/legal-forms");
    // The caches were emptied in SetUp, so the list is fetched, and exactly once.
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].queryValue("country"), "BE");

    // A click opens every form: the field only shows the current choice.
    edit->setFocus();
    QTest::mouseClick(edit, Qt::LeftButton);
    ASSERT_TRUE(p->popup()->isOpen());
    const QStringList all = panelLines(p->popup());
    // Common forms come first under their own header, the others after the second one. The titles
    // are put in upper case here because the card shows them that way and the comparison is exact.
    const QStringList expected = {
        u"# "_s + Strings::of(u"legal_form.common"_s).toUpper(),
        u"SRL|Société à responsabilité limitée|610"_s,
        u"SA|Société anonyme|014"_s,
        u"Personne physique|Personne physique|001"_s,
        u"# "_s + Strings::of(u"legal_form.all"_s).toUpper(),
        u"SC|Société coopérative|706"_s,
        u"ASBL|Association sans but lucratif|017"_s,
    };
    EXPECT_EQ(all, expected);

    // Typing narrows by code, abbreviation or name, in any case; a list of one kind has no headers.
    edit->selectAll();
    QTest::keyClicks(edit, u"AsB"_s);
    EXPECT_EQ(panelLines(p->popup()), QStringList{u"ASBL|Association sans but lucratif|017"_s});
    edit->selectAll();
    // All three codes found contain "01": 014 and 017 begin with it, 001 has it at the end. So any
    // part of a code matches, and both groups are left with their headers.
    QTest::keyClicks(edit, u"01"_s);
    EXPECT_EQ(
        panelLines(p->popup()),
        (QStringList{u"# "_s + Strings::of(u"legal_form.common"_s).toUpper(), u"SA|Société anonyme|014"_s,
                     u"Personne physique|Personne physique|001"_s, u"# "_s + Strings::of(u"legal_form.all"_s).toUpper(),
                     u"ASBL|Association sans but lucratif|017"_s}));
    edit->selectAll();
    QTest::keyClicks(edit, u"nothing like it"_s);
    // The note is not bold and so is not among these lines; it is looked for separately below.
    EXPECT_TRUE(panelLines(p->popup()).isEmpty());
    bool noneNote = false;
    for (QLabel* l : p->popup()->panel()->findChildren<QLabel*>())
        noneNote = noneNote || l->text() == Strings::of(u"legal_form.none"_s);
    EXPECT_TRUE(noneNote);

    // Chosen from the list with the keyboard.
    edit->selectAll();
    QTest::keyClicks(edit, u"anonyme"_s);
    // Only the name of 014 contains "anonyme", so the first option is the right one.
    choose(edit, 0);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard.back(), u"014"_s);
    EXPECT_EQ(edit->text(), u"SA · Société anonyme"_s);
}

TEST_F(LegalFormPickerTest, LeavingTheField)
{
    struct Case {
        const char* name;
        QString typed;
        // The outer optional tells whether the owner is told at all, the inner one holds the code.
        // In the last case the outer one is set and the inner one empty: one report, with the
        // choice cleared.
        std::optional<std::optional<QString>> heard; // none: the owner is not told
        QString shown;
    };
    const std::vector<Case> cases = {
        {"an abbreviation in another case chooses its form", u"asbl"_s, std::optional<QString>(u"017"_s),
         u"ASBL · Association sans but lucratif"_s},
        {"a form's display chooses it", u"SA · Société anonyme"_s, std::optional<QString>(u"014"_s),
         u"SA · Société anonyme"_s},
        {"text matching no form brings the display back", u"Coop"_s, std::nullopt,
         u"SRL · Société à responsabilité limitée"_s},
        {"an empty text clears the choice", QString(), std::optional<QString>(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list belongs to the fixture and is shared by the cases; each one counts its own
        // reports.
        heard.clear();
        LegalFormPicker* p = picker(u"BE"_s, u"610"_s);
        QLineEdit* edit = p->field()->edit();
        edit->setFocus();
        edit->selectAll();
        // The field is emptied first so that every case starts from the same text. In the last
        // case nothing is inserted and the field stays empty.
        QTest::keyClick(edit, Qt::Key_Backspace);
        // The display is entered whole, so this also covers text that was pasted.
        edit->insert(c.typed); // as typed (key clicks cannot type "·")
        kvtest::drainEvents();
        // Tab closes the options card and moves on.
        QTest::keyClick(edit, Qt::Key_Tab);
        kvtest::drainEvents();
        // The Tab has to move the focus as well as close the card, because leaving is what settles
        // the text.
        EXPECT_FALSE(edit->hasFocus());
        EXPECT_FALSE(p->popup()->isOpen());
        if (c.heard) {
            ASSERT_EQ(heard.size(), 1u);
            EXPECT_EQ(heard[0], *c.heard);
        } else {
            EXPECT_TRUE(heard.empty());
        }
        EXPECT_EQ(edit->text(), c.shown);
        // The next case builds its own picker on the same page, so this one must be gone first.
        delete p;
    }
}

TEST_F(LegalFormPickerTest, TheClearButtonAndTheFallbackText)
{
    // A value missing from the list shows the owner's fallback text.
    LegalFormPicker* p = picker(u"BE"_s, u"999"_s, u"Ancienne forme"_s);
    // 999 is not among the Belgian forms, so there is no label to show for it.
    EXPECT_EQ(p->text(), u"Ancienne forme"_s);
    ASSERT_TRUE(p->field()->clearButton()->isVisibleTo(p));
    EXPECT_EQ(p->field()->clearButton()->toolTip(), Strings::of(u"common.none_option"_s));
    p->field()->clearButton()->click();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_FALSE(heard[0].has_value());
    // The owner hands back no value and no fallback, so the old text does not return either.
    EXPECT_TRUE(p->text().isEmpty());
    EXPECT_EQ(p->field()->trailing(), KitGlyph::chevron);
}

TEST_F(LegalFormPickerTest, AnotherCountryReloadsTheListAndResolvesAnAbbreviation)
{
    LegalFormPicker* p = picker(u"BE"_s, std::nullopt);
    EXPECT_EQ(p->forms().size(), 5u);
    // The value is set while the Belgian list is loaded and stays unresolved: the field shows it
    // as it is and keeps it for the next list.
    p->setValue(u"SAS"_s, std::nullopt);
    EXPECT_EQ(p->text(), u"SAS"_s); // not a Belgian form
    p->setCountry(u"FR"_s);
    // Read directly after the switch: the old forms are dropped at once, so none of them can be
    // chosen under the new country while its list is loading.
    EXPECT_TRUE(p->forms().empty());
    EXPECT_TRUE(p->isLoading());
    ASSERT_TRUE(kvtest::runUntil([p] { return !p->isLoading(); }));
    EXPECT_EQ(p->forms().size(), 2u);
    // The value held since before the switch is an abbreviation; it is resolved when the French
    // list arrives.
    EXPECT_EQ(p->text(), u"SAS · Société par actions simplifiée"_s);
    // Back to Belgium: from the run's cache, without a request.
    const size_t loads = requests("/v1/reference/legal-forms");
    p->setCountry(u"BE"_s);
    ASSERT_TRUE(kvtest::runUntil([p] { return !p->isLoading(); }));
    EXPECT_EQ(p->forms().size(), 5u);
    EXPECT_EQ(requests("/v1/reference/legal-forms"), loads);
    // Resolving the value and switching the country are not choices of the user, so the owner
    // heard nothing throughout.
    EXPECT_TRUE(heard.empty());
}

// ---- address fields -------------------------------------------------------------------------

class AddressFieldsTest : public LookupViewsTest {
protected:
    AddressFields* block(QString country, bool showCountry = false, bool changeable = false)
    {
        // The five edits are made here and handed to the block, as an owner would do. Each call
        // makes new ones, and the members point to those of the latest block.
        street = new QLineEdit;
        number = new QLineEdit;
        box = new QLineEdit;
        postal = new QLineEdit;
        city = new QLineEdit;
        AddressFields::Options o;
        o.country = std::move(country);
        o.countries = AddressFields::defaultCountries();
        o.showCountry = showCountry;
        o.countryChangeable = changeable;
        auto* a = new AddressFields(client.get(), {street, number, box, postal, city}, o, page);
        a->setDebounce(0ms);
        place(a, 260);
        // Counts reports of this block only, from here on. Another call of block replaces the spy
        // and its count.
        changes = std::make_unique<QSignalSpy>(a, &AddressFields::changed);
        // The service's capabilities have arrived (or were known from earlier in the run).
        kvtest::runUntil([&] { return client->httpClient()->inFlight() == 0; });
        kvtest::drainEvents();
        return a;
    }
    LookupPopup* openPopup(AddressFields* a)
    {
        // The block has more than one popup, so the open one is searched for. Null means that none
        // is open, which the tests use to check that nothing was offered.
        for (LookupPopup* popup : a->findChildren<LookupPopup*>())
            if (popup->isOpen())
                return popup;
        return nullptr;
    }
    QLineEdit *street = nullptr, *number = nullptr, *box = nullptr, *postal = nullptr, *city = nullptr;
    std::unique_ptr<QSignalSpy> changes;
};

TEST_F(AddressFieldsTest, PostalCodeThenStreetFillTheOwnersFields)
{
    AddressFields* a = block(u"BE"_s);
    ASSERT_TRUE(a->completes());

    // One character asks nothing.
    type(postal, u"1"_s);
    kvtest::drainEvents();
    EXPECT_EQ(requests("/v1/lookup/cities"), 0u);
    // Each keystroke is reported, even one that starts no search.
    EXPECT_EQ(changes->count(), 1);

    type(postal, u"0"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return openPopup(a) != nullptr; }));
    EXPECT_EQ(service().requestsTo("/v1/lookup/cities").back().queryValue("q"), "10");
    // Each line has the postal code, the name in the language of the interface, and the other
    // name. The order is that of the card, so index 1 below is Bruxelles.
    EXPECT_EQ(panelLines(openPopup(a)), (QStringList{u"1050|Ixelles|Elsene"_s, u"1000|Bruxelles|Brussel"_s}));
    choose(postal, 1);
    EXPECT_EQ(postal->text(), u"1000"_s);
    EXPECT_EQ(city->text(), u"Bruxelles"_s);
    // Two keystrokes and one choice. Choosing fills two fields but is reported once.
    EXPECT_EQ(changes->count(), 3);

    // The street completes from the streets of that postal code.
    type(street, u"neu"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return openPopup(a) != nullptr; }));
    const auto asked = service().requestsTo("/v1/lookup/streets").back();
    EXPECT_EQ(asked.queryValue("zipcode"), "1000");
    EXPECT_EQ(asked.queryValue("q"), "neu");
    EXPECT_EQ(asked.queryValue("country"), "BE");
    EXPECT_EQ(panelLines(openPopup(a)), QStringList{u"Rue Neuve|1000 Bruxelles"_s});
    // Saved after typing, because the three letters were reported too; the choice must add exactly
    // one.
    const int before = changes->count();
    choose(street, 0);
    EXPECT_EQ(street->text(), u"Rue Neuve"_s);
    EXPECT_EQ(city->text(), u"Bruxelles"_s);
    EXPECT_EQ(changes->count(), before + 1);
}

TEST_F(AddressFieldsTest, TheStreetAsksNothingWithoutFourDigits)
{
    AddressFields* a = block(u"BE"_s);
    // Empty, too short, too long, and two texts of four characters with a letter or a space in
    // them: the length alone does not make a valid postal code.
    for (const QString& code : {QString(), u"100"_s, u"10000"_s, u"10a0"_s, u"10 0"_s}) {
        SCOPED_TRACE(code.toStdString());
        // Set by code and not typed, so the postal field starts no search of its own and the
        // street is tested alone.
        postal->setText(code);
        street->clear();
        type(street, u"rue"_s);
        kvtest::drainEvents();
        EXPECT_EQ(requests("/v1/lookup/streets"), 0u);
        EXPECT_EQ(openPopup(a), nullptr);
    }
    // With a postal code but an empty street text, nothing either.
    postal->setText(u"5000"_s);
    street->setText(u"x"_s);
    street->setFocus();
    QTest::keyClick(street, Qt::Key_Backspace);
    kvtest::drainEvents();
    EXPECT_EQ(requests("/v1/lookup/streets"), 0u);
}

// A text that asks nothing also drops the search its previous text started.
TEST_F(AddressFieldsTest, ASearchOvertakenByATextThatAsksNothingShowsNothing)
{
    AddressFields* a = block(u"BE"_s);
    // "10" would be searched, but the Backspace leaves one character before events have run.
    type(postal, u"10"_s);
    QTest::keyClick(postal, Qt::Key_Backspace);
    // Four digits, so the street below is held back by its own empty text and not by a missing
    // postal code.
    postal->setText(u"1000"_s);
    type(street, u"n"_s);
    QTest::keyClick(street, Qt::Key_Backspace);
    kvtest::drainEvents();
    kvtest::runUntil([&] { return client->httpClient()->inFlight() == 0; });
    kvtest::drainEvents();
    EXPECT_EQ(openPopup(a), nullptr);
    // Zero requests, not just no card: the pending searches were dropped before they were sent.
    EXPECT_EQ(requests("/v1/lookup/cities"), 0u);
    EXPECT_EQ(requests("/v1/lookup/streets"), 0u);
}

TEST_F(AddressFieldsTest, AStreetFillsCityAndPostalCodeOnlyWhereEmpty)
{
    AddressFields* a = block(u"BE"_s);
    postal->setText(u"5000"_s);
    // This differs on purpose from the name the service gives, Namur, so overwriting it would
    // show.
    city->setText(u"Namur (centre)"_s);
    type(street, u"fer"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return openPopup(a) != nullptr; }));
    choose(street, 0);
    EXPECT_EQ(street->text(), u"Rue de Fer"_s);
    EXPECT_EQ(city->text(), u"Namur (centre)"_s);
    EXPECT_EQ(postal->text(), u"5000"_s);

    // The postal code stays, since the street search needs it; only the emptied city may be
    // filled.
    city->clear();
    street->clear();
    type(street, u"bruxelles"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return openPopup(a) != nullptr; }));
    choose(street, 0);
    EXPECT_EQ(street->text(), u"Rue de Bruxelles"_s);
    EXPECT_EQ(city->text(), u"Namur"_s);
}

TEST_F(AddressFieldsTest, DutchNamesInADutchInterface)
{
    // Set before the block is built; TearDown puts English back.
    AppLocale::instance().code.set(u"nl"_s);
    AddressFields* a = block(u"BE"_s);
    type(city, u"elsene"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return openPopup(a) != nullptr; }));
    // The Dutch name leads and the French one follows, the reverse of the list in the English
    // interface.
    EXPECT_EQ(panelLines(openPopup(a)), QStringList{u"1050|Elsene|Ixelles"_s});
    choose(city, 0);
    // It works in this direction too: a choice made in the city field fills the postal code.
    EXPECT_EQ(postal->text(), u"1050"_s);
    EXPECT_EQ(city->text(), u"Elsene"_s);
    type(street, u"louiza"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return openPopup(a) != nullptr; }));
    EXPECT_EQ(panelLines(openPopup(a)), QStringList{u"Louizalaan|1050 Elsene"_s});
    choose(street, 0);
    EXPECT_EQ(street->text(), u"Louizalaan"_s);
}

TEST_F(AddressFieldsTest, PlainFieldsWhereTheServiceHasNoAddressData)
{
    AddressFields* a = block(u"FR"_s);
    EXPECT_FALSE(a->completes());
    type(postal, u"75009"_s);
    type(city, u"Paris"_s);
    type(street, u"Boulevard"_s);
    kvtest::drainEvents();
    EXPECT_EQ(requests("/v1/lookup/cities"), 0u);
    EXPECT_EQ(requests("/v1/lookup/streets"), 0u);
    EXPECT_EQ(openPopup(a), nullptr);
    // One report for each character of "75009", "Paris" and "Boulevard": 19 in all, and none from
    // a completion.
    EXPECT_EQ(changes->count(), 5 + 5 + 9);
    // The owner keeps the texts.
    EXPECT_EQ(postal->text(), u"75009"_s);
    EXPECT_EQ(street->text(), u"Boulevard"_s);

    // Switching to Belgium turns the completion on.
    a->setCountry(u"BE"_s);
    // Completion may have to wait for the capabilities, so it is waited for and not read directly.
    ASSERT_TRUE(kvtest::runUntil([a] { return a->completes(); }));
    postal->clear();
    type(postal, u"50"_s);
    ASSERT_TRUE(kvtest::runUntil([&] { return openPopup(a) != nullptr; }));
}

TEST_F(AddressFieldsTest, TheCountrySelect)
{
    struct Case {
        const char* name;
        QString country;
        bool changeable;
        // The default list has 13 countries; a country outside it is added, which makes 14.
        int items;
    };
    const std::vector<Case> cases = {
        {"a listed country", u"LU"_s, true, 13},
        {"a country outside the list comes last", u"JP"_s, false, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AddressFields* a = block(c.country, true, c.changeable);
        SelectField* select = a->countrySelect();
        ASSERT_TRUE(select);
        ASSERT_EQ(select->items().size(), c.items);
        // With 13 entries the last one is US, the end of the default list; with 14 it is the added
        // country itself.
        EXPECT_EQ(select->items().last().value.toString(), c.items == 14 ? c.country : u"US"_s);
        EXPECT_EQ(select->value().toString(), c.country);
        // Showing the select and being allowed to change it are separate options: in the second
        // case it is visible but locked.
        EXPECT_EQ(select->isEnabledForPicking(), c.changeable);
        delete a;
    }
    AddressFields* hidden = block(u"BE"_s);
    // Without showCountry there is no select at all, not a hidden one, so callers have to expect
    // null.
    EXPECT_EQ(hidden->countrySelect(), nullptr);
}

} // namespace
