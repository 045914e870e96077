#include "models/bank.h"

namespace kv {

using namespace json;

namespace {

// The text form of `key` in the object under `outer`; none when `outer` holds no object.
template <typename V>
std::optional<QString> innerTextForm(const V& json, std::string_view outer, std::string_view key)
{
    const auto o = at(json, outer);
    if (!o || !o->is_object())
        return std::nullopt;
    return textFormOrNone(*o, key);
}

template <typename V>
std::optional<JsonNumber> numOrNone(const V& json, std::string_view key)
{
    const auto v = at(json, key);
    if (!v)
        return std::nullopt;
    return num_(v);
}

} // namespace

namespace {

template <typename V>
MatchedEntryRef readMatchedEntryRef(const V& json)
{
    return json::readRecord("MatchedEntryRef", [&] {
        // "id" is not kept; "label" and "reference" are not kept either but must still be
        // texts when present.
        MatchedEntryRef e;
        e.number = int_(at(json, "number"));
        textOrNone(json, "label");
        textOrNone(json, "reference");
        e.journalCode = innerTextForm(json, "journal", "code");
        e.thirdPartyName = innerTextForm(json, "third_party", "name");
        return e;
    });
}

} // namespace

MatchedEntryRef MatchedEntryRef::fromJson(const Json& json) { return readMatchedEntryRef(json); }
MatchedEntryRef MatchedEntryRef::fromJson(const JsonView& json) { return readMatchedEntryRef(json); }

QString MatchedEntryRef::shortReference() const
{
    const QString joined = journalCode.value_or(QString()) + u' ' + QString::number(number).rightJustified(6, u'0');
    return joined.trimmed();
}

namespace {

template <typename V>
LinkedDocumentRef readLinkedDocumentRef(const V& json)
{
    return json::readRecord("LinkedDocumentRef", [&] {
        // Not kept: "id", "type", "document_date", "status"; the strict ones are still read.
        LinkedDocumentRef d;
        d.number = textOrNone(json, "number");
        textOrNone(json, "type");
        strictDate(json, "document_date");
        d.amountGross = num_(at(json, "amount_gross"));
        d.thirdPartyName = textOrNone(json, "third_party_name");
        d.pdfUrl = textOrNone(json, "pdf_url");
        textOrNone(json, "status");
        return d;
    });
}

} // namespace

LinkedDocumentRef LinkedDocumentRef::fromJson(const Json& json) { return readLinkedDocumentRef(json); }
LinkedDocumentRef LinkedDocumentRef::fromJson(const JsonView& json) { return readLinkedDocumentRef(json); }

namespace {

template <typename V>
BankTransactionLink readBankTransactionLink(const V& json)
{
    return json::readRecord("BankTransactionLink", [&] {
        // Not kept: "id", "imported_document_id", "payload" (none can fail).
        BankTransactionLink l;
        l.type = textOr(json, "type", QStringLiteral("other"));
        l.amount = num_(at(json, "amount"));
        l.label = textOrNone(json, "label");
        l.reference = textOrNone(json, "reference");
        l.fileUrl = textOrNone(json, "file_url");
        l.document = nestedOrNone<LinkedDocumentRef>(json, "document");
        return l;
    });
}

} // namespace

BankTransactionLink BankTransactionLink::fromJson(const Json& json) { return readBankTransactionLink(json); }
BankTransactionLink BankTransactionLink::fromJson(const JsonView& json) { return readBankTransactionLink(json); }

namespace {

template <typename V>
BankTransaction readBankTransaction(const V& json)
{
    return json::readRecord("BankTransaction", [&] {
        // "currency", "account_bank" and "matched_at" are not kept but are read by their
        // strict rules, so a value of the wrong kind still fails the read.
        BankTransaction t;
        t.id = int_(at(json, "id"));
        t.amount = num_(at(json, "amount"));
        textOr(json, "currency", QStringLiteral("EUR"));
        t.valueDate = strictDate(json, "value_date");
        t.journal = nestedOrNone<Journal>(json, "journal");
        t.accountIban = textOrNone(json, "account_iban");
        textOrNone(json, "account_bank");
        t.counterpartName = textOrNone(json, "counterpart_name");
        t.counterpartIban = textOrNone(json, "counterpart_iban");
        t.communication = textOrNone(json, "communication");
        t.description = textOrNone(json, "description");
        t.status = textOr(json, "status", QStringLiteral("pending"));
        if (const auto payload = at(json, "payload"); payload && payload->is_object())
            t.codaFileId = idOrNone(*payload, "coda_file_id");
        t.links = objectList<BankTransactionLink>(json, "links");
        t.matchedEntry = nestedOrNone<MatchedEntryRef>(json, "matched_entry");
        t.matchConfidence = textOrNone(json, "match_confidence");
        t.matchReason = textOrNone(json, "match_reason");
        strictDate(json, "matched_at");
        t.bookedAccount = nestedOrNone<AccountRef>(json, "booked_account");
        t.journalEntryId = idOrNone(json, "journal_entry_id");
        t.journalEntry = nestedOrNone<MatchedEntryRef>(json, "journal_entry");
        return t;
    });
}

} // namespace

BankTransaction BankTransaction::fromJson(const Json& json) { return readBankTransaction(json); }
BankTransaction BankTransaction::fromJson(const JsonView& json) { return readBankTransaction(json); }

bool BankTransaction::hasProposal() const { return status == u"pending" && matchedEntry.has_value(); }
bool BankTransaction::isIgnored() const { return status == u"ignored"; }
bool BankTransaction::isBooked() const { return status == u"booked"; }
bool BankTransaction::isJustified() const { return !links.empty(); }

namespace {

template <typename V>
SkippedBankTransaction readSkippedBankTransaction(const V& json)
{
    return json::readRecord("SkippedBankTransaction", [&] {
        SkippedBankTransaction s;
        s.id = int_(at(json, "id"));
        s.reason = textForm(json, "reason");
        return s;
    });
}

} // namespace

SkippedBankTransaction SkippedBankTransaction::fromJson(const Json& json) { return readSkippedBankTransaction(json); }
SkippedBankTransaction SkippedBankTransaction::fromJson(const JsonView& json)
{
    return readSkippedBankTransaction(json);
}

namespace {

template <typename V>
BookMatchedResult readBookMatchedResult(const V& json)
{
    return json::readRecord("BookMatchedResult", [&] {
        BookMatchedResult r;
        r.booked = int_(at(json, "booked"));
        r.skipped = objectList<SkippedBankTransaction>(json, "skipped");
        return r;
    });
}

} // namespace

BookMatchedResult BookMatchedResult::fromJson(const Json& json) { return readBookMatchedResult(json); }
BookMatchedResult BookMatchedResult::fromJson(const JsonView& json) { return readBookMatchedResult(json); }

namespace {

template <typename V>
CodaFile readCodaFile(const V& json)
{
    return json::readRecord("CodaFile", [&] {
        // Not kept: "external_id" (cannot fail) and "account_bank" (read strictly).
        CodaFile f;
        f.id = int_(at(json, "id"));
        f.filename = textOr(json, "filename");
        f.accountIban = textOrNone(json, "account_iban");
        textOrNone(json, "account_bank");
        f.journal = nestedOrNone<Journal>(json, "journal");
        f.statementNumber = idOrNone(json, "statement_number");
        f.sequence = idOrNone(json, "sequence");
        f.openingBalance = numOrNone(json, "opening_balance");
        f.closingBalance = numOrNone(json, "closing_balance");
        f.periodFrom = strictDate(json, "period_from");
        f.periodTo = strictDate(json, "period_to");
        f.transactionsCount = int_(at(json, "transactions_count"));
        f.status = textOr(json, "status", QStringLiteral("pending"));
        const auto storage = at(json, "storage_path");
        f.hasFile = storage && !textOf(storage).isEmpty();
        return f;
    });
}

} // namespace

CodaFile CodaFile::fromJson(const Json& json) { return readCodaFile(json); }
CodaFile CodaFile::fromJson(const JsonView& json) { return readCodaFile(json); }

} // namespace kv
