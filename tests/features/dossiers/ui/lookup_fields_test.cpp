// The lookup fields: their headless rules (VAT verdicts, legal forms, NACE lists, logos) and
// the company and VAT fields against the in-process test service.
#include <gtest/gtest.h>

#include <algorithm>

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "features/dossiers/ui/company_lookup_field.h"
#include "kit/fields/lookup_kit.h"
#include "kit/fields/lookup_source_badge.h"
#include "features/dossiers/logic/lookup_state.h"
#include "features/dossiers/ui/vat_number_field.h"
#include "kit/navigation/navigator.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "support/memory_secret_store.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "theme/palette.h"
#include "util/async.h"
#include "util/preferences.h"

using namespace kv;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// One state object goes through the whole sequence, so each expectation rests on the calls before
// it. Reordering the steps changes what is tested.
TEST(LookupRules, VatFieldDropsACheckOnceTheNumberChanges)
{
    // AppLocale is one shared instance, so the language is set here instead of being inherited
    // from whichever test ran before.
    AppLocale::instance().code.set(u"en"_s);
    lookup::VatFieldState state;
    EXPECT_TRUE(state.recompute(QString(), u"BE"_s) == false); // nothing typed: no verdict, nothing to show
    EXPECT_FALSE(state.formatValid().has_value());
    // The sample carries correct Belgian check digits: 1234567 mod 97 is 48, and 97 - 48 = 49, the
    // last two digits. Another number used here has to satisfy the same sum.
    EXPECT_TRUE(state.recompute(u"0123.456.749"_s, u"BE"_s));
    EXPECT_EQ(state.formatValid(), true);
    // The verdict is passed together with the number it belongs to, in its compact form, while the
    // text last computed had dots. The state has to see both as one number to show the verdict.
    state.setChecked(VatCheckResult{true, std::nullopt, u"Acme"_s}, u"BE0123456749"_s);
    EXPECT_EQ(state.status().tone, lookup::Tone::success);
    // Only the end is compared, so the wording of the verdict can change without breaking the
    // test.
    EXPECT_TRUE(state.status().text.endsWith(u" · Acme"_s));
    state.recompute(u"BE0123456749"_s, u"BE"_s); // same number in another form: kept
    EXPECT_TRUE(state.check().has_value());
    // The last digit is missing, so this is no longer the number the verdict was given for.
    state.recompute(u"BE012345674"_s, u"BE"_s);
    EXPECT_FALSE(state.check().has_value());
    state.recompute(u"BE0123456749"_s, u"BE"_s); // typed back: the dropped verdict stays dropped
    EXPECT_FALSE(state.check().has_value());
    // A refused number brings a message and no name; the message takes the place after the
    // separator.
    state.setChecked(VatCheckResult{false, u"Unknown to VIES."_s, std::nullopt}, u"BE0123456749"_s);
    EXPECT_TRUE(state.status().text.endsWith(u" · Unknown to VIES."_s));
    // An error replaces the whole status, including the refusal set just before: this comparison
    // is for equality, not for the ending.
    state.setError(u"Service down"_s);
    EXPECT_EQ(state.status().text, u"Service down"_s);
}

TEST(LookupRules, LegalForms)
{
    const QString lang = u"fr"_s;
    // The same text goes into label and labelFr, so the French expectations hold whichever of the
    // two is read.
    auto form = [](QString code, QString label, std::optional<QString> abbr, bool common) {
        LegalForm f;
        f.code = code;
        f.label = label;
        f.labelFr = label;
        f.abbreviation = abbr;
        f.isCommon = common;
        return f;
    };
    // The cache is shared by the whole run; entries left by another test could otherwise answer
    // the lookups below.
    LegalFormCache::clear();
    LegalFormCache::put(u"be"_s, {form(u"014"_s, u"Société anonyme"_s, u"SA"_s, false),
                                  form(u"610"_s, u"Société à responsabilité limitée"_s, u"SRL"_s, true),
                                  form(u"017"_s, u"ASBL"_s, std::nullopt, false)});
    // The list was stored under "be" and the form as "SRL", so both the country and the
    // abbreviation are matched without regard to case.
    EXPECT_EQ(LegalFormCache::resolve(u"BE"_s, u"srl"_s)->code, u"610"_s);
    EXPECT_EQ(LegalFormCache::resolve(u"BE"_s, u"014"_s)->code, u"014"_s);
    // The third form has no abbreviation; an empty query must not be taken as a match for it.
    EXPECT_FALSE(LegalFormCache::resolve(u"BE"_s, u""_s).has_value());
    const auto forms = lookup::commonFirst({form(u"a"_s, u"A"_s, {}, false), form(u"b"_s, u"B"_s, {}, true)});
    EXPECT_EQ(forms.front().code, u"b"_s);
    EXPECT_EQ(lookup::legalFormDisplay(form(u"610"_s, u"Société à responsabilité limitée"_s, u"SRL"_s, true), lang),
              u"SRL · Société à responsabilité limitée"_s);
    // Without an abbreviation the label stands alone, with no separator in front.
    EXPECT_EQ(lookup::legalFormDisplay(form(u"017"_s, u"ASBL"_s, {}, false), lang), u"ASBL"_s);
    const std::vector<LegalForm> all = {form(u"610"_s, u"Société à responsabilité limitée"_s, u"SRL"_s, true),
                                        form(u"014"_s, u"Société anonyme"_s, u"SA"_s, false)};
    EXPECT_EQ(lookup::filterLegalForms(all, u"srl"_s, std::nullopt, lang).size(), 1u);
    // "soci" begins both labels, while "srl" above is found only through the abbreviation of 610.
    EXPECT_EQ(lookup::filterLegalForms(all, u"soci"_s, std::nullopt, lang).size(), 2u);
    // The whole text has to match. "sa" also occurs inside "responsabilité" of the first form, so
    // a search for a part of the text would wrongly give 610.
    EXPECT_EQ(lookup::legalFormForText(all, u"sa"_s, lang)->code, u"014"_s);
    EXPECT_FALSE(lookup::legalFormForText(all, u"nothing"_s, lang).has_value());

    using P = lookup::LegalFormPayload;
    // The payload is a text and a code. No list is passed in, so SRL comes from the Belgian forms
    // put in the cache above.
    EXPECT_EQ(lookup::legalFormPayload(u"BE"_s, std::nullopt, u"610"_s, {}, {}, lang), (P{u"SRL"_s, u"610"_s}));
    // 999 is not a known form but is made of digits: it is kept as the code, and the text falls
    // back to the last text passed in.
    EXPECT_EQ(lookup::legalFormPayload(u"BE"_s, std::nullopt, u"999"_s, u"001"_s, u"Old"_s, lang),
              (P{u"Old"_s, u"999"_s}));
    // Unknown and not a number: the input becomes the text and there is no code.
    EXPECT_EQ(lookup::legalFormPayload(u"BE"_s, std::nullopt, u"Coop"_s, {}, {}, lang), (P{u"Coop"_s, std::nullopt}));
    // The input equals the code passed after it, so the pair comes back as it was although the
    // cache does not know 001.
    EXPECT_EQ(lookup::legalFormPayload(u"BE"_s, std::nullopt, u"001"_s, u"001"_s, u"Old"_s, lang),
              (P{u"Old"_s, u"001"_s}));
    EXPECT_EQ(lookup::legalFormPayload(u"BE"_s, std::nullopt, u""_s, {}, {}, lang), P{});
}

TEST(LookupRules, NaceLists)
{
    NaceCode a{u"62010"_s, u"Programmation"_s, {}, {}, {}, {}, {}};
    NaceCode b{u"70220"_s, u"Conseil"_s, {}, {}, {}, {}, {}};
    auto one = lookup::naceAdd({}, a, u"fr"_s);
    // Adding gives an optional, empty when the code is already in the list, so it is asserted
    // before it is dereferenced.
    ASSERT_TRUE(one);
    EXPECT_EQ(one->front().classification, u"MAIN"_s);
    auto two = lookup::naceAdd(*one, b, u"fr"_s);
    ASSERT_TRUE(two);
    EXPECT_EQ(two->back().classification, u"SECO"_s);
    EXPECT_FALSE(lookup::naceAdd(*two, a, u"fr"_s).has_value()); // already there
    // Only the classifications change places; 62010 stays at index 0 and 70220 at index 1.
    const auto swapped = lookup::naceSetMain(*two, u"70220"_s);
    EXPECT_EQ(swapped[0].classification, u"SECO"_s);
    EXPECT_EQ(swapped[1].classification, u"MAIN"_s);
    // This starts again from two, where 70220 is still secondary. Starting from swapped, where it
    // is already main, would not show that the remaining code is promoted.
    const auto rest = lookup::naceRemove(*two, u"62010"_s);
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].classification, u"MAIN"_s);
    EXPECT_TRUE(lookup::naceRemove(rest, u"70220"_s).empty());
}

TEST(LookupRules, LogosAndVerdictMarks)
{
    Company c;
    c.name = u"Acme"_s;
    c.enterpriseNumber = u"0403.170.701"_s;
    c.vatNumber = u"BE 123"_s; // seven digits or fewer: ignored
    c.logoUrl = u"https://img.example/logo.png"_s;
    Company noPicture;
    noPicture.enterpriseNumber = u"0417497106"_s;
    const auto logos = lookup::logosOf({c, noPicture});
    // One entry, not two: the second company has a number but no logo, and the VAT number of the
    // first is too short to be a key of its own.
    ASSERT_EQ(logos.size(), 1u);
    EXPECT_EQ(logos[0].first, u"0403170701"_s);
    CompanyLookupHit hit;
    // The country prefix is ignored when matching, so this finds the key 0403170701.
    hit.vatNumber = u"BE0403170701"_s;
    EXPECT_EQ(lookup::linkedLogo(logos, hit), c.logoUrl);
    hit.vatNumber = u"403170701"_s; // the stored key carries a leading zero
    EXPECT_EQ(lookup::linkedLogo(logos, hit), c.logoUrl);

    CompanyLookupHit both;
    both.rawIdentifier = u"1"_s;
    both.peppolRegistered = true;
    both.viesValid = true;
    // The hit already carries both verdicts, so there is nothing left to check.
    EXPECT_TRUE(lookup::verifyCandidates({both}, {}, {}).empty());
    CompanyLookupHit plain;
    plain.rawIdentifier = u"2"_s;
    EXPECT_FALSE(lookup::verdictMarks(plain, std::nullopt, false).any);
    // The same hit pulses when the last argument is true, even though no verdict is known yet.
    EXPECT_TRUE(lookup::verdictMarks(plain, std::nullopt, true).pulsing);
    plain.viesValid = false;
    plain.activeFlag = false;
    plain.status = u"ST"_s;
    EXPECT_FALSE(lookup::verdictMarks(plain, std::nullopt, false).euShown); // inactive: no EU badge
    // Only activeFlag changes between the two calls, so it alone decides whether the refused VIES
    // verdict is shown.
    plain.activeFlag = true;
    const auto marks = lookup::verdictMarks(plain, std::nullopt, false);
    EXPECT_TRUE(marks.euShown);
    EXPECT_FALSE(marks.euValid);
    EXPECT_EQ(marks.euTooltipKey, u"lookup.vies_franchise"_s);
}

TEST(LookupRules, SourceBadgeAndCountryLabel)
{
    // The badge is built after the switch to Dutch because KBO is the Dutch abbreviation of the
    // register.
    AppLocale::instance().code.set(u"nl"_s);
    LookupSourceBadge badge(u"companysearch"_s);
    EXPECT_EQ(badge.text(), u"KBO"_s);
    EXPECT_EQ(badge.color(), lookupcolors::violet());
    // A source the badge does not know shows its raw identifier in blue, so a new register from
    // the service still gets a readable badge.
    badge.setSource(u"future_register"_s);
    EXPECT_EQ(badge.text(), u"future_register"_s);
    EXPECT_EQ(badge.color(), lookupcolors::blue());
    EXPECT_EQ(lookup::countryLabel(u"ZZ"_s), u"ZZ"_s);
    EXPECT_TRUE(lookup::countryLabel(u"BE"_s).startsWith(u"BE · "_s));
    // The shared language is put back for later tests. The checks above are EXPECTs, which do not
    // leave the test early, so this line is reached even when one fails.
    AppLocale::instance().code.set(u"en"_s);
}

// ---- against the test service -------------------------------------------------------------
namespace {

class LookupFieldsTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        AppLocale::instance().code.set(u"en"_s);
        Palette p = ThemeHub::instance().palette();
        // The palette is copied, changed and handed back whole, because ThemeHub is shared and
        // gives it out as one value.
        p.reduceMotion = true;
        ThemeHub::instance().setPalette(p);
        // With this shared cache emptied, each test loads the capabilities from its own service
        // instead of reusing those of an earlier test.
        LookupCapabilityCache::clear();
        // chopped(3) removes the last three characters of the base address, so this line depends
        // on the length of its ending.
        client =
            std::make_unique<ApiClient>(ApiClient::dioFor(baseUrl().chopped(3)), prefs, vault, device, adminToken());
        nav.resize(1000, 700);
        nav.open(RouteKind::page, page);
        nav.show();
        // Key and focus events need an active window; the tests move the focus and type into real
        // fields.
        nav.activateWindow();
        kvtest::drainEvents();
    }

    CompanyLookupField* companyField(QString country)
    {
        CompanyLookupField::Options o;
        o.country = std::move(country);
        auto* f = new CompanyLookupField(client.get(), o, page);
        // Without a delay a search starts as soon as events run, so draining the events is enough
        // to tell whether one was made.
        f->setDebounce(0ms);
        f->setGeometry(40, 40, 760, 90);
        f->show();
        // The search mode depends on the capabilities, so a test may read it only after this wait.
        // It is an EXPECT because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(kvtest::runUntil([f] { return f->capabilitiesLoaded(); }));
        return f;
    }

    kv::Preferences prefs;
    kvtest::MemorySecretStore vault;
    // Takes references to vault and prefs, so it has to stay declared after them: members are
    // built in the order of declaration.
    kv::DeviceIdentity device{vault, prefs};
    std::unique_ptr<ApiClient> client;
    Navigator nav;
    QWidget* page = new QWidget;
};

} // namespace

TEST_F(LookupFieldsTest, AHitChosenFillsTheFieldAndReachesTheOwner)
{
    CompanyLookupField* f = companyField(u"BE"_s);
    ASSERT_TRUE(f->isSearchMode());
    // The spy is attached before any input, so the signal cannot be missed.
    QSignalSpy sheets(f, &CompanyLookupField::sheetFetched);
    f->field()->edit()->setFocus();
    QTest::keyClicks(f->field()->edit(), u"boulan"_s);
    ASSERT_TRUE(kvtest::runUntil([f] { return f->popup()->isOpen(); }));
    const auto& hits = f->hits();
    const auto it = std::find_if(hits.begin(), hits.end(),
                                 [](const CompanyLookupHit& h) { return h.name == u"Boulangerie Dumont"_s; });
    // The loop below runs up to and including this position, so it must not be the end.
    ASSERT_NE(it, hits.end());
    // The first Down highlights the first option, so a hit at index 2 takes three presses.
    for (auto i = hits.begin(); i <= it; ++i)
        QTest::keyClick(f->field()->edit(), Qt::Key_Down);
    QTest::keyClick(f->field()->edit(), Qt::Key_Return);
    ASSERT_TRUE(kvtest::runUntil([&] { return sheets.count() == 1; }));
    EXPECT_EQ(f->text(), u"Boulangerie Dumont"_s);
    EXPECT_EQ(f->messageText(), Strings::of(u"lookup.applied"_s, {{u"name"_s, u"Boulangerie Dumont"_s}}));
    EXPECT_FALSE(f->isBusy());
}

TEST_F(LookupFieldsTest, ANumberIsNormalisedBeforeItIsFetchedAndOneCharacterAsksNothing)
{
    CompanyLookupField* f = companyField(u"BE"_s);
    f->field()->edit()->setFocus();
    QTest::keyClicks(f->field()->edit(), u"b"_s);
    // Lets a search without delay start, so that the empty request list below means something.
    kvtest::drainEvents();
    EXPECT_TRUE(service().requestsTo("/v1/lookup/search").empty());
    EXPECT_TRUE(f->messageText().isEmpty());
    f->field()->edit()->clear();
    QSignalSpy sheets(f, &CompanyLookupField::sheetFetched);
    QTest::keyClicks(f->field()->edit(), u"0403.170.701"_s);
    QTest::keyClick(f->field()->edit(), Qt::Key_Return);
    ASSERT_TRUE(kvtest::runUntil([&] { return sheets.count() == 1; }));
    // The dots are dropped and the country of the field is put in front: 0403.170.701 is asked for
    // as BE0403170701.
    EXPECT_FALSE(service().requestsTo("/v1/lookup/companies/BE0403170701").empty());
}

TEST_F(LookupFieldsTest, AFailureShowsItsMessageAndTheOwnerHearsNothing)
{
    CompanyLookupField* f = companyField(u"LU"_s);
    EXPECT_FALSE(f->isSearchMode()); // no name search for Luxembourg
    QSignalSpy sheets(f, &CompanyLookupField::sheetFetched);
    f->field()->edit()->setText(u"LU99999999"_s);
    f->detectButton()->click();
    // Before the lookup starts the field may also be idle, so the wait asks for a message as well.
    ASSERT_TRUE(kvtest::runUntil([f] { return !f->isBusy() && !f->messageText().isEmpty(); }));
    EXPECT_EQ(sheets.count(), 0);
    // The request was really made, so the silence above comes from the failure and not from a
    // lookup that never started.
    EXPECT_FALSE(service().requestsTo("/v1/lookup/companies/LU99999999").empty());
}

TEST_F(LookupFieldsTest, VatFieldNormalisesOnLeavingAndChecksWithTheRegister)
{
    auto* edit = new QLineEdit;
    VatNumberField::Options o;
    o.country = u"BE"_s;
    o.showVerify = true;
    auto* f = new VatNumberField(client.get(), edit, o, page);
    f->setGeometry(40, 160, 560, 80);
    f->show();
    QSignalSpy changed(f, &VatNumberField::changed);
    EXPECT_FALSE(f->formatValid().has_value());
    EXPECT_FALSE(f->verifyButton()->isEnabled());
    edit->setFocus();
    QTest::keyClicks(edit, u"403.170.701/,"_s); // a slash and a comma cannot be typed
    EXPECT_EQ(edit->text(), u"403.170.701"_s);
    // Typing reports changes of its own; counting from here shows that normalising the text adds
    // exactly one.
    const int typed = changed.count();
    f->verifyButton()->setFocus(); // leave the field
    kvtest::drainEvents();
    // The nine digits typed get a leading zero, lose their dots and take the country prefix:
    // 403.170.701 becomes BE0403170701.
    EXPECT_EQ(edit->text(), u"BE0403170701"_s);
    EXPECT_EQ(changed.count(), typed + 1);
    EXPECT_EQ(f->formatValid(), true);
    f->verify();
    // Idle alone is not enough, since the field is idle before the check too; the status has to
    // have arrived.
    ASSERT_TRUE(kvtest::runUntil([f] { return !f->isBusy() && !f->statusText().isEmpty(); }));
    EXPECT_EQ(f->statusText(), Strings::of(u"vat.verified_valid"_s) + u" · Boulangerie Dumont"_s);
    edit->setFocus();
    // This leaves BE040317070, one digit short: the verdict of the register gives way at once to
    // the format message.
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(f->statusText(), Strings::of(u"vat.invalid_format"_s));
}
