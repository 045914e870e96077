// The resolver's comparison without a widget: which fields differ between two records once
// texts are normalised, amounts read as cents and dates as calendar days; what each field
// reads as; the merge options each mode offers; and the bodies an import's merge sends.
#include <gtest/gtest.h>

#include "features/documents/logic/duplicate_comparison.h"
#include "l10n/app_locale.h"
#include "services/endpoints/document_imports.h"

using namespace Qt::StringLiterals;
using namespace kv;

namespace {

// Feeds hand-written JSON to the comparison code and checks the plain values that come back.
// Literals pass through dupCandidate and dupSide, or through DocumentImport::fromJson, to become
// DuplicateSide objects, which duplicateDiffers, duplicateDifferingFields and display then read;
// the later tests cover merge options, their texts and the request bodies. The fixture switches
// the shared AppLocale to English before each test and to French afterwards, because expected
// texts such as "Not validated" are English. Amount and date formats are handed to display as
// arguments instead.
class DupCompareTest : public ::testing::Test {
protected:
    void SetUp() override { AppLocale::instance().code.set(u"en"_s); }
    // Runs after a failed assertion too, so a test that stops early still leaves French behind for
    // whatever uses the singleton next.
    void TearDown() override { AppLocale::instance().code.set(u"fr"_s); }
    const docdetails::AmountFormat amounts{NumberFormatStyle::anglo, u"en"_s};
    // Day comes first, so 2025-03-12 is expected as 12/03/2025.
    const DateFormat dates{u"dd/MM/yyyy"_s, QLocale(u"en"_s)};
};

// The literal must be a JSON object, since a missing id is filled in with 7 by key. An id that is
// given stays as written, which SidesOfCandidates and MergeBodies rely on.
DuplicateCandidate dupCandidate(const char* json)
{
    Json value = Json::parse(json);
    if (!value.contains("id"))
        value["id"] = 7;
    return DuplicateCandidate::fromJson(value);
}

// Leaves out the optional title argument of fromCandidate, so the side gets its generic title.
DuplicateSide dupSide(const char* json) { return DuplicateSide::fromCandidate(dupCandidate(json)); }

// One row: two candidate literals, the field key to compare and the expected answer. The name is
// printed when the row fails.
struct DupDiffCase {
    const char* name;
    const char* field;
    const char* left;
    const char* right;
    bool differs;
};

// A value missing on one side is no difference for number, gross or lines. The counterparty is
// stricter: BE1 against a bare name differs although both names are Acme, while equal VAT numbers
// match whatever the names say. Origin has a default, so an absent one still differs from
// kestravon.
TEST_F(DupCompareTest, WhatCountsAsADifference)
{
    // Amounts meet as whole cents: 100.004 becomes 10000 and equals 100, 100.01 becomes 10001 and
    // differs, and 10.005 rounds up to 1001, the same as 10.01. Rows expected to differ under two
    // spellings, such as communication against structured_communication or lines_count against a
    // lines array, also show that both keys are read, because a missing value would count as
    // equal.
    const DupDiffCase cases[] = {
        {"case, spaces, dots, dashes, slashes and plus", "number", R"({"number": "INV-2025/001 +A."})",
         R"({"number": "inv 2025.001a"})", false},
        {"another number", "number", R"({"number": "INV-1"})", R"({"number": "INV-2"})", true},
        {"a number on one side only", "number", R"({"number": "INV-1"})", R"({})", false},
        {"an empty number against a number", "number", R"({"number": ""})", R"({"number": "INV-1"})", false},
        {"structured communications", "communication", R"({"communication": "+++090/9337/55493+++"})",
         R"({"structured_communication": "090 9337 55493"})", false},
        {"a structured communication between stars", "communication",
         R"({"communication": "***090/9337/55493***"})", R"({"structured_communication": "+++090/9337/55493+++"})",
         false},
        {"another structured communication", "communication", R"({"communication": "***090/9337/55493***"})",
         R"({"structured_communication": "+++090/9337/55494+++"})", true},
        {"free communications", "communication", R"({"communication": "Facture 12"})",
         R"({"communication": "facture 13"})", true},
        {"VAT numbers written apart", "counterparty", R"({"counterparty": {"vat_number": "BE 0123.456.789"}})",
         R"({"counterparty": {"vat_number": "be0123456789", "name": "Other name"}})", false},
        {"a VAT number against a name only", "counterparty",
         R"({"counterparty": {"name": "Acme", "vat_number": "BE1"}})", R"({"counterparty": {"name": "Acme"}})", true},
        {"names compared without a VAT number", "counterparty", R"({"third_party_name": "ACME S.A."})",
         R"({"third_party_name": "acme sa"})", false},
        {"100.004 is 100.00", "gross", R"({"amount_gross": 100.004})", R"({"amount_gross": 100})", false},
        {"100.01 is not 100.00", "gross", R"({"amount_gross": 100.01})", R"({"amount_gross": 100.00})", true},
        {"half a cent rounds away from zero", "net", R"({"amount_net": 10.005})", R"({"amount_net": 10.01})", false},
        {"totals object", "vat", R"({"totals": {"vat": 21}})", R"({"amount_vat": 21.0})", false},
        {"an amount on one side only", "gross", R"({"amount_gross": 5})", R"({})", false},
        {"same day at another time", "date", R"({"date": "2025-03-12T08:00:00"})",
         R"({"document_date": "2025-03-12T23:30:00"})", false},
        {"another day", "date", R"({"date": "2025-03-12"})", R"({"date": "2025-03-13"})", true},
        {"due dates", "due_date", R"({"due_date": "2025-04-01"})", R"({"due_date": "2025-04-02"})", true},
        {"no line count", "lines", R"({"lines_count": 2})", R"({})", false},
        {"line counts", "lines", R"({"lines_count": 2})", R"({"lines": [{}, {}, {}]})", true},
        {"an absent origin is the sibling product", "origin", R"({})", R"({"origin": "brevalund"})", false},
        {"origins", "origin", R"({"origin": "kestravon"})", R"({})", true},
        {"locks", "locked", R"({"accountant_locked": true})", R"({"locked": false})", true},
        {"document statuses", "status", R"({"status": "booked"})", R"({"status": "pending"})", true},
        {"two imports are both unvalidated", "status", R"({"type": "import", "status": "ready"})",
         R"({"type": "import", "status": "duplicate"})", false},
    };
    for (const DupDiffCase& c : cases)
        EXPECT_EQ(duplicateDiffers(dupSide(c.left), dupSide(c.right), QString::fromLatin1(c.field)), c.differs)
            << c.name;
}

// Two amounts with the same figures in different currencies give no differing field, yet each side
// prints its own currency code. A missing amount prints a bare dash with no currency after it.
TEST_F(DupCompareTest, CurrencyIsShownButNeverCompared)
{
    // Number, gross and net are the same on both sides, so the currency is the one thing that
    // could produce a difference.
    const DuplicateSide euro = dupSide(R"({"number": "A", "amount_gross": 121, "amount_net": 100, "currency": "EUR"})");
    const DuplicateSide dollar =
        dupSide(R"({"number": "A", "amount_gross": 121, "amount_net": 100, "currency": "USD"})");
    EXPECT_TRUE(duplicateDifferingFields(euro, dollar).isEmpty());
    EXPECT_EQ(euro.display(u"gross"_s, amounts, dates), u"121.00 EUR"_s);
    EXPECT_EQ(dollar.display(u"gross"_s, amounts, dates), u"121.00 USD"_s);
    EXPECT_EQ(dupSide("{}").display(u"gross"_s, amounts, dates), u"-"_s);
}

TEST_F(DupCompareTest, AnImportAgainstImportsAndDocuments)
{
    // The values to compare sit under "extracted" here, with amounts under "totals", whereas a
    // candidate carries them at its top level.
    const DocumentImport imported = DocumentImport::fromJson(Json::parse(R"({
        "id": 5, "original_name": "scan.pdf", "kind": "pdf", "status": "duplicate",
        "extracted": {"number": "F-1", "date": "2025-03-12", "currency": "EUR",
                      "counterparty": {"name": "Acme"}, "lines": [{}, {}],
                      "totals": {"net": 100, "vat": 21, "gross": 121}}})"));
    const DuplicateSide left = DuplicateSide::fromImport(imported);
    // "f 1" matches F-1 once case and separators are dropped. Date, net, VAT and counterparty are
    // left out, and a value absent from one side adds no difference. The statuses, duplicate and
    // ready, both count as not validated.
    const DuplicateSide otherImport = dupSide(R"({"type": "import", "number": "f 1", "amount_gross": 121,
                                                   "status": "ready", "lines_count": 2})");
    EXPECT_TRUE(duplicateDifferingFields(left, otherImport).isEmpty());
    EXPECT_EQ(left.display(u"status"_s, amounts, dates), otherImport.display(u"status"_s, amounts, dates));
    EXPECT_EQ(left.display(u"status"_s, amounts, dates), u"Not validated"_s);

    // With no "type" this candidate is a document, so its status is compared for real and its
    // absent origin falls back to the sibling product. The expected list is ordered: status has to
    // come before origin.
    const DuplicateSide document = dupSide(R"({"number": "F-1", "amount_gross": 121, "status": "pending"})");
    EXPECT_EQ(duplicateDifferingFields(left, document), (QStringList{u"status"_s, u"origin"_s}));

    // Without extraction nothing the analysis reads can differ.
    const DuplicateSide bare = DuplicateSide::fromImport(DocumentImport::fromJson(Json::parse(R"({"id": 6})")));
    // The import type matters here. It keeps status and origin equal to the bare side, so the
    // empty result speaks for the extracted fields alone; against a document those two would be
    // listed, as just above.
    const DuplicateSide full = dupSide(R"({"type": "import", "number": "Z", "amount_gross": 9, "amount_net": 1,
        "amount_vat": 2, "date": "2020-01-01", "due_date": "2020-02-01", "communication": "x", "lines_count": 4,
        "counterparty": {"name": "Other"}})");
    EXPECT_TRUE(duplicateDifferingFields(bare, full).isEmpty());
}

TEST_F(DupCompareTest, WhatEachFieldReads)
{
    // No currency is given, yet net is expected with EUR, which pins the default. The VAT amount
    // is left out so that its dash can be checked on an otherwise filled side.
    const DuplicateSide s = dupSide(R"({"number": "INV-7", "date": "2025-03-12T22:00:00", "amount_net": 1234.5,
        "counterparty": {"name": "Acme", "vat_number": "BE0123456789"}, "status": "merged",
        "accountant_locked": true})");
    // "archived" has no label of its own and is expected back unchanged. The other fields are
    // absent and read as a dash, except locked, where absence reads as Editable.
    const DuplicateSide empty = dupSide(R"({"status": "archived"})");
    // Rows point at the two sides above, which must outlive the table. Expected texts are QString
    // because the middle dot in the counterparty row is not ASCII.
    struct {
        const DuplicateSide* side;
        const char* field;
        QString shown;
    } const cases[] = {
        {&s, "counterparty", u"Acme · BE0123456789"_s},
        {&empty, "counterparty", u"-"_s},
        {&s, "number", u"INV-7"_s},
        {&empty, "number", u"-"_s},
        {&s, "date", u"12/03/2025"_s},
        {&empty, "due_date", u"-"_s},
        {&s, "net", u"1,234.50 EUR"_s},
        {&s, "vat", u"-"_s},
        {&empty, "lines", u"-"_s},
        {&s, "status", u"Merged"_s},
        {&empty, "status", u"archived"_s},
        {&s, "origin", u"Brevalund"_s},
        {&s, "locked", u"Locked"_s},
        {&empty, "locked", u"Editable"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.side->display(QString::fromLatin1(c.field), amounts, dates), c.shown) << c.field;
    EXPECT_EQ(dupSide(R"({"status": "booked"})").display(u"status"_s, amounts, dates), u"Booked"_s);
}

TEST_F(DupCompareTest, SidesOfCandidates)
{
    // The kind comes from the extension in the URL path, ignoring case and the query: a.PNG?sig=1
    // gives png, hence image. With no label, the subtitle falls back to the id, "#3".
    const DuplicateSide document = dupSide(R"({"id": 3, "file_url": "https://x.test/files/a.PNG?sig=1"})");
    EXPECT_EQ(document.kind, u"image"_s);
    EXPECT_TRUE(document.hasFile);
    EXPECT_FALSE(document.importId);
    EXPECT_EQ(document.title, u"Existing document"_s);
    EXPECT_EQ(document.subtitle, u"#3"_s);
    // The kind stays "other" although the label ends in .pdf, so the label is not a source for it.
    // The id 4 also becomes importId, which stays empty for a document.
    const DuplicateSide import = dupSide(R"({"id": 4, "type": "import", "label": "scan.pdf"})");
    EXPECT_EQ(import.kind, u"other"_s);
    EXPECT_EQ(import.importId, 4);
    EXPECT_EQ(import.title, u"Existing import"_s);
    EXPECT_EQ(import.subtitle, u"scan.pdf"_s);
    // A title passed by the caller replaces the generic "Existing document".
    EXPECT_EQ(DuplicateSide::fromCandidate(dupCandidate("{}"), u"INV-1"_s).title, u"INV-1"_s);
}

// An empty served list means the defaults of the mode: four strategies for an import, two for a
// document. A served list replaces those defaults in both modes rather than being merged with
// them.
TEST_F(DupCompareTest, OptionsPerMode)
{
    // Keeps the order of the options, so the comparisons below check order as well as content.
    auto strategies = [](const std::vector<MergeOption>& options) {
        QStringList out;
        for (const MergeOption& o : options)
            out << o.strategy;
        return out;
    };
    // The second option is unavailable but is still expected in the result: availability does not
    // filter the list, and the reason can be shown beside the option.
    const std::vector<MergeOption> served = MergeOption::listFromJson(Json::parse(R"([{"strategy": "attach_file"},
            {"strategy": "replace_data", "available": false, "reason": "document_booked"}])"));
    using M = DuplicateResolverMode;
    EXPECT_EQ(strategies(duplicateEffectiveOptions(M::importMode, {})),
              (QStringList{u"attach_file"_s, u"fill_missing"_s, u"replace_data"_s, u"replace_file"_s}));
    EXPECT_EQ(strategies(duplicateEffectiveOptions(M::documentMode, {})),
              (QStringList{u"attach_file"_s, u"fill_missing"_s}));
    EXPECT_EQ(strategies(duplicateEffectiveOptions(M::importMode, served)),
              (QStringList{u"attach_file"_s, u"replace_data"_s}));
    EXPECT_EQ(strategies(duplicateEffectiveOptions(M::documentMode, served)),
              (QStringList{u"attach_file"_s, u"replace_data"_s}));
    // A document's merge path takes document ids: an import candidate gets nothing to pick.
    EXPECT_TRUE(duplicateEffectiveOptions(M::documentMode, {}, false).empty());
    EXPECT_TRUE(duplicateEffectiveOptions(M::documentMode, served, false).empty());
    // The defaults carry no label or reason, so their texts come from the strategy code. The list
    // is known to hold two entries from the check above, so this loop does run.
    for (const MergeOption& o : duplicateEffectiveOptions(M::documentMode, {}))
        EXPECT_TRUE(o.available && !o.label && !o.reason);
}

// A known strategy uses the translated text even when a label is served, so "x" is ignored. An
// unknown one uses the served label, then its raw code. Reasons work alike: a known code is
// translated, an unknown one is shown as it is, and a missing or empty one reads "Unavailable".
TEST_F(DupCompareTest, StrategyTextsAndReasons)
{
    const auto option = [](const char* json) { return MergeOption::fromJson(Json::parse(json)); };
    EXPECT_EQ(mergeStrategyLabel(option(R"({"strategy": "attach_file", "label": "x"})")), u"Attach the file"_s);
    EXPECT_EQ(mergeStrategyLabel(option(R"({"strategy": "split", "label": "Split it"})")), u"Split it"_s);
    EXPECT_EQ(mergeStrategyLabel(option(R"({"strategy": "split"})")), u"split"_s);
    EXPECT_EQ(mergeUnavailableReason(option(R"({"strategy": "a", "available": false})")), u"Unavailable"_s);
    EXPECT_EQ(mergeUnavailableReason(option(R"({"strategy": "a", "available": false, "reason": ""})")),
              u"Unavailable"_s);
    EXPECT_EQ(mergeUnavailableReason(option(R"({"strategy": "a", "reason": "document_booked"})")),
              u"The document is already booked"_s);
    EXPECT_EQ(mergeUnavailableReason(option(R"({"strategy": "a", "reason": "period_closed"})")), u"period_closed"_s);
}

// keep_lines goes out for fill_missing and replace_data, and is dropped for the two file
// strategies even though a value is passed. push_to_brevalund goes out for the candidate linked to
// document 55, as false too, and is left out for the plain one even when push is true.
TEST_F(DupCompareTest, MergeBodies)
{
    const DuplicateCandidate plain = dupCandidate(R"({"id": 9, "type": "document"})");
    const DuplicateCandidate pushed = dupCandidate(R"({"id": 10, "type": "import", "brevalund_document_id": 55})");
    // Runs both steps, importMergeFor to build the merge and mergeBody to turn it into JSON, so a
    // row covers the whole path from choice to request.
    const auto body = [](const DuplicateCandidate& c, const char* strategy, const QString& keep, bool push) {
        MergeOption o;
        o.strategy = QString::fromLatin1(strategy);
        return ApiClientDocumentImports::mergeBody(importMergeFor(c, o, keep, push)).dump();
    };
    // Bodies are compared as serialised text, so key order and the absence of extra keys are part
    // of the expectation.
    struct {
        std::string got;
        const char* want;
    } const cases[] = {
        {body(plain, "attach_file", u"existing"_s, true),
         R"({"target_type":"document","target_id":9,"strategy":"attach_file"})"},
        {body(plain, "replace_file", u"imported"_s, true),
         R"({"target_type":"document","target_id":9,"strategy":"replace_file"})"},
        {body(plain, "fill_missing", u"existing"_s, true),
         R"({"target_type":"document","target_id":9,"strategy":"fill_missing","keep_lines":"existing"})"},
        {body(plain, "replace_data", u"imported"_s, false),
         R"({"target_type":"document","target_id":9,"strategy":"replace_data","keep_lines":"imported"})"},
        {body(pushed, "attach_file", u"existing"_s, true),
         R"({"target_type":"import","target_id":10,"strategy":"attach_file","push_to_brevalund":true})"},
        {body(pushed, "fill_missing", u"existing"_s, false),
         R"({"target_type":"import","target_id":10,"strategy":"fill_missing","keep_lines":"existing","push_to_brevalund":false})"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want);
}

} // namespace
