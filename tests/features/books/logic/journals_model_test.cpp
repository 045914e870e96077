// The journals view's headless rules: what the cards and the grid list, the rules' order, the
// names shown for providers and fields, the code and label proposed for a series' new journal,
// the assignment choice, the editor's bodies and the busy mark shared by all rows.
#include <gtest/gtest.h>

#include <functional>

#include "features/books/logic/journals_model.h"
#include "l10n/app_locale.h"

using namespace kv;
using namespace kv::journals;
using namespace Qt::StringLiterals;

namespace {

// Builds a journal whose label follows from its code: "BNK" gets "BNK label", a text that
// EditorBodies later expects in the request body. The control account, IBAN, description and
// default flag are not set here, so a test that depends on one of them assigns it afterwards.
Journal jnl(std::int64_t id, const QString& code, const QString& type, bool active = true)
{
    Journal j;
    j.id = id;
    j.code = code;
    j.label = code + u" label"_s;
    j.type = type;
    j.isActive = active;
    return j;
}

// The provider is the argument that matters most: with one, the rule body and the label are built
// from the provider; without one, from the number series. The credit note flag changes which
// journal type fits, while the direction stays "sale" or "purchase".
DocumentSeries series(const QString& direction, const QString& numberSeries,
                      std::optional<QString> provider = std::nullopt, bool creditNote = false)
{
    DocumentSeries s;
    s.direction = direction;
    s.numberSeries = numberSeries;
    s.paymentProvider = std::move(provider);
    s.isCreditNote = creditNote;
    return s;
}

// Reduces a list to its codes in the order given, so one comparison checks both which journals are
// present and how they are sorted.
QStringList codes(const std::vector<Journal>& journals)
{
    QStringList out;
    for (const auto& j : journals)
        out << j.code;
    return out;
}

class JournalsModelTest : public ::testing::Test {
protected:
    // The expected texts below are French, and the labels take their language from this shared
    // locale object. Setting it before each test keeps the results independent of the order in
    // which tests run.
    void SetUp() override { AppLocale::instance().code.set(u"fr"_s); }
};

TEST_F(JournalsModelTest, JournalOrderPutsAnUnknownTypeFirstInTheGridAndInNoCard)
{
    // The input is out of order on purpose: VT2 comes before VT1 and the types are mixed. A
    // function that sorts and one that keeps the received order therefore give different results.
    const std::vector<Journal> sent{jnl(1, u"OD"_s, u"miscellaneous"_s), jnl(2, u"VT2"_s, u"sale"_s),
                                    jnl(3, u"BNK"_s, u"financial"_s),    jnl(4, u"XX"_s, u"odd_type"_s),
                                    jnl(5, u"VT1"_s, u"sale"_s),         jnl(6, u"ACH"_s, u"purchase"_s),
                                    jnl(7, u"Va"_s, u"sale"_s)};
    // Within a type, by code units: capitals sort before lower case.
    EXPECT_EQ(codes(gridOrder(sent)), (QStringList{u"XX"_s, u"VT1"_s, u"VT2"_s, u"Va"_s, u"ACH"_s, u"BNK"_s, u"OD"_s}));
    // The position -1 goes with XX standing ahead of the sale journals in the grid: a type that is
    // not recognised stays visible there instead of being dropped.
    EXPECT_EQ(typePosition(u"odd_type"_s), -1);
    // Without a translation, the label is the translation key itself, so the raw type can still be
    // read on screen.
    EXPECT_EQ(typeLabel(u"odd_type"_s), u"journals.type.odd_type"_s);
    EXPECT_EQ(typeLabel(u"sale_credit_note"_s), u"Notes de crédit ventes"_s);

    const auto groups = journalGroups(sent);
    QStringList types;
    for (const auto& g : groups)
        types << g.type;
    // Seven journals give four cards. The "sale_credit_note" type has a label of its own but no
    // journal in the input, so it gets no card, and neither does "odd_type".
    EXPECT_EQ(types, (QStringList{u"sale"_s, u"purchase"_s, u"financial"_s, u"miscellaneous"_s}))
        << "types without journals and unknown types have no card";
    // Unlike the grid, a card does not sort by code: ids 2, 5 and 7 stay in input order, giving
    // VT2, VT1, Va where the grid gives VT1, VT2, Va.
    EXPECT_EQ(codes(groups[0].journals), (QStringList{u"VT2"_s, u"VT1"_s, u"Va"_s})) << "service order in a card";
}

// The two cells depend on each other. The account cell shows the control account if there is one.
// A financial journal without one shows its IBAN there instead, or "-", and then has no separate
// IBAN cell, so the same number is not shown twice. The sale case shows that an IBAN stored on
// another type stays hidden.
TEST_F(JournalsModelTest, AccountAndIbanCells)
{
    Account control;
    control.id = 9;
    control.number = u"550000"_s;
    control.label = u"Banque"_s;
    // A null ibanCell and "-" mean different things: the first expects no cell at all, the second
    // a cell that is present with nothing to show.
    struct Case {
        const char* type;
        bool hasControl;
        const char* iban;
        const char* account;
        const char* ibanCell; // nullptr: no further cell
    } cases[] = {
        {"financial", true, "BE68 5390 0754 7034", "550000 · Banque", "BE68 5390 0754 7034"},
        {"financial", true, nullptr, "550000 · Banque", "-"},
        {"financial", false, "BE68 5390 0754 7034", "BE68 5390 0754 7034", nullptr},
        {"financial", false, nullptr, "-", nullptr},
        {"sale", true, "BE68 5390 0754 7034", "550000 · Banque", nullptr},
    };
    for (const auto& c : cases) {
        Journal j = jnl(1, u"J"_s, QString::fromLatin1(c.type));
        if (c.hasControl)
            j.controlAccount = control;
        if (c.iban)
            j.iban = QString::fromLatin1(c.iban);
        // The account text holds a middle dot, which takes two bytes in UTF-8, so it has to be
        // decoded as UTF-8. Reading it as Latin-1 would yield two characters and fail the
        // comparison.
        EXPECT_EQ(accountCell(j), QString::fromUtf8(c.account)) << c.type;
        if (c.ibanCell)
            EXPECT_EQ(ibanCell(j), QString::fromLatin1(c.ibanCell)) << c.type;
        else
            EXPECT_FALSE(ibanCell(j).has_value()) << c.type;
    }
}

TEST_F(JournalsModelTest, RulesByPriorityThenIdWithTheirShownValues)
{
    auto rule = [](std::int64_t id, std::int64_t priority, const QString& field, const QString& value,
                   const QString& direction = u"sale"_s) {
        JournalRule r;
        r.id = id;
        r.priority = priority;
        r.matchField = field;
        r.matchValue = value;
        r.direction = direction;
        return r;
    };
    // Id 9 is placed before id 4 at the same priority 50. A stable sort on priority alone would
    // return 9, 4, 1, so the expected 4, 9, 1 proves that the id breaks the tie.
    const auto ordered = ruleOrder({rule(1, 100, u"number_series"_s, u"F"_s), rule(9, 50, u"number_series"_s, u"F"_s),
                                    rule(4, 50, u"number_series"_s, u"F"_s)});
    // This has to be an ASSERT: the lines after it index three elements, which must not happen on
    // a shorter result.
    ASSERT_EQ(ordered.size(), 3u);
    EXPECT_EQ(ordered[0].id, 4);
    EXPECT_EQ(ordered[1].id, 9);
    EXPECT_EQ(ordered[2].id, 1);

    // The shown value depends on the field: "stripe" becomes a display name under payment_provider
    // but stays as typed under number_series. An empty provider is shown as "-", and a field
    // without a translation shows its key. The direction "refund" reads "Achats", so a value other
    // than "sale" and "purchase" still gets a label.
    struct Case {
        const char* field;
        const char* value;
        const char* direction;
        const char* criterion;
        const char* shown;
        const char* directionShown;
    } cases[] = {
        {"payment_provider", "paypal", "sale", "Moyen de paiement", "PayPal", "Ventes"},
        {"payment_provider", "stripe", "purchase", "Moyen de paiement", "Stripe", "Achats"},
        {"payment_provider", "sepa_debit", "sale", "Moyen de paiement", "Domiciliation SEPA", "Ventes"},
        {"payment_provider", "klarna", "refund", "Moyen de paiement", "Klarna", "Achats"},
        {"payment_provider", "", "sale", "Moyen de paiement", "-", "Ventes"},
        {"number_series", "stripe", "sale", "Série du numéro", "stripe", "Ventes"}, // not a provider here
        {"invoice_language", "fr", "sale", "journals.field.invoice_language", "fr", "Ventes"},
    };
    for (const auto& c : cases) {
        // Id and priority are both 1 because the three texts checked here come only from the
        // field, the value and the direction.
        const auto r =
            rule(1, 1, QString::fromLatin1(c.field), QString::fromLatin1(c.value), QString::fromLatin1(c.direction));
        EXPECT_EQ(fieldLabel(r.matchField), QString::fromUtf8(c.criterion)) << c.field;
        EXPECT_EQ(ruleValueText(r), QString::fromUtf8(c.shown)) << c.field << " " << c.value;
        EXPECT_EQ(directionLabel(r.direction), QString::fromUtf8(c.directionShown)) << c.direction;
    }
}

// A code is V for sales or A for purchases, followed by a short form of the provider or by the
// series in capitals with separators dropped, cut to six characters. "ach/2025 - b" gives
// AACH2025B, then AACH20. If the code is taken, a number from 2 upwards is added to at most the
// first five characters: VABCDE becomes VABCD2, and VFACT reaches VFACT10, seven characters. Taken
// codes are compared without regard to case, so "vst2" rules out VST2.
TEST_F(JournalsModelTest, SuggestedCodeAndLabel)
{
    struct Case {
        const char* name;
        DocumentSeries series;
        QStringList taken;
        const char* code;
        const char* label;
    } cases[] = {
        {"stripe sales beside VST and VST2",
         series(u"sale"_s, u"F"_s, u"stripe"_s),
         {u"VST"_s, u"vst2"_s},
         "VST3",
         "Ventes Stripe"},
        {"stripe purchases", series(u"purchase"_s, u"A"_s, u"stripe"_s), {}, "AST", "Achats Stripe"},
        {"paypal purchases", series(u"purchase"_s, u"A"_s, u"paypal"_s), {u"VPP"_s}, "APP", "Achats PayPal"},
        {"separators dropped, cut to six",
         series(u"purchase"_s, u"ach/2025 - b"_s),
         {},
         "AACH20",
         "Achats ach/2025 - b"},
        {"mollie codes from its series, labels from the provider",
         series(u"sale"_s, u"web-1"_s, u"mollie"_s),
         {},
         "VWEB1",
         "Ventes Mollie"},
        {"empty series", series(u"sale"_s, QString()), {}, "V", "Ventes "},
        {"seven characters once 2 to 9 are taken",
         series(u"sale"_s, u"FACT"_s),
         {u"VFACT"_s, u"VFACT2"_s, u"VFACT3"_s, u"VFACT4"_s, u"VFACT5"_s, u"VFACT6"_s, u"VFACT7"_s, u"VFACT8"_s,
          u"VFACT9"_s},
         "VFACT10",
         "Ventes FACT"},
        {"a long base counts from its first five",
         series(u"sale"_s, u"ABCDEFG"_s),
         {u"VABCDE"_s},
         "VABCD2",
         "Ventes ABCDEFG"},
    };
    for (const auto& c : cases) {
        // The list is rebuilt for each case, so codes taken in one case cannot push the numbering
        // of the next.
        std::vector<Journal> journals;
        std::int64_t id = 1;
        for (const auto& code : c.taken)
            journals.push_back(jnl(id++, code, u"miscellaneous"_s, false)); // any type, any state is taken
        EXPECT_EQ(suggestCode(c.series, journals), QString::fromLatin1(c.code)) << c.name;
        // The label does not depend on the existing journals. It joins the direction, a space and
        // the provider name or the unaltered series, so "ach/2025 - b" keeps here the separators
        // its code loses.
        EXPECT_EQ(suggestLabel(c.series), QString::fromUtf8(c.label)) << c.name;
    }
}

TEST_F(JournalsModelTest, SeriesRuleAssignHintAndDirection)
{
    const auto stripe = series(u"sale"_s, u"F"_s, u"stripe"_s);
    const Json body = seriesRuleBody(stripe, 42);
    // The body is compared as text, so the order of the keys counts as well as their values. With
    // a provider present, the rule matches on it and the series "F" does not appear.
    EXPECT_EQ(body.dump(), R"({"journal_id":42,"direction":"sale","match_field":"payment_provider",)"
                           R"("match_value":"stripe","priority":50,"is_active":true})");
    EXPECT_EQ(assignHint(stripe), u"Une règle sera créée : Moyen de paiement = Stripe."_s);

    const auto creditNote = series(u"purchase"_s, u"NC"_s, std::nullopt, true);
    // The credit note flag leaves no trace in the body: the direction remains "purchase" and the
    // match falls to the number series. Only the labels checked below tell a credit note series
    // apart.
    EXPECT_EQ(seriesRuleBody(creditNote, 7).dump(),
              R"({"journal_id":7,"direction":"purchase","match_field":"number_series",)"
              R"("match_value":"NC","priority":50,"is_active":true})");
    EXPECT_EQ(assignHint(creditNote), u"Une règle sera créée : Série du numéro = NC."_s);
    EXPECT_EQ(seriesDirectionLabel(creditNote), u"Notes de crédit achats"_s);
    EXPECT_EQ(seriesDirectionLabel(series(u"sale"_s, u"NV"_s, std::nullopt, true)), u"Notes de crédit ventes"_s);
    EXPECT_EQ(seriesDirectionLabel(series(u"purchase"_s, u"A"_s)), u"Achats"_s);
}

TEST_F(JournalsModelTest, AssignChoiceOffersActiveJournalsOfTheSeriesType)
{
    // For a purchase credit note series, two of the four journals qualify: id 1 has the plain
    // purchase type and id 3 is inactive, which leaves ids 2 and 4 in their input order.
    const std::vector<Journal> journals{jnl(1, u"ACH"_s, u"purchase"_s), jnl(2, u"NCA"_s, u"purchase_credit_note"_s),
                                        jnl(3, u"NCX"_s, u"purchase_credit_note"_s, false),
                                        jnl(4, u"NCB"_s, u"purchase_credit_note"_s)};
    auto creditNote = series(u"purchase"_s, u"NC"_s, std::nullopt, true);
    EXPECT_EQ(codes(assignCandidates(creditNote, journals)), (QStringList{u"NCA"_s, u"NCB"_s}));

    AssignChoiceModel first(creditNote, assignCandidates(creditNote, journals));
    EXPECT_FALSE(first.create());
    ASSERT_TRUE(first.selected());
    EXPECT_EQ(first.selected()->id, 2) << "without a current journal, the first candidate";
    EXPECT_EQ(first.submitKey(), u"common.save"_s);
    // Choosing to create a journal changes the button from save to continue, and submitting
    // remains possible although no existing journal is being assigned.
    first.setCreate(true);
    EXPECT_TRUE(first.canSubmit());
    EXPECT_EQ(first.submitKey(), u"common.continue"_s);

    // Id 4 is the second candidate, so selecting it cannot be confused with the fallback to the
    // first one.
    creditNote.journal = journals[3];
    AssignChoiceModel current(creditNote, assignCandidates(creditNote, journals));
    EXPECT_EQ(current.selected()->id, 4) << "the series' current journal when it is a candidate";
    creditNote.journal = journals[2];
    AssignChoiceModel inactive(creditNote, assignCandidates(creditNote, journals));
    EXPECT_EQ(inactive.selected()->id, 2) << "an inactive current journal is no candidate";

    // None of the journals has the sale type, so the candidate list is empty. The model then
    // starts in create mode with nothing selected.
    const auto sales = series(u"sale"_s, u"F"_s);
    AssignChoiceModel none(sales, assignCandidates(sales, journals));
    EXPECT_TRUE(none.create());
    EXPECT_FALSE(none.canChooseExisting());
    EXPECT_FALSE(none.selected());
    none.setCreate(false);
    EXPECT_TRUE(none.create()) << "the existing-journal choice cannot be made without candidates";
}

// A body exists only if the label, the code of a new journal and a newly typed IBAN pass their
// checks. Texts are trimmed and a blank description becomes null. The IBAN key appears for
// financial journals only; a new journal then adds code and type, an existing one is_default. The
// comparison is textual, so this key order is part of what is tested.
TEST_F(JournalsModelTest, EditorBodies)
{
    Account control;
    control.id = 31;
    control.number = u"400000"_s;
    Journal existing = jnl(5, u"BNK"_s, u"financial"_s);
    existing.description = u"Compte courant"_s;
    existing.iban = u"BE68539007547034"_s;
    existing.isDefault = true;
    existing.controlAccount = control;

    struct Case {
        const char* name;
        // Each case builds its own model through a function, because the scenarios edit the
        // model's fields step by step before asking for the body. The lambdas capture the existing
        // journal by copy, so no case can alter it for another.
        std::function<JournalEditorModel()> make;
        const char* body; // nullptr: nothing is sent
    } cases[] = {
        {"new financial journal sends iban compacted in capitals",
         [] {
             JournalEditorModel m(std::nullopt);
             m.code = u" bq2 "_s;
             m.label = u"  Banque 2 "_s;
             m.type = u"financial"_s;
             m.iban = u"  be68 5390 0754 7034 "_s;
             return m;
         },
         R"({"label":"Banque 2","description":null,"control_account_id":null,"iban":"BE68539007547034",)"
         R"("code":"BQ2","type":"financial"})"},
        {"switched back from financial sends no iban",
         [] {
             JournalEditorModel m(std::nullopt);
             m.code = u"V2"_s;
             m.label = u"Ventes 2"_s;
             m.type = u"financial"_s;
             // "BE68" alone is too short to be an IBAN. Once the type is back to sale it is
             // neither sent nor checked, so the leftover text does not block the body.
             m.iban = u"BE68"_s;
             m.type = u"sale"_s;
             return m;
         },
         R"({"label":"Ventes 2","description":null,"control_account_id":null,"code":"V2","type":"sale"})"},
        {"empty iban of a financial journal is null",
         [] {
             JournalEditorModel m(std::nullopt, {u"financial"_s, u"BQ"_s, u"Banque"_s, true});
             m.iban = u"   "_s;
             return m;
         },
         R"({"label":"Banque","description":null,"control_account_id":null,"iban":null,"code":"BQ",)"
         R"("type":"financial"})"},
        {"editing sends is_default, never code or type; a cleared description is null",
         [existing] {
             JournalEditorModel m(existing);
             // The new code is assigned to show that it is ignored: the expected body has no code
             // key at all, while the label and control account of the existing journal are carried
             // over.
             m.code = u"ZZZ"_s;
             m.description = u"  "_s;
             m.isDefault = false;
             return m;
         },
         R"({"label":"BNK label","description":null,"control_account_id":31,"iban":"BE68539007547034",)"
         R"("is_default":false})"},
        {"a typed IBAN that does not check is not sent",
         [] {
             JournalEditorModel m(std::nullopt, {u"financial"_s, u"BQ"_s, u"Banque"_s, true});
             // This differs from the number accepted in the next case only in its last digit, 4085
             // against 4084, so it is the check digits that reject it and not the length or
             // country.
             m.iban = u"BE03 7310 1866 4085"_s;
             return m;
         },
         nullptr},
        {"dashes and dots are no part of an IBAN",
         [] {
             JournalEditorModel m(std::nullopt, {u"financial"_s, u"BQ"_s, u"Banque"_s, true});
             m.iban = u"be03-7310-1866-4084"_s;
             return m;
         },
         R"({"label":"Banque","description":null,"control_account_id":null,"iban":"BE03731018664084","code":"BQ",)"
         R"("type":"financial"})"},
        {"the IBAN the journal came with goes back as it was, even one that does not check",
         [existing] {
             Journal stored = existing;
             // The check applies to a changed IBAN only. Otherwise a journal stored with such a
             // number could not be saved after an unrelated edit. The spaces are still removed on
             // the way out.
             stored.iban = u"BE00 1234 5678 9012"_s;
             JournalEditorModel m(stored);
             return m;
         },
         R"({"label":"BNK label","description":"Compte courant","control_account_id":31,)"
         R"("iban":"BE00123456789012",)"
         R"("is_default":true})"},
        {"missing label",
         [] {
             JournalEditorModel m(std::nullopt);
             m.code = u"X"_s;
             m.label = u"   "_s;
             return m;
         },
         nullptr},
        {"missing code of a new journal",
         [] {
             JournalEditorModel m(std::nullopt);
             m.label = u"Ventes"_s;
             return m;
         },
         nullptr},
    };
    for (const auto& c : cases) {
        // Where a body is expected but none is returned, value_or supplies an empty Json, so the
        // case fails as a text mismatch that names itself instead of reading an empty optional.
        const auto body = c.make().body();
        if (!c.body)
            EXPECT_FALSE(body.has_value()) << c.name;
        else
            EXPECT_EQ(body.value_or(Json()).dump(), c.body) << c.name;
    }

    // The preset fills code, label and type for a journal created from a series. The type is then
    // locked, since a different one would no longer fit that series.
    JournalEditorModel preset(std::nullopt, {u"sale"_s, u"VST3"_s, u"Ventes Stripe"_s, true});
    EXPECT_EQ(preset.code, u"VST3"_s);
    EXPECT_EQ(preset.label, u"Ventes Stripe"_s);
    EXPECT_FALSE(preset.typeEditable());
    EXPECT_EQ(preset.title(), u"Nouveau journal"_s);
    // Opening an existing journal locks the code, which agrees with the body never sending it. The
    // IBAN field shows because this journal is financial.
    JournalEditorModel edit(existing);
    EXPECT_FALSE(edit.codeEditable());
    EXPECT_TRUE(edit.showsIban());
    EXPECT_TRUE(edit.showsDefault());
    EXPECT_EQ(edit.title(), u"Journal BNK"_s);
    EXPECT_EQ(JournalEditorModel(std::nullopt).type, u"sale"_s);
}

// An edit is first stripped of everything but plain letters and digits. A result that is too long
// is refused whole and the earlier text returns; it is not cut, which is why pasting eight
// characters into an empty field leaves it empty. Case is kept at this stage, as "ab12" shows; the
// capitals come when the body is built.
TEST_F(JournalsModelTest, CodeFieldKeepsLettersAndDigitsAndSixTypedCharacters)
{
    struct Case {
        const char* before;
        const char* edited;
        const char* kept;
    } cases[] = {
        {"VT", "VT-", "VT"},
        {"VT", "VT ", "VT"},
        {"", "ab-1 2", "ab12"},
        {"ABCDEF", "ABCDEFG", "ABCDEF"}, // a seventh typed character is refused
        {"", "ABCDEFGH", ""},            // so is a paste past six
        {"VFACT10", "VFACT1", "VFACT1"}, // a seven-character proposal can be shortened
        {"VFACT10", "VFACT10X", "VFACT10"},
        {"", "VFACT10", ""},
        {"VST", "VSTé", "VST"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JournalEditorModel::codeAfterEdit(QString::fromUtf8(c.before), QString::fromUtf8(c.edited)),
                  QString::fromUtf8(c.kept))
            << c.before << " -> " << c.edited;
}

// The mark stores an id without the kind of row it belongs to. Rules and journals with equal ids
// are thus held together, which is accepted here as expected behaviour. Assigning a series has no
// row id, so it uses the reserved value kSeriesRule, and an ordinary row id leaves assignBusy
// false.
TEST_F(JournalsModelTest, OneBusyMarkForEveryKindOfRow)
{
    BusyMark busy;
    EXPECT_FALSE(busy.rowBusy(7));
    busy.set(7); // a rule with id 7 is being toggled
    EXPECT_TRUE(busy.rowBusy(7)) << "a journal with the same id is held too";
    EXPECT_FALSE(busy.rowBusy(8));
    EXPECT_FALSE(busy.assignBusy());
    busy.set(BusyMark::kSeriesRule);
    EXPECT_TRUE(busy.assignBusy());
    busy.clear();
    EXPECT_FALSE(busy.assignBusy());
}

} // namespace
