// The sheet's values: what a save sends, what a draft restores (bad values included), the values
// another program stored outside the lists, the dock's id, and when the art. 30bis row shows.
#include <gtest/gtest.h>

#include <QTimeZone>

#include "features/third_parties/logic/third_party_form.h"
#include "l10n/app_locale.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// The extra keys are laid over the base record and replace those of the same name: a test that
// passes country "PL" gets a Polish supplier that keeps id 7 and code F001.
ThirdParty party(Json extra = Json::object())
{
    Json j = {{"id", 7}, {"type", "supplier"}, {"code", "F001"}, {"name", "Atelier Dubois SRL"}, {"country", "BE"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        j[it.key()] = it.value();
    return ThirdParty::fromJson(j);
}

// The direction is what the tests choose; the code follows from the id, so id 3 gives "V3".
VatCode vatCode(std::int64_t id, const char* direction)
{
    return VatCode::fromJson(
        Json{{"id", id}, {"code", "V" + std::to_string(id)}, {"label", "x"}, {"rate", 21}, {"direction", direction}});
}

Account account(std::int64_t id, const char* number)
{
    return Account::fromJson(Json{{"id", id}, {"number", number}, {"label", "x"}});
}

// An absent key and a null are different answers here: a new party without a code sends no code
// key at all, while blanks typed over the stored F001 send an explicit null.
TEST(ThirdPartyPayload, CodeIsLeftOutWhenNewAndNullWhenEmptied)
{
    ThirdPartyFormValues v;
    v.setText(u"name"_s, u"  Nouvelle SA "_s);
    const Json created = v.payload(u"customer"_s, true);
    EXPECT_FALSE(created.contains("code"));
    EXPECT_EQ(created.at("name"), "Nouvelle SA");
    EXPECT_EQ(created.at("type"), "customer");

    // The party lives until the end of this statement, so the test relies on the form values
    // holding no pointer to it afterwards.
    ThirdPartyFormValues edited = ThirdPartyFormValues::fromParty(std::make_unique<ThirdParty>(party()).get(), {}, {});
    edited.setText(u"code"_s, u"   "_s);
    const Json updated = edited.payload(u"supplier"_s, false);
    ASSERT_TRUE(updated.contains("code"));
    EXPECT_TRUE(updated.at("code").is_null());
}

TEST(ThirdPartyPayload, BankTermsVatAndEmptyTexts)
{
    struct Case {
        const char* key;
        QString typed;
        Json sent;
    };
    // A nullptr stands for a JSON null, which blank texts become. Bank numbers lose spaces, dots
    // and dashes and go to capitals. The payment terms have to be a number as a whole: "30  " is
    // sent as the number 30, but "30 jours" gives null and not 30.
    const Case cases[] = {
        {"iban", u"be68 5390 0754 7034"_s, "BE68539007547034"},
        {"bic", u" gkcc bebb "_s, "GKCCBEBB"},
        {"iban", u"  "_s, nullptr},
        {"iban", u"be03-7310.1866-4084"_s, "BE03731018664084"},
        {"payment_terms_days", u"30  "_s, 30},
        {"payment_terms_days", u"30 jours"_s, nullptr},
        {"payment_terms_days", u""_s, nullptr},
        {"email", u"  "_s, nullptr},
        {"city", u" Namur "_s, "Namur"},
    };
    for (const Case& c : cases) {
        ThirdPartyFormValues v;
        v.setText(u"name"_s, u"X"_s);
        v.setText(QString::fromLatin1(c.key), c.typed);
        // The values are compared as JSON, types included: payment terms sent as the text "30"
        // would not equal the number 30.
        EXPECT_EQ(v.payload(u"customer"_s, true).at(c.key), c.sent) << c.key << " " << c.typed.toStdString();
    }
}

// A fresh form has Belgium as its country, so bare digits get the prefix BE. With France chosen, a
// number typed with its own "fr" keeps that one prefix, in capitals, and does not get a second.
TEST(ThirdPartyPayload, VatNumberIsNormalisedWithTheFormsCountry)
{
    ThirdPartyFormValues v;
    v.setText(u"name"_s, u"X"_s);
    v.setText(u"vat_number"_s, u"0417.497.106"_s);
    EXPECT_EQ(v.payload(u"customer"_s, true).at("vat_number"), "BE0417497106");
    v.country = u"FR"_s;
    v.setText(u"vat_number"_s, u"fr59 542051180"_s);
    EXPECT_EQ(v.payload(u"customer"_s, true).at("vat_number"), "FR59542051180");
}

// These are the values of a form in which just the name was filled in: the two choices without an
// answer go out as null, with their keys present, while the currency and the VAT status have real
// defaults.
TEST(ThirdPartyPayload, NoneTypeAndNoLanguageAreSentAsNull)
{
    ThirdPartyFormValues v;
    v.setText(u"name"_s, u"X"_s);
    const Json p = v.payload(u"supplier"_s, true);
    EXPECT_TRUE(p.at("form_281_50_type").is_null());
    EXPECT_TRUE(p.at("language").is_null());
    EXPECT_EQ(p.at("currency"), "EUR");
    EXPECT_EQ(p.at("vat_status"), "subject");
}

// Values another program stored outside the lists must survive a save of an unrelated edit.
TEST(ThirdPartyPayload, UnlistedStoredValuesGoBackUnchanged)
{
    const ThirdParty stored = party({{"currency", "JPY"},
                                     {"vat_status", "franchise"},
                                     {"form_281_50_type", "royalties"},
                                     {"country", "PL"},
                                     {"default_vat_code_id", 55},
                                     {"default_vat_code", {{"id", 55}, {"code", "S21"}, {"direction", "sale"}}}});
    // The list of codes passed in holds id 1 alone, so the stored code 55 is known just from the
    // copy inside the party. An id looked up in the list and dropped when not found would be lost
    // on this save.
    ThirdPartyFormValues v = ThirdPartyFormValues::fromParty(&stored, {vatCode(1, "purchase")}, {});
    v.setText(u"notes"_s, u"rappel"_s);
    const Json p = v.payload(u"supplier"_s, false);
    EXPECT_EQ(p.at("currency"), "JPY");
    EXPECT_EQ(p.at("vat_status"), "franchise");
    EXPECT_EQ(p.at("form_281_50_type"), "royalties");
    EXPECT_EQ(p.at("country"), "PL");
    EXPECT_EQ(p.at("default_vat_code_id"), 55);
    using namespace third_party_form;
    // The choices offered are the listed ones plus the current value at the end when it is not
    // among them. A listed value such as EUR leaves the list as it was, without a duplicate.
    EXPECT_EQ(offered(listedCurrencies(), v.currency).last(), u"JPY"_s);
    EXPECT_EQ(offered(listedCurrencies(), u"EUR"_s), listedCurrencies());
    EXPECT_EQ(offered(listedVatStatuses(), v.vatStatus).size(), listedVatStatuses().size() + 1);
}

TEST(ThirdPartyFormFill, GuessesAnIndividualUnlessMarkedOrChosenByHand)
{
    const ThirdParty person = party({{"name", "Jean Dupont"}, {"code", "C9"}});
    EXPECT_TRUE(ThirdPartyFormValues::fromParty(&person, {}, {}).naturalPerson);
    // The same party with the fourth argument set: the guess is off and the stored answer, not an
    // individual, stands.
    EXPECT_FALSE(ThirdPartyFormValues::fromParty(&person, {}, {}, true).naturalPerson);
    const ThirdParty company = party({{"vat_number", "BE0417497106"}});
    EXPECT_FALSE(ThirdPartyFormValues::fromParty(&company, {}, {}).naturalPerson);
}

TEST(ThirdPartyDraft, RoundTripsAndRefusesBadValues)
{
    const std::vector<VatCode> codes = {vatCode(3, "purchase")};
    const std::vector<Account> accounts = {account(9, "604000")};
    ThirdPartyFormValues typed;
    typed.setText(u"name"_s, u" Brasserie "_s);
    typed.currency = u"USD"_s;
    typed.language = u"nl"_s;
    typed.defaultVatCodeId = 3;
    typed.defaultAccountId = 9;
    typed.legalFormCode = u"014"_s;
    // A draft keeps texts as typed, outer blanks included, whereas a payload trims them. The
    // missing id, for a party not yet saved, is written as null.
    const Json data = typed.draftData(std::nullopt, u"supplier"_s);
    EXPECT_TRUE(data.at("third_party_id").is_null());
    EXPECT_EQ(data.at("fields").at("name"), " Brasserie ");

    // Over the record's own choices: the draft's legal form, and its cleared activity.
    ThirdPartyFormValues restored;
    restored.legalFormCode = u"610"_s;
    restored.naceCode = u"56101"_s;
    restored.applyDraft(data, codes, accounts);
    EXPECT_EQ(restored.legalFormCode, u"014"_s);
    EXPECT_EQ(restored.naceCode, std::nullopt);
    EXPECT_EQ(restored.text(u"name"_s), u" Brasserie "_s);
    EXPECT_EQ(restored.currency, u"USD"_s);
    EXPECT_EQ(restored.language, u"nl"_s);
    // The draft holds ids alone; the code and the account themselves are found again in the lists
    // passed to applyDraft.
    EXPECT_EQ(restored.defaultVatCode->id, 3);
    EXPECT_EQ(restored.defaultAccount->id, 9);

    // A draft written by hand or an older build: wrong types and values outside the lists.
    const Json bad = {{"fields", {{"name", nullptr}, {"city", 1000}, {"unknown", "x"}}},
                      {"country", ""},
                      {"language", "xx"},
                      {"currency", 12},
                      {"vat_status", "maybe"},
                      {"form_281_50", 3},
                      {"natural_person", "true"},
                      {"default_vat_code_id", "3"},
                      {"default_account_id", 404},
                      {"legal_form_code", 14}};
    // Starting from filled values makes each refusal visible: a choice the draft cannot set must
    // still show what it held before, such as USD after the currency 12, or account 9 after the
    // unknown id 404.
    ThirdPartyFormValues kept = restored;
    // Set to true first, so that the false below proves a change: the text "true" is not taken as
    // a yes, and it does not leave the old value either.
    kept.naturalPerson = true;
    kept.applyDraft(bad, codes, accounts);
    // Texts follow another rule than choices: a null empties the field, and a number is taken as
    // its digits.
    EXPECT_EQ(kept.text(u"name"_s), QString());
    EXPECT_EQ(kept.text(u"city"_s), u"1000"_s);
    EXPECT_EQ(kept.country, u"BE"_s);
    EXPECT_EQ(kept.language, u"nl"_s);
    EXPECT_EQ(kept.currency, u"USD"_s);
    EXPECT_EQ(kept.vatStatus, u"subject"_s);
    EXPECT_EQ(kept.form28150, u"none"_s);
    EXPECT_FALSE(kept.naturalPerson);
    EXPECT_EQ(kept.defaultVatCodeId, 3);
    EXPECT_EQ(kept.defaultAccountId, 9);
    // Not a code, or not said at all (an older draft): the values stay.
    EXPECT_EQ(kept.legalFormCode, u"014"_s);
    kept.naceCode = u"69201"_s;
    // An activity absent from the draft is kept, unlike the null in the first draft above, which
    // cleared it.
    kept.applyDraft(Json{{"fields", Json::object()}}, codes, accounts);
    EXPECT_EQ(kept.naceCode, u"69201"_s);
}

// A saved party is identified by its id, and its type does not appear; an unsaved one has its type
// in place of the id, so a new supplier and a new customer get different docks. The title trims
// the name.
TEST(ThirdPartyDock, IdAndTitle)
{
    AppLocale::instance().code.set(u"fr"_s);
    EXPECT_EQ(thirdPartyDockId(DossierToken{u"tok"_s}, 42, u"customer"_s), u"third_party:tok:42"_s);
    EXPECT_EQ(thirdPartyDockId(DossierToken{u"tok"_s}, std::nullopt, u"supplier"_s), u"third_party:tok:new-supplier"_s);
    EXPECT_EQ(thirdPartyDockTitle(true, u"supplier"_s, u" Brasserie "_s), u"Nouveau fournisseur · Brasserie"_s);
    EXPECT_EQ(thirdPartyDockTitle(false, u"supplier"_s, u"Brasserie"_s), u"Tiers · Brasserie"_s);
}

TEST(ThirdPartyRetainment, RowShowsForBelgianPartiesOfBelgianDossiers)
{
    struct Case {
        QString pack, country, vat;
        bool shown;
    };
    // The dossier has to be Belgian, and then either the country or the VAT prefix is enough. Case
    // and separators do not matter, so "b-e0123" counts as BE. The last case is a fully Belgian
    // party in a French dossier, which shows nothing.
    const Case cases[] = {
        {u"BE"_s, u"FR"_s, u"be 0123.456.789"_s, true}, {u"be"_s, u"be"_s, u""_s, true},
        {u"BE"_s, u"FR"_s, u"FR59542051180"_s, false},  {u"BE"_s, u"NL"_s, u"b-e0123"_s, true},
        {u"FR"_s, u"BE"_s, u"BE0417497106"_s, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(showsRetainment(c.pack, c.country, c.vat), c.shown) << c.country.toStdString() << c.vat.toStdString();
}

TEST(ThirdPartyChecks, MergeKeepsWhatTheAnswerLacks)
{
    ThirdPartyCheckState s = ThirdPartyCheckState::of(nullptr);
    EXPECT_EQ(s.activityStatus, u"unknown"_s);
    const ThirdParty before = party({{"vies_valid", true},
                                     {"vies_name", "DUBOIS"},
                                     {"peppol_registered", true},
                                     {"retainment_status", "obligation"},
                                     {"retainment_social_pct", 35}});
    s = ThirdPartyCheckState::of(&before);
    const QDateTime now(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc());
    // No VIES answer, no check time, an active register: the known validity and Peppol stay.
    s.mergeCheck(party({{"activity_status", "ACTIVE"}}), now);
    EXPECT_EQ(s.viesValid, true);
    EXPECT_EQ(s.peppolRegistered, true);
    EXPECT_EQ(s.activityStatus, u"active"_s);
    EXPECT_EQ(s.activityCheckedAt, now);
    EXPECT_EQ(s.retainmentStatus, u"obligation"_s);
    EXPECT_FALSE(s.viesUnavailable);
    EXPECT_EQ(s.revision, 1);

    // The same lack of a VIES answer, but with no earlier validity to fall back on: here VIES
    // counts as unavailable, whereas the state above kept its known true.
    ThirdPartyCheckState never;
    never.mergeCheck(party(), now);
    EXPECT_TRUE(never.viesUnavailable);

    // A false validity with a check time is a real answer, so the party counts as not VAT
    // registered. The retainment status is also brought to the form's own spelling, NO_OBLIGATION
    // becoming noObligation.
    ThirdPartyCheckState refused;
    refused.mergeCheck(party({{"vies_valid", false},
                              {"vies_checked_at", "2026-03-02T09:00:00Z"},
                              {"activity_status", "active"},
                              {"retainment_status", "NO_OBLIGATION"}}),
                       now);
    EXPECT_TRUE(refused.notVatRegistered());
    EXPECT_EQ(refused.retainmentStatus, u"noObligation"_s);
}

} // namespace
