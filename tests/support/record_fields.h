/*
 * Turns records read from JSON into text and drives a long list of record types through two ways
 * of reading, so that a test can compare the results as strings. readOutcome<R> takes a text,
 * builds an R either through parseJson's tree or through readJsonText, and hands it to
 * recordFields, which runs a fresh RecordFields over it. That writer picks a put overload by the
 * static type of each value and recurses through fields and list until only plain values are left,
 * appending everything to one string. forEachInPlaceRecord supplies the types: it calls a
 * templated callable once for each entry, so a caller needs no list of its own. A failed reading
 * also becomes text, so the two ways must agree on their failures as well as on their fields.
 */
#pragma once
// Every field of the records read in place, written out as one text: two readings of the same
// answer made the same records exactly when their texts are equal (kinds of numbers, zones of
// dates and absent against empty included). Records compare by key otherwise, or not at all.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

#include "models/bank.h"
#include "models/bookkeeping.h"
#include "models/card_statement.h"
#include "models/data_quality.h"
#include "models/document.h"
#include "models/document_import.h"
#include "models/duplicate.h"
#include "models/fixed_asset.h"
#include "models/paged_result.h"
#include "models/peppol.h"
#include "models/recurring_entry.h"
#include "models/report.h"
#include "models/third_party.h"
#include "models/third_party_ledger.h"
#include "models/vat.h"
#include "support/record_fields_dossiers.h"
#include "support/record_fields_references.h"
#include "support/record_fields_integrations.h"
#include "util/json_text.h"

namespace kvtest {

// A list that its record type reads whole (R::listFromJson), read as one record.
template <typename R>
struct ListOf {
    // Kept in the order listFromJson returned them. The text follows that order, so the same items
    // in another order count as a different reading.
    std::vector<R> items;

    // Gives a list the same R::fromJson(value) shape as a single record, which is the only entry
    // point readOutcome calls. V stays a template parameter because the value is a kv::Json on one
    // path and whatever root readJsonText passes on the other.
    template <typename V>
    static ListOf fromJson(const V& value)
    {
        return {R::listFromJson(value)};
    }
};

// A recurring entry read as of a fixed time: the time of the reading stands in for a missing
// next date, and the two readings compared are not made at the same instant.
struct RecurringEntryAt {
    // Only this member is written out, so the text is that of the bare kv::RecurringEntry and the
    // wrapper leaves no trace in it.
    kv::RecurringEntry entry;

    // Passes noon UTC on 1 January 2024 as the time of reading, on both paths. With the current
    // clock instead, two readings a few milliseconds apart could fill in different next dates and
    // differ although both read the JSON alike.
    template <typename V>
    static RecurringEntryAt fromJson(const V& value)
    {
        return {kv::RecurringEntry::fromJson(value, QDateTime(QDate(2024, 1, 1), QTime(12, 0), Qt::UTC))};
    }
};

// Appends values to one string through overloads of put, where records open a brace, lists open a
// bracket and plain values end the recursion. The overloads may call each other whatever their
// order, since member bodies see the whole class. A record type needs either a put here or a
// fieldsOf beside its family. A member left out of that argument list is not compared at all, so a
// new member of a record has to be added there too.
class RecordFields {
public:
    // Returns a reference into the writer, valid only while the writer lives and changed by any
    // later put. recordFields returns by value for this reason, as its writer is a local.
    const std::string& text() const { return m_out; }

    // Writes the values in argument order, each followed by a semicolon, between braces. For
    // example, an std::int64_t of 7, false and an empty optional give {7;false;none;}. The
    // position of a value is its only label, so an argument list must keep one fixed order for a
    // record type, but which order that is does not matter.
    template <typename... T>
    void fields(const T&... values)
    {
        // The braces mark where a nested record starts and ends, so that its fields cannot run
        // into those of the record around it. The fold over the comma operator below evaluates
        // strictly from left to right, which is what keeps each semicolon directly after its own
        // value.
        m_out += '{';
        ((put(values), m_out += ';'), ...);
        m_out += '}';
    }

    // A pointer converts to bool by a standard conversion, which beats the conversion to QString,
    // so a bare string literal given to put or fields would land here and come out as true. Wrap
    // literals in QString first.
    void put(bool v) { m_out += v ? "true" : "false"; }
    // Only an exact std::int64_t, or a type that promotes to nothing better, belongs here. A plain
    // int or double converts to bool and to std::int64_t equally well, so the call is ambiguous
    // and does not compile; cast it at the call, as the score of DuplicateCandidate does.
    void put(std::int64_t v) { m_out += std::to_string(v); }
    void put(const QString& v)
    {
        // The quotes separate a text from the bare words and digits the other overloads write: the
        // text none comes out in quotes while an absent optional is the bare word, and the text 12
        // differs from the number 12. An empty string is a pair of quotes with nothing between
        // them.
        m_out += '"';
        m_out += v.toStdString();
        m_out += '"';
    }
    // Needs its own overload because QStringList is a Qt list, which the std::vector template
    // below does not match. Both end in the same list writer.
    void put(const QStringList& v) { list(v); }
    void put(const QDateTime& v)
    {
        // An invalid date has no ISO text, so it gets a word of its own instead of an empty
        // string. Milliseconds are kept because Qt::ISODate alone would drop them and hide a
        // difference below one second.
        m_out += v.isValid() ? v.toString(Qt::ISODateWithMs).toStdString() : std::string("invalid");
        // QDateTime's own comparison looks at the instant, so noon UTC equals 13:00 local time in
        // a zone one hour ahead. Here they differ: the first reads 12:00:00.000Z@utc and the
        // second 13:00:00.000@local. Whatever is not Qt::UTC gets the second mark, and a fixed
        // offset still shows in the ISO text before it.
        m_out += v.timeSpec() == Qt::UTC ? "@utc" : "@local";
    }
    void put(const kv::JsonNumber& v)
    {
        // The kind goes in front of the digits so that an integer 1 and a double 1 never give the
        // same text, even though they are equal as numbers. The double goes through dumpJson
        // rather than std::to_string, which would cut it to six decimals and make close values
        // look equal.
        if (v.isInteger())
            m_out += "int " + std::to_string(v.toInt());
        else
            m_out += "double " + kv::dumpJson(kv::Json(v.toDouble()));
    }
    // The number of the value's type comes before its dump, so that two values that print the same
    // digits but are held as different kinds still give different texts.
    void put(const kv::Json& v) { m_out += "json " + std::to_string(int(v.type())) + ' ' + v.dump(); }
    template <typename T>
    void put(const std::optional<T>& v)
    {
        // Absent and present but empty must stay apart: an absent QString gives the bare word
        // none, a present empty one a pair of quotes, and a present empty list a pair of brackets.
        // A present value is written exactly as if it were not optional, so the text does not show
        // that the field could have been absent.
        if (!v) {
            m_out += "none";
            return;
        }
        put(*v);
    }
    // The elements may be any type put accepts, records and optionals included. An element type
    // without an overload fails to compile here, when the vector is first written.
    template <typename T>
    void put(const std::vector<T>& v)
    {
        list(v);
    }
    // A record whose fields a header of its family writes out (fieldsOf, found by its record).
    template <typename R>
        requires requires(RecordFields& f, const R& r) { fieldsOf(f, r); }
    // Considered only when a fieldsOf(RecordFields&, const R&) can be called, so types without one
    // are left to the other overloads. When a type has both a fieldsOf and a non-template put in
    // this class, the non-template one wins and the fieldsOf is not used.
    void put(const R& r)
    {
        fieldsOf(*this, r);
    }
    template <typename R>
    void put(const kv::PagedResult<R>& p)
    {
        // The page itself goes through the vector overload, so every record on it is written in
        // full and in page order.
        fields(p.data, p.total, p.currentPage, p.lastPage);
        // The counts come after the closing brace, each key directly followed by its value, in the
        // order the container iterates. A page without counts ends at the brace.
        for (auto it = p.counts.begin(); it != p.counts.end(); ++it) {
            put(it.key());
            put(it.value());
        }
    }

    void put(const kv::VatCode& r) { fields(r.id, r.code, r.label, r.rate, r.direction, r.nature, r.description); }
    void put(const kv::Account& r) { fields(r.id, r.number, r.label, r.defaultVatCode); }
    void put(const kv::AccountRef& r) { fields(r.id, r.number, r.label); }
    void put(const kv::Journal& r)
    {
        // Optional members and members that are records need no special care in these lists: each
        // argument is sent back through put, which picks the matching overload and nests its
        // output. The lists that follow work in the same way.
        fields(r.id, r.code, r.label, r.type, r.controlAccount, r.iban, r.isActive, r.isDefault, r.description,
               r.entriesCount, r.nextNumber);
    }
    void put(const kv::EntryRef& r) { fields(r.reference); }
    void put(const kv::EntryLine& r)
    {
        fields(r.account, r.debit, r.credit, r.label, r.reconciliationCode, r.thirdPartyId);
    }
    void put(const kv::EntryDocument& r) { fields(r.id, r.type, r.number, r.thirdPartyName, r.pdfUrl, r.xmlUrl); }
    void put(const kv::JournalEntry& r)
    {
        // The lines of the entry are written inside the entry's own text, so a difference in a
        // single amount of a single line is enough to make two entries differ.
        fields(r.id, r.number, r.entryDate, r.dueDate, r.label, r.journal, r.reference, r.thirdPartyName, r.lines,
               r.status, r.reversedEntryId, r.postedAt, r.createdBy, r.provisionalNumber, r.pendingSync, r.document);
    }
    void put(const kv::DocumentSeries& r)
    {
        fields(r.direction, r.isCreditNote, r.numberSeries, r.paymentProvider, r.documents, r.pending, r.sampleNumber,
               r.journal);
    }
    void put(const kv::JournalRule& r)
    {
        fields(r.id, r.journal, r.direction, r.matchField, r.matchValue, r.priority, r.isActive);
    }

    void put(const kv::ImportedDocumentLine& r)
    {
        fields(r.id, r.description, r.quantity, r.unitPrice, r.taxRate, r.amountNet, r.recordedAccountNumber,
               r.recordedAccount, r.actualAccount, r.correctedAt);
    }
    void put(const kv::DocumentFile& r) { fields(r.kind, r.name, r.mime, r.size, r.fileUrl); }
    void put(const kv::DocumentLink& r) { fields(r.relation, r.number, r.amountTtc); }
    void put(const kv::AccountantSend& r) { fields(r.email, r.sentAt); }
    void put(const kv::AccountingSoftwareRef& r)
    {
        fields(r.software, r.ref, r.account, r.accountLabel, r.status, r.syncedAt);
    }
    void put(const kv::ThirdPartyWarning& r) { fields(r.code, r.since); }
    void put(const kv::ImportedDocument& r)
    {
        // The arguments include plain values as well as lists and nested parts. When adding one,
        // check that its type has a put overload, since a number of another width than
        // std::int64_t is rejected by the compiler rather than converted.
        fields(r.id, r.externalId, r.type, r.direction, r.isCreditNote, r.number, r.documentDate, r.dueDate, r.subject,
               r.communication, r.currency, r.amountNet, r.amountVat, r.amountGross, r.isPaid, r.thirdPartyId,
               r.thirdPartyName, r.thirdPartyVat, r.pdfUrl, r.pdfGenerated, r.thumbnailUrl, r.xmlUrl, r.status,
               r.journalEntryId, r.lines, r.origin, r.accountantLocked, r.brevalundPushStatus, r.files,
               r.hasProbableDuplicate, r.mergedIntoDocumentId, r.accountantSends, r.links, r.accountingSoftware,
               r.thirdPartyWarning, r.accountantTrace);
    }
    void put(const kv::SkippedDocument& r) { fields(r.id, r.number, r.thirdParty, r.reason); }
    void put(const kv::BookAllResult& r) { fields(r.booked, r.skipped, r.skippedDocuments); }

    void put(const kv::ExtractedCounterparty& r)
    {
        fields(r.name, r.vatNumber, r.enterpriseNumber, r.address, r.iban, r.bic, r.email, r.phone);
    }
    void put(const kv::ExtractedLine& r)
    {
        fields(r.description, r.quantity, r.unitPrice, r.vatRate, r.amountNet, r.amountVat, r.amountGross,
               r.accountSuggestion);
    }
    void put(const kv::ExtractedVatBreakdown& r) { fields(r.rate, r.base, r.amount); }
    void put(const kv::ExtractedTotals& r) { fields(r.net, r.vat, r.gross, r.vatBreakdown); }
    void put(const kv::ExtractedDocument& r)
    {
        fields(r.documentType, r.direction, r.counterparty, r.number, r.date, r.dueDate, r.structuredCommunication,
               r.currency, r.lines, r.totals, r.iban, r.bic, r.nature, r.confidence, r.language);
    }
    void put(const kv::DuplicateCounterparty& r) { fields(r.id, r.name, r.vatNumber); }
    void put(const kv::DuplicateCandidate& r)
    {
        // The score is cast because its own type does not select an overload by itself the way
        // std::int64_t does; the cast picks the integer overload by name and keeps bool out of the
        // choice.
        fields(r.type, r.id, std::int64_t(r.score), r.level, r.reasons, r.label, r.number, r.date, r.dueDate,
               r.counterparty, r.amountNet, r.amountVat, r.amountGross, r.currency, r.communication, r.linesCount,
               r.status, r.origin, r.hasFile, r.fileUrl, r.thumbnailUrl, r.pdfGenerated, r.booked,
               r.brevalundDocumentId, r.locked);
    }
    void put(const kv::MergeOption& r) { fields(r.strategy, r.label, r.available, r.reason); }
    void put(const kv::DuplicatesResponse& r) { fields(r.duplicates, r.mergeOptions); }
    void put(const kv::DocumentImport& r)
    {
        fields(r.id, r.batchId, r.originalName, r.mime, r.size, r.kind, r.status, r.progress, r.step, r.engine,
               r.extracted, r.warnings, r.error, r.suggestedThirdPartyId, r.suggestedThirdPartyVia,
               r.suggestedDirection, r.duplicateOfImportId, r.importedDocumentId, r.brevalundDocumentId,
               r.brevalundLockedAt, r.fileUrl, r.thumbnailUrl, r.createdAt, r.finishedAt, r.duplicates,
               r.duplicateLevel, r.mergedIntoDocumentId, r.mergedIntoImportId, r.mergeOptions);
    }
    void put(const kv::DocumentImportBatch& r) { fields(r.batchId, r.imports); }
    void put(const kv::ImportEngine& r) { fields(r.id, r.configured); }
    void put(const kv::ImportBrevalundResult& r) { fields(r.status, r.documentId, r.locked); }
    void put(const kv::ImportValidationResult& r) { fields(r.import, r.entry, r.brevalund); }
    void put(const kv::MergeResult& r)
    {
        fields(r.import, r.document, r.targetImport, r.brevalundStatus, r.brevalundError);
    }

    void put(const kv::MatchedEntryRef& r) { fields(r.number, r.journalCode, r.thirdPartyName); }
    void put(const kv::LinkedDocumentRef& r) { fields(r.number, r.amountGross, r.thirdPartyName, r.pdfUrl); }
    void put(const kv::BankTransactionLink& r)
    {
        fields(r.type, r.amount, r.label, r.reference, r.fileUrl, r.document);
    }
    void put(const kv::BankTransaction& r)
    {
        fields(r.id, r.amount, r.valueDate, r.journal, r.accountIban, r.counterpartName, r.counterpartIban,
               r.communication, r.description, r.status, r.codaFileId, r.links, r.matchedEntry, r.matchConfidence,
               r.matchReason, r.bookedAccount, r.journalEntryId, r.journalEntry);
    }
    void put(const kv::SkippedBankTransaction& r) { fields(r.id, r.reason); }
    void put(const kv::BookMatchedResult& r) { fields(r.booked, r.skipped); }
    void put(const kv::CodaFile& r)
    {
        fields(r.id, r.filename, r.accountIban, r.journal, r.statementNumber, r.sequence, r.openingBalance,
               r.closingBalance, r.periodFrom, r.periodTo, r.transactionsCount, r.status, r.hasFile);
    }
    void put(const kv::CardStatementCard& r) { fields(r.name, r.lastFour, r.cardType, r.statementsCount); }
    void put(const kv::CardStatementLineDocument& r) { fields(r.number, r.type); }
    void put(const kv::CardStatementLineSupporting& r) { fields(r.label, r.fileUrl); }
    void put(const kv::CardStatementBankTransaction& r) { fields(r.valueDate); }
    void put(const kv::CardStatementLine& r)
    {
        fields(r.transactionDate, r.bookingDate, r.description, r.merchant, r.city, r.country, r.channel,
               r.originalAmount, r.originalCurrency, r.exchangeRate, r.amount, r.currency, r.status, r.justification,
               r.document, r.supporting, r.paymentLabel);
    }
    void put(const kv::CardStatement& r)
    {
        fields(r.id, r.fileName, r.card, r.periodStart, r.periodEnd, r.servicePeriodLabel, r.debitDate, r.total,
               r.linesCount, r.matchedLines, r.justifiedLines, r.openLines, r.balanced, r.parser, r.bankTransaction,
               r.hasFile, r.lines);
    }
    void put(const kv::CardStatementsResult& r) { fields(r.data, r.cards); }
    template <typename R>
    void put(const ListOf<R>& r)
    {
        // Adds no braces of its own, so the text of a list read whole is just the bracketed list:
        // no items give an empty pair of brackets.
        put(r.items);
    }

    // The prefix keeps a decimal apart from an integer or a text with the same digits. The value
    // is taken from its own text form and not through a double, so no binary rounding comes in
    // between.
    void put(const kv::Decimal& v) { m_out += "decimal " + v.toString().toStdString(); }
    template <typename A, typename B>
    void put(const std::pair<A, B>& v)
    {
        // A pair looks like a record with two fields, for example {"a";3;} for a text and an
        // std::int64_t.
        fields(v.first, v.second);
    }
    void put(const RecurringEntryAt& r) { put(r.entry); }
    // A dossier's periods and years as texts of their own, under the names of the records
    // that hold them here.
    static QStringList periodTexts(const std::vector<kv::Period>& periods)
    {
        // Each period gets a writer of its own, because a writer only appends and a shared one
        // would carry the earlier periods into every later text. The results are strings, so the
        // caller's fields writes them quoted inside a list, such as ["{...}","{...}",] for two
        // periods. No periods give an empty list.
        QStringList out;
        for (const kv::Period& p : periods) {
            RecordFields f;
            f.fields(p.id, p.number, p.label, p.startsOn, p.endsOn, p.isLocked);
            out << QString::fromStdString(f.text());
        }
        return out;
    }
    static QString fiscalYearText(const kv::FiscalYear& y)
    {
        RecordFields f;
        // The periods are turned into texts first and then written as one list field of the year,
        // which keeps a change in any period visible in the text of the year.
        f.fields(y.id, y.code, y.startsOn, y.endsOn, y.isClosed, y.closedAt, periodTexts(y.periods));
        return QString::fromStdString(f.text());
    }
    // A ledger line without a date takes the time it was read: any such time is "now" here.
    static std::optional<QDateTime> nearNow(const QDateTime& v)
    {
        // Two readings of the same undated line fall at slightly different moments, so a date less
        // than an hour from the clock, before or after, becomes an empty optional and is written
        // as none. A date 600 seconds ago is dropped, while one exactly 3600 seconds away is kept.
        // An invalid date gives a distance of 0 and so reads as none too. A fixture that needs its
        // entry date compared must therefore use one well away from the present.
        if (std::abs(v.secsTo(QDateTime::currentDateTime())) < 3600)
            return std::nullopt;
        return v;
    }
    // The longest of the lists. Since only the position tells the fields apart, neighbours of the
    // same type, such as the several texts for the address, are best kept in the order in which
    // they stand.
    void put(const kv::ThirdParty& r) { fields(r.id, r.type, r.code, r.name, r.vatNumber, r.country, r.iban, r.bic, r.email, r.address, r.addressLine2, r.postalCode, r.city, r.contactName, r.language, r.category, r.currency, r.vatStatus, r.phone, r.fax, r.website, r.bankAccount, r.paymentTermsDays, r.form28150Type, r.profession28150, r.isNaturalPerson, r.notes, r.defaultVatCodeId, r.defaultAccountId, r.defaultVatCode, r.defaultAccount, r.viesValid, r.viesCheckedAt, r.viesName, r.peppolIdentifier, r.peppolRegistered, r.peppolCheckedAt, r.enterpriseNumber, r.legalFormCode, r.houseNumber, r.box, r.naceCode, r.companySheetAt, r.pendingSync, r.activityStatus, r.activityCheckedAt, r.activityChangedAt, r.inactiveSince, r.registryStatusLabel, r.retainmentStatus, r.retainmentFiscalPct, r.retainmentSocialPct, r.retainmentExpiresAt, r.retainmentCheckedAt); }
    void put(const kv::ThirdPartyBalance& r) { fields(r.thirdPartyId, r.outstanding, r.openItems); }
    void put(const kv::ThirdPartyCategory& r) { fields(r.name, r.customers, r.suppliers); }
    void put(const kv::ThirdPartyActivitySummary& r) { fields(r.activityCheckedAt, r.activityChangedAt, r.inactiveSince, r.registryStatusLabel, r.viesValid); }
    void put(const kv::ThirdPartyStatusCheck& r) { fields(r.checkedAt, r.source, r.status, r.previousStatus, r.changed, r.vatValid, r.vatName, r.registryCode, r.registryLabel, r.error); }
    void put(const kv::ThirdPartyActivityHistory& r) { fields(r.thirdParty, r.data, r.documentsAfterCessation); }
    void put(const kv::ThirdPartyActivityCheckResult& r) { fields(r.thirdParty); }
    // Only the entry date goes through nearNow, as it is the one that falls back to the time of
    // reading. The due date and the reminder date are written as they were read, so a difference
    // in them always shows.
    void put(const kv::ThirdPartyEntryLine& r) { fields(r.id, r.entryId, r.journalCode, r.entryNumber, r.documentNumber, r.periodNumber, nearNow(r.entryDate), r.dueDate, r.amount, r.reconciliationCode, r.label, r.reminderLevel, r.reminderSentAt, r.isLettered); }
    void put(const kv::ThirdPartyEntries& r) { fields(r.lines, r.balance, r.openCount, r.letteredCount); }
    void put(const kv::LetterResult& r) { fields(r.codes, r.lineIds, r.groups); }
    void put(const kv::AgedBalanceRow& r) { fields(r.thirdPartyId, r.code, r.name, r.buckets, r.total); }
    void put(const kv::AgedBalance& r) { fields(r.rows, r.totals); }
    void put(const kv::ThirdPartyTotals& r) { fields(r.amountsByPeriod, r.labelsByPeriod, r.total); }
    void put(const kv::PeriodBucket& r) { fields(r.year, r.quarter, r.count); }
    // Written as the bare entries without braces, since the entries are all this record
    // contributes. Inside a declaration or a preview they simply take the place of one field.
    void put(const kv::VatGrids& r) { put(r.entries); }
    void put(const kv::VatDeclaration& r) { fields(r.id, r.period, r.status, r.grids, r.amountDue, r.amountRefund, r.warnings, r.validatedAt, r.submittedAt, r.submissionReference, r.journalEntry); }
    void put(const kv::VatPreview& r) { fields(r.grids, r.amountDue, r.amountRefund, r.warnings); }
    void put(const kv::VatPeriodCard& r) { fields(r.period, r.label, r.startsOn, r.endsOn, r.declaration, r.preview); }
    void put(const kv::VatYear& r) { fields(r.periodType, r.periods); }
    void put(const kv::VatGridMovement& r) { fields(r.lineId, r.entryId, r.journalCode, r.journalType, r.number, r.reference, r.entryReference, r.thirdParty, r.label, r.entryLabel, r.accountNumber, r.accountLabel, r.vatCode, r.base, r.vat, r.amount, r.document); }
    void put(const kv::VatGridDetail& r) { fields(r.grid, r.gridAmount, r.computedAmount, r.total, r.difference, r.movements); }
    void put(const kv::ClientListingRow& r) { fields(r.vatNumber, r.name, r.turnover, r.vat, r.declare); }
    void put(const kv::ClientListing& r) { fields(r.clients, r.totalTurnover, r.totalVat); }
    void put(const kv::PeppolIdentity& r) { fields(r.fullId, r.status, r.b2brAccountId, r.activatedAt, r.deletedAt, r.lastCheckedAt, r.lastError); }
    void put(const kv::PeppolAccount& r) { fields(r.id, r.name, r.archived); }
    void put(const kv::PeppolTransport& r) { fields(r.enabled, r.reception, r.invoice, r.creditNote, r.selfBilling, r.order, r.applicationResponse, r.standardDocuments); }
    void put(const kv::PeppolAccessPoint& r) { fields(r.smpHost, r.providerName, r.endpointUrl, r.technicalContact); }
    void put(const kv::PeppolDocumentType& r) { fields(r.id, r.name, r.family, r.description); }
    void put(const kv::PeppolStatus& r) { fields(r.identity, r.account, r.transport, r.accessPoint, r.participantId, r.status, r.published, r.checkedAt, r.source, r.supportedDocuments, r.canRegister, r.blockers, r.blockerCodes, r.managedByBrevalund, r.externalProvider, r.providerConfigured); }
    void put(const kv::PeppolApiLog& r) { fields(r.method, r.uri, r.status, r.durationMs, r.error, r.createdAt); }
    void put(const kv::PeppolLookupResult& r) { fields(r.identifier, r.registered, r.accessPoint, r.documentTypes, r.source, r.checkedAt, r.stale); }
    void put(const kv::PeppolCheckItem& r) { fields(r.id, r.registered); }
    void put(const kv::PeppolCheckAllResult& r) { fields(r.checked, r.registered, r.errors, r.remaining, r.results); }
    void put(const kv::TrialBalanceLine& r) { fields(r.accountId, r.number, r.label, r.debit, r.credit, r.balance); }
    void put(const kv::TrialBalance& r) { fields(r.lines, r.debit, r.credit, r.result, r.isBalanced); }
    void put(const kv::StatementLine& r) { fields(r.code, r.label, r.side, r.group, r.detail, r.amount, r.previousAmount); }
    void put(const kv::FinancialStatements& r) { fields(r.balanceSheet, r.incomeStatement, r.totalAssets, r.totalLiabilities, r.isBalanced, r.result, r.fiscalYearStartsOn, r.fiscalYearEndsOn, r.previousFiscalYearCode, r.previousFiscalYearStartsOn, r.previousFiscalYearEndsOn, r.previousTotalAssets, r.previousTotalLiabilities, r.previousResult); }
    void put(const kv::PeriodBalanceRow& r) { fields(r.number, r.label, r.periods, r.total); }
    // The periods go in as texts made by periodTexts, while the accounts take the usual way
    // through put.
    void put(const kv::PeriodBalance& r) { fields(periodTexts(r.periods), r.accounts); }
    void put(const kv::NumberingGap& r) { fields(r.journal, r.count, r.last, r.missing); }
    void put(const kv::PeriodMismatch& r) { fields(r.entryId, r.reference, r.entryDate, r.period); }
    void put(const kv::ConsistencyReport& r) { fields(r.fiscalYear, r.missingNumbers, r.periodMismatches, r.entriesOutsideFiscalYear, r.isConsistent); }
    // The next fiscal year goes in as one quoted text made by fiscalYearText, with the texts of
    // its periods quoted again inside it.
    void put(const kv::YearEndResult& r) { fields(r.closingEntry, r.openingEntry, fiscalYearText(r.nextFiscalYear)); }
    void put(const kv::RecurringLine& r) { fields(r.accountId, r.accountNumber, r.accountLabel, r.debit, r.credit, r.label); }
    void put(const kv::RecurringEntry& r) { fields(r.id, r.journalId, r.label, r.reference, r.frequency, r.nextDate, r.endDate, r.isActive, r.lines, r.generatedCount, r.lastGeneratedOn, r.journalCode, r.thirdPartyName); }
    void put(const kv::GenerateResult& r) { fields(r.generated, r.entries); }
    void put(const kv::DepreciationLine& r) { fields(r.year, r.periodStart, r.periodEnd, r.amount, r.cumulativeAmount, r.remainingValue, r.status, r.bookedAmount); }
    void put(const kv::FixedAsset& r) { fields(r.id, r.source, r.reference, r.name, r.category, r.assetAccount, r.depreciationAccount, r.expenseAccount, r.acquisitionDate, r.acquisitionCost, r.usefulLifeYears, r.method, r.status, r.lines, r.disposedOn, r.disposalPrice); }
    void put(const kv::DisposalResult& r) { fields(r.entry); }
    void put(const kv::PeriodBookingResult& r) { fields(r.entry, r.period); }

    void put(const kv::QualityCheck& r) { fields(r.code, r.severity, r.count, r.detail); }
    void put(const kv::QualityReport& r) { fields(r.checkedAt, r.score, r.total, r.checks); }
    void put(const kv::DuplicatePair& r) { fields(r.a, r.b, r.score, r.reasons); }

private:
    // Shared by QStringList and std::vector. Each element is followed by a comma, the last one
    // too, so the texts a and b give ["a","b",] and a list holding one empty string, ["",], stays
    // distinct from an empty list, [].
    template <typename List>
    void list(const List& v)
    {
        m_out += '[';
        for (const auto& e : v) {
            put(e);
            m_out += ',';
        }
        m_out += ']';
    }

    // Only ever appended to, and nothing in the class clears it. That lets a nested put write
    // straight between the delimiters of its parent, and it also means that a separate text needs
    // a separate RecordFields.
    std::string m_out;
};

// Accepts whatever put accepts, a ListOf or a PagedResult as much as a single record. The new
// writer for each call keeps one record's text from running into the next.
template <typename R>
std::string recordFields(const R& r)
{
    RecordFields f;
    f.put(r);
    return f.text();
}

// Each record type read in place, under a name, as the differential test and the fuzz target
// read every text with each.
template <typename Each>
void forEachInPlaceRecord(Each&& each)
{
    // The callable must have a templated operator() that takes the type explicitly and the name as
    // its argument, as in a lambda of the form []<typename R>(const char* name). It is
    // instantiated for every type below, so one that calls readOutcome<R> requires each type to
    // have both a fromJson and a way to be written. A new record type is covered only once it has
    // a line here or in one of the two helpers called further down.
    each.template operator()<kv::ImportedDocument>("ImportedDocument");
    each.template operator()<kv::ImportedDocumentLine>("ImportedDocumentLine");
    each.template operator()<kv::DocumentFile>("DocumentFile");
    each.template operator()<kv::DocumentLink>("DocumentLink");
    each.template operator()<kv::AccountantSend>("AccountantSend");
    each.template operator()<kv::AccountingSoftwareRef>("AccountingSoftwareRef");
    each.template operator()<kv::SkippedDocument>("SkippedDocument");
    each.template operator()<kv::BookAllResult>("BookAllResult");
    each.template operator()<kv::PagedResult<kv::ImportedDocument>>("PagedResult<ImportedDocument>");
    each.template operator()<kv::VatCode>("VatCode");
    each.template operator()<kv::Account>("Account");
    each.template operator()<kv::AccountRef>("AccountRef");
    each.template operator()<kv::Journal>("Journal");
    each.template operator()<kv::EntryRef>("EntryRef");
    each.template operator()<kv::EntryLine>("EntryLine");
    each.template operator()<kv::EntryDocument>("EntryDocument");
    each.template operator()<kv::JournalEntry>("JournalEntry");
    each.template operator()<kv::DocumentSeries>("DocumentSeries");
    each.template operator()<kv::JournalRule>("JournalRule");
    each.template operator()<kv::PagedResult<kv::JournalEntry>>("PagedResult<JournalEntry>");
    each.template operator()<kv::ExtractedCounterparty>("ExtractedCounterparty");
    each.template operator()<kv::ExtractedLine>("ExtractedLine");
    each.template operator()<kv::ExtractedVatBreakdown>("ExtractedVatBreakdown");
    each.template operator()<kv::ExtractedTotals>("ExtractedTotals");
    each.template operator()<kv::ExtractedDocument>("ExtractedDocument");
    each.template operator()<kv::DocumentImport>("DocumentImport");
    each.template operator()<kv::PagedResult<kv::DocumentImport>>("PagedResult<DocumentImport>");
    each.template operator()<kv::DocumentImportBatch>("DocumentImportBatch");
    each.template operator()<kv::ImportEngine>("ImportEngine");
    each.template operator()<kv::ImportBrevalundResult>("ImportBrevalundResult");
    each.template operator()<kv::ImportValidationResult>("ImportValidationResult");
    each.template operator()<kv::DuplicateCounterparty>("DuplicateCounterparty");
    each.template operator()<kv::DuplicateCandidate>("DuplicateCandidate");
    // The same record type appears alone and as a list because the two go through different
    // functions, fromJson and listFromJson. The names differ so that a failure tells which of them
    // was being read.
    each.template operator()<ListOf<kv::DuplicateCandidate>>("DuplicateCandidate list");
    each.template operator()<kv::MergeOption>("MergeOption");
    each.template operator()<ListOf<kv::MergeOption>>("MergeOption list");
    each.template operator()<kv::DuplicatesResponse>("DuplicatesResponse");
    each.template operator()<kv::MergeResult>("MergeResult");
    each.template operator()<kv::MatchedEntryRef>("MatchedEntryRef");
    each.template operator()<kv::LinkedDocumentRef>("LinkedDocumentRef");
    each.template operator()<kv::BankTransactionLink>("BankTransactionLink");
    each.template operator()<kv::BankTransaction>("BankTransaction");
    each.template operator()<kv::PagedResult<kv::BankTransaction>>("PagedResult<BankTransaction>");
    each.template operator()<kv::SkippedBankTransaction>("SkippedBankTransaction");
    each.template operator()<kv::BookMatchedResult>("BookMatchedResult");
    each.template operator()<kv::CodaFile>("CodaFile");
    each.template operator()<kv::PagedResult<kv::CodaFile>>("PagedResult<CodaFile>");
    each.template operator()<kv::CardStatementCard>("CardStatementCard");
    each.template operator()<kv::CardStatementLineDocument>("CardStatementLineDocument");
    each.template operator()<kv::CardStatementLineSupporting>("CardStatementLineSupporting");
    each.template operator()<kv::CardStatementBankTransaction>("CardStatementBankTransaction");
    each.template operator()<kv::CardStatementLine>("CardStatementLine");
    each.template operator()<ListOf<kv::CardStatementLine>>("CardStatementLine list");
    each.template operator()<kv::CardStatement>("CardStatement");
    each.template operator()<ListOf<kv::CardStatement>>("CardStatement list");
    each.template operator()<kv::CardStatementsResult>("CardStatementsResult");
    each.template operator()<kv::ThirdParty>("ThirdParty");
    each.template operator()<kv::ThirdPartyBalance>("ThirdPartyBalance");
    each.template operator()<ListOf<kv::ThirdPartyCategory>>("ThirdPartyCategory list");
    each.template operator()<kv::ThirdPartyActivitySummary>("ThirdPartyActivitySummary");
    each.template operator()<kv::ThirdPartyStatusCheck>("ThirdPartyStatusCheck");
    each.template operator()<kv::ThirdPartyActivityHistory>("ThirdPartyActivityHistory");
    each.template operator()<kv::ThirdPartyActivityCheckResult>("ThirdPartyActivityCheckResult");
    each.template operator()<kv::ThirdPartyEntryLine>("ThirdPartyEntryLine");
    each.template operator()<kv::ThirdPartyEntries>("ThirdPartyEntries");
    each.template operator()<kv::LetterResult>("LetterResult");
    each.template operator()<kv::AgedBalanceRow>("AgedBalanceRow");
    each.template operator()<kv::AgedBalance>("AgedBalance");
    each.template operator()<kv::ThirdPartyTotals>("ThirdPartyTotals");
    each.template operator()<kv::PeriodBucket>("PeriodBucket");
    each.template operator()<ListOf<kv::PeriodBucket>>("PeriodBucket list");
    each.template operator()<kv::VatDeclaration>("VatDeclaration");
    each.template operator()<kv::VatPreview>("VatPreview");
    each.template operator()<kv::VatPeriodCard>("VatPeriodCard");
    each.template operator()<kv::VatYear>("VatYear");
    each.template operator()<kv::VatGridMovement>("VatGridMovement");
    each.template operator()<kv::VatGridDetail>("VatGridDetail");
    each.template operator()<kv::ClientListingRow>("ClientListingRow");
    each.template operator()<kv::ClientListing>("ClientListing");
    each.template operator()<kv::PeppolIdentity>("PeppolIdentity");
    each.template operator()<kv::PeppolAccount>("PeppolAccount");
    each.template operator()<kv::PeppolTransport>("PeppolTransport");
    each.template operator()<kv::PeppolAccessPoint>("PeppolAccessPoint");
    each.template operator()<kv::PeppolDocumentType>("PeppolDocumentType");
    each.template operator()<kv::PeppolStatus>("PeppolStatus");
    each.template operator()<kv::PeppolApiLog>("PeppolApiLog");
    each.template operator()<kv::PeppolLookupResult>("PeppolLookupResult");
    each.template operator()<kv::PeppolCheckItem>("PeppolCheckItem");
    each.template operator()<kv::PeppolCheckAllResult>("PeppolCheckAllResult");
    each.template operator()<kv::TrialBalanceLine>("TrialBalanceLine");
    each.template operator()<kv::TrialBalance>("TrialBalance");
    each.template operator()<kv::StatementLine>("StatementLine");
    each.template operator()<kv::FinancialStatements>("FinancialStatements");
    each.template operator()<kv::PeriodBalanceRow>("PeriodBalanceRow");
    each.template operator()<kv::PeriodBalance>("PeriodBalance");
    each.template operator()<kv::NumberingGap>("NumberingGap");
    each.template operator()<kv::PeriodMismatch>("PeriodMismatch");
    each.template operator()<kv::ConsistencyReport>("ConsistencyReport");
    each.template operator()<kv::YearEndResult>("YearEndResult");
    each.template operator()<kv::RecurringLine>("RecurringLine");
    // Uses the wrapper with its fixed time but reports the plain record name, since the text it
    // yields is that of the record itself.
    each.template operator()<RecurringEntryAt>("RecurringEntry");
    each.template operator()<kv::GenerateResult>("GenerateResult");
    each.template operator()<kv::DepreciationLine>("DepreciationLine");
    each.template operator()<kv::FixedAsset>("FixedAsset");
    each.template operator()<kv::DisposalResult>("DisposalResult");
    each.template operator()<kv::PeriodBookingResult>("PeriodBookingResult");
    each.template operator()<kv::QualityCheck>("QualityCheck");
    each.template operator()<kv::QualityReport>("QualityReport");
    each.template operator()<kv::DuplicatePair>("DuplicatePair");
    // The callable is passed on as an lvalue and not forwarded, because it is used again for the
    // types after this call. Any state it holds, such as a counter, therefore carries on through
    // the whole list.
    forEachDossierRecord(each);
    each.template operator()<kv::LegalForm>("LegalForm");
    each.template operator()<kv::NaceCode>("NaceCode");
    each.template operator()<kv::LookupCapabilities>("LookupCapabilities");
    each.template operator()<kv::CompanyLookupHit>("CompanyLookupHit");
    each.template operator()<kv::CompanyLookupResult>("CompanyLookupResult");
    each.template operator()<kv::QuickVerifyResult>("QuickVerifyResult");
    each.template operator()<kv::StreetHit>("StreetHit");
    each.template operator()<kv::CityHit>("CityHit");
    each.template operator()<kv::VatCheckResult>("VatCheckResult");
    each.template operator()<kv::SheetMap>("SheetMap");
    each.template operator()<kv::CompanySheetAddress>("CompanySheetAddress");
    each.template operator()<kv::CompanySheetContacts>("CompanySheetContacts");
    each.template operator()<kv::CompanySheetNace>("CompanySheetNace");
    each.template operator()<kv::CompanySheetEstablishment>("CompanySheetEstablishment");
    each.template operator()<kv::CompanySheet>("CompanySheet");
    each.template operator()<kv::SheetResponse>("SheetResponse");
    each.template operator()<kv::CompanySettings>("CompanySettings");
    each.template operator()<kv::FirmCompanyMember>("FirmCompanyMember");
    each.template operator()<kv::FirmCompany>("FirmCompany");
    each.template operator()<kv::FirmMemberCompany>("FirmMemberCompany");
    each.template operator()<kv::FirmMember>("FirmMember");
    each.template operator()<kv::Firm>("Firm");
    each.template operator()<kv::GeneratedMemberPassword>("GeneratedMemberPassword");
    each.template operator()<kv::HistoryChange>("HistoryChange");
    each.template operator()<kv::HistoryRevision>("HistoryRevision");
    each.template operator()<kv::HistoryPage>("HistoryPage");
    each.template operator()<kv::HistoryUser>("HistoryUser");
    each.template operator()<kv::TrashItem>("TrashItem");
    each.template operator()<kv::TrashList>("TrashList");
    each.template operator()<kv::ActivityItem>("ActivityItem");
    each.template operator()<kv::ExportParam>("ExportParam");
    each.template operator()<kv::ExportDefinition>("ExportDefinition");
    each.template operator()<kv::ExportCatalog>("ExportCatalog");
    each.template operator()<LookupHits>("LookupHits");
    forEachIntegrationRecord(each);
}

// What reading `tree` (parseJson's of a text) as R gives: its fields, or the failure's message;
// "no JSON" when the text was none.
template <typename R>
std::string readOutcome(const kv::Json& tree)
{
    // Has to come before fromJson: a discarded tree is parseJson's sign that the text did not
    // parse, and holds no value to read. It is given a result of its own, so that broken text is
    // not mistaken for valid JSON with the wrong shape.
    if (tree.is_discarded())
        return "no JSON";
    try {
        return recordFields(R::fromJson(tree));
    } catch (const kv::RecordReadError& e) {
        // The message is part of the result, so two readings that both fail but for different
        // stated reasons do not compare equal. Only RecordReadError is turned into text; any other
        // exception goes on to the caller.
        return std::string("failed: ") + e.what();
    }
}

// What reading `text` as R gives: its fields, or the failure's message; "no JSON" when the
// text is none. `inPlace` reads the text in place, else through parseJson's tree.
template <typename R>
std::string readOutcome(std::string_view text, bool inPlace)
{
    // The single-argument call selects the overload above, so both forms share its handling of
    // broken text and of failures. A differential check compares readOutcome<R>(text, true) with
    // readOutcome<R>(text, false).
    if (!inPlace)
        return readOutcome<R>(kv::parseJson(text));
    try {
        // The lambda is generic because readJsonText decides the type of the root it hands over,
        // which is also why the fromJson functions of this header are templates. The result is
        // tested before it is dereferenced: an empty one means the text was no JSON, and gives the
        // same words as the tree path so that the two can match.
        const auto r = kv::readJsonText(text, [](const auto& root) { return R::fromJson(root); });
        return r ? recordFields(*r) : std::string("no JSON");
    } catch (const kv::RecordReadError& e) {
        // Uses the same prefix as the tree path, which the comparison relies on: a change to the
        // wording here has to be made there as well.
        return std::string("failed: ") + e.what();
    }
}

} // namespace kvtest
