/*
 * Exercises the document editor's logic without a widget: typed numbers, line amounts in cents,
 * the form read from a service answer, the rule for saving, the save body and the message shown
 * afterwards. A JSON literal goes through formFromPayload, the test changes the resulting form as
 * a user would, and the result is read back through canSave, totals or saveBody. The fixture sets
 * the French locale before each test, since the expected number texts and messages are in French.
 */
#include <gtest/gtest.h>

#include "features/sales/logic/document_editor_model.h"
#include "l10n/app_locale.h"

using namespace kv;
using namespace kv::editor;
using namespace Qt::StringLiterals;

namespace {

// The parse result is dereferenced unchecked, so it takes literals known to parse, written with a
// dot such as "121.01"; comma input goes through readNumber.
Decimal editorDec(const char* text) { return *Decimal::parse(QString::fromLatin1(text)); }

// Quantity, price and discount stay raw text, as typed in the form, so the amounts below also
// cover their parsing. Description and account keep their defaults.
EditorLine line(const char* qty, const char* price, const char* discount = "", int rate = 21,
                const char* category = "S")
{
    EditorLine l;
    l.quantity = QString::fromUtf8(qty);
    l.unitPrice = QString::fromUtf8(price);
    l.discount = QString::fromUtf8(discount);
    l.vatRate = Decimal(rate);
    l.category = QString::fromLatin1(category);
    return l;
}

// Joins the keys in the order the object yields them, so one string comparison pins both which
// keys are sent and their order.
std::string keysOf(const Json& body)
{
    std::string out;
    for (const auto& [key, value] : body.items())
        out += (out.empty() ? "" : ",") + key;
    return out;
}

Account account(std::int64_t id, const char* number)
{
    Account a;
    a.id = id;
    a.number = QString::fromLatin1(number);
    return a;
}

class DocumentEditor : public ::testing::Test {
protected:
    // The locale is a process-wide singleton, so it is set before each test rather than taken as
    // an earlier one left it.
    void SetUp() override { AppLocale::instance().code.set(u"fr"_s); }
};

TEST_F(DocumentEditor, TypedNumbersReadAndWrite)
{
    // A space groups thousands, and a comma or a dot may mark the decimals, but "1.234,56" mixes
    // both and reads as 0. Blank and unreadable text also give 0 instead of an error.
    struct C {
        const char* typed;
        const char* read;
    } reads[] = {{"1 234,5", "1234.5"}, {"1.234,56", "0"},      {"-2", "-2"},           {"", "0"},
                 {"abc", "0"},          {"1234,56", "1234.56"}, {"1 234.56", "1234.56"}};
    for (const C& c : reads)
        EXPECT_EQ(readNumber(QString::fromUtf8(c.typed)), editorDec(c.read)) << c.typed;
    // A whole number is written without decimals, a fraction gets at least two, and a third
    // decimal brings a fourth: 2.5 gives "2,50" and 0.125 gives "0,1250".
    struct F {
        const char* value;
        const char* text;
    } writes[] = {{"2", "2"}, {"2.5", "2,50"}, {"0.125", "0,1250"}, {"-3", "-3"}};
    for (const F& f : writes)
        EXPECT_EQ(formatNumber(editorDec(f.value)), QString::fromLatin1(f.text)) << f.value;
}

TEST_F(DocumentEditor, LineAmountsRoundHalvesAwayFromZeroExactly)
{
    // 0,125 is 12.5 cents, so net is 13, and 21% of 13 is 2.73, so VAT is 3; the negative line
    // mirrors it. A discount of 150 counts as 100 and one of -5 as 0. A blank quantity makes the
    // net 0, and category E carries no VAT even at rate 21.
    struct C {
        EditorLine l;
        std::int64_t net;
        std::int64_t vat;
    } cases[] = {
        {line("1", "0,125"), 13, 3},
        {line("1", "-0,125"), -13, -3},
        // Binary fractions put these just under the half: 100 and 28 cents.
        {line("1", "1,005"), 101, 21},
        {line("1", "0,285"), 29, 6},
        {line("1", "100", "150"), 0, 0},
        {line("1", "100", "-5"), 10000, 2100},
        {line("", "50"), 0, 0},
        {line("2", "10", "", 9), 2000, 180},
        {line("1", "100", "", 21, "E"), 10000, 0},
    };
    for (const C& c : cases) {
        EXPECT_EQ(c.l.netCents(), c.net) << c.l.unitPrice.toStdString() << " " << c.l.discount.toStdString();
        EXPECT_EQ(c.l.vatCents(), c.vat) << c.l.unitPrice.toStdString();
    }
}

TEST_F(DocumentEditor, PayloadFillsTheForm)
{
    const std::vector<Account> accounts{account(700, "700000"), account(701, "701000")};
    const Json payload = Json::parse(R"({
        "document": {"number": "F-1", "subject": null, "document_date": "2024-03-05", "due_date": "soon",
                     "vat_regime": "intra_community_vat", "third_party_name": "Acme"},
        "booked": true, "lines_source": "ubl",
        "lines": [
          {"description": "a", "quantity": null, "unit_price": 10, "vat_rate": 6},
          {"description": "b", "vat_rate": 0, "account_id": "700"},
          {"description": "c", "vat_category": "Z", "vat_rate": 9, "account_id": 999},
          {"description": "d", "vat_rate": null, "vat_category": "bogus"}
        ]})");
    const EditorForm form = formFromPayload(payload, accounts);
    EXPECT_TRUE(form.filled);
    EXPECT_EQ(form.number, u"F-1"_s);
    EXPECT_TRUE(form.subject.isEmpty());
    EXPECT_EQ(form.documentDate, QDate(2024, 3, 5));
    // "soon" is no date, so the field stays unset rather than failing the whole load.
    EXPECT_FALSE(form.dueDate.has_value());
    EXPECT_TRUE(form.booked);
    EXPECT_EQ(form.linesSource, u"ubl"_s);
    ASSERT_EQ(form.lines.size(), 4u);
    EXPECT_EQ(form.lines[0].category, u"S"_s); // a rate above 0 without a category
    // The payload's null quantity falls back to 1.
    EXPECT_EQ(form.lines[0].quantity, u"1"_s);
    EXPECT_EQ(form.lines[1].category, u"K"_s); // rate 0: the regime's
    // The payload gives this id as the string "700"; it is still matched to the account with the
    // numeric id 700.
    ASSERT_TRUE(form.lines[1].account.has_value());
    EXPECT_EQ(form.lines[1].account->id, 700);
    EXPECT_EQ(form.lines[2].category, u"Z"_s);
    // A known category is kept with its rate as sent: Z does not force the 9 to 0.
    EXPECT_EQ(form.lines[2].vatRate, Decimal(9));
    // Id 999 is not among the accounts passed in, so the line is left without one.
    EXPECT_FALSE(form.lines[2].account.has_value());
    // "bogus" is dropped as a category, and with a null rate the line takes the regime's K, like
    // the line at rate 0.
    EXPECT_EQ(form.lines[3].category, u"K"_s);

    // An unknown regime becomes vat_applicable and an unknown source becomes empty, so neither
    // text reaches the form.
    const EditorForm other =
        formFromPayload(Json::parse(R"({"document": {"vat_regime": "weird"}, "lines_source": "x"})"), {});
    EXPECT_EQ(other.regime, u"vat_applicable"_s);
    EXPECT_TRUE(other.linesSource.isEmpty());
    ASSERT_EQ(other.lines.size(), 1u); // the blank line, whatever the regime
    EXPECT_EQ(other.lines[0].quantity, u"1"_s);
    EXPECT_EQ(other.lines[0].unitPrice, u"0"_s);
    EXPECT_TRUE(other.lines[0].discount.isEmpty());
    EXPECT_EQ(other.lines[0].vatRate, Decimal(21));
}

TEST_F(DocumentEditor, SaveStaysOffUntilALoadFilledTheForm)
{
    // A failed load, or an answer without its document, leaves nothing a save may write back.
    for (const char* answer : {R"({})", R"({"lines": [{"description": "x"}]})", R"([])"}) {
        EditorForm form = formFromPayload(Json::parse(answer), {});
        form.documentDate = QDate(2024, 1, 1); // a date picked afterwards
        // The date is set, so what holds the save back here is the missing document alone.
        EXPECT_FALSE(form.canSave()) << answer;
    }
    // An empty document object is enough to count as filled; canSave then still asks for a
    // document date.
    EditorForm filled = formFromPayload(Json::parse(R"({"document": {}})"), {});
    EXPECT_FALSE(filled.canSave()); // no document date
    filled.documentDate = QDate(2024, 1, 1);
    EXPECT_TRUE(filled.canSave());
}

TEST_F(DocumentEditor, RegimeAndNewLines)
{
    EditorForm form = formFromPayload(Json::parse(R"({"document": {}, "lines": [{"vat_rate": 21, "account_id": 5}]})"),
                                      {account(5, "600")});
    form.setRegime(u"export"_s);
    EXPECT_EQ(form.lines[0].category, u"G"_s);
    // Changing the regime rewrites the line's category and leaves its rate at 21.
    EXPECT_EQ(form.lines[0].vatRate, Decimal(21));
    form.addLine();
    EXPECT_EQ(form.lines[1].category, u"G"_s);
    // The new line takes the regime's category with a zero rate, and account 5, which the first
    // line already has.
    EXPECT_EQ(form.lines[1].vatRate, Decimal{});
    ASSERT_TRUE(form.lines[1].account.has_value());
    EXPECT_EQ(form.lines[1].account->id, 5);
}

TEST_F(DocumentEditor, SaveBody)
{
    EditorForm form = formFromPayload(Json::parse(R"({"document": {"number": " F-1 ", "document_date": "2024-03-05"},
        "lines": [{"description": " a ", "quantity": 0, "unit_price": 1.5, "discount_pct": 150, "vat_rate": 9,
                   "vat_category": "S", "account_id": 7}]})"),
                                      {account(7, "700")});
    // Blanks the 0 from the payload, so the 1 expected below comes from saveBody's own fallback.
    // The amounts treat the same blank as 0.
    form.lines[0].quantity = u""_s;
    const Json body = saveBody(form, true);
    EXPECT_EQ(keysOf(body), "number,document_date,due_date,subject,communication,vat_regime,book,lines");
    EXPECT_EQ(body["number"], "F-1");
    EXPECT_EQ(body["document_date"], "2024-03-05");
    // A due date that is not set is sent as an explicit null, not left out.
    EXPECT_TRUE(body["due_date"].is_null());
    EXPECT_EQ(body["book"], true);
    const Json& l = body["lines"][0];
    EXPECT_EQ(keysOf(l), "description,quantity,unit_price,discount_pct,vat_rate,vat_category,account_id");
    EXPECT_EQ(l["description"], "a");
    EXPECT_EQ(l["quantity"], 1);
    EXPECT_EQ(l["unit_price"], 1.5);
    // The 150 of the payload is capped at 100, as in the line amounts.
    EXPECT_EQ(l["discount_pct"], 100);
    EXPECT_EQ(l["vat_rate"], 9);
    EXPECT_EQ(l["account_id"], 7);
}

TEST_F(DocumentEditor, OutcomeMessage)
{
    // The message starts with the saved text and adds one part per outcome, joined by a middle
    // dot. A booking without an entry id contributes its error text instead, and an answer that is
    // no object leaves the first part alone.
    struct C {
        const char* answer;
        QString message;
    } cases[] = {
        {R"({})", u"Pièce enregistrée"_s},
        {R"({"brevalund": {"status": "pushed"}, "booking": {"entry_id": 4}})",
         u"Pièce enregistrée · Brevalund mis à jour · Pièce comptabilisée"_s},
        {R"({"brevalund": {"status": "failed", "error": "down"}})",
         u"Pièce enregistrée · Brevalund non mis à jour : down"_s},
        {R"({"booking": {"entry_id": null, "error": "Période clôturée"}})", u"Pièce enregistrée · Période clôturée"_s},
        {R"([])", u"Pièce enregistrée"_s},
    };
    for (const C& c : cases)
        EXPECT_EQ(outcomeMessage(Json::parse(c.answer)), c.message) << c.answer;
}

TEST_F(DocumentEditor, ChangedTotal)
{
    // One line of 100 at 21% totals 121.00 with VAT, so 121.00 is unchanged and a single cent more
    // is a change.
    EditorForm form;
    form.lines = {line("1", "100")};
    EXPECT_FALSE(totalChanged(editorDec("121.00"), form.totals()));
    EXPECT_TRUE(totalChanged(editorDec("121.01"), form.totals()));
}

} // namespace
