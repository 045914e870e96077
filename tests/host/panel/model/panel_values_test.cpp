// The panel's values read from the service's JSON, tolerantly, and the texts derived from them.
#include <gtest/gtest.h>

#include "panel_values.h"

using namespace Qt::StringLiterals;
using kv::panel::Json;
using kv::panel::QxDossier;
using kv::panel::QxHit;

namespace {

TEST(PanelValues, DossierFieldsReadTolerantly)
{
    // Each case checks the fields its JSON is about, except the first, which compares the whole
    // dossier.
    struct Case {
        const char* json;
        std::function<void(const QxDossier&)> check;
    };
    // The rule throughout is that a value of the wrong type counts as absent and does not spoil
    // the rest of the dossier. The last case applies it to range: 1e300 fits no integer, so the
    // count is 0.
    const std::vector<Case> cases{
        {R"({"token":"d1","name":"Acme"})",
         [](const QxDossier& d) {
             // Comparing whole objects shows that every field missing from the JSON keeps its
             // default value.
             QxDossier expected;
             expected.id = u"d1"_s;
             expected.name = u"Acme"_s;
             EXPECT_EQ(d, expected);
         }},
        {R"({"token":"d","to_process":2.9,"bank_pending":"3","linked":"true"})",
         [](const QxDossier& d) {
             // A fraction is cut, not rounded: 2.9 gives 2. The text "3" is not taken for a
             // number, nor "true" for a boolean.
             EXPECT_EQ(d.toProcess, 2);
             EXPECT_EQ(d.bankPending, 0);
             EXPECT_FALSE(d.linked);
         }},
        {R"({"token":"d","vat_due":{"period":"2024 T2"}})",
         [](const QxDossier& d) {
             // The period and the due date are read separately, so one can be present without the
             // other.
             EXPECT_EQ(d.vatPeriod, u"2024 T2"_s);
             EXPECT_FALSE(d.vatDue);
         }},
        {R"({"token":"d","vat_due":"2024-07-20"})",
         [](const QxDossier& d) {
             // A bare string in place of the object is not taken as the due date, although it
             // looks like one.
             EXPECT_FALSE(d.vatPeriod);
             EXPECT_FALSE(d.vatDue);
         }},
        {R"({"token":"d","collaborators":["Ann",3],"code":12,"firm":null})",
         [](const QxDossier& d) {
             // A single entry that is not a string empties the whole list: "Ann" is dropped along
             // with the 3.
             EXPECT_TRUE(d.collaborators.isEmpty());
             EXPECT_FALSE(d.code);
             EXPECT_FALSE(d.firm);
         }},
        {R"({"token":"d","icon_url":5,"logo_url":"https://x/l.png","linked":true})",
         [](const QxDossier& d) {
             // The icon's address comes first and the logo's is the fallback, which also applies
             // when the icon is there but is not a string.
             EXPECT_EQ(d.logoUrl, u"https://x/l.png"_s);
             EXPECT_TRUE(d.linked);
         }},
        {R"({"token":"d","icon_url":"https://x/i.png","logo_url":"https://x/l.png"})",
         [](const QxDossier& d) { EXPECT_EQ(d.logoUrl, u"https://x/i.png"_s); }},
        {R"({"token":"d","to_process":1e300})", [](const QxDossier& d) { EXPECT_EQ(d.toProcess, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        c.check(QxDossier::fromJson(Json::parse(c.json)));
    }
}

TEST(PanelValues, InitialsDigitsAndHaystack)
{
    struct Case {
        QString name;
        QString initials;
    };
    // At most two words count, so "X" is left out of "SA", and runs of blanks do not produce empty
    // words. An accent written as a separate character stays with its letter. A name with nothing
    // to show gives "?".
    for (const Case& c : std::vector<Case>{{u"Acme"_s, u"A"_s},
                                           {u"  société   anonyme X "_s, u"SA"_s},
                                           {QString(), u"?"_s},
                                           {u"   "_s, u"?"_s},
                                           {u"e\u0301cole du Parc"_s, u"E\u0301D"_s}}) {
        QxDossier d;
        d.name = c.name;
        EXPECT_EQ(d.initials(), c.initials) << c.name.toStdString();
    }

    QxDossier none;
    // The VAT and enterprise numbers are joined by a space even when both are missing, so the
    // result is that space and not an empty string.
    EXPECT_EQ(none.digits(), u" "_s);
    QxDossier d;
    d.name = u"Société Générale"_s;
    d.vatNumber = u"BE 0412.345.678"_s;
    d.enterpriseNumber = u"0412.345.678"_s;
    d.legalForm = u"S.A."_s;
    d.collaborators = {u"Émile"_s};
    // The country prefix, the blank and the dots all go, so a number can be found by its digits
    // however it was typed.
    EXPECT_EQ(d.digits(), u"0412345678 0412345678"_s);
    // The searchable text keeps the "be" of the VAT number, unlike the digits above. Dots vanish
    // without leaving a gap, which turns "S.A." into "sa".
    EXPECT_EQ(d.haystack(), u"societe generale be 0412345678 0412345678 sa emile"_s);
}

TEST(PanelValues, GroupsAndIdentities)
{
    // Names must match exactly: a capital or a hyphen in place of the underscore gives no group.
    EXPECT_EQ(kv::panel::groupFromText(u"credit_note"_s), QxHit::Group::credit_note);
    EXPECT_FALSE(kv::panel::groupFromText(u"Sale"_s));
    EXPECT_FALSE(kv::panel::groupFromText(u"credit-note"_s));
    // Both hits have remote id 7. The group in front keeps their identities apart; with the number
    // alone, a merge would take them for one hit.
    QxHit bank{.group = QxHit::Group::bank, .remoteId = 7};
    QxHit sale{.group = QxHit::Group::sale, .remoteId = 7};
    EXPECT_EQ(kv::panel::hitId(bank), u"bank-7"_s);
    EXPECT_EQ(kv::panel::hitId(sale), u"sale-7"_s);
}

// Folded character by character: the same as decomposing, dropping the marks and folding the case.
TEST(PanelValues, FoldingDropsMarksCaseAndDots)
{
    struct Case {
        QString text, folded;
    };
    // Æ and Ø are letters of their own, with no mark to remove, so they only change case, while Å
    // loses its ring. U+01D6 is u with a diaeresis and a macron, hence removing one layer of marks
    // would not be enough.
    for (const Case& c : std::vector<Case>{{u"Électricité Liège"_s, u"electricite liege"_s},
                                           {u"e\u0301cole"_s, u"ecole"_s},
                                           {u"\u01D6"_s, u"u"_s}, // ǖ: two marks deep
                                           {u"S.A. 12.345.67"_s, u"sa 1234567"_s},
                                           {u"ÆØÅ Ñ Ç"_s, u"æøa n c"_s},
                                           {u"\U0001D400"_s, u"\U0001D400"_s}}) // outside the BMP, as it is
        EXPECT_EQ(kv::panel::foldText(c.text), c.folded) << c.text.toStdString();
}

TEST(PanelValues, TrimsAndCountsAsTheUserSees)
{
    // Besides the newline, the text is surrounded by a no-break space, an em space and an
    // ideographic space, which a trim limited to ASCII would leave in place.
    EXPECT_EQ(kv::panel::trimUnicode(u"\u00a0\u2003ab\u3000\n"_s), u"ab"_s);
    // Length is counted in characters as displayed, not in UTF-16 units: the accented e takes two
    // units and the flag four, yet each counts as one.
    EXPECT_EQ(kv::panel::perceivedLength(u"e\u0301"_s), 1);
    EXPECT_EQ(kv::panel::perceivedLength(u"\U0001F1E7\U0001F1EA"_s), 1); // one flag
    EXPECT_EQ(kv::panel::perceivedLength(u"ab"_s), 2);
}

} // namespace
