// What the details of a document show, without a widget: merged, booked, ignored and busy
// documents, a line whose recorded account is missing from the chart before and after a
// correction, file and link chips, the labels handed to the doors, the book-all count and
// the fresh copies swapped in after an ignore or a correction.
#include <gtest/gtest.h>

#include "features/documents/logic/document_details_rules.h"
#include "l10n/app_locale.h"

using namespace Qt::StringLiterals;
using namespace kv;
using namespace kv::docdetails;

namespace {

// English texts, amounts as the English write them.
class DetailsRulesTest : public ::testing::Test {
protected:
    // The locale is process-wide state. The expected texts below are English, so the language is
    // set before a case builds anything, and TearDown sets French again so that later suites in
    // the same run do not start in English.
    void SetUp() override { AppLocale::instance().code.set(u"en"_s); }
    void TearDown() override { AppLocale::instance().code.set(u"fr"_s); }
    // Handed to the rules explicitly: commas group the thousands and a point marks the decimals,
    // so 1121 is expected as 1,121.00.
    const AmountFormat amounts{NumberFormatStyle::anglo, u"en"_s};
};

ImportedDocument detailsDocument(const char* status)
{
    // The gross amount is a string while the net and the VAT are numbers, so both spellings have
    // to be read. The merge target 77 is present whatever the status, which means that a footer
    // without the merged-into line owes it to the status and not to missing data.
    const ImportedDocument document = ImportedDocument::fromJson(Json::parse(R"({
        "id": 42, "external_id": "ext-9", "type": "purchases", "direction": "purchase", "number": "INV-7",
        "third_party": {"id": 5, "name": "Acme"}, "amount_net": 100, "amount_vat": 21, "amount_gross": "1121.00",
        "due_date": "2025-03-27", "is_paid": true, "communication": "+++090/9337/55493+++",
        "pdf_url": "https://files.test/7.pdf", "origin": "brevalund", "merged_into_document_id": 77,
        "lines": [{"id": 3, "description": "Paper", "quantity": 2.5, "unit_price": 40, "tax_rate": 20.6,
                   "amount_net": 100, "recorded_account_number": "604000",
                   "recorded_account": {"id": 11, "number": "604000", "label": "Goods"},
                   "actual_account": {"id": 11, "number": "604000", "label": "Goods"}}]
    })"));
    return withStatus(document, QString::fromLatin1(status));
}

// The line is parsed by itself and need not belong to the document it is later shown with. Keys
// left out of the JSON take the parser's defaults, which some cases below count on.
ImportedDocumentLine detailsLine(const char* json) { return ImportedDocumentLine::fromJson(Json::parse(json)); }

// A chart of two accounts, ids 11 and 12. The cases about missing accounts use number 604999 and
// id 99, so adding either here would break what they expect.
std::vector<Account> detailsChart()
{
    std::vector<Account> chart;
    // Both tuples deduce to the same type, int and two C strings, which the braced list needs in
    // order to be iterated.
    for (const auto& [id, number, label] : {std::tuple{11, "604000", "Goods"}, std::tuple{12, "610000", "Rent"}}) {
        Account a;
        a.id = id;
        a.number = QString::fromLatin1(number);
        a.label = QString::fromLatin1(label);
        chart.push_back(a);
    }
    return chart;
}

} // namespace

// The last row shows the fallback: a status the rules do not know gets the label and colour of a
// pending one. Ignored and merged share a colour and differ only in their label.
TEST_F(DetailsRulesTest, StatusBadgeHasOneLabelAndColourPerStatus)
{
    const struct {
        const char* status;
        const char* key;
        Tone tone;
    } cases[] = {
        {"booked", "documents.status_booked", Tone::green},
        {"ignored", "documents.status_ignored", Tone::slate},
        {"merged", "documents.duplicates.status_merged", Tone::slate},
        {"pending", "documents.status_pending", Tone::amber},
        {"something_new", "documents.status_pending", Tone::amber},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        const BadgeLook look = statusBadge(QString::fromLatin1(c.status));
        EXPECT_EQ(look.labelKey, QString::fromLatin1(c.key));
        EXPECT_EQ(look.tone, c.tone);
    }
}

// The busy mark is the id of the document being worked on. It switches off the buttons that were
// usable but changes neither their presence nor their meaning: an ignored document keeps its
// restoring button, which only becomes disabled.
TEST_F(DetailsRulesTest, FooterFollowsTheStatusAndTheBusyMark)
{
    const struct {
        const char* status;
        bool busy;
        bool merged;
        bool ignoreShown;
        bool restores;
        bool ignoreEnabled;
        bool bookEnabled;
    } cases[] = {
        {"pending", false, false, true, false, true, true},
        {"pending", true, false, true, false, false, false},
        // Booked: nothing to set aside, nothing to book.
        {"booked", false, false, false, false, false, false},
        // Ignored: the button restores; booking waits for the restore.
        {"ignored", false, false, true, true, true, false},
        {"ignored", true, false, true, true, false, false},
        // Merged: the merged-into line; it may still be set aside, never booked.
        {"merged", false, true, true, false, true, false},
    };
    for (const auto& c : cases) {
        // Pending and ignored each appear twice, so the trace adds the busy mark to tell a failing
        // row from its twin.
        SCOPED_TRACE(std::string(c.status) + (c.busy ? " busy" : ""));
        // Id 42 is the fixture's own id, so the mark hits this document, and an empty optional
        // means that nothing is being worked on. The conditional spells out the optional type
        // because a bare number and nullopt have no common type.
        const FooterPlan plan =
            footerPlan(detailsDocument(c.status), c.busy ? std::optional<std::int64_t>(42) : std::nullopt, amounts);
        EXPECT_EQ(plan.mergedInto.has_value(), c.merged);
        EXPECT_EQ(plan.ignoreShown, c.ignoreShown);
        EXPECT_EQ(plan.ignoreRestores, c.restores);
        EXPECT_EQ(plan.ignoreEnabled, c.ignoreEnabled);
        EXPECT_EQ(plan.bookEnabled, c.bookEnabled);
    }
    // Another document's busy mark leaves this one usable.
    EXPECT_TRUE(footerPlan(detailsDocument("pending"), 7, amounts).bookEnabled);
}

// The merged status is used because it fills all the optional texts at once. An empty optional is
// compared as an empty string, so a missing text fails with a readable difference.
TEST_F(DetailsRulesTest, FooterTexts)
{
    const FooterPlan plan = footerPlan(detailsDocument("merged"), std::nullopt, amounts);
    EXPECT_EQ(plan.mergedInto.value_or(QString()), u"Merged into document #77"_s);
    // The day comes first even though the language is English: 2025-03-27 becomes 27/03/2025.
    EXPECT_EQ(plan.due.value_or(QString()), u"Due 27/03/2025"_s);
    EXPECT_TRUE(plan.paid);
    EXPECT_EQ(plan.communication.value_or(QString()), u"+++090/9337/55493+++"_s);
    // The three amounts form a single string with three spaces between the parts, and the spacing
    // is part of what is compared.
    EXPECT_EQ(plan.totals, u"Net 100.00   VAT 21.00   Gross 1,121.00"_s);
    // The preview is offered because the fixture has a PDF address. It holds nothing about an XML
    // file, hence the false below.
    EXPECT_TRUE(plan.previewPdf);
    EXPECT_FALSE(plan.xml);
    // Merged-into shows only with a target.
    ImportedDocument lost = detailsDocument("merged");
    // The status stays merged and only the target goes, so the line needs both of them.
    lost.mergedIntoDocumentId.reset();
    EXPECT_FALSE(footerPlan(lost, std::nullopt, amounts).mergedInto);
}

// The recorded and the actual account are both 11 here, the plain case in which nothing has been
// corrected.
TEST_F(DetailsRulesTest, LineOfAPendingDocumentOffersAPickerOnItsAccount)
{
    const ImportedDocument document = detailsDocument("pending");
    const LineRow row = lineRow(document, document.lines.at(0), detailsChart(), amounts);
    EXPECT_EQ(row.description, u"Paper"_s);
    // The quantity is written without padding, 2.5, while the price gets two decimals, 40 becoming
    // 40.00.
    EXPECT_EQ(row.qtyPrice, u"2.5 × 40.00"_s);
    EXPECT_EQ(row.net, u"100.00"_s);
    // Rates are shown as whole percents: 20.6 rounds up to 21.
    EXPECT_EQ(row.taxRate, u"21 %"_s);
    EXPECT_EQ(row.recorded, u"604000  Goods"_s);
    EXPECT_FALSE(row.recordedMissing);
    EXPECT_FALSE(row.accountIsText);
    // Stops the test when there is no value, because the next line dereferences it.
    ASSERT_TRUE(row.pickerValue);
    EXPECT_EQ(row.pickerValue->id, 11);
    // The key joins the document, the line and the account: 42, 3 and 11. Its last part changes
    // when the account does, which the correction case below relies on.
    EXPECT_EQ(row.pickerKey, u"doc-42-line-3-11"_s);
    EXPECT_FALSE(row.showCorrected);
}

// A booked line has text in place of a picker. The actual account comes first, then the recorded
// one. A bare recorded number without an account gives an empty text, as the 499 case shows.
TEST_F(DetailsRulesTest, LineOfABookedDocumentShowsItsAccountAsText)
{
    ImportedDocument document = detailsDocument("booked");
    const struct {
        const char* name;
        const char* line;
        const char* text;
    } cases[] = {
        {"actual", R"({"id": 1, "recorded_account": {"id": 11, "number": "604000", "label": "Goods"},
                      "actual_account": {"id": 12, "number": "610000", "label": "Rent"}})",
         "610000  Rent"},
        {"recorded only", R"({"id": 1, "recorded_account": {"id": 11, "number": "604000", "label": "Goods"}})",
         "604000  Goods"},
        {"none", R"({"id": 1, "recorded_account_number": "499"})", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LineRow row = lineRow(document, detailsLine(c.line), detailsChart(), amounts);
        EXPECT_TRUE(row.accountIsText);
        // Qt treats a null and an empty QString as equal, so the case without an account accepts
        // either.
        EXPECT_EQ(row.accountText, QString::fromUtf8(c.text));
        EXPECT_FALSE(row.pickerValue);
        // The first case has actual account 12 against recorded account 11 and still carries no
        // corrected mark, because the document is booked.
        EXPECT_FALSE(row.showCorrected);
    }
}

// Follows one line through a correction: shown with an unknown account, answered by the service,
// merged into a copy of the document and shown again.
TEST_F(DetailsRulesTest, LineNotInTheChartBeforeAndAfterACorrection)
{
    const ImportedDocument document = detailsDocument("pending");
    const ImportedDocumentLine missing = detailsLine(R"({"id": 8, "recorded_account_number": "604999"})");
    const LineRow before = lineRow(document, missing, detailsChart(), amounts);
    EXPECT_EQ(before.recorded, u"604999 (not in the chart)"_s);
    EXPECT_TRUE(before.recordedMissing);
    EXPECT_FALSE(before.pickerValue);
    // The word null fills the account's place in the key while the line has no account, so
    // choosing one gives a different key.
    EXPECT_EQ(before.pickerKey, u"doc-42-line-8-null"_s);
    EXPECT_FALSE(before.showCorrected);

    // The service's answer carries the chosen account; the swapped copy shows it, with the
    // corrected mark, under a new picker key.
    ImportedDocument withLine = document;
    withLine.lines = {missing};
    // The answer names account 12 as the recorded one too. That part must not reach the copy, or
    // the number 604999 the line arrived with would be lost.
    const ImportedDocumentLine answered = detailsLine(
        R"({"id": 8, "actual_account": {"id": 12, "number": "610000", "label": "Rent"},
            "recorded_account": {"id": 12, "number": "610000", "label": "Rent"},
            "corrected_at": "2025-04-01T10:00:00Z"})");
    // The line is found by its id, 8. The copy takes the actual account and the correction time
    // from the answer and keeps the recorded fields of the old line.
    const ImportedDocument corrected = withCorrectedLine(withLine, 8, answered);
    // A reference into the corrected copy, so that copy has to stay alive as long as the line is
    // read.
    const ImportedDocumentLine& line = corrected.lines.at(0);
    // What the line was recorded on stays as it was.
    EXPECT_FALSE(line.recordedAccount);
    EXPECT_EQ(line.recordedAccountNumber.value_or(QString()), u"604999"_s);
    ASSERT_TRUE(line.correctedAt);
    const LineRow after = lineRow(corrected, line, detailsChart(), amounts);
    // The recorded text still reports the account as missing although the picker now holds 12: the
    // two columns are worked out separately.
    EXPECT_EQ(after.recorded, u"604999 (not in the chart)"_s);
    ASSERT_TRUE(after.pickerValue);
    EXPECT_EQ(after.pickerValue->id, 12);
    EXPECT_EQ(after.pickerKey, u"doc-42-line-8-12"_s);
    EXPECT_TRUE(after.showCorrected);
    // The original record is untouched.
    EXPECT_FALSE(withLine.lines.at(0).actualAccount);
}

// With neither a recorded account nor a number there is nothing to name, so the text is a dash,
// and the line still counts as missing its account.
TEST_F(DetailsRulesTest, LineWithoutAnyRecordedAccountShowsADash)
{
    const LineRow row =
        lineRow(detailsDocument("pending"), detailsLine(R"({"id": 9, "tax_rate": 5.5})"), detailsChart(), amounts);
    EXPECT_EQ(row.recorded, u"-"_s);
    EXPECT_TRUE(row.recordedMissing);
    // Halves round away from zero; the quantity's default is written plainly.
    EXPECT_EQ(row.taxRate, u"6 %"_s);
    EXPECT_EQ(row.qtyPrice, u"0 × 0.00"_s);
}

TEST_F(DetailsRulesTest, PickerShowsTheActualAccountElseTheRecordedOne)
{
    const ImportedDocument document = detailsDocument("pending");
    // The actual account is no longer postable: the picker falls back to the recorded one.
    const LineRow gone = lineRow(document, detailsLine(R"({"id": 1, "recorded_account": {"id": 12, "number": "610000"},
                                                 "actual_account": {"id": 99, "number": "999"}})"),
                                 detailsChart(), amounts);
    ASSERT_TRUE(gone.pickerValue);
    EXPECT_EQ(gone.pickerValue->id, 12);
    // The key follows the actual account, 99, even though the picker shows 12. Value and key can
    // therefore name different accounts.
    EXPECT_EQ(gone.pickerKey, u"doc-42-line-1-99"_s);
    // This line has no correction time, so the mark comes from the actual account differing from
    // the recorded one.
    EXPECT_TRUE(gone.showCorrected);
}

// The PDF icon comes from either the mime type or the file name, in any letter case. Only a file
// with an address can be pressed, and of those only the PDFs open in the preview. A size of 0 is
// left out of the tooltip, while 2048 reads as 2 KB.
TEST_F(DetailsRulesTest, FileChips)
{
    const struct {
        const char* name;
        const char* json;
        FileIcon icon;
        bool accent;
        const char* tooltip;
        bool pressable;
        bool preview;
    } cases[] = {
        {"main pdf by mime", R"({"name": "scan", "mime": "application/PDF", "size": 0, "url": "https://f/1"})",
         FileIcon::pdf, true, "Main document", true, true},
        {"pdf by name", R"({"kind": "attachment", "name": "Terms.PDF", "size": 2048, "file_url": "https://f/2"})",
         FileIcon::pdf, false, "Attachment · 2 KB", true, true},
        {"image", R"({"kind": "attachment", "name": "photo.jpg", "mime": "image/jpeg", "file_url": "https://f/3"})",
         FileIcon::image, false, "Attachment", true, false},
        {"xml", R"({"kind": "xml", "name": "invoice.xml", "mime": "text/xml", "size": 10, "file_url": "https://f/4"})",
         FileIcon::file, false, "XML file · 10 B", true, false},
        {"unknown kind", R"({"kind": "signature", "name": "sig.p7s"})", FileIcon::file, false, "Attachment", false,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FileChip chip = fileChip(DocumentFile::fromJson(Json::parse(c.json)));
        EXPECT_EQ(chip.icon, c.icon);
        EXPECT_EQ(chip.accent, c.accent);
        // The expected tooltips contain a middle dot, which takes two bytes in UTF-8, so reading
        // them as Latin-1 would turn it into two characters.
        EXPECT_EQ(chip.tooltip, QString::fromUtf8(c.tooltip));
        EXPECT_EQ(chip.pressable, c.pressable);
        EXPECT_EQ(chip.opensPreview, c.preview);
    }
}

// The text joins the relation, the number and the amount with middle dots and drops the parts that
// are absent. An empty object still yields a word, the one for a child document, and an empty
// number counts as none.
TEST_F(DetailsRulesTest, LinkChips)
{
    const struct {
        const char* json;
        const char* text;
        std::optional<QString> search;
    } cases[] = {
        {R"({"relation": "credit_note", "number": "NC-1", "amount_ttc": -12.5})", "Credit note · NC-1 · -12.50",
         u"NC-1"_s},
        // Without a number nothing can be searched for.
        {R"({"relation": "parent", "number": "", "amount_ttc": 1000})", "Parent document · 1,000.00", std::nullopt},
        {R"({})", "Child document", std::nullopt},
        // An unknown relation shows the service's word.
        {R"({"relation": "quote", "number": "Q-3"})", "quote · Q-3", u"Q-3"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const LinkChip chip = linkChip(DocumentLink::fromJson(Json::parse(c.json)), amounts);
        EXPECT_EQ(chip.text, QString::fromUtf8(c.text));
        EXPECT_EQ(chip.searchFor, c.search);
        // The tooltip is the opening part of the chip's text.
        EXPECT_TRUE(chip.text.startsWith(chip.tooltip));
    }
}

TEST_F(DetailsRulesTest, SiblingHistoryNeedsTheSiblingOriginAndItsId)
{
    const struct {
        const char* origin;
        const char* externalId;
        bool offered;
    } cases[] = {
        {"brevalund", "ext-9", true},
        {"brevalund", "", false},
        {"kestravon", "ext-9", false},
    };
    for (const auto& c : cases) {
        ImportedDocument d = detailsDocument("pending");
        d.origin = QString::fromLatin1(c.origin);
        d.externalId = QString::fromLatin1(c.externalId);
        EXPECT_EQ(offersSiblingHistory(d), c.offered) << c.origin << " " << c.externalId;
        // The footer has to give the same answer as the rule itself, so a button appears exactly
        // where the history is offered.
        EXPECT_EQ(footerPlan(d, std::nullopt, amounts).siblingHistory, c.offered);
    }
}

// Each document is made from the one before with less in it: first the number goes, then the
// party, so every label is pushed down its chain of fallbacks.
TEST_F(DetailsRulesTest, LabelsHandedToTheDoors)
{
    const ImportedDocument full = detailsDocument("pending");
    ImportedDocument partyOnly = full;
    partyOnly.number = u""_s;
    ImportedDocument bare = partyOnly;
    bare.thirdPartyName.reset();
    bare.type = u"receipts"_s;

    // The fallbacks run from the number to the party's name and end with the id behind a hash
    // sign, so a history label is not empty here.
    EXPECT_EQ(historyLabel(full), u"INV-7"_s);
    EXPECT_EQ(historyLabel(partyOnly), u"Acme"_s);
    EXPECT_EQ(historyLabel(bare), u"#42"_s);

    EXPECT_EQ(sheetTitle(full), u"INV-7 · Acme"_s);
    EXPECT_EQ(sheetTitle(partyOnly), u"Acme"_s);
    // Unlike the history label, the sheet title does not fall back to the id and stays empty.
    EXPECT_EQ(sheetTitle(bare), u""_s);

    // The stored type is a plural, purchases, and the label uses the singular word.
    EXPECT_EQ(typeAndNumber(full), u"Purchase INV-7"_s);
    EXPECT_EQ(typeAndNumber(bare), u"Receipt"_s);
    EXPECT_EQ(previewSubtitle(full, amounts), u"Acme · 1,121.00"_s);
    EXPECT_EQ(previewSubtitle(bare, amounts), u"1,121.00"_s);

    EXPECT_EQ(mailAttachmentLine(full), u"Purchase INV-7 · Acme"_s);
    EXPECT_EQ(mailAttachmentLine(bare), u"Receipt"_s);
    EXPECT_EQ(mailSubject(full).value_or(QString()), u"Purchase INV-7"_s);
    // Without a number there is no subject at all, although the type alone would still give a
    // word.
    EXPECT_FALSE(mailSubject(partyOnly));
}

TEST_F(DetailsRulesTest, SkippedLines)
{
    const SkippedDocument named = SkippedDocument::fromJson(
        Json::parse(R"({"id": 4, "number": "F-1", "third_party": "Acme", "reason": "A line has no account."})"));
    const SkippedDocument bare = SkippedDocument::fromJson(Json::parse(R"({"id": 5, "reason": "No party."})"));
    EXPECT_EQ(skippedLine(named), u"F-1 · Acme · A line has no account."_s);
    // A missing number is replaced by the id, but a missing party leaves its place empty between
    // the two dots. The link chips drop absent parts instead.
    EXPECT_EQ(skippedLine(bare), u"#5 ·  · No party."_s);
}

// The caller gives only a direction, a type and the year. The pending status is added by the rule,
// and the year's first and last day become plain dates.
TEST_F(DetailsRulesTest, BookAllCountsThePendingDocumentsOfTheYearOnly)
{
    FiscalYear year;
    year.startsOn = QDateTime(QDate(2025, 1, 1), QTime(0, 0));
    year.endsOn = QDateTime(QDate(2025, 12, 31), QTime(0, 0));
    const BookAllCount args = bookAllCountArgs(std::nullopt, u"credit-notes"_s, year);
    EXPECT_FALSE(args.direction);
    EXPECT_EQ(args.type, u"credit-notes"_s);
    EXPECT_EQ(args.status, u"pending"_s);
    EXPECT_EQ(args.from, QDate(2025, 1, 1));
    EXPECT_EQ(args.to, QDate(2025, 12, 31));
    EXPECT_EQ(args.page, 1);
    // A single row is requested, since a count has no use for the rows themselves.
    EXPECT_EQ(args.perPage, 1);
    EXPECT_EQ(bookAllCountArgs(u"sale"_s, std::nullopt, year).direction, u"sale"_s);
}

TEST_F(DetailsRulesTest, IgnoreSwapsOnlyTheStatusIntoACopy)
{
    const ImportedDocument shown = detailsDocument("ignored");
    // withStatus returns a changed copy, so the document that is on show keeps its ignored status
    // until the copy replaces it.
    const ImportedDocument restored = withStatus(shown, u"pending"_s);
    EXPECT_EQ(restored.status, u"pending"_s);
    EXPECT_EQ(shown.status, u"ignored"_s);
    EXPECT_EQ(restored.lines.size(), shown.lines.size());
    EXPECT_EQ(restored.number, shown.number);
}
