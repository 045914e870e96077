/*
 * Reads imported documents and their nested parts from JSON, and answers simple questions about
 * them, such as the journal type or a short label. One template per record serves both JSON
 * overloads. The document's template calls the readers of its parts, taking lines and files from
 * the top level and sends, links and the accounting reference from the "payload" object. The
 * predicates compare the words stored while reading, so a default chosen in a reader also decides
 * their answers.
 */
#include "models/document.h"

namespace kv {

using namespace json;

namespace {

// Shared by the reader's default direction and by journalType(), so both use the same word for a
// plain sale.
const QString kSale = QStringLiteral("sale");

// An optional that holds an empty text counts as not filled, which is what lets shortLabel() move
// on to its next choice.
bool isFilled(const std::optional<QString>& t) { return t && !t->isEmpty(); }

// Only the JSON value true counts: the service marks generated PDFs with a real flag,
// and a text "true" or a 1 there comes from somewhere else.
template <typename V>
bool onlyTrue(const V& obj, std::string_view key) { return strictBoolOrNone(obj, key).value_or(false); }

// The party's name sits in "third_party" → "name" when the party is sent whole,
// in "third_party_name" otherwise.
template <typename V>
std::optional<QString> thirdPartyNameOf(const V& json)
{
    // A party sent as an object decides alone: "third_party_name" is looked at only when
    // "third_party" is missing or is no object.
    if (const auto party = at(json, "third_party"); party && party->is_object())
        return textOrNone(*party, "name");
    return textOrNone(json, "third_party_name");
}

// The accountant's trace: the "text" of every object element, in order; anything
// else (and a trace that is no list) is left out without failing the document.
template <typename P>
QStringList accountantTraceOf(const P& payload)
{
    QStringList out;
    // The payload comes in as the document's reader found it, so a missing one or one of another
    // kind must end here, before it is dereferenced below.
    if (!payload || !payload->is_object())
        return out;
    const auto trace = at(*payload, "accountant_trace");
    if (!trace || !trace->is_array())
        return out;
    // An object without a "text" key adds nothing, so the result can be shorter than the trace and
    // its positions do not match the trace's indexes.
    for (const auto& e : *trace)
        if (e.is_object())
            if (const auto text = at(e, "text"))
                out << textOf(text);
    return out;
}

} // namespace

// ---- ImportedDocumentLine ---------------------------------------------------------

namespace {

template <typename V>
ImportedDocumentLine readImportedDocumentLine(const V& json)
{
    return json::readRecord("ImportedDocumentLine", [&] {
        ImportedDocumentLine r;
        r.id = int_(at(json, "id"));
        r.description = textOrNone(json, "description");
        r.quantity = num_(at(json, "quantity"));
        r.unitPrice = num_(at(json, "unit_price"));
        r.taxRate = num_(at(json, "tax_rate"));
        r.amountNet = num_(at(json, "amount_net"));
        r.recordedAccountNumber = textOrNone(json, "recorded_account_number");
        r.recordedAccount = nestedOrNone<AccountRef>(json, "recorded_account");
        r.actualAccount = nestedOrNone<AccountRef>(json, "actual_account");
        r.correctedAt = strictDate(json, "corrected_at");
        return r;
    });
}

} // namespace

ImportedDocumentLine ImportedDocumentLine::fromJson(const Json& json) { return readImportedDocumentLine(json); }
ImportedDocumentLine ImportedDocumentLine::fromJson(const JsonView& json) { return readImportedDocumentLine(json); }

// ---- DocumentFile -------------------------------------------------------------------

namespace {

template <typename V>
DocumentFile readDocumentFile(const V& json)
{
    return json::readRecord("DocumentFile", [&] {
        DocumentFile r;
        // A file sent without a kind counts as the document's main one.
        r.kind = strOrNull_(at(json, "kind")).value_or(QStringLiteral("main"));
        // Stays an optional until both keys have been tried. With neither, the name ends up as an
        // empty text, which simply fails the ending test in isPdf().
        auto name = strOrNull_(at(json, "name"));
        if (!name)
            name = strOrNull_(at(json, "original_name"));
        r.name = name.value_or(QString());
        r.mime = strOrNull_(at(json, "mime"));
        r.size = int_(at(json, "size"));
        r.fileUrl = strOrNull_(at(json, "file_url"));
        // "url" is only the second choice, read when "file_url" gives no text.
        if (!r.fileUrl)
            r.fileUrl = strOrNull_(at(json, "url"));
        return r;
    });
}

} // namespace

DocumentFile DocumentFile::fromJson(const Json& json) { return readDocumentFile(json); }
DocumentFile DocumentFile::fromJson(const JsonView& json) { return readDocumentFile(json); }

bool DocumentFile::isPdf() const
{
    // Either sign is enough. The type needs only to contain "pdf", so "application/x-pdf" counts
    // too; this test is case-sensitive.
    if (mime.value_or(QString()).contains(u"pdf"))
        return true;
    // Reached when the type is missing or names something else. The name is lowered first, so
    // "SCAN.PDF" passes as well.
    return name.toLower().endsWith(u".pdf");
}

// ---- DocumentLink -------------------------------------------------------------------

namespace {

template <typename V>
DocumentLink readDocumentLink(const V& json)
{
    return json::readRecord("DocumentLink", [&] {
        DocumentLink r;
        // A link that does not name its relation is taken as a child.
        r.relation = strOrNull_(at(json, "relation")).value_or(QStringLiteral("child"));
        r.number = strOrNull_(at(json, "number"));
        // Converted only when the key is there; otherwise the field keeps its initial value, and a
        // missing amount is not passed off as a converted one.
        if (const auto amount = at(json, "amount_ttc"))
            r.amountTtc = num_(amount);
        return r;
    });
}

} // namespace

DocumentLink DocumentLink::fromJson(const Json& json) { return readDocumentLink(json); }
DocumentLink DocumentLink::fromJson(const JsonView& json) { return readDocumentLink(json); }

// ---- AccountantSend -----------------------------------------------------------------

namespace {

template <typename V>
AccountantSend readAccountantSend(const V& json)
{
    return json::readRecord("AccountantSend", [&] {
        AccountantSend r;
        r.email = textOr(json, "email");
        r.sentAt = lenientDate(json, "sent_at");
        return r;
    });
}

} // namespace

AccountantSend AccountantSend::fromJson(const Json& json) { return readAccountantSend(json); }
AccountantSend AccountantSend::fromJson(const JsonView& json) { return readAccountantSend(json); }

// ---- AccountingSoftwareRef ----------------------------------------------------------

namespace {

template <typename V>
AccountingSoftwareRef readAccountingSoftwareRef(const V& json)
{
    return json::readRecord("AccountingSoftwareRef", [&] {
        AccountingSoftwareRef r;
        // The default is the one word label() has a display form for, so an entry without a
        // software name still shows a proper label.
        r.software = textForm(json, "software", QStringLiteral("winauditor"));
        r.ref = strOrNull_(at(json, "ref"));
        r.account = strOrNull_(at(json, "account"));
        r.accountLabel = strOrNull_(at(json, "account_label"));
        r.status = strOrNull_(at(json, "status"));
        r.syncedAt = lenientDate(json, "synced_at");
        return r;
    });
}

} // namespace

AccountingSoftwareRef AccountingSoftwareRef::fromJson(const Json& json) { return readAccountingSoftwareRef(json); }
AccountingSoftwareRef AccountingSoftwareRef::fromJson(const JsonView& json) { return readAccountingSoftwareRef(json); }

// Either sign counts: a sync date is enough whatever the status says, and so is the status word
// without a date. An absent status compares as unequal, so it needs no test of its own.
bool AccountingSoftwareRef::isApplied() const { return syncedAt.has_value() || status == QStringLiteral("applied"); }

QString AccountingSoftwareRef::label() const
{
    // Any other software is shown by its stored word, unchanged.
    return software == u"winauditor" ? QStringLiteral("WinAuditor") : software;
}

// ---- ThirdPartyWarning --------------------------------------------------------------

namespace {

template <typename P>
std::optional<ThirdPartyWarning> warningOf(const P& value)
{
    // The absence test must come first, since the next one already reaches through `value`.
    if (absent(value) || !value->is_object())
        return std::nullopt;
    // The code is what makes a warning: the predicates below compare nothing else, so without it
    // there is none. A missing "since" does not drop the warning.
    auto code = strOrNull_(at(*value, "code"));
    if (!code)
        return std::nullopt;
    return ThirdPartyWarning{*code, dateOrNull_(at(*value, "since"))};
}

} // namespace

std::optional<ThirdPartyWarning> ThirdPartyWarning::fromJsonOrNull(const Json* value) { return warningOf(value); }
std::optional<ThirdPartyWarning> ThirdPartyWarning::fromJsonOrNull(const JsonView& value) { return warningOf(value); }

bool ThirdPartyWarning::isVatInvalid() const { return code == u"vat_invalid_zero_rated"; }

bool ThirdPartyWarning::isSourceDeleted() const { return code == u"source_deleted"; }

// ---- ImportedDocument ---------------------------------------------------------------

namespace {

// Also used for a side of a duplicate pair that the service left out, which must come back as a
// blank document. A key that failed the read when missing would therefore fail such a pair as
// well.
template <typename V>
ImportedDocument readImportedDocument(const V& json)
{
    return json::readRecord("ImportedDocument", [&] {
        ImportedDocument r;
        r.id = int_(at(json, "id"));
        r.externalId = textOr(json, "external_id");
        r.type = textOr(json, "type");
        // Without a direction the document is a sale: isPurchase() is then false and journalType()
        // gives one of the sale words.
        r.direction = textOr(json, "direction", kSale);
        r.isCreditNote = bool_(at(json, "is_credit_note"));
        r.number = textOrNone(json, "number");
        r.documentDate = strictDate(json, "document_date");
        r.dueDate = strictDate(json, "due_date");
        r.subject = textOrNone(json, "subject");
        r.communication = textOrNone(json, "communication");
        r.currency = textOr(json, "currency", QStringLiteral("EUR"));
        r.amountNet = num_(at(json, "amount_net"));
        r.amountVat = num_(at(json, "amount_vat"));
        r.amountGross = num_(at(json, "amount_gross"));
        r.isPaid = bool_(at(json, "is_paid"));
        r.thirdPartyId = idOrNone(json, "third_party_id");
        r.thirdPartyName = thirdPartyNameOf(json);
        r.thirdPartyVat = textOrNone(json, "third_party_vat");
        r.pdfUrl = textOrNone(json, "pdf_url");
        r.pdfGenerated = onlyTrue(json, "pdf_generated");
        r.thumbnailUrl = strOrNull_(at(json, "thumbnail_url"));
        r.xmlUrl = textOrNone(json, "xml_url");
        r.status = textOr(json, "status", QStringLiteral("pending"));
        r.journalEntryId = idOrNone(json, "journal_entry_id");
        // A "lines" value that is there but is no list of objects fails the whole document, so a
        // document is not shown as if it had no lines.
        r.lines = objectList<ImportedDocumentLine>(json, "lines");
        // The default differs from the word isCreatedByFirm() tests, so a document sent without an
        // origin does not count as made by the firm.
        r.origin = strOrNull_(at(json, "origin")).value_or(QStringLiteral("brevalund"));
        r.accountantLocked = bool_(at(json, "accountant_locked"));
        r.brevalundPushStatus = strOrNull_(at(json, "brevalund_push_status"));
        r.files = skippingList<DocumentFile>(json, "files");
        r.hasProbableDuplicate = bool_(at(json, "has_probable_duplicate"));
        r.mergedIntoDocumentId = idOrNone(json, "merged_into_document_id");

        // The payload is free-form on the service; only an object of it is read.
        const auto payload = at(json, "payload");
        // With a missing payload or one of another kind, the sends, links and accounting reference
        // keep their initial values and the rest of the document is still read.
        if (payload && payload->is_object()) {
            r.accountantSends = skippingList<AccountantSend>(*payload, "accountant_sends");
            r.links = skippingList<DocumentLink>(*payload, "links");
            r.accountingSoftware = nestedOrNone<AccountingSoftwareRef>(*payload, "accounting_software");
        }

        // A deleted source outweighs a warning about the party.
        if (const auto deleted = at(json, "source_deleted_warning"))
            r.thirdPartyWarning = ThirdPartyWarning::fromJsonOrNull(deleted);
        else
            r.thirdPartyWarning = ThirdPartyWarning::fromJsonOrNull(at(json, "third_party_warning"));

        // Can stand outside the object test above because the function makes that test itself.
        r.accountantTrace = accountantTraceOf(payload);
        return r;
    });
}

} // namespace

ImportedDocument ImportedDocument::fromJson(const Json& json) { return readImportedDocument(json); }
ImportedDocument ImportedDocument::fromJson(const JsonView& json) { return readImportedDocument(json); }

bool ImportedDocument::isMerged() const { return status == u"merged"; }

bool ImportedDocument::isPurchase() const { return direction == u"purchase"; }

QString ImportedDocument::journalType() const
{
    // Direction and credit-note flag together choose one of four words: a purchase with the flag
    // set gives "purchase_credit_note". Any direction other than "purchase", an unknown word
    // included, takes the sale side.
    if (isPurchase())
        return isCreditNote ? QStringLiteral("purchase_credit_note") : QStringLiteral("purchase");
    return isCreditNote ? QStringLiteral("sale_credit_note") : kSale;
}

bool ImportedDocument::isCreatedByFirm() const { return origin == u"kestravon"; }

QString ImportedDocument::shortLabel() const
{
    // An empty number is passed over like a missing one: with number "", no party name and id 42,
    // the label is "#42".
    if (isFilled(number))
        return *number;
    if (isFilled(thirdPartyName))
        return *thirdPartyName;
    // The id closes the chain, so the label is never empty.
    return u'#' + QString::number(id);
}

// ---- book-all answer ----------------------------------------------------------------

namespace {

template <typename V>
SkippedDocument readSkippedDocument(const V& json)
{
    return json::readRecord("SkippedDocument", [&] {
        SkippedDocument r;
        r.id = int_(at(json, "id"));
        r.number = textFormOrNone(json, "number");
        // Here "third_party" is read directly as a text, unlike in a document, where
        // thirdPartyNameOf() also accepts a whole party object.
        r.thirdParty = textFormOrNone(json, "third_party");
        r.reason = textForm(json, "reason");
        return r;
    });
}

} // namespace

SkippedDocument SkippedDocument::fromJson(const Json& json) { return readSkippedDocument(json); }
SkippedDocument SkippedDocument::fromJson(const JsonView& json) { return readSkippedDocument(json); }

namespace {

template <typename V>
BookAllResult readBookAllResult(const V& json)
{
    return json::readRecord("BookAllResult", [&] {
        BookAllResult r;
        // Both counts are taken as sent. `skipped` is not derived from the list below, so code
        // that needs the number of listed documents should ask the list for its size.
        r.booked = int_(at(json, "booked"));
        r.skipped = int_(at(json, "skipped"));
        r.skippedDocuments = objectList<SkippedDocument>(json, "skipped_documents");
        return r;
    });
}

} // namespace

BookAllResult BookAllResult::fromJson(const Json& json) { return readBookAllResult(json); }
BookAllResult BookAllResult::fromJson(const JsonView& json) { return readBookAllResult(json); }

} // namespace kv
