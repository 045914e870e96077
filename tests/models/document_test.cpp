/*
 * Pins how JSON text becomes document records and what the getters derived from them answer. Each
 * test parses a literal, hands the value to a fromJson reader and compares the fields, so nothing
 * is shared between tests and their order is free. The readers forgive some scalar forms, such as
 * amounts and ids sent as text, but a wrong kind in a text field, or in a list such as "lines",
 * throws RecordReadError. The smaller records are checked both inside a whole document and through
 * their own readers.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "json_text.h"
#include "models/document.h"
#include "models/paged_result.h"

using namespace kv;

namespace {

// Parses and reads in one expression, so a RecordReadError thrown by the reader leaves the helper
// and EXPECT_THROW can wrap the call.
ImportedDocument doc(const char* text) { return ImportedDocument::fromJson(parse(text)); }

TEST(ImportedDocument, EmptyObjectGivesTheDefaults)
{
    const ImportedDocument d = doc("{}");
    EXPECT_EQ(d.id, 0);
    // QString compares null and empty text as equal, so this check accepts either.
    EXPECT_EQ(d.externalId, QString());
    EXPECT_EQ(d.type, QString());
    EXPECT_EQ(d.currency, u"EUR");
    EXPECT_EQ(d.direction, u"sale");
    EXPECT_EQ(d.status, u"pending");
    EXPECT_EQ(d.origin, u"brevalund");
    // An absent amount is a real zero here, whereas DuplicateCandidate leaves its amounts unset.
    EXPECT_EQ(d.amountNet, JsonNumber(std::int64_t(0)));
    EXPECT_EQ(d.amountVat, JsonNumber(std::int64_t(0)));
    EXPECT_EQ(d.amountGross, JsonNumber(std::int64_t(0)));
    EXPECT_FALSE(d.isCreditNote || d.isPaid || d.pdfGenerated || d.accountantLocked || d.hasProbableDuplicate);
    EXPECT_TRUE(d.lines.empty());
    EXPECT_TRUE(d.files.empty());
    EXPECT_TRUE(d.links.empty());
    EXPECT_TRUE(d.accountantSends.empty());
    EXPECT_TRUE(d.accountantTrace.isEmpty());
    EXPECT_FALSE(d.thirdPartyWarning.has_value());
    EXPECT_FALSE(d.accountingSoftware.has_value());
    // With neither a number nor a party name the label falls back to "#" and the id, which is 0
    // here.
    EXPECT_EQ(d.shortLabel(), u"#0");
    EXPECT_EQ(d.journalType(), u"sale");
    EXPECT_FALSE(d.isCreatedByFirm());
    EXPECT_FALSE(d.isMerged());
}

TEST(ImportedDocument, ReadsAFullDocument)
{
    // The sample mixes forms: "id" and "amount_net" arrive as text, "amount_vat" as a JSON number
    // and "is_paid" as the text "1". All of them must come out converted.
    const ImportedDocument d = doc(R"({
        "id": "17", "external_id": "X-1", "type": "purchases", "direction": "purchase",
        "number": "F2024-001", "document_date": "2024-03-31", "due_date": "2024-04-30T00:00:00Z",
        "currency": "USD", "amount_net": "100.50", "amount_vat": 21, "amount_gross": 121.5,
        "is_paid": "1", "third_party_id": "9", "third_party_vat": "BE0123456789",
        "status": "merged", "journal_entry_id": 44, "merged_into_document_id": "12",
        "brevalund_push_status": 3,
        "lines": [{"id": 1, "description": "Paper", "quantity": "2", "unit_price": 50.25,
                   "tax_rate": 21, "amount_net": 100.5, "recorded_account_number": "604000",
                   "recorded_account": {"id": 5, "number": 604000, "label": "Purchases"},
                   "actual_account": "604000", "corrected_at": "2024-04-02T10:00:00+02:00"}]
    })");
    EXPECT_EQ(d.id, 17);
    EXPECT_TRUE(d.isPurchase());
    EXPECT_TRUE(d.isMerged());
    // A date without a zone means local midnight, while the "Z" on the due date means UTC.
    // QDateTime compares instants, so swapping the two specs here would still pass on a machine
    // running at UTC and fail elsewhere.
    EXPECT_EQ(d.documentDate, QDateTime(QDate(2024, 3, 31), QTime(0, 0), Qt::LocalTime));
    EXPECT_EQ(d.dueDate, QDateTime(QDate(2024, 4, 30), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(d.amountNet, JsonNumber(100.5));
    EXPECT_EQ(d.amountVat, JsonNumber(std::int64_t(21)));
    EXPECT_EQ(d.amountGross, JsonNumber(121.5));
    EXPECT_TRUE(d.isPaid);
    EXPECT_EQ(d.thirdPartyId, 9);
    EXPECT_EQ(d.journalEntryId, 44);
    EXPECT_EQ(d.mergedIntoDocumentId, 12);
    // A numeric push status is turned into text. The document's own "number" gets no such
    // leniency: a JSON number there fails the read.
    EXPECT_EQ(d.brevalundPushStatus, u"3");
    // ASSERT ends the test on a wrong size, so the index below can't run past the end of the list.
    ASSERT_EQ(d.lines.size(), 1u);
    const ImportedDocumentLine& line = d.lines[0];
    EXPECT_EQ(line.quantity, JsonNumber(std::int64_t(2)));
    ASSERT_TRUE(line.recordedAccount.has_value());
    // The account number was sent as the JSON number 604000 and is kept as text.
    EXPECT_EQ(line.recordedAccount->number, u"604000");
    EXPECT_FALSE(line.actualAccount.has_value()); // only an object is an account
    // 10:00 at +02:00 is the same instant as 08:00 UTC, so the offset has to be applied and not
    // dropped.
    EXPECT_EQ(line.correctedAt, QDateTime(QDate(2024, 4, 2), QTime(8, 0), Qt::UTC));
    EXPECT_EQ(d.shortLabel(), u"F2024-001");
}

TEST(ImportedDocument, OriginFallsBackToTheSiblingProduct)
{
    // An empty origin counts as absent and takes the default, which isn't the firm's own origin.
    EXPECT_EQ(doc(R"({"origin": ""})").origin, u"brevalund");
    EXPECT_FALSE(doc(R"({"origin": ""})").isCreatedByFirm());
    EXPECT_TRUE(doc(R"({"origin": "kestravon"})").isCreatedByFirm());
}

TEST(ImportedDocument, ShortLabelAndPartyName)
{
    // The label tries the number, then the party name, then "#" and the id, and empty text counts
    // as missing at each step. The name comes from "third_party" when that is an object; a plain
    // text there is ignored and "third_party_name" is used.
    struct C {
        const char* json;
        const char16_t* label;
    } cases[] = {
        {R"({"id": 4, "number": "", "third_party_name": "Acme"})", u"Acme"},
        {R"({"id": 4, "third_party": {"name": "Beta"}, "third_party_name": "Acme"})", u"Beta"},
        {R"({"id": 4, "third_party": "Beta", "third_party_name": "Acme"})", u"Acme"},
        // A party sent whole but without a name has none, whatever "third_party_name" says.
        {R"({"id": 4, "third_party": {}, "third_party_name": "Acme"})", u"#4"},
        {R"({"id": 4, "number": "", "third_party_name": ""})", u"#4"},
    };
    // Streaming the JSON names the failing row, since every row shares this one expectation.
    for (const auto& c : cases)
        EXPECT_EQ(doc(c.json).shortLabel(), QString::fromUtf16(c.label)) << c.json;
}

// Stricter than "is_paid", which takes the text "1": only JSON true sets this flag.
TEST(ImportedDocument, PdfGeneratedOnlyForTheJsonFlag)
{
    EXPECT_TRUE(doc(R"({"pdf_generated": true})").pdfGenerated);
    EXPECT_FALSE(doc(R"({"pdf_generated": "true"})").pdfGenerated);
    EXPECT_FALSE(doc(R"({"pdf_generated": 1})").pdfGenerated);
}

TEST(ImportedDocument, JournalTypeFromDirectionAndCreditNote)
{
    // Any direction in the table other than "purchase" ends up as a sale, so "other" with a credit
    // note gives "sale_credit_note". The credit note flag is accepted as true, 1 or "1".
    struct C {
        const char* json;
        const char16_t* type;
    } cases[] = {
        {R"({"direction": "purchase", "is_credit_note": "1"})", u"purchase_credit_note"},
        {R"({"direction": "purchase"})", u"purchase"},
        {R"({"direction": "sale", "is_credit_note": true})", u"sale_credit_note"},
        {R"({"direction": "other"})", u"sale"},
        {R"({"direction": "other", "is_credit_note": 1})", u"sale_credit_note"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(doc(c.json).journalType(), QString::fromUtf16(c.type)) << c.json;
}

TEST(ImportedDocument, FilesSkipNonObjectsButLinesDoNot)
{
    // The 5 is dropped and the object beside it is kept, which leaves one file. Its name comes
    // from "original_name" because "name" is absent.
    const ImportedDocument d = doc(R"({"files": [{"original_name": "SCAN.PDF"}, 5]})");
    ASSERT_EQ(d.files.size(), 1u);
    EXPECT_EQ(d.files[0].name, u"SCAN.PDF");
    EXPECT_EQ(d.files[0].kind, u"main");
    // No mime type was sent, so the file name's ending decides, whatever its case.
    EXPECT_TRUE(d.files[0].isPdf());

    // A line that isn't an object throws, so a bad entry can't pass unnoticed as a shorter list.
    EXPECT_THROW(doc(R"({"lines": [5]})"), RecordReadError);
}

TEST(ImportedDocument, WrongKindsFailTheRead)
{
    // Each row holds one value of the wrong kind. The last three sit inside the party or the
    // payload, so they also prove that an error from a nested reader fails the whole document.
    const char* cases[] = {
        R"({"number": 123})",
        R"({"subject": {}})",
        R"({"external_id": 1})",
        R"({"document_date": 20240331})",
        R"({"lines": {}})",
        R"({"files": "a.pdf"})",
        R"({"third_party": {"name": 5}})",
        R"({"payload": {"links": {"number": "x"}}})",
        R"({"payload": {"accountant_sends": [{"email": 5}]}})",
    };
    for (const char* c : cases)
        EXPECT_THROW(doc(c), RecordReadError) << c;
}

TEST(ImportedDocument, PayloadThatIsNoObjectGivesNothing)
{
    // A payload sent as a list is treated as absent. The links inside its first element are not
    // searched for, and nothing throws.
    const ImportedDocument d = doc(R"({"payload": [{"links": [{"number": "x"}]}]})");
    EXPECT_TRUE(d.accountantSends.empty());
    EXPECT_TRUE(d.links.empty());
    EXPECT_FALSE(d.accountingSoftware.has_value());
    EXPECT_TRUE(d.accountantTrace.isEmpty());
}

TEST(ImportedDocument, ReadsThePayload)
{
    const ImportedDocument d = doc(R"({"payload": {
        "accountant_sends": [{"email": "a@b.be", "sent_at": "2024-01-02T03:04:05Z"}, "x"],
        "links": [{"number": 7, "amount_ttc": "12.5"}, {"relation": "parent", "amount_ttc": null}],
        "accounting_software": {"ref": "WA-1"},
        "accountant_trace": [{"text": "ok"}, {"text": null}, "bare", {"text": 3}]
    }})");
    // The bare "x" is skipped, so only the object becomes a send.
    ASSERT_EQ(d.accountantSends.size(), 1u);
    EXPECT_EQ(d.accountantSends[0].email, u"a@b.be");
    EXPECT_EQ(d.accountantSends[0].sentAt, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC));
    ASSERT_EQ(d.links.size(), 2u);
    // A link without a relation is a "child", and its numeric number 7 becomes text, unlike a
    // document's number.
    EXPECT_EQ(d.links[0].relation, u"child");
    EXPECT_EQ(d.links[0].number, u"7");
    EXPECT_EQ(d.links[0].amountTtc, JsonNumber(12.5));
    EXPECT_EQ(d.links[1].relation, u"parent");
    // A null amount stays unset and does not become zero.
    EXPECT_FALSE(d.links[1].amountTtc.has_value());
    ASSERT_TRUE(d.accountingSoftware.has_value());
    EXPECT_EQ(d.accountingSoftware->ref, u"WA-1");
    // Of the four entries, the null text and the bare string are dropped, and the number 3 is kept
    // as "3".
    EXPECT_EQ(d.accountantTrace, QStringList({QStringLiteral("ok"), QStringLiteral("3")}));
}

TEST(ImportedDocument, TraceThatIsNoListIsEmpty)
{
    // A trace of the wrong kind is simply empty, whereas "links" of the wrong kind throws.
    EXPECT_TRUE(doc(R"({"payload": {"accountant_trace": "ok"}})").accountantTrace.isEmpty());
}

TEST(ThirdPartyWarning, NeedsACode)
{
    // A warning exists only with a non-empty code; a date alone, an empty code or a bare text
    // gives none.
    EXPECT_FALSE(doc(R"({"third_party_warning": {"since": "2024-01-01"}})").thirdPartyWarning);
    EXPECT_FALSE(doc(R"({"third_party_warning": {"code": ""}})").thirdPartyWarning);
    EXPECT_FALSE(ThirdPartyWarning::fromJsonOrNull(parse(R"("vat_invalid_zero_rated")")));

    const auto w = ThirdPartyWarning::fromJsonOrNull(parse(R"({"code": "vat_invalid_zero_rated", "since": "x"})"));
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVatInvalid());
    EXPECT_FALSE(w->isSourceDeleted());
    // An unreadable date is left unset without costing the warning itself.
    EXPECT_FALSE(w->since.has_value());
}

TEST(ThirdPartyWarning, SourceDeletedWinsUnlessNull)
{
    // A null "source_deleted_warning" counts as not sent, so the general warning is used in its
    // place.
    const ImportedDocument fallback =
        doc(R"({"source_deleted_warning": null, "third_party_warning": {"code": "source_deleted"}})");
    ASSERT_TRUE(fallback.thirdPartyWarning);
    EXPECT_TRUE(fallback.thirdPartyWarning->isSourceDeleted());

    // With both present, the code and the date must come from the same winning object.
    const ImportedDocument both = doc(R"({"source_deleted_warning": {"code": "source_deleted", "since": "2024-05-01"},
                                         "third_party_warning": {"code": "third_party_inactive"}})");
    ASSERT_TRUE(both.thirdPartyWarning);
    EXPECT_TRUE(both.thirdPartyWarning->isSourceDeleted());
    EXPECT_EQ(both.thirdPartyWarning->since, QDateTime(QDate(2024, 5, 1), QTime(0, 0), Qt::LocalTime));
}

TEST(DocumentFile, NameAndAddressFallBack)
{
    // An empty name or kind is treated like an absent one, so "original_name" and the default kind
    // step in. "url" serves only when "file_url" is missing, as the last check shows.
    const DocumentFile f = DocumentFile::fromJson(parse(R"({"name": "", "original_name": "a.txt", "url": "https://x/a",
                                                            "size": "12", "kind": ""})"));
    EXPECT_EQ(f.name, u"a.txt");
    EXPECT_EQ(f.fileUrl, u"https://x/a");
    EXPECT_EQ(f.size, 12);
    EXPECT_EQ(f.kind, u"main");
    EXPECT_EQ(DocumentFile::fromJson(parse("{}")).name, QString());
    EXPECT_EQ(DocumentFile::fromJson(parse(R"({"file_url": "f", "url": "u"})")).fileUrl, u"f");
}

TEST(DocumentFile, IsPdf)
{
    // Either the mime type or a ".pdf" ending is enough, so a PDF mime type wins over a ".jpg"
    // name. The bare name "pdf" has no dot and doesn't count.
    struct C {
        const char* json;
        bool pdf;
    } cases[] = {
        {R"({"mime": "application/pdf", "name": "scan.jpg"})", true},
        {R"({"mime": "image/png", "name": "Scan.Pdf"})", true},
        {R"({"mime": "image/png", "name": "scan.png"})", false},
        {R"({"name": "pdf"})", false},
        {"{}", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DocumentFile::fromJson(parse(c.json)).isPdf(), c.pdf) << c.json;
}

TEST(AccountingSoftwareRef, DefaultsAndApplied)
{
    const auto empty = AccountingSoftwareRef::fromJson(parse("{}"));
    EXPECT_EQ(empty.software, u"winauditor");
    // The label maps the default code to a display name; a code it doesn't know, such as "exact",
    // is shown as it stands.
    EXPECT_EQ(empty.label(), u"WinAuditor");
    EXPECT_FALSE(empty.isApplied());

    // A readable sync time is enough, even while the status still says "pending"; the status
    // "applied" is enough without any time.
    EXPECT_TRUE(
        AccountingSoftwareRef::fromJson(parse(R"({"status": "pending", "synced_at": "2024-01-01"})")).isApplied());
    EXPECT_TRUE(AccountingSoftwareRef::fromJson(parse(R"({"status": "applied"})")).isApplied());
    // An unreadable sync time is no sync.
    EXPECT_FALSE(AccountingSoftwareRef::fromJson(parse(R"({"synced_at": "soon"})")).isApplied());
    EXPECT_EQ(AccountingSoftwareRef::fromJson(parse(R"({"software": "exact"})")).label(), u"exact");
    EXPECT_EQ(AccountingSoftwareRef::fromJson(parse(R"({"software": 7})")).software, u"7");
}

TEST(BookAllResult, ReadsSkippedDocuments)
{
    // Here "third_party" is a plain text, not the object a document carries, and the numeric
    // number 42 is read as text.
    const auto r = BookAllResult::fromJson(parse(R"({"booked": "3", "skipped": 1,
        "skipped_documents": [{"id": 8, "number": 42, "third_party": "Acme"}]})"));
    EXPECT_EQ(r.booked, 3);
    EXPECT_EQ(r.skipped, 1);
    ASSERT_EQ(r.skippedDocuments.size(), 1u);
    EXPECT_EQ(r.skippedDocuments[0].number, u"42");
    EXPECT_EQ(r.skippedDocuments[0].thirdParty, u"Acme");
    EXPECT_EQ(r.skippedDocuments[0].reason, QString());

    // As with document lines, an entry that isn't an object throws and is not skipped.
    EXPECT_THROW(BookAllResult::fromJson(parse(R"({"skipped_documents": [1]})")), RecordReadError);
}

TEST(ImportedDocument, PageOfDocuments)
{
    const auto page = PagedResult<ImportedDocument>::fromJson(
        parse(R"({"data": [{"id": 1}, {"id": 2, "status": "booked"}], "total": 2, "counts": {"booked": 1}})"));
    ASSERT_EQ(page.data.size(), 2u);
    EXPECT_EQ(page.data[1].status, u"booked");
    EXPECT_EQ(page.counts.value(QStringLiteral("booked")), 1);
    // One unreadable record fails the whole page, so a caller never gets a page with that record
    // silently missing.
    EXPECT_THROW(PagedResult<ImportedDocument>::fromJson(parse(R"({"data": [{"number": 5}]})")), RecordReadError);
}

} // namespace
