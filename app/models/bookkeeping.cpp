/*
 * Turns the service's JSON for a dossier's books into plain records and derives the short texts
 * and types shown for them. Each record has one template reader, and its two fromJson overloads
 * pass Json or JsonView to it, so both forms follow the same rules. Readers call one another for
 * nested records: an entry reads its journal and lines, a line its account, an account its default
 * VAT code. A change to Account or Journal therefore reaches entries, series and rules as well.
 * Nothing is shared between calls; a reader works only from the value it is given.
 */
#include "models/bookkeeping.h"

namespace kv {

namespace bookkeeping {

namespace {

// A JSON boolean is taken as it stands; anything else must read as exactly 1, so 2 is false just
// like 0. Absence is tested first because v may not be dereferenced then.
template <typename P>
bool oneFlagOf(const P& v)
{
    if (!json::absent(v) && v->is_boolean())
        return json::truthOf(v);
    return json::int_(v) == 1;
}

// Differs from oneFlagOf only for a missing value, which is true here. A journal sent without the
// flag stays in use, while one sent with 0 does not.
template <typename P>
bool journalActiveFlagOf(const P& v)
{
    if (json::absent(v))
        return true;
    if (v->is_boolean())
        return json::truthOf(v);
    return json::int_(v) == 1;
}

} // namespace

bool oneFlag(const Json* v) { return oneFlagOf(v); }
bool oneFlag(const JsonView& v) { return oneFlagOf(v); }
bool journalActiveFlag(const Json* v) { return journalActiveFlagOf(v); }
bool journalActiveFlag(const JsonView& v) { return journalActiveFlagOf(v); }

} // namespace bookkeeping

namespace {

// The object under `key`, read as the empty object when absent; any other kind fails the read.
template <typename V>
decltype(auto) objectOrEmpty(const V& obj, std::string_view key)
{
    const auto v = json::at(obj, key);
    // A missing key and a wrong kind are kept apart: without "account" a line still gets an
    // Account read from the empty object, but an "account" holding a number or a list stops the
    // read.
    if (v && !v->is_object())
        json::fail(key, "an object");
    return json::objectOrNothing(v);
}

// `inner` of the object under `outer` as text or none; none when `outer` holds no object.
template <typename V>
std::optional<QString> nestedTextOrNone(const V& obj, std::string_view outer, std::string_view inner)
{
    const auto v = json::at(obj, outer);
    // More lenient than objectOrEmpty: a value of the wrong kind gives none instead of failing the
    // record, since the text is optional anyway.
    if (!v || !v->is_object())
        return std::nullopt;
    return json::textOrNone(*v, inner);
}

// Pads but never cuts: 17 becomes "000017", and 1234567 keeps its seven digits.
QString padded6(std::int64_t n) { return QString::number(n).rightJustified(6, u'0'); }

} // namespace

// ---- VatCode -------------------------------------------------------------------

namespace {

template <typename V>
VatCode readVatCode(const V& json)
{
    return json::readRecord("VatCode", [&] {
        VatCode r;
        r.id = json::int_(json::at(json, "id"));
        r.code = json::textOr(json, "code");
        r.label = json::textOr(json, "label");
        r.rate = json::num_(json::at(json, "rate"));
        r.direction = json::textOr(json, "direction");
        r.nature = json::textOr(json, "nature");
        r.description = json::nonEmptyTextOrNone(json, "description");
        return r;
    });
}

} // namespace

VatCode VatCode::fromJson(const Json& json) { return readVatCode(json); }
VatCode VatCode::fromJson(const JsonView& json) { return readVatCode(json); }

QString VatCode::toString() const
{
    // For display only, as the fraction is lost: a rate of 21 prints as "21", while 5.5 goes
    // through the decimal path and prints as "6". Calculations must use rate itself.
    const QString rateText = rate.isInteger() ? QString::number(rate.toInt()) : rate.toDecimal().rounded(0).toString(0);
    return code + u" (" + rateText + u" %)";
}

// ---- Account / AccountRef -----------------------------------------------------

namespace {

template <typename V>
Account readAccount(const V& json)
{
    return json::readRecord("Account", [&] {
        Account r;
        r.id = json::int_(json::at(json, "id"));
        r.number = json::textForm(json, "number");
        r.label = json::textOr(json, "label");
        r.defaultVatCode = json::nestedOrNone<VatCode>(json, "default_vat_code");
        return r;
    });
}

} // namespace

Account Account::fromJson(const Json& json) { return readAccount(json); }
Account Account::fromJson(const JsonView& json) { return readAccount(json); }

namespace {

// Takes the same keys as readAccount apart from the VAT code, so a full account object can be read
// as a reference too.
template <typename V>
AccountRef readAccountRef(const V& json)
{
    return json::readRecord("AccountRef", [&] {
        AccountRef r;
        r.id = json::int_(json::at(json, "id"));
        r.number = json::textForm(json, "number");
        r.label = json::textOr(json, "label");
        return r;
    });
}

} // namespace

AccountRef AccountRef::fromJson(const Json& json) { return readAccountRef(json); }
AccountRef AccountRef::fromJson(const JsonView& json) { return readAccountRef(json); }

QString AccountRef::toString() const { return number + u"  " + label; }

// ---- Journal ------------------------------------------------------------------

namespace {

template <typename V>
Journal readJournal(const V& json)
{
    return json::readRecord("Journal", [&] {
        Journal r;
        r.id = json::int_(json::at(json, "id"));
        r.code = json::textOr(json, "code");
        r.label = json::textOr(json, "label");
        r.type = json::textOr(json, "type");
        r.controlAccount = json::nestedOrNone<Account>(json, "control_account");
        r.iban = json::textOrNone(json, "iban");
        // The two flags treat a missing key in opposite ways: without is_active the journal is
        // active, without is_default it is not the default.
        r.isActive = bookkeeping::journalActiveFlag(json::at(json, "is_active"));
        r.isDefault = bookkeeping::oneFlag(json::at(json, "is_default"));
        r.description = json::textOrNone(json, "description");
        r.entriesCount = json::int_(json::at(json, "entries_count"));
        r.nextNumber = json::idOrNone(json, "next_number");
        return r;
    });
}

} // namespace

Journal Journal::fromJson(const Json& json) { return readJournal(json); }
Journal Journal::fromJson(const JsonView& json) { return readJournal(json); }

// Credit-note journals count with their side, so a "sale_credit_note" journal is a sale journal.
// The other types, such as "financial", are neither sale nor purchase. The comparison is exact,
// including case.
bool Journal::isSale() const { return type == u"sale" || type == u"sale_credit_note"; }
bool Journal::isPurchase() const { return type == u"purchase" || type == u"purchase_credit_note"; }

// ---- EntryRef -----------------------------------------------------------------

namespace {

template <typename V>
EntryRef readEntryRef(const V& json)
{
    return json::readRecord("EntryRef", [&] {
        EntryRef r;
        r.reference = json::textForm(json, "reference");
        // A reference sent ready-made wins. Otherwise it is built from the journal's code and the
        // entry's number: code "VNT" and number 17 give "VNT 000017". With no journal object
        // either, the reference stays empty and the read still succeeds.
        if (r.reference.isEmpty()) {
            const auto journal = json::at(json, "journal");
            if (journal && journal->is_object()) {
                // A journal without a code still gives the number rather than the word "null".
                r.reference = json::textForm(*journal, "code") + u' ' + padded6(json::int_(json::at(json, "number")));
            }
        }
        return r;
    });
}

} // namespace

EntryRef EntryRef::fromJson(const Json& json) { return readEntryRef(json); }
EntryRef EntryRef::fromJson(const JsonView& json) { return readEntryRef(json); }

// ---- EntryLine / EntryDocument / JournalEntry --------------------------------

namespace {

template <typename V>
EntryLine readEntryLine(const V& json)
{
    return json::readRecord("EntryLine", [&] {
        EntryLine r;
        // The account is held by value, so it goes through objectOrEmpty; the optional fields
        // below can be none instead.
        r.account = Account::fromJson(objectOrEmpty(json, "account"));
        r.debit = json::num_(json::at(json, "debit"));
        r.credit = json::num_(json::at(json, "credit"));
        r.label = json::textOrNone(json, "label");
        r.reconciliationCode = json::textOrNone(json, "reconciliation_code");
        r.thirdPartyId = json::idOrNone(json, "third_party_id");
        return r;
    });
}

} // namespace

EntryLine EntryLine::fromJson(const Json& json) { return readEntryLine(json); }
EntryLine EntryLine::fromJson(const JsonView& json) { return readEntryLine(json); }

namespace {

template <typename V>
EntryDocument readEntryDocument(const V& json)
{
    return json::readRecord("EntryDocument", [&] {
        EntryDocument r;
        r.id = json::int_(json::at(json, "id"));
        r.type = json::textOr(json, "type");
        r.number = json::strOrNull_(json::at(json, "number"));
        r.thirdPartyName = json::strOrNull_(json::at(json, "third_party_name"));
        r.pdfUrl = json::strOrNull_(json::at(json, "pdf_url"));
        r.xmlUrl = json::strOrNull_(json::at(json, "xml_url"));
        return r;
    });
}

} // namespace

EntryDocument EntryDocument::fromJson(const Json& json) { return readEntryDocument(json); }
EntryDocument EntryDocument::fromJson(const JsonView& json) { return readEntryDocument(json); }

QString EntryDocument::shortLabel() const
{
    // An empty text is passed over like a missing one, so the label is never blank: with neither
    // number nor party name, id 42 gives "#42".
    if (number && !number->isEmpty())
        return *number;
    if (thirdPartyName && !thirdPartyName->isEmpty())
        return *thirdPartyName;
    return u'#' + QString::number(id);
}

namespace {

template <typename V>
JournalEntry readJournalEntry(const V& json)
{
    return json::readRecord("JournalEntry", [&] {
        JournalEntry r;
        r.id = json::int_(json::at(json, "id"));
        r.number = json::int_(json::at(json, "number"));
        // The one date an entry must have; the due and posting dates are optionals and may be
        // none.
        r.entryDate = json::requiredDate(json, "entry_date");
        r.dueDate = json::strictDate(json, "due_date");
        r.label = json::textOr(json, "label");
        r.journal = Journal::fromJson(objectOrEmpty(json, "journal"));
        r.reference = json::textOrNone(json, "reference");
        // Only the party's name is kept from the nested object; its other keys are dropped.
        r.thirdPartyName = nestedTextOrNone(json, "third_party", "name");
        r.lines = json::objectList<EntryLine>(json, "lines");
        // The fallback matches the field's own default, so an entry sent without a status is not
        // taken as reversed.
        r.status = json::textOr(json, "status", QStringLiteral("posted"));
        r.reversedEntryId = json::idOrNone(json, "reversed_entry_id");
        r.postedAt = json::strictDate(json, "posted_at");
        r.createdBy = json::idOrNone(json, "created_by");
        r.provisionalNumber = json::strOrNull_(json::at(json, "provisional_number"));
        r.pendingSync = json::bool_(json::at(json, "pending_sync"));
        r.document = json::nestedOrNone<EntryDocument>(json, "document");
        return r;
    });
}

} // namespace

JournalEntry JournalEntry::fromJson(const Json& json) { return readJournalEntry(json); }
JournalEntry JournalEntry::fromJson(const JsonView& json) { return readJournalEntry(json); }

Decimal JournalEntry::total() const
{
    // Credits are left out, since in a balanced entry they add up to the same amount: debits of
    // 100 and 21 against a credit of 121 give 121, not 242. The sum is done in Decimal, which
    // avoids binary rounding of cents.
    Decimal sum;
    for (const EntryLine& line : lines)
        sum += line.debit.toDecimal();
    return sum;
}

QString JournalEntry::formattedNumber() const
{
    // A provisional number is returned as it stands, without padding; only the entry's own number
    // goes through padded6, so 42 gives "000042".
    if (provisionalNumber)
        return *provisionalNumber;
    return padded6(number);
}

bool JournalEntry::isReversed() const { return status == u"reversed"; }

// ---- DocumentSeries / JournalRule ---------------------------------------------

namespace {

template <typename V>
DocumentSeries readDocumentSeries(const V& json)
{
    return json::readRecord("DocumentSeries", [&] {
        DocumentSeries r;
        // journalType() builds on this value, so a series sent without a direction ends up on the
        // sale side.
        r.direction = json::textOr(json, "direction", QStringLiteral("sale"));
        r.isCreditNote = bookkeeping::oneFlag(json::at(json, "is_credit_note"));
        r.numberSeries = json::textForm(json, "number_series");
        r.paymentProvider = json::nonEmptyTextOrNone(json, "payment_provider");
        r.documents = json::int_(json::at(json, "documents"));
        r.pending = json::int_(json::at(json, "pending"));
        r.sampleNumber = json::textFormOrNone(json, "sample_number");
        r.journal = json::nestedOrNone<Journal>(json, "journal");
        return r;
    });
}

} // namespace

DocumentSeries DocumentSeries::fromJson(const Json& json) { return readDocumentSeries(json); }
DocumentSeries DocumentSeries::fromJson(const JsonView& json) { return readDocumentSeries(json); }

QString DocumentSeries::journalType() const
{
    if (!isCreditNote)
        return direction;
    // Only an exact "purchase" gives the purchase type; any other direction falls to the sale
    // credit note. The results are spelled like Journal::type, so they can be compared with it
    // directly.
    return direction == u"purchase" ? QStringLiteral("purchase_credit_note") : QStringLiteral("sale_credit_note");
}

namespace {

template <typename V>
JournalRule readJournalRule(const V& json)
{
    return json::readRecord("JournalRule", [&] {
        JournalRule r;
        r.id = json::int_(json::at(json, "id"));
        if (const auto j = json::at(json, "journal"); j && j->is_object()) {
            r.journal = Journal::fromJson(*j);
        } else {
            // A rule may name its journal by id alone. A one-key object such as {"id": 7} is then
            // read by the normal Journal reader, giving a journal with id 7 and defaults
            // elsewhere, active because is_active is missing. Journals compare by id, so this one
            // equals the full journal 7, but its code and label must be looked up elsewhere.
            Json idOnly = Json::object();
            const auto journalId = json::at(json, "journal_id");
            // idOnly is an owned Json even when the rule comes from a JsonView, so the id is
            // copied into it.
            idOnly["id"] = json::copyOf(journalId);
            r.journal = Journal::fromJson(idOnly);
        }
        r.direction = json::textOr(json, "direction", QStringLiteral("sale"));
        r.matchField = json::textOr(json, "match_field", QStringLiteral("number_series"));
        r.matchValue = json::textForm(json, "match_value");
        const auto priority = json::at(json, "priority");
        // Only a missing priority becomes 100; a priority of 0 that was sent stays 0.
        r.priority = priority ? json::int_(priority) : 100;
        // Stricter than for a journal: a rule sent without is_active is inactive, in line with the
        // field's default.
        r.isActive = bookkeeping::oneFlag(json::at(json, "is_active"));
        return r;
    });
}

} // namespace

JournalRule JournalRule::fromJson(const Json& json) { return readJournalRule(json); }
JournalRule JournalRule::fromJson(const JsonView& json) { return readJournalRule(json); }

} // namespace kv
